// The files beside a destination bank: its program file read into the program image (and
// converted between the variants), the companion files kept and written back under the
// destination variant's header, the arrangement entries of the user styles, the memory
// information and the name the save dialog proposes.
#include <filesystem>

#include "common/strings.h"
#include "convert/format_detection.h"
#include "korg_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace korgtest;
namespace fs = std::filesystem;

class KorgBankFiles : public ::testing::Test {
protected:
    void Destination(std::uint8_t model, const std::string& device = "") { SetUpDestination(model, work_.Path(), device); }
    void StoreStyle(int slot, const std::string& name, int note, int tempo = 120) {
        SelectedStyleIndex = static_cast<std::int16_t>(slot);
        ClearStyleData();
        PutTrack(0, 0, 2, {{0, 0x90, static_cast<std::uint8_t>(note), 100, 96}});
        BankStyleNames[static_cast<std::size_t>(slot)] = name;
        DestinationTempo = static_cast<std::int16_t>(tempo);
        KorgSlotModified = true;
        ASSERT_TRUE(StoreKorgSlot(slot));
    }
    bool Save(const std::string& path) {
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        return SaveKorgStyleBank();
    }
    // A bank of the destination with one style, saved and loaded back from `name`.STY in a
    // folder of its own, with the given companion files beside it.
    std::string BankWith(const std::string& name, const std::vector<std::pair<std::string, Bytes>>& files) {
        StoreStyle(0, "FIRST", 40);
        const std::string folder = out_.Path() + "/" + name + "_IN";
        fs::create_directories(folder);
        EXPECT_TRUE(Save(folder + "/" + name + ".STY"));
        const std::string bank = CurrentFileName;
        for (const auto& [extension, bytes] : files) WriteFile(bank.substr(0, bank.size() - 3) + extension, bytes);
        SourceModel = DestinationModel;
        EXPECT_TRUE(LoadKorgStyleBankFile(bank));
        return bank;
    }
    static Bytes Filled(std::size_t n, std::uint8_t value) { return Bytes(n, value); }
    testing::TempFolder work_;
    testing::TempFolder out_;
};

TEST_F(KorgBankFiles, AnI30ProgramFileComesIntoTheImageAndItsNamesIntoTheSoundList) {
    Destination(12);
    Bytes prg(kKorgI30ProgramFileBytes, 0);
    const std::string name = "MY BRASS        ";
    std::copy(name.begin(), name.end(), prg.begin() + 48 + 172 * 5);
    prg[30000] = 0x5A;
    BankWith("PROGS", {{"PRG", prg}});
    EXPECT_TRUE(UserSoundsLoaded);
    EXPECT_TRUE(std::equal(prg.begin(), prg.end(), KorgProgramImage.begin()));
    ASSERT_GT(SoundList.size(), 389u);
    EXPECT_EQ(SoundList[389].substr(8, 8), "MY BRASS");
    EXPECT_TRUE(SoundList[390].empty());   // a user program without a name is no sound

    // A program file one byte short is named as not valid; the image keeps what it held.
    const std::string bank = CurrentFileName;
    prg.pop_back();
    prg[30000] = 0x11;
    WriteFile(bank.substr(0, bank.size() - 3) + "PRG", prg);
    const std::size_t shown = Fake().dialogs.messages.size();
    SourceModel = 12;
    ASSERT_TRUE(LoadKorgStyleBankFile(bank));
    ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1);
    EXPECT_NE(Fake().dialogs.messages.back().text.find("not a valid User Program File"), std::string::npos);
    EXPECT_TRUE(UserSoundsLoaded);
    EXPECT_EQ(KorgProgramImage[30000], 0x5A);
}

