// The PA80/PA60 destination and source through the real unpacker: the empty banks loaded,
// a style stored into a slot and read back, the set saved and loaded again, a style
// removed, and a set imported as a conversion source.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/strings.h"
#include "convert/maker_module.h"
#include "convert/played_style.h"
#include "makers/korg/korg_test_support.h"
#include "makers/korg/pa80_bank.h"
#include "makers/korg/pa80_exchange.h"
#include "makers/korg/pa80_process_support.h"
#include "unpacker/pa80_set_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace korgtest;

class Pa80Bank : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        AppPath = DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        KorgWorkFolderPath = work_.Path();
        Pa80RunProcess = testing::RunUnpackerForked;
        Pa80UnpackerPath = QV_VINTREL_PATH;
        KorgHooks.ShowSlots = [this](const std::vector<std::string>& entries, int, const std::string& label) {
            slots_ = entries;
            label_ = label;
        };
        DestinationModel = 13;
        SourceModel = 13;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadKorgStyleBank());
        TemplateLoad = kFalse;
    }
    void TearDown() override {
        Pa80RunProcess = nullptr;
        Pa80UnpackerPath.clear();
        // The hook points into this fixture: it must not outlive it.
        KorgHooks.ShowSlots = nullptr;
    }

    // A small converted style in slot `slot`: a bass line on track 2 of Variation 1 (two
    // chord variations), drums on track 0 of Fill 1, in 3/4 at tempo 100.
    void PutStyle(int slot, const std::string& name) {
        SelectedStyleIndex = static_cast<std::int16_t>(slot);
        DestinationTimeSignature = {3, 2, 4};
        BarTicks = 576;
        DestinationTempo = 100;
        PutTrack(0, 0, 2, {{0, 0x98, 36, 100, 192}, {192, 0x98, 38, 90, 96}, {384, 0xB8, 7, 80}}, 1);
        PutTrack(0, 1, 2, {{0, 0x98, 33, 100, 384}}, 1);
        PutTrack(6, 0, 0, {{0, 0x99, 36, 127, 10}, {576, 0x99, 38, 127, 10}}, 2);
        TrackHeader& bass = StyleHeaders(0, 2);
        bass.Sound = 33;
        bass.BankSelectMsb = 121;
        bass.BankSelectLsb = 2;
        bass.Expression = 90;
        bass.Volume = 110;
        bass.Pan = 20;
        bass.Chorus = 5;
        bass.Reverb = 40;
        BankStyleNames[static_cast<std::size_t>(slot)] = name;
        KorgSlotModified = true;
    }
    // Empties the style in memory, so that a read shows what it brought.
    static void ForgetStyle() {
        ClearStyleData();
        for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
        StyleName.clear();
        DestinationTempo = 0;
    }
    std::string Work(const std::string& name) const { return work_.File(name); }

    testing::TempFolder work_;
    testing::TempFolder out_;
    std::vector<std::string> slots_;
    std::string label_;
};

