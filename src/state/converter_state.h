// The style converter window: the state the conversion engine reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "state/converter_window_state.h"

namespace qv {

// The source chosen for model 30 is its six-part format (false: the twelve-part format).
extern bool FreestyleNewFormat;

// ---- The converter window's members that a conversion reads and writes: StyleConverterWindow
// (converter_window_state.h).
// One track type per source track position 0 to 9 (0 drums, 1 and 2 second rhythm,
// 3 bass, 4 other accompaniment), set when the source model is chosen.
extern std::array<std::uint8_t, 10> SourceTrackTypes;
// ---- end of the converter window's members

// ---- Values of the converter window that other subsystems read.
extern std::string FileNameMarker;         // marker of the source model for converted names ("*K5")
// SffSourceNaming (an SFF source is being set up: names follow its layout) is Yamaha state.
extern std::string PreviousStyleName;      // name of the source just loaded, kept for the conversion
extern bool ConvertedFromOtherMaker;       // the Technics destination style came from another maker
extern bool SkipNextConvert;               // a Korg source swallows the next Convert once
extern int ConverterWindowLeft;            // twips, where the window last closed
extern int ConverterWindowTop;
extern bool ConverterKnDestination;        // set up last for a Technics destination
extern std::int16_t HighlightSource;       // source part code whose rows are highlighted, -1 none
extern std::int16_t SeparateTracks;        // option: Roland E-600/500/300 tracks kept apart
// ---- end of the converter window's values

void ResetConverterState();

}  // namespace qv
