// The GEM writer's images byte for byte, and writer -> loader round trips of WK2/3 files and
// banks built in code.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "convert/format_detection.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "state/model_name.h"
#include "state/program_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace gemtest;

class GemWrite : public ::testing::Test {
protected:
    void TearDown() override { ResetWorld(); }

    // Writes the style in memory into the folder and loads it back as the user's file.
    bool SaveAndLoad(const std::string& name) {
        const std::string path = folder_.File(name);
        if (!SaveGemStyleTo(path)) return false;
        SourceModel = DestinationModel;
        return LoadGemStyleFile(path);
    }
    testing::TempFolder folder_;
};

TEST_F(GemWrite, EmptyWk2FileIsHeadAndFourEmptySections) {
    SetUpDestination(kGemWk2Model);
    const GemTemplate image = BuildEmptyGemTemplate(kGemWk2Model);
    ASSERT_EQ(image.file.size(), 237u);
    EXPECT_EQ(DetectFileFormat(image.file), kGemWk2Model);
    for (int k = 0; k < 4; ++k) {
        const std::size_t at = 196 + 10 * static_cast<std::size_t>(k);
        EXPECT_EQ(image.file[at], k);
        EXPECT_EQ(image.file[at + 3], 31);
        EXPECT_EQ(image.file[at + 4], 60) << "tempo 120 stored halved";
        EXPECT_EQ(image.file[at + 9], 0xFF);
    }
    EXPECT_EQ(image.file[236], 0xFF);
}

TEST_F(GemWrite, BankHeaderOfKeptBlocksAndOnePartBlock) {
    SetUpDestination(kGemWk4Model);
    PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 20}});
    SaveBuffer.assign(0x20001, 0);
    const std::int32_t bank = WriteGemBankFile();
    std::vector<std::uint8_t> header;
    const std::int32_t n = WriteGemBankHeader(header, bank);
    ASSERT_EQ(n, 272);
    EXPECT_EQ(std::string(header.begin() + 30 + 200, header.begin() + 30 + 211), "BASEMAJ 005");
    EXPECT_EQ(std::string(header.begin() + 30, header.begin() + 41), "PERF    000");
    EXPECT_EQ(std::string(header.begin() + 190, header.begin() + 201), "INFO    004");
    EXPECT_EQ(header[25], 6);
    EXPECT_EQ((header[27] << 16) | (header[28] << 8) | header[29], bank);
    EXPECT_EQ(header[270], 0xA0);
    EXPECT_EQ(header[271], 0x01);
    // Addresses chain by size + 24 from the first entry's.
    const auto address = [&](int e) {
        const std::size_t p = 30 + 40 * static_cast<std::size_t>(e) + 36;
        return (std::uint32_t{header[p]} << 24) | (header[p + 1] << 16) | (header[p + 2] << 8) | header[p + 3];
    };
    EXPECT_EQ(address(0), 0x0142D96Cu);
    EXPECT_EQ(address(1), 0x0142D96Cu + static_cast<std::uint32_t>(GemBlockSize[0]) + 24);
    // The part block: model bytes, track mask, record area and fill to a multiple of 4.
    const std::size_t at = static_cast<std::size_t>(bank - GemBlockSize[5]);
    EXPECT_EQ(SaveBuffer[at + 1], 6);
    EXPECT_EQ(SaveBuffer[at + 4], 4);
    EXPECT_EQ(SaveBuffer[at + 14], 1);
    EXPECT_EQ(GemBlockSize[5] % 4, 0);
    EXPECT_LE((SaveBuffer[at + 10] << 8 | SaveBuffer[at + 11]) + 20, GemBlockSize[5]);
}