TEST_F(Pa80Bank, TheEmptyBanksLoadAsThreeBanksOfSixteenSlots) {
    EXPECT_EQ(TracksPerChord, 8);
    EXPECT_EQ(FillParts[1], 6);
    EXPECT_EQ(EndingParts[1], 8);
    ASSERT_EQ(slots_.size(), 48u);
    EXPECT_EQ(slots_[0], "U1-01 No Data");
    EXPECT_EQ(slots_[47], "U3-16 No Data");
    EXPECT_EQ(label_, "User Style 1-01");
    // Slot 0 was unpacked: its folder holds what a store rewrites.
    EXPECT_TRUE(fs::exists(Work("Style00/Info.dat")));
    EXPECT_TRUE(fs::exists(Work("Style00/Perf.dat")));
    EXPECT_FALSE(KorgSlotModified);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(Pa80Bank, AStoredSlotIsReadBackWithItsNotesSoundsAndMix) {
    PutStyle(0, "Bossa Test");
    ASSERT_TRUE(StoreKorgSlot(0));
    EXPECT_FALSE(KorgSlotModified);
    EXPECT_EQ(CleanPa80SlotName(ReadPa80EntryNames(ReadFile(Work("PaTemp01.sty")))[0]), "Bossa Test");

    // The element file carries the track on its channel, note-offs at the note's end.
    const Bytes midi = ReadFile(Work("Style00/SE0CV0.mid"));
    const auto has = [&midi](std::initializer_list<std::uint8_t> bytes) {
        return std::search(midi.begin(), midi.end(), bytes.begin(), bytes.end()) != midi.end();
    };
    EXPECT_TRUE(has({0x98, 36, 100}));
    EXPECT_TRUE(has({0x88, 36, 0}));
    EXPECT_TRUE(has({0xB8, 0, 121, 0, 0xB8, 32, 2, 0, 0xC8, 33}));
    EXPECT_TRUE(has({0xFF, 0x58, 0x04, 3, 2}));

    ForgetStyle();
    BankStyleNames[0] = "Bossa Test";
    ReadPa80Slot(0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    EXPECT_EQ(TrimBlanks(StyleName), "Bossa Test");
    EXPECT_FALSE(KorgSlotModified);
    EXPECT_EQ(DestinationTempo, 100);
    EXPECT_EQ(DestinationTimeSignature.Numerator, 3);
    EXPECT_EQ(DestinationTimeSignature.Denominator, 4);
    EXPECT_EQ(TrackEvents(StyleData, 0, 2),
              (std::vector<Ev>{{0, 0x98, 36, 100, 192}, {192, 0x98, 38, 90, 96}, {384, 0xB8, 7, 80}}));
    EXPECT_EQ(TrackEvents(StyleData, 0, 8 + 2), (std::vector<Ev>{{0, 0x98, 33, 100, 384}}));
    EXPECT_EQ(TrackEvents(StyleData, 6, 0), (std::vector<Ev>{{0, 0x99, 36, 127, 10}, {576, 0x99, 38, 127, 10}}));
    const TrackHeader& bass = StyleHeaders(0, 2);
    EXPECT_EQ(bass.Sound, 33);
    EXPECT_EQ(bass.BankSelectMsb, 121);
    EXPECT_EQ(bass.BankSelectLsb, 2);
    EXPECT_EQ(bass.Expression, 90);
    EXPECT_EQ(bass.Volume, 110);
    EXPECT_EQ(bass.Pan, 20);
    EXPECT_EQ(bass.Chorus, 5);
    EXPECT_EQ(bass.Reverb, 40);
    EXPECT_EQ(StyleHeaders(6, 0).LengthBars, 2);
    EXPECT_EQ(StyleHeaders(0, 2).LengthBars, 1);
    // The element records follow the style: time signature and the track's sound.
    const std::size_t element0 = 40;
    EXPECT_EQ(KorgStyleInfo[element0 + 1], 0x22);
    EXPECT_EQ(KorgStyleInfo[element0 + 24 + 2], 90);
    EXPECT_EQ(KorgStyleInfo[element0 + 32 + 8], 33);
    EXPECT_EQ(KorgStyleInfo[element0 + 32 + 8 + 2], 2);
    EXPECT_EQ(KorgStyleInfo[element0 + 32 + 8 + 3], 121);
}

// The performance file holds one mix per style track, the element files one per part: a
// part that mixes a track otherwise keeps its mix; a program change inside a track keeps its
// bank and brings no bank select events back with it.
TEST_F(Pa80Bank, EachPartKeepsItsMixAndAProgramChangeItsBank) {
    PutStyle(0, "Mix Test");
    const std::vector<Ev> second = {{0, 0x98, 36, 100, 96}, {96, 0xC8, 40, 121, 3}, {192, 0x98, 38, 90, 96}};
    PutTrack(1, 0, 2, second, 1);
    TrackHeader& other = StyleHeaders(1, 2);
    other.Sound = 33, other.BankSelectMsb = 121, other.BankSelectLsb = 2, other.Expression = 90;
    other.Volume = 60, other.Pan = 100, other.Chorus = 0, other.Reverb = 10;
    ASSERT_TRUE(StoreKorgSlot(0));
    ForgetStyle();
    BankStyleNames[0] = "Mix Test";
    ReadPa80Slot(0);
    const auto mix = [](int part) {
        const TrackHeader& h = StyleHeaders(part, 2);
        return std::vector<int>{h.Volume, h.Pan, h.Chorus, h.Reverb};
    };
    EXPECT_EQ(mix(0), (std::vector<int>{110, 20, 5, 40}));
    EXPECT_EQ(mix(1), (std::vector<int>{60, 100, 0, 10}));
    EXPECT_EQ(TrackEvents(StyleData, 1, 2), second);
    // A track the files give no mix of its own takes the performance file's.
    EXPECT_EQ(StyleHeaders(2, 2).Volume, 110);
}

// A converted style plays the expression its save keeps: the finishing of the conversion gives
// the element records the tracks' expression, not what a style stored before left there.
TEST_F(Pa80Bank, AConvertedStylePlaysTheExpressionItsSaveKeeps) {
    ResetMakerRegistry();
    RegisterKorgModule();
    PutStyle(0, "Expression");
    StyleName = "Expression";
    StyleHeaders(6, 0).Expression = 70;
    for (std::size_t e = 0; e < 10; ++e)
        for (std::size_t t = 0; t < 8; ++t) KorgStyleInfo[40 + 176 * e + 24 + t] = 55;
    FinishContext context;
    context.destinationModel = 13;
    context.sourceModel = 33;
    ASSERT_TRUE(MakerFor(13).FinishConversion(context));
    const played::PlayedStyle converted = played::TakePlayed();
    ASSERT_TRUE(converted.count({0, 0, 2}) && converted.count({6, 0, 0}));
    EXPECT_EQ(converted.at({0, 0, 2}).levels[played::kExpression], 90);
    EXPECT_EQ(converted.at({6, 0, 0}).levels[played::kExpression], 70);
    ASSERT_TRUE(StoreKorgSlot(0));
    ForgetStyle();
    ReadPa80Slot(0);
    EXPECT_EQ(played::TakePlayed(), converted);
    ResetMakerRegistry();
}

// A track that plays in no part keeps the mix its header holds in the performance file, not
// the one the style stored in the slot before it left there: a save does not depend on what
// was saved before.
TEST_F(Pa80Bank, ATrackThatPlaysNowhereTakesItsMixFromItsHeader) {
    PutStyle(0, "First");
    PutTrack(0, 0, 5, {{0, 0x9D, 60, 100, 96}});
    TrackHeader& strings = StyleHeaders(0, 5);
    strings.Volume = 33, strings.Pan = 44, strings.Chorus = 55, strings.Reverb = 66;
    ASSERT_TRUE(StoreKorgSlot(0));
    ForgetStyle();
    PutStyle(0, "Second");
    TrackHeader& unused = StyleHeaders(0, 5);
    unused.Volume = 70, unused.Pan = 64, unused.Chorus = 0, unused.Reverb = 50;
    ASSERT_TRUE(StoreKorgSlot(0));
    const Bytes perf = ReadFile(Work("Style00/Perf.dat"));
    const std::size_t at = 148 + 37 * 5;
    ASSERT_GT(perf.size(), at + 16);
    EXPECT_EQ((std::vector<int>{perf[at], perf[at + 1], perf[at + 15], perf[at + 16]}), (std::vector<int>{70, 64, 0, 50}));
}

TEST_F(Pa80Bank, ANameThatDiffersFromTheBankListMarksTheSlotForTwoPacks) {
    PutStyle(0, "Swing");
    ASSERT_TRUE(StoreKorgSlot(0));
    BankStyleNames[0] = "SWING";
    ReadPa80Slot(0);
    EXPECT_TRUE(KorgSlotModified);
    EXPECT_TRUE(KorgSlotRepack);
    EXPECT_EQ(TrimBlanks(StyleName), "SWING");
    ASSERT_TRUE(StoreKorgSlot(0));
    EXPECT_FALSE(KorgSlotRepack);
    EXPECT_EQ(CleanPa80SlotName(ReadPa80EntryNames(ReadFile(Work("PaTemp01.sty")))[0]), "SWING");
}

TEST_F(Pa80Bank, AnEmptyOrNoDataStyleIsRemovedFromItsBank) {
    const struct {
        int slot;
        const char* name;
        bool withNotes;
        bool removed;
    } cases[] = {
        {20, "No Data", false, true},       // an empty slot stays empty
        {22, "Empty", false, false},        // a style of its own name keeps it without notes
        {21, "no data here", true, true},   // the name empties a style that is not first in its bank
        {16, "No Data", true, false},       // ... but not the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        ForgetStyle();
        SelectedStyleIndex = static_cast<std::int16_t>(c.slot);
        BankStyleNames[static_cast<std::size_t>(c.slot)] = "No Data";
        ReadPa80Slot(c.slot);  // unpacks the slot: its folder and a "New Style" entry
        const std::string folder = Work(Pa80SlotFolderName(c.slot));
        ASSERT_TRUE(fs::exists(folder + "/Info.dat"));
        if (c.withNotes) PutStyle(c.slot, c.name);
        BankStyleNames[static_cast<std::size_t>(c.slot)] = c.name;
        KorgSlotModified = true;
        ASSERT_TRUE(StoreKorgSlot(c.slot));
        EXPECT_EQ(fs::exists(folder), !c.removed);
        const auto names = ReadPa80EntryNames(ReadFile(Work("PaTemp02.sty")));
        EXPECT_EQ(names[static_cast<std::size_t>(c.slot % 16)].empty(), c.removed);
    }
}

TEST_F(Pa80Bank, ASavedSetLoadsBackAndSavesIdentically) {
    PutStyle(0, "Bossa Test");
    Fake().dialogs.fileAnswers.push_back({true, out_.File("Mine.sty"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    for (const char* name : {"MINE01.STY", "MINE02.STY", "MINE03.STY"}) EXPECT_TRUE(fs::exists(out_.File(name))) << name;
    EXPECT_EQ(KorgBankName, "MINE");

    ForgetStyle();
    Fake().dialogs.fileAnswers.push_back({true, out_.File("MINE01.STY"), 1});
    ASSERT_TRUE(LoadKorgStyleBank());
    EXPECT_EQ(slots_.size(), 48u);
    EXPECT_EQ(slots_[0], "U1-01 Bossa Test");
    EXPECT_EQ(TrimBlanks(StyleName), "Bossa Test");
    EXPECT_EQ(TrackEvents(StyleData, 0, 2).size(), 3u);
    EXPECT_EQ(ModelPaths[13], out_.Path());

    // Load, save, load, save, each time packed again from what the load read: the second
    // round gives the same bytes. (The first save of a converted style differs: its unset
    // expressions and sounds are written as 127, and its Info.dat keeps the tempo the slot
    // was read with while Perf.dat takes the new one.)
    const auto loadAndSave = [this](const std::string& from, const std::string& to) {
        Fake().dialogs.fileAnswers.push_back({true, out_.File(from), 1});
        ASSERT_TRUE(LoadKorgStyleBank());
        KorgSlotModified = true;
        Fake().dialogs.fileAnswers.push_back({true, out_.File(to), 1});
        ASSERT_TRUE(SaveKorgStyleBank());
    };
    loadAndSave("MINE01.STY", "AGAIN.STY");
    loadAndSave("AGAIN01.STY", "THIRD.STY");
    EXPECT_EQ(TrackEvents(StyleData, 0, 2).size(), 3u);
    for (const char* n : {"01.STY", "02.STY", "03.STY"})
        EXPECT_EQ(ReadFile(out_.File(std::string("AGAIN") + n)), ReadFile(out_.File(std::string("THIRD") + n))) << n;
}

TEST_F(Pa80Bank, ASetFolderKeepsItsPerformanceGlobalAndProgramFiles) {
    SaveSet = kTrue;
    Fake().dialogs.fileAnswers.push_back({true, out_.File("FIRST.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    const std::string first = out_.File("FIRST.SET");
    ASSERT_TRUE(fs::exists(first + "/STYLE/USER01.STY"));
    // The set's other files as a keyboard leaves them.
    const auto bytes = [](std::size_t n, std::uint8_t seed, bool program = false) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
        if (program) std::copy_n("KORF", 4, b.begin() + 23);
        return b;
    };
    const Bytes prf1 = bytes(3000, 1), prf2 = bytes(1200, 2), gbl = bytes(700, 3);
    const Bytes user01 = bytes(500, 4, true), userDk = bytes(900, 5, true);
    WriteFile(first + "/PERFORM/BANK01.PRF", prf1);
    WriteFile(first + "/PERFORM/BANK02.PRF", prf2);
    WriteFile(first + "/PERFORM/BANK03.PRF", {});              // no byte: no entry
    WriteFile(first + "/PERFORM/NOTES.PRF", bytes(10, 6));     // not a bank's
    WriteFile(first + "/GLOBAL/BANK01.GBL", gbl);
    WriteFile(first + "/GLOBAL/BANK02.GBL", bytes(7300, 7));   // beyond the room of the global files
    WriteFile(first + "/PROGRAM/USER01.PCG", user01);
    WriteFile(first + "/PROGRAM/USERDK.PCG", userDk);

    Fake().dialogs.fileAnswers.push_back({true, first + "/STYLE/USER01.STY", 1});
    ASSERT_TRUE(LoadKorgStyleBank());
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages.front().text;
    // The performance directory: two entries, back to back behind the 256 directory bytes.
    const Bytes& perform = KorgCompanions[static_cast<std::size_t>(KorgCompanion::Arr)].image;
    ASSERT_GE(perform.size(), 256u);
    const auto entry = [&perform](std::size_t i, std::size_t field) {
        return static_cast<std::uint32_t>(Word(perform, 16 * i + field) | (Word(perform, 16 * i + field + 2) << 16));
    };
    EXPECT_EQ(entry(0, 0), 256u);
    EXPECT_EQ(entry(0, 4), 3000u);
    EXPECT_EQ(std::string(perform.begin() + 8, perform.begin() + 16), "BANK01.P");
    EXPECT_EQ(entry(1, 0), 256u + 3000u);
    EXPECT_EQ(entry(1, 4), 1200u);
    for (std::size_t i = 2; i < 16; ++i) EXPECT_EQ(entry(i, 0), 65535u) << "entry " << i;
    EXPECT_EQ(perform.size(), 256u + 3000u + 1200u);

    // Saved as another set: each kept file as it was read, nothing else.
    Fake().dialogs.fileAnswers.push_back({true, out_.File("SECOND.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    const std::string second = out_.File("SECOND.SET");
    EXPECT_EQ(ReadFile(second + "/PERFORM/BANK01.PRF"), prf1);
    EXPECT_EQ(ReadFile(second + "/PERFORM/BANK02.PRF"), prf2);
    EXPECT_EQ(ReadFile(second + "/GLOBAL/BANK01.GBL"), gbl);
    EXPECT_EQ(ReadFile(second + "/PROGRAM/USER01.PCG"), user01);
    EXPECT_EQ(ReadFile(second + "/PROGRAM/USERDK.PCG"), userDk);
    for (const char* absent : {"/PERFORM/BANK03.PRF", "/PERFORM/NOTES.PRF", "/GLOBAL/BANK02.GBL", "/PROGRAM/USER02.PCG"})
        EXPECT_FALSE(fs::exists(second + absent)) << absent;

    // A set without those files saves none, whatever the set before held.
    for (const char* sub : {"/PERFORM", "/GLOBAL", "/PROGRAM"}) fs::remove_all(second + sub);
    Fake().dialogs.fileAnswers.push_back({true, second + "/STYLE/USER01.STY", 1});
    ASSERT_TRUE(LoadKorgStyleBank());
    Fake().dialogs.fileAnswers.push_back({true, out_.File("THIRD.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    for (const char* sub : {"/PERFORM", "/GLOBAL", "/PROGRAM"}) EXPECT_TRUE(fs::is_empty(out_.File("THIRD.SET") + sub)) << sub;
}

TEST_F(Pa80Bank, AnElementRecordedForOneChordTypeIsRewrittenForEachChordGroup) {
    // Element 0 of kind 2 and element 1 of kind 0 hold the same notes on tracks 1 and 3;
    // every chord group reads the same recording (variation 0).
    SelectedStyleIndex = 0;
    DestinationTimeSignature = {4, 3, 4};
    BarTicks = 768;
    DestinationTempo = 120;
    const std::vector<std::uint8_t> keys = {61, 63, 64, 66, 67, 70, 71};
    const auto notes = [&keys](std::uint8_t status) {
        std::vector<Ev> events;
        for (std::size_t i = 0; i < keys.size(); ++i) events.push_back({static_cast<std::int32_t>(96 * i), status, keys[i], 100, 48});
        return events;
    };
    for (std::uint8_t part : {0, 1}) {
        PutTrack(part, 0, 1, notes(0x9A));
        PutTrack(part, 0, 3, notes(0x9B));
    }
    KorgStyleInfo[40] = 2;
    KorgStyleInfo[40 + 176] = 0;
    BankStyleNames[0] = "Derived";
    KorgSlotModified = true;
    ASSERT_TRUE(StoreKorgSlot(0));
    Fake().dialogs.fileAnswers.push_back({true, out_.File("DERIVE.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());

    SourcePartCount = 10;
    ImpChordGroups = 6;
    ImpTracksPerChord = 8;
    ImpTrackStride = 10;
    ASSERT_TRUE(ImportPa80StyleFile(out_.File("DERIVE01.STY")));
    ASSERT_EQ(TrimBlanks(StyleName), "Derived");
    const auto keysOf = [](int part, int slot) {
        std::vector<int> out;
        for (const Ev& e : TrackEvents(ImpData, part, slot))
            if ((e.status & 0xF0) == 0x90) out.push_back(e.data1);
        return out;
    };
    const std::vector<int> recorded(keys.begin(), keys.end());
    const std::vector<int> expected[3] = {
        {61, 64, 64, 65, 67, 72, 72},   // major: the minor third, fourth, sixth and sevenths move
        {60, 63, 63, 67, 67, 72, 72},   // minor
        {61, 64, 64, 65, 70, 70, 70},   // seventh: the fifth above becomes the seventh
    };
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(keysOf(0, 10 * g + 3), expected[g]) << "kind 2, chord group " << g;
        EXPECT_EQ(keysOf(0, 10 * g + 1), recorded) << "kind 2, track 1, chord group " << g;
        EXPECT_EQ(keysOf(1, 10 * g + 3), recorded) << "kind 0, chord group " << g;
    }
}

TEST_F(Pa80Bank, ASingleBankFileListsSixteenSlotsAndSavesAsOneFile) {
    SelectedStyleIndex = 3;
    ReadPa80Slot(3);
    PutStyle(3, "Polka");
    ASSERT_TRUE(StoreKorgSlot(3));
    fs::copy_file(Work("PaTemp01.sty"), out_.File("POLKAS.STY"));
    fs::copy_file(Work("PaTemp01.sty"), out_.File("POLKA02.STY"));
    SelectedStyleIndex = 30;
    Fake().dialogs.fileAnswers.push_back({true, out_.File("POLKAS.STY"), 1});
    ASSERT_TRUE(LoadKorgStyleBank());
    EXPECT_EQ(slots_.size(), 16u);
    EXPECT_EQ(SelectedStyleIndex, 0);
    EXPECT_EQ(slots_[3], "U1-04 Polka");
    Fake().dialogs.fileAnswers.push_back({true, out_.File("ONE.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    EXPECT_TRUE(fs::exists(out_.File("ONE.STY")));
    EXPECT_FALSE(fs::exists(out_.File("ONE01.STY")));
    // A second bank file outside a set folder is read alone, as the first bank.
    Fake().dialogs.fileAnswers.push_back({true, out_.File("POLKA02.STY"), 1});
    ASSERT_TRUE(LoadKorgStyleBank());
    EXPECT_EQ(slots_.size(), 16u);
    EXPECT_EQ(slots_[3], "U1-04 Polka");
}

TEST_F(Pa80Bank, AFileOfAnotherKindOrAFailingUnpackerChangesNothing) {
    PutStyle(0, "Kept");
    WriteFile(out_.File("TEXT01.STY"), Bytes(900, 'x'));
    Fake().dialogs.fileAnswers.push_back({true, out_.File("TEXT01.STY"), 1});
    EXPECT_FALSE(LoadKorgStyleBank());
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_TRUE(fs::exists(Work("Style00/Info.dat")));
    EXPECT_TRUE(fs::exists(Work("PaTemp02.sty")));

    // No answer from the unpacker: the slot read says so and leaves the style alone.
    Fake().dialogs.messages.clear();
    Pa80RunProcess = [](const std::vector<std::string>&, const std::string&, int) { return std::optional<int>(); };
    ReadPa80Slot(5);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("Time Out"), std::string::npos);
    EXPECT_EQ(Fake().dialogs.messages[0].picture, 4);   // information, not the stop sign
    EXPECT_EQ(TrackEvents(StyleData, 0, 2).size(), 3u);
    EXPECT_FALSE(StoreKorgSlot(0));
    EXPECT_TRUE(KorgSlotModified);
}

// An unpacker program that is not there, or is there but may not be run, is named with the
// path it was looked for at, in the language loaded; it is no time-out, and nothing in the
// work folder or the style in memory changes.
TEST_F(Pa80Bank, AnUnpackerThatIsMissingOrCannotRunIsNamedNotReportedAsATimeOut) {
    PutStyle(0, "Bossa Test");
    Fake().dialogs.fileAnswers.push_back({true, out_.File("SRC.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    PutStyle(0, "Kept");
    MessageTexts[213] = "[missing %1]";
    MessageTexts[214] = "[not runnable %1]";
    MessageTexts[215] = "[no unpack]";
    MessageTexts[216] = "[no write]";
    // A copy of the unpacker without its executable bit, and a text that has one.
    const std::string notExecutable = out_.File("Vintrel-copy");
    fs::copy_file(QV_VINTREL_PATH, notExecutable);
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const std::string noProgram = out_.File("Vintrel-text");
    WriteFile(noProgram, Bytes(64, 'x'));
    fs::permissions(noProgram, fs::perms::owner_all, fs::perm_options::replace);
    struct Case {
        std::string program;
        std::string reason;
    };
    const Case cases[] = {
        {out_.File("no-such-unpacker"), "[missing " + out_.File("no-such-unpacker") + "]"},
        {out_.Path(), "[missing " + out_.Path() + "]"},  // a folder is no program
        {notExecutable, "[not runnable " + notExecutable + "]"},
        {noProgram, "[not runnable " + noProgram + "]"},
    };
    fs::create_directories(Work(Pa80SlotFolderName(5)));  // a slot read makes its folder first
    std::vector<std::string> listing;
    for (const auto& entry : fs::directory_iterator(work_.Path())) listing.push_back(entry.path().filename().string());
    listing.push_back("source");  // the import's own folder, made before it unpacks
    std::sort(listing.begin(), listing.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Pa80UnpackerPath = c.program;
        const std::size_t events = TrackEvents(StyleData, 0, 2).size();
        Fake().dialogs.messages.clear();
        EXPECT_FALSE(ReadPa80Slot(5));
        EXPECT_FALSE(StoreKorgSlot(0));
        SourcePartCount = 10;
        EXPECT_FALSE(ImportPa80StyleFile(out_.File("SRC02.STY")));
        const auto& messages = Fake().dialogs.messages;
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[0].text, "[no unpack]\r\n" + c.reason);
        EXPECT_EQ(messages[1].text, "[no write]\r\n" + c.reason);
        EXPECT_EQ(messages[2].text, "[no unpack]\r\n" + c.reason);
        for (const auto& m : messages) EXPECT_EQ(m.text.find("Time Out"), std::string::npos) << m.text;
        EXPECT_EQ(TrackEvents(StyleData, 0, 2).size(), events);
        std::vector<std::string> now;
        for (const auto& entry : fs::directory_iterator(work_.Path())) now.push_back(entry.path().filename().string());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, listing);
    }
    for (int i = 213; i <= 216; ++i) MessageTexts[static_cast<std::size_t>(i)].clear();
}

// ---- Import mode of the track reader

TEST(Pa80TrackImport, KeysRangesAndBanksOfTheImportedTrack) {
    ResetWorld();
    SourcePartCount = 10;
    ImpChordGroups = 6;
    ImpTracksPerChord = 8;
    ImpTrackStride = 10;
    ImpHeaders.Dim(10, 60);
    ClearImpData();
    const auto info = [](int kind, int key, int low, int high) {
        Bytes record(1800, 0);
        record[40] = static_cast<std::uint8_t>(kind);
        record[40 + 80 + 16 * 1 + 2 * 2 + 1] = static_cast<std::uint8_t>(key);   // variation 1, track 2
        record[40 + 64 + 2] = static_cast<std::uint8_t>(low);
        record[40 + 72 + 2] = static_cast<std::uint8_t>(high);
        return record;
    };
    const auto notes = [](std::uint8_t note) {
        EventList list = {ToEvent({0, 0xB8, 0, 0}), ToEvent({0, 0xB8, 32, 8}), ToEvent({0, 0xC8, 5, 0}),
                          ToEvent({0, 0x98, note, 100, 96}), ToEvent({0, 0x99, 60, 100, 96})};
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), 0);
        return list;
    };
    const struct {
        int kind, key, low, high, group;
        std::uint8_t note;
        std::uint8_t expected;
    } cases[] = {
        {0, 0, 0, 127, 0, 60, 60},
        {0, 7, 0, 127, 0, 60, 65},    // recorded in G: up 5
        {0, 6, 0, 127, 0, 60, 54},    // in F#: down 6
        {2, 0, 0, 127, 0, 47, 48},    // a B of a derived element moves up in major
        {2, 0, 0, 127, 1, 47, 48},    // ... and minor
        {2, 0, 0, 127, 2, 47, 46},    // ... down in seventh
        {0, 0, 48, 127, 0, 30, 54},   // folded up into the range
        {0, 0, 0, 50, 0, 80, 44},     // folded down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " note " << int(c.note) << " group " << c.group);
        const Bytes record = info(c.kind, c.key, c.low, c.high);
        ASSERT_EQ(ReadPa80Track(notes(c.note), 0, c.group, 8, 2, record, 1, false), 4);
        const std::vector<Ev> got = TrackEvents(ImpData, 0, c.group * 10 + 2);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0], (Ev{0, 0xB8, 0, 0}));
        EXPECT_EQ(got[1], (Ev{0, 0xC8, 5, 0, 8}));   // the program change carries the banks
        EXPECT_EQ(got[2].data1, c.expected);
        EXPECT_EQ(ImpHeaders(0, c.group * 10 + 2).Sound, 5);
    }
    // A channel without notes stores an empty track; a note pushed below 0 fails the import.
    EventList controllers = {ToEvent({0, 0xB8, 11, 90})};
    SetEndMarker(controllers, 1, 0);
    EXPECT_EQ(ReadPa80Track(controllers, 1, 0, 8, 2, info(0, 0, 0, 127), 1, false), 0);
    EXPECT_TRUE(TrackEvents(ImpData, 1, 2).empty());
    EXPECT_EQ(ReadPa80Track(notes(3), 0, 0, 8, 2, info(0, 5, 0, 127), 1, false), -1);
}

TEST_F(Pa80Bank, ASavedSetImportsAsASource) {
    PutStyle(0, "Bossa Test");
    Fake().dialogs.fileAnswers.push_back({true, out_.File("SRC.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    SourcePartCount = 10;
    ImpChordGroups = 6;
    ImpTracksPerChord = 8;
    ImpTrackStride = 10;
    SourceTempo = 0;
    ASSERT_TRUE(ImportPa80StyleFile(out_.File("SRC02.STY")));
    ASSERT_EQ(KorgSourceEntries.size(), 48u);
    EXPECT_EQ(KorgSourceEntries[0], "U1-01 Bossa Test      ");
    EXPECT_EQ(KorgSourceEntries[17], "U2-02 No Data         ");
    EXPECT_EQ(TrimBlanks(StyleName), "Bossa Test");
    EXPECT_EQ(SourceTempo, 100);
    EXPECT_EQ(SourceTimeSignature.Numerator, 3);
    // Chord groups major, minor and seventh take the element's variation 0 (an empty style's records),
    // with the mix the element file starts the track with.
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(TrackEvents(ImpData, 0, g * 10 + 2),
                  (std::vector<Ev>{{0, 0xB8, 11, 90}, {0, 0xB8, 7, 110}, {0, 0xB8, 10, 20}, {0, 0xB8, 91, 40}, {0, 0xB8, 93, 5},
                                   {0, 0xB8, 0, 121}, {0, 0xC8, 33, 121, 2}, {0, 0x98, 36, 100, 192},
                                   {192, 0x98, 38, 90, 96}, {384, 0xB8, 7, 80}}))
            << g;
    EXPECT_EQ(ImpHeaders(0, 2).Volume, 110);
    EXPECT_EQ(ImpHeaders(6, 0).LengthBars, 2);
    // The destination's work files were left alone.
    EXPECT_TRUE(fs::exists(Work("Style00/Info.dat")));
    // Another entry, an empty one: " No Data".
    EXPECT_TRUE(ImportPa80Style(17));
    EXPECT_EQ(StyleName, " No Data");
}

}  // namespace
}  // namespace qv
