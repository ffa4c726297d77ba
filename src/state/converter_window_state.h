// What the style converter window shows that the conversion engine, the MIDI file writer
// and the playback helpers read and write: its tempo boxes, the play button last used, the
// chosen banks and its assignment and convert modes. The members keep their values while
// the window is closed and opened again.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct StyleConverterWindowState {
    std::string CtlSrcTempo = "120";   // source tempo box (beats per minute, as text)
    std::string ctlTempo = "120";      // destination tempo box
    std::int16_t mLastPlayIndex = -1;  // 0 to 15 source parts, 16 to 31 destination parts, -1 none,
                                       // 32 destination part changed
    std::uint8_t mFromConvertBank = 0; // chosen source bank
    std::uint8_t mToConvertBank = 0;   // chosen destination bank
    bool mGraphicAssign = false;       // parts assigned one by one; start-up sets it true
    bool mImmediateConvert = false;    // conversion started right after loading: no beep
    std::uint8_t mSrcGroup = 0;        // source group: 0 keyboards, 1 software arrangers
    bool mWsShowGlobals = false;       // a GEM WS source lists its global area
    bool mFromOptionClick = false;     // one-shot: swallow the next Convert click without a press
    bool mStyleLoaded = false;         // a source style is loaded and can be converted
};
extern StyleConverterWindowState StyleConverterWindow;

void ResetStyleConverterWindowState();

}  // namespace qv
