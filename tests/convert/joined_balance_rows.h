// The rules of destination formats that move the loudness of some notes of a joined track, each
// a named row of the joined-balance count (see joined_balance.h): what the format forces, with
// the rule and field that force it, decided from the note as the conversion saved it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "convert/joined_balance.h"
#include "convert/source_levels.h"
#include "convert/track_lookup.h"
#include "makers/technics/kn_gs.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv::played {

// A KN keyboard plays some of its drum instruments at another strength than a GS kit: the
// conversion raises the velocity of the ones it plays softer (KnDrumVelocity, on every kit below
// the orchestra kit, KN kits 12 and 13 of the newer models), and the player renders a KN drum
// note into GS at the level of its instrument (TechnicsDrumVelocity: the hi-hats louder, some
// cymbals softer, on the kit the track plays). A drum track that joins two channels playing
// different instruments has them moved apart by both. The dB both move the saved note by.
inline std::optional<double> KnDrumLevelOffset(const BalanceNote& n) {
    if (!IsKnDestination(DestinationModel)) return std::nullopt;
    const int index = TracksPerChord > 0 ? n.track % TracksPerChord : n.track;
    if (index < 0 || static_cast<std::size_t>(index) >= TrackTypeDefaults.size() ||
        TrackTypeDefaults[static_cast<std::size_t>(index)] > 1)
        return std::nullopt;
    if ((n.stored.Status & 0xF0) != 0x90 || n.stored.Data2 == 0) return std::nullopt;
    // The track as the player renders it: the start program of its sound, then its own events.
    EventList track;
    MidiEvent start{};
    start.Status = 0xC0;
    const std::int32_t sound = GetTrackSound(DestinationModel, static_cast<std::uint8_t>(n.part), static_cast<std::uint8_t>(n.track));
    start.Data1 = static_cast<std::uint8_t>((sound < 0 ? 0 : sound) & 127);
    track.push_back(start);
    int knKit = start.Data1 - 112;
    for (const MidiEvent& e : StyleTrackEventsOf(n.part, n.track)) {
        track.push_back(e);
        if ((e.Status & 0xF0) == 0xC0 && e.Time <= n.stored.Time) knKit = e.LengthHigh * 128 + e.Data1 - 112;
    }
    const int key = n.stored.Data1, saved = n.stored.Data2;
    double db = 0.0;
    // The conversion's raise: the least velocity it raises to the saved one.
    if (DestinationModel == kKn1000 || (knKit != 12 && knKit != 13)) {
        for (int v = 1; v <= saved; ++v)
            if (KnDrumVelocity(static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(v)) >= saved) {
                db += 40.0 * std::log10(static_cast<double>(saved) / v);
                break;
            }
    }
    const std::int16_t kit = TechnicsDrumTrackGsKit(track, DestinationModel);
    const int rendered = std::max<int>(1, TechnicsDrumVelocity(static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(saved), kit));
    db += 40.0 * std::log10(static_cast<double>(rendered) / saved);
    if (std::abs(db) < 1e-9) return std::nullopt;
    return db;
}

inline std::vector<BalanceRow> JoinedBalanceRows(std::uint8_t destination) {
    std::vector<BalanceRow> rows;
    if (IsKnDestination(destination))
        rows.push_back({"KN drum levels",
                        "a KN keyboard plays some drum instruments at another strength than a GS kit: the conversion "
                        "raises their velocity (KN drum velocity curve below the orchestra kit) and the player renders "
                        "each KN drum note at its instrument's GS level (Technics drum velocity of the note's key and kit)",
                        KnDrumLevelOffset});
    return rows;
}

}  // namespace qv::played
