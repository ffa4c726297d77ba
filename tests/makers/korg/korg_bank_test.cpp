// The i-series bank as the destination and as a source: the templates, bank assembly and
// reading back, the slot directory, and a Yamaha style converted into a bank and out again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include "common/app_paths.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "convert/dispatchers.h"
#include "convert/format_detection.h"
#include "convert/maker_module.h"
#include "convert/part_assignment.h"
#include "convert/played_style.h"
#include "convert/pipeline.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "frame/model_table.h"
#include "makers/korg/korg_test_support.h"
#include "makers/makers.h"
#include "makers/yamaha/sff_test_support.h"
#include "makers/yamaha/yamaha.h"
#include "model/bar_ticks.h"

namespace qv {
namespace {

using namespace korgtest;

TEST(KorgTemplates, TheShippedBanksAreTheWritersOutput) {
    ResetWorld();
    const std::string folder = DataFolder() + "/initkorg/";
    EXPECT_EQ(ReadFile(folder + "INIT_i3.STY"), BuildEmptyKorgBank(11, false));
    EXPECT_EQ(ReadFile(folder + "INIT_i30.STY"), BuildEmptyKorgBank(12, false));
    EXPECT_EQ(ReadFile(folder + "init_i40.STY"), BuildEmptyKorgBank(12, true));
    // Format detection knows them.
    EXPECT_EQ(DetectFileFormat(ReadFile(folder + "INIT_i3.STY")), 11);
    EXPECT_EQ(DetectFileFormat(ReadFile(folder + "INIT_i30.STY")), 12);
    EXPECT_EQ(DetectFileFormat(ReadFile(folder + "init_i40.STY")), 12);
    EXPECT_NE(KorgMFile, 0);
    // The program files the loader falls back on.
    EXPECT_EQ(ReadFile(folder + "init.pcg"), BuildKorgProgramTemplate(KorgProgramTemplate::I3Init));
    EXPECT_EQ(ReadFile(folder + "I3_BANKC.PCG"), BuildKorgProgramTemplate(KorgProgramTemplate::I3BankC));
    EXPECT_EQ(ReadFile(folder + "INIT_I30.PRG"), BuildKorgProgramTemplate(KorgProgramTemplate::I30Init));
}

// Every running program keeps its bank's slot files in a folder of its own: two programs
// (or two test processes) never write each other's STYLE00.TMP.
TEST(KorgWorkFolder, EachRunHasItsOwn) {
    ResetWorld();
    AppPath = DataFolder();
    ModelPaths.assign(ModelCount + 1, std::string());
    KorgDeviceName = "i30";
    DestinationModel = 12;
    SourceModel = 12;
    TemplateLoad = kTrue;
    ASSERT_TRUE(LoadKorgStyleBank());
    TemplateLoad = kFalse;
    const std::string work = KorgWorkFolderPath;
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(work, KorgDefaultWorkFolder());
    EXPECT_NE(work.rfind(UserDataFolder(), 0), 0u) << work << " is the user's shared folder";
    EXPECT_TRUE(std::filesystem::exists(KorgSlotPath(0)));
    const auto perms = std::filesystem::status(work).permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
}

class KorgBank : public ::testing::Test {
protected:
    void Destination(std::uint8_t model, const std::string& device = "") { SetUpDestination(model, work_.Path(), device); }
    // A style of one bass note in the slot in memory, stored into `slot`.
    void StoreStyle(int slot, const std::string& name, int note) {
        SelectedStyleIndex = static_cast<std::int16_t>(slot);
        ClearStyleData();
        PutTrack(0, 0, 2, {{0, 0x90, static_cast<std::uint8_t>(note), 100, 96}});
        BankStyleNames[static_cast<std::size_t>(slot)] = name;
        KorgSlotModified = true;
        ASSERT_TRUE(StoreKorgSlot(slot));
    }
    bool Save(const std::string& path) {
        Fake().dialogs.fileAnswers.push_back({true, path, 1});
        return SaveKorgStyleBank();
    }
    testing::TempFolder work_;
    testing::TempFolder out_;
};

TEST_F(KorgBank, AnI30BankHoldsItsUsedSlotsBackToBack) {
    Destination(12);
    EXPECT_EQ(SoundList.size(), kKorgI30ListEntries);
    EXPECT_EQ(BankStyleCount, 48);
    StoreStyle(0, "FIRST", 40);
    StoreStyle(1, "SECOND", 41);
    StoreStyle(5, "SIXTH", 45);
    const Bytes bank = AssembleKorgBank(12);
    ASSERT_GE(bank.size(), 224u);
    const int used[] = {1, 1, 0, 0, 0, 1, 0};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(bank[static_cast<std::size_t>(23 + 4 * c)], used[c]) << c;
    const std::size_t s0 = Word(bank, 24), s1 = Word(bank, 28), s5 = Word(bank, 44);
    EXPECT_EQ(bank.size(), 224 + s0 + s1 + s5);
    EXPECT_EQ(std::string(bank.begin() + 224 + static_cast<std::ptrdiff_t>(s0 + s1), bank.begin() + 224 + static_cast<std::ptrdiff_t>(s0 + s1 + 5)), "SIXTH");
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 5), "KORGI");

