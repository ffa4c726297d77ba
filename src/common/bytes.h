// Byte, word and bit helpers: multi-byte values in byte arrays and in strings that carry
// bytes, in either byte order, byte-range copies, bit operations and small in-place
// arithmetic.
//
// Byte arrays are zero-based and dimensioned 0 to n, with n the length of the data: the
// array's upper bound u is size() - 1 (-1 for an empty array).
//   - The word and long readers and writers check exactly: a 16-bit value at p needs
//     0 <= p and p + 1 <= u, a 32-bit value p + 3 <= u.
//   - The range operations (StringToBytes, CopyBytes, FillBytes, BytesToString) take u as
//     the usable length: they touch elements 0 to u - 1 only, never the one at u.
// A refused call reads or writes nothing and returns 0 (false for the writers). Positions
// and counts are 64-bit so that no argument can overflow the checks; negative positions
// and counts are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

// ---------------------------------------------------------------- values in byte arrays

// b[p] * 256 + b[p+1], 0 to 65535; 0 when p > u - 1.
std::int32_t ReadWordBE(std::span<const std::uint8_t> bytes, std::int64_t pos);
// b[p] + b[p+1] * 256; 0 when p > u - 1.
std::int32_t ReadWordLE(std::span<const std::uint8_t> bytes, std::int64_t pos);
// The four bytes at p, most significant first, with the top bit dropped (31 bits); 0 when p > u - 3.
std::int32_t ReadLongBE(std::span<const std::uint8_t> bytes, std::int64_t pos);
// The four bytes at p, least significant first, with the top bit dropped; 0 when p > u - 3.
std::int32_t ReadLongLE(std::span<const std::uint8_t> bytes, std::int64_t pos);

// b[p] = (value div 256) AND 255, b[p+1] = value AND 255 (truncating division, so -1
// writes 00 FF); false when p > u - 1.
bool WriteWordBE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value);
// b[p] = value AND 255, b[p+1] = (value div 256) AND 255; false when p > u - 1.
bool WriteWordLE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value);
// The value's 32-bit two's-complement pattern, most significant byte first; false when p > u - 3.
bool WriteLongBE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value);
// The same pattern, least significant byte first; false when p > u - 3.
bool WriteLongLE(std::span<std::uint8_t> bytes, std::int64_t pos, std::int32_t value);

// ---------------------------------------------------------------- values in byte strings
// Positions count from 0; L is the string's length.

// Characters p to p + 3 replaced by the value's pattern, most significant first; false when p > L - 4.
bool WriteStrLongBE(std::string& text, std::int64_t pos, std::int32_t value);
// The code (0 to 255) of character p; 0 when p > L - 1.
std::int32_t ReadStrByte(std::string_view text, std::int64_t pos);
// c[p] * 256 + c[p+1]; 0 when p > L - 2.
std::int32_t ReadStrWordBE(std::string_view text, std::int64_t pos);
// c[p] * 2^24 + c[p+1] * 2^16 + c[p+2] * 2^8 + c[p+3] without masking: the 32-bit pattern,
// so a first code of 128 or more gives a negative value (the inverse of WriteStrLongBE);
// 0 when p > L - 4.
std::int32_t ReadStrLongBE(std::string_view text, std::int64_t pos);

// ---------------------------------------------------------------- range operations

// Pads a text shorter than n with blanks to n characters, then writes the codes of its
// characters sourcePos to sourcePos + n - 1 into b[destPos] to b[destPos + n - 1] and
// returns n. Refused (0, nothing written) when destPos + n > u, and also when the padded
// text does not hold sourcePos + n characters.
std::int64_t StringToBytes(std::string_view text, std::span<std::uint8_t> bytes, std::int64_t n,
                           std::int64_t sourcePos = 0, std::int64_t destPos = 0);

// Replaces characters d to d + n - 1 of the destination by characters s to s + n - 1 of
// the source and returns n; refused when s + n exceeds the source's length or d + n the
// destination's.
std::int64_t CopyStringBytes(std::string_view source, std::string& destination, std::int64_t n,
                             std::int64_t sourcePos = 0, std::int64_t destPos = 0);

// Copies n bytes from source[s] to destination[d] and returns n; refused when s + n
// exceeds the source's upper bound or d + n the destination's. Source and destination may
// be the same array: overlapping moves keep their data in both directions.
std::int64_t CopyBytes(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                       std::int64_t n, std::int64_t sourcePos = 0, std::int64_t destPos = 0);

