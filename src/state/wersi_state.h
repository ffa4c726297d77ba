// What the Wersi module shares with the conversion pipeline: the fill-length state of a
// Pegasus2 style (the .STE reader sets it from a file's marker, the conversion from the two
// fills it wrote) and the decoded-event counters of the Wersi part readers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace qv {

// True once the two fills of a Pegasus2 style are known to differ in length.
extern bool FillLengthsDiffer;
// Length of the shorter fill in ticks and its part number (2 or 3).
extern std::int32_t ShortFillTicks;
extern std::uint8_t ShortFillPart;

// Events per track key (part x 64 + chord group x 8 + track), keys 0 to 640.
inline constexpr std::size_t kWersiTrackKeys = 641;
extern std::array<std::int32_t, kWersiTrackKeys> TrackKeyEventCounts;

// What the Open Art System destination asks of the windows: the style panel's box of the
// two sound sets ("XG" 0, "Wersi" 1) shown with the set in use selected. Installed by the
// window layer.
struct WersiWindowHooks {
    std::function<void(std::uint8_t mode)> ShowOasModeBox;
};
extern WersiWindowHooks WersiHooks;

void ResetWersiState();

}  // namespace qv
