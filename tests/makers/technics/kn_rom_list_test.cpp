// The KN ROM sound lists: the shared line format, the sound groups of each model and the
// shipped lists.
#include <gtest/gtest.h>

#include "makers/technics/technics_test_support.h"

namespace qv {
namespace {

using namespace technicstest;

// Checks the parser that turns ROM sound list text into the global SoundList, and the group tables
// that go with it. Each parse takes text and a model and leaves its result in SoundList,
// SoundGroupNames and SoundGroupStarts, which the lookups by sound number and drum kit then read.
// A lookup therefore answers for the model parsed last, so the order of parse and lookup matters.
// The last test takes the loading path with a folder that has no list.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(KnRomList, LinesEndAtACarriageReturnAndSkipTheByteAfterIt) {
    ResetWorld();
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"000-000 Piano\r\n001-000 Bright\r\n", {"000-000 Piano", "001-000 Bright", ""}},
        {"000-000 Piano\r\n001-000 Bright", {"000-000 Piano", "001-000 Bright", ""}},   // no final CR
        {"000-000 Piano\r\n\r\n002-000 Third\r\n", {"000-000 Piano", "", "002-000 Third"}},
        // A CR without LF swallows the first character of the next line.
        {"000-000 Piano\r001-000 Bright\r\n", {"000-000 Piano", "01-000 Bright", ""}},
    };
    for (const Case& c : cases) {
        ParseTechnicsRomSoundList(Text(c.text), kKn5000);
        // The list keeps its full size however few lines the text has; the cases compare just its
        // first entries.
        ASSERT_EQ(SoundList.size(), 369u);
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(SoundList[i], c.lines[i]) << c.text << " line " << i;
    }
}

TEST(KnRomList, ALongerListStopsAtTheListSizeAndKn3000CopiesEntry276) {
    ResetWorld();
    std::string text;
    // Adding 1000 and dropping the first digit pads the number to three places: 7 gives 1007, then
    // "007". The 400 lines are 31 more than the list holds.
    for (int i = 0; i < 400; ++i) text += std::to_string(1000 + i).substr(1) + "-000 Sound " + std::to_string(i) + "\r\n";
    ParseTechnicsRomSoundList(Text(text), kKn5000);
    EXPECT_EQ(SoundList.size(), 369u);
    EXPECT_EQ(SoundList[368], "368-000 Sound 368");
    ParseTechnicsRomSoundList(Text(text), kKn3000);
    // The same text without the copy would leave "316-000 Sound 316" here.
    EXPECT_EQ(SoundList[316], SoundList[276]);
    EXPECT_EQ(SoundList[316], "276-000 Sound 276");
}

TEST(KnRomList, GroupTablesFollowTheModel) {
    ResetWorld();
    struct Case {
        std::uint8_t model;
        std::size_t groups;
        std::string firstName;
        std::string memoryName;
        std::int16_t memoryStart;
        std::int16_t end;
    };
    const Case cases[] = {
        {kKn1000, 17, "Piano&E.Piano", "Memory Var 1", 125, 155},
        {kKn2000, 17, "Piano&E.Piano", "Memory A", 254, 306},
        {kKn3000, 17, "Piano&E.Piano", "Memory A", 284, 339},
        {kKn5000, 18, "Piano", "Memory A", 328, 368},
    };
    for (const Case& c : cases) {
        // Empty text is enough, since the groups come from the model and not from the lines.
        ParseTechnicsRomSoundList({}, c.model);
        ASSERT_EQ(SoundGroupNames.size(), c.groups) << int(c.model);
        // One start more than names: the extra last entry is the end of the last group.
        ASSERT_EQ(SoundGroupStarts.size(), c.groups + 1);
        EXPECT_EQ(SoundGroupNames[0], c.firstName);
        const std::size_t memory = c.model == kKn5000 ? 16 : 14;
        EXPECT_EQ(SoundGroupNames[memory], c.memoryName);
        EXPECT_EQ(SoundGroupStarts[memory], c.memoryStart);
        EXPECT_EQ(SoundGroupStarts.back(), c.end);
    }
}