    // Saved (into its set folder) and loaded back: the same slots, names and notes.
    StyleSlotNames.assign(1, "MYBANK");
    ASSERT_TRUE(Save(out_.File("MYBANK.STY")));
    EXPECT_EQ(CurrentFileName, out_.Path() + "/MYBANK.SET/MYBANK.STY");
    EXPECT_EQ(ReadFile(CurrentFileName), bank);
    SelectedStyleIndex = 5;
    SourceModel = 12;
    ASSERT_TRUE(LoadKorgStyleBankFile(CurrentFileName));
    EXPECT_EQ(TrimBlanks(BankStyleNames[0]), "FIRST");
    EXPECT_EQ(TrimBlanks(BankStyleNames[2]), "No Data");
    EXPECT_EQ(KorgSlotSizes[2], kKorgEmptyI30Record);
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, 45, 100, 96}}));
    // A bank saved again from the loaded one is the same file.
    ASSERT_TRUE(Save(out_.File("AGAIN.STY")));
    EXPECT_EQ(ReadFile(CurrentFileName), bank);
}

TEST_F(KorgBank, AnI40BankMarksEverySlotAndUsesSixteen) {
    Destination(12, "i40, i50");
    StoreStyle(3, "FOURTH", 50);
    const Bytes bank = AssembleKorgBank(12);
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 5), "KORGM");
    EXPECT_EQ(bank[5], 0);
    EXPECT_EQ(bank[7], 1);
    for (int c = 0; c < 48; ++c) {
        EXPECT_EQ(bank[static_cast<std::size_t>(23 + 4 * c)], 1) << c;
        EXPECT_EQ(Word(bank, static_cast<std::size_t>(24 + 4 * c)) != 0, c == 3) << c;
    }
}

TEST_F(KorgBank, AnI3BankHasFourSlotsWithTheirNamesAndSizes) {
    Destination(11);
    EXPECT_EQ(BankStyleCount, 4);
    EXPECT_EQ(SoundList.size(), kKorgI3ListEntries);
    StoreStyle(2, "THIRD", 52);
    const Bytes bank = AssembleKorgBank(11);
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 5), "KORG9");
    EXPECT_EQ(std::string(bank.begin() + 52, bank.begin() + 62), "THIRD     ");
    // The first entry's position bytes read 32 and 0; every record is as long as its size.
    EXPECT_EQ(bank[72], 32);
    EXPECT_EQ(bank[74], 0);
    std::size_t total = 96;
    for (int c = 0; c < 4; ++c) total += Word(bank, static_cast<std::size_t>(76 + 6 * c));
    EXPECT_EQ(total, bank.size());
    EXPECT_GT(Word(bank, 76 + 12), 1168);
}

TEST_F(KorgBank, AnI3BankIsListedAndItsStyleImportedWithTheHeadersProgramAndMix) {
    Destination(11);
    StoreStyle(0, "ONE", 40);
    StoreStyle(2, "THREE", 43);
    const std::string path = out_.File("I3SRC.STY");
    WriteFile(path, AssembleKorgBank(11));
    // An import for a Yamaha destination.
    DestinationModel = 33;
    SourceModel = 11;
    SourcePartCount = 10;
    ImpChordGroups = 6;
    ImpTracksPerChord = 6;
    SourceIntroParts.fill(kUnusedPart);
    SourceEndingParts.fill(kUnusedPart);
    SourceIntroParts[1] = 4;
    SourceIntroParts[2] = 5;
    SourceEndingParts[1] = 6;
    SourceEndingParts[2] = 7;
    ASSERT_TRUE(ImportKorgStyleFile(11, path));
    EXPECT_EQ(KorgSourceEntries.size(), 4u);
    EXPECT_EQ(KorgSourceEntries[2], "   3 THREE     ");
    EXPECT_EQ(TrimBlanks(StyleName), "ONE");
    EXPECT_EQ(SourceTempo, 120);
    // The header's pan (15 x 4.2) opens the track, its program comes in front of the first
    // note; the slot's volume is scaled.
    EXPECT_EQ(TrackEvents(ImpData, 0, 2), (std::vector<Ev>{{0, 0xB0, 10, 63}, {0, 0xC0, 0, 0, 0}, {0, 0x90, 40, 100, 96}}));
    EXPECT_EQ(ImpHeaders(0, 2).Volume, (100 - 113) / 3 + 113);
    // An empty style (1,168 bytes) is refused with a message; the style listed before stays.
    EXPECT_FALSE(ImportKorgStyleEntry(11, 1));
    EXPECT_EQ(KorgImportedStyleIndex, 0);
    EXPECT_TRUE(ImportKorgStyleEntry(11, 2));
    EXPECT_EQ(TrackEvents(ImpData, 0, 2), (std::vector<Ev>{{0, 0xB0, 10, 63}, {0, 0xC0, 0, 0, 0}, {0, 0x90, 43, 100, 96}}));
}

// A style that plays nothing is still a style of the bank: it keeps its name when the bank
// is loaded again and imports as a source; a slot of the empty slot's name stays empty.
TEST_F(KorgBank, AStyleWithoutNotesKeepsItsNameAndImportsAsASource) {
    for (const std::uint8_t model : {std::uint8_t{11}, std::uint8_t{12}}) {
        SCOPED_TRACE(int{model});
        Destination(model);
        const std::int32_t header = kKorgRecordHeaderBytes + KorgLayoutShift(model);
        for (const auto& [slot, name] : {std::pair<int, const char*>{0, "SILENT"}, {1, "No Data"}}) {
            SelectedStyleIndex = static_cast<std::int16_t>(slot);
            ClearStyleData();
            BankStyleNames[static_cast<std::size_t>(slot)] = name;
            KorgSlotModified = true;
            ASSERT_TRUE(StoreKorgSlot(slot));
        }
        EXPECT_GT(KorgSlotSizes[0], header);
        EXPECT_EQ(KorgSlotSizes[1], header);
        const std::string path = out_.File(model == 11 ? "SILENT3.STY" : "SILENT30.STY");
        WriteFile(path, AssembleKorgBank(model));
        SelectedStyleIndex = 0;
        SourceModel = model;
        ASSERT_TRUE(LoadKorgStyleBankFile(path));
        EXPECT_EQ(TrimBlanks(BankStyleNames[0]), "SILENT");
        EXPECT_EQ(TrimBlanks(StyleName), "SILENT");
        EXPECT_EQ(TrimBlanks(BankStyleNames[1]), "No Data");
        EXPECT_TRUE(TrackEvents(StyleData, 0, 0).empty());

        DestinationModel = 33;
        SourceModel = model;
        SourcePartCount = 10;
        ImpChordGroups = 6;
        ImpTracksPerChord = 6;
        ASSERT_TRUE(ImportKorgStyleFile(model, path));
        EXPECT_EQ(TrimBlanks(StyleName), "SILENT");
    }
}

