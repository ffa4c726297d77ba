// What a converted track plays at its first note against what its source plays there: the
// source channel whose note the track's first note is (the channel a note keeps through the
// conversion, else the one source channel that strikes a note at that tick), and that
// channel's levels in force at its note, read from the source as its maker's import read it
// (every event with the MIDI channel it was recorded on). Compared are the level a listener
// hears (volume x expression / 127), pan, reverb and chorus, each where the source channel
// sets it, as the destination's format keeps it: each rule below is named with its reason.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <filesystem>
#include <system_error>
#include <utility>

#include "common/error_log.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "convert/played_style.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/program_state.h"

namespace qv::played {

// The source side of a conversion as the tests keep it: the import buffer as the source maker's
// import filled it, its stride and chord groups, and the source part each destination part
// takes (99: none).
struct SourceSide {
    EventBuffer import{BufferKind::Imp};
    int stride = 10;
    int groups = 1;
    std::vector<int> partOf;
    // Per import track (part, slot), the key and the velocity of each of its note-ons (in the
    // track's order) as the source maker's GS mapping gives them (MapSourceVelocities): the
    // velocity the conversion balances, the key the destination's kit starts from. Only the
    // joined-balance count reads them; empty where no mapping ran.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> mapped;
};

// The events of the import track `slot` of `part`, end marker left out; none where it has none.
inline std::vector<MidiEvent> ImportTrack(const SourceSide& side, int part, int slot) {
    std::vector<MidiEvent> events;
    if (!side.import.HasHeader(part, slot)) return events;
    const TrackHeader& h = side.import.Header(part, slot);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= side.import.events.size()) break;
        events.push_back(side.import.events[at]);
    }
    return events;
}

// The velocities of the import tracks as the source maker's GS mapping gives them: the
// conversion's first step (ConvertSourceTrack of every track of every part and chord group,
// with the conversion's choice of the reference map) maps a drum key's or a sound's velocity
// before anything is balanced. The mapping runs on the program's import buffer as the
// conversion would run it, into the work buffer; the import and work buffers, the source part
// count, the list of notes without a sound and the error log are put back after, as they were.
// A mapped track keeps the ticks of its source track's notes and copies every note's spare byte,
// which the mapping does not read; it may move a note's key or its channel (a guitar's noise
// keys) and leave a note out. So before the mapping each note event of the import buffer gets
// its place among the note events of its tick in its track as its spare byte (modulo 128), and
// a mapped note is the source note of its tick and spare byte. A source note-on the mapping left
// out keeps its own velocity (it plays nowhere).
inline void MapSourceVelocities(SourceSide& side) {
    constexpr std::uint8_t kMidiFile = 28, kSongToStyle = 39;
    const std::uint8_t source = SourceModel;
    if (source == kMidiFile || source == kSongToStyle || SourceConverterRoute(source).maker == MakerId::None) return;
    const EventBuffer keptImp = ImpData;
    const EventBuffer keptTmp = TmpData;
    const auto keptSourcePartCount = SourcePartCount;
    const LeftOutNotes keptWithoutSound = NotesWithoutSound;
    std::error_code ec;
    const std::uintmax_t logSize = std::filesystem::file_size(ErrorLogPath(), ec);
    const bool logKept = !ec;
    // (As the conversion chooses it for a source that is no song and no MIDI file.)
    const bool mapLoaded = Engine.CurrentMapName && !Engine.CurrentMapName().empty();
    const bool applyMap = mapLoaded && RefMapApplyFlags[0] != kFalse;
    const auto isNote = [](const MidiEvent& e) { return (e.Status & 0xF0) == 0x80 || (e.Status & 0xF0) == 0x90; };
    const int parts = ImpHeaders.LastPart();
    for (int p = 0; p < parts; ++p)
        for (int slot = 0; slot <= ImpHeaders.LastSlot(); ++slot) {
            if (!ImpData.HasHeader(p, slot)) continue;
            const TrackHeader& h = ImpData.Header(p, slot);
            std::int32_t tick = -1;
            int place = 0;
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                if (at >= ImpEvents.size() || IsEndMarker(ImpEvents[at])) break;
                MidiEvent& e = ImpEvents[at];
                if (!isNote(e)) continue;
                place = e.Time == tick ? place + 1 : 0;
                tick = e.Time;
                e.Spare = static_cast<std::uint8_t>(place % 128);
            }
        }
    TmpHeaders.Dim(ImpHeaders.LastPart(), ImpTrackStride * std::max<int>(ImpChordGroups, 3));
    ClearTmpData();
    for (int p = 0; p < parts; ++p)
        for (int c = 0; c < ImpChordGroups; ++c)
            for (int t = 0; t < ImpTrackStride; ++t)
                ConvertSourceTrack(source, ImpEvents,
                                   TrackAddress{static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t)},
                                   applyMap);
    for (int p = 0; p < parts; ++p)
        for (int slot = 0; slot < side.stride * side.groups; ++slot) {
            const std::vector<MidiEvent> read = ImportTrack(side, p, slot);
            if (read.empty() || !TmpData.HasHeader(p, slot)) continue;
            const TrackHeader& h = TmpData.Header(p, slot);
            std::map<std::pair<std::int32_t, int>, std::pair<int, int>> mappedAt;   // (tick, place) -> key, velocity
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                if (at >= TmpEvents.size() || IsEndMarker(TmpEvents[at])) break;
                const MidiEvent& e = TmpEvents[at];
                if (isNote(e)) mappedAt.emplace(std::make_pair(e.Time, int{e.Spare}), std::make_pair(int{e.Data1}, int{e.Data2}));
            }
            std::vector<std::pair<int, int>>& notes = side.mapped[{p, slot}];
            std::int32_t tick = -1;
            int place = 0;
            for (const MidiEvent& e : read) {
                if (!isNote(e)) continue;
                place = e.Time == tick ? place + 1 : 0;
                tick = e.Time;
                if ((e.Status & 0xF0) != 0x90 || e.Data2 == 0) continue;
                const auto found = mappedAt.find({e.Time, place % 128});
                notes.push_back(found != mappedAt.end() ? found->second : std::make_pair(int{e.Data1}, int{e.Data2}));
            }
        }
    ImpData = keptImp;
    TmpData = keptTmp;
    SourcePartCount = keptSourcePartCount;
    NotesWithoutSound = keptWithoutSound;
    if (logKept) std::filesystem::resize_file(ErrorLogPath(), logSize, ec);
}

