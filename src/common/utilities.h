// Small shared utilities: event comparison, block moves in memory, number lists in text
// files, fuzzy name comparison, the exponent of a power of two and doubled ampersands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "state/records.h"

namespace qv {

// True when both events agree in Time, LengthLow, Status, Data1 and Data2 (LengthHigh and
// the spare byte are not compared).
bool EventsAreEqual(const MidiEvent& a, const MidiEvent& b);

// Moves count bytes inside one block of memory from byte offset source to byte offset
// destination; overlapping or touching ranges are moved correctly. Nothing moves and the
// result is false when either range does not lie inside the block.
bool MoveMemoryBlock(std::span<std::byte> block, std::int64_t source, std::int64_t destination,
                     std::int64_t count);

// The same inside an array of plain records (event records, say); offsets and count are
// still in bytes.
template <typename T>
    requires std::is_trivially_copyable_v<T> && (!std::is_const_v<T>)
bool MoveMemoryBlock(std::span<T> records, std::int64_t source, std::int64_t destination, std::int64_t count) {
    return MoveMemoryBlock(std::as_writable_bytes(records), source, destination, count);
}
template <typename T>
    requires std::is_trivially_copyable_v<T>
bool MoveMemoryBlock(std::vector<T>& records, std::int64_t source, std::int64_t destination, std::int64_t count) {
    return MoveMemoryBlock(std::span<T>(records), source, destination, count);
}

// Moves all bytes of the source to the start of the destination, which may overlap it;
// false (nothing moved) when the destination is shorter than the source.
bool MoveMemoryBlock(std::span<const std::byte> source, std::span<std::byte> destination);

// Reads one section of a list file whose header starts at startPos (counted from 0): the
// values begin after the first CR LF at or after startPos and are separated by ";" or CR
// LF in any mix; the first item that does not read as a number (an empty line, the next
// header) ends the list, and so does the end of the text. Each value, rounded half to
// even, is stored as a byte at values[0], values[1], ...; the array grows by 256 entries
// whenever fewer than 11 entries are left, and entries after the last stored value keep
// their contents. A value outside 0 to 255 shows the message "Overflow" and gives false;
// otherwise the result is true.
bool ParseNumberList(std::string_view text, std::int64_t startPos, std::vector<std::uint8_t>& values);

// Fuzzy comparison of sound and style names, without regard to case: true when one
// contains the other, or when enough characters of one are found in the other in order.
// An empty name is never similar.
bool NamesAreSimilar(std::string_view a, std::string_view b);

// The smallest k >= 0 with 2^k >= n; -1 when n <= 0.
std::int16_t CeilLog2(std::int16_t n);

// Replaces "&&" by "&" until none is left, so every run of ampersands becomes one; the
// caller's text receives the result as well.
std::string UnescapeAmpersands(std::string& text);

}  // namespace qv
