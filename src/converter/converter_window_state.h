// What the style converter window shows that the MIDI file writer and the playback
// helpers read: its tempo boxes, the play button last used and the chosen banks.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct StyleConverterWindowState {
    std::string CtlSrcTempo = "120";   // source tempo box (beats per minute, as text)
    std::string ctlTempo = "120";      // destination tempo box
    std::int16_t mLastPlayIndex = -1;  // 0 to 15 source parts, 16 to 31 destination parts, -1 none
    std::uint8_t mFromConvertBank = 0; // chosen source bank
    std::uint8_t mToConvertBank = 0;   // chosen destination bank
};
extern StyleConverterWindowState StyleConverterWindow;

void ResetStyleConverterWindowState();

}  // namespace qv