inline SourceSide TakeSourceSide() {
    SourceSide side;
    side.import = ImpData;
    side.stride = ImpTrackStride;
    side.groups = std::max<int>(ImpChordGroups, 1);
    MapSourceVelocities(side);
    return side;
}

// The levels a channel plays: volume, expression, pan, reverb and chorus (-1: not set), at a
// tick and at the end of its part.
struct ChannelLevels {
    std::array<int, kLevelCount> at{-1, -1, -1, -1, -1};
    std::array<int, kLevelCount> final{-1, -1, -1, -1, -1};
    // Whether the channel's track changes its sound within the part.
    bool changesSound = false;
};

// The level a listener hears of a volume and an expression (-1: the synthesizer's 127).
inline int Heard(int volume, int expression) {
    if (volume < 0) return -1;
    return volume * (expression < 0 ? 127 : expression) / 127;
}

// The ticks at which a source channel strikes a note in a chord group of a source part, with
// the slot of the import track that holds the channel.
struct ChannelNotes {
    int slot = -1;
    std::vector<std::pair<std::int32_t, int>> notes;        // tick, key
    std::vector<std::pair<std::int32_t, int>> velocities;   // tick, velocity
    // Per note, its velocity and its key as the source maker's GS mapping gives them
    // (SourceSide::mapped), else its own.
    std::vector<int> mapped;
    std::vector<int> mappedKeys;
};

