// The rules of destination formats that move the loudness of some notes of a joined track, each
// a named row of the joined-balance count (see joined_balance.h): what the format forces, with
// the rule and field that force it, decided from the note as the conversion saved it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "convert/joined_balance.h"
#include "convert/track_lookup.h"
#include "makers/gem/gem.h"
#include "state/program_state.h"

namespace qv::played {

// The GEM sound a note of a saved GEM style track plays: the track's own program change last
// before it, else the sound of the track's header.
inline std::int32_t GemSoundOfNote(const BalanceNote& n) {
    const std::int32_t start = GetTrackSound(DestinationModel, static_cast<std::uint8_t>(n.part), static_cast<std::uint8_t>(n.track));
    std::int32_t sound = start < 0 ? 0 : (start & 127) + 128 * ((start / 128) & 127);
    for (const MidiEvent& e : StyleTrackEventsOf(n.part, n.track)) {
        if ((e.Status & 0xF0) == 0x90 && e.Time == n.stored.Time && e.Status == n.stored.Status && e.Data1 == n.stored.Data1 &&
            e.Data2 == n.stored.Data2)
            break;
        if ((e.Status & 0xF0) == 0xC0) sound = e.Data2 * 128 + e.Data1;
    }
    return sound;
}

inline std::vector<BalanceRow> JoinedBalanceRows(std::uint8_t destination) {
    std::vector<BalanceRow> rows;
    if (destination >= 16 && destination <= 19) {
        // The GEM conversion writes the notes of its harmonica and string sounds (those of GS 22,
        // 44, 48, 49 and the string sounds of GS banks 16 and 24) at 7/10 of their velocity: the
        // keyboard plays these sounds louder than the others.
        rows.push_back({"GEM harmonica and strings at 7/10",
                        "the GEM keyboard plays the sounds of GS 22, 44, 48, 49, 16/31 and 24/24 louder: the conversion "
                        "writes their notes (the track's program in force at the note) at 7/10 of their velocity",
                        [](const BalanceNote& n) -> std::optional<double> {
                            if (static_cast<std::size_t>(n.track) < TrackTypeDefaults.size() &&
                                TrackTypeDefaults[static_cast<std::size_t>(n.track)] < 3)
                                return std::nullopt;
                            if (IsLouderGemSound(GemSoundOfNote(n))) return 40.0 * std::log10(0.7);
                            return std::nullopt;
                        }});
    }
    return rows;
}

}  // namespace qv::played
