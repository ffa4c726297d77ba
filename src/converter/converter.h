// The style converter window: the state the conversion engine reads.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// The source chosen for model 30 is its six-part format (false: the twelve-part format).
extern bool FreestyleNewFormat;

// ---- Track types of the source style's track slots (index slot mod ImpTrackStride): below
// 3 a drum type, 3 bass, 4 accompaniment; set with the source model's part structure.
extern std::array<std::uint8_t, 16> SourceTrackTypes;
// ---- end of the source track types

void ResetConverterState();

}  // namespace qv
