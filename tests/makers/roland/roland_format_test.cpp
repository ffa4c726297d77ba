// The Roland file layout: table accessors, .STH <-> .STL header mapping, the format
// recognition and the ROM sound lists.
#include <gtest/gtest.h>

#include <cstdio>

#include "convert/format_detection.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "roland_test_support.h"

namespace qv {
namespace {

using rolandtest::Bytes;

TEST(RolandFormat, AccessorsAddressTheTableSlotsOfThePartTypes) {
    // Part type -> table slot: Fill to Original reads slot 4, Ending slot 7; 3 and 6 are spares.
    const std::vector<std::pair<int, int>> slots = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 7}};
    for (const auto& [type, slot] : slots) EXPECT_EQ(RolandTableSlot(static_cast<std::uint8_t>(type)), slot) << type;
    Bytes image(4096, 0);
    std::int32_t at = 0;
    // Track 2, level 1, Ending, chord 1: index 48*2 + 24 + 3*7 + 1 = 142.
    GetRolandTrackLength(image, 5, 1, 2, 1, &at);
    EXPECT_EQ(at, 1594 + 2 * 142);
    GetRolandTrackSize(image, 5, 1, 2, 1, &at);
    EXPECT_EQ(at, 2362 + 2 * 142);
    GetRolandTrackPointer(image, 5, 1, 2, 1, &at);
    EXPECT_EQ(at, 58 + 4 * 142);
    GetRolandPartMeasure(image, 3, 1, &at);
    EXPECT_EQ(at, 24 + 4 * 4 + 2);
    // Length big-endian, size little-endian.
    image[1594 + 2 * 142] = 0x01, image[1595 + 2 * 142] = 0xE0;
    image[2362 + 2 * 142] = 0x34, image[2363 + 2 * 142] = 0x12;
    EXPECT_EQ(GetRolandTrackLength(image, 5, 1, 2, 1), 480);
    EXPECT_EQ(GetRolandTrackSize(image, 5, 1, 2, 1), 0x1234);
}

TEST(RolandFormat, PointerBoundsDependOnTheDestination) {
    struct Case {
        std::uint32_t entry;
        std::uint8_t model;
        std::int32_t expected;
    };
    const std::vector<Case> cases = {
        {0xFFFFFFFF, 6, -1},  {131073, 8, -1},  {131072, 8, 131072}, {3129, 7, -1},
        {3130, 7, 3130},      {100, 8, 100},    {0x01000C3A, 6, -1},   // highest byte not 0
    };
    for (const Case& c : cases) {
        Bytes image(4096, 0);
        PutU32LE(image, 58, c.entry);
        DestinationModel = c.model;
        EXPECT_EQ(GetRolandTrackPointer(image, 0, 0, 0, 0), c.expected) << c.entry << " model " << int(c.model);
    }
}

