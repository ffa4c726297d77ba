// Procedures of the makers and the sequencer controller that the renderer and the style
// model call by name. Each is defined in the folder named above it; lower code sees only
// these declarations.
#pragma once

#include <cstdint>

namespace qv {

// ---- Yamaha SFF (makers/yamaha): the CASM rules and the sound translation of a part played.
void ApplyCasmToPlayPart(std::uint8_t workPart, std::uint8_t stylePart, std::uint8_t chordType, std::uint8_t trackRow,
                         std::uint8_t key);
bool IsSffTrackAudible(std::uint8_t part, std::uint8_t chordType, std::uint8_t track, std::uint8_t key);
std::int32_t TranslatePsrSound(std::int32_t& gsKey, std::int16_t& transposition, bool useXg);

// ---- Solton and Ketron (makers/solton).
// The General MIDI program (0 to 127) of a Solton sound number (bank * 128 + program,
// banks 0 to 3), plus 128 for the banks 0 and 2. octaveShift is 0 and replacementNote -1
// when the sound needs neither. Until the Solton sound table is loaded, every sound
// maps to the program of its own number.
std::int16_t MapSoltonSoundToGm(std::int16_t& sound, std::int16_t& octaveShift, std::int16_t& replacementNote);

}  // namespace qv