inline ChannelNotes SourceChannelNotes(const SourceSide& side, int part, int group, int channel) {
    ChannelNotes found;
    for (int t = 0; t < side.stride && found.slot < 0; ++t) {
        const int slot = group * side.stride + t;
        const auto mapped = side.mapped.find({part, slot});
        std::size_t noteOn = 0;   // the place of the note-on among the track's
        for (const MidiEvent& e : ImportTrack(side, part, slot)) {
            if ((e.Status & 0xF0) != 0x90 || e.Data2 == 0) continue;
            const std::size_t place = noteOn++;
            if ((e.Status & 15) != channel) continue;
            found.slot = slot;
            found.notes.emplace_back(e.Time, e.Data1);
            found.velocities.emplace_back(e.Time, e.Data2);
            const bool known = mapped != side.mapped.end() && place < mapped->second.size();
            found.mapped.push_back(known ? mapped->second[place].second : e.Data2);
            found.mappedKeys.push_back(known ? mapped->second[place].first : e.Data1);
        }
    }
    return found;
}

// Whether a chord group of a source part plays a note.
inline bool SourceGroupPlays(const SourceSide& side, int part, int group) {
    for (int t = 0; t < side.stride; ++t)
        for (const MidiEvent& e : ImportTrack(side, part, group * side.stride + t))
            if ((e.Status & 0xF0) == 0x90) return true;
    return false;
}

// The levels of `channel` in the import track `slot` of `part`: in force once every event of
// `tick` has sounded, and at the end of the part. A reset of all controllers puts the expression
// to 127.
inline ChannelLevels SourceChannelLevels(const SourceSide& side, int part, int slot, int channel, std::int32_t tick) {
    ChannelLevels levels;
    std::vector<MidiEvent> events;
    for (const MidiEvent& e : ImportTrack(side, part, slot))
        if ((e.Status & 15) == channel && e.Status < 0xF0) events.push_back(e);
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    int programs = 0;
    int lastProgram = -1;
    for (const MidiEvent& e : events) {
        if ((e.Status & 0xF0) == 0xC0) {
            if (programs > 0 && e.Data1 != lastProgram) levels.changesSound = true;
            lastProgram = e.Data1;
            ++programs;
        }
        if ((e.Status & 0xF0) != 0xB0) continue;
        for (int l = 0; l < kLevelCount; ++l) {
            if (e.Data1 != kLevelControllers[l] && !(l == kExpression && e.Data1 == 121)) continue;
            const int value = e.Data1 == 121 ? 127 : e.Data2;
            levels.final[static_cast<std::size_t>(l)] = value;
            if (e.Time <= tick) levels.at[static_cast<std::size_t>(l)] = value;
        }
    }
    return levels;
}

// One destination track part, chord group 0, and the source channel its first note is.
struct TrackSource {
    bool found = false;
    int channel = -1;
    int sourcePart = -1, slot = -1;
    std::int32_t tick = 0;   // the tick of the note in the source
    ChannelLevels levels;
    // The levels at the part's end of each source channel the track's notes come from.
    std::vector<std::array<int, kLevelCount>> finals;
    bool joined = false;   // the track's notes come from more than one source channel
    bool cut = false;      // the channel's notes start before the track's first note
};

// The events of a style track, end marker left out.
inline std::vector<MidiEvent> StyleTrackEventsOf(int part, int slot) {
    std::vector<MidiEvent> events;
    if (!StyleHeaders.Contains(part, slot)) return events;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= StyleEvents.size()) break;
        if (IsEndMarker(StyleEvents[at])) break;
        events.push_back(StyleEvents[at]);
    }
    return events;
}

// The notes of a destination part's tracks as (channel, tick, key).
using HeldNotes = std::set<std::tuple<int, std::int32_t, int>>;