TEST_F(GemWrite, Wk2RoundTripKeepsNotesProgramsAndControllers) {
    SetUpDestination(kGemWk2Model);
    DestinationTempo = 121;
    // Two bars: short notes, a note of 2047 and one of 2048 ticks (across bars), a program
    // change with its bank, a controller; drums on track 0. A silent note of 2048 ticks has
    // no record of its own (its note-on would end the note of its key before it).
    PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 1}, {384, 0x99, 38, 90, 1}}, 4);
    PutTrack(0, 0, 2, {{0, 0xC0, 5, 2, 0}, {0, 0x90, 60, 80, 96}, {96, 0xB0, 7, 100, 0}, {192, 0x90, 64, 70, 2047},
                       {200, 0x90, 67, 70, 2048}, {400, 0x90, 67, 0, 2048}},
             4);
    PutTrack(1, 1, 1, {{0, 0x90, 40, 100, 3}}, 1);
    ASSERT_TRUE(SaveAndLoad("STYLE.U01"));
    EXPECT_EQ(DestinationTempo, 122) << "an odd tempo is stored as the next even one";
    // The program change before the first note names the track's sound in its header.
    EXPECT_EQ(StyleHeaders(0, 2).Sound, 2 * 128 + 5);
    const std::vector<Ev> expected = {{0, 0x90, 60, 80, 96}, {96, 0xB0, 7, 100, 0}, {192, 0x90, 64, 70, 2040},
                                      {200, 0x90, 67, 70, 2048}};
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), expected) << "short lengths keep whole file ticks";
    // A note shorter than a file tick (8 ticks) lasts one; drums keep their lengths too; the
    // four-bar part holds them once, and a one-bar main repeats nowhere else.
    EXPECT_EQ(TrackEvents(StyleData, 0, 0), (std::vector<Ev>{{0, 0x90, 36, 100, 8}, {384, 0x90, 38, 90, 8}}));
    EXPECT_EQ(TrackEvents(StyleData, 1, 5 + 1), (std::vector<Ev>{{0, 0x90, 40, 100, 8}}));
    EXPECT_EQ(StyleHeaders(0, 0).LengthBars, 4);
}

TEST_F(GemWrite, Wk2ProgramChangesOnOneStepKeepTheirOrder) {
    // Three sounds folded into one track take turns on tick 2: the file's first step holds
    // them in the track's order, so the last program change of the step stays the last, and
    // the one before the first note names the track's sound.
    SetUpDestination(kGemWk2Model);
    PutTrack(0, 0, 2, {{2, 0xC0, 57, 0, 0}, {2, 0x90, 60, 90, 40}, {2, 0xC0, 60, 0, 0}, {2, 0x90, 64, 90, 40},
                       {2, 0xC0, 56, 0, 0}, {2, 0x90, 67, 90, 40}, {104, 0xC0, 57, 0, 0}, {104, 0x90, 62, 90, 40}});
    ASSERT_TRUE(SaveAndLoad("ORDER.U01"));
    EXPECT_EQ(StyleHeaders(0, 2).Sound, 57);
    const std::vector<Ev> expected = {{0, 0x90, 60, 90, 40}, {0, 0xC0, 60, 0, 0}, {0, 0x90, 64, 90, 40},
                                      {0, 0xC0, 56, 0, 0}, {0, 0x90, 67, 90, 40}, {104, 0xC0, 57, 0, 0},
                                      {104, 0x90, 62, 90, 40}};
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), expected);
}

TEST_F(GemWrite, BankRoundTripInBothRecordModes) {
    for (const std::int16_t compressed : {std::int16_t{0}, std::int16_t{-1}}) {
        SCOPED_TRACE(compressed);
        SetUpDestination(kGemWk8Model);
        Compressed = compressed;
        DestinationTempo = 121;
        DestinationTimeSignature = TimeSignature{3, 2, 4};
        BarTicks = 576;
        PutTrack(4, 2, 7, {{0, 0xC0, 10, 3, 0}, {0, 0x90, 60, 80, 3}, {500, 0x90, 62, 81, 1500}, {600, 0xE0, 0, 64, 0}}, 2);
        PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 1}}, 1);
        ASSERT_TRUE(SaveAndLoad("BANK.010"));
        EXPECT_EQ(DestinationTempo, 121);
        EXPECT_EQ(DestinationTimeSignature.Numerator, 3);
        EXPECT_EQ(DestinationTimeSignature.Denominator, 4);
        // Short notes count whole steps of 4 ticks; a program change before the first note,
        // short or long record, names the track's sound.
        const std::int32_t shortest = compressed != 0 ? 4 : 3;
        const std::vector<Ev> expected = {{0, 0x90, 60, 80, shortest}, {500, 0x90, 62, 81, 1500}, {600, 0xE0, 0, 64, 0}};
        EXPECT_EQ(TrackEvents(StyleData, 4, 2 * 8 + 7), expected);
        EXPECT_EQ(StyleHeaders(4, 2 * 8 + 7).Sound, 3 * 128 + 10);
        EXPECT_EQ(StyleHeaders(4, 0).LengthTicks, 1152);
    }
}

