// The ROM sound lists of the devices, the destination's set-up from the template load, the
// part layouts and the raised note limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "convert/convert_state.h"
#include "frame/model_names.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "sff_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using sfftest::Bytes;

// Copies the characters as they are, without a terminating zero, so a list can end in the middle
// of a line, as one test needs.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The parser and the loader leave their results in global variables, which the tests read
// directly. A test that parses several lists therefore sees what an earlier parse left behind.
class SffRomListTest : public ::testing::Test {
protected:
    void SetUp() override {
        sfftest::ResetSffReaderWorld();
        InitModelNames();
    }
    // Creates the folders above the file first, because an output stream makes none. Binary mode
    // keeps the "\r\n" line ends unchanged on every platform, and the temporary stream closes at
    // the end of the statement, so the file is complete before a loader reads it.
    void WriteFile(const std::string& relative, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(folder_.File(relative)).parent_path());
        std::ofstream(folder_.File(relative), std::ios::binary) << content;
    }
    testing::TempFolder folder_;
};

TEST_F(SffRomListTest, ListsGiveGroupsSoundsAndTheVariationCount) {
    // Sounds are numbered through all groups: Grand is 0, the organs are 1 and 2, GrandPno is 3
    // and Piano GM2 is 4. The groups therefore start at 0, 1, 3 and 4, with one further start, 5,
    // as the end mark. The settings line stands between two groups and counts as neither sound nor
    // group.
    const std::string list =
        "*** Piano ***\r\n  0 112   0 Grand\r\n"
        "+++ settings: 4 Mains\r\n"
        "*** Organ ***\r\n 16 112   0 Organ\r\n 17 112   0 Jazz Organ\r\n"
        "*** Piano (XG) ***\r\n  0   0   0 GrandPno\r\n"
        "*** PIANO GM2 ***\r\n  0   0 121 Piano GM2\r\n"
        "  1   0 121 without line end";
    ASSERT_TRUE(ParseYamahaRomSoundList(Text(list)));
    EXPECT_EQ(SoundList.size(), 5u) << "the last line without CR is not used";
    EXPECT_EQ(SoundList[1], " 16 112   0 Organ");
    EXPECT_EQ(SoundGroupNames[0], "Piano");
    EXPECT_EQ(SoundGroupNames[1], "Organ");
    EXPECT_EQ(SoundGroupStarts[1], 1);
    EXPECT_EQ(SoundGroupStarts[3], 4);
    EXPECT_EQ(SoundGroupStarts[4], 5) << "the end of the last group";
    EXPECT_EQ(XgVoicesGroup, 2);
    EXPECT_EQ(Gm2VoicesGroup, 3);
    EXPECT_TRUE(DestHas4Variations);
    EXPECT_TRUE(DeviceHas4Variations);
    EXPECT_EQ(DestinationPartCount, 15);

    // This list has no group lines, so the XG group must fall back to 0 and not keep the 2 of the
    // list before.
    ASSERT_TRUE(ParseYamahaRomSoundList(Text("+++ 2 MAINS\r\n  0 112   0 Grand\r\n")));
    EXPECT_FALSE(DestHas4Variations);
    EXPECT_EQ(DestinationPartCount, 10);
    EXPECT_EQ(XgVoicesGroup, 0);

    // The parse before left this false; true makes a kept value differ from a reset one.
    DestHas4Variations = true;
    ASSERT_TRUE(ParseYamahaRomSoundList(Text("  0 112   0 Grand\r\n")));
    EXPECT_TRUE(DestHas4Variations) << "a list without settings line keeps the value";
}

TEST_F(SffRomListTest, AMissingListIsLoggedAndEndsTheProgram) {
    std::vector<std::string> commands;
    // Records the commands, so the test can check that a missing list asks for the program's end
    // exactly once.
    YamahaHooks.DoFileCommand = [&](const std::string& c) { commands.push_back(c); };
    EXPECT_FALSE(LoadYamahaRomSoundList(folder_.File("init_ya/PSR_9000.snd")));
    EXPECT_EQ(commands, std::vector<std::string>{"quit"});
}

TEST_F(SffRomListTest, DeviceNamesAndListFileNames) {
    // The hyphen of the device name becomes an underscore in the file name; a name without one
    // only gains the extension.
    EXPECT_EQ(RomSoundListFileName("PSR-9000"), "PSR_9000.snd");
    EXPECT_EQ(RomSoundListFileName("TYROS"), "TYROS.snd");
}

