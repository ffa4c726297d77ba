/*
 * Tests the byte-array, text and number helpers of common/bytes.h, mostly with tables: each row
 * gives the arguments, the expected result and often the whole buffer afterwards, and SCOPED_TRACE
 * names the row when a check fails. Two different limits apply to arrays. The value readers and
 * writers may use the element at the upper bound (size minus one), while the copying and filling
 * helpers stop before it; in texts the last character is usable throughout. A refused call returns
 * 0 or false and must leave its destination as it was. The tests share only constants and
 * SixBytes, so they can run in any order.
 */
#include "common/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// As a position or count this catches range checks that add first: kHuge + 1 overflows a signed
// 64-bit integer, so a test of the form pos + n <= size could not be relied on to refuse it.
constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
// The opposite end: subtracting from this value or negating it overflows, so a negative position
// has to be refused before any arithmetic is done on it.
constexpr std::int64_t kMostNegative = std::numeric_limits<std::int64_t>::min();

// An array dimensioned 0 to 5 (upper bound 5) holding 0x11, 0x22, ... 0x66.
Bytes SixBytes() { return {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}; }

// A refused read gives 0, which a caller cannot tell from a stored 0. A word fits up to position 3
// here (elements 3 and 4) and a long up to position 1 (elements 1 to 4). The long readers also
// drop the top bit, so the little-endian bytes 34 F6 78 9A give 0x1A78F634 and not 0x9A78F634.
TEST(ValueReaders, ReadAtEveryPositionAndRefuseOutsideExactly) {
    const Bytes b = {0x12, 0x34, 0xF6, 0x78, 0x9A};   // upper bound 4
    struct Case { const char* name; std::int64_t pos; std::int32_t wordBE, wordLE, longBE, longLE; };
    const Case cases[] = {
        {"first", 0, 0x1234, 0x3412, 0x1234F678, 0x78F63412},
        {"last long", 1, 0x34F6, 0xF634, 0x34F6789A, 0x1A78F634},   // top bit of 0x9A dropped
        {"last word", 3, 0x789A, 0x9A78, 0, 0},
        {"at the upper bound", 4, 0, 0, 0, 0},
        {"past the end", 5, 0, 0, 0, 0},
        {"negative", -1, 0, 0, 0, 0},
        {"most negative", kMostNegative, 0, 0, 0, 0},
        {"huge", kHuge, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadWordBE(b, c.pos), c.wordBE);
        EXPECT_EQ(ReadWordLE(b, c.pos), c.wordLE);
        EXPECT_EQ(ReadLongBE(b, c.pos), c.longBE);
        EXPECT_EQ(ReadLongLE(b, c.pos), c.longLE);
    }
    // With no elements, size() - 1 in unsigned arithmetic wraps to a huge number, so a bound
    // worked out that way would let position 0 through.
    const Bytes empty;
    EXPECT_EQ(ReadWordBE(empty, 0), 0);
    EXPECT_EQ(ReadLongLE(empty, 0), 0);
}