TEST_F(GemWrite, LoadSaveLoadSaveReachesAFixedPoint) {
    for (const std::uint8_t model : {kGemWk2Model, kGemWk4Model, kGemGenesysModel}) {
        SCOPED_TRACE(int(model));
        SetUpDestination(model);
        StyleSlotNames.assign(1, "Fixed");
        PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 1}, {768, 0x99, 38, 90, 1}}, 2);
        PutTrack(0, 0, 3, {{0, 0xC0, 48, 0, 0}, {0, 0x90, 60, 80, 700}}, 2);
        PutTrack(2, 0, 3, {{0, 0xC0, 0, 0, 0}, {0, 0x90, 62, 80, 200}}, 1);
        PutTrack(9, 1, 4, {{0, 0x90, 62, 80, 4000}}, 6);
        const std::string first = model == kGemWk2Model ? "A.U01" : "A";
        const std::string second = model == kGemWk2Model ? "B.U02" : "B";
        ASSERT_TRUE(SaveAndLoad(first));
        ASSERT_TRUE(SaveAndLoad(second));
        const std::string one = model == kGemWk2Model ? folder_.File(second) : folder_.File(second) + "/BANK.BNK";
        const Bytes saved = ReadFile(one);
        ASSERT_TRUE(SaveAndLoad(second));
        EXPECT_EQ(ReadFile(one), saved);
        // Two sounds on position 3: each track begins with its own program change in the
        // file, which the load turns back into the track's sound.
        EXPECT_EQ(StyleHeaders(0, 3).Sound, 48);
        EXPECT_EQ(StyleHeaders(2, 3).Sound, 0);
        EXPECT_EQ(TrackEvents(StyleData, 9, TracksPerChord + 4), (std::vector<Ev>{{0, 0x90, 62, 80, 4000}}));
    }
}

// The major-only option reduces the style in memory as it reduces the file: after a save the
// style plays what a load of the file plays. The memory information builds the file without
// changing the style.
TEST_F(GemWrite, SavingLeavesTheStyleInMemoryAsTheFileHoldsIt) {
    SetUpDestination(kGemWk2Model);
    MajOnlyVari = -1;
    PutTrack(0, 0, 2, {{0, 0x90, 60, 80, 96}});
    PutTrack(0, 1, 2, {{0, 0x90, 63, 80, 96}});
    const std::vector<Ev> major = TrackEvents(StyleData, 0, 2);
    const std::vector<Ev> minor = TrackEvents(StyleData, 0, 5 + 2);
    ShowGemMemInfo();
    EXPECT_EQ(TrackEvents(StyleData, 0, 5 + 2), minor);
    ASSERT_TRUE(SaveGemStyleTo(folder_.File("KEEP.U01")));
    EXPECT_TRUE(TrackEvents(StyleData, 0, 5 + 2).empty());
    EXPECT_FALSE(ChordGroupHasData(StyleData, 1, 0));
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), major);
    // The file holds the major block only.
    SourceModel = kGemWk2Model;
    ASSERT_TRUE(LoadGemStyleFile(folder_.File("KEEP.U01")));
    EXPECT_TRUE(TrackEvents(StyleData, 0, 5 + 2).empty());
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), major);
}

TEST_F(GemWrite, PartsLongerThanTheWritersTimeLimitEnd) {
    // 60 bars of 4/4 (46080 ticks) with a note in bar 42 and one in the last bar: the file's
    // times are read as a signed 16-bit word, so the part is written up to bar 42 (32256
    // ticks), the user learns so, and the file loads back, in a WK2/3 file and in a bank.
    for (const std::uint8_t model : {kGemWk2Model, kGemWk4Model}) {
        SCOPED_TRACE(static_cast<int>(model));
        SetUpDestination(model);
        PutTrack(12, 0, 2, {{0, 0x90, 60, 80, 96}, {41 * 768, 0x90, 64, 80, 96}, {59 * 768, 0x90, 62, 80, 96}}, 60);
        MessageTexts[kGemPartsCutText] = "%1 %2: %3";
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(SaveAndLoad(model == kGemWk2Model ? "LONG.U01" : "LONG"));
        ASSERT_FALSE(Fake().dialogs.messages.empty());
        EXPECT_EQ(Fake().dialogs.messages.front().text,
                  ModelName(model) + " 32256: " + TrimBlanks(GetPartName(model, 12)) + ": 42 / 60");
        EXPECT_EQ(TrackEvents(StyleData, 12, 2), (std::vector<Ev>{{0, 0x90, 60, 80, 96}, {41 * 768, 0x90, 64, 80, 96}}));
        EXPECT_EQ(StyleHeaders(12, 2).LengthTicks, kGemMaxPartTicks);
        EXPECT_EQ(StyleHeaders(12, 2).LengthBars, 42);
        ResetWorld();
    }
}