// The source channel a note of a converted track comes from, and its notes in the source part:
// of the channels that strike a note at the note's tick, the one that strikes at the ticks of
// most of the track's notes of the note's channel; where they are as many, the one that strikes
// there notes the part's other tracks (`heldElsewhere`) do not already play (a source part that
// plays its own channel 4 beside a guitar whose noise keys the conversion moved to channel 4:
// the noise keys are the guitar's, whose notes at those ticks no other track holds, not the
// piano's, which its own track holds); then the note's own channel; then the one whose notes
// there have their keys or velocities. The note's own channel and, for a pitched
// channel's (the drums play on channels 8 and 9), the one eight above (the Yamaha conversion
// gives the noise keys of a guitar or a bass the channel eight below their own) come first; any
// other where neither strikes there. The chord group the copy takes first (the first of major,
// seventh and minor that plays), then the others. -1 where none strikes there.
// Before all that, in the chord group the copy takes first, a channel whose notes about the tick
// the part's other tracks all hold already gives way to the note's own channel (or the one eight above) striking within 24 ticks notes no
// other track holds: a conversion may move a note a step (an articulation's own program change
// takes the tick) onto the tick of another channel, whose notes another track plays.
inline int SourceChannelOfNote(const SourceSide& side, int sourcePart, const std::vector<MidiEvent>& events,
                               const MidiEvent& note, ChannelNotes& found, const HeldNotes& heldElsewhere = {}) {
    const int noteChannel = note.Status & 15;
    const std::int32_t tick = note.Time;
    std::vector<std::pair<std::int32_t, int>> trackNotes, trackVelocities;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && (e.Status & 15) == noteChannel) {
            trackNotes.emplace_back(e.Time, e.Data1);
            trackVelocities.emplace_back(e.Time, e.Data2);
        }
    // (notes at their ticks, notes at their ticks where the channel strikes one no other track
    // holds, the note's own channel, notes alike)
    using Score = std::tuple<std::size_t, std::size_t, bool, std::size_t>;
    std::int32_t window = 0;
    bool freeOnly = false;   // only a channel that strikes within the window a note no other track holds
    // (On a pitched channel another track may hold the note whole octaves off: a destination's
    // sound may play a track an octave off.)
    const auto heldByOthers = [&](int channel, std::int32_t at, int key) {
        for (const int move : {0, 12, -12, 24, -24, 36, -36}) {
            if (move != 0 && (channel == 8 || channel == 9)) break;
            if (heldElsewhere.count({channel, at, key + move}) || (channel >= 8 && heldElsewhere.count({channel - 8, at, key + move})))
                return true;
        }
        return false;
    };
    const auto scoreOf = [&](int channel, int g, ChannelNotes& notes) -> std::optional<Score> {
        ChannelNotes n = SourceChannelNotes(side, sourcePart, g, channel);
        if (n.slot < 0) return std::nullopt;
        if (std::none_of(n.notes.begin(), n.notes.end(), [&](const auto& each) {
                return std::abs(each.first - tick) <= window && (!freeOnly || !heldByOthers(channel, each.first, each.second));
            }))
            return std::nullopt;
        const std::set<std::pair<std::int32_t, int>> keys(n.notes.begin(), n.notes.end());
        const std::set<std::pair<std::int32_t, int>> velocities(n.velocities.begin(), n.velocities.end());
        std::set<std::int32_t> struck, free;
        for (const auto& [at, key] : n.notes) {
            struck.insert(at);
            // (Another track holds the note on its channel, or on the one eight below where the
            // conversion moved noise keys.)
            if (!heldByOthers(channel, at, key)) free.insert(at);
        }
        std::size_t alike = 0, atTicks = 0, atFreeTicks = 0;
        for (std::size_t i = 0; i < trackNotes.size(); ++i) {
            if (!struck.count(trackNotes[i].first)) continue;
            ++atTicks;
            if (free.count(trackNotes[i].first)) ++atFreeTicks;
            if (keys.count(trackNotes[i]) || velocities.count(trackVelocities[i])) ++alike;
        }
        notes = n;
        return Score{atTicks, atFreeTicks, channel == noteChannel, alike};
    };
    // (A conversion may move a note a few ticks: one that starts late onto the part's start, a
    // Wersi Pegasus note ahead of its beat: where no channel strikes at the note's tick, within a
    // 32nd note of it.)
    if (!heldElsewhere.empty()) {
        // (The other tracks are of chord group 0: the chord group the copy takes first.)
        freeOnly = true;
        int first = -1;
        for (const int g : {0, 2, 1})
            if (first < 0 && g < side.groups && SourceGroupPlays(side, sourcePart, g)) first = g;
        // Only the note's own channel is taken so: a channel the others play too (a track
        // doubled) is still found below.
        int channel = -1;
        for (const std::int32_t within : {0, 24}) {
            window = within;
            if (first < 0 || channel >= 0) break;
            std::optional<Score> best;
            ChannelNotes chosen;
            for (const int c : {noteChannel, noteChannel >= 2 && noteChannel < 8 ? noteChannel + 8 : -1}) {
                ChannelNotes n;
                const std::optional<Score> score = c >= 0 ? scoreOf(c, first, n) : std::nullopt;
                if (!score || (best && *score <= *best)) continue;
                best = score;
                channel = c;
                chosen = n;
            }
            if (channel == noteChannel) {
                found = chosen;
                return channel;
            }
        }
        freeOnly = false;
    }
    for (const bool anyChannel : {false, true})
        for (const std::int32_t within : {0, 24})
            for (const int g : {0, 2, 1}) {
                window = within;
                if (g >= side.groups || !SourceGroupPlays(side, sourcePart, g)) continue;
                std::vector<int> candidates{noteChannel};
                if (noteChannel >= 2 && noteChannel < 8) candidates.push_back(noteChannel + 8);
                if (anyChannel)
                    for (int c = 0; c < 16; ++c) candidates.push_back(c);
                std::optional<Score> best;
                int channel = -1;
                for (const int c : candidates) {
                    ChannelNotes n;
                    const std::optional<Score> score = scoreOf(c, g, n);
                    if (!score || (best && *score <= *best)) continue;
                    best = score;
                    channel = c;
                    found = n;
                }
                if (channel >= 0) return channel;
            }
    return -1;
}

