#include "model/note_range.h"

namespace qv {

std::uint8_t FoldNoteIntoRange(std::uint8_t lowerLimit, std::uint8_t upperLimit, std::uint8_t& note) {
    int n = note;
    // A lower limit near the top of the keyboard must not push a note past 127 (and, as a
    // byte, round again to the bottom).
    while (n < lowerLimit && n + 12 <= 127) n += 12;
    while (n > upperLimit && n > 11) n -= 12;
    note = static_cast<std::uint8_t>(n);
    return note;
}

}  // namespace qv