TEST(RolandFormat, SthHeaderMapsToStlAndBack) {
    // An .STL-layout header with one track, one shared entry and empty ones, as the writer
    // builds it for a G-1000 (pointers are bar-section offsets from 3242).
    Bytes stl(4096, 0);
    for (std::size_t i = 0; i < 384; ++i) {
        PutU32LE(stl, 58 + 4 * i, 0xFFFFFFFF);
        PutU16BE(stl, 1594 + 2 * i, 15);
    }
    stl[2] = 'A', stl[3] = 'B';
    PutU16BE(stl, 20, 4166);
    PutU16LE(stl, 24, 0x0203);
    PutU32LE(stl, 58 + 4 * 5, 30);   // bar section 30 bytes into the data area
    PutU32LE(stl, 58 + 4 * 9, 30);   // entry 9 shares it
    PutU16BE(stl, 1594 + 2 * 5, 480);
    PutU16BE(stl, 1594 + 2 * 9, 480);
    Bytes sth = stl;
    MapRolandStlToSth(sth);
    EXPECT_EQ(sth[130 + 2 * 5], 0x80);
    EXPECT_EQ(sth[131 + 2 * 5], 5);
    EXPECT_EQ(sth[130 + 2 * 9], 0);
    EXPECT_EQ(sth[131 + 2 * 9], 5);   // names the first entry with the same pointer
    EXPECT_EQ(sth[130 + 2 * 1], 0);   // empty entries name the first empty entry, 0
    EXPECT_EQ(sth[131 + 2 * 1], 0);
    EXPECT_EQ(sth[22], 'A');           // the second copy of the name
    EXPECT_EQ((sth[1668] << 8) | sth[1669], 4166);
    // The data area: the track's first event 24 bytes before its bar section, whose first
    // record holds the back-distance -24.
    sth.resize(3242 + 40, 0);
    sth[3242 + 30] = 0xFF, sth[3242 + 31] = 0xFF, sth[3242 + 32] = 0xFF, sth[3242 + 33] = 0xE8;
    Bytes back = sth;
    MapRolandSthToStl(back);
    DestinationModel = 9;
    // Index 5 is track 0, level 0, part type 1 (slot 1), chord 2.
    EXPECT_EQ(GetRolandTrackPointer(back, 1, 0, 0, 2), 3242 + 30 - 24);
    EXPECT_EQ(GetRolandTrackSize(back, 1, 0, 0, 2), 24 + 6);
    EXPECT_EQ(GetRolandTrackLength(back, 1, 0, 0, 2), 480);
    EXPECT_EQ(GetRolandTrackPointer(back, 0, 0, 0, 0), -1);
    EXPECT_EQ(GetRolandTrackSize(back, 0, 0, 0, 0), 0);
    EXPECT_EQ(GetRolandPartMeasure(back, 0, 0), 0x0203);
    EXPECT_EQ((back[20] << 8) | back[21], 4166);
}

TEST(RolandFormat, SthEntriesThatNameNoTrackReadAsEmpty) {
    Bytes sth(3300, 0);
    sth[1] = 1;
    sth[130] = 0x80;
    for (std::size_t i = 0; i < 384; ++i) PutU32LE(sth, 1706 + 4 * i, 0xFFFFFFFF);
    // 0x00FFFFFF: empty; a first byte that is not 0 is ignored; a back-distance before the
    // data area names nothing.
    sth[1706 + 4] = 0x00, sth[1707 + 4] = 0xFF, sth[1708 + 4] = 0xFF, sth[1709 + 4] = 0xFF;
    sth[1706 + 8] = 0x7F, sth[1707 + 8] = 0x00, sth[1708 + 8] = 0x00, sth[1709 + 8] = 0x10;
    sth[3242 + 16 + 2] = 0xFF, sth[3242 + 16 + 3] = 0xF4;   // 12 bytes back
    sth[1706 + 12] = 0, sth[1707 + 12] = 0, sth[1708 + 12] = 0, sth[1709 + 12] = 0;   // offset 0, w = 0
    MapRolandSthToStl(sth);
    DestinationModel = 9;
    EXPECT_EQ(GetRolandTrackPointer(sth, 0, 0, 0, 1), -1);
    EXPECT_EQ(GetRolandTrackPointer(sth, 0, 0, 0, 2), 3242 + 16 - 12);
    EXPECT_EQ(GetRolandTrackSize(sth, 0, 0, 0, 2), 18);
    EXPECT_EQ(GetRolandTrackPointer(sth, 1, 0, 0, 0), -1);   // index 3: 65536 bytes back
}

TEST(RolandFormat, RecognitionOfTheKinds) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint8_t model;
    };
    Bytes ev(4096, 0), ev500(4096, 0), evMsa(4096, 0), g8(4096, 0), sth(4096, 0);
    ev[0] = 'E', ev[1] = 'V', ev[18] = 120, ev[11] = '5', ev[12] = '0', ev[13] = '0';
    ev500[0] = 'E', ev500[1] = 'V', ev500[18] = 0;
    evMsa[0] = 'E', evMsa[1] = 'V', evMsa[18] = 120, evMsa[10] = 'M', evMsa[11] = 'S', evMsa[12] = 'A';
    g8[0] = 'G', g8[1] = '8';
    sth[1] = 1, sth[130] = 0x80;
    const std::vector<Case> cases = {{"500 only at 11-13", ev, 6}, {"word 0 at 18", ev500, 7}, {"MSA", evMsa, 7},
                                     {"G8", g8, 8}, {"STH", sth, 9}};
    for (const Case& c : cases) EXPECT_EQ(DetectFileFormat(c.bytes), c.model) << c.what;
}

