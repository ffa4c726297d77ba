// Whether the instruments a converted track joins keep their loudness against each other. Where
// one destination track plays the notes of several source channels, each note should sound as
// loud as its source note did on its own channel; a level the format moves every note of a track
// by alike (a fixed volume, a factor per style, a level kept in the expression) does not matter,
// only what sets the channels of one track apart.
//
// Per note of a track part of chord group 0, as the player renders the destination track:
//   loudness = velocity x volume x expression, with the volume and expression in force once every
//   event of the note's tick has sounded (as played_style.h reads the first note's levels). The
//   renderer always sends a volume (110 where the header keeps none); an expression nobody sets
//   is the synthesizer's 127.
// Its source note: the source channel SourceChannelOfNote gives (the matching of the "[ source ]"
// count), and of that channel's notes in the import buffer the one nearest in time within the
// 24 ticks that function allows: one that no other track of the part plays already first (a
// track that holds notes of the channel at that tick plays the source notes of its keys, moved
// alike by whole octaves where its sound plays them so: a guitar's noise that the destination
// plays on one key of its own is not the chord note the guitar's track plays), then the same key,
// then a key whole octaves away on a pitched channel, else the nearest key (a conversion may move
// a pitched note by octaves, or a drum key to the destination's kit; the key counts as the file
// holds it and as the source maker's GS mapping moves it); a note of a destination part
// longer than its source part is looked up at its tick within the source part, which the
// destination repeats. Its loudness is the source velocity (as the source maker's GS mapping gives
// it, SourceSide::mapped: a drum key or a sound whose velocity that mapping scales is balanced by
// the conversion at its mapped velocity) x the channel's volume x expression in
// force there (SourceChannelLevels); a source channel that sets no volume plays the synthesizer's
// start volume 100, since the player sends no level for a source track; no expression: 127.
// Each in dB as the General MIDI curves give it: 40 log10 (loudness / 127^3); a factor of 0 counts
// as 1 (a silent note has no finite level). The note's difference is its dB minus its source's.
//
// A track part is joined where its notes come from two or more source channels. Per channel the
// median difference; the part is off balance where two channels' medians lie more than 3 dB apart.
// A note that cannot reach its loudness (clipped) is one at velocity 127 whose difference lies more
// than 3 dB below the median of the other channels' medians, or one at velocity 1 more than 3 dB
// above it: its velocity is at the end of its range, only the track's level could bring it there.
// Clipped notes are a count of their own and stay out of the medians that decide the balance (a
// channel with only clipped notes drops out of that comparison); notes whose source note is not
// found are counted and stay out of every median.
//
// A destination's format may move the loudness of some notes by a rule of its own that the
// conversion follows (a kit the keyboard plays at another strength on some keys, ...). Such a
// rule is a named row (BalanceRow): for a note as the conversion saved it, the dB the format's
// rule moves it by. The count takes that off the note's difference and counts the note under the
// row; a note loaded back takes the row of its converted twin, never one read from the file the
// save wrote, and is measured against its twin's source note.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "convert/played_style.h"
#include "convert/source_levels.h"
#include "midifile/track_render.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/playback_state.h"
#include "state/program_state.h"

namespace qv::played {

inline constexpr double kBalanceTolerance = 3.0;   // dB between two channels' medians
inline constexpr int kSourceVolumeUnset = 100;      // the synthesizer's volume where a source channel sets none

// The loudness of a velocity, volume and expression in dB below full scale (General MIDI: 40 log10).
inline double LoudnessDb(int velocity, int volume, int expression) {
    const auto at = [](int v) { return static_cast<double>(std::clamp(v, 1, 127)) / 127.0; };
    return 40.0 * std::log10(at(velocity) * at(volume) * at(expression));
}

// One note of a joined track: its source channel, its velocity as played and how many dB it
// plays above (+) or below (-) its source note.
struct BalancedNote {
    int channel = -1;
    int velocity = 0;
    double difference = 0.0;
    bool top = false;   // the saved note is at the loudest its format plays (see CountJoinedBalance)
};

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const std::size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 != 0) return upper;
    return (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half))) / 2.0;
}

