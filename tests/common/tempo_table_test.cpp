/*
 * Checks ConvertDoubleBits, which turns a tempo from 0 to 300 into the upper 32 bits of its double
 * and back, first on edge values and then over the whole range.
 */
#include "common/tempo_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace qv {
namespace {

// The upper 32 bits of a double, as the style files store the tempo.
std::int32_t UpperWord(double value) {
    return static_cast<std::int32_t>(std::bit_cast<std::uint64_t>(value) >> 32);
}

TEST(ConvertDoubleBits, KnownValuesBothWays) {
    struct Case { const char* name; std::int32_t value; bool toBits; std::int32_t result; };
    // Zero is both the result for tempo 0 and the answer to refused input, so a caller cannot tell
    // them apart. 120.5 differs from 120 in bit 13, above the ignored bits, and finds no entry.
    const Case cases[] = {
        {"120 to bits", 120, true, 0x405E0000},
        {"120 from bits", 0x405E0000, false, 120},
        {"lower 12 bits ignored", 0x405E0FFF, false, 120},
        {"120.5 has no entry", 0x405E2000, false, 0},
        {"1 to bits", 1, true, 0x3FF00000},
        {"300 to bits", 300, true, 0x4072C000},
        {"300 from bits", 0x4072C000, false, 300},
        {"0 to bits", 0, true, 0},
        {"0 from bits", 0, false, 0},
        {"301 refused", 301, true, 0},
        {"-1 refused", -1, true, 0},
        {"most negative to bits", std::numeric_limits<std::int32_t>::min(), true, 0},
        {"most negative from bits", std::numeric_limits<std::int32_t>::min(), false, 0},
        {"above 300 from bits", 0x40730000, false, 0},
        {"negative word", static_cast<std::int32_t>(0xC05E0000u), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertDoubleBits(c.value, c.toBits), c.result);
    }
}

// Whole numbers up to 300 need at most eight fraction bits, so the low 12 bits of the upper word
// are zero and ignoring them loses nothing.
TEST(ConvertDoubleBits, EveryTempoMatchesTheDoubleAndComesBack) {
    for (std::int32_t tempo = 0; tempo <= 300; ++tempo) {
        SCOPED_TRACE(tempo);
        const std::int32_t bits = ConvertDoubleBits(tempo, true);
        EXPECT_EQ(bits, UpperWord(static_cast<double>(tempo)));
        EXPECT_EQ(ConvertDoubleBits(bits, false), tempo);
    }
}

}  // namespace
}  // namespace qv
