#include "convert/channel_levels.h"

#include <algorithm>
#include <climits>
#include <set>

namespace qv {

namespace {

constexpr std::uint8_t kResetAllControllers = 121;
constexpr std::size_t kExpressionLevel = 1;

bool IsNoteOn(const MidiEvent& e) { return !IsEndMarker(e) && (e.Status & 0xF0) == 0x90 && e.Data2 > 0; }
int ChannelOf(const MidiEvent& e) { return e.Status & 15; }

// The level a controller sets (its index in ChannelLevels), -1 for any other controller.
int LevelIndex(const MidiEvent& e) {
    if (IsEndMarker(e) || (e.Status & 0xF0) != 0xB0) return -1;
    if (e.Data1 == kResetAllControllers) return static_cast<int>(kExpressionLevel);
    const auto at = std::find(kChannelLevelControllers.begin(), kChannelLevelControllers.end(), e.Data1);
    return at == kChannelLevelControllers.end() ? -1 : static_cast<int>(at - kChannelLevelControllers.begin());
}

std::int16_t LevelValue(const MidiEvent& e) { return e.Data1 == kResetAllControllers ? 127 : e.Data2; }

// The channel whose levels a note of `channel` plays, given the channels a track sets levels on:
// its own; else the one eight above (a conversion gives the noise keys of a guitar or a bass
// the channel eight below their own), unless the note is known to be its own channel's (a
// source may play channels below 8 itself); else none.
int LevelChannel(const std::array<bool, 16>& sets, int channel, NoteOrigin origin = NoteOrigin::Unknown) {
    if (sets[static_cast<std::size_t>(channel)]) return channel;
    if (channel < 8 && origin != NoteOrigin::OwnChannel && sets[static_cast<std::size_t>(channel + 8)]) return channel + 8;
    return -1;
}

// Notes that start within this many ticks of each other are one gesture (a strum, a flam): they
// share the level of the channel that began it.
constexpr std::int32_t kOneGesture = 16;
// A channel that strikes again within a quarter note is still playing: the notes of another
// channel in between (the other drum of a pattern) sound with its level.
constexpr std::int32_t kStillPlaying = 192;

// Whether a note of another channel at `tick` begins a passage of its own after the playing
// channel (its strikes, its notes sounding until `noteEnd`): that channel's notes have ended, it
// struck none in the gesture before and strikes none within a quarter note after.
bool PlaysOnAlone(const std::set<std::int32_t>& strikes, std::int64_t noteEnd, std::int32_t tick) {
    if (noteEnd > tick) return false;
    const auto next = strikes.lower_bound(tick - kOneGesture + 1);
    return next == strikes.end() || *next >= static_cast<std::int64_t>(tick) + kStillPlaying;
}

}  // namespace

bool SetsChannelLevel(const MidiEvent& e) { return LevelIndex(e) >= 0; }

MidiEvent LevelController(std::int32_t tick, int channel, std::size_t level, std::int16_t value) {
    MidiEvent cc{};
    cc.Time = tick;
    cc.Status = static_cast<std::uint8_t>(0xB0 | (channel & 15));
    cc.Data1 = kChannelLevelControllers[level];
    cc.Data2 = static_cast<std::uint8_t>(value);
    return cc;
}

bool ChannelLevels::Any() const {
    return std::any_of(value.begin(), value.end(), [](std::int16_t v) { return v >= 0; });
}

NoteOrigin NoiseKeyChannels::OriginOf(int channel, std::int32_t tick, int key) const {
    if (!known || channel < 0 || channel >= 8) return NoteOrigin::Unknown;
    const auto& keys = moved[static_cast<std::size_t>(channel)];
    const auto& notes = own[static_cast<std::size_t>(channel)];
    if (keys.empty()) return NoteOrigin::OwnChannel;
    if (notes.empty()) return NoteOrigin::MovedNoiseKey;
    const auto holds = [tick, key](const std::vector<std::pair<std::int32_t, int>>& list) {
        return std::binary_search(list.begin(), list.end(), std::make_pair(tick, key));
    };
    const bool isKey = holds(keys), isNote = holds(notes);
    if (isKey != isNote) return isKey ? NoteOrigin::MovedNoiseKey : NoteOrigin::OwnChannel;
    const auto distance = [tick](const std::vector<std::pair<std::int32_t, int>>& list) {
        const auto at = std::lower_bound(list.begin(), list.end(), std::make_pair(tick, -1));
        std::int64_t best = INT64_MAX;
        if (at != list.end()) best = static_cast<std::int64_t>(at->first) - tick;
        if (at != list.begin()) best = std::min<std::int64_t>(best, static_cast<std::int64_t>(tick) - std::prev(at)->first);
        return best;
    };
    const std::int64_t toKey = distance(keys), toNote = distance(notes);
    if (toKey == toNote) return NoteOrigin::Unknown;
    return toKey < toNote ? NoteOrigin::MovedNoiseKey : NoteOrigin::OwnChannel;
}

int LevelChannelOf(const EventList& events, std::size_t end, int channel) {
    std::array<bool, 16> sets{};
    end = std::min(end, events.size());
    for (std::size_t i = 0; i < end; ++i)
        if (LevelIndex(events[i]) >= 0) sets[static_cast<std::size_t>(ChannelOf(events[i]))] = true;
    return LevelChannel(sets, channel);
}

ChannelLevels ChannelLevelsBefore(const EventList& events, std::size_t end, int channel) {
    ChannelLevels own;
    ChannelLevels track;
    end = std::min(end, events.size());
    const int levelChannel = LevelChannelOf(events, end, channel);
    for (std::size_t i = 0; i < end; ++i) {
        const MidiEvent& e = events[i];
        if (IsEndMarker(e)) break;
        const int level = LevelIndex(e);
        if (level < 0) continue;
        const auto at = static_cast<std::size_t>(level);
        track.value[at] = LevelValue(e);
        if (ChannelOf(e) == levelChannel) own.value[at] = LevelValue(e);
    }
    return levelChannel >= 0 ? own : track;
}

void PlayEachChannelsLevels(EventList& events, std::int32_t partEnd, const NoiseKeyChannels& noise) {
    std::array<bool, 16> sets{};
    for (const MidiEvent& e : events)
        if (LevelIndex(e) >= 0) sets[static_cast<std::size_t>(ChannelOf(e))] = true;
    // The channels whose levels the track's notes play, and the ticks at which each strikes.
    std::set<int> playingChannels;
    std::array<std::set<std::int32_t>, 16> strikes;
    int playing = -1;
    for (const MidiEvent& e : events) {
        if (!IsNoteOn(e)) continue;
        const int channel = LevelChannel(sets, ChannelOf(e), noise.OriginOf(ChannelOf(e), e.Time, e.Data1));
        if (channel < 0) continue;
        if (playing < 0) playing = channel;
        playingChannels.insert(channel);
        strikes[static_cast<std::size_t>(channel)].insert(e.Time);
    }
    if (playingChannels.empty()) return;
    // The channel of the track's first note: the track's own, whose levels its start keeps.
    const int home = playing;

    std::array<ChannelLevels, 16> levels;   // what each channel has set so far
    ChannelLevels sounding;                 // what the track plays
    std::array<std::int64_t, 16> noteEnds{};
    EventList out;
    out.reserve(events.size() + 16);
    // Controllers at `tick` that make the track play the levels `channel` has set.
    const auto bring = [&](int channel, std::int32_t tick) {
        ChannelLevels own = levels[static_cast<std::size_t>(channel)];
        // A channel that sets no expression plays at full expression.
        if (own.value[kExpressionLevel] < 0 && sounding.value[kExpressionLevel] >= 0) own.value[kExpressionLevel] = 127;
        for (std::size_t l = 0; l < own.value.size(); ++l) {
            if (own.value[l] < 0 || own.value[l] == sounding.value[l]) continue;
            out.push_back(LevelController(tick, channel, l, own.value[l]));
            sounding.value[l] = own.value[l];
        }
    };
    for (const MidiEvent& e : events) {
        // A part loops: where a passage of another channel ends it, the track's own levels
        // come back once its notes have ended, so that the next round starts as this one did.
        if (IsEndMarker(e) && playing != home) {
            const std::int64_t end = noteEnds[static_cast<std::size_t>(playing)];
            if (end < partEnd) {
                // (In time order: the track may hold later events, a modulation put back to
                // rest at its end, before the marker.)
                const std::size_t from = out.size();
                bring(home, static_cast<std::int32_t>(end));
                const auto at = std::find_if(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(from),
                                             [end](const MidiEvent& x) { return x.Time > end; });
                std::rotate(at, out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
                playing = home;
            }
        }
        const int level = LevelIndex(e);
        if (level >= 0) {
            const int channel = ChannelOf(e);
            // The levels of a channel none of the track's notes play belong to another track
            // (the set-up of a source track whose notes went elsewhere).
            if (playingChannels.count(channel) == 0) continue;
            const auto at = static_cast<std::size_t>(level);
            levels[static_cast<std::size_t>(channel)].value[at] = LevelValue(e);
            if (channel != playing) continue;   // it comes in with that channel's notes
            sounding.value[at] = LevelValue(e);
            out.push_back(e);
            continue;
        }
        const int channel = IsNoteOn(e) ? LevelChannel(sets, ChannelOf(e), noise.OriginOf(ChannelOf(e), e.Time, e.Data1)) : -1;
        // (A passage whose note sounds to the part's end would hand its levels to the next
        // round's start: its notes carry their level in their velocities instead.)
        const bool endsInPart = partEnd <= 0 || static_cast<std::int64_t>(e.Time) + NoteLength(e) < partEnd;
        if (channel >= 0 && channel != playing && endsInPart) {
            if (PlaysOnAlone(strikes[static_cast<std::size_t>(playing)], noteEnds[static_cast<std::size_t>(playing)], e.Time)) {
                bring(channel, e.Time);
                playing = channel;
            }
        }
        if (channel >= 0) {
            auto& end = noteEnds[static_cast<std::size_t>(channel)];
            end = std::max<std::int64_t>(end, static_cast<std::int64_t>(e.Time) + NoteLength(e));
        }
        out.push_back(e);
    }
    events.swap(out);
}

namespace {

// The index after the last event of the run of events that share the tick of events[from].
std::size_t EndOfTick(const EventList& events, std::size_t from) {
    std::size_t end = from;
    while (end < events.size() && !IsEndMarker(events[end]) && events[end].Time == events[from].Time) ++end;
    return std::max(end, from + 1);
}

// Volume and expression as a product; -1 where the volume is not set.
int Product(const ChannelLevels& levels) {
    const std::int16_t volume = levels.value[0];
    const std::int16_t expression = levels.value[kExpressionLevel];
    if (volume < 0) return -1;
    return volume * (expression < 0 ? 127 : expression);
}

}  // namespace

namespace {
// The volume a channel plays where nothing sets one: the General MIDI start volume.
constexpr std::int16_t kStartVolume = 100;
}  // namespace

std::vector<int> OwnNoteLevels(const EventList& events, const EventList& elsewhere, const NoiseKeyChannels& noise) {
    std::array<bool, 16> sets{};
    for (const MidiEvent& e : events)
        if (LevelIndex(e) >= 0) sets[static_cast<std::size_t>(ChannelOf(e))] = true;
    std::array<bool, 16> setElsewhere{};
    for (const MidiEvent& e : elsewhere)
        if (LevelIndex(e) >= 0) setElsewhere[static_cast<std::size_t>(ChannelOf(e))] = true;
    // The channel whose levels the other tracks give a note: its own, else (a noise key the
    // conversion moved eight below a guitar's or a bass's channel, which nothing sets) the
    // channel eight above, whose instrument the note belongs to. A note known to be such a key
    // takes it also where the source plays that lower channel itself; one known to be that
    // channel's own keeps its channel.
    const auto behindChannel = [&](int channel, NoteOrigin origin) {
        if (channel >= 8 || sets[static_cast<std::size_t>(channel)] || origin == NoteOrigin::OwnChannel) return channel;
        if (setElsewhere[static_cast<std::size_t>(channel)] && origin != NoteOrigin::MovedNoiseKey) return channel;
        return setElsewhere[static_cast<std::size_t>(channel + 8)] ? channel + 8 : channel;
    };
    std::array<ChannelLevels, 16> levels;
    std::array<ChannelLevels, 16> other;   // what the other tracks set so far
    std::size_t next = 0;
    std::vector<int> own;
    // The tick at which the track and the other tracks last set each channel's expression.
    std::array<std::int32_t, 16> expressionSetAt, otherExpressionSetAt;
    expressionSetAt.fill(-1);
    otherExpressionSetAt.fill(-2);
    for (std::size_t i = 0; i < events.size();) {
        if (IsEndMarker(events[i])) break;
        const std::size_t end = EndOfTick(events, i);
        // Every controller of the tick sounds with its notes.
        for (std::size_t j = i; j < end; ++j)
            if (const int level = LevelIndex(events[j]); level >= 0) {
                levels[static_cast<std::size_t>(ChannelOf(events[j]))].value[static_cast<std::size_t>(level)] = LevelValue(events[j]);
                if (static_cast<std::size_t>(level) == kExpressionLevel) expressionSetAt[static_cast<std::size_t>(ChannelOf(events[j]))] = events[j].Time;
            }
        for (; next < elsewhere.size() && !IsEndMarker(elsewhere[next]) && elsewhere[next].Time <= events[i].Time; ++next)
            if (const int level = LevelIndex(elsewhere[next]); level >= 0) {
                other[static_cast<std::size_t>(ChannelOf(elsewhere[next]))].value[static_cast<std::size_t>(level)] =
                    LevelValue(elsewhere[next]);
                if (static_cast<std::size_t>(level) == kExpressionLevel)
                    otherExpressionSetAt[static_cast<std::size_t>(ChannelOf(elsewhere[next]))] = elsewhere[next].Time;
            }
        for (std::size_t j = i; j < end; ++j) {
            if (!IsNoteOn(events[j])) continue;
            const NoteOrigin origin = noise.OriginOf(ChannelOf(events[j]), events[j].Time, events[j].Data1);
            const int channel = LevelChannel(sets, ChannelOf(events[j]), origin);
            ChannelLevels heard = channel >= 0 ? levels[static_cast<std::size_t>(channel)] : ChannelLevels{};
            const ChannelLevels& behind = other[static_cast<std::size_t>(behindChannel(ChannelOf(events[j]), origin))];
            for (const std::size_t l : {std::size_t{0}, kExpressionLevel})
                if (heard.value[l] < 0) heard.value[l] = behind.value[l];
            // The track puts its channel's expression back to 127 (a reset) at the tick where
            // another track sets that channel's expression: a reset goes before the setting it
            // clears the way for, so the note plays the setting.
            if (channel >= 0 && channel == behindChannel(ChannelOf(events[j]), origin)) {
                const auto c = static_cast<std::size_t>(channel);
                const std::int16_t set = other[c].value[kExpressionLevel];
                if (heard.value[kExpressionLevel] == 127 && set >= 0 && set != 127 && expressionSetAt[c] == otherExpressionSetAt[c])
                    heard.value[kExpressionLevel] = set;
            }
            // A channel no track has set a volume on yet takes the one set on it within the
            // gesture after the note (a channel's set-up the conversion put at the tick of the
            // next note of its passage); else the start volume.
            if (heard.value[0] < 0) {
                const int levelChannel = channel >= 0 ? channel : behindChannel(ChannelOf(events[j]), origin);
                const std::int64_t until = static_cast<std::int64_t>(events[j].Time) + kOneGesture;
                const auto firstVolume = [&](const EventList& list, std::size_t from) -> std::int16_t {
                    for (std::size_t k = from; k < list.size() && !IsEndMarker(list[k]) && list[k].Time <= until; ++k)
                        if (LevelIndex(list[k]) == 0 && ChannelOf(list[k]) == levelChannel) return LevelValue(list[k]);
                    return -1;
                };
                std::int16_t volume = firstVolume(events, end);
                if (volume < 0) volume = firstVolume(elsewhere, next);
                heard.value[0] = volume >= 0 ? volume : kStartVolume;
            }
            own.push_back(Product(heard));
        }
        i = end;
    }
    return own;
}

int CarryOwnLevelsAgainstLoudest(EventList& events, const std::vector<int>& own) {
    std::set<int> channels;
    int loudest = 0;
    std::size_t note = 0;
    for (const MidiEvent& e : events) {
        if (IsEndMarker(e)) break;
        if (!IsNoteOn(e)) continue;
        channels.insert(ChannelOf(e));
        if (note < own.size()) loudest = std::max(loudest, own[note]);
        ++note;
    }
    if (channels.size() < 2 || loudest <= 0) return 0;
    int held = 0;
    note = 0;
    for (MidiEvent& e : events) {
        if (IsEndMarker(e)) break;
        if (!IsNoteOn(e)) continue;
        const int ownLevel = note < own.size() ? own[note] : -1;
        ++note;
        if (ownLevel < 0 || ownLevel == loudest) continue;
        const std::int64_t scaled = (static_cast<std::int64_t>(e.Data2) * ownLevel * 2 + loudest) / (static_cast<std::int64_t>(loudest) * 2);
        if (scaled < 1) ++held;
        e.Data2 = static_cast<std::uint8_t>(std::clamp<std::int64_t>(scaled, 1, 127));
    }
    return held;
}

int CarryOwnLevelsInVelocities(EventList& events, const std::vector<int>& own, bool startLevelOnly, std::int32_t partEnd) {
    ChannelLevels track;   // what the track plays
    ChannelLevels set;     // what its own controllers set, without a rise
    std::size_t note = 0;
    bool started = false;
    int held = 0;
    std::int64_t notesEnd = 0;
    int lastChannel = 0;
    std::int32_t gesture = 0;   // the first tick of the gesture the notes belong to
    EventList out;
    out.reserve(events.size() + 8);
    const auto isLoudness = [](const MidiEvent& e) {
        const int level = LevelIndex(e);
        return level == 0 || level == static_cast<int>(kExpressionLevel);
    };
    std::size_t i = 0;
    for (; i < events.size();) {
        if (IsEndMarker(events[i])) break;
        const std::size_t end = EndOfTick(events, i);
        const auto first = events.begin() + static_cast<std::ptrdiff_t>(i);
        const auto last = events.begin() + static_cast<std::ptrdiff_t>(end);
        const bool hasNote = std::any_of(first, last, IsNoteOn);
        // Every controller of the tick sounds with its notes. A format that keeps one level per
        // track plays the one in force at its first note.
        if (!startLevelOnly || !started)
            for (auto e = first; e != last; ++e)
                if (const int level = LevelIndex(*e); level >= 0) {
                    track.value[static_cast<std::size_t>(level)] = LevelValue(*e);
                    set.value[static_cast<std::size_t>(level)] = LevelValue(*e);
                }
        // Where a note cannot reach its loudness, the track's level rises to the level of the
        // loudest channel that needs it and the others' velocities come down instead; never at
        // the track's first note, whose levels are the track's start.
        // A gesture (a strum, a flam: notes within kOneGesture ticks of its first) rises at
        // once, on its first tick, and the track's first gesture plays at the track's start.
        const bool gestureBegins = hasNote && (!started || events[i].Time >= gesture + kOneGesture);
        if (gestureBegins) gesture = events[i].Time;
        const ChannelLevels before = track;
        int riseChannel = -1;
        // (A track that sets no volume plays the destination's own; what it would come back
        // to at the part's end is not known here: it does not rise.)
        if (gestureBegins && started && !startLevelOnly && Product(track) > 0) {
            int loudest = 0;
            std::size_t n = note;
            for (auto e = first; e != events.end() && !IsEndMarker(*e) && e->Time < gesture + kOneGesture; ++e) {
                if (!IsNoteOn(*e)) continue;
                const int ownLevel = n < own.size() ? own[n] : -1;
                ++n;
                if (static_cast<std::int64_t>(e->Data2) * ownLevel <= 127LL * Product(track)) continue;
                // The channel's own level; more where a destination's scaling of its sound left
                // the velocity above 127, so that the note still fits (up to the loudest level).
                const std::int64_t fits = (static_cast<std::int64_t>(e->Data2) * ownLevel + 126) / 127;
                const int needed = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(ownLevel, fits), 127 * 127));
                if (needed > loudest) {
                    loudest = needed;
                    riseChannel = ChannelOf(*e);
                }
            }
            if (loudest > 0) {
                const int expression = track.value[kExpressionLevel] < 0 ? 127 : track.value[kExpressionLevel];
                const int volume = (loudest + expression - 1) / expression;
                if (volume <= 127) {
                    track.value[0] = static_cast<std::int16_t>(volume);
                } else {
                    track.value[0] = 127;
                    track.value[kExpressionLevel] = static_cast<std::int16_t>(std::min(127, (loudest + 126) / 127));
                }
            }
        }
        if (hasNote) started = true;
        ChannelLevels playing = track;
        if (playing.value[0] < 0) playing.value[0] = kStartVolume;
        const int trackLevel = Product(playing);
        // The rise takes the place of the tick's own volume and expression (one value of a kind
        // on a tick), else it goes in front of the tick's first note.
        bool risen = riseChannel < 0;
        const auto rise = [&]() {
            if (risen) return;
            risen = true;
            for (const std::size_t l : {std::size_t{0}, kExpressionLevel})
                if (track.value[l] >= 0 && track.value[l] != before.value[l])
                    out.push_back(LevelController(events[i].Time, riseChannel, l, track.value[l]));
        };
        for (auto it = first; it != last; ++it) {
            MidiEvent e = *it;
            if (riseChannel >= 0 && isLoudness(e)) {
                const auto l = static_cast<std::size_t>(LevelIndex(e));
                rise();
                if (track.value[l] != before.value[l]) continue;
            }
            if (IsNoteOn(e)) {
                rise();
                const int ownLevel = note < own.size() ? own[note] : -1;
                ++note;
                lastChannel = ChannelOf(e);
                notesEnd = std::max<std::int64_t>(notesEnd, static_cast<std::int64_t>(e.Time) + NoteLength(e));
                if (ownLevel >= 0 && trackLevel > 0 && ownLevel != trackLevel) {
                    const std::int64_t scaled =
                        (static_cast<std::int64_t>(e.Data2) * ownLevel * 2 + trackLevel) / (static_cast<std::int64_t>(trackLevel) * 2);
                    const std::int64_t velocity = std::clamp<std::int64_t>(scaled, 1, 127);
                    if (velocity != scaled) ++held;
                    e.Data2 = static_cast<std::uint8_t>(velocity);
                }
            }
            out.push_back(e);
        }
        i = end;
    }
    // A part loops: where a rise still plays at its end, the levels the track's own controllers
    // set come back once its notes have ended, so that the next round starts as this one did.
    if (!startLevelOnly) {
        std::int32_t at = static_cast<std::int32_t>(std::min<std::int64_t>(notesEnd, INT32_MAX));
        if (partEnd > 0) at = std::min(at, partEnd - 1);
        if (!out.empty()) at = std::max(at, out.back().Time);
        for (const std::size_t l : {std::size_t{0}, kExpressionLevel}) {
            std::int16_t back = set.value[l];
            if (back < 0 && l == kExpressionLevel) back = 127;
            if (track.value[l] >= 0 && back >= 0 && track.value[l] != back) out.push_back(LevelController(at, lastChannel, l, back));
        }
    }
    for (; i < events.size(); ++i) out.push_back(events[i]);
    events.swap(out);
    return held;
}

}  // namespace qv
