/*
 * Checks the bytes of a map file and the sorting and merging of its elements, all in memory
 * without touching a disk. An image is two text lines followed by elements of 80 bytes. Reading
 * takes two steps: ReadRefMapHeader judges the lines and finds where the elements start, and its
 * result is then passed to ReadRefMapElements. Sorting and merging work on a table whose number of
 * used entries is kept in a separate count.
 */
#include "refmap/refmap_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "refmap_test_support.h"

namespace qv {
namespace {

using refmaptest::Element;
using refmaptest::Stat;
using Bytes = std::vector<std::uint8_t>;
using K = RefValueKind;

class RefMapFile : public ::testing::Test {
protected:
    void SetUp() override { refmaptest::ResetRefMapWorld(); }
};

// Compares field by field, so that a failure names the field and the others are still checked.
// Averages are compared exactly, since a float stored as its four bytes must come back bit for
// bit. A field added to RefMapElement needs a line here, or its loss in a file would go unnoticed.
void ExpectSameElement(const RefMapElement& a, const RefMapElement& b) {
    EXPECT_EQ(a.Number, b.Number);
    EXPECT_EQ(a.SoundKey, b.SoundKey);
    EXPECT_EQ(a.MinValue, b.MinValue);
    EXPECT_EQ(a.MaxValue, b.MaxValue);
    EXPECT_EQ(a.Spare, b.Spare);
    EXPECT_EQ(a.EventCount, b.EventCount);
    EXPECT_EQ(a.ValueSum, b.ValueSum);
    EXPECT_EQ(a.Average, b.Average);
}

TEST_F(RefMapFile, ElementsKeepEveryFieldAtItsOffsetThroughAFile) {
    // The key needs more than 16 bits, so a reader or writer that kept just two bytes of it would
    // fail.
    RefMapElement drum = Element(0x11024, {{K::Velocity, {20, 120, 3, 200}}});
    drum.Number = 7;
    // The spare bytes carry no zeros, so dropping or clearing them on the way shows up.
    drum.Spare = {0xAB, 0xCD};
    const RefMapElement melodic =
        Element(0x0805, {{K::Velocity, {40, 100, 4, 281}}, {K::Volume, {90, 110, 2, 200}}, {K::Reverb, {0, 64, 3, 97}}});
    const std::vector<RefMapElement> table = {drum, melodic};

    const Bytes image = BuildRefMapImage("Yamaha SFF", "TYROS", table, 2);
    const std::string head = "VersionId = Yamaha SFF\r\nDevice = TYROS\r\n";
    ASSERT_EQ(image.size(), head.size() + 160);
    EXPECT_EQ(std::string(image.begin(), image.begin() + static_cast<long>(head.size())), head);
    // Field offsets inside the first element: key at 4, velocity max at 9, reverb count at 36,
    // velocity average at 60, all little-endian.
    const std::size_t at = head.size();
    // 0x11024 is stored lowest byte first, as 24 10 01 00.
    EXPECT_EQ(image[at + 0], 7);
    EXPECT_EQ(image[at + 4], 0x24);
    EXPECT_EQ(image[at + 5], 0x10);
    EXPECT_EQ(image[at + 6], 0x01);
    EXPECT_EQ(image[at + 9], 120);
    EXPECT_EQ(image[at + 18], 0xAB);
    EXPECT_EQ(image[at + 20], 3);
    float average = 0;
    // Puts the float together by value, so the test does not depend on the byte order of the
    // machine. The top byte is cast before its shift because a byte of 0x80 or more, shifted by 24
    // as a signed int, would leave the int range. The expected average is 200 / 3, about 66.67.
    std::uint32_t bits = image[at + 60] | image[at + 61] << 8 | image[at + 62] << 16 | static_cast<std::uint32_t>(image[at + 63]) << 24;
    std::memcpy(&average, &bits, 4);
    EXPECT_FLOAT_EQ(average, 200.0f / 3);
    // The second element starts 80 bytes on. Its reverb count lies four 4-byte counts behind the
    // velocity count at 20, so at 36.
    EXPECT_EQ(image[at + 80 + 36], 3);   // reverb count of the second element

    const RefMapHeader header = ReadRefMapHeader(image, "Yamaha SFF", "TYROS", false);
    ASSERT_EQ(header.fit, RefMapFit::Fits);
    EXPECT_EQ(header.elementsStart, head.size());
    const std::vector<RefMapElement> back = ReadRefMapElements(image, header);
    ASSERT_EQ(back.size(), 2u);
    ExpectSameElement(back[0], drum);
    ExpectSameElement(back[1], melodic);
}

TEST_F(RefMapFile, AnEmptyMapIsItsTwoHeaderLines) {
    const Bytes image = BuildRefMapImage("Technics KN5000", kAllDevices, {}, 0);
    EXPECT_EQ(image.size(), 51u);
    const RefMapHeader header = ReadRefMapHeader(image, "Technics KN5000", kAllDevices, false);
    // A map without elements still fits; it must not be confused with NotAMap.
    EXPECT_EQ(header.fit, RefMapFit::Fits);
    EXPECT_EQ(header.elementCount, 0);
}

TEST_F(RefMapFile, TheHeaderDecidesWhetherToAsk) {
    const std::vector<RefMapElement> two = {Element(1), Element(2)};
    // Builds a file of two elements made for this model and device; the extra bytes are padding
    // behind the last element.
    const auto file = [&](const std::string& model, const std::string& device, std::size_t extra = 0) {
        Bytes b = BuildRefMapImage(model, device, two, 2);
        b.resize(b.size() + extra, 0x55);
        return b;
    };
    // Shortens the file from its end. Of the 160 element bytes, cutting 1 leaves 80 + 79, and
    // cutting 150 leaves 10 and no whole element.
    const auto cut = [&](std::size_t bytes) {
        Bytes b = file("Technics KN5000", kAllDevices);
        b.resize(b.size() - bytes);
        return b;
    };
    const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // Here model and device are what the reader expects; what the file claims is already in its
    // image. The line is the header line to be quoted in the question to the user, empty where
    // nothing is asked.
    struct Case {
        const char* what;
        Bytes image;
        std::string model, device;
        // Says whether the device may be found in the model line too. "Korg i30-i50" contains
        // "i30", so a file for device "x" passes as an i30 map when this is true.
        bool anywhere;
        RefMapFit fit;
        std::string line;
        int elements;
        std::size_t leftOver = 0;   // bytes behind the last whole element: the map was cut
    };
    // In the row for another model the device differs as well, yet the model line is the one
    // reported: the model is judged before the device.
    const Case cases[] = {
        {"same model, all devices", file("Technics KN5000", kAllDevices), "Technics KN5000", kAllDevices, false, RefMapFit::Fits, "", 2},
        {"37 bytes past the last element", file("Technics KN5000", kAllDevices, 37), "Technics KN5000", kAllDevices, false, RefMapFit::Fits, "", 2, 37},
        {"cut inside the second element", cut(1), "Technics KN5000", kAllDevices, false, RefMapFit::Fits, "", 1, 79},
        {"cut inside the first element", cut(150), "Technics KN5000", kAllDevices, false, RefMapFit::Fits, "", 0, 10},
        {"another model", file("Technics KN5000", kAllDevices), "Korg i30-i50", "i40", false, RefMapFit::OtherModel, "VersionId = Technics KN5000", 2},
        {"the chosen Korg device", file("Korg i30-i50", "i40"), "Korg i30-i50", "i40", false, RefMapFit::Fits, "", 2},
        {"another Korg device", file("Korg i30-i50", "i40"), "Korg i30-i50", "i30", false, RefMapFit::OtherDevice, "Device = i40", 2},
        // The loaders look for the device behind the first line only, the merge everywhere.
        {"device only in the model line, load", file("Korg i30-i50", "x"), "Korg i30-i50", "i30", false, RefMapFit::OtherDevice, "Device = x", 2},
        {"device only in the model line, merge", file("Korg i30-i50", "x"), "Korg i30-i50", "i30", true, RefMapFit::Fits, "", 2},
        {"no device line", text("VersionId = Technics KN5000\r\nDevise = All\r\n"), "Technics KN5000", kAllDevices, false, RefMapFit::NotAMap, "", 0},
        {"no line end behind the device", text("VersionId = Technics KN5000\r\nDevice = All Devices"), "Technics KN5000", kAllDevices, false, RefMapFit::NotAMap, "", 0},
        {"not starting with the model line", text("xVersionId = Technics KN5000\r\nDevice = All Devices\r\n"), "Technics KN5000", kAllDevices, false, RefMapFit::NotAMap, "", 0},
        {"empty file", Bytes{}, "Technics KN5000", kAllDevices, false, RefMapFit::NotAMap, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefMapHeader h = ReadRefMapHeader(c.image, c.model, c.device, c.anywhere);
        EXPECT_EQ(h.fit, c.fit);
        EXPECT_EQ(h.questionLine, c.line);
        EXPECT_EQ(h.leftOverBytes, c.leftOver);
        // A map for another model or device can still be read in full, since the user may agree to
        // load it. NotAMap gives no elements at all.
        EXPECT_EQ(static_cast<int>(ReadRefMapElements(c.image, h).size()), c.fit == RefMapFit::NotAMap ? 0 : c.elements);
    }
}

TEST_F(RefMapFile, EveryPrefixOfAMapIsRefusedOrReadsItsWholeElements) {
    const std::vector<RefMapElement> three = {Element(1), Element(0x7F00), Element(0x10024)};
    const Bytes image = BuildRefMapImage("Yamaha SFF", "PSR", three, 3);
    // Three elements take 240 bytes, so what remains is the length of the two header lines.
    const std::size_t head = image.size() - 240;
    // The upper bound is included, so the uncut image is tested as well.
    for (std::size_t n = 0; n <= image.size(); ++n) {
        const std::span<const std::uint8_t> prefix(image.data(), n);
        const RefMapHeader h = ReadRefMapHeader(prefix, "Yamaha SFF", "PSR", false);
        // Even one missing byte, the last line feed, makes the header incomplete.
        if (n < head) {
            EXPECT_EQ(h.fit, RefMapFit::NotAMap) << n;
        } else {
            // With 100 bytes behind the header, one element is read and 20 bytes are left over.
            EXPECT_EQ(ReadRefMapElements(prefix, h).size(), (n - head) / 80) << n;
            EXPECT_EQ(h.leftOverBytes, (n - head) % 80) << n;
        }
    }
}

TEST_F(RefMapFile, ValuesNoMapCanHoldAreMadeHarmlessOnReading) {
    RefMapElement e = Element(5, {{K::Velocity, {10, 20, 2, 30}}});
    // Starts from a valid element and overwrites just the bytes under test, at the offsets of the
    // file format.
    auto bytes = RefMapElementToBytes(e);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f, 1000.0f};
    // What is not a finite number becomes 0, and the rest is held to the range 0 to 127.
    const float expected[] = {0.0f, 0.0f, 0.0f, 127.0f};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t v = std::bit_cast<std::uint32_t>(bad[i]);
        // Writes the float's bits lowest byte first, as the file stores them, over the velocity
        // average at 60.
        for (int b = 0; b < 4; ++b) bytes[60 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
        bytes[20] = 0xFF; bytes[21] = 0xFF; bytes[22] = 0xFF; bytes[23] = 0xFF;   // count -1
        const RefMapElement back = RefMapElementFromBytes(bytes);
        // Equality also catches a NaN that slipped through, as NaN equals nothing. The 127 beside
        // a count of 0 shows that the average is read by itself and not worked out again from sum
        // and count.
        EXPECT_EQ(back.Average[K::Velocity], expected[i]) << i;
        EXPECT_EQ(back.EventCount[K::Velocity], 0);
    }
}

TEST_F(RefMapFile, SortingPutsProgramsThenKitsThenDrumNotesAndNumbersTheMovedElements) {
    std::vector<RefMapElement> table;
    // Plain numeric order would put 0x0010 before 0x0105. The sort looks at the low byte first, so
    // 0x05 comes before 0x10; keys with 0x7F above the low byte follow, then those from 0x10000
    // up.
    const std::int32_t keys[] = {0x0105, 0x0003, 0x7F00, 0x10024, 0x0010};
    for (int i = 0; i < 5; ++i) {
        table.push_back(Element(keys[i]));
        table.back().Number = i;
    }
    SortAnalysisRecords(table, 5);
    const std::int32_t sorted[] = {0x0003, 0x0105, 0x0010, 0x7F00, 0x10024};
    // The first four places are numbered by position. The element in the last place keeps its own
    // number: 0x10024 started as 3, hence the second 3.
    const std::int32_t numbers[] = {0, 1, 2, 3, 3};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[static_cast<std::size_t>(i)].SoundKey, sorted[i]);
        EXPECT_EQ(table[static_cast<std::size_t>(i)].Number, numbers[i]);
    }
}

