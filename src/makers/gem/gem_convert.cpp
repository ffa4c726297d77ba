// The GS form into GEM numbering (drum kits, sounds, the oriental kit's notes) and the program
// changes a GEM style gets before it is written.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "convert/pipeline.h"
#include "convert/track_lookup.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_tables.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "model/track_queries.h"
#include "state/program_state.h"

namespace qv {

namespace {

std::uint8_t FoldInto(std::int32_t note, std::int32_t low, std::int32_t high) {
    while (note > high) note -= 12;
    while (note < low) note += 12;
    return static_cast<std::uint8_t>(std::clamp(note, 0, 127));
}

// The events of a work-buffer track; empty for any other buffer.
std::span<MidiEvent> WorkTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    if (&events != &TmpEvents) return {};
    const int slot = chordGroup * ImpTrackStride + track;
    if (!TmpHeaders.Contains(part, slot)) return {};
    const TrackHeader& h = TmpHeaders(part, slot);
    if (h.FirstEvent < 0 || h.EventCount <= 0) return {};
    const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(h.EventCount), events.size() > first ? events.size() - first : 0);
    return {events.data() + first, count};
}

// A volume or expression that a channel of a work track sets again at the value it has (a source
// that sends its channel's volume anew with each phrase) changes nothing the channel plays, but
// where the copy has raised the track's level for a passage whose notes pass 127, the track's
// own level set again would take the rise back in the middle of the passage: such repeats go.
void DropRepeatedLevels(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    const std::span<MidiEvent> work = WorkTrack(events, part, chordGroup, track);
    std::map<std::pair<int, int>, int> set;   // (channel, controller) -> value
    EventList kept;
    kept.reserve(work.size());
    bool dropped = false;
    for (const MidiEvent& e : work) {
        if (GetEventType(e.Status) == 11 && (e.Data1 == 7 || e.Data1 == 11) && !IsEndMarker(e)) {
            const auto [at, fresh] = set.try_emplace({e.Status & 15, e.Data1}, e.Data2);
            if (!fresh && at->second == e.Data2) {
                dropped = true;
                continue;
            }
            at->second = e.Data2;
        } else if (GetEventType(e.Status) == 11 && e.Data1 == 121) {
            set.erase({e.Status & 15, 11});
        }
        kept.push_back(e);
        if (IsEndMarker(e)) break;
    }
    if (!dropped) return;
    if (kept.empty() || !IsEndMarker(kept.back())) SetEndMarker(kept, static_cast<std::int32_t>(kept.size()), track);
    PutTmpTrack(kept, static_cast<std::int32_t>(kept.size()), part, chordGroup, track);
}

// A MIDI file as the source: its notes stay as it holds them.
constexpr std::uint8_t kMidiFileSource = 28;

// Whether the notes of the louder sounds are written at 7/10 (not where a reference map maps the sounds).
bool louderSoundsAtSevenTenths = true;

bool SourceIsGemBankOrWk() { return SourceModel >= 16 && SourceModel <= 19; }

std::int32_t HeaderKey(const TrackHeader& h) { return h.BankSelectMsb * 128 + (h.Sound & 127); }

// The kit a WK keyboard plays a GEM drum sound with, as far as it sets the strength of a key:
// the oriental kit plays its keys at the strengths of the standard kit.
std::int32_t PlayedWkKit(std::int32_t sound) {
    bool kit629 = false, kit630 = false, wsKit = false;
    const std::int32_t kit = GetWkDrumKit(sound, kit629, kit630, wsKit);
    return kit == 51 ? 0 : kit;
}