TEST_F(KorgBankFiles, ProgramsMoveBetweenTheI3AndTheI30Layout) {
    // An i1-i5 program file into the i30 image.
    Destination(12);
    CurrentFileName = out_.File("BANK.STY");
    Bytes pcg(kKorgI3ProgramFileBytes, 0);
    const std::size_t record = kKorgI3ProgramsAt + 164 * 2;
    const std::string name = "WARM PAD  ";
    std::copy(name.begin(), name.end(), pcg.begin() + record);
    pcg[record + 12] = 3;    // oscillator 1: i1-i5 multisample 3
    pcg[record + 15] = 198;  // oscillator 2: 198
    pcg[record + 20] = 0x77;
    WriteFile(out_.File("BANK.PCG"), pcg);
    ASSERT_TRUE(LoadKorgPrograms(12, 11));
    const std::size_t d = 48 + 172 * 2;
    EXPECT_EQ(std::string(KorgProgramImage.begin() + d, KorgProgramImage.begin() + d + 16), "WARM PAD        ");
    EXPECT_EQ(KorgProgramImage[d + 16], 15);
    EXPECT_EQ(KorgProgramImage[d + 17], 0);
    EXPECT_EQ(Word(KorgProgramImage, d + 20), 10);
    EXPECT_EQ(Word(KorgProgramImage, d + 22), 503);
    EXPECT_EQ(KorgProgramImage[d + 28], 0x77);   // the rest of the record moved up by 8

    // An i30 program file into the i1-i5 image: names of at most 10 characters.
    Destination(11);
    CurrentFileName = out_.File("BANK.STY");
    Bytes prg(kKorgI30ProgramFileBytes, 0);
    const std::string longName = "GRAND PIANO 2   ";
    std::copy(longName.begin(), longName.end(), prg.begin() + 48);
    prg[48 + 20] = 10;
    WriteFile(out_.File("BANK.PRG"), prg);
    ASSERT_TRUE(LoadKorgPrograms(11, 12));
    const std::string shortName(KorgProgramImage.begin() + kKorgI3ProgramsAt, KorgProgramImage.begin() + kKorgI3ProgramsAt + 10);
    EXPECT_EQ(shortName, std::string(KorgProgramImage.begin() + 88, KorgProgramImage.begin() + 98));
    EXPECT_LE(TrimBlanks(shortName).size(), 10u);
    EXPECT_EQ(shortName.substr(0, 5), "GRAND");
    EXPECT_EQ(Word(KorgProgramImage, kKorgI3ProgramsAt + 12), 3);
    EXPECT_EQ(KorgProgramImage[kKorgI3ProgramsAt + 14], 0);

    // No program file and no template for it: no user sounds.
    CurrentFileName = out_.File("NONE.STY");
    EXPECT_FALSE(LoadKorgPrograms(11, 11));
}

// The shipped program files stand in where a bank brings no programs of the i30's layout.
TEST_F(KorgBankFiles, TheTemplateProgramsFillTheI30UserBanksAnI3BankDoesNotBring) {
    Destination(12);
    CurrentFileName = out_.File("NOPCG.STY");
    ASSERT_TRUE(LoadKorgPrograms(12, 11));
    const auto name = [](std::size_t record) {
        const std::size_t at = 48 + 172 * record;
        return std::string(KorgProgramImage.begin() + at, KorgProgramImage.begin() + at + 16);
    };
    EXPECT_EQ(name(0), "Init F01        ");
    EXPECT_EQ(name(63), "Init F64        ");
    EXPECT_EQ(name(64), "Init G01        ");   // programs 64-127 from the second file
    EXPECT_EQ(name(127), "Init G64        ");
    EXPECT_EQ(KorgProgramImage[48 + 172 * 70 + 16], 15);   // converted from the i1-i5 layout
    ASSERT_GT(SoundList.size(), 511u);
    EXPECT_EQ(SoundList[384].substr(8, 8), "Init F01");
    EXPECT_EQ(SoundList[511].substr(8, 8), "Init G64");

    // An i40/i50 program file for an i30 keeps its bank F; bank G comes from the i30 template.
    Destination(12);
    KorgI40UserBank = kTrue;
    Bytes prg(kKorgI30ProgramFileBytes, 0);
    const std::string own = "MINE            ";
    std::copy(own.begin(), own.end(), prg.begin() + 48);
    TakeKorgProgramFile(12, 12, prg);
    EXPECT_EQ(name(0), own);
    EXPECT_EQ(name(64), "Init G01        ");
    EXPECT_EQ(name(127), "Init G64        ");
}