TEST_F(RefMapFile, MergingAMapIntoItselfDoublesCountsAndSumsAndKeepsTheRest) {
    const std::vector<RefMapElement> map = {Element(0x0003, {{K::Velocity, {40, 100, 4, 280}}, {K::Volume, {100, 100, 1, 100}}}),
                                            Element(0x7F00, {{K::Velocity, {10, 127, 10, 700}}})};
    // The merge changes its table, so it gets a copy; the original serves both as the incoming map
    // and as the measure afterwards.
    std::vector<RefMapElement> table = map;
    std::int32_t count = 2;
    // The return value counts the sounds that were appended, here none.
    EXPECT_EQ(MergeRefMapElements(table, count, map), 0);
    ASSERT_EQ(count, 2);
    for (std::size_t i = 0; i < 2; ++i) {
        // Kinds without events are compared too: 0 events merged with 0 must not turn the average
        // into NaN, which would fail here. For the first velocity, 560 / 8 is still 70.
        for (std::size_t k = 0; k < kRefValueKinds; ++k) {
            EXPECT_EQ(table[i].EventCount[k], 2 * map[i].EventCount[k]);
            EXPECT_EQ(table[i].ValueSum[k], 2 * map[i].ValueSum[k]);
            EXPECT_EQ(table[i].Average[k], map[i].Average[k]);
            EXPECT_EQ(table[i].MinValue[k], map[i].MinValue[k]);
            EXPECT_EQ(table[i].MaxValue[k], map[i].MaxValue[k]);
        }
    }
}