// The balance of one track part: the median of each source channel (clipped notes left out),
// the clipped notes, and whether two medians lie more than the tolerance apart.
struct PartBalance {
    std::map<int, double> medians;
    std::map<int, int> notes;   // per channel, the notes in its median
    int clipped = 0;
    bool joined = false;
    bool off = false;
    double spread = 0.0;
};

inline PartBalance BalanceOf(const std::vector<BalancedNote>& notes) {
    PartBalance out;
    std::map<int, std::vector<double>> byChannel;
    for (const BalancedNote& n : notes) byChannel[n.channel].push_back(n.difference);
    out.joined = byChannel.size() > 1;
    if (!out.joined) return out;
    // Each channel's reference: the median of the other channels' medians. A note that cannot
    // come up (at the top of its touch and below its reference) or down (at 1 and above it) is
    // clipped; a channel's median leaves its clipped notes out, and so the references are taken
    // again from what is left until no more notes turn out clipped (a channel whose notes are
    // all held at the top is no measure of the others).
    std::vector<bool> clippedNote(notes.size(), false);
    std::map<int, std::vector<double>> kept;
    for (int round = 0; round < 8; ++round) {
        kept.clear();
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (!clippedNote[i]) kept[notes[i].channel].push_back(notes[i].difference);
        std::map<int, double> all;
        for (const auto& [channel, values] : kept) all[channel] = Median(values);
        std::map<int, std::optional<double>> reference;
        for (const auto& [channel, values] : byChannel) {
            std::vector<double> others;
            for (const auto& [other, m] : all)
                if (other != channel) others.push_back(m);
            if (!others.empty()) reference[channel] = Median(others);
        }
        bool more = false;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const BalancedNote& n = notes[i];
            const std::optional<double> to = reference[n.channel];
            if (clippedNote[i] || !to) continue;
            if (((n.velocity >= 127 || n.top) && n.difference < *to - kBalanceTolerance) ||
                (n.velocity <= 1 && n.difference > *to + kBalanceTolerance)) {
                clippedNote[i] = true;
                more = true;
            }
        }
        if (!more) break;
    }
    kept.clear();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (clippedNote[i])
            ++out.clipped;
        else
            kept[notes[i].channel].push_back(notes[i].difference);
    }
    for (const auto& [channel, values] : kept) {
        out.medians[channel] = Median(values);
        out.notes[channel] = static_cast<int>(values.size());
    }
    if (out.medians.size() > 1) {
        const auto [low, high] = std::minmax_element(out.medians.begin(), out.medians.end(),
                                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        out.spread = high->second - low->second;
        out.off = out.spread > kBalanceTolerance;
    }
    return out;
}

// A note as the player plays it: tick, key, velocity and the volume and expression in force.
struct RenderedNote {
    std::int32_t tick = 0;
    int key = 0, velocity = 0, volume = -1, expression = -1;
};

// The notes of a rendered track with the levels in force once every event of their tick has sounded.
inline std::vector<RenderedNote> RenderedNotesOf(const EventList& events) {
    std::vector<RenderedNote> notes;
    int volume = -1, expression = -1;
    std::size_t i = 0;
    while (i < events.size() && !IsEndMarker(events[i])) {
        const std::int32_t tick = events[i].Time;
        const std::size_t first = notes.size();
        for (; i < events.size() && !IsEndMarker(events[i]) && events[i].Time == tick; ++i) {
            const MidiEvent& e = events[i];
            if ((e.Status >> 4) == 0x9 && e.Data2 > 0) notes.push_back({tick, e.Data1, e.Data2, 0, 0});
            if ((e.Status >> 4) != 0xB) continue;
            if (e.Data1 == 7) volume = e.Data2;
            if (e.Data1 == 11) expression = e.Data2;
            if (e.Data1 == 121) expression = 127;
        }
        for (std::size_t n = first; n < notes.size(); ++n) {
            notes[n].volume = volume;
            notes[n].expression = expression;
        }
    }
    return notes;
}

