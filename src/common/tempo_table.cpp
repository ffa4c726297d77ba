/*
 * Converts whole tempos from 0 to 300 to and from the upper 32 bits of their double form, using a
 * table built at compile time. One direction indexes the table and shifts the entry up by 12 bits;
 * the other drops those bits and searches the table for the rest.
 */
#include "common/tempo_table.h"

#include <array>

#include "common/bytes.h"

namespace qv {

namespace {

constexpr int kMaxTempo = 300;

// Upper 32 bits of the double-precision form of a whole number n >= 0, shifted right by
// 12: sign 0, the biased exponent in 11 bits, the top 8 bits of the mantissa.
constexpr std::int32_t TempoEntry(int n) {
    if (n <= 0) return 0;
    int exponent = 0;
    while ((n >> (exponent + 1)) != 0) ++exponent;
    // For 120 the exponent is 6 and the remainder 56, which gives the upper word 0x405E0000 and
    // the entry 0x405E0. Tempos up to 300 need at most 8 mantissa bits, so the shift by 12 drops
    // only zeros.
    const std::uint64_t fraction = static_cast<std::uint64_t>(n - (1 << exponent)) << (52 - exponent);
    const std::uint64_t upperWord = (static_cast<std::uint64_t>(1023 + exponent) << 20) | (fraction >> 32);
    return static_cast<std::int32_t>(upperWord >> 12);
}

constexpr std::array<std::int32_t, kMaxTempo + 1> BuildTempoTable() {
    std::array<std::int32_t, kMaxTempo + 1> table{};
    for (int n = 0; n <= kMaxTempo; ++n) table[static_cast<std::size_t>(n)] = TempoEntry(n);
    return table;
}

constexpr std::array<std::int32_t, kMaxTempo + 1> kTempoTable = BuildTempoTable();
static_assert(kTempoTable[0] == 0 && kTempoTable[1] == 0x3FF00 && kTempoTable[2] == 0x40000);
static_assert(kTempoTable[3] == 0x40080 && kTempoTable[100] == 0x40590 && kTempoTable[120] == 0x405E0);
static_assert(kTempoTable[300] == 0x4072C);

}  // namespace

std::int32_t ConvertDoubleBits(std::int32_t value, bool toBits) {
    if (toBits) {
        if (value < 0 || value > kMaxTempo) return 0;
        return static_cast<std::int32_t>(ShiftLeft(kTempoTable[static_cast<std::size_t>(value)], 12));
    }
    const std::int64_t key = ShiftRight(value, 12);
    for (int n = 0; n <= kMaxTempo; ++n)
        if (kTempoTable[static_cast<std::size_t>(n)] == key) return n;
    return 0;
}

}  // namespace qv
