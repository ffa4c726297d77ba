/*
 * Moves 16-bit and 32-bit values and runs of bytes between integers, byte arrays and strings, and
 * adds a few bit operations. The functions that take a position pass it through one of three range
 * checks before they touch data, so a refused call leaves its target as it was. The checks
 * subtract from the length instead of adding to the position, which keeps huge arguments from
 * overflowing. Values are built by arithmetic and shifts, so the host's byte order does not
 * matter.
 */
#include "common/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

// The array's upper bound: -1 for an empty array.
std::int64_t UpperBound(std::size_t size) { return static_cast<std::int64_t>(size) - 1; }

// Whether width bytes from pos lie inside elements 0 to u (the exact check of the value
// readers and writers).
bool FitsExactly(std::size_t size, std::int64_t pos, std::int64_t width) {
    // With 10 bytes the upper bound is 9, so a 4-byte value may start at 6 at the latest. An empty
    // array has bound -1 and refuses every position.
    return pos >= 0 && pos <= UpperBound(size) - (width - 1);
}

// Whether n elements from pos lie inside elements 0 to u - 1 (the check of the range
// operations, which take the upper bound as the usable length).
bool FitsRange(std::size_t size, std::int64_t pos, std::int64_t n) {
    // With 10 elements, n = 9 at position 0 fits and n = 10 is refused. An empty array refuses
    // even n = 0, as 0 exceeds its bound of -1.
    return pos >= 0 && n >= 0 && n <= UpperBound(size) && pos <= UpperBound(size) - n;
}

// Whether n characters from pos lie inside a text of the given length.
bool FitsText(std::size_t length, std::int64_t pos, std::int64_t n) {
    // Unlike the array range check, this one lets the last character be used: length 10 and n = 4
    // allow positions up to 6.
    const auto len = static_cast<std::int64_t>(length);
    return pos >= 0 && n >= 0 && n <= len && pos <= len - n;
}

// Call it only after a check has refused negative positions; -1 would turn into a huge index.
std::size_t At(std::int64_t pos) { return static_cast<std::size_t>(pos); }

// Plain char may be signed: without the cast a code of 200 could enter the sums as -56.
std::uint8_t Code(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace

std::int32_t ReadWordBE(std::span<const std::uint8_t> bytes, std::int64_t pos) {
    if (!FitsExactly(bytes.size(), pos, 2)) return 0;
    return bytes[At(pos)] * 256 + bytes[At(pos) + 1];
}

std::int32_t ReadWordLE(std::span<const std::uint8_t> bytes, std::int64_t pos) {
    if (!FitsExactly(bytes.size(), pos, 2)) return 0;
    return bytes[At(pos)] + bytes[At(pos) + 1] * 256;
}

std::int32_t ReadLongBE(std::span<const std::uint8_t> bytes, std::int64_t pos) {
    if (!FitsExactly(bytes.size(), pos, 4)) return 0;
    const std::size_t p = At(pos);
    // The mask keeps the result from being negative: FF FF FF FF reads as 2147483647, so a
    // negative number stored by WriteLongBE does not come back unchanged.
    return static_cast<std::int32_t>((std::uint32_t{bytes[p] & 0x7Fu} << 24) | (std::uint32_t{bytes[p + 1]} << 16) |
                                     (std::uint32_t{bytes[p + 2]} << 8) | bytes[p + 3]);
}

std::int32_t ReadLongLE(std::span<const std::uint8_t> bytes, std::int64_t pos) {
    if (!FitsExactly(bytes.size(), pos, 4)) return 0;
    const std::size_t p = At(pos);
    // The mask falls on the last byte here, the most significant one: 01 02 00 00 gives 1 + 512 =
    // 513.
    return static_cast<std::int32_t>((std::uint32_t{bytes[p + 3] & 0x7Fu} << 24) |
                                     (std::uint32_t{bytes[p + 2]} << 16) | (std::uint32_t{bytes[p + 1]} << 8) |
                                     bytes[p]);
}

bool WriteWordBE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value) {
    if (!FitsExactly(bytes.size(), pos, 2)) return false;
    // 300 is written as 01 2C. Higher bits are dropped without refusal, so 65537 is written as 00
    // 01.
    bytes[At(pos)] = LowByte(value / 256);
    bytes[At(pos) + 1] = LowByte(value);
    return true;
}

bool WriteWordLE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value) {
    if (!FitsExactly(bytes.size(), pos, 2)) return false;
    bytes[At(pos)] = LowByte(value);
    bytes[At(pos) + 1] = LowByte(value / 256);
    return true;
}

bool WriteLongBE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value) {
    if (!FitsExactly(bytes.size(), pos, 4)) return false;
    // The unsigned pattern makes the shifts plain bit moves for negative values too: -2 is written
    // as FF FF FF FE.
    const auto pattern = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[At(pos) + i] = static_cast<std::uint8_t>(pattern >> (24 - 8 * i));
    return true;
}

bool WriteLongLE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value) {
    if (!FitsExactly(bytes.size(), pos, 4)) return false;
    const auto pattern = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[At(pos) + i] = static_cast<std::uint8_t>(pattern >> (8 * i));
    return true;
}

