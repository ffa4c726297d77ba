// The style-set library: the file layout the desktop program reads directly, the refusal
// of damaged sets, the fields' places in the style record and the element images.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "unpacker/pa80_set_fixture.h"

namespace qv {
namespace {

using testing::MakePa80Set;

// Checks the style-set functions against exact bytes. Sets built by the fixture are read at fixed
// offsets, parsed, written again, edited and damaged one place at a time, while style objects are
// opened empty or from made data and filled field by field. A style reaches a set through
// StyleObjectToData and PutEntryData, and SerializeStyleSet then shows where each field landed.
// The offsets used here describe one layout: a 24-byte table place per entry up to byte 804, then
// a four-byte length and the body of the first entry. Objects, entry data and sets are each freed
// by the test that obtained them.
std::vector<std::uint8_t> ThreeEntrySet() {
    return MakePa80Set(1, {{kSetEntryStyle, 0, "Swing Time"},
                           {kSetEntryPerformance, 0, "Swing Time"},
                           {kSetEntryStyle, 12, "ABCDEFGHIJKLMNOPQRSTUV"}});
}

TEST(StyleSet, EntryTableStandsWhereTheDesktopProgramReadsIt) {
    const auto bytes = ThreeEntrySet();
    // Stops the test before the fixed offsets below are read; the highest of them is 54 + 24 * 3 =
    // 126.
    ASSERT_GT(bytes.size(), 800u);
    EXPECT_EQ(std::string(bytes.begin() + 23, bytes.begin() + 27), "KORF");
    // Entry k has its kind byte at 54 + 24k, its number two bytes later, its name before it.
    const std::array<std::pair<int, int>, 3> kindNumber = {{{2, 0}, {7, 0}, {2, 12}}};
    for (int k = 0; k < 3; ++k) {
        // Gives 54, 78 and 102 for the three entries. Each name starts 18 bytes earlier, at 36, 60
        // and 84, so a full 18-character name runs right up to its kind byte with no zero between.
        const std::size_t q = 54 + 24 * k;
        EXPECT_EQ(bytes[q], kindNumber[k].first) << k;
        EXPECT_EQ(bytes[q + 1], 18) << k;  // bank code of bank 1
        EXPECT_EQ(bytes[q + 2], kindNumber[k].second) << k;
    }
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 46), "Swing Time");
    // Byte 46 follows the ten characters from 36 to 45, so a shorter name is followed by zero
    // within its 18 bytes.
    EXPECT_EQ(bytes[46], 0);
    // A name of more than 18 characters keeps its first 18.
    EXPECT_EQ(std::string(bytes.begin() + 84, bytes.begin() + 102), "ABCDEFGHIJKLMNOPQR");
    // The place after the last entry ends the table.
    EXPECT_EQ(bytes[54 + 24 * 3], 0);
}

