// Solton sounds in General MIDI terms.
#pragma once

#include <cstdint>

namespace qv {

// The General MIDI program (0 to 127) of a Solton sound number (bank * 128 + program,
// banks 0 to 3), plus 128 for the banks 0 and 2. octaveShift is 0 and replacementNote -1
// when the sound needs neither. Until the Solton sound table is loaded here, every sound
// maps to the program of its own number.
std::int16_t MapSoltonSoundToGm(std::int16_t& sound, std::int16_t& octaveShift, std::int16_t& replacementNote);

}  // namespace qv