// The velocity a GEM drum note is written with so that it sounds at `velocity`: the keyboard
// plays some keys of its kits at another strength (GetWxDrumVelocityFactor, in tenths; the
// effect keys always with the effects kit), so the note takes the velocity whose strength
// comes nearest, the softest of equals.
std::uint8_t WrittenWkDrumVelocity(const MidiEvent& e, std::int32_t kit) {
    const std::uint8_t key = e.Data1;
    const bool effects = key == 21 || key == 88 || key == 89 || key == 91 || key == 93 || key == 94 || key == 95;
    const std::int32_t factor = GetWxDrumVelocityFactor(effects ? 56 : kit, key);
    if (factor == 10) return e.Data2;
    std::int32_t best = e.Data2;
    std::int32_t bestApart = 1 << 20;
    for (std::int32_t w = 1; w <= 127; ++w) {
        const std::int32_t apart = std::abs(AudibleVelocity(e, w * factor / 10) - e.Data2);
        if (apart < bestApart) {
            best = w;
            bestApart = apart;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// What the touch plays each velocity of a sound track's note at (index 1 to 127; 0 unused), for
// the GEM sound `sound` and its GS counterpart `gs`.
std::array<int, 128> PlayedVelocities(const MidiEvent& e, std::int32_t sound, std::int32_t gs) {
    std::array<int, 128> played{};
    MidiEvent trial = e;
    for (std::int32_t w = 1; w <= 127; ++w) {
        trial.Data2 = static_cast<std::uint8_t>(w);
        played[static_cast<std::size_t>(w)] = WkPlayedVelocity(trial, sound, gs);
    }
    return played;
}

// The velocity a note is written with so that the touch (`played`) plays it nearest to `wanted`,
// of equals the one nearest to `wanted` itself.
std::uint8_t WrittenFor(const std::array<int, 128>& played, double wanted) {
    std::int32_t best = 1;
    std::pair<double, double> bestScore{1e9, 0.0};
    for (std::int32_t w = 1; w <= 127; ++w) {
        const std::pair<double, double> score{std::abs(played[static_cast<std::size_t>(w)] - wanted), std::abs(w - wanted)};
        if (score < bestScore) {
            best = w;
            bestScore = score;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// A note of a track that joins several channels, on a sound whose touch plays velocity 127
// softer (`reach`), goes into the copy at the velocity the keyboard needs for its loudness,
// 127 / reach times its own, which may pass 127: the copy raises the track's level for a passage
// whose notes pass 127, as for any other loud note. The note keeps the reach in its spare byte
// (this mark, and the reach below it) until the touch step writes it.
constexpr std::uint8_t kBeforeTouchMark = 0x80;

}  // namespace

std::int32_t MapGmKitToGem(std::int32_t p) {
    if (p == 51) return 631;
    if (p > 48) return 240;
    return 240 + p / 8 + (p > 24 ? 1 : 0);
}

std::uint8_t MapGemOrientalKitNote(std::uint8_t n) {
    if (n < 28 || n > 87) return 0;
    return kGemOrientalKitNotes[static_cast<std::size_t>(n - 28)];
}

std::int32_t MapGsSoundToGem(std::int32_t s, std::int32_t& transpose) {
    transpose = (s == 3096 || s == 2079) ? 12 : 0;
    if (s < 128 && s != 75) return s;
    for (const GsToGemRow& row : kGsToGemSoundTable)
        if (row.gsProgram == s % 128 && row.gsBank == s / 128) return row.gemBank * 128 + row.gemProgram;
    return s % 128;
}

bool IsLouderGemSound(std::int32_t sound) {
    for (const std::int32_t gs : {22, 44, 48, 49, 2079, 3096}) {
        std::int32_t transpose = 0;
        if (MapGsSoundToGem(gs, transpose) == sound) return true;
    }
    return false;
}

void MapGmDrumTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    std::int32_t kit = 0;
    std::int32_t played = 0;   // the kit whose strengths the keyboard plays the notes at
    for (MidiEvent& e : WorkTrack(events, part, chordGroup, track)) {
        if (e.Status == kEndMarkerStatus) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            if (SourceIsGemBankOrWk() && e.Data1 >= 112) {
                played = PlayedWkKit(e.Data2 * 128 + e.Data1);
                continue;
            }
            kit = e.Data1;
            const std::int32_t k = MapGmKitToGem(kit);
            e.Data1 = static_cast<std::uint8_t>(k % 128);
            e.Data2 = static_cast<std::uint8_t>(k / 128);
            played = PlayedWkKit(k);
        } else if (type == 8 || type == 9) {
            const std::uint8_t before = e.Data1;
            if (DestinationModel == kGemWk2Model && e.Data1 == 28) e.Data1 = 39;
            if (kit == 51) e.Data1 = MapGemOrientalKitNote(before);
            if (type == 9 && e.Data2 > 0) e.Data2 = WrittenWkDrumVelocity(e, played);
        }
    }
}

void MapGmSoundTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool referenceMap) {
    const std::int32_t low = (track == 1 && RolandBassUp != 0) ? 31 : 0;
    // A conversion writes the louder sounds' notes at 7/10 once its tracks are joined, by the
    // sound each note plays there (WriteGemVelocitiesForTouch).
    const bool conversion = ConversionRunning();
    if (conversion) louderSoundsAtSevenTenths = !referenceMap;
    std::int32_t transpose = 0;
    std::int32_t last = 0;
    const std::span<MidiEvent> work = WorkTrack(events, part, chordGroup, track);
    // A track that joins the notes of several channels (each note's sound the GEM sound in force,
    // as the touch step reads it): see kBeforeTouchMark. (A MIDI file's notes stay as it holds them.)
    std::uint16_t channels = 0;
    for (const MidiEvent& e : work) {
        if (e.Status == kEndMarkerStatus) break;
        if (GetEventType(e.Status) == 9 && e.Data2 > 0) channels = static_cast<std::uint16_t>(channels | (1u << (e.Status & 15)));
    }
    const bool beforeTouch = conversion && !referenceMap && SourceModel != kMidiFileSource && (channels & (channels - 1)) != 0;
    std::int32_t gem = 0;
    for (MidiEvent& e : work) {
        if (e.Status == kEndMarkerStatus) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            if (SourceIsGemBankOrWk() && e.LengthHigh == 127) {
                e.LengthHigh = 0;
                gem = e.Data2 * 128 + e.Data1;
                continue;
            }
            last = e.Data2 * 128 + e.Data1;
            const std::int32_t g = MapGsSoundToGem(last, transpose);
            gem = g;
            e.LengthLow = 0;
            e.Data1 = static_cast<std::uint8_t>(g % 128);
            e.Data2 = static_cast<std::uint8_t>(g / 128);
        } else if (type == 8 || type == 9) {
            e.Data1 = FoldInto(e.Data1 + transpose, low, 108);
            if (!conversion && !referenceMap && (last == 22 || last == 44 || last == 48 || last == 49 || last == 2079 || last == 3096))
                e.Data2 = AudibleVelocity(e, e.Data2 * 7 / 10);
            if (beforeTouch && type == 9 && e.Data2 > 0 && e.Spare == 0) {
                MidiEvent loudest = e;
                loudest.Data2 = 127;
                const int reach = WkPlayedVelocity(loudest, gem, MapWkSoundToGs(gem));
                if (reach >= 1 && reach < 127) {
                    e.Data2 = static_cast<std::uint8_t>(std::min<long>(255, std::lround(e.Data2 * 127.0 / reach)));
                    e.Spare = static_cast<std::uint8_t>(kBeforeTouchMark | reach);
                }
            }
        }
    }
    if (beforeTouch) DropRepeatedLevels(events, part, chordGroup, track);
}

namespace {

// The dB the touch moves a note by that it plays at `played` for its velocity `wanted`, as the
// General MIDI curve gives it.
double TouchDb(int played, double wanted) { return 40.0 * std::log10(std::max(played, 1) / std::max(wanted, 1e-9)); }

// How far apart (dB) the channels of a track play after the touch, each by the median of its
// notes' moves; the notes the touch cannot bring to their loudness (above its reach) left out.
struct TouchNote {
    std::size_t at;
    int channel;
    double wanted;                        // the velocity it is to play at
    const std::array<int, 128>* played;   // what the touch plays each velocity of its sound at
};

// The velocity the touch is to play a note at once all the track's notes are scaled alike.
double Target(const TouchNote& n, double scale) { return static_cast<double>(std::clamp<long>(std::lround(n.wanted * scale), 1, 127)); }

double ChannelsApart(const std::vector<TouchNote>& notes, double scale) {
    std::map<int, std::vector<double>> moves;
    for (const TouchNote& n : notes) {
        if (n.wanted * scale > (*n.played)[127]) continue;
        const double wanted = Target(n, scale);
        moves[n.channel].push_back(TouchDb((*n.played)[WrittenFor(*n.played, wanted)], n.wanted * scale));
    }
    if (moves.size() < 2) return 0.0;
    double low = 1e9, high = -1e9;
    for (auto& [channel, list] : moves) {
        std::sort(list.begin(), list.end());
        const std::size_t half = list.size() / 2;
        const double median = list.size() % 2 != 0 ? list[half] : (list[half - 1] + list[half]) / 2.0;
        low = std::min(low, median);
        high = std::max(high, median);
    }
    return high - low;
}

// How far apart the channels of a joined track may play after the touch before all its notes
// move alike to velocities the touch plays nearer their loudness (dB), and how far they move
// at most (a factor either way).
constexpr double kTouchApart = 1.5;
constexpr double kTouchMoveAtMost = 1.45;

}  // namespace

void WriteGemVelocitiesForTouch() {
    EventList list;
    std::vector<TouchNote> notes;
    std::map<std::pair<std::int32_t, std::int32_t>, std::array<int, 128>> touches;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const int t = slot % TracksPerChord;
            if (static_cast<std::size_t>(t) < TrackTypeDefaults.size() && TrackTypeDefaults[static_cast<std::size_t>(t)] < 3) continue;
            if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount < 2) continue;
            const TrackHeader& h = StyleHeaders(p, slot);
            const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
            const std::size_t count = static_cast<std::size_t>(h.EventCount);
            if (first + count > StyleEvents.size()) continue;
            // The track plays the sound of its header until a program change of its own.
            const std::int32_t start = GetTrackSound(DestinationModel, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot));
            std::int32_t sound = start < 0 ? 0 : (start & 127) + 128 * ((start / 128) & 127);
            std::int32_t gs = MapWkSoundToGs(sound);
            list.assign(StyleEvents.begin() + static_cast<std::ptrdiff_t>(first),
                        StyleEvents.begin() + static_cast<std::ptrdiff_t>(first + count));
            notes.clear();
            std::uint16_t channels = 0;
            bool changed = false;
            for (std::size_t i = 0; i < list.size() && !IsEndMarker(list[i]); ++i) {
                MidiEvent& e = list[i];
                const std::uint8_t type = GetEventType(e.Status);
                if (type == 12) {
                    sound = e.Data2 * 128 + e.Data1;
                    gs = MapWkSoundToGs(sound);
                } else if (type == 9 && e.Data2 > 0) {
                    auto found = touches.find({sound, gs});
                    if (found == touches.end()) found = touches.emplace(std::make_pair(sound, gs), PlayedVelocities(e, sound, gs)).first;
                    // A note the copy took at the velocity its sound's touch needs plays that
                    // velocity's loudness (kBeforeTouchMark).
                    double wanted = e.Data2;
                    if ((e.Spare & kBeforeTouchMark) != 0) {
                        wanted = e.Data2 * static_cast<double>(e.Spare & 0x7F) / 127.0;
                        // One the copy held at 127 wanted that much or more: where the sound
                        // in force at it in the joined track reaches further, it plays its loudest.
                        if (e.Data2 >= 127) wanted = std::max<double>(wanted, found->second[127]);
                        e.Spare = 0;
                        changed = true;
                    }
                    // The keyboard plays its harmonica and string sounds louder: their notes are
                    // written at 7/10.
                    if (louderSoundsAtSevenTenths && IsLouderGemSound(sound)) {
                        wanted = std::max(1.0, std::floor(wanted * 7.0 / 10.0));
                        changed = true;
                    }
                    notes.push_back({i, e.Status & 15, wanted, &found->second});
                    channels = static_cast<std::uint16_t>(channels | (1u << (e.Status & 15)));
                }
            }
            double scale = 1.0;
            if ((channels & (channels - 1)) != 0) {
                // The touch of a sound may not reach the loudest notes (a sound it plays softer
                // plays 127 at 101): where the track joins the notes of several channels, all its
                // notes come down alike, so that they keep their loudness against each other.
                for (const TouchNote& n : notes) {
                    const int reach = (*n.played)[127];
                    if (n.wanted > reach) scale = std::min(scale, reach / n.wanted);
                }
                // The touch plays a soft note in steps (16.5 ln v: velocity 2 at 11, 3 at 18, 4 at
                // 23): where the channels' soft notes fall between its steps unlike, so that the
                // channels would play apart, all the track's notes move alike to the nearest
                // loudness the steps play them at together.
                if (ChannelsApart(notes, scale) > kTouchApart) {
                    double best = scale, bestApart = ChannelsApart(notes, scale);
                    for (int step = 1; step <= 40 && bestApart > kTouchApart; ++step)
                        for (const int sign : {-1, 1}) {
                            const double trial = scale * std::pow(kTouchMoveAtMost, sign * step / 40.0);
                            if (std::any_of(notes.begin(), notes.end(), [&](const TouchNote& n) {
                                    return n.wanted <= (*n.played)[127] && n.wanted * trial > (*n.played)[127];
                                }))
                                continue;
                            const double apart = ChannelsApart(notes, trial);
                            if (apart < bestApart - 1e-9) {
                                best = trial;
                                bestApart = apart;
                            }
                        }
                    scale = best;
                }
            }
            for (const TouchNote& n : notes) {
                MidiEvent& e = list[n.at];
                const std::uint8_t written = WrittenFor(*n.played, Target(n, scale));
                changed = changed || written != e.Data2;
                e.Data2 = written;
            }
            if (!changed) continue;
            PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(p),
                          static_cast<std::uint8_t>(slot / TracksPerChord), static_cast<std::uint8_t>(t));
        }
}