// The tracks of chord group 0 named in `keys` as the player renders them for "All Parts" (as
// TakePlayed renders them), each as its played notes. The program's state is put back after.
inline std::map<std::tuple<int, int, int>, std::vector<RenderedNote>> RenderGroupZero(
    const std::vector<std::tuple<int, int, int>>& keys) {
    std::map<std::tuple<int, int, int>, std::vector<RenderedNote>> rendered;
    if (keys.empty()) return rendered;
    const RendererAtWork renderer;
    if (!renderer.Ready()) return rendered;
    for (const auto& key : keys) {
        const auto [p, g, t] = key;
        if (g != 0) continue;
        const EventList events = renderer.Track(p, 0, t);
        if (!events.empty()) rendered[key] = RenderedNotesOf(events);
    }
    return rendered;
}

// What the source side answers, kept across the track parts of a style and across its
// measurements (as converted, as loaded back): the source channel of a note, the channel's notes
// in time order and its levels at a tick.
// SourceChannelOfNote reads of a note only its channel and its tick, of the track only its notes
// of that channel, and of the source part, as far as the tick goes, only which of its channels
// (per import track) strike within 0 and within 24 ticks of it. Its answer is kept under the
// track's notes of the channel and those strikes near the tick: a track asks it once per pattern
// of strikes, not once per note, which keeps the count near linear in the notes.
class SourceNoteCache {
public:
    struct SourceNote {
        std::int32_t tick;
        int key, velocity;
        int mappedKey = -1;   // the key as the source maker's mapping gives it
    };
    struct Channel {
        int channel = -1, slot = -1;
        int row = -1;           // the row that moved the converted note, -1 for none
        double rowOffset = 0.0; // and by how many dB
        bool top = false;       // the converted note is at the loudest its format plays
        int source = -1;        // the converted note's source note: its place among the channel's notes
    };

    explicit SourceNoteCache(const SourceSide& side) : side_(side) {}
    const SourceSide& Side() const { return side_; }

    Channel ChannelOf(int sourcePart, const std::vector<MidiEvent>& events, const MidiEvent& note, std::size_t trackPrint,
                      const HeldNotes& heldElsewhere = {}, int track = -1) {
        const auto key = std::make_tuple(sourcePart, note.Status & 15, trackPrint, track, StrikesNear(sourcePart, note.Time));
        const auto found = channels_.find(key);
        if (found != channels_.end()) return found->second;
        ChannelNotes notes;
        Channel c;
        c.channel = SourceChannelOfNote(side_, sourcePart, events, note, notes, heldElsewhere);
        c.slot = notes.slot;
        if (c.channel >= 0) {
            std::vector<SourceNote>& list = notes_[{sourcePart, c.slot, c.channel}];
            if (list.empty()) {
                for (std::size_t i = 0; i < notes.notes.size() && i < notes.mapped.size() && i < notes.mappedKeys.size(); ++i)
                    list.push_back({notes.notes[i].first, notes.notes[i].second, notes.mapped[i], notes.mappedKeys[i]});
                std::stable_sort(list.begin(), list.end(), [](const SourceNote& a, const SourceNote& b) { return a.tick < b.tick; });
            }
        }
        channels_[key] = c;
        return c;
    }

