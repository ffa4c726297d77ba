// The style converter window: the state the conversion engine reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "converter/converter_window_state.h"

namespace qv {

// The source chosen for model 30 is its six-part format (false: the twelve-part format).
extern bool FreestyleNewFormat;

// ---- The converter window's members that a conversion reads and writes: StyleConverterWindow
// (converter_window_state.h).
// One track type per source track position 0 to 9 (0 drums, 1 and 2 second rhythm,
// 3 bass, 4 other accompaniment), set when the source model is chosen.
extern std::array<std::uint8_t, 10> SourceTrackTypes;
// ---- end of the converter window's members

void ResetConverterState();

}  // namespace qv
