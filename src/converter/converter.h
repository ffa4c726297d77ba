// The style converter window: the state the conversion engine reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

// The source chosen for model 30 is its six-part format (false: the twelve-part format).
extern bool FreestyleNewFormat;

// ---- The converter window's members that a conversion reads and writes.
struct StyleConverterState {
    std::uint8_t mFromConvertBank = 0;     // source bank chosen (KN2000 to KN5000 sources)
    std::uint8_t mToConvertBank = 0;       // destination bank converted into
    bool mGraphicAssign = false;           // parts assigned one by one; start-up sets it true
    bool mImmediateConvert = false;        // conversion started right after loading: no beep
    std::string CtlSrcTempo = "120";       // text of the source tempo box (beats per minute)
    std::string ctlTempo = "120";          // text of the destination tempo box
    std::int16_t mLastPlayIndex = -1;      // play button last used, -1 none
};
extern StyleConverterState StyleConverterWindow;
// One track type per source track position 0 to 9 (0 drums, 1 and 2 second rhythm,
// 3 bass, 4 other accompaniment), set when the source model is chosen.
extern std::array<std::uint8_t, 10> SourceTrackTypes;
// ---- end of the converter window's members

void ResetConverterState();

}  // namespace qv