    // The channel's note nearest to `tick` within `window`: of those, one that no other track of
    // the part holds already (`otherTracks`, the notes of each other track; see HeldBy); then
    // the same key (as the file holds it or as the source maker's mapping moves it: a Yamaha key
    // 25 is the GS 70); then, on a pitched channel (the drums play on channels 8 and 9), a key
    // whole octaves away (a destination's sound may play its notes an octave off: the notes of
    // a chord keep their order); else the nearest of either; nullptr where none. On a drum
    // channel a key tells nothing of its distance: where none is the same, a note the track's
    // notes of this tick have not taken yet (`taken`), in the source's order (a destination's kit
    // may send its keys anywhere, the notes of a tick keep their order).
    // `step`: a destination's grid in ticks (0 for none), within which notes are as near in time.
    const SourceNote* NoteAt(int sourcePart, const Channel& c, std::int32_t tick, int key, std::int32_t window,
                             const std::vector<const HeldNotes*>& otherTracks = {},
                             const std::set<const SourceNote*>* taken = nullptr, std::int32_t step = 0) const {
        const auto found = notes_.find({sourcePart, c.slot, c.channel});
        if (found == notes_.end()) return nullptr;
        const std::vector<SourceNote>& list = found->second;
        auto it = std::lower_bound(list.begin(), list.end(), tick - window,
                                   [](const SourceNote& n, std::int32_t t) { return n.tick < t; });
        const bool pitched = c.channel != 8 && c.channel != 9;
        const auto octavesAway = [key](int k) { return k >= 0 && (k - key) % 12 == 0; };
        const SourceNote* best = nullptr;
        std::tuple<std::int32_t, bool, bool, bool, bool, std::ptrdiff_t> bestScore{};
        std::map<std::int32_t, std::vector<bool>> held;   // per tick, per note of the tick
        for (; it != list.end() && it->tick <= tick + window; ++it) {
            auto heldAt = held.find(it->tick);
            if (heldAt == held.end()) heldAt = held.emplace(it->tick, HeldBy(list, c.channel, it->tick, pitched, otherTracks)).first;
            const auto first = std::lower_bound(list.begin(), list.end(), it->tick,
                                                [](const SourceNote& n, std::int32_t t) { return n.tick < t; });
            const bool isHeld = heldAt->second[static_cast<std::size_t>(it - first)];
            const bool same = it->key == key || it->mappedKey == key;
            const bool octave = pitched && (octavesAway(it->key) || octavesAway(it->mappedKey));
            const int apart = std::min(std::abs(it->key - key), it->mappedKey < 0 ? 128 : std::abs(it->mappedKey - key));
            const bool isTaken = !pitched && taken != nullptr && taken->count(&*it) > 0;
            const std::ptrdiff_t order = pitched ? apart : it - list.begin();
            // Notes within a destination's step are as near: its grid may move a note that far,
            // and the same key tells then.
            const std::int32_t distance = std::abs(it->tick - tick);
            const std::tuple<std::int32_t, bool, bool, bool, bool, std::ptrdiff_t> score{
                distance <= step ? 0 : distance, isHeld, !same, !octave, isTaken, order};
            if (best == nullptr || score < bestScore) {
                best = &*it;
                bestScore = score;
            }
        }
        return best;
    }

    // The source note at place `c.source` of the channel's notes (as NoteAt found it for a
    // converted note), and the place of a note NoteAt found; nullptr and -1 where none.
    const SourceNote* NoteOf(int sourcePart, const Channel& c) const {
        const auto found = notes_.find({sourcePart, c.slot, c.channel});
        if (found == notes_.end() || c.source < 0 || static_cast<std::size_t>(c.source) >= found->second.size()) return nullptr;
        return &found->second[static_cast<std::size_t>(c.source)];
    }
    int PlaceOf(int sourcePart, const Channel& c, const SourceNote* note) const {
        const auto found = notes_.find({sourcePart, c.slot, c.channel});
        if (found == notes_.end() || note == nullptr || found->second.empty() || note < found->second.data() ||
            note >= found->second.data() + found->second.size())
            return -1;
        return static_cast<int>(note - found->second.data());
    }

    // The volume and expression of the channel in force once every event of `tick` has sounded.
    std::pair<int, int> LevelsAt(int sourcePart, const Channel& c, std::int32_t tick) {
        const auto key = std::make_tuple(sourcePart, c.slot, c.channel, tick);
        const auto found = levels_.find(key);
        if (found != levels_.end()) return found->second;
        const ChannelLevels levels = SourceChannelLevels(side_, sourcePart, c.slot, c.channel, tick);
        return levels_[key] = {levels.at[kVolume], levels.at[kExpression]};
    }