TEST(StyleSet, ParseSerializeKeepsEveryEntry) {
    const auto bytes = ThreeEntrySet();
    StyleSet* set = ParseStyleSet(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(GetStyleSetSize(set), static_cast<std::int32_t>(bytes.size()));
    std::vector<std::uint8_t> again(bytes.size());
    ASSERT_TRUE(SerializeStyleSet(set, again.data(), static_cast<std::int32_t>(again.size())));
    EXPECT_EQ(again, bytes);
    // A buffer one byte short must be refused, not filled in part. The comparison with the
    // original comes first, so it sees only the successful write.
    EXPECT_FALSE(SerializeStyleSet(set, again.data(), static_cast<std::int32_t>(again.size()) - 1));

    // Eighteen name characters need a zero at index 18, so a buffer of 18 bytes would be too
    // small.
    char name[20];
    std::int32_t type = 0, bank = 0, number = 0;
    ASSERT_TRUE(GetEntryInfo(set, 2, name, &type, &bank, &number));
    EXPECT_EQ(std::string(name), "ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(name[18], '\0');
    EXPECT_EQ(type, kSetEntryStyle);
    // The value handed back is the stored bank code, 18, and not the bank index 1 the set was made
    // with.
    EXPECT_EQ(bank, 18);
    EXPECT_EQ(number, 12);
    EXPECT_FALSE(GetEntryInfo(set, 3, name, &type, &bank, &number));

    // Removing moves the later entries down one index.
    ASSERT_TRUE(RemoveEntry(set, 0));
    ASSERT_TRUE(GetEntryInfo(set, 0, name, &type, &bank, &number));
    EXPECT_EQ(type, kSetEntryPerformance);
    // Two entries remain after the removal, so index 2, valid a moment ago, is now past the end.
    EXPECT_FALSE(GetEntryInfo(set, 2, name, &type, &bank, &number));
    FreeStyleSet(set);
}

TEST(StyleSet, DamagedSetsAreRefused) {
    const auto good = ThreeEntrySet();
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    // Each case breaks one rule of the layout. Byte 6 is the entry count, and 54 + 24 * 5 = 174 is
    // the kind byte of a place that three entries leave unused. The four bytes at 804, low byte
    // first, become 0x7FFFFFFF, the largest 32-bit signed length. The last case changes byte 2618,
    // the third byte of the first image length behind the 8-byte head and the 1800-byte record.
    const std::vector<std::pair<std::string, Damage>> cases = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.resize(100); }},
        {"last byte missing", [](auto& b) { b.pop_back(); }},
        {"byte too many", [](auto& b) { b.push_back(0); }},
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"mark at 23", [](auto& b) { b[24] = 'X'; }},
        {"version", [](auto& b) { b[4] = 9; }},
        {"count above 32", [](auto& b) { b[6] = 33; }},
        {"count past the listed entries", [](auto& b) { b[6] = 4; }},
        {"unknown kind", [](auto& b) { b[54] = 5; }},
        {"style number 16", [](auto& b) { b[56] = 16; }},
        {"unused place not zero", [](auto& b) { b[54 + 24 * 5] = 2; }},
        {"data length past the end", [](auto& b) { b[804] = 0xFF; b[805] = 0xFF; b[806] = 0xFF; b[807] = 0x7F; }},
        {"style body damaged", [](auto& b) { b[808] = 'X'; }},
        {"image length past the style", [](auto& b) { b[808 + 8 + 1800 + 2] = 0x40; }},
    };
    for (const auto& [what, damage] : cases) {
        // A fresh copy for each case keeps one damage from hiding whether the next is noticed by
        // itself.
        auto bytes = good;
        damage(bytes);
        StyleSet* set = ParseStyleSet(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_EQ(set, nullptr) << what;
        FreeStyleSet(set);
    }
}

