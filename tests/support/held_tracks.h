// Which tracks of the style in memory hold events, per part of the destination and track slot:
// what tests of a save compare before and after it, and against a load of the saved file.
#pragma once

#include <vector>

#include "model/buffers.h"
#include "state/program_state.h"

namespace qv::testing {

using Holdings = std::vector<std::vector<bool>>;

inline Holdings HeldTracks() {
    const int slotCount = ChordGroups * TracksPerChord;
    Holdings held(static_cast<std::size_t>(DestinationPartCount), std::vector<bool>(static_cast<std::size_t>(slotCount)));
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int t = 0; t < slotCount; ++t)
            held[static_cast<std::size_t>(p)][static_cast<std::size_t>(t)] =
                StyleHeaders.Contains(p, t) && StyleHeaders(p, t).EventCount >= 2;
    return held;
}

}  // namespace qv::testing
