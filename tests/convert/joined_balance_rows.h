// The rules of destination formats that move the loudness of some notes of a joined track, each
// a named row of the joined-balance count (see joined_balance.h): what the format forces, with
// the rule and field that force it, decided from the note as the conversion saved it.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "convert/joined_balance.h"
#include "convert/source_levels.h"
#include "makers/korg/korg.h"
#include "model/memory_manager.h"

namespace qv::played {

namespace korg_rows {

// The Korg program a saved note of a track of the style in memory plays: the last program
// change in front of it, else the track's start sound (its header). -1 where the note is not found.
inline int KorgProgramAt(const BalanceNote& note) {
    if (!StyleHeaders.Contains(note.part, note.track)) return -1;
    const TrackHeader& h = StyleHeaders(note.part, note.track);
    int program = h.Sound;
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= StyleEvents.size() || IsEndMarker(StyleEvents[at])) break;
        const MidiEvent& e = StyleEvents[at];
        if ((e.Status & 0xF0) == 0xC0) program = e.Data1;
        if (e.Time == note.stored.Time && e.Status == note.stored.Status && e.Data1 == note.stored.Data1 &&
            e.Data2 == note.stored.Data2)
            return program & 127;
    }
    return -1;
}

}  // namespace korg_rows

inline std::vector<BalanceRow> JoinedBalanceRows(std::uint8_t destination) {
    std::vector<BalanceRow> rows;
    if (destination >= 11 && destination <= 13) {
        // The Korg keyboards play their sounds at other strengths than a GS module: the
        // conversion scales a note's velocity by the factor of the Korg program the track
        // plays at it (KorgSoundVelocityFactor, from the program change in force, the track's
        // program byte). Where a joined track changes its program between the passages of its
        // channels, the channels' notes are scaled by their sounds' factors.
        rows.push_back({"Korg sound velocity factor",
                        "the keyboard plays each program at its own strength: a note's velocity is scaled by the factor of "
                        "the program in force on its track (program change / track program byte)",
                        [](const BalanceNote& note) -> std::optional<double> {
                            if (note.track < 2) return std::nullopt;   // the drum tracks: by key
                            const int program = korg_rows::KorgProgramAt(note);
                            if (program < 0) return std::nullopt;
                            const int factor = KorgSoundVelocityFactor(program);
                            if (factor == 10) return std::nullopt;
                            return 40.0 * std::log10(factor / 10.0);
                        }});
    }
    return rows;
}

}  // namespace qv::played