// A style imported from a bank keeps the time signature its record gives, also where a
// track holds a bar of another length, and every bar of a long part. A bar of another length
// is named in the error log (with its ticks and the style's), and only such a bar.
TEST_F(KorgBank, AnImportedStyleKeepsItsTimeSignatureAndEveryBar) {
    const sfftest::PrivateErrorLog log;
    const struct {
        int numerator, denominator, bars;
        bool oddBar;   // the track's first bar is a bar of 7/8
    } cases[] = {{6, 8, 2, false}, {6, 8, 2, true}, {9, 8, 1, false}, {2, 2, 1, false}, {3, 4, 1, false}, {4, 4, 60, false}};
    // The last part the import reads (Fill 2): what its bars say is what the style keeps.
    constexpr std::uint8_t kPart = 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.numerator << "/" << c.denominator << ", " << c.bars << " bars"
                                          << (c.oddBar ? ", a bar of 7/8" : ""));
        Destination(12);
        DestinationTimeSignature = TimeSignature{static_cast<std::uint8_t>(c.numerator), static_cast<std::uint8_t>(c.numerator - 1),
                                                 static_cast<std::uint8_t>(c.denominator)};
        BarTicks = GetBarTicks(DestinationTimeSignature);
        const std::int32_t bar = BarTicks;
        SelectedStyleIndex = 0;
        ClearStyleData();
        PutTrack(kPart, 0, 2, {{0, 0x90, 40, 100, 96}, {(c.bars - 1) * bar + 96, 0x90, 43, 100, 96}}, c.bars);
        BankStyleNames[0] = "METER";
        KorgSlotModified = true;
        ASSERT_TRUE(StoreKorgSlot(0));
        Bytes bank = AssembleKorgBank(12);
        const std::size_t record = 224;
        if (c.oddBar) {
            const std::size_t block = record + Word(bank, record + 8 + static_cast<std::size_t>(KorgTrackEntryOffset(kPart, 0, 2)));
            ASSERT_EQ(bank[block + 1], 0x60);   // the first bar's measure event
            bank[block + 3] = 0x26;
        }
        DestinationModel = 33;
        SourceModel = 12;
        SourcePartCount = 10;
        ImpChordGroups = 6;
        ImpTracksPerChord = 6;
        SourceIntroParts.fill(kUnusedPart);
        SourceEndingParts.fill(kUnusedPart);
        SourceIntroParts[1] = 4;
        SourceIntroParts[2] = 5;
        SourceEndingParts[1] = 6;
        SourceEndingParts[2] = 7;
        ASSERT_TRUE(ListKorgSourceImage(12, bank));
        log.Clear();
        ASSERT_TRUE(ImportKorgStyleEntry(12, 0));
        const std::string logged = log.Read();
        const std::string oddLine = "Korg import, part " + std::to_string(kPart) + ": a bar of 672 ticks in a style of " +
                                    std::to_string(bar) + "-tick bars";
        EXPECT_EQ(logged.find(oddLine) != std::string::npos, c.oddBar) << logged;
        EXPECT_EQ(logged.find("ticks in a style of") != std::string::npos, c.oddBar) << logged;
        EXPECT_EQ(SourceTimeSignature.Numerator, c.numerator);
        EXPECT_EQ(SourceTimeSignature.Denominator, c.denominator);
        EXPECT_EQ(ImpHeaders(kPart, 2).LengthTicks, c.bars * bar);
        const std::vector<Ev> notes = TrackEvents(ImpData, kPart, 2);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back().time, (c.bars - 1) * bar + 96 + (c.oddBar ? 672 - bar : 0));
    }
}

// An import that cannot take a part into its buffer stops with a word that names the style
// and the part, not in silence.
TEST_F(KorgBank, AnImportThatCannotHoldAPartSaysWhichPartStoppedIt) {
    Destination(12);
    SelectedStyleIndex = 0;
    ClearStyleData();
    PutTrack(0, 0, 2, {{0, 0x90, 40, 100, 96}}, 1);
    BankStyleNames[0] = "HELD";
    KorgSlotModified = true;
    ASSERT_TRUE(StoreKorgSlot(0));
    const Bytes bank = AssembleKorgBank(12);
    DestinationModel = 33;
    SourceModel = 12;
    SourcePartCount = 10;
    ImpTracksPerChord = 6;
    SourceIntroParts.fill(kUnusedPart);
    SourceEndingParts.fill(kUnusedPart);
    for (const int groups : {6, 1}) {
        SCOPED_TRACE(::testing::Message() << "an import buffer of " << groups << " chord groups");
        ImpChordGroups = static_cast<std::uint8_t>(groups);
        KorgImportedStyleIndex = -1;
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(ListKorgSourceImage(12, bank));
        const bool imported = ImportKorgStyleEntry(12, 0);
        EXPECT_EQ(imported, groups == 6);
        if (groups == 6) {
            EXPECT_TRUE(Fake().dialogs.messages.empty());
        } else {
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            EXPECT_EQ(Fake().dialogs.messages.back().text, KorgPartNotImportedText("HELD", GetPartName(12, 0)));
            EXPECT_NE(Fake().dialogs.messages.back().text.find("HELD"), std::string::npos);
        }
    }
}