    // The length of a source part: its longest track's.
    std::int32_t PartLength(int sourcePart) {
        const auto found = lengths_.find(sourcePart);
        if (found != lengths_.end()) return found->second;
        std::int32_t length = 0;
        for (int slot = 0; slot < side_.stride * side_.groups; ++slot)
            if (side_.import.HasHeader(sourcePart, slot)) length = std::max(length, side_.import.Header(sourcePart, slot).LengthTicks);
        return lengths_[sourcePart] = length;
    }

    // The source channels the notes of a destination track part were given as converted, by
    // tick and key: a track loaded back, whose notes may have lost the channel they came with,
    // takes them from there.
    std::multimap<std::pair<std::int32_t, int>, Channel>& Converted(const std::tuple<int, int, int>& key) { return converted_[key]; }

private:
    // Which of the channel's notes at `tick` (in the list's order) other tracks of the part play
    // already: a track that holds notes of the channel at the tick plays those source notes
    // whose key (as the file holds it or as the mapping moves it) its keys are, moved alike by
    // whole octaves on a pitched channel (a destination's sound may play a track an octave off):
    // by the move that finds the most of them, the least first.
    static std::vector<bool> HeldBy(const std::vector<SourceNote>& list, int channel, std::int32_t tick, bool pitched,
                                    const std::vector<const HeldNotes*>& otherTracks) {
        const auto first = std::lower_bound(list.begin(), list.end(), tick,
                                            [](const SourceNote& n, std::int32_t t) { return n.tick < t; });
        std::size_t count = 0;
        while (first + static_cast<std::ptrdiff_t>(count) != list.end() && first[static_cast<std::ptrdiff_t>(count)].tick == tick) ++count;
        std::vector<bool> held(count, false);
        const auto at = [&](std::size_t i, int key) { return first[static_cast<std::ptrdiff_t>(i)].key == key || first[static_cast<std::ptrdiff_t>(i)].mappedKey == key; };
        for (const HeldNotes* other : otherTracks) {
            if (other == nullptr) continue;
            std::vector<int> keys;
            for (auto h = other->lower_bound({channel, tick, -1}); h != other->end() && std::get<0>(*h) == channel && std::get<1>(*h) == tick; ++h)
                keys.push_back(std::get<2>(*h));
            if (keys.empty()) continue;
            static constexpr int kMoves[] = {0, 12, -12, 24, -24, 36, -36, 48, -48};
            int bestMove = 0;
            std::size_t bestFound = 0;
            for (const int move : kMoves) {
                if (move != 0 && !pitched) break;
                std::size_t n = 0;
                for (const int k : keys)
                    for (std::size_t i = 0; i < count; ++i)
                        if (at(i, k - move)) {
                            ++n;
                            break;
                        }
                if (n > bestFound) {
                    bestFound = n;
                    bestMove = move;
                }
            }
            for (const int k : keys)
                for (std::size_t i = 0; i < count; ++i)
                    if (bestFound > 0 && at(i, k - bestMove)) held[i] = true;
        }
        return held;
    }

    // (import track x 16 + channel) x 2 + (1 where it strikes at the tick itself), for each
    // channel striking within 24 ticks of `tick`.
    std::vector<int> StrikesNear(int sourcePart, std::int32_t tick) {
        std::vector<std::pair<std::int32_t, int>>& strikes = strikes_[sourcePart];
        if (strikes.empty()) {
            strikes.emplace_back(-1, -1);   // read once, also where the part strikes nothing
            for (int slot = 0; slot < side_.stride * side_.groups; ++slot)
                for (const MidiEvent& e : ImportTrack(side_, sourcePart, slot))
                    if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) strikes.emplace_back(e.Time, slot * 16 + (e.Status & 15));
            std::sort(strikes.begin(), strikes.end());
        }
        std::vector<int> near;
        for (auto it = std::lower_bound(strikes.begin(), strikes.end(), std::make_pair(tick - 24, -1));
             it != strikes.end() && it->first <= tick + 24; ++it)
            if (it->second >= 0) near.push_back(it->second * 2 + (it->first == tick ? 1 : 0));
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        return near;
    }

    const SourceSide& side_;
    std::map<int, std::vector<std::pair<std::int32_t, int>>> strikes_;
    std::map<int, std::int32_t> lengths_;
    std::map<std::tuple<int, int, std::size_t, int, std::vector<int>>, Channel> channels_;
    std::map<std::tuple<int, int, int>, std::vector<SourceNote>> notes_;
    std::map<std::tuple<int, int, int, std::int32_t>, std::pair<int, int>> levels_;
    std::map<std::tuple<int, int, int>, std::multimap<std::pair<std::int32_t, int>, Channel>> converted_;
};