namespace {

// The loudness a track plays its notes at (volume x expression), by what its events set up to
// the end of a tick; `start` where nothing set a level yet.
struct TrackLoudness {
    int volume, expression;
    int Of() const { return volume * expression; }
    // Takes a level controller; false for any other event.
    bool Take(const MidiEvent& e) {
        if (GetEventType(e.Status) != 11) return false;
        if (e.Data1 == 7) volume = e.Data2;
        else if (e.Data1 == 11) expression = e.Data2;
        else if (e.Data1 == 121) expression = 127;
        else return false;
        return true;
    }
};

bool IsStrike(const MidiEvent& e) { return !IsEndMarker(e) && GetEventType(e.Status) == 9 && e.Data2 > 0; }

// Per event of `events` (in time order), the loudness its tick plays at once every event of the
// tick has sounded; 0 for an event that is no note.
std::vector<int> LoudnessAtStrikes(const std::vector<std::pair<MidiEvent, std::size_t>>& events, TrackLoudness start) {
    std::vector<int> out(events.size(), 0);
    for (std::size_t i = 0; i < events.size() && !IsEndMarker(events[i].first);) {
        std::size_t end = i;
        while (end < events.size() && !IsEndMarker(events[end].first) && events[end].first.Time == events[i].first.Time) {
            start.Take(events[end].first);
            ++end;
        }
        for (std::size_t j = i; j < end; ++j)
            if (IsStrike(events[j].first)) out[j] = start.Of();
        i = end;
    }
    return out;
}

}  // namespace