TEST_F(KorgBank, AnI3BankGoesIntoAGroupOfAnI30Bank) {
    Destination(11);
    StoreStyle(0, "ONE", 40);
    StoreStyle(1, "TWO", 41);
    const Bytes i3 = AssembleKorgBank(11);
    const std::string path = out_.File("I3BANK.STY");
    WriteFile(path, i3);

    Destination(12);
    const Bytes slot5Before = ReadFile(KorgSlotPath(5));
    // The header line of the second group (rows: header, four styles, a rule).
    Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, 6});
    SourceModel = 11;
    ASSERT_TRUE(LoadKorgStyleBankFile(path));
    EXPECT_EQ(TrimBlanks(BankStyleNames[4]), "ONE");
    EXPECT_EQ(TrimBlanks(BankStyleNames[6]), "No Data");
    EXPECT_EQ(SelectedStyleIndex, 4);
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, 40, 100, 96}}));
    // The group's records are in the i30 layout now; a record of i3 size + 8.
    EXPECT_EQ(DetectFileFormat(ReadFile(KorgSlotPath(5))), DetectFileFormat(slot5Before));
    EXPECT_EQ(Word(ReadFile(KorgSlotPath(5)), 8 + kKorgSizeAt), ReadFile(KorgSlotPath(5)).size());
}

// The i1-i5 sounds of a group read into the i30 become the i30's: preset 130 (bank 1,
// program 2) is user bank G 450 (bank 3, program 66), in the header and in the events.
TEST_F(KorgBank, AGroupFromAnotherVariantTakesTheDestinationsSoundNumbers) {
    Destination(11);
    SelectedStyleIndex = 0;
    ClearStyleData();
    PutTrack(0, 0, 2, {{0, 0x90, 40, 100, 96}, {192, 0xC0, 2, 0, 1}, {192, 0x90, 41, 100, 96}});
    PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}, {192, 0xC0, 5, 0, 0}, {192, 0x90, 61, 100, 96}});
    StyleHeaders(0, 2).Sound = 2;
    StyleHeaders(0, 2).BankSelectLsb = 1;
    BankStyleNames[0] = "SOUNDS";
    KorgSlotModified = true;
    ASSERT_TRUE(StoreKorgSlot(0));
    const std::string path = out_.File("I3SOUND.STY");
    WriteFile(path, AssembleKorgBank(11));

    Destination(12);
    Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, 1});
    SourceModel = 11;
    ASSERT_TRUE(LoadKorgStyleBankFile(path));
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), (std::vector<Ev>{{0, 0x90, 40, 100, 96}, {192, 0xC0, 66, 0, 3}, {192, 0x90, 41, 100, 96}}));
    EXPECT_EQ(TrackEvents(StyleData, 0, 3), (std::vector<Ev>{{0, 0x90, 60, 100, 96}, {192, 0xC0, 5, 0, 0}, {192, 0x90, 61, 100, 96}}));
    const Bytes slot = ReadFile(KorgSlotPath(0));
    EXPECT_EQ(slot[8 + kKorgProgramAt + 8], 66);
    EXPECT_EQ(slot[8 + kKorgProgramAt + 9], 3);
    EXPECT_FALSE(KorgSlotModified);
}

TEST_F(KorgBank, AMissingSlotFileLeavesTheDirectoryTrueAndAnOversizedGroupIsReported) {
    Destination(12);
    StoreStyle(0, "FIRST", 40);
    StoreStyle(1, "SECOND", 41);
    std::filesystem::remove(KorgSlotPath(0));
    const Bytes bank = AssembleKorgBank(12);
    EXPECT_EQ(bank[23], 0);
    EXPECT_EQ(Word(bank, 24), 0);
    EXPECT_EQ(bank.size(), 224u + Word(bank, 28));
    EXPECT_FALSE(Fake().dialogs.messages.empty());

    // A group whose records pass the bank's limit: the save says so and writes nothing.
    StoreStyle(0, "FIRST", 40);
    KorgSlotSizes[2] = 40000;
    KorgSlotSizes[3] = 40000;
    Bytes big(40000, 0);
    WriteFile(KorgSlotPath(2), big);
    WriteFile(KorgSlotPath(3), big);
    SelectedStyleIndex = 0;
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // No: no style is emptied
    EXPECT_FALSE(Save(out_.File("BIG.STY")));
    EXPECT_FALSE(std::filesystem::exists(out_.File("BIG.SET/BIG.STY")));
    Fake().dialogs.messages.clear();
    EXPECT_TRUE(AssembleKorgBank(12).empty());
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    const std::int32_t total = KorgSlotSizes[0] + KorgSlotSizes[1] + 80000;
    EXPECT_EQ(KorgGroupBytes(12, 0), total);
    EXPECT_EQ(Fake().dialogs.messages.back().text,
              FillInKorgText(MessageTexts[231], {"1", "4", std::to_string(total), std::to_string(total - 65500), "65500"}));

    // A group whose other styles cannot make room (its first slot alone is too big): the save
    // says by how much, without asking, and writes nothing.
    for (int c = 1; c < 4; ++c) {
        WriteFile(KorgSlotPath(c), Bytes(kKorgEmptyI30Record, 0));
        KorgSlotSizes[static_cast<std::size_t>(c)] = kKorgEmptyI30Record;
    }
    WriteFile(KorgSlotPath(0), Bytes(65600, 0));
    KorgSlotSizes[0] = 65600;
    Fake().dialogs.messages.clear();
    EXPECT_FALSE(Save(out_.File("HUGE.STY")));
    EXPECT_FALSE(std::filesystem::exists(out_.File("HUGE.SET")));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages.back().text, FillInKorgText(MessageTexts[231], {"1", "4", "65600", "100", "65500"}));
}