TEST(KnRomList, ShippedListsFillEveryGroupAndAreFoundByProgramAndBank) {
    ResetWorld();
    // The KN5000 stays last because the lookups after the loop use the list it leaves behind.
    for (std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        const Bytes text = ReadFile(DataFolder() + "/inittech/" + TechnicsRomSoundListName(model));
        ParseTechnicsRomSoundList(text, model);
        // The end is exclusive: the line before it is filled and the line at it is empty. For the
        // KN5000 it is 368, still a valid index in 369 entries.
        const std::size_t end = static_cast<std::size_t>(SoundGroupStarts.back());
        EXPECT_FALSE(SoundList[end - 1].empty()) << int(model);
        EXPECT_TRUE(SoundList[end].empty()) << int(model);
        // The name starts at column 8, after "000-000 " with its space, so a shorter line would
        // make substr(8) throw.
        for (std::size_t i = 0; i < end; ++i) ASSERT_GE(SoundList[i].size(), 8u) << int(model) << " line " << i;
    }
    // The KN5000 list: sound 1 x 256 + 2 is line 13 (program 2, bank 1).
    EXPECT_EQ(FindTechnicsSoundIndex(256 + 2), 13);
    EXPECT_EQ(FindTechnicsSoundIndex(0), 0);
    EXPECT_EQ(FindTechnicsSoundIndex(7 * 256 + 127), -1);
    // A drum track's kit (240 + kit) is named by the list's drum-kit group; a kit beyond the
    // group is in no list.
    struct Kit {
        std::uint8_t model;
        std::int32_t sound;
        const char* name;   // empty: not found
    };
    // Every model names its kits: the KN2000 kits 0 to 15, the KN3000 kits 0 to 14.
    const Kit kits[] = {{kKn5000, 240, "Drumkits 1"}, {kKn5000, 255, "Drumkits 16"}, {kKn5000, 256 + 241, "Drumkits 2"},
                        {kKn1000, 244, "Drumkits 5"}, {kKn1000, 245, ""},
                        {kKn2000, 240, "Drumkits 1"}, {kKn2000, 255, "Drumkits 16"},
                        {kKn3000, 240, "Drumkits 1"}, {kKn3000, 254, "Drumkits 15"}, {kKn3000, 255, ""}};
    for (const Kit& k : kits) {
        SCOPED_TRACE(::testing::Message() << int(k.model) << " sound " << k.sound);
        ParseTechnicsRomSoundList(ReadFile(DataFolder() + "/inittech/" + TechnicsRomSoundListName(k.model)), k.model);
        const std::int32_t line = FindTechnicsSoundIndex(k.sound);
        if (std::string(k.name).empty()) {
            EXPECT_EQ(line, -1);
            continue;
        }
        // Stops before the cast below, where -1 would become a huge index.
        ASSERT_GE(line, 0);
        EXPECT_EQ(SoundList[static_cast<std::size_t>(line)].substr(8), k.name);
        // The bank does not count for the kit: 256 + 241 = 497, its low byte is 241, which gives
        // kit 1, named "Drumkits 2".
        EXPECT_EQ(TechnicsDrumKitOfLine(line), (k.sound & 255) - 240);
    }
    EXPECT_EQ(TechnicsDrumKitOfLine(0), -1);
}

TEST(KnRomList, AMissingListIsLoggedAndEndsTheProgram) {
    ResetWorld();
    int quits = 0;
    // A counter stands in for the quit, so the call returns and its result can be checked.
    QuitOnMissingList = [&quits] { ++quits; };
    DestinationModel = kKn2000;
    EXPECT_FALSE(LoadTechnicsRomSoundList("/nonexistent/inittech"));
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace qv