// One note of a converted track as a row sees it: where it is, the note as the conversion saved
// it, its source channel and its source note's key and velocity (as the source maker's mapping
// gives it).
struct BalanceNote {
    int part = 0, track = 0;
    const MidiEvent& stored;
    int sourceChannel = -1, sourceKey = -1, sourceVelocity = 0;
};

// A normalisation a destination's format forces on the loudness of some notes: its name, the
// reason (the format's rule and field) and, for a note it applies to, the dB it moves the note by.
struct BalanceRow {
    std::string name, reason;
    std::function<std::optional<double>(const BalanceNote&)> offset;
};

struct JoinedBalanceCount {
    int joined = 0;          // track parts whose notes come from two or more source channels
    int off = 0;             // of them, those whose channels' medians lie more than 3 dB apart
    int withoutSource = 0;   // notes whose source note is not found
    int clipped = 0;         // notes that cannot reach their loudness
    std::vector<std::string> first;
    std::map<std::tuple<int, int, int>, PartBalance> parts;   // the joined track parts
    std::map<std::string, int> rowNotes;                      // per row, the notes it moved
};

// The pairs of a style track's notes and the same notes as rendered: the renderer keeps the
// notes in stored order and sorts them stably by tick, and may move a key (a drum map, a
// keyboard's shift) or leave a note out. Per tick the same count pairs in order; otherwise a
// rendered note takes a stored note of its key, else the first left at its tick.
inline std::vector<std::pair<const MidiEvent*, const RenderedNote*>> PairNotes(const std::vector<MidiEvent>& stored,
                                                                              const std::vector<RenderedNote>& rendered) {
    std::map<std::int32_t, std::vector<const MidiEvent*>> storedAt;
    for (const MidiEvent& e : stored)
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) storedAt[e.Time].push_back(&e);
    std::map<std::int32_t, std::vector<const RenderedNote*>> renderedAt;
    for (const RenderedNote& n : rendered) renderedAt[n.tick].push_back(&n);
    std::vector<std::pair<const MidiEvent*, const RenderedNote*>> pairs;
    for (const auto& [tick, played] : renderedAt) {
        const auto s = storedAt.find(tick);
        std::vector<const MidiEvent*> left = s != storedAt.end() ? s->second : std::vector<const MidiEvent*>{};
        if (left.size() == played.size()) {
            for (std::size_t i = 0; i < played.size(); ++i) pairs.emplace_back(left[i], played[i]);
            continue;
        }
        for (const RenderedNote* n : played) {
            auto it = std::find_if(left.begin(), left.end(), [n](const MidiEvent* e) { return e->Data1 == n->key; });
            if (it == left.end()) it = left.begin();
            if (it == left.end()) {
                pairs.emplace_back(nullptr, n);
                continue;
            }
            pairs.emplace_back(*it, n);
            left.erase(it);
        }
    }
    return pairs;
}