// An i1-i5 bank counts its header with its one group of four styles: a bank over the limit
// only with the header is refused, and the message tells the bytes the save counted (header
// and the records as read), whatever sizes the slot list remembers. A group of exactly the
// limit is written, in either kind of bank; one byte more is refused.
TEST_F(KorgBank, AGroupUpToTheLimitIsWrittenAndAnI3BankCountsItsHeader) {
    struct Case {
        std::uint8_t model;
        std::int32_t sizes[4];
        bool written;
    };
    const Case cases[] = {
        {11, {16362, 16362, 16362, 16362}, false},   // 44 over only with the header
        {11, {16351, 16351, 16351, 16351}, true},    // header and records: exactly the limit
        {11, {16351, 16351, 16351, 16352}, false},
        {12, {16375, 16375, 16375, 16375}, true},
        {12, {16375, 16375, 16375, 16376}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + ", last record " + std::to_string(c.sizes[3]));
        Destination(c.model);
        std::int32_t total = c.model == 11 ? kKorgI3BankHeader : 0;
        for (int s = 0; s < 4; ++s) {
            WriteFile(KorgSlotPath(s), Bytes(static_cast<std::size_t>(c.sizes[s]), 0));
            KorgSlotSizes[static_cast<std::size_t>(s)] = c.model == 11 ? kKorgRecordHeaderBytes : c.sizes[s];
            total += c.sizes[s];
        }
        Fake().dialogs.messages.clear();
        const Bytes bank = AssembleKorgBank(c.model);
        if (c.written) {
            EXPECT_EQ(total, kKorgGroupLimit);
            EXPECT_TRUE(Fake().dialogs.messages.empty());
            EXPECT_EQ(bank.size(), static_cast<std::size_t>(total + (c.model == 11 ? 0 : kKorgI30BankHeader)));
        } else {
            EXPECT_GT(total, kKorgGroupLimit);
            EXPECT_TRUE(bank.empty());
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            EXPECT_EQ(Fake().dialogs.messages.back().text, KorgGroupTooBigText(0, total));
        }
    }
}

TEST_F(KorgBank, AStoredDeviceOfAnotherModelFallsBackToTheModelsOwn) {
    for (const auto& [model, stored, device, list] :
         {std::tuple{12, "PA80", "i30", "rom_i30.snd"}, std::tuple{12, "i40, i50", "i40, i50", "rom_i40.snd"},
          std::tuple{11, "i30", "i1 - i3", "rom_i3.snd"}, std::tuple{12, "ix300", "i30", "rom_i30.snd"}}) {
        SCOPED_TRACE(stored);
        Destination(static_cast<std::uint8_t>(model), stored);
        EXPECT_EQ(KorgDeviceName, device);
        EXPECT_TRUE(TextFilePath.ends_with(list)) << TextFilePath;
        EXPECT_EQ(SoundList.size(), model == 11 ? kKorgI3ListEntries : kKorgI30ListEntries);
    }
}

TEST_F(KorgBank, ASlotTheDecoderCannotReadFailsAndAnEmptySlotReadsEmpty) {
    Destination(12);
    StoreStyle(1, "GOOD", 40);
    EXPECT_TRUE(ReadKorgSlot(0));   // the empty record of an unused slot
    EXPECT_TRUE(TrackEvents(StyleData, 0, 2).empty());
    // A record whose only track block has no end event.
    Bytes damaged = EmptyKorgRecord(12, "BAD");
    const std::size_t entry = 8 + static_cast<std::size_t>(KorgTrackEntryOffset(0, 0, 2));
    damaged[entry] = static_cast<std::uint8_t>(damaged.size() & 0xFF);
    damaged[entry + 1] = static_cast<std::uint8_t>(damaged.size() >> 8);
    for (std::size_t at = entry + 2; at <= 8 + kKorgSizeAt; at += 2) {
        damaged[at] = static_cast<std::uint8_t>((damaged.size() + 8) & 0xFF);
        damaged[at + 1] = static_cast<std::uint8_t>((damaged.size() + 8) >> 8);
    }
    damaged.insert(damaged.end(), {0x00, 0x60, 0x00, 0x13, 0x00, 0xE4, 0x30, 0x78});
    WriteFile(KorgSlotPath(3), damaged);
    EXPECT_FALSE(ReadKorgSlot(3));
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("Error, please load again"), std::string::npos);
    std::filesystem::remove(KorgSlotPath(9));
    EXPECT_FALSE(ReadKorgSlot(9));   // no slot file
}

// A bank whose track block has no end: the record of the slot test above, as a bank's style.
Bytes RecordWithoutTrackEnd(const std::string& name) {
    Bytes damaged = EmptyKorgRecord(12, name);
    const std::size_t entry = 8 + static_cast<std::size_t>(KorgTrackEntryOffset(0, 0, 2));
    damaged[entry] = static_cast<std::uint8_t>(damaged.size() & 0xFF);
    damaged[entry + 1] = static_cast<std::uint8_t>(damaged.size() >> 8);
    for (std::size_t at = entry + 2; at <= 8 + kKorgSizeAt; at += 2) {
        damaged[at] = static_cast<std::uint8_t>((damaged.size() + 8) & 0xFF);
        damaged[at + 1] = static_cast<std::uint8_t>((damaged.size() + 8) >> 8);
    }
    damaged.insert(damaged.end(), {0x00, 0x60, 0x00, 0x13, 0x00, 0xE4, 0x30, 0x78});
    return damaged;
}