TEST(RolandFormat, TicksRoundHalfToEven) {
    EXPECT_EQ(RolandToStyleTicks(255), 408);
    EXPECT_EQ(StyleToRolandTicks(4), 2);    // 2.5 -> 2
    EXPECT_EQ(StyleToRolandTicks(12), 8);   // 7.5 -> 8
    EXPECT_EQ(RolandToStyleTicks(480), 768);
}

class RolandSoundList : public ::testing::Test {
protected:
    void SetUp() override { rolandtest::ResetWorld(); }
    void Parse(const std::string& text, std::uint8_t model) {
        DestinationModel = model;
        ParseRolandRomSoundList(Bytes(text.begin(), text.end()), model);
    }
};

TEST_F(RolandSoundList, ShippedListsGroupOneMapIntoSeventeenGroups) {
    for (std::uint8_t model = 6; model <= 10; ++model) {
        DestinationModel = model;
        rolandtest::LoadShippedList(model);
        const int maps = model <= 7 ? 1 : model - 6;
        ASSERT_EQ(SoundGroupNames.size(), static_cast<std::size_t>(17 * maps)) << int(model);
        // Groups 0 .. 17 maps - 1 are in use, the entry after them counts the lines.
        for (int g = 1; g < 17 * maps; ++g) EXPECT_GT(SoundGroupStarts[g], SoundGroupStarts[g - 1]) << int(model) << " " << g;
        const int lines = SoundGroupStarts[17 * maps];
        EXPECT_EQ(SoundList[static_cast<std::size_t>(lines - 1)].empty(), false);
        EXPECT_TRUE(SoundList[static_cast<std::size_t>(lines)].empty());
        // Every map carries the fallbacks of the sound fitting: each program at variation 0, kit 0.
        const int firstSelector = model == 7 ? 0 : 1;
        for (int m = 0; m < maps; ++m) {
            for (int program = 0; program < 128; ++program)
                EXPECT_GE(FindRolandSoundIndex(program + 32768 * (firstSelector + m)), 0) << int(model) << " " << program;
            EXPECT_GE(FindRolandSoundIndex(32640 + 32768 * (firstSelector + m)), 0);
        }
    }
}

TEST_F(RolandSoundList, KeysAndLookups) {
    Parse("  1   0   1 Piano\r\n"
          " 26 255   2 Kit26\r\n"
          "  1   0   2 Piano b\r\n"
          " 53   7   3 Voice\r\n"
          "  9   0   1 Celesta\r\n",
          9);
    EXPECT_EQ(FindRolandSoundIndex(32640 + 25 + 32768 * 2), 1);
    EXPECT_EQ(FindRolandSoundIndex(0), 0);   // selector 0 is read as 1
    EXPECT_EQ(GetRolandSoundKey(0), 32768);
    EXPECT_EQ(GetRolandSoundKey(1), 32640 + 25 + 65536);
    EXPECT_EQ(FindRolandSoundIndex(52), -1);
    DestinationModel = 7;   // the E-600/500/300 compares no selector; program 53 by its number alone
    EXPECT_EQ(FindRolandSoundIndex(0 + 32768 * 2), 0);
    EXPECT_EQ(FindRolandSoundIndex(52), 3);
}

