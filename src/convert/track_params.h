// The running parameter values of one track while it is converted or coded: the value of
// each controller or sound met last, so that a repeat can be recognised and left out.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// Fields in their fixed order; the groups keep the widths and start values the Technics
// coder and the copy into the style buffer rely on.
struct TrackParaRecord {
    std::array<std::int16_t, 7> Group1{};     // start -1
    std::array<std::int32_t, 2> Group2{};     // start -1
    std::array<std::int16_t, 13> Group3{};    // start -1; values 4 to 8 are the Last... levels
    std::array<std::int16_t, 5> Group4{};     // start 0
    std::int16_t Group5 = 0;                  // start -1
    std::array<std::int16_t, 2> Group6{};     // start 0
    std::uint8_t Group7 = 0;                  // start 2
    std::int32_t Group8 = 0;                  // start 0
    std::int32_t Group9 = 0;                  // kept by the reset
    std::int16_t Group10 = 0;                 // start -1
    std::array<std::uint8_t, 2> Group11{};    // start 0

    // The last value of controller 11, 7, 10, 93 and 91 that went into the track; -1 = none yet.
    std::int16_t& LastExpression() { return Group3[3]; }
    std::int16_t& LastVolume() { return Group3[4]; }
    std::int16_t& LastPan() { return Group3[5]; }
    std::int16_t& LastChorus() { return Group3[6]; }
    std::int16_t& LastReverb() { return Group3[7]; }

    TrackParaRecord();
};

// Gives every field its start value; Group9 keeps what it holds.
void ResetTrackParaRecord(TrackParaRecord& record);

}  // namespace qv
