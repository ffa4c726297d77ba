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
// The matching sound of the other MS 40/50 sound family of a Solton sound number (bank *
// 128 + program, banks 0 to 3): a bank 0 or 2 sound gives its bank-1 counterpart (plus
// 128), a bank 1 or 3 sound its bank-0 counterpart. octaveShift is 0 and replacementNote -1
// when the sound needs neither; any other number gives -1.
std::int16_t MapSoltonSoundToGm(std::int16_t& sound, std::int16_t& octaveShift, std::int16_t& replacementNote);

}  // namespace qv