TEST_F(RefMapFile, MergingWidensRangesAppendsNewSoundsAndNeverOverflows) {
    // Count and sum start 15 and 255 below the 32-bit maximum, so adding 100 and 5000 would
    // overflow both. They must stop at the maximum instead of turning negative.
    std::vector<RefMapElement> table = {Element(0x0010, {{K::Velocity, {50, 60, 0x7FFFFFF0, 0x7FFFFF00}}})};
    std::int32_t count = 1;
    const std::vector<RefMapElement> incoming = {Element(0x0010, {{K::Velocity, {30, 90, 100, 5000}}}),
                                                 Element(0x0002, {{K::Expression, {1, 2, 1, 2}}}),
                                                 Element(0x0002, {{K::Expression, {3, 4, 1, 4}}})};
    // Incoming sounds are looked up among those the map had at the start. The second 0x0002
    // therefore does not join the first but is appended as well.
    EXPECT_EQ(MergeRefMapElements(table, count, incoming), 2);   // the map had no 0x0002 before the merge
    ASSERT_EQ(count, 3);
    // The table may be longer than the count, as entries behind the count are spare; only the
    // count tells how many are in use.
    EXPECT_GE(table.size(), 3u);
    // Sorted: program 2 (twice, appended in file order), then program 16.
    EXPECT_EQ(table[0].SoundKey, 2);
    EXPECT_EQ(table[1].SoundKey, 2);
    const RefMapElement& merged = table[2];
    EXPECT_EQ(merged.SoundKey, 0x10);
    EXPECT_EQ(merged.MinValue[K::Velocity], 30);
    EXPECT_EQ(merged.MaxValue[K::Velocity], 90);
    EXPECT_EQ(merged.EventCount[K::Velocity], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(merged.ValueSum[K::Velocity], std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace qv