// Sets elements 0 to u - 1 to the value (the element at u keeps its value).
void FillBytes(std::span<std::uint8_t> bytes, std::uint8_t value);

// Writes b[start] to b[start + n - 1] as characters (code = byte value) over the existing
// characters textPos to textPos + n - 1 of the text and returns n; refused (0, nothing
// written) when u < start + n or the text is shorter than textPos + n.
std::int64_t BytesToString(std::span<const std::uint8_t> bytes, std::string& text, std::int64_t n,
                           std::int64_t start = 0, std::int64_t textPos = 0);

// ---------------------------------------------------------------- bits and numbers
// Bit numbers n: ShiftRight, SetBit and ClearBit are meant for 0 to 30; SetBit and ClearBit
// also take 31 (the sign bit) and leave the value unchanged above it.

inline std::uint8_t LowByte(std::int64_t value) { return static_cast<std::uint8_t>(value & 255); }

// value div 2^n, truncating toward zero (-1 shifted by 8 gives 0); 0 for n above 62.
std::int64_t ShiftRight(std::int64_t value, int n);
// value * 2^n as a double, without wrap-around (exact while the product stays below 2^53).
double ShiftLeft(std::int64_t value, int n);
std::int32_t SetBit(std::int32_t value, int n);
std::int32_t ClearBit(std::int32_t value, int n);

// Bit n of the value. A signed 16-bit value answers n = 15 by its sign and n above 15 with
// false; a signed 32-bit value answers n = 31 by its sign; otherwise the truncating
// division decides: ((value div 2^n) AND 1) = 1 (so -3 with n = 1 gives true).
template <typename T>
    requires std::is_integral_v<T>
bool TestBit(T value, int n) {
    const std::int64_t v = static_cast<std::int64_t>(value);
    if constexpr (std::is_same_v<T, std::int16_t>) {
        if (n == 15) return v < 0;
        if (n > 15) return false;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (n == 31) return v < 0;
    }
    if (n < 0 || n > 62) return false;
    return ((v / (std::int64_t{1} << n)) & 1) != 0;
}

namespace bytes_detail {
// Adds to an integer variable with the wrap-around of its own width, never undefined.
template <typename T, typename A>
T WrappedAdd(T var, A amount, bool subtract) {
    using U = std::make_unsigned_t<T>;
    const U a = static_cast<U>(amount);
    return static_cast<T>(subtract ? static_cast<U>(static_cast<U>(var) - a)
                                   : static_cast<U>(static_cast<U>(var) + a));
}
}  // namespace bytes_detail

// In-place counting and adding; the variable keeps its own width (a result that does not
// fit wraps around within that width).
template <typename T, typename A>
    requires std::is_arithmetic_v<T> && std::is_arithmetic_v<A> && (!std::is_same_v<T, bool>) &&
             (std::is_floating_point_v<T> || std::is_integral_v<A>)
void AddTo(T& var, A amount) {
    if constexpr (std::is_floating_point_v<T>) {
        var = static_cast<T>(var + amount);
    } else {
        var = bytes_detail::WrappedAdd(var, amount, false);
    }
}

template <typename T, typename A>
    requires std::is_arithmetic_v<T> && std::is_arithmetic_v<A> && (!std::is_same_v<T, bool>) &&
             (std::is_floating_point_v<T> || std::is_integral_v<A>)
void SubFrom(T& var, A amount) {
    if constexpr (std::is_floating_point_v<T>) {
        var = static_cast<T>(var - amount);
    } else {
        var = bytes_detail::WrappedAdd(var, amount, true);
    }
}

template <typename T>
    requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
void Inc(T& var) { AddTo(var, 1); }

template <typename T>
    requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
void Dec(T& var) { SubFrom(var, 1); }

// The minimum when the value is below it, the maximum when it is above it, else the
// value. Both tests look at the value passed in, the maximum test last: with a minimum
// above the maximum, a value between them gives the maximum.
template <typename T>
    requires std::is_arithmetic_v<T>
T Clamp(T value, std::type_identity_t<T> minimum = 0, std::type_identity_t<T> maximum = 127) {
    T result = value;
    if (value < minimum) result = minimum;
    if (value > maximum) result = maximum;
    return result;
}

inline bool IsEven(std::int64_t value) { return (value & 1) == 0; }
inline bool IsOdd(std::int64_t value) { return (value & 1) == 1; }

template <typename T>
void SwapValues(T& a, T& b) {
    T held = std::move(a);
    a = std::move(b);
    b = std::move(held);
}

}  // namespace qv
