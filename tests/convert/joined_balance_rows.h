// The rules of destination formats that move the loudness of some notes of a joined track, each
// a named row of the joined-balance count (see joined_balance.h): what the format forces, with
// the rule and field that force it, decided from the note as the conversion saved it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "convert/joined_balance.h"
#include "convert/source_levels.h"
#include "convert/track_lookup.h"
#include "makers/korg/korg.h"
#include "model/memory_manager.h"
#include "makers/gem/gem.h"
#include "makers/solton/solton.h"
#include "makers/technics/kn_gs.h"
#include "makers/technics/technics.h"
#include "state/module_calls.h"
#include "state/program_state.h"
#include "makers/wersi/wersi.h"

namespace qv::played {

// A KN keyboard plays some of its drum instruments at another strength than a GS kit: the
// conversion raises the velocity of the ones it plays softer (KnDrumVelocity, on every KN kit but
// the orchestra and SFX kits 12 and 13 of the newer models: by the KN kit, whatever GS kit went
// there, a GS orchestra kit on a KN1000 too), and the player renders a KN drum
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

// The sound a saved note of a track plays: the track's last program change in front of the note
// (bank x 128 + program, as the file keeps them), else `start` (the sound of the track's header).
inline std::int32_t SoundInForceAt(const BalanceNote& note, std::int32_t start) {
    std::int32_t sound = start;
    for (const MidiEvent& e : StyleTrackEventsOf(note.part, note.track)) {
        if (e.Time > note.stored.Time) break;
        if (e.Time == note.stored.Time && e.Status == note.stored.Status && e.Data1 == note.stored.Data1 &&
            e.Data2 == note.stored.Data2)
            break;
        if ((e.Status & 0xF0) == 0xC0) sound = e.Data2 * 128 + e.Data1;
    }
    return sound;
}

// The Pegasus sound (bank x 128 + program as the file keeps it) a saved note of a track plays:
// the track's last program change in front of the note, else the sound of the track's header.
inline std::int32_t PegasusSoundAt(const BalanceNote& note) {
    std::int32_t sound = -1;
    if (StyleHeaders.Contains(note.part, note.track)) {
        const TrackHeader& h = StyleHeaders(note.part, note.track);
        if (h.Sound >= 0 && h.BankSelectMsb >= 0) sound = h.BankSelectMsb * 128 + (h.Sound & 127);
    }
    return SoundInForceAt(note, sound);
}

// The GS sound (program + 128 x bank) whose notes the conversion gave a Pegasus sound: the
// lowest GS program of bank 0 that the conversion maps to it, else the first GS variation that
// it maps there (MapGmSoundToWersi); none for a Pegasus sound no GS sound maps to.
inline std::optional<std::int32_t> GsSoundOfPegasusSound(std::int32_t pegasus) {
    static const std::map<std::int32_t, std::int32_t> gsOf = [] {
        std::map<std::int32_t, std::int32_t> of;
        for (std::int32_t bank = 0; bank < 128; ++bank)
            for (std::int32_t program = 0; program < 128; ++program) {
                std::int16_t shift = 0;
                of.emplace(MapGmSoundToWersi(bank * 128 + program, shift), bank * 128 + program);
            }
        return of;
    }();
    const auto found = gsOf.find(pegasus);
    if (found == gsOf.end()) return std::nullopt;
    return found->second;
}

// The GS kit of a Pegasus kit as the conversion chose it (MapGsKitToWersi); the Pegasus
// standard kit 512 is the GS brush kit 40 where the note's GS key went to that kit's brush keys.
inline std::int32_t GsKitOfPegasusKit(std::int32_t kit, const BalanceNote& note) {
    switch (kit) {
        case 513: return 16;
        case 514: return 24;
        case 515: return 25;
        case 516: return 32;
        case 644: return 48;
        case 645: return 56;
        default: break;
    }
    const int key = note.sourceKey;
    if (key >= 38 && key <= 40 && note.stored.Data1 != key &&
        note.stored.Data1 == MapGsDrumNoteToWersi(static_cast<std::uint8_t>(key), 40))
        return 40;
    return 0;
}

inline std::optional<double> VelocityMoveDb(int from, int to) {
    if (from <= 0 || to == from) return std::nullopt;
    return 40.0 * std::log10(static_cast<double>(std::max(to, 1)) / from);
}

// The GEM sound a note of a saved GEM style track plays: the track's own program change last
// before it, else the sound of the track's header.
inline std::int32_t GemSoundOfNote(const BalanceNote& n) {
    const std::int32_t start = GetTrackSound(DestinationModel, static_cast<std::uint8_t>(n.part), static_cast<std::uint8_t>(n.track));
    return SoundInForceAt(n, start < 0 ? 0 : (start & 127) + 128 * ((start / 128) & 127));
}

// The Korg program a saved note of a track of the style in memory plays: the last program
// change in front of it, else the track's start sound (its header). -1 where the track has none.
inline int KorgProgramAt(const BalanceNote& note) {
    if (!StyleHeaders.Contains(note.part, note.track)) return -1;
    return SoundInForceAt(note, StyleHeaders(note.part, note.track).Sound) & 127;
}

// ---- Solton and Ketron

// The Solton or Ketron sound (bank x 128 + program) a saved note of a track plays: the track's
// last program change in front of the note, else the sound of the track's header. -1 where
// neither gives one.
inline std::int32_t SoltonSoundAt(const BalanceNote& note) {
    std::int32_t sound = -1;
    if (StyleHeaders.Contains(note.part, note.track)) {
        const TrackHeader& h = StyleHeaders(note.part, note.track);
        if (h.Sound >= 0) sound = h.Sound;
    }
    return SoundInForceAt(note, sound);
}

// The velocity factor (tenths) the conversion gave a note saved at `key` on Solton or Ketron
// sound `sound` (SoltonSoundVelocityTenths by GS sound and key): that of the saved sound's own GS
// sound, the lowest GS sound (bank 0 first) the conversion maps there (MapGsSoundToSolton, for
// the note's track and the destination's family); none where no GS sound maps there. Several GS
// sounds share one saved sound, and the saved sound does not tell which a note came from: as for
// the Pegasus sounds, the sound's own is taken.
inline std::optional<int> SoltonSoundTenthsOf(std::int32_t sound, int key, bool bassTrack) {
    const bool ketron = IsKetronModel(DestinationModel);
    static std::map<std::tuple<bool, bool, std::int32_t>, std::int32_t> gsOf;
    static std::map<std::pair<bool, bool>, bool> built;
    if (!built[{ketron, bassTrack}]) {
        built[{ketron, bassTrack}] = true;
        for (std::int32_t gs = 0; gs < 128 * 128; ++gs) {
            std::int16_t shift = 0, fixedNote = -1;
            const std::int32_t to = MapGsSoundToSolton(gs, bassTrack ? 1 : 2, ketron, shift, fixedNote);
            gsOf.emplace(std::make_tuple(ketron, bassTrack, to), gs);
        }
    }
    auto found = gsOf.find({ketron, bassTrack, sound});
    // The finishing aligns a program change to the sound family its track starts with (the
    // other family's twin of the sound, MapSoltonSoundToGm): a saved sound no GS sound maps to
    // is the twin of the one the conversion chose.
    for (std::int16_t chosen = 0; found == gsOf.end() && chosen < 256; ++chosen) {
        std::int16_t twin = chosen, octave = 0, note = -1;
        if (MapSoltonSoundToGm(twin, octave, note) == sound) found = gsOf.find({ketron, bassTrack, chosen});
    }
    if (found == gsOf.end()) return std::nullopt;
    return SoltonSoundVelocityTenths(found->second, static_cast<std::uint8_t>(key));
}

// The velocity factor the conversion gave a drum note saved at `key` on Solton or Ketron kit
// `kit` (SoltonDrumVelocityFactor by GS kit and key): that of the saved kit's own GS kit, the
// lowest GS kit the conversion maps there (MapGsKitToKetron, MapGsKitToMs50), for the GS keys
// mapped to the saved key (MapGsDrumNoteToSolton) where they share one factor; none where they
// differ or nothing maps there. The GS kits are those a GS keyboard holds (a program between
// them selects none). Several GS kits share one saved kit (the MS 40/50 plays the standard,
// jazz and SFX kits on its kit 1), and the saved kit does not tell which a note came from: as
// for the Pegasus sounds, the kit's own is taken.
inline std::optional<double> SoltonDrumFactorOf(std::int32_t kit, int key, int sourceKey = -1) {
    static constexpr std::array<std::int32_t, 10> kGsKits = {0, 8, 16, 24, 25, 32, 40, 48, 56, 127};
    const bool ketron = IsKetronModel(DestinationModel);
    for (const std::int32_t gsKit : kGsKits) {
        const std::int32_t to = ketron ? MapGsKitToKetron(gsKit, DestinationModel) : MapGsKitToMs50(gsKit);
        if (to != kit) continue;
        // Where GS keys of other factors share the saved key, the source note's GS key, when it
        // is one of them, tells which.
        if (sourceKey >= 0 && sourceKey < 128 && MapGsDrumNoteToSolton(static_cast<std::uint8_t>(sourceKey), gsKit) == key)
            return SoltonDrumVelocityFactor(static_cast<std::uint8_t>(sourceKey), gsKit);
        std::optional<double> factor;
        for (int gsKey = 0; gsKey < 128; ++gsKey) {
            if (MapGsDrumNoteToSolton(static_cast<std::uint8_t>(gsKey), gsKit) != key) continue;
            const double f = SoltonDrumVelocityFactor(static_cast<std::uint8_t>(gsKey), gsKit);
            if (factor && *factor != f) return std::nullopt;
            factor = f;
        }
        return factor;
    }
    return std::nullopt;
}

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
                            const int program = KorgProgramAt(note);
                            if (program < 0) return std::nullopt;
                            const int factor = KorgSoundVelocityFactor(program);
                            if (factor == 10) return std::nullopt;
                            return 40.0 * std::log10(factor / 10.0);
                        }});
    }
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
    if (IsKnDestination(destination))
        rows.push_back({"KN drum levels",
                        "a KN keyboard plays some drum instruments at another strength than a GS kit: the conversion "
                        "raises their velocity (KN drum velocity curve, on every KN kit but the orchestra and SFX kits 12 "
                        "and 13 of the newer models, by the kit the track plays) and the player renders each KN drum note "
                        "at its instrument's GS level (Technics drum velocity of the note's key and kit)",
                        KnDrumLevelOffset});
    if (destination == kPegasusModel || destination == kPegasus2Model) {
        // A Pegasus (.STY) file keeps a velocity's bits 2 to 6: the loudest velocity it holds is
        // 124, and the conversion gives a note it would give 125 to 127 that one. A note saved
        // there plays as loud as 124 plays on its sound's or key's curve, not as 127.
        const int styTop = destination == kPegasusModel ? 127 / kStyVelocityStep * kStyVelocityStep : 128;
        const auto withTop = [styTop](const BalanceNote& note, std::optional<double> by,
                                      const std::function<int(int)>& heard) -> std::optional<double> {
            if (note.stored.Data2 < styTop) return by;
            const double top = 40.0 * std::log10(static_cast<double>(std::max(heard(styTop), 1)) / std::max(heard(127), 1));
            if (std::abs(top) < 1e-9) return by;
            return by.value_or(0.0) + top;
        };
        rows.push_back({"Pegasus sound levels",
                        "the Pegasus plays its sounds at strengths of their own and its velocities on a curve of its "
                        "own: the conversion gives a GS note of a sound track the velocity its Pegasus sound (the "
                        "track's sound number) plays it as loud at (the GS sound's level in tenths, then "
                        "v x (1 + (127 - v) / 200): PegasusSoundVelocity), and a Pegasus velocity plays as the GS "
                        "velocity PegasusVelocityAsGs gives it (a soft note louder, the sounds 16 and 18 at half); a "
                        "note moves by what the two curves leave of its source velocity; a Pegasus (.STY) note at 124, "
                        "the loudest velocity the file holds (velocity bits 2 to 6), plays as 124 does, not as 127",
                        [withTop](const BalanceNote& note) -> std::optional<double> {
                            if (note.track < 2) return std::nullopt;
                            const std::int32_t pegasus = PegasusSoundAt(note);
                            const auto heard = [pegasus](int v) { return PegasusVelocityAsGs(pegasus, v); };
                            const std::optional<std::int32_t> gs = GsSoundOfPegasusSound(pegasus);
                            if (!gs) return withTop(note, std::nullopt, heard);
                            const std::int32_t given = std::max<std::int32_t>(
                                PegasusSoundVelocity(*gs, static_cast<std::uint8_t>(note.sourceVelocity)), 1);
                            return withTop(note, VelocityMoveDb(note.sourceVelocity, PegasusVelocityAsGs(pegasus, given)), heard);
                        }});
        rows.push_back({"Pegasus kit key levels",
                        "the Pegasus kits play some keys at strengths of their own: the conversion lowers the "
                        "velocity of the cymbals, latin keys and brush snares by the factor of the track's kit number "
                        "and the GS key (PegasusDrumVelocity), and a Pegasus velocity of the toms, latin keys and "
                        "cymbals plays as a louder GS velocity (PegasusDrumVelocityAsGs, by the saved key); a Pegasus "
                        "(.STY) note at 124, the loudest velocity the file holds, plays as 124 does, not as 127",
                        [withTop](const BalanceNote& note) -> std::optional<double> {
                            if (note.track >= 2 || note.sourceKey < 0) return std::nullopt;
                            const auto heard = [&note](int v) {
                                return int{PegasusDrumVelocityAsGs(note.stored.Data1, static_cast<std::uint8_t>(v))};
                            };
                            const std::int32_t kit = GsKitOfPegasusKit(PegasusSoundAt(note), note);
                            const std::uint8_t given = PegasusDrumVelocity(kit, static_cast<std::uint8_t>(note.sourceKey),
                                                                           static_cast<std::uint8_t>(note.sourceVelocity));
                            return withTop(note, VelocityMoveDb(note.sourceVelocity, PegasusDrumVelocityAsGs(note.stored.Data1, given)),
                                           heard);
                        }});
    }
    if (destination >= kSoltonMs50Model && destination <= kKetronXd9Model) {
        const int drumTracks = destination == kSoltonMs50Model ? 1 : 2;
        rows.push_back({"Solton/Ketron sound velocity factor",
                        "the keyboard plays some sounds at another strength than a GS module: the conversion writes "
                        "the notes of GS programs 1-5, 38, 39, 68 (and the keys above 83 of GS 16/28) at 8/10, those of "
                        "24, 26, 28, 64-79, 83, 114 at 13/10 (SoltonSoundVelocityTenths); the factor of a saved note is "
                        "that of the saved sound's own GS sound (the lowest mapped to the Solton/Ketron sound its track "
                        "plays at it: program change in force, else the track header)",
                        [drumTracks](const BalanceNote& note) -> std::optional<double> {
                            const int index = TracksPerChord > 0 ? note.track % TracksPerChord : note.track;
                            if (index < drumTracks || (note.stored.Status & 0xF0) != 0x90 || note.stored.Data2 == 0)
                                return std::nullopt;
                            const std::int32_t sound = SoltonSoundAt(note);
                            if (sound < 0) return std::nullopt;
                            const std::optional<int> w = SoltonSoundTenthsOf(sound, note.stored.Data1, index == 1);
                            if (!w || *w == 10) return std::nullopt;
                            return 40.0 * std::log10(*w / 10.0);
                        }});
        rows.push_back({"Solton/Ketron drum key velocity factor",
                        "the keyboard plays some drum instruments louder than a GS kit: the conversion writes the "
                        "cymbals below the orchestra kit at 8/10, the brush kit's kicks and snares and the triangles "
                        "below the SFX kit at 7/10 (SoltonDrumVelocityFactor); the factor of a saved note is that of the "
                        "saved kit's own GS kit (the lowest mapped to it; program change in force, else the track header) and "
                        "the source note's GS key where that kit maps it to the saved key, else the GS keys mapped to its "
                        "saved key, only where they share one factor",
                        [drumTracks](const BalanceNote& note) -> std::optional<double> {
                            const int index = TracksPerChord > 0 ? note.track % TracksPerChord : note.track;
                            if (index >= drumTracks || (note.stored.Status & 0xF0) != 0x90 || note.stored.Data2 == 0)
                                return std::nullopt;
                            const std::int32_t kit = SoltonSoundAt(note);
                            if (kit < 0) return std::nullopt;
                            const std::optional<double> f = SoltonDrumFactorOf(kit, note.stored.Data1, note.sourceKey);
                            if (!f || *f == 1.0) return std::nullopt;
                            return 40.0 * std::log10(*f);
                        }});
    }
    return rows;
}