// The source channel of each track part of chord group 0 of the style in memory, as converted
// from `side`: the channel of its first note, and that channel's levels there; and the levels at
// the part's end of the channel of its last note.
inline std::map<std::tuple<int, int, int>, TrackSource> FindTrackSources(const PlayedStyle& style, const SourceSide& side) {
    std::map<std::tuple<int, int, int>, TrackSource> sources;
    // The notes each track of chord group 0 plays, by part and track.
    std::map<int, std::map<int, HeldNotes>> partNotes;
    for (const auto& [key, track] : style) {
        if (std::get<1>(key) != 0) continue;
        HeldNotes& notes = partNotes[std::get<0>(key)][std::get<2>(key)];
        for (const MidiEvent& e : StyleTrackEventsOf(std::get<0>(key), std::get<2>(key)))
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) notes.insert({e.Status & 15, e.Time, e.Data1});
    }
    for (const auto& [key, track] : style) {
        if (std::get<1>(key) != 0) continue;
        const int part = std::get<0>(key);
        const int slot = std::get<2>(key);   // chord group 0: the slot is the track
        if (part >= static_cast<int>(side.partOf.size())) continue;
        const int sourcePart = side.partOf[static_cast<std::size_t>(part)];
        if (sourcePart < 0 || sourcePart == 99) continue;
        const std::vector<MidiEvent> events = StyleTrackEventsOf(part, slot);
        const MidiEvent* firstNote = nullptr;
        const MidiEvent* lastNote = nullptr;
        std::set<int> channels;
        for (const MidiEvent& e : events) {
            if ((e.Status & 0xF0) != 0x90 || e.Data2 == 0) continue;
            channels.insert(e.Status & 15);
            if (firstNote == nullptr || e.Time < firstNote->Time) firstNote = &e;
            if (lastNote == nullptr || e.Time >= lastNote->Time) lastNote = &e;
        }
        if (firstNote == nullptr) continue;
        HeldNotes heldElsewhere;
        for (const auto& [other, notes] : partNotes[part])
            if (other != slot) heldElsewhere.insert(notes.begin(), notes.end());
        TrackSource source;
        source.joined = channels.size() > 1;
        ChannelNotes notes;
        const int channel = SourceChannelOfNote(side, sourcePart, events, *firstNote, notes, heldElsewhere);
        if (channel < 0) {
            sources[key] = source;
            continue;
        }
        const std::int32_t first = firstNote->Time;
        source.found = true;
        source.channel = channel;
        source.sourcePart = sourcePart;
        source.slot = notes.slot;
        source.tick = first;
        source.levels = SourceChannelLevels(side, sourcePart, notes.slot, channel, first);
        source.cut = std::any_of(notes.notes.begin(), notes.notes.end(),
                                 [first](const auto& n) { return n.first < first; });
        // The levels at the part's end of every source channel the track's notes come from: one
        // of them is the level the track ends with.
        // (A track cut at a sound change ends where its segment does: the level there too.)
        std::set<int> noteChannels;
        for (const MidiEvent& e : events) {
            if ((e.Status & 0xF0) != 0x90 || e.Data2 == 0 || !noteChannels.insert(e.Status & 15).second) continue;
            ChannelNotes its;
            const int c = SourceChannelOfNote(side, sourcePart, events, e, its, heldElsewhere);
            if (c < 0) continue;
            std::int32_t lastTick = e.Time;
            for (const MidiEvent& other : events)
                if ((other.Status & 15) == (e.Status & 15)) lastTick = std::max(lastTick, other.Time);
            const ChannelLevels levels = SourceChannelLevels(side, sourcePart, its.slot, c, lastTick);
            source.finals.push_back(levels.final);
            source.finals.push_back(levels.at);
        }
        (void)lastNote;
        sources[key] = source;
    }
    return sources;
}