TEST(StyleSet, FieldsLandAtTheirPlacesInTheStyleRecord) {
    StyleObject* style = OpenStyleObject(nullptr);
    ASSERT_NE(style, nullptr);
    std::uint8_t v = 0x5A;
    // Four different bytes make the byte order visible: the first byte in the record must be the
    // low one, 0x78.
    std::int32_t l = 0x12345678;
    // Each setter, the record offset it fills and the getter that reads it back.
    struct Case {
        std::size_t offset;
        std::function<bool()> set;
        std::function<std::uint32_t()> get;
    };
    std::uint8_t got8 = 0;
    std::int32_t got32 = 0;
    // The lambdas capture by reference, so they follow style when the loop replaces it. An element
    // starts at 40 + 176 * element, and its variations start 80 bytes in, 16 bytes each with two
    // per track. Element 3, variation 5, track 7 is therefore 40 + 528 + 80 + 80 + 14 = 742.
    const std::vector<Case> cases = {
        {20, [&] { return SetStyleTempo(style, &l); }, [&] { GetStyleTempo(style, &got32); return std::uint32_t(got32); }},
        {24 + 7, [&] { return SetStyleTrackValueA(style, 7, &v); }, [&] { GetStyleTrackValueA(style, 7, &got8); return got8; }},
        {32 + 3, [&] { return SetStyleTrackValueB(style, 3, &v); }, [&] { GetStyleTrackValueB(style, 3, &got8); return got8; }},
        {40 + 176 * 9, [&] { return SetElementValueA(style, 9, &v); }, [&] { GetElementValueA(style, 9, &got8); return got8; }},
        {40 + 176 * 2 + 1, [&] { return SetElementValueB(style, 2, &v); }, [&] { GetElementValueB(style, 2, &got8); return got8; }},
        {40 + 176 + 2 + 21, [&] { return SetElementByte(style, 1, 21, &v); }, [&] { GetElementByte(style, 1, 21, &got8); return got8; }},
        {40 + 176 * 4 + 24 + 6, [&] { return SetElementTrackValueA(style, 4, 6, &v); }, [&] { GetElementTrackValueA(style, 4, 6, &got8); return got8; }},
        {40 + 176 * 5 + 32 + 4 * 7, [&] { return SetElementTrackLong(style, 5, 7, &l); }, [&] { GetElementTrackLong(style, 5, 7, &got32); return std::uint32_t(got32); }},
        {40 + 176 * 6 + 64 + 1, [&] { return SetElementTrackValueB(style, 6, 1, &v); }, [&] { GetElementTrackValueB(style, 6, 1, &got8); return got8; }},
        {40 + 176 * 7 + 72 + 2, [&] { return SetElementTrackValueC(style, 7, 2, &v); }, [&] { GetElementTrackValueC(style, 7, 2, &got8); return got8; }},
        {40 + 176 * 3 + 80 + 16 * 5 + 2 * 7, [&] { return SetVariationTrackValueA(style, 3, 5, 7, &v); }, [&] { GetVariationTrackValueA(style, 3, 5, 7, &got8); return got8; }},
        {40 + 176 * 8 + 81 + 16 * 1 + 2 * 4, [&] { return SetVariationTrackValueB(style, 8, 1, 4, &v); }, [&] { GetVariationTrackValueB(style, 8, 1, 4, &got8); return got8; }},
    };
    for (const auto& c : cases) {
        // Each case starts from the empty style.
        FreeStyleObject(style);
        style = OpenStyleObject(nullptr);
        // Only the tempo at 20 and the element track value at 980 are 32 bits wide; the other
        // cases store the single byte 0x5A.
        const bool wide = c.offset == 20 || c.offset == 40 + 176 * 5 + 32 + 4 * 7;
        ASSERT_TRUE(c.set()) << c.offset;
        EXPECT_EQ(c.get(), wide ? 0x12345678u : 0x5Au) << c.offset;
        // The encoded style carries the record whole behind an 8-byte head.
        StyleEntryData* data = StyleObjectToData(style);
        StyleSet* set = NewStyleSet();
        // Index -1 appends, so the style becomes entry 0 and its body begins at 808, directly
        // after the table and its length.
        PutEntryData(set, -1, data);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(GetStyleSetSize(set)));
        SerializeStyleSet(set, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // For the tempo this is 804 + 4 + 8 + 20 = 836. Reading the raw byte catches a setter and
        // getter that agree with each other on a wrong place.
        EXPECT_EQ(bytes[804 + 4 + 8 + c.offset], wide ? 0x78 : 0x5A)
            << c.offset;
        FreeStyleSet(set);
        // The data is freed apart from the set: putting it into the set did not hand it over.
        FreeEntryData(data);
    }
    // Numbers out of range are refused.
    EXPECT_FALSE(SetStyleTrackValueA(style, 8, &v));
    // Each refused number is the first one past its range: tracks run 0 to 7, elements 0 to 9,
    // element bytes 0 to 21 and variations 0 to 5.
    EXPECT_FALSE(SetElementValueA(style, 10, &v));
    EXPECT_FALSE(SetElementByte(style, 0, 22, &v));
    EXPECT_FALSE(SetElementTrackLong(style, 0, 8, &l));
    EXPECT_FALSE(SetVariationTrackValueA(style, 0, 6, 0, &v));
    FreeStyleObject(style);
}