// Damage to a bank of three styles (slots 1, 2 and 6), each case with what the whole read
// finds, and the load of each refused with the bank in memory, its slot files and the name
// a save proposes as they were.
TEST_F(KorgBank, ADamagedBankIsRefusedWholeAndTheBankInMemoryStays) {
    Destination(12);
    StoreStyle(0, "FIRST", 40);
    StoreStyle(1, "SECOND", 41);
    StoreStyle(5, "SIXTH", 45);
    const Bytes good = AssembleKorgBank(12);
    ASSERT_EQ(CheckKorgBank(good, 12).fault, KorgBankFault::None);
    const std::size_t s0 = Word(good, 24);
    const std::size_t s1 = Word(good, 28);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        KorgBankFault fault;   // None: any fault
        int style;             // -2: any style
    };
    const Case cases[] = {
        {"cut inside the header", [](Bytes& b) { b.resize(100); }, KorgBankFault::CutShort, -1},
        {"cut inside style 2", [&](Bytes& b) { b.resize(224 + s0 + s1 / 2); }, KorgBankFault::CutShort, 1},
        {"cut behind style 2, style 6 missing", [&](Bytes& b) { b.resize(224 + s0 + s1); }, KorgBankFault::CutShort, 5},
        {"bytes 22-25 set to FF (the mark and size of style 1)", [](Bytes& b) { std::fill(b.begin() + 22, b.begin() + 26, 0xFF); },
         KorgBankFault::NotABank, 0},
        // Style 1 loses its last byte and style 2 starts one early: whichever read fails first.
        {"size of style 1 one byte less", [](Bytes& b) { --b[24]; }, KorgBankFault::None, -2},
        // Style 6 is read from where style 2 lies; the bytes of style 6 are then left over.
        {"style 2 marked unused", [](Bytes& b) { b[27] = 0; }, KorgBankFault::NotABank, -1},
        {"a track of style 1 points past its record", [&](Bytes& b) {
             const std::size_t entry = 224 + 8 + static_cast<std::size_t>(KorgTrackEntryOffset(0, 0, 2));
             b[entry] = 0xF0;
             b[entry + 1] = 0xFF;
         }, KorgBankFault::StyleUnreadable, 0},
        {"bytes behind the last style", [](Bytes& b) { b.push_back(7); }, KorgBankFault::NotABank, -1},
    };
    const auto slotFiles = [] {
        std::vector<Bytes> files;
        for (int s = 0; s < 48; ++s) files.push_back(ReadFile(KorgSlotPath(s)));
        return files;
    };
    CurrentFileName = out_.Path() + "/MEMORY.STY";
    const auto names = BankStyleNames;
    const auto files = slotFiles();
    const std::string proposed = KorgProposedBankName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bank = good;
        c.damage(bank);
        const KorgBankCheck check = CheckKorgBank(bank, 12);
        if (c.fault == KorgBankFault::None) {
            EXPECT_NE(check.fault, KorgBankFault::None);
        } else {
            EXPECT_EQ(check.fault, c.fault) << check.detail;
        }
        if (c.style != -2) {
            EXPECT_EQ(check.style, c.style) << check.detail;
        }

        const std::string path = out_.File("DAMAGED.STY");
        WriteFile(path, bank);
        Fake().dialogs.messages.clear();
        SourceModel = 12;
        EXPECT_FALSE(LoadKorgStyleBankFile(path));
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string& told = Fake().dialogs.messages[0].text;
        EXPECT_NE(told.find(path), std::string::npos) << told;
        EXPECT_NE(told.find("Nothing was loaded"), std::string::npos) << told;
        if (c.fault == KorgBankFault::CutShort) {
            EXPECT_NE(told.find("cut short"), std::string::npos) << told;
        }
        EXPECT_EQ(BankStyleNames, names);
        EXPECT_TRUE(slotFiles() == files) << "a slot file changed";
        EXPECT_EQ(CurrentFileName, out_.Path() + "/MEMORY.STY");
        EXPECT_EQ(KorgProposedBankName(), proposed);
    }
    // A style that does not read is named with its slot and name.
    Bytes bank = good;
    const Bytes bad = RecordWithoutTrackEnd("BROKEN");
    bank.insert(bank.end(), bad.begin(), bad.end());
    bank[23 + 4 * 7] = 1;
    bank[24 + 4 * 7] = static_cast<std::uint8_t>(bad.size() & 0xFF);
    bank[25 + 4 * 7] = static_cast<std::uint8_t>(bad.size() >> 8);
    const KorgBankCheck check = CheckKorgBank(bank, 12);
    EXPECT_EQ(check.fault, KorgBankFault::StyleUnreadable);
    EXPECT_EQ(check.style, 7);
    EXPECT_EQ(check.name, "BROKEN");
    WriteFile(out_.File("BROKEN.STY"), bank);
    Fake().dialogs.messages.clear();
    EXPECT_FALSE(LoadKorgStyleBankFile(out_.File("BROKEN.STY")));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("Style 08 (BROKEN) of the bank does not read"), std::string::npos)
        << Fake().dialogs.messages[0].text;

    // The good bank loads.
    WriteFile(out_.File("GOOD.STY"), good);
    EXPECT_TRUE(LoadKorgStyleBankFile(out_.File("GOOD.STY")));
    EXPECT_EQ(TrimBlanks(BankStyleNames[5]), "SIXTH");
}