void PutWk2LevelsOnSteps() {
    constexpr std::int32_t kStep = 8;   // a WK2/3 file's time unit, in ticks
    std::vector<std::pair<MidiEvent, std::size_t>> list;   // each event and its place before the move
    EventList out;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount < 3) continue;
            const TrackHeader& h = StyleHeaders(p, slot);
            const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
            const std::size_t count = static_cast<std::size_t>(h.EventCount);
            if (first + count > StyleEvents.size()) continue;
            const std::int32_t partEnd = h.LengthTicks > 0 ? h.LengthTicks : INT32_MAX;
            const TrackLoudness start{h.Volume >= 0 ? h.Volume : 110, h.Expression >= 0 ? h.Expression : 127};
            list.clear();
            for (std::size_t i = 0; i < count; ++i) list.emplace_back(StyleEvents[first + i], i);
            const auto firstStrike = std::find_if(list.begin(), list.end(), [](const auto& e) { return IsStrike(e.first); });
            if (firstStrike == list.end()) continue;
            const std::int32_t firstStep = firstStrike->first.Time - firstStrike->first.Time % kStep;
            const std::vector<int> before = LoudnessAtStrikes(list, start);
            bool moved = false;
            // The levels set within a step sound from its start. (Those of the first note's step
            // stay: the track's first note plays the levels it starts with.)
            for (auto& [e, at] : list) {
                if (IsEndMarker(e)) break;
                const std::int32_t step = e.Time - e.Time % kStep;
                if (step <= firstStep || step == e.Time) continue;
                TrackLoudness probe = start;
                if (!probe.Take(e)) continue;
                e.Time = step;
                moved = true;
            }
            // Of two strikes of one key within one step, the later moves on to the next step
            // (keeping its end) where no strike of its key lands there and the part goes on.
            std::map<int, std::vector<std::int32_t>> strikes;
            for (const auto& [e, at] : list)
                if (IsStrike(e)) strikes[e.Data1].push_back(e.Time);
            std::map<std::pair<int, std::int32_t>, std::int32_t> landed;   // (key, step) -> tick of its strike there
            for (auto& [e, at] : list) {
                if (!IsStrike(e)) continue;
                const std::int32_t step = e.Time - e.Time % kStep;
                const auto there = landed.find({e.Data1, step});
                if (there == landed.end() || there->second == e.Time) {
                    landed[{e.Data1, step}] = e.Time;
                    continue;
                }
                const std::int32_t next = step + kStep;
                const std::vector<std::int32_t>& ticks = strikes[e.Data1];
                if (next >= partEnd || landed.count({e.Data1, next}) ||
                    std::any_of(ticks.begin(), ticks.end(), [&](std::int32_t t) { return t >= next && t < next + kStep; }))
                    continue;
                SetNoteLength(e, std::max(1, NoteLength(e) - (next - e.Time)));
                e.Time = next;
                landed[{e.Data1, next}] = next;
                moved = true;
            }
            if (!moved) continue;
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                if (IsEndMarker(a.first) != IsEndMarker(b.first)) return IsEndMarker(b.first);
                return a.first.Time < b.first.Time;
            });
            // A note now playing other levels than before carries the difference in its velocity.
            const std::vector<int> after = LoudnessAtStrikes(list, start);
            std::vector<int> was(count, 0);
            for (std::size_t i = 0; i < before.size(); ++i) was[i] = before[i];
            out.clear();
            for (std::size_t i = 0; i < list.size(); ++i) {
                MidiEvent e = list[i].first;
                const int from = was[list[i].second], to = after[i];
                if (IsStrike(e) && from > 0 && to > 0 && from != to)
                    e.Data2 = static_cast<std::uint8_t>(std::clamp<long>(std::lround(e.Data2 * static_cast<double>(from) / to), 1, 127));
                out.push_back(e);
            }
            PutStyleTrack(out, static_cast<std::int32_t>(out.size()), static_cast<std::uint8_t>(p),
                          static_cast<std::uint8_t>(slot / TracksPerChord), static_cast<std::uint8_t>(slot % TracksPerChord));
        }
}

