/*
 * Holds the converter's shared globals and returns them, together with the separately kept window
 * state, to their starting values in one call.
 */
#include "state/converter_state.h"

namespace qv {

bool FreestyleNewFormat = false;
std::array<std::uint8_t, 10> SourceTrackTypes{};
std::string FileNameMarker;
std::string PreviousStyleName;
bool ConvertedFromOtherMaker = false;
bool SkipNextConvert = false;
int ConverterWindowLeft = 0;
int ConverterWindowTop = 0;
bool ConverterKnDestination = false;
std::int16_t HighlightSource = -1;
std::int16_t SeparateTracks = 0;

void ResetConverterState() {
    FreestyleNewFormat = false;
    // Also sets mGraphicAssign back to false, so start-up must set it true after this call, not
    // before.
    ResetStyleConverterWindowState();
    SourceTrackTypes.fill(0);
    FileNameMarker.clear();
    PreviousStyleName.clear();
    ConvertedFromOtherMaker = false;
    SkipNextConvert = false;
    ConverterWindowLeft = 0;
    ConverterWindowTop = 0;
    ConverterKnDestination = false;
    HighlightSource = -1;
    SeparateTracks = 0;
}

}  // namespace qv
