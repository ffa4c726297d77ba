// What a style in memory plays, as the player renders it for Play Style "All Parts": every
// track of every part and chord group rendered by the program's own track renderer, and of
// each the mix in force at its first note (volume, expression, pan, reverb and chorus as the
// renderer resolves the header and the track's controllers before that note), the sound it
// starts with and the notes it plays. A style that stores a value the player never plays, or
// plays a value it does not store, shows here what a listener hears.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "convert/track_names.h"
#include "midifile/smf_writer.h"
#include "midifile/track_render.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/playback_state.h"
#include "state/program_state.h"

namespace qv::played {

// The levels a track plays at its first note; -1: the track sets none before it (the
// synthesizer keeps what played before).
enum Level { kVolume, kExpression, kPan, kReverb, kChorus, kLevelCount };
inline constexpr const char* kLevelNames[kLevelCount] = {"volume", "expression", "pan", "reverb", "chorus"};
inline constexpr std::uint8_t kLevelControllers[kLevelCount] = {7, 11, 10, 91, 93};

struct PlayedTrack {
    std::array<int, kLevelCount> levels{-1, -1, -1, -1, -1};
    // The sound at the first note: the last program change before it (program, its bank
    // bytes as the rendered event carries them) and the bank selects before it; -1: none.
    std::array<int, 5> sound{-1, -1, -1, -1, -1};
    int notes = 0;   // note-ons the track plays
    bool operator==(const PlayedTrack&) const = default;

    // Whether the track plays its notes at no volume: a volume or an expression of 0.
    bool Silent() const { return notes > 0 && (levels[kVolume] == 0 || levels[kExpression] == 0); }
};

// (part, chord group, track) -> what the track plays; only tracks that play a note.
using PlayedStyle = std::map<std::tuple<int, int, int>, PlayedTrack>;

// What a rendered track plays. A level is the one in force once every event of the first
// note's tick has sounded: the synthesizer applies a volume, pan, expression or effect change
// to the notes it is playing at once, so a controller behind the note on its own tick is what
// is heard. A reset of all controllers (121) puts the expression back to 127, as the
// synthesizer does; it leaves volume, pan and the effect sends alone. The sound is the last
// program change in front of the first note: a note keeps the sound it was struck with.
inline PlayedTrack TrackPlayed(const EventList& events) {
    PlayedTrack played;
    bool noteMet = false;
    std::int32_t firstNote = 0;
    for (const MidiEvent& e : events) {
        if (IsEndMarker(e)) break;
        if ((e.Status >> 4) == 0x9 && e.Data2 > 0) {
            if (!noteMet || e.Time < firstNote) firstNote = e.Time;
            noteMet = true;
            ++played.notes;
        }
    }
    bool soundFixed = false;
    for (const MidiEvent& e : events) {
        if (IsEndMarker(e)) break;
        if (noteMet && e.Time > firstNote) break;
        const int type = e.Status >> 4;
        if (type == 0x9 && e.Data2 > 0) {
            soundFixed = true;
            continue;
        }
        if (type == 0xB) {
            for (int l = 0; l < kLevelCount; ++l)
                if (e.Data1 == kLevelControllers[l]) played.levels[static_cast<std::size_t>(l)] = e.Data2;
            if (e.Data1 == 121) played.levels[kExpression] = 127;
            if (soundFixed) continue;
            if (e.Data1 == 0) played.sound[3] = e.Data2;
            if (e.Data1 == 32) played.sound[4] = e.Data2;
        } else if (type == 0xC && !soundFixed) {
            played.sound[0] = e.Data1;
            played.sound[1] = e.Data2;
            played.sound[2] = e.LengthLow;
        }
    }
    return played;
}

// The player's renderer at work on the style in memory, for the length of a measurement: it
// plays the style as a style of its own model on page 1, as the play file's writer sets it, and
// renders into a scratch part behind the parts of the work and import buffers. Whatever the
// renderer changes of the program's state (the work and import buffers, the time signature of
// the part played, the chord type) is put back when this ends.
class RendererAtWork {
public:
    RendererAtWork()
        : tmp_(TmpData), imp_(ImpData), signature_(DestinationTimeSignature), barTicks_(BarTicks), chordType_(PlayChordType),
          sourceModel_(SourceModel), page_(CurrentPage) {
        CurrentPage = 1;
        SourceModel = DestinationModel;
        scratch_ = std::max({ImpHeaders.LastPart(), TmpHeaders.LastPart(), 1}) + 1;
        ready_ = scratch_ <= 255 && GrowHeaderTable(ImpData, scratch_, std::max(ImpHeaders.LastSlot(), 0)) &&
                 GrowHeaderTable(TmpData, scratch_, std::max(TmpHeaders.LastSlot(), 16));
    }
    ~RendererAtWork() {
        TmpData = tmp_;
        ImpData = imp_;
        DestinationTimeSignature = signature_;
        BarTicks = barTicks_;
        PlayChordType = chordType_;
        SourceModel = sourceModel_;
        CurrentPage = page_;
    }
    RendererAtWork(const RendererAtWork&) = delete;
    RendererAtWork& operator=(const RendererAtWork&) = delete;

    bool Ready() const { return ready_; }