// The slot names come back from the slot files: a slot without a file, or with an empty one,
// has a blank name; a name shorter than the model's length is left alone.
TEST_F(KorgBankFiles, UserNamesRefreshTheSlotNamesFromTheSlotFiles) {
    Destination(12);
    StoreStyle(3, "FROM FILE", 40);
    StoreStyle(9, "KEEP", 41);
    const std::string stale(16, 'X');
    for (int s : {3, 5, 7}) BankStyleNames[static_cast<std::size_t>(s)] = stale;
    BankStyleNames[9] = "SHORT";
    fs::remove(KorgSlotPath(5));
    WriteFile(KorgSlotPath(7), {});
    UpdateKorgUserNames();
    const auto padded = [](std::string text) { return text + std::string(16 - text.size(), ' '); };
    EXPECT_EQ(BankStyleNames[3], padded("FROM FILE"));
    EXPECT_EQ(BankStyleNames[5], std::string(16, ' '));
    EXPECT_EQ(BankStyleNames[7], std::string(16, ' '));
    EXPECT_EQ(BankStyleNames[9], "SHORT");
    EXPECT_EQ(BankStyleNames[0], padded("No Data"));   // the template's empty slot file

    // An i1-i5 name is 10 characters: the rest of the entry stays.
    Destination(11);
    StoreStyle(1, "TENCHARSAB", 40);
    BankStyleNames[1] = "0123456789abcdef";
    UpdateKorgUserNames();
    EXPECT_EQ(BankStyleNames[1], "TENCHARSABabcdef");

    // An i40/i50 bank holds 16 styles: a file an earlier bank left behind them names nothing.
    Destination(12, "i40, i50");
    WriteFile(KorgSlotPath(20), EmptyKorgRecord(12, "STALE"));
    BankStyleNames[20] = std::string(16, ' ');
    UpdateKorgUserNames();
    EXPECT_EQ(BankStyleNames[20], std::string(16, ' '));
}

TEST_F(KorgBankFiles, CompanionsAreWrittenBackUnderTheDestinationsHeader) {
    Destination(12);
    SaveAllDataKorg = kTrue;
    Bytes arr = Filled(24864, 7);
    Bytes bsq = Filled(300, 9);
    BankWith("COMP", {{"ARR", arr}, {"BSQ", bsq}, {"gbl", Filled(100, 3)}});
    EXPECT_TRUE(KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)].loaded);
    EXPECT_FALSE(KorgCompanions[static_cast<std::size_t>(KorgCompanion::Sng)].loaded);

    ASSERT_TRUE(Save(out_.File("COPY.STY")));
    const std::string base = out_.Path() + "/COPY.SET/COPY.";
    const Bytes savedArr = ReadFile(base + "ARR");
    ASSERT_EQ(savedArr.size(), 21024u);
    EXPECT_EQ(std::string(savedArr.begin(), savedArr.begin() + 5), "KORGI");
    EXPECT_EQ(savedArr[5], 5);
    EXPECT_EQ(savedArr[23], 128);
    EXPECT_EQ(savedArr[25], 82);
    EXPECT_EQ(savedArr[26], 0);
    EXPECT_EQ(savedArr[24], 7);
    EXPECT_EQ(savedArr[21023], 7);
    const Bytes savedBsq = ReadFile(base + "BSQ");
    ASSERT_EQ(savedBsq.size(), 300u);
    EXPECT_EQ(std::string(savedBsq.begin(), savedBsq.begin() + 5), "KORGI");
    EXPECT_EQ(savedBsq[6], 5);
    EXPECT_EQ(savedBsq[299], 9);
    EXPECT_EQ(ReadFile(base + "GBL").size(), 100u);
    // Files that were not read are not made up.
    EXPECT_FALSE(fs::exists(base + "SNG"));
    EXPECT_FALSE(fs::exists(base + "PRG"));
    EXPECT_FALSE(fs::exists(base + "KBS"));

    // Without "all data" an i30 writes no companion at all.
    SaveAllDataKorg = kFalse;
    ASSERT_TRUE(Save(out_.File("PLAIN.STY")));
    EXPECT_FALSE(fs::exists(out_.Path() + "/PLAIN.SET/PLAIN.ARR"));
}

TEST_F(KorgBankFiles, AnArrangementFileOfTheWrongLengthIsRefusedAndNeverWrittenOverABanksOwn) {
    Destination(11, "i4, i5, ix300");
    SaveAllDataKorg = kFalse;
    const std::string bank = BankWith("WRONG", {{"ARR", Filled(9000, 1)}});
    // The save's own confirmation, then the load's refusal.
    ASSERT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("was saved as"), std::string::npos);
    EXPECT_EQ(Fake().dialogs.messages.back().text, "Wrong Arrangement File Format!");
    EXPECT_FALSE(KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)].loaded);

    // Saved over itself: the keyboard's own arrangement file stays as it was.
    const std::string arrPath = bank.substr(0, bank.size() - 3) + "ARR";
    ASSERT_TRUE(Save(bank));
    EXPECT_EQ(ReadFile(arrPath), Filled(9000, 1));
    // Saved somewhere new: the ix300 gets its arrangement file, stamped for the i1-i5.
    ASSERT_TRUE(Save(out_.File("NEW.STY")));
    const Bytes written = ReadFile(out_.File("NEW.ARR"));
    ASSERT_EQ(written.size(), kKorgI3ArrangementBytes);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "KORG9");
    // An i1-i3 device wants none.
    KorgDeviceName = "i1 - i3";
    ASSERT_TRUE(Save(out_.File("NONE.STY")));
    EXPECT_FALSE(fs::exists(out_.File("NONE.ARR")));
}