// How a destination's format keeps the levels of a track, and the rule's name with its reason.
// The Wersi Pegasus conversion gives the first track of each slot (part 0, chord group 0) of
// some sounds a volume of their own (n = bank MSB x 128 + program): 60 for n 49 to 51, 128 to
// 131 and 229 to 234, 127 for n 183 to 199; -1 for the others.
inline int WersiSoundVolume(std::uint8_t model, int part, int slot) {
    if ((model != 20 && model != 21) || part != 0 || slot >= 8 || !StyleHeaders.Contains(0, slot)) return -1;
    const TrackHeader& h = StyleHeaders(0, slot);
    const int n = std::max<int>(h.BankSelectMsb, 0) * 128 + (h.Sound & 127);
    if ((n >= 49 && n <= 51) || (n >= 128 && n <= 131) || (n >= 229 && n <= 234)) return 60;
    if (n >= 183 && n <= 199) return 127;
    return -1;
}

// Whether a destination part plays once when it is called (an intro, a fill or an ending), as
// the part-role lists of the destination name it; a main part loops.
inline bool PartPlaysOnce(int part) {
    // (A role list counts from 1.)
    const auto listed = [part](const PartRoleList& list, std::uint8_t count) {
        const auto end = list.begin() + std::min<std::size_t>(std::size_t{count} + 1, list.size());
        return std::find(list.begin() + 1, end, part) != end;
    };
    return listed(IntroParts, PartRoleCounts[1]) || listed(FillParts, PartRoleCounts[2]) ||
           listed(EndingParts, PartRoleCounts[3]);
}

struct LevelRules {
    bool compared = true;        // false: the format keeps no converted level
    bool levelInExpression = false;   // the expression alone carries the level (volume fixed)
    // A Roland track's one level is its expression, raised to 127 by a program 61 and lowered to
    // three quarters (once) by a program 27 behind it.
    bool programLevels = false;
    // The track's one level is its final one: a Roland main part loops, and its track starts
    // where the last round ended. An intro, a fill or an ending plays once and starts at the
    // level of its first note.
    bool finalLevel = false;
    bool chorusHalved = false;
    int effectSteps = 0;         // 37: steps of 30; 38: the Kawai CP table
    bool volumeFactor = false;   // the style's volumes scaled by one factor
};

inline LevelRules RulesOf(std::uint8_t model, int part) {
    LevelRules rules;
    if (model <= 5 || (model >= 23 && model <= 27)) rules.compared = false;
    if (model == 13 && part <= 7) rules.levelInExpression = true;
    if (model >= 6 && model <= 10) {
        rules.programLevels = true;
        rules.finalLevel = !PartPlaysOnce(part);
    }
    // The copy takes half the chorus a track sets into the header; a Roland track keeps its
    // chorus controller, which plays.
    if (model != 13 && model != 37 && model != 38 && !(model >= 6 && model <= 10)) rules.chorusHalved = true;
    if (model == 37 || model == 38) {
        rules.effectSteps = model;
        rules.volumeFactor = true;
    }
    return rules;
}