// A bank whose slot would not read back (a slot file the decoder cannot read) is not written,
// and the save says which style.
TEST_F(KorgBank, ASaveNeverWritesABankItsLoadRefuses) {
    Destination(12);
    StoreStyle(0, "FIRST", 40);
    const Bytes bad = RecordWithoutTrackEnd("BROKEN");
    WriteFile(KorgSlotPath(3), bad);
    KorgSlotSizes[3] = static_cast<std::int32_t>(bad.size());
    BankStyleNames[3] = "BROKEN";
    SelectedStyleIndex = 0;
    Fake().dialogs.messages.clear();
    EXPECT_FALSE(Save(out_.File("BROKEN.STY")));
    EXPECT_FALSE(std::filesystem::exists(out_.File("BROKEN.SET/BROKEN.STY")));
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("style 04 does not read"), std::string::npos) << Fake().dialogs.messages.back().text;
    // Without it the bank is written.
    KorgSlotSizes[3] = kKorgEmptyI30Record;
    WriteFile(KorgSlotPath(3), Bytes(kKorgEmptyI30Record, 0));
    EXPECT_TRUE(Save(out_.File("GOOD.STY")));
}

// Every prefix of a bank is refused by the whole read (a bank ends with its last style),
// and an i1-i5 bank's four records are all read.
TEST_F(KorgBank, EveryPrefixOfABankIsRefused) {
    for (const std::uint8_t model : {std::uint8_t{11}, std::uint8_t{12}}) {
        SCOPED_TRACE(static_cast<int>(model));
        Destination(model);
        StoreStyle(0, "FIRST", 40);
        StoreStyle(2, "THIRD", 42);
        const Bytes good = AssembleKorgBank(model);
        ASSERT_EQ(CheckKorgBank(good, model).fault, KorgBankFault::None) << CheckKorgBank(good, model).detail;
        for (std::size_t n = 0; n < good.size(); ++n) {
            const KorgBankCheck check = CheckKorgBank(std::span<const std::uint8_t>(good.data(), n), model);
            ASSERT_NE(check.fault, KorgBankFault::None) << n;
        }
    }
}

// ---- Through the registered modules and the conversion pipeline.

class KorgRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetConverterState();
        ResetMakerRegistry();
        InitModelTables();
        AppPath = DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        KorgWorkFolderPath = work_.Path();
        RegisterMakerModules();
        RegisterKorgModule();
    }
    void TearDown() override { ResetMakerRegistry(); }
    void ChooseDestination(std::uint8_t model) {
        DestinationModel = model;
        SourceModel = model;
        InitModelTables();
        if (model == 12) KorgDeviceName = "i30";
        TemplateLoad = kTrue;
        const bool loaded = LoadStyle();
        for (const auto& m : Fake().dialogs.messages) ADD_FAILURE() << m.text;
        ASSERT_TRUE(loaded);
        TemplateLoad = kFalse;
    }
    void ImportAndConvert(std::uint8_t source, const std::string& path) {
        SourceModel = source;
        InitSourceParas(source);
        ASSERT_TRUE(MakerFor(source).ImportStyle(source, path));
        AssignParts();
        std::uint8_t s = source;
        std::uint8_t d = DestinationModel;
        const bool converted = ConvertStyle(s, d);
        for (const auto& m : Fake().dialogs.messages) ADD_FAILURE() << m.text;
        ASSERT_TRUE(converted);
    }
    static int CountNotes(int parts, int slots) {
        int n = 0;
        for (int p = 0; p < parts; ++p)
            for (int s = 0; s < slots; ++s)
                if (StyleHeaders.Contains(p, s))
                    for (const Ev& e : TrackEvents(StyleData, p, s)) n += (e.status & 0xF0) == 0x90;
        return n;
    }
    testing::TempFolder work_;
    testing::TempFolder folder_;
};

Bytes YamahaStyle() {
    sfftest::SffTrack track;
    track.Head("Road");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Program(0, 11, 0, 0, 0);
    for (int beat = 0; beat < 4; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(0, 10, 36, 90, 360);
    track.Note(384, 10, 43, 90, 360);
    track.Note(0, 11, 60, 80, 700);
    track.Note(0, 11, 64, 80, 700);
    track.Marker(768, "Main B");
    for (int beat = 0; beat < 4; ++beat) track.Note(768 + beat * 192, 9, 42, 90, 20);
    track.Note(768, 10, 38, 90, 700);
    return sfftest::SffFile(track, 1536);
}

TEST_F(KorgRoad, YamahaStyleIntoAnI30BankAndBackIntoAYamahaStyle) {
    ChooseDestination(12);
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    ImportAndConvert(33, sff);
    const int converted = CountNotes(10, 36);
    EXPECT_GE(converted, 8);
    EXPECT_TRUE(KorgSlotModified);
    EXPECT_EQ(TrimBlanks(BankStyleNames[0]), TrimBlanks(StyleName));
    // Every accompaniment program is a sound of the i30's list.
    for (int p = 0; p < 10; ++p)
        for (int s = 0; s < 36; ++s)
            if (s % 6 >= 2)
                for (const Ev& e : TrackEvents(StyleData, p, s))
                    if ((e.status & 0xF0) == 0xC0) {
                        EXPECT_GE(FindKorgSoundIndex(e.data1 + 128 * e.length), 0);
                    }

    // Saved, loaded back: the slot holds the notes; saved again, the same bank.
    StyleSlotNames.assign(1, "ROAD");
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("ROAD.STY"), 1});
    ASSERT_TRUE(MakerFor(12).SaveStyle(12, ""));
    // The one message is the save's confirmation.
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("ROAD.SET/ROAD.STY"), std::string::npos);
    Fake().dialogs.messages.clear();
    const std::string bank = CurrentFileName;
    EXPECT_FALSE(KorgSlotModified);
    SourceModel = 12;
    ASSERT_TRUE(LoadKorgStyleBankFile(bank));
    const int reloaded = CountNotes(10, 36);
    EXPECT_GE(reloaded, converted);
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("AGAIN.STY"), 1});
    ASSERT_TRUE(MakerFor(12).SaveStyle(12, ""));
    // The one message is the save's confirmation.
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("AGAIN.SET/AGAIN.STY"), std::string::npos);
    Fake().dialogs.messages.clear();
    EXPECT_EQ(ReadFile(CurrentFileName), ReadFile(bank));

    // The bank as the source of a conversion into a Yamaha style: style 1 by its number.
    ChooseDestination(33);
    ImportAndConvert(12, bank);
    EXPECT_GT(CountNotes(DestinationPartCount, StyleHeaders.SlotCount()), 0);
    const std::vector<std::string> entries = MakerFor(12).SourceStyleEntries(12);
    ASSERT_EQ(entries.size(), 48u);
    EXPECT_EQ(entries[0].substr(0, 6), "   1 R");
    EXPECT_EQ(entries[1], "   2 --");
    EXPECT_FALSE(MakerFor(12).ImportStyleNumber(12, 1));   // an empty slot
    EXPECT_TRUE(MakerFor(12).ImportStyleNumber(12, 0));
}