bool WriteStrLongBE(std::string& text, std::int64_t pos, std::int32_t value) {
    // The text is overwritten in place and never grows, so it must already hold four characters
    // from pos.
    if (!FitsText(text.size(), pos, 4)) return false;
    const auto pattern = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        text[At(pos) + i] = static_cast<char>(static_cast<std::uint8_t>(pattern >> (24 - 8 * i)));
    return true;
}

std::int32_t ReadStrByte(std::string_view text, std::int64_t pos) {
    // A refused read and a character of code 0 both give 0; a caller that must tell them apart has
    // to check the length itself.
    if (!FitsText(text.size(), pos, 1)) return 0;
    return Code(text[At(pos)]);
}

std::int32_t ReadStrWordBE(std::string_view text, std::int64_t pos) {
    if (!FitsText(text.size(), pos, 2)) return 0;
    return Code(text[At(pos)]) * 256 + Code(text[At(pos) + 1]);
}

std::int32_t ReadStrLongBE(std::string_view text, std::int64_t pos) {
    if (!FitsText(text.size(), pos, 4)) return 0;
    std::uint32_t pattern = 0;
    // Gathered unsigned so that a high first code cannot overflow; FF FF FF FE becomes -2 in the
    // final cast.
    for (std::size_t i = 0; i < 4; ++i) pattern = (pattern << 8) | Code(text[At(pos) + i]);
    return static_cast<std::int32_t>(pattern);
}

std::int64_t StringToBytes(std::string_view text, std::span<std::uint8_t> bytes, std::int64_t n,
                           std::int64_t sourcePos, std::int64_t destPos) {
    // This check comes first because it also refuses a negative n, which the arithmetic below
    // relies on.
    if (!FitsRange(bytes.size(), destPos, n)) return 0;
    // After padding to n the text holds max(length, n) characters.
    const auto padded = std::max(static_cast<std::int64_t>(text.size()), n);
    // "AB" with n = 4 counts as 4 characters, so only sourcePos 0 passes and 65 66 32 32 is
    // written. A text of 6 with n = 4 allows sourcePos up to 2.
    if (sourcePos < 0 || sourcePos > padded - n) return 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t from = sourcePos + i;
        // Blanks are supplied as the loop runs past the real text, so no padded copy is built.
        bytes[At(destPos + i)] = from < static_cast<std::int64_t>(text.size()) ? Code(text[At(from)]) : 32;
    }
    return n;
}

std::int64_t CopyStringBytes(std::string_view source, std::string& destination, std::int64_t n,
                             std::int64_t sourcePos, std::int64_t destPos) {
    if (!FitsText(source.size(), sourcePos, n) || !FitsText(destination.size(), destPos, n)) return 0;
    // The source may view the destination itself: move, do not copy blindly.
    if (n > 0) std::memmove(destination.data() + destPos, source.data() + sourcePos, At(n));
    return n;
}

std::int64_t CopyBytes(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                       std::int64_t n, std::int64_t sourcePos, std::int64_t destPos) {
    // Both arrays need at least one element beyond the copied range: moving 9 bytes from position
    // 0 takes 10 elements on each side.
    if (!FitsRange(source.size(), sourcePos, n) || !FitsRange(destination.size(), destPos, n)) return 0;
    // Within one array a move toward higher positions runs backwards and any other runs
    // forwards, so overlapping ranges keep their data either way: what memmove does.
    if (n > 0) std::memmove(destination.data() + destPos, source.data() + sourcePos, At(n));
    return n;
}

void FillBytes(std::span<std::uint8_t> bytes, std::uint8_t value) {
    // The size test also keeps size() - 1 from wrapping round to a huge length for an empty array.
    if (bytes.size() > 1) std::memset(bytes.data(), value, bytes.size() - 1);
}

std::int64_t BytesToString(std::span<const std::uint8_t> bytes, std::string& text, std::int64_t n,
                           std::int64_t start, std::int64_t textPos) {
    if (!FitsRange(bytes.size(), start, n) || !FitsText(text.size(), textPos, n)) return 0;
    for (std::int64_t i = 0; i < n; ++i) text[At(textPos + i)] = static_cast<char>(bytes[At(start + i)]);
    return n;
}

std::int64_t ShiftRight(std::int64_t value, int n) {
    // A negative count leaves the value unchanged, while one above 62 gives 0, since 2^63 does not
    // fit the signed divisor.
    if (n < 0) return value;
    if (n > 62) return 0;
    // Division instead of >> gives the rounding toward zero: -300 by 8 bits is -1, where >> would
    // give -2.
    return value / (std::int64_t{1} << n);
}

// A negative n divides and keeps the fraction: 3 with n = -1 gives 1.5.
double ShiftLeft(std::int64_t value, int n) { return std::ldexp(static_cast<double>(value), n); }

std::int32_t SetBit(std::int32_t value, int n) {
    if (n < 0 || n > 31) return value;
    // Done unsigned so that bit 31 can be set as well: 0 with n = 31 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) | (std::uint32_t{1} << n));
}

std::int32_t ClearBit(std::int32_t value, int n) {
    if (n < 0 || n > 31) return value;
    // Clearing bit 31 removes the sign: -1 becomes 2147483647.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) & ~(std::uint32_t{1} << n));
}

}  // namespace qv