// A Roland track's first expression: the track's final one (`level`), raised to 127 by a program
// 61 behind the track's last expression and lowered to three quarters (once) by a program 27
// there. In a part that plays once (`once`), the one at its first note (`level`), raised or
// lowered by the programs between its last expression before that note and the note.
inline int RolandFirstExpression(int part, int slot, int level, bool once = false) {
    int value = level;
    bool lowered = false;
    for (const MidiEvent& e : StyleTrackEventsOf(part, slot)) {
        if (once && (e.Status & 0xF0) == 0x90 && e.Data2 > 0) break;
        if ((e.Status & 0xF0) == 0xB0 && e.Data1 == 11) {
            value = level;
            lowered = false;
        } else if ((e.Status & 0xF0) == 0xC0) {
            if (e.Data1 % 128 == 61) value = 127;
            if (e.Data1 % 128 == 27 && !lowered) {
                value = static_cast<int>(std::lround(value * 0.75 - (std::fmod(value * 0.75, 1.0) == 0.5 && (static_cast<int>(value * 0.75) % 2 == 0) ? 0.5 : 0.0)));
                lowered = true;
            }
        }
    }
    return value;
}

// An effect level as a stepped header keeps and plays it.
inline int KawaiEffectPlayed(int model, bool chorus, int value) {
    static constexpr std::array<int, 16> kCp = {0, 6, 8, 10, 13, 17, 21, 27, 34, 44, 55, 62, 70, 79, 89, 100};
    if (model == 37) return chorus ? (value > 20 ? 30 : 0) : (value > 50 ? 30 : 0);
    const int step = value > 95 ? 15 : value > 50 ? value / 6 : value > 35 ? value / 5 : value / 4;
    return kCp[static_cast<std::size_t>(std::clamp(step, 0, 15))];
}

struct SourceLevelDifferences {
    int tracks = 0;         // track parts compared
    int differ = 0;         // track parts playing another level than their source
    int unmatched = 0;      // track parts whose source channel is not found
    std::map<std::string, int> byCause;
    std::vector<std::string> first;
};

// Compares what the style in memory plays (`style`, chord group 0) with its sources.
// The factor a format scales every volume of a style by (the Kawai conversion's one factor for
// the style): the median of the volume each track part plays over its source channel's level; 1
// for the other formats.
inline double StyleVolumeFactor(const PlayedStyle& style, const std::map<std::tuple<int, int, int>, TrackSource>& sources) {
    if (!RulesOf(DestinationModel, 0).volumeFactor) return 1.0;
    std::vector<double> ratios;
    for (const auto& [key, track] : style) {
        const auto s = sources.find(key);
        if (s == sources.end() || !s->second.found) continue;
        const int level = Heard(s->second.levels.at[kVolume], s->second.levels.at[kExpression]);
        const int played = Heard(track.levels[kVolume], track.levels[kExpression]);
        if (level > 10 && played > 20 && played < 127) ratios.push_back(static_cast<double>(played) / level);
    }
    if (ratios.empty()) return 1.0;
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2];
}

// What the format's rows of what a saved style plays after its load made of what the converted
// style played (`normalised` from `converted`, the rows "levels on the steps of ..." and the
// others): a level a row changed is compared with what the row gives, not with the source.
struct FormatRows {
    const PlayedStyle* converted = nullptr;
    const PlayedStyle* normalised = nullptr;
};