// What the converted style plays is what its saved slot plays once loaded in a program started
// anew: the record keeps one volume and pan per track number and no other level, the player
// plays none of the header's, so each converted track starts with its levels as controllers;
// and its sounds are the destination's, whatever model the conversion came from.
TEST_F(KorgRoad, AConvertedStylePlaysAsItsLoadedSlotDoes) {
    sfftest::SffTrack track;
    track.Head("Levels");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Program(0, 11, 48, 0, 0);
    const struct {
        int channel, controller, value;
    } levels[] = {{10, 7, 90}, {10, 10, 30}, {10, 91, 70}, {10, 93, 20}, {10, 11, 100},
                  {11, 7, 70}, {11, 10, 100}, {11, 91, 40}};
    for (const auto& l : levels) track.Controller(0, l.channel, l.controller, l.value);
    for (int beat = 0; beat < 4; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(0, 10, 36, 90, 360);
    track.Note(0, 11, 60, 80, 700);
    track.Note(0, 11, 64, 80, 700);
    for (const std::uint8_t model : {std::uint8_t{11}, std::uint8_t{12}}) {
        SCOPED_TRACE("model " + std::to_string(model));
        ChooseDestination(model);
        const std::string sff = folder_.File("LEVELS.STY");
        WriteFile(sff, sfftest::SffFile(track, 768));
        ImportAndConvert(33, sff);
        const played::PlayedStyle converted = played::TakePlayed();
        // The bass plays its own levels (its chorus halved by the conversion), the chords their
        // own pan, and each its own sound.
        const auto bass = converted.find({0, 0, 2});
        ASSERT_NE(bass, converted.end());
        EXPECT_EQ(bass->second.levels, (std::array<int, played::kLevelCount>{90, 100, 30, 70, 10}));
        EXPECT_EQ(bass->second.sound[0], 33);
        const auto chords = converted.find({0, 0, 3});
        ASSERT_NE(chords, converted.end());
        EXPECT_EQ(chords->second.levels[played::kPan], 100);
        EXPECT_EQ(chords->second.sound[0], 48);

        StyleSlotNames.assign(1, "LEVELS");
        Fake().dialogs.fileAnswers.push_back({true, folder_.File("LEVELS" + std::to_string(model) + ".STY"), 1});
        ASSERT_TRUE(MakerFor(model).SaveStyle(model, ""));
        Fake().dialogs.messages.clear();
        const std::string bank = CurrentFileName;
        ChooseDestination(model);
        ASSERT_TRUE(LoadKorgStyleBankFile(bank));
        EXPECT_EQ(played::TakePlayed(), converted);
    }
}

// The i30 bank's set folder is the user's, made with the rights every other save gives its
// files and folders (what the umask leaves), not as a private work folder.
TEST_F(KorgRoad, TheSetFolderOfAnI30BankFollowsTheUsersFileRights) {
    namespace fs = std::filesystem;
    ChooseDestination(12);
    const std::string sff = folder_.File("ROAD.STY");
    WriteFile(sff, YamahaStyle());
    ImportAndConvert(33, sff);
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{002}}) {
        SCOPED_TRACE("umask 0" + std::to_string(mask >> 6) + std::to_string((mask >> 3) & 7) + std::to_string(mask & 7));
        const std::string name = "RIGHTS" + std::to_string(mask);
        const mode_t kept = umask(mask);
        // A folder made the usual way beside it, for the rights the user's folders get.
        const std::string usual = folder_.File("USUAL" + std::to_string(mask));
        fs::create_directory(usual);
        Fake().dialogs.fileAnswers.push_back({true, folder_.File(name + ".STY"), 1});
        KorgSlotModified = true;
        const bool saved = MakerFor(12).SaveStyle(12, "");
        umask(kept);
        ASSERT_TRUE(saved);
        Fake().dialogs.messages.clear();
        const std::string set = folder_.File(name + ".SET");
        ASSERT_TRUE(fs::is_regular_file(set + "/" + name + ".STY"));
        const auto rights = [](const std::string& path) { return static_cast<unsigned>(fs::status(path).permissions()); };
        EXPECT_EQ(rights(set), rights(usual));
        EXPECT_EQ(rights(set), 0777u & ~static_cast<unsigned>(mask));
    }
}

}  // namespace
}  // namespace qv