// Whether a note as the conversion saved it cannot come up to its loudness by its velocity: it
// is at the loudest the destination's touch plays it, or the touch has no velocity between it
// and the next.
// The GEM keyboard plays its velocities through the touch of the note's sound (WkPlayedVelocity:
// some sounds play velocity 127 at 8/10): a GEM note saved at 127 cannot come up, though it
// renders softer. Its touch plays a soft note of a sound track as 16.5 ln v: velocity 1 at 1, 2
// already at 11 and nothing between, so a note saved at 1 whose loudness lies in that gap (the
// conversion writes it at 1 below about 6) cannot come up either; like a note at 127 it counts as
// one that cannot reach its loudness only where it plays more than 3 dB below its channels.
// The Pegasus plays its guitars' velocities at eight tenths and those of its sounds 16 and 18 at
// half (PegasusVelocityAsGs): a note saved at the loudest velocity its file holds cannot come up
// either: 127 in a Pegasus2 (.STE) file, 124 in a Pegasus (.STY) file, which keeps a velocity's
// bits 2 to 6 only.
// The grid a destination's file keeps its notes on, in ticks: a Solton or Ketron pattern step
// (4 ticks), where the save may move a note onto another of its channel's notes' step; 0 for
// a destination that keeps a note's tick.
inline std::int32_t JoinedBalanceStep(std::uint8_t destination) {
    return destination >= kSoltonMs50Model && destination <= kKetronXd9Model ? 4 : 0;
}

inline std::function<bool(const BalanceNote&)> JoinedBalanceAtTop(std::uint8_t destination) {
    if (destination >= 16 && destination <= 19)
        return [](const BalanceNote& n) {
            if ((n.stored.Status & 0xF0) != 0x90 || n.stored.Data2 == 0) return false;
            if (n.stored.Data2 >= 127) return true;
            const int index = TracksPerChord > 0 ? n.track % TracksPerChord : n.track;
            const bool soundTrack = index >= 0 && static_cast<std::size_t>(index) < TrackTypeDefaults.size() &&
                                    TrackTypeDefaults[static_cast<std::size_t>(index)] >= 3;
            return soundTrack && n.stored.Data2 == 1;
        };
    if (destination == kPegasusModel || destination == kPegasus2Model) {
        const int loudest = destination == kPegasusModel ? 127 / kStyVelocityStep * kStyVelocityStep : 127;
        return [loudest](const BalanceNote& n) { return (n.stored.Status & 0xF0) == 0x90 && n.stored.Data2 >= loudest; };
    }
    return {};
}

}  // namespace qv::played