// Compares what the style in memory plays (`style`, chord group 0) with its sources.
inline SourceLevelDifferences CompareSourceLevels(const PlayedStyle& style,
                                                  const std::map<std::tuple<int, int, int>, TrackSource>& sources,
                                                  const std::string& name, double factor, const FormatRows& rows = {},
                                                  std::size_t examples = 8) {
    SourceLevelDifferences out;
    for (const auto& [key, track] : style) {
        if (std::get<1>(key) != 0) continue;
        const LevelRules rules = RulesOf(DestinationModel, std::get<0>(key));
        if (!rules.compared) continue;
        const auto s = sources.find(key);
        if (s == sources.end()) continue;
        if (!s->second.found) {
            ++out.unmatched;
            continue;
        }
        ++out.tracks;
        const TrackSource& source = s->second;
        const auto& src = source.levels.at;
        const auto& heardSrc = rules.finalLevel ? source.levels.final : source.levels.at;
        // The levels a format row gave the track after the load, where one did.
        std::array<int, kLevelCount> byRow{-2, -2, -2, -2, -2};
        if (rows.converted != nullptr && rows.normalised != nullptr) {
            const auto was = rows.converted->find(key);
            const auto is = rows.normalised->find(key);
            if (was != rows.converted->end() && is != rows.normalised->end())
                for (int l = 0; l < kLevelCount; ++l)
                    if (was->second.levels[static_cast<std::size_t>(l)] != is->second.levels[static_cast<std::size_t>(l)])
                        byRow[static_cast<std::size_t>(l)] = is->second.levels[static_cast<std::size_t>(l)];
        }
        std::string line;
        int level = Heard(heardSrc[kVolume], heardSrc[kExpression]);
        int played = Heard(track.levels[kVolume], track.levels[kExpression]);
        // A Roland track's first expression is its final one: the level at the part's end of
        // one of the channels the track plays (the one it ends with).
        if (rules.finalLevel)
            for (const auto& final : source.finals) {
                const int candidate = Heard(final[kVolume], final[kExpression]);
                if (candidate >= 0 &&
                    std::abs(RolandFirstExpression(std::get<0>(key), std::get<2>(key), candidate) - played) <= 1)
                    level = candidate;
            }
        int expected = level;
        if (rules.programLevels && level >= 0)
            expected = RolandFirstExpression(std::get<0>(key), std::get<2>(key), level, !rules.finalLevel);
        // (Where the track sets its level again at its first note's tick, that one plays: the
        // level the source has there.)
        const int atNote = Heard(src[kVolume], src[kExpression]);
        if (rules.finalLevel && atNote >= 0 && std::abs(played - atNote) <= 1) expected = atNote;
        if (rules.levelInExpression) played = track.levels[kExpression] < 0 ? 127 : track.levels[kExpression];
        if (rules.volumeFactor)
            expected = Heard(std::clamp(static_cast<int>(std::lround(heardSrc[kVolume] * factor)), 20, 127), heardSrc[kExpression]);
        if (const int volume = WersiSoundVolume(DestinationModel, std::get<0>(key), std::get<2>(key)); volume >= 0)
            expected = Heard(volume, heardSrc[kExpression]);
        if (byRow[kVolume] != -2 || byRow[kExpression] != -2) {
            const auto is = rows.normalised->find(key);
            expected = rules.levelInExpression ? (is->second.levels[kExpression] < 0 ? 127 : is->second.levels[kExpression])
                                               : Heard(is->second.levels[kVolume], is->second.levels[kExpression]);
        }
        if (level >= 0 && std::abs(played - expected) > (rules.volumeFactor ? 2 : 1))
            line += " level " + std::to_string(played) + " (volume " + std::to_string(track.levels[kVolume]) + " expression " +
                    std::to_string(track.levels[kExpression]) + ") source " + std::to_string(expected) + " (volume " +
                    std::to_string(heardSrc[kVolume]) + " expression " + std::to_string(heardSrc[kExpression]) + ");";
        for (const int l : {kPan, kReverb, kChorus}) {
            const int value = src[static_cast<std::size_t>(l)];
            if (value < 0) continue;
            int kept = value;
            if (l == kChorus && rules.chorusHalved) kept = value / 2;
            if (rules.effectSteps != 0 && l != kPan) kept = KawaiEffectPlayed(rules.effectSteps, l == kChorus, value);
            if (byRow[static_cast<std::size_t>(l)] != -2) kept = byRow[static_cast<std::size_t>(l)];
            const int heard = track.levels[static_cast<std::size_t>(l)];
            // A stepped header keeps the step; a controller in the track, the value.
            if (heard != kept && !(rules.effectSteps != 0 && heard == value))
                line += std::string(" ") + kLevelNames[l] + " " + std::to_string(heard) + " source " + std::to_string(kept) + ";";
        }
        if (line.empty()) continue;
        ++out.differ;
        const std::string cause = source.joined ? "joined" : source.cut ? "cut" : source.levels.changesSound ? "sounds" : "other";
        ++out.byCause[cause];
        if (out.first.size() < examples)
            out.first.push_back(name + " " + PlayedTrackName(key) + " (channel " + std::to_string(source.channel) + ", " + cause +
                                "):" + line);
    }
    return out;
}

}  // namespace qv::played
