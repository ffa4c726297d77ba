/*
 * Holds the Wersi state shared with the conversion; the reset clears the values but leaves the
 * installed WersiHooks in place.
 */
#include "state/wersi_state.h"

namespace qv {

bool FillLengthsDiffer = false;
std::int32_t ShortFillTicks = 0;
std::uint8_t ShortFillPart = 0;
std::array<std::int32_t, kWersiTrackKeys> TrackKeyEventCounts{};
WersiWindowHooks WersiHooks;

void ResetWersiState() {
    FillLengthsDiffer = false;
    ShortFillTicks = 0;
    ShortFillPart = 0;
    TrackKeyEventCounts.fill(0);
}

}  // namespace qv