void InsertGemProgramChanges() {
    for (int t = 0; t < TracksPerChord; ++t) {
        if (!StyleHeaders.Contains(0, t)) continue;
        const std::int32_t reference = HeaderKey(StyleHeaders(0, t));
        bool marked = false;
        for (int p = 0; p < DestinationPartCount && !marked; ++p)
            for (int c = 0; c < ChordGroups && !marked; ++c) {
                const int slot = c * TracksPerChord + t;
                if (StyleHeaders.Contains(p, slot) && StyleHeaders(p, slot).EventCount > 1 &&
                    HeaderKey(StyleHeaders(p, slot)) != reference)
                    marked = true;
            }
        if (!marked) continue;
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int c = 0; c < ChordGroups; ++c) {
                const int slot = c * TracksPerChord + t;
                if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount <= 1) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                const std::int32_t key = HeaderKey(h);
                if (GetTrackProgramChange(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t)) == key)
                    continue;
                const std::int32_t first = h.FirstEvent;
                const std::uint8_t program = static_cast<std::uint8_t>(h.Sound & 127);
                const std::uint8_t bank = static_cast<std::uint8_t>(h.BankSelectMsb & 127);
                if (!ShiftStyleEvents(first, 1)) continue;
                SetEvent(StyleEvents, first, 0, 0xC0, program, bank, 0, 0);
            }
    }
}

}  // namespace qv