// Counts the joined track parts of chord group 0 of the style in memory (`style` is what it
// plays, `sources` the track parts the round trip found a source part for) and those off balance.
// `loadedBack`: the style in memory is the converted one saved and loaded back, measured after
// the converted one with the same cache; a note takes the source channel of the converted note
// of its track of the same key nearest to its tick within 24 ticks (a save may move a note onto
// its format's grid), else of the converted notes at its tick where they all came from one
// channel (a save may map a drum key); only a note without such a twin asks SourceChannelOfNote,
// which would go by the channel the note holds, and a save may give every note the track's.
// `atTop`: whether a converted note as saved is at the loudest its format's touch plays it (a
// format whose keyboard plays its highest velocity softer on some sounds); such a note, like one
// rendered at 127, cannot come up. A note loaded back takes its converted twin's.
inline JoinedBalanceCount CountJoinedBalance(const PlayedStyle& style, const std::map<std::tuple<int, int, int>, TrackSource>& sources,
                                             SourceNoteCache& cache, const std::string& name, bool loadedBack = false,
                                             std::size_t examples = 3, const std::vector<BalanceRow>& rows = {},
                                             const std::function<bool(const BalanceNote&)>& atTop = {},
                                             std::int32_t step = 0) {
    JoinedBalanceCount out;
    const SourceSide& side = cache.Side();
    std::vector<std::tuple<int, int, int>> keys;
    for (const auto& [key, track] : style) {
        if (std::get<1>(key) != 0 || !sources.count(key)) continue;
        const int part = std::get<0>(key);
        if (part >= static_cast<int>(side.partOf.size())) continue;
        const int sourcePart = side.partOf[static_cast<std::size_t>(part)];
        if (sourcePart < 0 || sourcePart == 99) continue;
        keys.push_back(key);
    }
    const auto rendered = RenderGroupZero(keys);
    // The notes each track of chord group 0 holds, by part and track: a note's source channel
    // is not one whose notes about its tick other tracks hold already (see SourceChannelOfNote).
    std::map<int, std::map<int, HeldNotes>> partNotes;
    for (const auto& key : keys)
        for (const MidiEvent& e : StyleTrackEventsOf(std::get<0>(key), std::get<2>(key)))
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) partNotes[std::get<0>(key)][std::get<2>(key)].insert({e.Status & 15, e.Time, e.Data1});
    for (const auto& [key, notes] : rendered) {
        const int part = std::get<0>(key);
        const int sourcePart = side.partOf[static_cast<std::size_t>(part)];
        const std::vector<MidiEvent> events = StyleTrackEventsOf(part, std::get<2>(key));
        // A print of the track's notes of each channel: SourceChannelOfNote reads them.
        std::map<int, std::size_t> prints;
        for (const MidiEvent& e : events)
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) {
                std::size_t& print = prints[e.Status & 15];
                const std::size_t note = (static_cast<std::size_t>(e.Time) << 16) ^ (std::size_t{e.Data1} << 8) ^ e.Data2;
                print = print * 1000003u ^ std::hash<std::size_t>{}(note);
            }
        HeldNotes heldElsewhere;
        std::vector<const HeldNotes*> otherTracks;
        for (const auto& [other, held] : partNotes[part])
            if (other != std::get<2>(key)) {
                heldElsewhere.insert(held.begin(), held.end());
                otherTracks.push_back(&held);
            }
        std::vector<BalancedNote> balanced;
        if (!loadedBack) cache.Converted(key).clear();
        std::set<const SourceNoteCache::SourceNote*> taken;   // the source notes this tick's notes were measured against
        std::int32_t takenTick = -1;
        for (const auto& [stored, played] : PairNotes(events, notes)) {
            if (stored != nullptr && stored->Time != takenTick) {
                taken.clear();
                takenTick = stored->Time;
            }
            if (stored == nullptr) {
                ++out.withoutSource;
                continue;
            }
            std::multimap<std::pair<std::int32_t, int>, SourceNoteCache::Channel>& converted = cache.Converted(key);
            std::optional<SourceNoteCache::Channel> twin;
            std::int32_t twinTick = stored->Time;   // where the twin was, as converted
            if (loadedBack) {
                std::int32_t nearest = 25;
                for (auto it = converted.lower_bound({stored->Time - 24, -1});
                     it != converted.end() && it->first.first <= stored->Time + 24; ++it)
                    if (it->first.second == stored->Data1 && std::abs(it->first.first - stored->Time) < nearest) {
                        nearest = std::abs(it->first.first - stored->Time);
                        twin = it->second;
                        twinTick = it->first.first;
                    }
                if (!twin) {
                    const auto from = converted.lower_bound({stored->Time, -1});
                    const auto to = converted.lower_bound({stored->Time + 1, -1});
                    if (from != to && std::all_of(from, to, [&](const auto& n) {
                            return n.second.channel == from->second.channel && n.second.slot == from->second.slot;
                        }))
                        twin = from->second;
                }
            }
            // A destination part longer than its source repeats the source: a note of a later
            // round is the source's note at its tick within the source part. A note a save moved
            // onto its format's grid is its twin's source note: it is looked up at the twin's tick.
            MidiEvent note = *stored;
            note.Time = twinTick;
            const std::int32_t sourceLength = cache.PartLength(sourcePart);
            if (sourceLength > 0 && note.Time >= sourceLength) note.Time %= sourceLength;
            SourceNoteCache::Channel c =
                twin ? *twin : cache.ChannelOf(sourcePart, events, note, prints[stored->Status & 15], heldElsewhere, std::get<2>(key));
            // A note loaded back is measured against its converted twin's source note.
            const SourceNoteCache::SourceNote* source =
                c.channel < 0 ? nullptr
                : twin && twin->source >= 0 ? cache.NoteOf(sourcePart, c)
                                            : cache.NoteAt(sourcePart, c, note.Time, note.Data1, 24, otherTracks, &taken, step);
            if (source != nullptr) taken.insert(source);
            if (!loadedBack) {
                c.source = cache.PlaceOf(sourcePart, c, source);
                c.row = -1;
                c.rowOffset = 0.0;
                if (source != nullptr) {
                    const BalanceNote seen{part, std::get<2>(key), *stored, c.channel,
                                           source->mappedKey >= 0 ? source->mappedKey : source->key, source->velocity};
                    for (std::size_t r = 0; r < rows.size() && c.row < 0; ++r)
                        if (const std::optional<double> by = rows[r].offset(seen)) {
                            c.row = static_cast<int>(r);
                            c.rowOffset = *by;
                        }
                    c.top = atTop && atTop(seen);
                }
                converted.emplace(std::make_pair(stored->Time, int{stored->Data1}), c);
            } else if (!twin) {
                c.row = -1;
                c.rowOffset = 0.0;
                c.top = false;
                c.source = -1;
            }
            if (source == nullptr) {
                ++out.withoutSource;
                continue;
            }
            if (c.row >= 0 && static_cast<std::size_t>(c.row) < rows.size()) ++out.rowNotes[rows[static_cast<std::size_t>(c.row)].name];
            const auto [volume, expression] = cache.LevelsAt(sourcePart, c, source->tick);
            const double heard = LoudnessDb(played->velocity, played->volume < 0 ? 127 : played->volume,
                                            played->expression < 0 ? 127 : played->expression);
            const double was = LoudnessDb(source->velocity, volume < 0 ? kSourceVolumeUnset : volume, expression < 0 ? 127 : expression);
            balanced.push_back({c.channel, played->velocity, heard - was - c.rowOffset, c.top});
        }
        const PartBalance balance = BalanceOf(balanced);
        if (!balance.joined) continue;
        ++out.joined;
        out.parts[key] = balance;
        out.clipped += balance.clipped;
        if (!balance.off) continue;
        ++out.off;
        if (out.first.size() >= examples) continue;
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line.precision(1);
        line << name << " " << PlayedTrackName(key) << " (source part " << sourcePart << "): channels";
        for (const auto& [channel, median] : balance.medians)
            line << " " << channel << " " << (median >= 0 ? "+" : "") << median << " dB (" << balance.notes.at(channel) << " notes)";
        line << ", " << balance.spread << " dB apart";
        out.first.push_back(line.str());
    }
    return out;
}

}  // namespace qv::played