TEST_F(KorgBankFiles, TheUserStylesGetArrangementEntries) {
    Destination(11, "i4, i5, ix300");
    Arr8588 = kTrue;
    for (int slot = 0; slot < 4; ++slot) StoreStyle(slot, "STYLE " + std::to_string(slot), 40 + slot, 90 + 10 * slot);
    AddKorgUserArrangements();
    const Bytes& a = KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)].image;
    ASSERT_EQ(a.size(), kKorgI3ArrangementBytes);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Bytes record = ReadFile(KorgSlotPath(i));
        const std::size_t e = 8532 + 131 * static_cast<std::size_t>(i);
        EXPECT_EQ(std::string(a.begin() + 632 + 10 * i, a.begin() + 642 + 10 * i), "STYLE " + std::to_string(i) + "   ");
        EXPECT_EQ(std::string(a.begin() + e, a.begin() + e + 10), std::string(record.begin(), record.begin() + 10));
        EXPECT_EQ(a[e + 10], 48 + i);
        EXPECT_EQ(a[e + 14], 60 + 10 * i);   // the tempo byte: tempo - 30
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(a[e + 34 + 8 * j + k], record[38 + 4 * j + k]) << j << " " << k;
        EXPECT_EQ(a[e + 40], 3);
        EXPECT_EQ(a[e + 41], 255);
        EXPECT_EQ(a[e + 90], 48);
        EXPECT_EQ(a[e + 96], 7);
    }
    Arr8588 = kFalse;
}

TEST_F(KorgBankFiles, AnI30EmptySlotGetsNoEntryAndAnI40OnlySixteen) {
    Destination(12);
    StoreStyle(0, "FIRST", 40);
    StoreStyle(2, "THIRD", 42);
    AddKorgUserArrangements();
    const Bytes& a = KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)].image;
    ASSERT_EQ(a.size(), 21024u);
    EXPECT_EQ(std::string(a.begin() + 3, a.begin() + 8), "FIRST");
    EXPECT_EQ(a[164 * 1 + 10 + 12], 0);   // slot 1 is empty
    EXPECT_EQ(std::string(a.begin() + 164 * 2 + 3, a.begin() + 164 * 2 + 8), "THIRD");
    EXPECT_EQ(a[164 * 2 + 10 + 10], 2);
    EXPECT_EQ(a[164 * 2 + 10 + 11], 1);
    EXPECT_EQ(a[164 * 2 + 10 + 31], 11);

    Destination(12, "i40, i50");
    for (int slot = 15; slot <= 16; ++slot) StoreStyle(slot, "S" + std::to_string(slot), 40);
    AddKorgUserArrangements();
    const Bytes& b = KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)].image;
    EXPECT_EQ(b[164 * 15 + 10 + 10], 15);
    EXPECT_EQ(b.size(), 10528u);
}

TEST_F(KorgBankFiles, TheMemoryInformationCountsEachGroupAgainstItsLimit) {
    Destination(12);
    StoreStyle(0, "FIRST", 40);
    StoreStyle(5, "SIXTH", 40);
    const std::int32_t first = KorgSlotSizes[0];
    const std::int32_t sixth = KorgSlotSizes[5];
    const std::string info = KorgMemoryInfo();
    EXPECT_NE(info.find("Styles 1-4: 1 style, " + std::to_string(first) + " of 65500 bytes"), std::string::npos) << info;
    EXPECT_NE(info.find("Styles 5-8: 1 style, " + std::to_string(sixth) + " of 65500 bytes"), std::string::npos) << info;
    EXPECT_NE(info.find("Styles 45-48: 0 styles, 0 of"), std::string::npos) << info;
    // The style being edited counts as it would be stored, and stays as it is.
    SelectedStyleIndex = 1;
    ClearStyleData();
    for (int n = 0; n < 40; ++n) PutTrack(static_cast<std::uint8_t>(n % 4), 0, 2, {{0, 0x90, static_cast<std::uint8_t>(40 + n), 100, 96}});
    KorgSlotModified = true;
    const std::size_t events = StyleEvents.size();
    const std::string edited = KorgMemoryInfo();
    EXPECT_EQ(edited.find("Styles 1-4: 1 style"), std::string::npos) << edited;
    EXPECT_NE(edited.find("Styles 1-4: 2 styles"), std::string::npos) << edited;
    EXPECT_EQ(StyleEvents.size(), events);
    EXPECT_TRUE(KorgSlotModified);

    Destination(11);
    EXPECT_NE(KorgMemoryInfo().find("Styles 1-4: 0 styles, " + std::to_string(96 + 4 * kKorgRecordHeaderBytes)), std::string::npos);
}

