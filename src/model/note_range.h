// Moving notes by octaves into a range of keys.
#pragma once

#include <cstdint>

namespace qv {

// Moves the note up by octaves while it lies below the lower limit (never past 127), then
// down by octaves while it lies above the upper limit and above 11. The caller's note
// holds the result too.
std::uint8_t FoldNoteIntoRange(std::uint8_t lowerLimit, std::uint8_t upperLimit, std::uint8_t& note);

}  // namespace qv