TEST_F(SffRomListTest, TemplateLoadPreparesTheDestinationAndBuildsAnEmptyStyle) {
    AppPath = folder_.Path();
    WriteFile("init_ya/PSR_9000.snd", "+++ 4 MAINS\r\n*** Piano ***\r\n  0 112   0 Grand\r\n");
    WriteFile("init_ya/PSR_730.snd", "+++ 2 MAINS\r\n  0 112   0 Grand\r\n");
    WriteFile("init_ya/notes.txt", "not a list");
    // The stored name must pick the device. The two lists differ in their number of Mains, so the
    // 10 parts checked below can only come from the PSR-730 list.
    Fake().settings.Save(AppSettingsName, "Common", "SFFDeviceName", "PSR-730");
    TemplateLoad = kTrue;
    DestinationModel = kSffModel;
    std::vector<std::string> shownDevices;
    YamahaHooks.ShowDeviceList = [&](const std::vector<std::string>& d, const std::string&) { shownDevices = d; };
    EXPECT_EQ(LoadYamahaStyle(), kTrue) << "no INIT.STY: an empty style in memory";
    // Device names come from the .snd files, with the hyphen back in place; notes.txt is passed
    // over.
    EXPECT_EQ(shownDevices, (std::vector<std::string>{"PSR-730", "PSR-9000"}));
    EXPECT_EQ(SffDeviceModel, "PSR-730");
    EXPECT_FALSE(DeviceHas4Variations);
    EXPECT_EQ(DestinationPartCount, 10);
    EXPECT_EQ(SffChordTypeNames.size(), 35u);
    EXPECT_EQ(SffChordTypeNames[34], "cc");
    EXPECT_EQ(DefaultDrumVolume, 90);
    EXPECT_EQ(DefaultVolume, 75);
    EXPECT_EQ(TrackRoleChannels[16], 8);
    EXPECT_EQ(TrackRoleChannels[22], 15);
    EXPECT_EQ(TrackRoleChannels[25], 9);
    EXPECT_EQ(ChordGroups, 3);
    EXPECT_EQ(TracksPerChord, 8);
    EXPECT_EQ(StyleHeaders.LastPart(), 29);
    // 3 chord groups of 8 tracks give 24 slots. The last index is itself valid, as the record at
    // (29, 24) shows.
    EXPECT_EQ(StyleHeaders.LastSlot(), 24);
    EXPECT_TRUE(CheckStyleStructure());
    ASSERT_NE(CasmRecordAt(29, 24), nullptr);
    EXPECT_EQ(CasmRecordAt(3, 10)->DestChannel, 10);
    EXPECT_EQ(SoundList.size(), 1u);
}

TEST_F(SffRomListTest, TheProgramsListsReadAsTheirDevices) {
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_SOURCE_DIR).parent_path() / "data" / "init_ya";
    ASSERT_TRUE(std::filesystem::exists(folder / "PSR_9000.snd")) << "the default device's list";
    struct Device { const char* file; bool four; };
    const Device devices[] = {{"PSR_9000.snd", true}, {"PSR_9000PRO.snd", true}, {"PSR_8000.snd", true},
                              {"TYROS.snd", true},    {"PSR_7000.snd", false},   {"PSR_730.snd", false},
                              {"PSR_630.snd", false}};
    for (const Device& d : devices) {
        SCOPED_TRACE(d.file);
        std::ifstream in(folder / d.file, std::ios::binary);
        ASSERT_TRUE(in);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Starts from the opposite value: a list without a settings line leaves this flag as it
        // was, and a value that is already right could hide the missing line.
        DestHas4Variations = !d.four;
        ASSERT_TRUE(ParseYamahaRomSoundList(bytes));
        EXPECT_EQ(DeviceHas4Variations, d.four);
        EXPECT_GE(SoundList.size(), 256u);
        EXPECT_GT(XgVoicesGroup, 0);
        for (const std::string& line : SoundList) {
            // A line holds three numbers, three characters wide, at columns 1, 5 and 9, and the
            // name from offset 12. " 16 112   0 Organ" is program 16, bank LSB 112, bank MSB 0. A
            // shorter line would have no name, so the test stops before reading the fields.
            ASSERT_GE(line.size(), 13u) << line;
            EXPECT_LE(SoundListField(line, 1), 127) << line;
            EXPECT_LE(SoundListField(line, 5), 127) << line;
            EXPECT_LE(SoundListField(line, 9), 127) << line;
        }
        // Every General MIDI program and the standard kit can be found.
        SffDeviceModel = std::string(d.file) == "PSR_7000.snd" ? "PSR-7000" : "PSR-9000";
        // The search number is MSB * 16384 + LSB * 128 + program: program 5 in bank LSB 112 is
        // 14341. The standard kit below is MSB 127 with LSB and program 0.
        for (int program = 0; program < 128; ++program) EXPECT_GE(FindYamahaSoundIndex(112 * 128 + program), 0) << program;
        EXPECT_GE(FindYamahaSoundIndex(127 * 16384), 0);
        // So can every sound-effect voice (bank MSB 64) the conversion gives a track: the GS
        // effects of the table and the guitar noise that stands for a MegaVoice's noise keys.
        const std::int16_t noise = FindYamahaSoundIndex(64 * 16384);
        // Must stop here on a negative index, since the cast to size_t in the next check would
        // turn it into a huge one.
        ASSERT_GE(noise, 0);
        EXPECT_EQ(SoundList[static_cast<std::size_t>(noise)].substr(12), "Gt.Cut Noise");
        for (const YamahaSoundRow& row : kEffectVoiceRows) {
            if (row.msb != 64) continue;
            EXPECT_GE(FindYamahaSoundIndex(row.msb * 16384 + row.lsb * 128 + row.program), 0) << int{row.program};
        }
    }
}