TEST_F(GemWrite, OversizedWk2StyleIsRefusedAndTheOldFileStays) {
    SetUpDestination(kGemWk2Model);
    std::vector<Ev> dense;
    for (int i = 0; i < 1000; ++i) dense.push_back({i * 24 % 24576, 0x90, static_cast<std::uint8_t>(40 + i % 40), 80, 12});
    std::sort(dense.begin(), dense.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
    for (std::uint8_t p = 0; p < 16; ++p)
        for (std::uint8_t t = 1; t < 5; ++t) PutTrack(p, 0, t, dense, 32);
    const std::string path = folder_.File("BIG.U01");
    WriteFile(path, Bytes{1, 2, 3});
    EXPECT_FALSE(SaveGemStyleTo(path));
    EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
    EXPECT_FALSE(Fake().dialogs.messages.empty());
}

// A bank has no size limit and always something to write: a style that holds nothing, even
// without the blocks a loaded bank keeps, is saved as its name and info blocks, and the user
// is told nothing.
TEST_F(GemWrite, AnEmptyStyleIsSavedIntoEveryBankModel) {
    for (const std::uint8_t model : {kGemWk4Model, kGemWk8Model, kGemGenesysModel}) {
        SCOPED_TRACE(static_cast<int>(model));
        SetUpDestination(model);
        GemStyleNames.fill(std::string());
        ClearStyleData();
        Fake().dialogs.messages.clear();
        const std::string folder = folder_.File("EMPTY" + std::to_string(model));
        ASSERT_TRUE(SaveGemStyleTo(folder));
        EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages[0].text;
        EXPECT_FALSE(ReadFile(folder + "/BANK.BNK").empty());
        EXPECT_FALSE(ReadFile(folder + "/HEADER.HDR").empty());
        ResetWorld();
    }
}

TEST_F(GemWrite, ShippedTemplatesAreTheWritersOutput) {
    ResetWorld();
    const GemTemplate wk2 = BuildEmptyGemTemplate(kGemWk2Model);
    EXPECT_EQ(ReadFile(DataFolder() + "/initgem/init.u01"), wk2.file);
    ResetWorld();
    const GemTemplate bank = BuildEmptyGemTemplate(kGemWk4Model);
    const std::string folder = DataFolder() + "/initgem/INIT.ALL/PSTYLES.002/BANK.000";
    EXPECT_EQ(ReadFile(folder + "/BANK.BNK"), bank.file);
    EXPECT_EQ(ReadFile(folder + "/HEADER.HDR"), bank.header);
    // The kept blocks have the sizes the writer fills.
    EXPECT_GE(GemStyleNames[0].size(), 1726u);
    EXPECT_GE(GemStyleNames[4].size(), 32u);
}

// The track records hold one volume and pan per track position and no other start setting:
// a track's own start settings come back as controllers at its start; what the records
// give back, or what the track starts with itself, is not written twice.
TEST_F(GemWrite, StartSettingsTheTrackRecordsCannotHoldComeBackAsControllers) {
    for (const std::uint8_t model : {kGemWk2Model, kGemWk8Model}) {
        SCOPED_TRACE(int(model));
        SetUpDestination(model);
        PutTrack(0, 0, 3, {{0, 0x90, 60, 80, 96}});
        PutTrack(4, 1, 3, {{0, 0xB0, 93, 33, 0}, {0, 0x90, 62, 80, 96}});
        TrackHeader& position = StyleHeaders(0, 3);
        position.Volume = 100;
        position.Pan = 64;
        position.Reverb = 40;
        TrackHeader& own = StyleHeaders(4, TracksPerChord + 3);
        own.Volume = 70;
        own.Pan = 20;
        own.Expression = 110;
        own.Chorus = 10;   // the track starts with its own chorus
        own.Brightness = 90;
        ASSERT_TRUE(SaveAndLoad(model == kGemWk2Model ? "START.U01" : "START"));
        EXPECT_EQ(TrackEvents(StyleData, 0, 3), (std::vector<Ev>{{0, 0xB0, 91, 40, 0}, {0, 0x90, 60, 80, 96}}));
        EXPECT_EQ(TrackEvents(StyleData, 4, TracksPerChord + 3),
                  (std::vector<Ev>{{0, 0xB0, 7, 70, 0},
                                   {0, 0xB0, 10, 20, 0},
                                   {0, 0xB0, 11, 110, 0},
                                   {0, 0xB0, 74, 90, 0},
                                   {0, 0xB0, 93, 33, 0},
                                   {0, 0x90, 62, 80, 96}}));
        EXPECT_EQ(StyleHeaders(0, 3).Volume, 100);
        EXPECT_EQ(StyleHeaders(0, 3).Pan, 64);
    }
}

// The start settings a save writes as controllers go into the tracks of the style in memory
// as the save writes them: the file stays the same, and a second call puts nothing more. The
// track records keep the volume and pan of each position's first track that holds events,
// here part 2's minor one and not part 0's own header.
TEST_F(GemWrite, StartSettingsPutIntoTheTracksAreThoseTheSaveWrites) {
    for (const std::uint8_t model : {kGemWk2Model, kGemWk8Model}) {
        SCOPED_TRACE(int(model));
        SetUpDestination(model);
        const int minor = TracksPerChord;
        const int seventh = 2 * TracksPerChord;
        PutTrack(2, 1, 3, {{0, 0x90, 60, 80, 96}});
        PutTrack(4, 0, 3, {{0, 0x90, 62, 80, 96}});
        PutTrack(5, 2, 3, {{0, 0xC0, 5, 0, 0}, {0, 0x90, 64, 80, 96}, {96, 0xB0, 11, 90, 0}});
        StyleHeaders(0, 3).Volume = 127;   // part 0's own track is empty
        StyleHeaders(0, 3).Pan = 0;
        for (const auto& [part, slot, volume, pan] : {std::tuple{2, minor + 3, 90, 30}, std::tuple{4, 3, 90, 30},
                                                      std::tuple{5, seventh + 3, 60, 100}}) {
            StyleHeaders(part, slot).Volume = static_cast<std::int16_t>(volume);
            StyleHeaders(part, slot).Pan = static_cast<std::int16_t>(pan);
        }
        StyleHeaders(2, minor + 3).Reverb = 40;
        StyleHeaders(5, seventh + 3).Expression = 70;
        const std::string name = model == kGemWk2Model ? "PUT.U01" : "PUT";
        const std::string file = model == kGemWk2Model ? folder_.File(name) : folder_.File(name) + "/BANK.BNK";
        ASSERT_TRUE(SaveGemStyleTo(folder_.File(name)));
        const Bytes written = ReadFile(file);

        PutGemStartControllers();
        EXPECT_EQ(TrackEvents(StyleData, 2, minor + 3), (std::vector<Ev>{{0, 0xB3, 91, 40, 0}, {0, 0x90, 60, 80, 96}}));
        EXPECT_EQ(TrackEvents(StyleData, 4, 3), (std::vector<Ev>{{0, 0x90, 62, 80, 96}}));
        const std::vector<Ev> own = {{0, 0xC0, 5, 0, 0},       {0, 0xB3, 7, 60, 0},     {0, 0xB3, 10, 100, 0},
                                     {0, 0xB3, 11, 70, 0},     {0, 0x90, 64, 80, 96},   {96, 0xB0, 11, 90, 0}};
        EXPECT_EQ(TrackEvents(StyleData, 5, seventh + 3), own);
        PutGemStartControllers();
        EXPECT_EQ(TrackEvents(StyleData, 5, seventh + 3), own);

        std::filesystem::remove_all(folder_.File(name));
        ASSERT_TRUE(SaveGemStyleTo(folder_.File(name)));
        EXPECT_EQ(ReadFile(file), written);
    }
}

// Over the WK2/3 memory with its three chord groups but not with one: the file holds each
// part's first chord group that plays, and the user is told before the write how many bytes
// the style needs and how many notes stay behind, in each language of the program.
TEST_F(GemWrite, Wk2StyleOverTheMemoryKeepsOneChordGroupAndTellsTheNotesLeftOut) {
    for (const char* language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        SetUpDestination(kGemWk2Model);
        LoadLanguage(language);
        std::vector<Ev> dense;
        for (int i = 0; i < 400; ++i) dense.push_back({i * 24, 0x90, static_cast<std::uint8_t>(40 + i % 40), 80, 12});
        for (std::uint8_t p = 0; p < 16; ++p) {
            PutTrack(p, 0, 1, {{0, 0x90, 60, 80, 96}}, 16);
            for (std::uint8_t g = 1; g < 3; ++g) PutTrack(p, g, 1, dense, 16);
        }
        // Part 15 plays in its minor group only: that group is the one it keeps.
        ClearStyleTrack(15, 1);
        const std::string path = folder_.File(std::string("OVER") + language[0] + ".U01");
        // The user is asked before the write and may stop it: No writes nothing.
        const auto save = [&] {
            Fake().dialogs.messages.clear();
            Fake().dialogs.fileAnswers.push_back({true, path, 1});
            return SaveGemStyle();
        };
        Fake().dialogs.messageAnswers.push_back({1, false});
        EXPECT_FALSE(save());
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(path)) << "written before the user said Yes";
        ASSERT_TRUE(save());
        EXPECT_EQ(Wk2NotesLeftOut(), 15 * 800 + 400);
        EXPECT_GT(LastWk2Write().allGroups, kWk2FileLimit);
        EXPECT_LE(LastWk2Write().oneGroup, kWk2FileLimit);
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(LastWk2Write().oneGroup));
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string said = Fake().dialogs.messages[0].text;
        const std::string& text = MessageTexts[kWk2ShortenedText];
        EXPECT_EQ(said.rfind(text.substr(0, text.find('%')), 0), 0u) << said;
        EXPECT_NE(said.find("\n12400 "), std::string::npos) << said;
        EXPECT_NE(said.find(std::to_string(LastWk2Write().allGroups)), std::string::npos) << said;
        EXPECT_NE(said.find("65000"), std::string::npos) << said;
        SourceModel = kGemWk2Model;
        ASSERT_TRUE(LoadGemStyleFile(path));
        EXPECT_EQ(TrackEvents(StyleData, 0, 1), (std::vector<Ev>{{0, 0x90, 60, 80, 96}}));
        EXPECT_TRUE(TrackEvents(StyleData, 0, 5 + 1).empty());
        EXPECT_EQ(TrackEvents(StyleData, 15, 5 + 1).size(), dense.size());
        EXPECT_TRUE(TrackEvents(StyleData, 15, 10 + 1).empty());
        std::filesystem::remove(path);   // the next language's file takes the same number
    }
}

