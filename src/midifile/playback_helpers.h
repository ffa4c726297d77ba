// Helpers of style playback: the time signature and bar length of a part, and which
// track and chord-group controls of the Play Style window have something to play.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// Sets DestinationTimeSignature and BarTicks for a part: on the KN1000 to KN5000 (models
// 1 to 5) from the time-signature code in row 12 of the part's column of the composer
// parameters; every model then gets the beat count (numerator - 1) and BarTicks. A
// record that gives no bar length (numerator or denominator 0) leaves BarTicks as it is.
void SetPartTimeSignature(std::uint8_t model, std::uint8_t part);

// The Enabled states of the Play Style window's track check boxes (ctlTrack) and
// chord-group buttons (ctlHarm); the window shows them.
struct PlayStyleControls {
    std::array<bool, 8> ctlTrack{};
    std::array<bool, 8> ctlHarm{};
};

// Brings the controls in line with the part about to be played (-1 = all parts). Boxes
// from the track count on, and boxes of tracks that no part holds when all parts play,
// keep their state.
void UpdatePlayStyleTrackChecks(std::int16_t part, PlayStyleControls& controls);

}  // namespace qv