// Parts are numbered Mains, Intros, Fills, Endings without gaps, and the part tables count from 1.
// With counts 4, 3, 5, 3 the Fills take parts 7 to 11, so FillParts[5] is 11. With 2, 2, 4, 2 they
// take 4 to 7, so FillParts[4] is 7, and entries beyond a role's count hold kUnusedPart.
TEST_F(SffRomListTest, PartLayoutsForFourAndTwoMains) {
    SetSffPartLayout(true);
    EXPECT_EQ(DestinationPartCount, 15);
    EXPECT_EQ(PartRoleCounts, (std::array<std::uint8_t, 4>{4, 3, 5, 3}));
    EXPECT_EQ(FillParts[5], 11);
    EXPECT_EQ(EndingParts[3], 14);
    SetSffPartLayout(false);
    EXPECT_EQ(DestinationPartCount, 10);
    EXPECT_EQ(PartRoleCounts, (std::array<std::uint8_t, 4>{2, 2, 4, 2}));
    EXPECT_EQ(MainParts[3], kUnusedPart);
    EXPECT_EQ(IntroParts[1], 2);
    EXPECT_EQ(FillParts[4], 7);
    EXPECT_EQ(FillParts[5], kUnusedPart);
    EXPECT_EQ(EndingParts[2], 9);
}

TEST_F(SffRomListTest, MelodicTracksGetAHighLimitOf67) {
    ChordGroups = 3;
    TracksPerChord = 8;
    // The header and CASM tables need the same size, because each case below writes to both at the
    // same part and slot.
    StyleHeaders.Dim(29, 24);
    ClearStyleData();
    DimCasmTable(29, 24);
    SetSffPartLayout(false);
    struct Case { int slot; int dest; int sound; int limit; int expected; };
    // A limit is raised to 67 but never lowered: 60 and 66 become 67, while 70 stays. Channel 9
    // keeps its 60, and the rows with sounds 20 and 112 keep their low limits although their
    // channels lie above 9.
    const Case cases[] = {{10, 10, 0, 60, 67}, {11, 11, 20, 60, 60}, {12, 12, 45, 70, 70},
                          {9, 9, 0, 60, 60},   {13, 13, 30, 66, 67}, {14, 14, 112, 50, 50}};
    for (const Case& c : cases) {
        StyleHeaders(1, c.slot).Sound = c.sound;
        CasmRecord& r = *CasmRecordAt(1, c.slot);
        // Runs before the two assignments, so that the case's channel and limit replace the
        // defaults and not the other way round.
        InitCasmRecord(r, static_cast<std::uint8_t>(c.slot));
        r.DestChannel = static_cast<std::uint8_t>(c.dest);
        r.NoteHighLimit = static_cast<std::uint8_t>(c.limit);
    }
    // One call covers the whole table, so all the cases are set up first and checked in a second
    // loop.
    RaiseSffHighLimits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(CasmRecordAt(1, c.slot)->NoteHighLimit, c.expected);
    }
}

}  // namespace
}  // namespace qv
