// The levels the style editor shows for the tracks of the style in memory (those its page
// offers) against what the player plays at each track's first note: volume, expression, pan,
// reverb and chorus as the play file renders them, resonance and brightness as the track's
// start levels give them; a level the header keeps in steps compares as the step it plays.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "convert/played_style.h"
#include "convert/start_levels.h"
#include "editor/track_parameters.h"
#include "state/edit_track_table.h"

namespace qv::played {

// The slot of a played track's key in the style buffer.
inline int PlayedSlot(const std::tuple<int, int, int>& key) {
    return DestinationModel == 33 ? std::get<2>(key) : std::get<1>(key) * TracksPerChord + std::get<2>(key);
}

struct EditorLevelDifferences {
    int tracks = 0;                   // track parts compared
    int differ = 0;                   // track parts with a level shown apart from what plays
    std::vector<std::string> first;   // the first few, named
};

// Fills the editor's table anew from the style in memory and compares it with `style`, what
// the same style plays.
inline EditorLevelDifferences CompareEditorLevels(const PlayedStyle& style, const std::string& name = {},
                                                  std::size_t examples = 3) {
    EditorLevelDifferences out;
    GetTrackParameters();
    for (const auto& [key, track] : style) {
        const int part = std::get<0>(key);
        const int slot = PlayedSlot(key);
        if (!EditTrackTable.Contains(part, slot)) continue;
        const EditTrackRecord& r = EditTrackTable(part, slot);
        const auto p = static_cast<std::uint8_t>(part);
        const auto s = static_cast<std::uint8_t>(slot);
        const auto plays = [&](TrackLevel level) {
            switch (level) {
            case TrackLevel::Volume: return track.levels[kVolume];
            case TrackLevel::Expression: return track.levels[kExpression];
            case TrackLevel::Pan: return track.levels[kPan];
            case TrackLevel::Reverb: return track.levels[kReverb];
            case TrackLevel::Chorus: return track.levels[kChorus];
            default: return static_cast<int>(PlayedStartLevel(DestinationModel, p, s, level));
            }
        };
        const auto shown = [&r](TrackLevel level) -> int {
            switch (level) {
            case TrackLevel::Volume: return r.Volume;
            case TrackLevel::Expression: return r.Expression;
            case TrackLevel::Pan: return r.Pan;
            case TrackLevel::Reverb: return r.Reverb;
            case TrackLevel::Chorus: return r.Chorus;
            case TrackLevel::Resonance: return r.Resonance;
            case TrackLevel::Brightness: return r.Brightness;
            }
            return -1;
        };
        ++out.tracks;
        std::string line;
        for (const TrackLevel level : EditorShownLevels(DestinationModel)) {
            // A header that keeps a level in steps shows the step of what plays.
            const HeaderLevelScale scale = HeaderScaleOf(DestinationModel, TrackLevelController(level));
            const bool steps = scale == HeaderLevelScale::Times30 || scale == HeaderLevelScale::KawaiCp;
            const int played = plays(level);
            if (shown(level) == (steps ? MidiLevelInHeader(scale, static_cast<std::int16_t>(played)) : played)) continue;
            line += " controller " + std::to_string(TrackLevelController(level)) + " shown " + std::to_string(shown(level)) +
                    " plays " + std::to_string(played) + ";";
        }
        if (line.empty()) continue;
        ++out.differ;
        if (out.first.size() < examples) out.first.push_back(name + " " + PlayedTrackName(key) + ":" + line);
    }
    return out;
}

// The events of a style track (end marker left out) and the tick of its first sounding note
// (-1: it plays none).
struct StyleTrackEvents {
    std::vector<MidiEvent> events;
    std::int32_t firstNote = -1;
};

inline std::optional<StyleTrackEvents> StyleTrackAt(int part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return std::nullopt;
    const TrackHeader& h = StyleHeaders(part, slot);
    if (h.FirstEvent < 0 || h.EventCount < 2 ||
        std::int64_t{h.FirstEvent} + h.EventCount > static_cast<std::int64_t>(StyleEvents.size()))
        return std::nullopt;
    StyleTrackEvents track;
    for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (IsEndMarker(e)) break;
        track.events.push_back(e);
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && (track.firstNote < 0 || e.Time < track.firstNote))
            track.firstNote = e.Time;
    }
    return track;
}

