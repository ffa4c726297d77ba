/*
 * Checks the byte-level and text utilities with lists of cases that sit on the edges of their
 * ranges. Refused calls are checked twice, for their result and for data left untouched. The
 * number-list tests also look at the messages collected by the fake platform, since a value that
 * fits no byte is reported through a dialog; they reset that platform before each text, so that
 * messages do not add up from one to the next.
 */
#include "common/utilities.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "common/fake_platform.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

TEST(EventsAreEqual, IgnoresTheHighLengthWordAndTheSpareByte) {
    // The values stand for Time, LengthLow, LengthHigh, Status, Data1, Data2 and Spare, in that
    // order; each change below gives one field another value.
    const MidiEvent base{100, 50, 1, 0x90, 60, 100, 0};
    struct Case { const char* name; void (*change)(MidiEvent&); bool equal; };
    const Case cases[] = {
        {"same", [](MidiEvent&) {}, true},
        {"LengthHigh", [](MidiEvent& e) { e.LengthHigh = 7; }, true},
        {"Spare", [](MidiEvent& e) { e.Spare = 9; }, true},
        {"Time", [](MidiEvent& e) { e.Time = 101; }, false},
        {"LengthLow", [](MidiEvent& e) { e.LengthLow = 51; }, false},
        {"Status", [](MidiEvent& e) { e.Status = 0x91; }, false},
        {"Data1", [](MidiEvent& e) { e.Data1 = 61; }, false},
        {"Data2", [](MidiEvent& e) { e.Data2 = 99; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiEvent other = base;
        c.change(other);
        EXPECT_EQ(EventsAreEqual(base, other), c.equal);
        // Asked both ways round, as equality must not depend on the order of the arguments.
        EXPECT_EQ(EventsAreEqual(other, base), c.equal);
    }
}

TEST(MoveMemoryBlock, OverlappingMovesKeepTheData) {
    Bytes block(120);
    // The 120 bytes are all different, so any byte that lands in the wrong place is noticed.
    std::iota(block.begin(), block.end(), std::uint8_t{0});
    const Bytes before = block;
    // 100 bytes from A to A + 10: A + 10 then holds what stood at A.
    ASSERT_TRUE(MoveMemoryBlock(block, 0, 10, 100));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 100, block.begin() + 10));
    // And back down again.
    ASSERT_TRUE(MoveMemoryBlock(block, 10, 0, 100));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 100, block.begin()));
    // Ranges that only touch.
    Bytes touching = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(MoveMemoryBlock(touching, 0, 3, 3));
    EXPECT_EQ(touching, (Bytes{1, 2, 3, 1, 2, 3}));
}

TEST(MoveMemoryBlock, RefusesRangesOutsideTheBlock) {
    struct Case { const char* name; std::int64_t source, destination, count; bool ok; };
    // A position may equal the size when nothing is moved: 8, 8 and 0 are accepted for a block of
    // 8 bytes.
    const Case cases[] = {
        {"fits exactly", 0, 4, 4, true},
        {"nothing", 8, 8, 0, true},
        {"destination past the end", 0, 5, 4, false},
        {"source past the end", 5, 0, 4, false},
        {"negative source", -1, 0, 2, false},
        {"negative count", 0, 1, -1, false},
        {"huge count", 0, 0, kHuge, false},
        {"huge destination", 0, kHuge, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
        const Bytes before = block;
        EXPECT_EQ(MoveMemoryBlock(block, c.source, c.destination, c.count), c.ok);
        if (!c.ok) {
            EXPECT_EQ(block, before);
        }
    }
}

TEST(MoveMemoryBlock, MovesEventRecordsInOneArray) {
    std::vector<MidiEvent> events(5);
    for (std::size_t i = 0; i < events.size(); ++i) events[i].Time = static_cast<std::int32_t>(i);
    // Positions and count are in bytes even for an array of records, hence the sizeof. Records 0
    // to 2 move to places 1 to 3, while record 4 keeps its time.
    ASSERT_TRUE(MoveMemoryBlock(events, 0, sizeof(MidiEvent), 3 * sizeof(MidiEvent)));
    const std::array<std::int32_t, 5> times = {0, 0, 1, 2, 4};
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].Time, times[i]) << i;

    std::array<std::byte, 4> from = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    std::array<std::byte, 3> tooSmall{};
    // This form copies a whole array into another one. 4 bytes do not fit into 3, and the copy is
    // refused instead of being cut short.
    EXPECT_FALSE(MoveMemoryBlock(from, tooSmall));
    EXPECT_EQ(tooSmall[0], std::byte{0});
    std::array<std::byte, 6> room{};
    EXPECT_TRUE(MoveMemoryBlock(from, room));
    EXPECT_EQ(room[3], std::byte{4});
}