    // Track `t` of chord group `g` of part `p` as the player renders it for "All Parts"; empty
    // where it renders nothing.
    EventList Track(int p, int g, int t) const {
        PlayChordType = static_cast<std::int16_t>(g);
        std::vector<TrackHeader> parameters(65, ZeroTrackHeader());   // as the file writer gives it
        std::array<std::int16_t, 16> channelsUsed{};
        std::int16_t bars = 0;
        std::uint8_t channel = 16;
        ClearTmpTrack(static_cast<std::uint8_t>(scratch_), 0);
        if (RenderMidiTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t), DestinationModel, parameters, bars,
                            static_cast<std::uint8_t>(scratch_), channel, kPlayAllParts, "Dummy", channelsUsed,
                            static_cast<std::int16_t>(g)) <= 0)
            return {};
        const TrackHeader& h = TmpHeaders(scratch_, 0);
        if (h.FirstEvent < 0 || h.EventCount <= 1) return {};
        return EventList(TmpEvents.begin() + h.FirstEvent, TmpEvents.begin() + h.FirstEvent + h.EventCount);
    }

private:
    const EventBuffer tmp_;
    const EventBuffer imp_;
    const TimeSignature signature_;
    const std::int32_t barTicks_;
    const std::int16_t chordType_;
    const std::uint8_t sourceModel_;
    const std::uint8_t page_;
    int scratch_ = 0;
    bool ready_ = false;
};

// Every track of the style in memory as the player renders it for "All Parts": the parts the
// file of all parts holds, each chord group, each track. The program's state is put back after,
// so the style and the checks after this see what they saw before.
inline PlayedStyle TakePlayed() {
    PlayedStyle style;
    const RendererAtWork renderer;
    if (!renderer.Ready()) return style;
    const int tracks = DestinationModel == 33 ? 16 : TracksPerChord;
    for (int p = 0; p < DestinationPartCount; ++p) {
        if (!AllPartsFileHolds(DestinationModel, p)) continue;
        for (int g = 0; g < std::max<int>(ChordGroups, 1); ++g) {
            for (int t = 0; t < tracks; ++t) {
                const EventList events = renderer.Track(p, g, t);
                if (events.empty()) continue;
                const PlayedTrack played = TrackPlayed(events);
                if (played.notes > 0) style[{p, g, t}] = played;
            }
            // An SFF part's sixteen tracks play for the chords their channel records let
            // through: one pass over them is the part.
            if (DestinationModel == 33) break;
        }
    }
    return style;
}

// What differs between what a style played before a save and after its load: per kind (a
// level's name, "sound", "notes", "silent"), the track parts, and the first few of each.
struct PlayedDifferences {
    int compared = 0;
    std::map<std::string, int> byKind;
    std::map<std::string, std::vector<std::string>> first;
    int total() const {
        int n = 0;
        for (const auto& [kind, count] : byKind) n += count;
        return n;
    }
};

inline std::string PlayedTrackName(const std::tuple<int, int, int>& key) {
    return "part " + std::to_string(std::get<0>(key)) + " chord group " + std::to_string(std::get<1>(key)) + " track " +
           std::to_string(std::get<2>(key));
}

// `before` is what the style played before the save as the format keeps it (the rows of what
// the format forces applied); `heard` what it played as converted, for the tracks that fall
// silent.
inline void ComparePlayed(const PlayedStyle& before, const PlayedStyle& after, const std::string& style,
                          PlayedDifferences& out, const PlayedStyle* heard = nullptr, std::size_t examples = 3) {
    const auto note = [&](const std::string& kind, const std::string& line) {
        ++out.byKind[kind];
        std::vector<std::string>& list = out.first[kind];
        if (list.size() < examples) list.push_back(style + ": " + line);
    };
    for (const auto& [key, was] : before) {
        ++out.compared;
        const auto found = after.find(key);
        if (found == after.end()) {
            note("notes", PlayedTrackName(key) + " plays " + std::to_string(was.notes) + " notes before the save, none after the load");
            continue;
        }
        const PlayedTrack& is = found->second;
        const auto converted = heard != nullptr ? heard->find(key) : before.end();
        const bool sounded = heard != nullptr ? converted != heard->end() && !converted->second.Silent() : !was.Silent();
        if (sounded && is.Silent()) note("silent", PlayedTrackName(key) + " is silent after the load");
        for (int l = 0; l < kLevelCount; ++l) {
            const auto at = static_cast<std::size_t>(l);
            if (was.levels[at] != is.levels[at])
                note(kLevelNames[l], PlayedTrackName(key) + ": " + kLevelNames[l] + " " + std::to_string(was.levels[at]) +
                                         " plays as " + std::to_string(is.levels[at]));
        }
        if (was.sound != is.sound) {
            std::ostringstream text;
            text << PlayedTrackName(key) << ": sound";
            for (const int v : was.sound) text << " " << v;
            text << " plays as";
            for (const int v : is.sound) text << " " << v;
            note("sound", text.str());
        }
    }
    for (const auto& [key, is] : after)
        if (!before.count(key)) {
            ++out.compared;
            note("notes", PlayedTrackName(key) + " plays " + std::to_string(is.notes) + " notes after the load, none before the save");
        }
}

inline std::string PlayedSummary(const PlayedDifferences& d) {
    std::ostringstream text;
    text << "track parts " << d.compared;
    for (const auto& [kind, count] : d.byKind) text << ", " << kind << " " << count;
    return text.str();
}

}  // namespace qv::played