// Over the WK2/3 memory even with one chord group per part: nothing is written, and the
// user learns how many bytes the style needs and how many too many that are.
TEST_F(GemWrite, Wk2StyleOverTheMemoryWithOneChordGroupIsRefusedAndSaysByHowMuch) {
    for (const char* language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        SetUpDestination(kGemWk2Model);
        LoadLanguage(language);
        std::vector<Ev> dense;
        for (int i = 0; i < 800; ++i) dense.push_back({i * 12, 0x90, static_cast<std::uint8_t>(40 + i % 40), 80, 12});
        for (std::uint8_t p = 0; p < 16; ++p) PutTrack(p, 0, 1, dense, 16);
        const std::string path = folder_.File(std::string("HUGE") + language[0] + ".U01");
        EXPECT_FALSE(SaveGemStyleTo(path));
        EXPECT_FALSE(std::filesystem::exists(path));
        const std::int32_t needed = LastWk2Write().oneGroup;
        EXPECT_GT(needed, kWk2FileLimit);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        const std::string said = Fake().dialogs.messages[0].text;
        const std::string& text = MessageTexts[kWk2RefusedText];
        EXPECT_EQ(said.rfind(text.substr(0, text.find('%')), 0), 0u) << said;
        EXPECT_NE(said.find(std::to_string(needed)), std::string::npos) << said;
        EXPECT_NE(said.find(std::to_string(needed - kWk2FileLimit)), std::string::npos) << "by how much: " << said;
    }
}

}  // namespace
}  // namespace qv