// With upper bound 5 the last word position is 4 and the last long position is 2. The row for -300
// shows both halves of a negative word: the low byte is -300 + 512 = 212 (0xD4), and the high byte
// comes from -300 div 256 = -1, stored as 0xFF.
TEST(ValueWriters, WriteTheRightBytesAndNothingWhenRefused) {
    struct Case {
        const char* name;
        bool isLong, bigEndian;
        std::int64_t pos;
        std::int32_t value;
        bool ok;
        Bytes after;
    };
    const Case cases[] = {
        {"word BE", false, true, 0, 0x1234, true, {0x12, 0x34, 0x33, 0x44, 0x55, 0x66}},
        {"word LE", false, false, 0, 0x1234, true, {0x34, 0x12, 0x33, 0x44, 0x55, 0x66}},
        {"word BE 65535", false, true, 1, 65535, true, {0x11, 0xFF, 0xFF, 0x44, 0x55, 0x66}},
        // Truncating division: -1 div 256 is 0, so the high byte is 0.
        {"word BE -1", false, true, 0, -1, true, {0x00, 0xFF, 0x33, 0x44, 0x55, 0x66}},
        {"word LE -300", false, false, 0, -300, true, {0xD4, 0xFF, 0x33, 0x44, 0x55, 0x66}},
        {"word at u - 1", false, true, 4, 0x0102, true, {0x11, 0x22, 0x33, 0x44, 0x01, 0x02}},
        {"word at u", false, true, 5, 0x0102, false, SixBytes()},
        {"word negative", false, false, -1, 0x0102, false, SixBytes()},
        {"long BE -1", true, true, 0, -1, true, {0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x66}},
        {"long BE", true, true, 2, 0x01020304, true, {0x11, 0x22, 0x01, 0x02, 0x03, 0x04}},
        {"long LE", true, false, 2, 0x01020304, true, {0x11, 0x22, 0x04, 0x03, 0x02, 0x01}},
        {"long at u - 2", true, true, 3, 7, false, SixBytes()},
        {"long huge", true, false, kHuge, 7, false, SixBytes()},
        {"long most negative", true, true, kMostNegative, 7, false, SixBytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh buffer for each row, compared whole below, so a refused write that had already
        // stored its first byte would show up.
        Bytes b = SixBytes();
        bool ok = false;
        if (c.isLong) ok = c.bigEndian ? WriteLongBE(b, c.pos, c.value) : WriteLongLE(b, c.pos, c.value);
        else ok = c.bigEndian ? WriteWordBE(b, c.pos, c.value) : WriteWordLE(b, c.pos, c.value);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(b, c.after);
    }
}

// The writers store all 32 bits and the masking happens on reading, so a value with its top bit
// set does not survive the round trip.
TEST(ValueWriters, LongsReadBackAsThirtyOneBits) {
    Bytes b(5);
    ASSERT_TRUE(WriteLongBE(b, 0, -1));
    EXPECT_EQ(ReadLongBE(b, 0), 0x7FFFFFFF);
    // Stored as 01 00 00 80 in elements 1 to 4, the last place where a long fits in five elements.
    // The reader masks 0x80 to 0, which leaves 1.
    ASSERT_TRUE(WriteLongLE(b, 1, static_cast<std::int32_t>(0x80000001u)));
    EXPECT_EQ(ReadLongLE(b, 1), 1);
    ASSERT_TRUE(WriteLongBE(b, 1, 0x12345678));
    EXPECT_EQ(ReadLongBE(b, 1), 0x12345678);
}

TEST(StringValues, ReadAndWriteInsideTheTextOnly) {
    // The explicit length fixes the text at five characters whatever codes it holds. The 0xF0
    // checks that a char is widened as unsigned: with a signed char it would read as -16.
    std::string s("\x01\x02\xF0\x04\x05", 5);
    EXPECT_EQ(ReadStrByte(s, 2), 0xF0);
    EXPECT_EQ(ReadStrByte(s, 4), 5);
    EXPECT_EQ(ReadStrByte(s, 5), 0);
    EXPECT_EQ(ReadStrByte(s, -1), 0);
    EXPECT_EQ(ReadStrWordBE(s, 2), 0xF004);
    EXPECT_EQ(ReadStrWordBE(s, 3), 0x0405);
    EXPECT_EQ(ReadStrWordBE(s, 4), 0);
    // Position 1 is the last for a long, as it takes characters 1 to 4; position 2 would need a
    // sixth character.
    EXPECT_EQ(ReadStrLongBE(s, 1), 0x02F00405);
    EXPECT_EQ(ReadStrLongBE(s, 2), 0);
    EXPECT_EQ(ReadStrLongBE(s, kHuge), 0);

    EXPECT_TRUE(WriteStrLongBE(s, 1, 0x0A0B0C0D));
    EXPECT_EQ(s, std::string("\x01\x0A\x0B\x0C\x0D", 5));
    // Both refusals must leave the text as the write before them made it, which the comparison
    // below confirms.
    EXPECT_FALSE(WriteStrLongBE(s, 2, 0x7F7F7F7F));
    EXPECT_FALSE(WriteStrLongBE(s, -1, 0x7F7F7F7F));
    EXPECT_EQ(s, std::string("\x01\x0A\x0B\x0C\x0D", 5));
    // Without masking the pattern comes back whole, a first code of 128 or more included.
    EXPECT_TRUE(WriteStrLongBE(s, 0, -2));
    // The four codes are FF FF FF FE. ReadLongBE would mask them to 0x7FFFFFFE, so the two readers
    // are not interchangeable for negative values.
    EXPECT_EQ(ReadStrLongBE(s, 0), -2);
}

// The text is padded with blanks to n characters, not to sourcePos + n. "XY" with n = 2 therefore
// gains nothing, and reading two characters from position 1 would need three, so the call is
// refused. On the array side destPos + n may be at most 4: from position 1, four bytes would end
// at 5 and nothing is written.
TEST(StringToBytes, PadsWithBlanksAndKeepsTheUpperBound) {
    struct Case {
        const char* name;
        std::string text;
        std::int64_t n, sourcePos, destPos, result;
        Bytes after;
    };
    // Arrays dimensioned 0 to 4: elements 0 to 3 are usable.
    const Bytes start = {9, 9, 9, 9, 9};
    const Case cases[] = {
        {"padded", "AB", 4, 0, 0, 4, {'A', 'B', 32, 32, 9}},
        {"would reach the upper bound", "AB", 4, 0, 1, 0, start},
        {"from a source position", "XYZW", 2, 2, 2, 2, {9, 9, 'Z', 'W', 9}},
        {"source too short after padding", "XY", 2, 1, 0, 0, start},
        {"exactly the usable length", "ABCD", 4, 0, 0, 4, {'A', 'B', 'C', 'D', 9}},
        {"longer text, first n", "ABCDEF", 2, 0, 0, 2, {'A', 'B', 9, 9, 9}},
        {"zero", "AB", 0, 0, 0, 0, start},
        {"negative count", "AB", -1, 0, 0, 0, start},
        {"negative position", "AB", 2, 0, -1, 0, start},
        {"negative source position", "AB", 1, -1, 0, 0, start},
        {"huge count", "AB", kHuge, 0, 0, 0, start},
        {"huge position", "AB", 2, 0, kHuge, 0, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = start;
        EXPECT_EQ(StringToBytes(c.text, b, c.n, c.sourcePos, c.destPos), c.result);
        EXPECT_EQ(b, c.after);
    }
}

// Unlike the arrays, both texts can be used to their last character: two characters from position
// 1 of "abc" end exactly at its length of 3. A copy that does not fit is refused whole and not
// shortened, and the destination never grows.
TEST(CopyStringBytes, ReplacesInsideBothTextsOnly) {
    struct Case { const char* name; std::int64_t n, s, d, result; std::string after; };
    const Case cases[] = {
        {"whole", 3, 0, 0, 3, "abc45"},
        {"to the end", 2, 1, 3, 2, "123bc"},
        {"source end exact", 1, 2, 0, 1, "c2345"},
        {"past the source", 2, 2, 0, 0, "12345"},
        {"past the destination", 2, 0, 4, 0, "12345"},
        {"negative", 1, -1, 0, 0, "12345"},
        {"huge", kHuge, 0, 0, 0, "12345"},
        {"huge position", 1, 0, kHuge, 0, "12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string destination = "12345";
        EXPECT_EQ(CopyStringBytes("abc", destination, c.n, c.s, c.d), c.result);
        EXPECT_EQ(destination, c.after);
    }
    // Source and destination are the same text and overlap. Copying character by character from
    // the front would read places already overwritten and give "ababab".
    std::string self = "abcdef";
    EXPECT_EQ(CopyStringBytes(self, self, 4, 0, 2), 4);
    EXPECT_EQ(self, "ababcd");
}

// The source allows s + n up to 3 and the destination d + n up to 5. The 4 in the source and the
// 0x66 in the destination sit at the upper bounds, so neither is ever copied or replaced.
TEST(CopyBytes, CopiesBetweenArraysWithinTheUsableLength) {
    struct Case { const char* name; std::int64_t n, s, d, result; Bytes after; };
    // The source's upper bound is 3, the destination's 5.
    const Bytes source = {1, 2, 3, 4};
    const Case cases[] = {
        {"all usable", 3, 0, 0, 3, {1, 2, 3, 0x44, 0x55, 0x66}},
        {"to the last usable", 2, 1, 3, 2, {0x11, 0x22, 0x33, 2, 3, 0x66}},
        {"would read the source's upper bound", 2, 2, 0, 0, SixBytes()},
        {"would write the destination's upper bound", 2, 0, 4, 0, SixBytes()},
        {"negative source", 1, -1, 0, 0, SixBytes()},
        {"negative count", -2, 0, 0, 0, SixBytes()},
        {"huge count", kHuge, 0, 0, 0, SixBytes()},
        {"huge position", 1, 0, kHuge, 0, SixBytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes destination = SixBytes();
        EXPECT_EQ(CopyBytes(source, destination, c.n, c.s, c.d), c.result);
        EXPECT_EQ(destination, c.after);
    }
}

// Each direction defeats one simple loop. Moving up, a front-to-back loop would repeat 10, 11 in
// place of 12, 13; moving down, a back-to-front loop would leave 14, 15, 14, 15 at the start. The
// copy has to suit both.
TEST(CopyBytes, OverlappingMovesInOneArrayKeepTheirData) {
    Bytes up = {10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(CopyBytes(up, up, 4, 0, 2), 4);
    EXPECT_EQ(up, (Bytes{10, 11, 10, 11, 12, 13, 16}));
    Bytes down = {10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(CopyBytes(down, down, 4, 2, 0), 4);
    EXPECT_EQ(down, (Bytes{12, 13, 14, 15, 14, 15, 16}));
}

TEST(FillBytes, LeavesTheElementAtTheUpperBound) {
    Bytes b(11, 7);   // upper bound 10
    FillBytes(b, 0xAB);
    EXPECT_EQ(b, (Bytes{0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 7}));
    // A single element is itself the one at the upper bound, so nothing is filled; the empty array
    // below must come through untouched as well.
    Bytes one = {7};
    FillBytes(one, 1);
    EXPECT_EQ(one, Bytes{7});
    Bytes none;
    FillBytes(none, 1);
    EXPECT_TRUE(none.empty());
}

// The two sides have different limits: start + n may reach 5 in the bytes, but textPos + n may
// reach 7, the full length of the text. The text must already be long enough, since it is not
// extended: three characters at position 5 would need eight.
TEST(BytesToString, WritesOverExistingCharactersOnly) {
    struct Case { const char* name; std::int64_t n, start, textPos, result; std::string after; };
    // Bytes 'a' to 'f' with upper bound 5: 'a' to 'e' are usable.
    const Case cases[] = {
        {"at the start", 3, 0, 0, 3, "abc...."},
        {"into the middle", 2, 3, 4, 2, "....de."},
        {"upper bound is the start plus n", 2, 3, 0, 2, "de....."},
        {"would read the element at the upper bound", 2, 4, 0, 0, "......."},
        {"text too short", 3, 0, 5, 0, "......."},
        {"text end exact", 2, 0, 5, 2, ".....ab"},
        {"negative text position", 1, 0, -1, 0, "......."},
        {"negative start", 1, -1, 0, 0, "......."},
        {"huge", kHuge, 0, 0, 0, "......."},
    };
    const Bytes b = {'a', 'b', 'c', 'd', 'e', 'f'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = ".......";
        EXPECT_EQ(BytesToString(b, text, c.n, c.start, c.textPos), c.result);
        EXPECT_EQ(text, c.after);
    }
}

// ShiftRight divides by a power of two and drops the fraction, which differs from >> on negative
// numbers: -513 / 256 gives -2, where an arithmetic shift gives -3, and -1 gives 0 instead of -1.
TEST(BitOperations, ShiftsTruncateTowardZeroAndNeverWrap) {
    EXPECT_EQ(ShiftRight(0x1234, 8), 0x12);
    EXPECT_EQ(ShiftRight(-1, 8), 0);
    EXPECT_EQ(ShiftRight(-512, 8), -2);
    EXPECT_EQ(ShiftRight(-513, 8), -2);
    EXPECT_EQ(ShiftRight(0x40000000, 30), 1);
    EXPECT_EQ(ShiftRight(12345, 200), 0);
    // The result is a double because 200 * 2^24 = 3355443200 is beyond the largest 32-bit signed
    // integer.
    EXPECT_DOUBLE_EQ(ShiftLeft(200, 24), 200.0 * 16777216.0);
    EXPECT_DOUBLE_EQ(ShiftLeft(-3, 4), -48.0);
    EXPECT_EQ(LowByte(0x1234), 0x34);
    EXPECT_EQ(LowByte(-1), 0xFF);
    EXPECT_EQ(SetBit(0, 30), 0x40000000);
    EXPECT_EQ(SetBit(0, 31), std::numeric_limits<std::int32_t>::min());
    // A bit number outside 0 to 31 leaves the value alone. A plain 1 << 40 on a 32-bit integer
    // would be undefined.
    EXPECT_EQ(SetBit(5, 40), 5);
    EXPECT_EQ(ClearBit(0xFF, 0), 0xFE);
    EXPECT_EQ(ClearBit(-1, 31), 0x7FFFFFFF);
    EXPECT_EQ(ClearBit(-1, -1), -1);
}

// The width of the argument's type decides which bits exist. Bit 16 of a 16-bit -1 is false
// although widening to 32 bits would set it by sign extension, while 0x10000 as a 32-bit value
// does have bit 16.
TEST(BitOperations, TestBitFollowsTheWidthRules) {
    struct Case16 { std::int16_t value; int n; bool expected; };
    const Case16 cases16[] = {
        {-32768, 15, true}, {-1, 15, true}, {32767, 15, false}, {0x4000, 14, true},
        {-1, 16, false}, {255, 7, true}, {255, 8, false}, {-3, 1, true}, {-2, 0, false},
    };
    for (const Case16& c : cases16) {
        SCOPED_TRACE(testing::Message() << "16-bit " << c.value << " bit " << c.n);
        EXPECT_EQ(TestBit(c.value, c.n), c.expected);
    }
    struct Case32 { std::int32_t value; int n; bool expected; };
    const Case32 cases32[] = {
        {std::numeric_limits<std::int32_t>::min(), 31, true}, {0x7FFFFFFF, 31, false}, {0x40000000, 30, true},
        {0x8000, 15, true}, {0x10000, 16, true}, {-3, 1, true}, {255, 7, true}, {1, 40, false}, {1, -1, false},
    };
    for (const Case32& c : cases32) {
        SCOPED_TRACE(testing::Message() << "32-bit " << c.value << " bit " << c.n);
        EXPECT_EQ(TestBit(c.value, c.n), c.expected);
    }
    EXPECT_TRUE(TestBit(std::uint8_t{0x80}, 7));
}

// Results wrap within the variable's own type. For the 32-bit maximum a plain ++ would be
// undefined in C++, so the wrap to the minimum is something the helper has to provide.
TEST(NumberOperations, InPlaceArithmeticKeepsTheWidth) {
    std::uint8_t byte = 255;
    Inc(byte);
    EXPECT_EQ(byte, 0);
    Dec(byte);
    EXPECT_EQ(byte, 255);
    std::int16_t word = 32767;
    Inc(word);
    EXPECT_EQ(word, -32768);
    AddTo(word, 100);
    EXPECT_EQ(word, -32668);
    SubFrom(word, 1000);
    EXPECT_EQ(word, 31868);   // -33668 wrapped into 16 bits
    std::int32_t value = std::numeric_limits<std::int32_t>::max();
    Inc(value);
    EXPECT_EQ(value, std::numeric_limits<std::int32_t>::min());
    AddTo(value, std::int64_t{-1});
    EXPECT_EQ(value, std::numeric_limits<std::int32_t>::max());
    double real = 1.5;
    AddTo(real, 2);
    SubFrom(real, 0.25);
    EXPECT_DOUBLE_EQ(real, 3.25);
}

TEST(NumberOperations, ClampParityAndSwap) {
    // Without explicit limits the range is 0 to 127.
    EXPECT_EQ(Clamp(200), 127);
    EXPECT_EQ(Clamp(-5), 0);
    EXPECT_EQ(Clamp(64), 64);
    EXPECT_EQ(Clamp(5, 10, 20), 10);
    EXPECT_EQ(Clamp(25, 10, 20), 20);
    // Minimum above the maximum: the maximum test comes last.
    EXPECT_EQ(Clamp(7, 10, 5), 5);
    // Both tests look at the value passed in, not at the result of the first test. 3 is below 10
    // and becomes 10, and since 3 is not above 5 it stays there; testing the raised 10 against the
    // maximum would give 5.
    EXPECT_EQ(Clamp(3, 10, 5), 10);
    EXPECT_EQ(Clamp(12, 10, 5), 5);
    EXPECT_TRUE(IsEven(0));
    EXPECT_TRUE(IsEven(-4));
    // In C++ -3 % 2 is -1, so an odd test that compares the remainder with 1 would fail here.
    EXPECT_TRUE(IsOdd(-3));
    EXPECT_FALSE(IsOdd(8));
    std::string a = "one", b = "two";
    SwapValues(a, b);
    EXPECT_EQ(a, "two");
    EXPECT_EQ(b, "one");
}

}  // namespace
}  // namespace qv