TEST(StyleSet, ElementImagesAreKeptWholePerElementAndVariation) {
    StyleEntryData* data = testing::MakePa80Style(4, "Images");
    StyleObject* style = OpenStyleObject(data);
    ASSERT_NE(style, nullptr);
    for (std::uint8_t e = 0; e < kPa80Elements; ++e) {
        for (std::uint8_t v = 0; v < Pa80VariationCount(e); ++v) {
            const auto expected = testing::Pa80ElementImage(4, e, v);
            // This call also selects the image: ExportElementMidi takes no element or variation
            // and delivers the one last asked for here. Another size query between the two would
            // change what is exported.
            const std::int32_t size = GetElementMidiSize(style, e, v);
            ASSERT_EQ(size, static_cast<std::int32_t>(expected.size()));
            std::vector<std::uint8_t> got(static_cast<std::size_t>(size));
            ASSERT_TRUE(ExportElementMidi(style, got.data(), size));
            EXPECT_EQ(got, expected) << int(e) << "/" << int(v);
        }
    }
    // Elements 4 to 9 have only variations 0 and 1.
    EXPECT_EQ(GetElementMidiSize(style, 4, 2), 0);
    // The query above found no image, so there is nothing selected to export.
    EXPECT_FALSE(ExportElementMidi(style, nullptr, 0));
    const std::uint8_t one = 1;
    EXPECT_FALSE(ImportElementMidi(style, &one, 1, 9, 2));
    EXPECT_FALSE(ImportElementMidi(style, &one, 1, 10, 0));
    // A performance entry's data is no style.
    const auto perf = DefaultPa80Performance();
    StyleEntryData* perfData = MakeEntryData(perf.data(), static_cast<std::int32_t>(perf.size()));
    EXPECT_EQ(OpenStyleObject(perfData), nullptr);
    EXPECT_EQ(GetPerfDataSize(perfData), static_cast<std::int32_t>(kPa80PerfSize));
    // The size query tells the kinds apart in the other direction too: style data has a
    // performance size of 0.
    EXPECT_EQ(GetPerfDataSize(data), 0);
    FreeEntryData(perfData);
    FreeStyleObject(style);
    FreeEntryData(data);
}

TEST(StyleSet, FullSetTakesNoMoreEntries) {
    StyleSet* set = NewStyleSet();
    // Entries without data still take a place, and each append returns its new index, 0 to 31.
    for (int i = 0; i < kStyleSetMaxEntries; ++i) ASSERT_EQ(PutEntryData(set, -1, nullptr), i);
    EXPECT_EQ(PutEntryData(set, -1, nullptr), -1);
    // An explicit index just past the last place is refused as well, not treated as an append.
    EXPECT_EQ(PutEntryData(set, 32, nullptr), -1);
    // Entries without data of a kind cannot be written.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(GetStyleSetSize(set)));
    EXPECT_FALSE(SerializeStyleSet(set, bytes.data(), static_cast<std::int32_t>(bytes.size())));
    FreeStyleSet(set);
}

TEST(StyleSet, CommittedTemplatesEqualTheLibrarysEmptyBanks) {
    for (int bank = 0; bank < 3; ++bank) {
        const std::string path = std::string(QV_TEST_SOURCE_DIR) + "/../data/initkorg/initpa0" +
                                 std::to_string(bank + 1) + ".STY";
        // The files on disk and the code that builds empty banks must change together, since a
        // difference in one byte fails here.
        EXPECT_EQ(testing::ReadBytes(path), EmptyPa80Bank(bank)) << path;
        const auto bytes = EmptyPa80Bank(bank);
        StyleSet* set = ParseStyleSet(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        ASSERT_NE(set, nullptr);
        std::int32_t type = 0, code = 0, number = -1;
        // The name may be left out by passing null when only the numbers are wanted.
        ASSERT_TRUE(GetEntryInfo(set, 0, nullptr, &type, &code, &number));
        EXPECT_EQ(type, kSetEntryPerformance);
        EXPECT_EQ(code, 17 + bank);
        FreeStyleSet(set);
    }
}

}  // namespace
}  // namespace qv