// The value the track's own events leave a controller at once every event of its first note's
// tick has sounded (in time order, the list's order within a tick; a reset of all controllers
// puts the expression to 127); -1 where they set none. A track without notes: at its end.
inline int OwnStartLevel(const StyleTrackEvents& track, std::uint8_t number) {
    std::vector<const MidiEvent*> order;
    for (const MidiEvent& e : track.events)
        if (track.firstNote < 0 || e.Time <= track.firstNote) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const MidiEvent* a, const MidiEvent* b) { return a->Time < b->Time; });
    int last = -1;
    for (const MidiEvent* e : order) {
        if ((e->Status & 0xF0) != 0xB0) continue;
        if (e->Data1 == number) last = e->Data2;
        if (number == 11 && e->Data1 == 121) last = 127;
    }
    return last;
}

// The tracks of the style in memory whose header keeps a start level (for the track alone, in
// MIDI values or in steps) and sets it, with another value than the track's own events leave
// in force at its first note (for a header of steps: another step than the nearest to it).
inline int StartLevelsApart(std::vector<std::string>* first = nullptr, const std::string& name = {}) {
    if (DestinationModel <= 5) return 0;
    int apart = 0;
    for (int p = 0; p <= StyleHeaders.LastPart(); ++p)
        for (int s = 0; s <= StyleHeaders.LastSlot(); ++s) {
            const std::optional<StyleTrackEvents> track = StyleTrackAt(p, s);
            if (!track) continue;
            const TrackHeader& h = StyleHeaders(p, s);
            std::string line;
            for (const TrackLevel level : kTrackLevels) {
                const std::uint8_t number = TrackLevelController(level);
                const HeaderLevelScale scale = HeaderScaleOf(DestinationModel, number);
                const bool steps = scale == HeaderLevelScale::Times30 || scale == HeaderLevelScale::KawaiCp;
                if (!HeaderKeepsStartLevel(DestinationModel, level) && !steps) continue;
                const int last = OwnStartLevel(*track, number);
                const std::int16_t header = level == TrackLevel::Volume       ? h.Volume
                                            : level == TrackLevel::Expression ? h.Expression
                                            : level == TrackLevel::Pan        ? h.Pan
                                            : level == TrackLevel::Reverb     ? h.Reverb
                                            : level == TrackLevel::Chorus     ? h.Chorus
                                            : level == TrackLevel::Resonance  ? h.Resonance
                                                                              : h.Brightness;
                if (last < 0 || header < 0 || (level == TrackLevel::Volume && header < 10)) continue;
                const int kept = steps ? MidiLevelInHeader(scale, static_cast<std::int16_t>(last)) : last;
                if (header == kept) continue;
                line += " controller " + std::to_string(number) + " header " + std::to_string(header) + " plays " +
                        std::to_string(last) + ";";
            }
            if (line.empty()) continue;
            ++apart;
            if (first != nullptr && first->size() < 3)
                first->push_back(name + " part " + std::to_string(p) + " slot " + std::to_string(s) + ":" + line);
        }
    return apart;
}

// The track parts of `style` (what the style in memory plays) that play the player's default
// volume 110 at their first note, their own events setting no volume up to that tick, while
// their header keeps another volume: the level the maker's file keeps for the track and the
// keyboard plays.
inline int DefaultVolumesApart(const PlayedStyle& style, std::vector<std::string>* first = nullptr,
                               const std::string& name = {}) {
    int apart = 0;
    for (const auto& [key, track] : style) {
        if (track.levels[kVolume] != 110) continue;
        const int part = std::get<0>(key);
        const int slot = PlayedSlot(key);
        const std::optional<StyleTrackEvents> events = StyleTrackAt(part, slot);
        if (!events || OwnStartLevel(*events, 7) >= 0) continue;
        const std::int16_t kept = StyleHeaders(part, slot).Volume;
        if (kept < 0 || kept == 110) continue;
        ++apart;
        if (first != nullptr && first->size() < 3)
            first->push_back(name + " " + PlayedTrackName(key) + ": plays 110, the file keeps " + std::to_string(kept));
    }
    return apart;
}

}  // namespace qv::played