TEST_F(KorgBankFiles, TheSaveDialogProposesTheBanksOrTheStylesName) {
    Destination(12);
    EXPECT_EQ(KorgProposedBankName(), "USERBANK");
    StoreStyle(2, "8Beat Pop*SFF", 40);
    SelectedStyleIndex = 2;
    // Cleaned for the model as the save cleans every name, and without the earlier mark.
    EXPECT_EQ(KorgProposedBankName(), "8BEAT_POP");
    SelectedStyleIndex = 0;
    EXPECT_EQ(KorgProposedBankName(), "8BEAT_POP");   // the first slot that holds a style
    ProgramTexts[13] = "Save Style";
    ASSERT_TRUE(Save(out_.File("MINE.STY")));
    EXPECT_TRUE(Fake().dialogs.fileRequests.back().save);
    EXPECT_EQ(Fake().dialogs.fileRequests.back().fileName, "8BEAT_POP");
    // A bank loaded or saved under a name keeps it.
    EXPECT_EQ(KorgProposedBankName(), "MINE");
    SourceModel = 12;
    ASSERT_TRUE(LoadKorgStyleBankFile(CurrentFileName));
    EXPECT_EQ(KorgProposedBankName(), "MINE");
}

TEST(KorgNames, AnEarlierConversionsMarkIsDropped) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"8Beat*SFF       ", "8Beat"},
        {"Cool Rock*i30", "Cool Rock"},
        {"Swing*K.8", "Swing"},
        {"Star*Dust Band", "Star*Dust Band"},   // no mark: a blank behind the star
        {"*SFF", "*SFF"},                       // nothing in front of it
        {"Plain Name      ", "Plain Name      "},
        {"Long*Marker", "Long*Marker"},         // more than four characters
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutConversionMark(c.in), c.out) << c.in;
}

// A program file has the mark of a bank: File > Load of one brings its programs (and the
// files beside it), and leaves the slots, their files and the style in memory alone.
TEST_F(KorgBankFiles, LoadingAProgramFileTakesItsProgramsAndLeavesTheSlots) {
    for (const auto& [model, extension] : {std::pair<std::uint8_t, const char*>{11, "PCG"}, {12, "PRG"}}) {
        SCOPED_TRACE(extension);
        Destination(model);
        const std::string bank = BankWith("STYLES", {});
        const Bytes slot = ReadFile(KorgSlotPath(0));
        const std::string name = BankStyleNames[0];
        const std::vector<Ev> style = TrackEvents(StyleData, 0, 2);
        ASSERT_FALSE(style.empty());

        Bytes image(kKorgI30ProgramFileBytes, 0);
        image[model == 11 ? kKorgI3ProgramsAt + 20 : kKorgI30ProgramsAt + 20] = 0x5A;
        const Bytes file = KorgProgramFile(model, false, image);
        EXPECT_EQ(DetectFileFormat(file), model) << "the program file carries the bank's mark";
        const std::string path = out_.File(std::string("SOUNDS.") + extension);
        WriteFile(path, file);
        SourceModel = model;
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(LoadKorgStyleBankFile(path));
        EXPECT_TRUE(Fake().dialogs.messages.empty());
        EXPECT_TRUE(UserSoundsLoaded);
        EXPECT_TRUE(std::equal(file.begin(), file.end(), KorgProgramImage.begin()));
        EXPECT_EQ(KorgBankName, "SOUNDS");
        EXPECT_EQ(ReadFile(KorgSlotPath(0)), slot);
        EXPECT_EQ(BankStyleNames[0], name);
        EXPECT_EQ(TrackEvents(StyleData, 0, 2), style);
        (void)bank;
    }
}

}  // namespace
}  // namespace qv
