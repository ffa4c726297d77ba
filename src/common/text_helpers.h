// Number and text helpers: byte copies between buffers and the composer parameter table,
// texts in that table, centred and mixed-case names, the length of a closed list, and a
// short pause.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/program_state.h"

namespace qv {

// table(slot, start + i) = source[sourcePos + i] for i = 0 to count - 1. Every element
// must exist, in the source and in the table: otherwise nothing is copied and the result
// is false (true after a copy, also of count 0).
bool CopyBytesToParaTable(std::span<const std::uint8_t> source, std::int64_t sourcePos, ByteTable2D& table,
                          std::uint8_t slot, std::int64_t start, std::int64_t count);

// destination[destPos + i] = table(slot, start + i) for i = 0 to count - 1; all or nothing
// as above.
bool CopyParaTableToBytes(const ByteTable2D& table, std::uint8_t slot, std::int64_t start,
                          std::span<std::uint8_t> destination, std::int64_t destPos, std::int64_t count);

// A text of n characters read from ComposerParaTable(slot, start + i); a position outside
// the table reads as a blank. Empty for n <= 0.
std::string ReadParaTableText(std::uint8_t slot, std::int64_t start, std::int64_t n);

// Writes the first n character codes of the text, padded with blanks to n characters, to
// ComposerParaTable(slot, start + i) and returns n; without n the whole text. When any of
// the n positions lies outside the table nothing is written and the result is 0.
std::int64_t WriteParaTableText(std::string_view text, std::uint8_t slot, std::int64_t start, std::int64_t n);
std::int64_t WriteParaTableText(std::string_view text, std::uint8_t slot, std::int64_t start);

// The text, trimmed of blanks, centred in a field of the given width (an odd remainder
// leaves the extra blank at the end); a longer text gives its first width characters, an
// empty one the empty string. The caller's text is left trimmed.
std::string CenterText(std::string& text, int width);

// An upper-case name in mixed case: "_" becomes a blank; the first capital of the text,
// every capital after a blank and the first capital after "/", "*" or "&" stay capitals,
// every other capital A to Z is lowered. A name holding any lower-case letter a to z comes
// back exactly as passed in.
std::string ProperCaseName(std::string_view text);

// The index of the first empty entry; the last index when none is empty; -1 for a list
// without entries.
std::int16_t CountElements(std::span<const std::string> list);

// Field index (0 first) of program text record number, whose fields are parted by "|": the
// captions of one window in one record. The English fallback where the record is missing or
// the field is absent or empty.
std::string ProgramTextField(int number, int index, std::string_view fallback);
// The same field with its place holders %1 to %9 replaced by the values in order (a
// language's text may leave a value out, or name them in another order).
std::string FilledProgramTextField(int number, int index, std::string_view fallback, const std::vector<std::string>& values);
// Replaces the place holders %1 to %9 of text by the values, in one pass: a value that holds
// "%2" itself stays as it is.
std::string FillPlaceHolders(const std::string& text, const std::vector<std::string>& values);

// Pauses the calling thread for count x 20 milliseconds (count 1 to 1638; a larger count
// pauses as 1638, a count below 1 not at all). No window events are processed meanwhile.
void Wait(std::int16_t count);

}  // namespace qv