TEST(ParseNumberList, ReadsValuesUntilTheFirstItemThatIsNoNumber) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t start;
        bool result;
        Bytes first;          // the leading entries after the read
        std::size_t size;     // the array's size after the read
    };
    // Values are read only after the first line break that follows the start position. With start
    // 6, the two lines "1" and "2", 3 characters each, are skipped along with the header.
    const std::string header = "***WkToGsPrgs***";
    const Case cases[] = {
        {"lines and separators", header + "\r\n36;37;38\r\n40\r\n\r\n***Next***\r\n1\r\n", 0, true, {36, 37, 38, 40, 0}, 257},
        {"start inside the text", "1\r\n2\r\n" + header + "\r\n7;8\r\n\r\n", 6, true, {7, 8, 0}, 257},
        {"blanks around values", header + "\r\n 5 ; 6\r\nx", 0, true, {5, 6, 0}, 257},
        {"halves to even", header + "\r\n2.5;3.5;0.4;254.5;1e1\r\n\r\n", 0, true, {2, 4, 0, 254, 10, 0}, 257},
        {"values to the end of the text", header + "\r\n9;10", 0, true, {9, 10, 0}, 257},
        {"separator at the end of the text", header + "\r\n9;", 0, true, {9, 0}, 257},
        {"no line break after the header", header, 0, true, {0}, 1},
        {"line break at the very end", header + "\r\n", 0, true, {0}, 1},
        {"lone carriage return is no separator", header + "\r\n1\r2\r\n", 0, true, {0}, 1},
        {"hexadecimal is no number", header + "\r\n0x10\r\n", 0, true, {0}, 1},
        {"sign only is no number", header + "\r\n-\r\n", 0, true, {0}, 1},
        {"a tab is no blank", header + "\r\n\t5\r\n", 0, true, {0}, 1},
        {"start past the end", header + "\r\n1\r\n", kHuge, true, {0}, 1},
        {"negative start", header + "\r\n3\r\n", -5, true, {3}, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFakePlatform();
        Bytes values(1, 0);   // upper bound 0: the first value grows the array
        EXPECT_EQ(ParseNumberList(c.text, c.start, values), c.result);
        ASSERT_GE(values.size(), c.first.size());
        // Where a 0 is listed after the values, it shows that nothing was stored past the last of
        // them.
        EXPECT_EQ(Bytes(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first);
        // Storing the first value grows the array from 1 to 1 + 256 = 257 entries; without a value
        // it stays at 1.
        EXPECT_EQ(values.size(), c.size);
        // Stopping at something that is no number is the normal end of a list, not an error, so no
        // message appears.
        EXPECT_TRUE(Fake().dialogs.messages.empty());
    }
}

TEST(ParseNumberList, GrowsBeforeTheArrayRunsShortAndKeepsLaterEntries) {
    ResetFakePlatform();
    std::string text = "H\r\n";
    // Every seventh value ends its line and the others end with a semicolon, so both separators
    // occur throughout. The remainder of 200 keeps the values within a byte.
    for (int i = 0; i < 300; ++i) text += std::to_string(i % 200) + (i % 7 == 0 ? "\r\n" : ";");
    text += "\r\nEND";
    Bytes values(20, 0xEE);   // upper bound 19: grows once 10 values are stored
    ASSERT_TRUE(ParseNumberList(text, 0, values));
    // The first growth gives 20 + 256 = 276 entries, too few for 300 values, so a second one
    // follows.
    EXPECT_EQ(values.size(), 20u + 256u + 256u);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i)], i % 200) << i;
    EXPECT_EQ(values[300], 0);      // grown entries are zero
    Bytes kept(20, 0xEE);
    ASSERT_TRUE(ParseNumberList("H\r\n1;2\r\n\r\n", 0, kept));
    // Two values do not trigger growth, and the entries behind them keep their old content.
    EXPECT_EQ(kept, (Bytes{1, 2, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                           0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(ParseNumberList, AValueOutsideAByteShowsOverflowAndFails) {
    // Rounding comes before the range check: 255.5 becomes 256 and -0.6 becomes -1, both outside a
    // byte. 1e400 is too large even for a double.
    const char* texts[] = {"H\r\n1;300;2\r\n", "H\r\n-1\r\n", "H\r\n255.5\r\n", "H\r\n1e400\r\n", "H\r\n-0.6\r\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ResetFakePlatform();
        Bytes values(40, 0);
        EXPECT_FALSE(ParseNumberList(text, 0, values));
        // This check must stop the test, because the next lines read the first message.
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_EQ(Fake().dialogs.messages[0].text, "Overflow");
        EXPECT_EQ(Fake().dialogs.messages[0].buttons.size(), 1u);
    }
    ResetFakePlatform();
    Bytes values(40, 0);
    EXPECT_TRUE(ParseNumberList("H\r\n-0.5;255.4\r\n", 0, values));   // both round into a byte
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 255);
}

TEST(NamesAreSimilar, CountsCharactersFoundInOrder) {
    struct Case { const char* a; const char* b; bool similar; };
    // The totals named below fit half the sum of both lengths, rounded down: 8 and 6 characters
    // give 7, 2 and 5 give 3. An empty name is similar to nothing, not even to another empty one.
    const Case cases[] = {
        {"PIANO 1", "PIANO1", true},           // 6 of 6 in order
        {"ABCDEFGHIJ", "ABCDEFGXYZ", false},  // 7 of 10: exactly 70 per cent is not enough
        {"AA", "BA", true},                   // the search restarts after the position in the first name
        {"VIBES", "VIBRAPHONE", false},
        {"Strings", "STRINGS 2", true},       // containment, without regard to case
        {"brass", "BRASS", true},
        {"\xE9tude", "\xC9TUDE", true},       // upper case in the single-byte code page
        {"", "PIANO", false},
        {"PIANO", "", false},
        {"", "", false},
        {"BCABACBB", "CABCCC", true},         // forward 4 of 7 falls short, backward 6 reaches 85 per cent
        {"AB", "BCACB", false},               // 2 of 3 is below 2.55: the division is exact
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(NamesAreSimilar(c.a, c.b), c.similar);
        // The outcome must be the same with the names exchanged, although the search itself runs
        // differently in each direction.
        EXPECT_EQ(NamesAreSimilar(c.b, c.a), c.similar);
    }
}

TEST(CeilLog2, SmallestPowerOfTwoAtLeastN) {
    struct Case { std::int16_t n; std::int16_t k; };
    const Case cases[] = {{0, -1}, {-1, -1}, {-32768, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 2},
                          {6, 3}, {8, 3}, {9, 4}, {16384, 14}, {16385, 15}, {32767, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // The result for 16385 and above is 15, yet 2 to the power of 15 is 32768, one more than a
        // 16-bit signed number can hold. Zero and negative numbers have no such power and give -1.
        EXPECT_EQ(CeilLog2(c.n), c.k);
    }
}

TEST(UnescapeAmpersands, EveryRunBecomesOneAmpersand) {
    struct Case { const char* text; const char* result; };
    const Case cases[] = {{"R&&B", "R&B"}, {"A&&&&B", "A&B"}, {"A&&&B", "A&B"}, {"&&&&&&&", "&"},
                          {"R&B", "R&B"}, {"", ""}, {"&&X&&", "&X&"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // A run shrinks to one sign whatever its length, so four become one and not two. The text
        // is changed in place and also returned.
        EXPECT_EQ(UnescapeAmpersands(text), c.result);
        EXPECT_EQ(text, c.result);
    }
}

}  // namespace
}  // namespace qv