// The first line a scan from the top finds for a key, as the lookup must answer.
std::int32_t ScanForRolandKey(std::int32_t key) {
    const std::int32_t program = key % 128 + 1, variation = (key / 128) % 256;
    const bool e500 = DestinationModel == 7;
    std::int32_t selector = key / 32768;
    if (!e500 && selector == 0) selector = 1;
    for (std::size_t i = 0; i < SoundList.size(); ++i) {
        const std::string& line = SoundList[i];
        if (line.empty() || RolandColumn(line, 1) != program) continue;
        if (e500 && program == 53) return static_cast<std::int32_t>(i);
        if (RolandColumn(line, 5) == variation && (e500 || RolandColumn(line, 9) == selector))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

TEST_F(RolandSoundList, LookupsAnswerAsAScanThroughEveryChangeOfTheList) {
    Parse("  1   0   1 Piano\r\n", 9);
    const auto line = [](int program, int variation, int selector) {
        char text[40];
        std::snprintf(text, sizeof text, "%3d %3d %3d Sound", program, variation, selector);
        return std::string(text);
    };
    const auto expectScan = [](const char* what) {
        SCOPED_TRACE(what);
        for (const std::uint8_t model : {9, 7})
            for (int selector = 0; selector < 4; ++selector)
                for (int variation = 0; variation < 4; ++variation)
                    for (int program = 0; program < 6; ++program) {
                        DestinationModel = model;
                        const std::int32_t key = program + 128 * variation + 32768 * selector;
                        ASSERT_EQ(FindRolandSoundIndex(key), ScanForRolandKey(key)) << int(model) << " " << key;
                    }
        DestinationModel = 9;
        EXPECT_EQ(FindRolandSoundIndex(52 + 32768 * 1200), -1) << "a selector wider than its column";
    };
    // Repeated keys (the first counts), empty and short lines, letters where digits belong.
    SoundList = {line(1, 0, 1), line(1, 0, 1), "", "  2", "  3   1", "  4   x   2", line(53, 3, 2), line(53, 0, 1)};
    for (int i = 0; i < 150; ++i) SoundList.push_back(line(1 + i % 6, (i / 6) % 4, (i / 24) % 4));
    expectScan("first list");
    SoundList[0] = line(2, 0, 1);
    expectScan("a line changed in place");
    SoundList.erase(SoundList.begin() + 1, SoundList.begin() + 40);
    expectScan("lines taken out");
    SoundList.insert(SoundList.begin(), line(6, 3, 3));
    expectScan("a line put in front");
    {
        const RolandSoundListHeld held;
        EXPECT_EQ(FindRolandSoundIndex(5 + 128 * 3 + 32768 * 3), 0);
    }
    SoundList.clear();
    expectScan("an empty list");
}

TEST_F(RolandSoundList, KitsAfterAMapFormOneGroupAndTheNextMapStartsAnother) {
    std::string text;
    for (int map = 1; map <= 2; ++map) {
        for (int p = 1; p <= 128; ++p) text += (p < 10 ? "  " : p < 100 ? " " : "") + std::to_string(p) + "   0   " + std::to_string(map) + " S\r\n";
        text += "  1 255   " + std::to_string(map) + " Kit\r\n";
        text += " 26 255   " + std::to_string(map) + " Kit\r\n";
    }
    Parse(text, 8);
    EXPECT_EQ(SoundGroupStarts[16], 128);
    EXPECT_EQ(SoundGroupStarts[17], 130);
    EXPECT_EQ(SoundGroupStarts[33], 258);
    EXPECT_EQ(SoundGroupStarts[34], 260);
}

TEST_F(RolandSoundList, MoreGroupsThanTheTableHoldsStayInside) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "  1   0   1 A\r\n  9   0   1 B\r\n";
    Parse(text, 10);
    EXPECT_EQ(SoundGroupStarts.size(), 71u);
    EXPECT_EQ(SoundGroupStarts[70], 200);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(RolandFormat, TiedNoteChainsResolveToTheirLastPiece) {
    // Events from 0: a head of key 60, another note, the middle piece, the last piece of 60
    // (90 ticks), a head of key 62 whose chain the end event cuts (the plain note of 62 before
    // the end is no piece of it), the end.
    const std::vector<std::array<std::uint8_t, 6>> events = {
        {100, 60, 16, 100, 192, 255}, {155, 64, 16, 90, 64, 10},  {255, 60, 16, 228, 192, 255},
        {0, 60, 16, 228, 64, 90},     {30, 62, 16, 80, 192, 255}, {10, 62, 16, 80, 64, 40}, {0, 143, 0, 0, 0, 0},
        {0, 62, 16, 208, 64, 40},   // after the end: never reached
    };
    Bytes image(10, 0xEE);
    for (const auto& e : events) image.insert(image.end(), e.begin(), e.end());
    const std::vector<std::int32_t> tied = ResolveRolandTiedNotes(image, 10);
    ASSERT_EQ(tied.size(), events.size() - 1);   // up to the end event
    EXPECT_EQ(tied[0], 100 + 155 + 255 + 90);
    EXPECT_EQ(tied[4], -1);
    EXPECT_EQ(tied[1], -1);
    EXPECT_TRUE(ResolveRolandTiedNotes(image, image.size()).empty());
}

}  // namespace
}  // namespace qv
