// The reset file played after every stop while "Reset on Stop" is on: for each of the 16
// channels All Notes Off, All Sound Off and Reset All Controllers, then the controllers a
// style sets back to their defaults (volume 100, pan centre, expression 127, pitch bend
// centre). data/system/reset.mid is this file; a test checks that they agree.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// The whole Standard MIDI File: format 0, 192 ticks per quarter, one track.
std::vector<std::uint8_t> BuildResetMidiFile();

}  // namespace qv
