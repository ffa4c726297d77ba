#include "convert/regroup.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/channel_levels.h"
#include "convert/track_names.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "convert/track_lookup.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/note_reshape.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// The log's lines on tracks the destination has no room for, where the language file has none.
constexpr const char* kTrackLeftOut =
    "%1: the track of program %2 finds no free track in the destination, and its %3 notes are left out";
constexpr const char* kSegmentLeftOut =
    "%1: from program %2 on, %3 notes of a track find no free track in the destination and are left out";
constexpr const char* kFoldLeftOut =
    "%1: the track of program %2 is folded into the track of program %3, and %4 notes that the two play on one "
    "key at once are left out";
constexpr const char* kFolded = "%1: the track of program %2 is folded into the track of program %3";
constexpr const char* kOneSoundLeftOut =
    "%1: two tracks of program %2 play as one track, and %3 notes that both play on one key at once are left out";
constexpr const char* kOneSound = "%1: two tracks of program %2 play as one track";

constexpr int kPositions = 10;        // positions 0 to 9 of a chord group
constexpr int kNoSlot = 100;
constexpr int kMaxFoldPasses = 64;    // far above what the tried flags and counters allow

int Family(std::int32_t program) { return program / 8; }   // truncating: -1 gives 0

bool IsKawai(std::uint8_t model) { return model == 37 || model == 38; }

int SlotOf(int chordGroup, int position) { return chordGroup * ImpTrackStride + position; }

// A copy of the events of a work track, end marker included; empty when the header or
// its block lies outside the buffer.
EventList TrackEvents(std::uint8_t part, int slot) {
    if (!TmpHeaders.Contains(part, slot)) return {};
    const TrackHeader& h = TmpHeaders(part, slot);
    if (h.FirstEvent < 0 || h.EventCount < 0 ||
        static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > static_cast<std::int64_t>(TmpEvents.size()))
        return {};
    return EventList(TmpEvents.begin() + h.FirstEvent, TmpEvents.begin() + h.FirstEvent + h.EventCount);
}

bool HoldsEvents(std::uint8_t part, int slot) {
    return TmpHeaders.Contains(part, slot) && TmpHeaders(part, slot).EventCount > 1;
}

bool Put(const EventList& list, std::uint8_t part, int slot) {
    return PutTrack(TmpData, list, static_cast<std::int32_t>(list.size()), part, slot);
}

// Appends an end marker unless the list already ends with one.
void CloseList(EventList& list, int slot) {
    if (list.empty() || !IsEndMarker(list.back()))
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(slot));
}

bool IsNoteOn(const MidiEvent& ev) { return (ev.Status & 0xF0) == 0x90; }
bool IsNoteOff(const MidiEvent& ev) { return (ev.Status & 0xF0) == 0x80; }
bool IsProgramChange(const MidiEvent& ev) { return (ev.Status & 0xF0) == 0xC0; }

// The levels a segment of a track cut at its sound changes starts with, where it lies behind
// the track's first events: those its channel plays at the cut (set before it, where the segment
// does not set them itself before its first note), as controllers at the cut's tick; and the
// segment's first note, by which its track is found once the tracks are regrouped. None for the
// track's first segment, which holds its set-up.
struct SegmentLevels {
    EventList levels;
    MidiEvent firstNote{};
};

std::optional<SegmentLevels> LevelsOfSegment(const EventList& events, std::size_t first, std::size_t last, std::int32_t tick) {
    if (first == 0 || first >= last) return std::nullopt;
    const auto begin = events.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = events.begin() + static_cast<std::ptrdiff_t>(last);
    const auto note = std::find_if(begin, end, [](const MidiEvent& e) { return (e.Status & 0xF0) == 0x90 && e.Data2 > 0; });
    if (note == end) return std::nullopt;
    const int noteChannel = note->Status & 15;
    const int levelChannel = LevelChannelOf(events, first, noteChannel);
    const int channel = levelChannel >= 0 ? levelChannel : noteChannel;
    const ChannelLevels before = ChannelLevelsBefore(events, first, noteChannel);
    const EventList opening(begin, note);
    const ChannelLevels own = LevelChannelOf(opening, opening.size(), noteChannel) >= 0
                                  ? ChannelLevelsBefore(opening, opening.size(), noteChannel)
                                  : ChannelLevels{};
    SegmentLevels found;
    found.firstNote = *note;
    for (std::size_t l = 0; l < before.value.size(); ++l) {
        if (before.value[l] < 0 || own.value[l] >= 0) continue;
        found.levels.push_back(LevelController(tick, channel, l, before.value[l]));
    }
    if (found.levels.empty()) return std::nullopt;
    return found;
}

// Before a track's notes go into another track, its level controllers go there too, in time
// order behind those of the other track: the copy into the style gives each channel's notes the
// levels of their own channel.
bool TakeLevelsAlong(std::uint8_t part, int from, int into) {
    EventList levels;
    for (const MidiEvent& ev : TrackEvents(part, from)) {
        if (IsEndMarker(ev)) break;
        if (SetsChannelLevel(ev)) levels.push_back(ev);
    }
    if (levels.empty()) return true;
    EventList list = TrackEvents(part, into);
    if (!list.empty() && IsEndMarker(list.back())) list.pop_back();
    list.insert(list.end(), levels.begin(), levels.end());
    std::stable_sort(list.begin(), list.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    CloseList(list, into);
    return Put(list, part, into);
}

// A Solton or Ketron pattern file keeps one program per step of 4 ticks.
bool OneProgramPerStep() { return DestinationModel >= 24 && DestinationModel <= 27; }

// The position an earlier segment of the program in the track went to, or kNoSlot.
int EarlierPlace(const std::array<int, 128>& placedAt, std::int32_t program) {
    return program >= 0 && program < 128 ? placedAt[static_cast<std::size_t>(program)] : kNoSlot;
}

// The source part by its name, with the chord its notes are for where the part has more than
// one chord group.
std::string SourcePartCaption(std::uint8_t part, int g) {
    std::string caption = TrimBlanks(GetPartName(SourceModel, part));
    if (ImpChordGroups > 1) caption += " (" + GetChordTypeName(SourceModel, static_cast<std::uint8_t>(g)) + ")";
    return caption;
}

// What SurveyTrackPrograms gathers over the pitched tracks of one chord group.
struct Survey {
    bool soundChanges = false;
    bool bassHasBassProgram = false;
    int programCount = 0;
    int tracksWithNotes = 0;
    std::array<bool, 128> seen{};
};

// A sound as a program change of the work buffer gives it: program, bank and the low length
// field (a KN bank word).
using SoundKey = std::tuple<std::uint8_t, std::uint8_t, std::int16_t>;
SoundKey SoundOf(const MidiEvent& programChange) {
    return SoundKey{programChange.Data1, programChange.Data2, programChange.LengthLow};
}
// The notes a fold left out, each with the sound it came with.
using NotesWithSounds = std::vector<std::pair<MidiEvent, SoundKey>>;

// One fold as the error log tells it, once every fold of the chord group is done and the
// track has the sound it plays.
struct FoldTold {
    std::uint8_t sourcePart = 0;
    int g = 0;
    int c = 0;
    int partner = 0;
    std::int32_t dissolvedProgram = -1;
    std::int32_t partnerProgram = -1;
    std::size_t left = 0;
};
bool FoldInto(std::uint8_t scratchPart, int g, int c, int partner, std::int32_t dissolvedProgram,
              std::int32_t partnerProgram, std::uint8_t sourcePart, NotesWithSounds& leftOut, FoldTold& told);
void TellFold(const FoldTold& fold, std::optional<std::int32_t> plays);
void PlayTheSoundOfMostNotes(std::uint8_t part, int slot, const NotesWithSounds& leftOut);
// The program (data1) of the first program change of a work track, or -1.
std::int32_t FirstProgramOfTrack(std::uint8_t part, int slot);

class Regrouper {
public:
    Regrouper(std::uint8_t part, std::uint8_t scratch) : part_(part), scratch_(scratch) {}
    bool Run();

private:
    void RegroupChordGroup(int g);
    void SurveyTrack(int g, int t, Survey& survey);
    void SplitTrackBySound(int g, int t, const Survey& survey);
    int FindSoundSlot(std::int32_t program, int g, int t, std::int32_t spanStart, std::int32_t spanEnd,
                      const Survey& survey, int earlier);
    bool IsSlotFreeInSpan(int slot, std::int32_t start, std::int32_t end);
    void PlaceSegment(int slot, const EventList& segment, const MidiEvent* bend);
    std::int32_t& Recorded(int g, int position) { return TmpHeaders(scratch_, SlotOf(g, position)).Sound; }
    std::int32_t PositionProgram(int g, int position, bool split);
    void Note(bool ok) { ok_ = ok_ && ok; }
    // Logs the notes of a segment of track t that find no track; `toTheEnd` where the segment
    // is the track's last.
    void LogSegmentLeftOut(int g, int t, std::int32_t program, std::int32_t notes, bool toTheEnd) const;
    // The notes of chord group g among the events go to those the destination finds no track
    // for; answers how many there are.
    std::int32_t LeaveOut(int g, EventList::const_iterator first, EventList::const_iterator last) const {
        std::int32_t notes = 0;
        for (; first != last; ++first) {
            if (!IsNoteOn(*first)) continue;
            NotesWithoutTrack.Add(part_, static_cast<std::uint8_t>(g), *first);
            ++notes;
        }
        return notes;
    }
    std::string PartCaption(int g) const { return SourcePartCaption(part_, g); }

    std::uint8_t part_;
    std::uint8_t scratch_;
    std::uint8_t dest_ = DestinationModel;
    int sourceBass_ = -1;
    int destBass_ = -1;
    int pitchCount_ = 0;
    // The levels of the segments placed in this chord group that start behind their track's
    // set-up: they join the track that plays the segment once the chord group is regrouped, so
    // that they take no part in how the tracks are folded.
    std::vector<SegmentLevels> segmentLevels_;
    // (A Solton or Ketron pattern keeps no level of a converted track: its steps stay as they were.)
    void KeepLevelsOfSegment(const EventList& events, std::size_t first, std::size_t last, std::int32_t tick) {
        if (OneProgramPerStep()) return;
        if (std::optional<SegmentLevels> levels = LevelsOfSegment(events, first, last, tick)) segmentLevels_.push_back(*levels);
    }
    void PlaceSegmentLevels(int g);
    bool ok_ = true;
};

bool Regrouper::Run() {
    const int groups = ImpChordGroups;
    for (int g = 0; g < groups; ++g)
        for (int p = 0; p < kPositions; ++p) Note(Put(TrackEvents(part_, SlotOf(g, p)), scratch_, SlotOf(g, p)));

    for (int p = 0; p < kPositions && sourceBass_ < 0; ++p)
        if (SourceTrackTypes[static_cast<std::size_t>(p)] == 3) sourceBass_ = p;
    for (std::size_t p = 0; p < TrackTypeDefaults.size() && p < static_cast<std::size_t>(kPositions) && destBass_ < 0; ++p)
        if (TrackTypeDefaults[p] == 3) destBass_ = static_cast<int>(p);
    if (sourceBass_ < 0 || destBass_ < 0) {
        LogError("RegroupTmpPartTracks: no bass position in the " +
                 std::string(sourceBass_ < 0 ? "source" : "destination") + " track types; part " +
                 std::to_string(part_) + " left as converted");
        return false;
    }
    for (int p = 0; p < TracksPerChord && static_cast<std::size_t>(p) < TrackTypeDefaults.size(); ++p)
        if (TrackTypeDefaults[static_cast<std::size_t>(p)] >= 3) ++pitchCount_;
    if (IsKawai(dest_) && pitchCount_ > 0) --pitchCount_;

    for (int g = 0; g < groups; ++g) RegroupChordGroup(g);
    Note(CheckTmpStructure());
    return ok_;
}

void Regrouper::RegroupChordGroup(int g) {
    const int b = sourceBass_;
    // Drum merge: a separate percussion track before the bass goes into the drum track.
    if (b == 2 && (dest_ == 25 || destBass_ == 1)) {
        Note(TakeLevelsAlong(part_, SlotOf(g, 1), SlotOf(g, 0)));
        Note(MergeTmpTracks(part_, static_cast<std::uint8_t>(SlotOf(g, 1)), static_cast<std::uint8_t>(SlotOf(g, 0))));
        CleanTrackNotes(TmpData, part_, static_cast<std::uint8_t>(SlotOf(g, 0)), kTrue);
    }

    Survey survey;
    for (int t = b; t < kPositions && (SourceTrackTypes[static_cast<std::size_t>(t)] == 3 ||
                                       SourceTrackTypes[static_cast<std::size_t>(t)] == 4);
         ++t)
        SurveyTrack(g, t, survey);
    if (SourceModel == 14 || SourceModel == 15) survey.bassHasBassProgram = true;

    const bool split = survey.soundChanges || survey.tracksWithNotes > pitchCount_;
    if (split) {
        for (int p = b; p < kPositions; ++p) {
            Note(ClearTmpTrack(scratch_, static_cast<std::uint8_t>(SlotOf(g, p))));
            Recorded(g, p) = -1;
        }
        for (int t = b; t < kPositions; ++t)
            if (HoldsEvents(part_, SlotOf(g, t))) SplitTrackBySound(g, t, survey);
        int surplus = 0;
        for (int p = b + pitchCount_; p < kPositions; ++p)
            if (HoldsEvents(scratch_, SlotOf(g, p))) ++surplus;
        if (surplus > 0) {
            auto count = static_cast<std::uint8_t>(surplus);
            Note(FoldSurplusTracks(scratch_, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), count, part_));
        }
    }

    // A Kawai style plays its effects sounds on track 4 alone: the track of each further effects
    // sound folds into the first one's, rather than going unplayed for want of a track.
    if (IsKawai(dest_)) {
        const auto isEffects = [&](int j) {
            return HoldsEvents(scratch_, SlotOf(g, j)) && (PositionProgram(g, j, split) & 127) >= 120;
        };
        int first = b;
        while (first < kPositions && !isEffects(first)) ++first;
        // Its sound as the track had it before anything folded into it.
        const std::int32_t firstProgram = first < kPositions ? PositionProgram(g, first, split) : -1;
        std::vector<FoldTold> folds;
        NotesWithSounds leftOut;
        for (int j = first + 1; j < kPositions; ++j) {
            if (!isEffects(j)) continue;
            Note(FoldInto(scratch_, g, j, first, PositionProgram(g, j, split), firstProgram, part_, leftOut,
                          folds.emplace_back()));
        }
        const bool oneSound = HasModule(MakerOf(dest_)) && MakerFor(dest_).TrackHoldsOneSound(dest_);
        if (!folds.empty() && oneSound) PlayTheSoundOfMostNotes(scratch_, SlotOf(g, first), leftOut);
        for (const FoldTold& fold : folds)
            TellFold(fold, oneSound ? std::optional(FirstProgramOfTrack(scratch_, SlotOf(g, first))) : std::nullopt);
    }

    // Where the destination's track plays one sound for the whole part, so does every track the
    // folds left alone: a source track that changes its sound within the part (a bass that
    // plays a finger bass and a slap bass) plays the sound of most of its notes. (A track that
    // already plays one sound stays as it is.)
    if (HasModule(MakerOf(dest_)) && MakerFor(dest_).TrackHoldsOneSound(dest_))
        for (int p = b; p < kPositions; ++p)
            if (HoldsEvents(scratch_, SlotOf(g, p))) PlayTheSoundOfMostNotes(scratch_, SlotOf(g, p), {});

    // Copy back, closed up, from the destination's bass position on.
    const int limit = std::min<int>(TracksPerChord, kPositions);
    int d = destBass_;
    int t = b;
    std::array<bool, kPositions> placed{};
    // A Kawai style plays its effects sounds (programs 120 to 127) on track 4: the first
    // track of them goes there, whatever number of tracks comes before it.
    const auto placeEffects = [&] {
        int effects = -1;
        for (int j = b; j < kPositions && effects < 0; ++j)
            if (HoldsEvents(scratch_, SlotOf(g, j)) && (PositionProgram(g, j, split) & 127) >= 120) effects = j;
        if (effects >= 0) {
            Note(Put(TrackEvents(scratch_, SlotOf(g, effects)), part_, SlotOf(g, 4)));
            placed[static_cast<std::size_t>(effects)] = true;
        } else {
            Note(ClearTmpTrack(part_, static_cast<std::uint8_t>(SlotOf(g, 4))));
        }
        d = 5;
    };
    for (; t < kPositions && d < limit; ++t) {
        if (IsKawai(dest_) && d == 4) {
            placeEffects();
            if (d >= limit) break;
        }
        const bool effectsTrack = IsKawai(dest_) && (PositionProgram(g, t, split) & 127) >= 120;
        if (HoldsEvents(scratch_, SlotOf(g, t)) && !effectsTrack) {
            Note(Put(TrackEvents(scratch_, SlotOf(g, t)), part_, SlotOf(g, d)));
            placed[static_cast<std::size_t>(t)] = true;
            ++d;
        } else if (t == b && survey.tracksWithNotes <= pitchCount_) {
            Note(ClearTmpTrack(part_, static_cast<std::uint8_t>(SlotOf(g, d))));
            ++d;
        }
    }
    // Fewer tracks than the ones before track 4: the effects track still goes to track 4.
    if (IsKawai(dest_) && d <= 4 && limit > 4) {
        for (; d < 4; ++d) Note(ClearTmpTrack(part_, static_cast<std::uint8_t>(SlotOf(g, d))));
        placeEffects();
    }
    for (int p = b; p < kPositions; ++p)
        if (!placed[static_cast<std::size_t>(p)] && HoldsEvents(scratch_, SlotOf(g, p))) {
            const EventList dropped = TrackEvents(scratch_, SlotOf(g, p));
            const std::int32_t notes = LeaveOut(g, dropped.begin(), dropped.end());
            const std::int32_t program = PositionProgram(g, p, split);
            LogError(FilledProgramTextField(252, 0, kTrackLeftOut, {PartCaption(g), std::to_string(program), std::to_string(notes)}) +
                     " [part " + std::to_string(part_) + ", chord group " + std::to_string(g) + ", position " +
                     std::to_string(p) + ", program " + std::to_string(program) + "]");
        }
    const int lastTrack = std::min<int>(ImpTracksPerChord, kPositions);
    for (int p = d; p < lastTrack; ++p) Note(ClearTmpTrack(part_, static_cast<std::uint8_t>(SlotOf(g, p))));

    PlaceSegmentLevels(g);
    if (destBass_ == 2 && b == 1) Note(CopyTmpTrack(part_, static_cast<std::uint8_t>(g), 0, part_, static_cast<std::uint8_t>(g), 1));
}

// Each kept segment's levels go into the track of the chord group that plays the segment's first
// note, at the cut's tick ahead of that tick's events; a segment no track took leaves them out.
void Regrouper::PlaceSegmentLevels(int g) {
    std::vector<SegmentLevels> kept;
    kept.swap(segmentLevels_);
    for (const SegmentLevels& segment : kept) {
        const MidiEvent& note = segment.firstNote;
        for (int p = 0; p < kPositions; ++p) {
            EventList events = TrackEvents(part_, SlotOf(g, p));
            const bool plays = std::any_of(events.begin(), events.end(), [&note](const MidiEvent& e) {
                return !IsEndMarker(e) && e.Time == note.Time && e.Status == note.Status && e.Data1 == note.Data1;
            });
            if (!plays) continue;
            if (!events.empty() && IsEndMarker(events.back())) events.pop_back();
            const std::int32_t tick = segment.levels.front().Time;
            const auto at = std::find_if(events.begin(), events.end(), [tick](const MidiEvent& e) { return e.Time >= tick; });
            events.insert(at, segment.levels.begin(), segment.levels.end());
            CloseList(events, SlotOf(g, p));
            Note(Put(events, part_, SlotOf(g, p)));
            break;
        }
    }
}

std::int32_t Regrouper::PositionProgram(int g, int position, bool split) {
    if (split) return Recorded(g, position);
    // Without a split the recorded programs belong to an earlier part: take the track's own
    // first program change instead.
    for (const MidiEvent& ev : TrackEvents(scratch_, SlotOf(g, position))) {
        if (IsEndMarker(ev)) break;
        if (IsProgramChange(ev)) return ev.Data1;
    }
    return -1;
}

void Regrouper::SurveyTrack(int g, int t, Survey& survey) {
    bool first = true;
    bool noted = false;
    std::int32_t previous = 0;
    for (const MidiEvent& ev : TrackEvents(scratch_, SlotOf(g, t))) {
        if (IsEndMarker(ev)) break;
        if (IsProgramChange(ev)) {
            if (IsKawai(dest_) && ev.Data1 > 114) continue;
            const std::int32_t value = ev.Data2 * 256 + ev.Data1;
            if (!first && value != previous) survey.soundChanges = true;
            previous = value;
            first = false;
            if (ev.Data1 >= 32 && ev.Data1 <= 39 && t == sourceBass_) survey.bassHasBassProgram = true;
            if (ev.Data1 < 128 && !survey.seen[ev.Data1]) {
                survey.seen[ev.Data1] = true;
                ++survey.programCount;
            }
        } else if (IsNoteOn(ev) && !noted) {
            noted = true;
            ++survey.tracksWithNotes;
        }
    }
}

void Regrouper::PlaceSegment(int slot, const EventList& segment, const MidiEvent* bend) {
    EventList list;
    list.reserve(segment.size() + 1 + static_cast<std::size_t>(std::max(TmpHeaders(scratch_, slot).EventCount, 0)));
    if (bend != nullptr) list.push_back(*bend);
    list.insert(list.end(), segment.begin(), segment.end());
    const EventList existing = TrackEvents(scratch_, slot);
    list.insert(list.end(), existing.begin(), existing.end());
    std::stable_sort(list.begin(), list.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    CloseList(list, slot);
    Note(Put(list, scratch_, slot));
}

void Regrouper::SplitTrackBySound(int g, int t, const Survey& survey) {
    const EventList events = TrackEvents(part_, SlotOf(g, t));
    std::size_t marker = 0;
    while (marker < events.size() && !IsEndMarker(events[marker])) ++marker;
    const std::int32_t lastTick = marker > 0 ? events[marker - 1].Time : 0;

    std::size_t segStart = 0;
    std::size_t segCount = 0;
    std::int32_t segTick = 0;
    std::int32_t current = -1;
    std::int32_t last = -1;
    bool firstProgram = true;
    bool notes = false;
    bool bendSeen = false;
    std::int32_t bendValue = 0;
    bool wholeTrack = false;
    std::array<int, 128> placedAt;
    placedAt.fill(kNoSlot);

    for (std::size_t i = 0; i < marker; ++i) {
        const MidiEvent& ev = events[i];
        if (IsProgramChange(ev)) {
            last = ev.Data1;
            if (ev.Data1 != current && !firstProgram && notes) {
                const int slot = FindSoundSlot(current, g, t, segTick, ev.Time, survey, EarlierPlace(placedAt, current));
                // The controllers right before the program change on its tick open the next
                // segment; one of another channel (a track several channels feed) stays with the
                // notes of its own channel.
                std::size_t carried = 0;
                while (carried < segCount) {
                    const MidiEvent& before = events[segStart + segCount - 1 - carried];
                    if ((before.Status & 0xF0) != 0xB0 || before.Time != ev.Time) break;
                    if ((before.Status & 15) != (ev.Status & 15)) break;
                    ++carried;
                }
                const std::size_t copied = segCount - carried;
                if (slot == kNoSlot) {
                    // No track takes this sound's notes: they are left out here, and the next
                    // segment starts clean, so that they neither play in the next sound's track
                    // nor go down under its program.
                    const auto from = events.begin() + static_cast<std::ptrdiff_t>(segStart);
                    const std::int32_t dropped = LeaveOut(g, from, from + static_cast<std::ptrdiff_t>(copied));
                    LogSegmentLeftOut(g, t, current, dropped, false);
                    segStart += copied;
                    segCount = carried;
                    segTick = ev.Time;
                    notes = false;
                } else {
                    MidiEvent bend{};
                    bend.Time = ev.Time;
                    bend.Status = 0xE0;
                    bend.Data1 = static_cast<std::uint8_t>((bendValue / 128) & 127);
                    bend.Data2 = static_cast<std::uint8_t>(bendValue % 128);
                    const EventList segment(events.begin() + static_cast<std::ptrdiff_t>(segStart),
                                            events.begin() + static_cast<std::ptrdiff_t>(segStart + copied));
                    KeepLevelsOfSegment(events, segStart, segStart + copied, segTick);
                    PlaceSegment(slot, segment, bendSeen ? &bend : nullptr);
                    if (current >= 0 && current < 128) placedAt[static_cast<std::size_t>(current)] = slot;
                    segStart += copied;
                    segCount = carried;
                    segTick = ev.Time;
                    notes = false;
                }
            }
            current = ev.Data1;
            firstProgram = false;
        } else if (IsNoteOn(ev)) {
            notes = true;
            if (!survey.soundChanges) {
                wholeTrack = true;
                break;
            }
        } else if ((ev.Status & 0xF0) == 0xE0) {
            bendValue = ev.Data1 * 128 + ev.Data2;
            bendSeen = true;
        }
        ++segCount;
    }
    if (wholeTrack) segCount = marker - segStart;

    const int slot = FindSoundSlot(last, g, t, segTick, lastTick + 16, survey, EarlierPlace(placedAt, last));
    if (slot != kNoSlot && notes) {
        const EventList segment(events.begin() + static_cast<std::ptrdiff_t>(segStart),
                                events.begin() + static_cast<std::ptrdiff_t>(segStart + segCount));
        KeepLevelsOfSegment(events, segStart, segStart + segCount, segTick);
        PlaceSegment(slot, segment, nullptr);
    } else if (notes) {
        const auto from = events.begin() + static_cast<std::ptrdiff_t>(segStart);
        const std::int32_t dropped = LeaveOut(g, from, from + static_cast<std::ptrdiff_t>(segCount));
        LogSegmentLeftOut(g, t, last, dropped, true);
    }
}

void Regrouper::LogSegmentLeftOut(int g, int t, std::int32_t program, std::int32_t notes, bool toTheEnd) const {
    // A segment before the track's last is told as the notes of its program's track.
    const std::vector<std::string> values = {PartCaption(g), std::to_string(program), std::to_string(notes)};
    LogError((toTheEnd ? FilledProgramTextField(252, 1, kSegmentLeftOut, values)
                       : FilledProgramTextField(252, 0, kTrackLeftOut, values)) +
             " [part " + std::to_string(part_) + ", chord group " + std::to_string(g) + ", track " + std::to_string(t) +
             ", program " + std::to_string(program) + "]");
}

int Regrouper::FindSoundSlot(std::int32_t program, int g, int t, std::int32_t spanStart, std::int32_t spanEnd,
                             const Survey& survey, int earlier) {
    const int b = sourceBass_;
    auto barred = [&](int p) {
        return p == b && Family(program) != 4 && (t != b || survey.bassHasBassProgram);
    };
    const int searchEnd = std::min<int>(TracksPerChord, kPositions);
    for (int p = b; p < searchEnd; ++p) {
        if (barred(p)) continue;
        const bool room = IsSlotFreeInSpan(SlotOf(g, p), spanStart, spanEnd) || (p > b && survey.programCount > 4);
        const std::int32_t recorded = Recorded(g, p);
        const bool sameSound = recorded == program || (Family(recorded) == Family(program) && t == b);
        if (room && sameSound) {
            Recorded(g, p) = program;
            return SlotOf(g, p);
        }
    }
    // A sound the track played before goes back to the position its earlier segment took, which
    // the search above does not reach when that position lies past the destination's tracks: a
    // fresh position for each of its segments would take the room of the sounds after it.
    if (earlier != kNoSlot) return earlier;
    for (int p = b; p < kPositions; ++p) {
        if (barred(p) || HoldsEvents(scratch_, SlotOf(g, p))) continue;
        Recorded(g, p) = program;
        return SlotOf(g, p);
    }
    return kNoSlot;
}

bool Regrouper::IsSlotFreeInSpan(int slot, std::int32_t start, std::int32_t end) {
    for (const MidiEvent& ev : TrackEvents(scratch_, slot)) {
        if (ev.Time < start) continue;
        if (ev.Time >= end || IsEndMarker(ev)) return true;
        if (IsNoteOn(ev) && ev.Time > start) return false;
    }
    return true;
}

// ---- Surplus folding

// The track's events with a note-off (status 0x80) behind each note-on at the note's end,
// sorted by time.
EventList MergeList(std::uint8_t part, int slot) {
    const EventList events = TrackEvents(part, slot);
    EventList list;
    list.reserve(events.size() * 2);
    for (const MidiEvent& ev : events) {
        list.push_back(ev);
        if (IsNoteOn(ev) && !IsEndMarker(ev)) {
            MidiEvent off = ev;
            const std::int64_t end = static_cast<std::int64_t>(ev.Time) + NoteLength(ev);
            off.Time = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, kEndMarkerTime - 1));
            // The note-off keeps the note's channel: the merge tells the notes of a
            // Pegasus part's second channel from the others by it.
            off.Status = static_cast<std::uint8_t>(0x80 | (ev.Status & 0x0F));
            off.LengthLow = 0;
            off.LengthHigh = 0;
            list.push_back(off);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
    CloseList(list, slot);
    return list;
}

MidiEvent ProgramEvent(std::int32_t time, std::int32_t value) {
    MidiEvent pc{};
    pc.Time = time;
    pc.Status = 0xC0;
    pc.Data1 = static_cast<std::uint8_t>(value % 128);
    pc.Data2 = static_cast<std::uint8_t>((value / 128) & 255);
    return pc;
}

// The sound the destination's own translation gives a program value, remembered per value:
// two values of one sound there (a Yamaha device without the bank of the one plays the
// other's program for it) switch nothing when they follow each other. A destination
// without such a translation tells its values apart.
class DestinationSounds {
public:
    bool Alike(std::int32_t a, std::int32_t b) {
        if (a == b) return true;
        const std::optional<Sound> soundA = Of(a);
        const std::optional<Sound> soundB = Of(b);
        return soundA && soundB && *soundA == *soundB;
    }

private:
    struct Sound {
        std::int32_t code;
        std::int16_t transposition;
        bool operator==(const Sound&) const = default;
    };
    std::optional<Sound> Of(std::int32_t value) {
        for (const auto& [known, sound] : known_)
            if (known == value) return sound;
        std::optional<Sound> sound;
        const TrackConverterRoute route = DestinationConverterRoute(DestinationModel);
        if (route.maker != MakerId::None) {
            std::int16_t transposition = 0;
            if (const std::optional<std::int32_t> code =
                    ModuleOf(route.maker).TranslatePsrSound(value, transposition, UseXgVoices != 0))
                sound = Sound{*code, transposition};
        }
        known_.emplace_back(value, sound);
        return sound;
    }
    std::vector<std::pair<std::int32_t, std::optional<Sound>>> known_;
};

// The value (bank x 128 + program) of a list's first program change, or -1.
std::int32_t FirstProgram(const EventList& list) {
    for (const MidiEvent& ev : list) {
        if (IsEndMarker(ev)) break;
        if (IsProgramChange(ev)) return ev.Data2 * 128 + ev.Data1;
    }
    return -1;
}

// `left` receives the partner's note-ons the merge leaves out.
EventList MergeNotesAndSounds(const EventList& dissolved, const EventList& partner, EventList& left) {
    EventList merged;
    merged.reserve(dissolved.size() * 2 + partner.size() * 2);
    // From a Pegasus source the notes of status 0x91 are those of its part's second channel,
    // which a destination part fed by the same source part as the next one leaves to that next
    // part (see the copy into the style). They and the other notes then never play in one part
    // alone: a key held by a note of the one kind does not take a note of the other kind out,
    // and where both kinds start at one tick, the other notes come first, so that the moves of
    // the post-pass below shift the second channel's notes, not those every part plays.
    const bool secondChannel = SourceModel == 20 || SourceModel == 21;
    const auto kind = [secondChannel](const MidiEvent& ev) -> std::size_t {
        return secondChannel && (ev.Status & 0x0F) == 1 && ((ev.Status & 0xF0) == 0x90 || (ev.Status & 0xF0) == 0x80) ? 1 : 0;
    };
    std::array<std::array<bool, 128>, 2> held{};
    // The events one step takes, by kind of note; the dissolved track's before the partner's.
    std::array<EventList, 2> takenD;
    std::array<EventList, 2> takenK;
    // The sound each merged event belongs to (its track's program in force), for the moves of
    // the post-pass: a controller or bend moves with the notes of its own sound.
    std::vector<std::int32_t> soundOf;
    std::array<std::vector<std::int32_t>, 2> soundsD;
    std::array<std::vector<std::int32_t>, 2> soundsK;
    std::size_t iD = 0;
    std::size_t iK = 0;
    // The split places the notes a track plays before its first program change under the
    // sound of that program change: in the merged track they keep that sound, and a partner
    // keeps those notes instead of losing them with the fold.
    // A dissolved track without any program change plays the default sound, program 0: in the
    // partner its notes say so instead of taking the partner's sound.
    std::int32_t currentD = std::max(FirstProgram(dissolved), 0);
    std::int32_t currentK = FirstProgram(partner);
    std::int32_t r = 0;
    // Each step takes at least one event: R moves to the next event's tick.
    for (;;) {
        const bool dEnd = iD >= dissolved.size() || IsEndMarker(dissolved[iD]);
        const bool kEnd = iK >= partner.size() || IsEndMarker(partner[iK]);
        if (dEnd && kEnd) break;
        for (EventList& list : takenD) list.clear();
        for (EventList& list : takenK) list.clear();
        for (std::vector<std::int32_t>& list : soundsD) list.clear();
        for (std::vector<std::int32_t>& list : soundsK) list.clear();
        for (; !dEnd && iD < dissolved.size() && !IsEndMarker(dissolved[iD]) && dissolved[iD].Time <= r; ++iD) {
            const MidiEvent& ev = dissolved[iD];
            const std::size_t k = kind(ev);
            if (IsProgramChange(ev)) {
                currentD = ev.Data2 * 128 + ev.Data1;
            } else if (IsNoteOn(ev)) {
                if (currentD >= 0) {
                    takenD[k].push_back(ProgramEvent(r, currentD));
                    soundsD[k].push_back(currentD);
                }
                takenD[k].push_back(ev);
                soundsD[k].push_back(currentD);
                held[k][ev.Data1 & 127] = true;
            } else if (IsNoteOff(ev)) {
                held[k][ev.Data1 & 127] = false;
            } else {
                takenD[k].push_back(ev);
                soundsD[k].push_back(currentD);
            }
        }
        for (; !kEnd && iK < partner.size() && !IsEndMarker(partner[iK]) && partner[iK].Time <= r; ++iK) {
            const MidiEvent& ev = partner[iK];
            if (IsProgramChange(ev)) {
                currentK = ev.Data2 * 128 + ev.Data1;
                continue;
            }
            const std::size_t k = kind(ev);
            if ((IsNoteOn(ev) || IsNoteOff(ev)) && held[k][ev.Data1 & 127]) {
                const int family = currentK / 8;
                if (!(family == 7 || family == 10 || currentK == 55)) {
                    if (IsNoteOn(ev)) left.push_back(ev);
                    continue;
                }
            }
            if (IsNoteOn(ev) && currentK >= 0) {
                takenK[k].push_back(ProgramEvent(r, currentK));
                takenK[k].push_back(ev);
                soundsK[k].insert(soundsK[k].end(), 2, currentK);
            } else if (IsNoteOn(ev)) {
                left.push_back(ev);
            }
        }
        for (std::size_t k = 0; k < 2; ++k) {
            merged.insert(merged.end(), takenD[k].begin(), takenD[k].end());
            merged.insert(merged.end(), takenK[k].begin(), takenK[k].end());
            soundOf.insert(soundOf.end(), soundsD[k].begin(), soundsD[k].end());
            soundOf.insert(soundOf.end(), soundsK[k].begin(), soundsK[k].end());
        }
        std::int64_t next = kEndMarkerTime;
        if (iD < dissolved.size() && !IsEndMarker(dissolved[iD])) next = std::min<std::int64_t>(next, dissolved[iD].Time);
        if (iK < partner.size() && !IsEndMarker(partner[iK])) next = std::min<std::int64_t>(next, partner[iK].Time);
        if (next == kEndMarkerTime) continue;   // both at their end markers: the next pass ends
        r = static_cast<std::int32_t>(std::max<std::int64_t>(next, r));
    }

    // Post-pass: no repeated program, no two programs on one tick unless the music is dense.
    // A program the destination plays with the sound already playing is a repeat: it would
    // be dropped there, and the events moved behind it would sound late for nothing.
    // A Solton or Ketron pattern file holds one program per step of 4 ticks, the last of the
    // step's, and it sounds for every note of the step: a program in the step of a note of the
    // sound before (whether that sound's own program stands in the step or, as a repeat, went)
    // moves to the start of the next step, where that step holds no other program, lest it take
    // the earlier sound's notes of the step. Its sound's events of the rest of the step
    // (up to a program of another sound, and again from one of its own) move with it; the
    // other sounds' events stay. A program of that next step that plays the moving sound does
    // not stand in its way: it becomes a repeat.
    const std::int32_t step = OneProgramPerStep() ? 4 : 1;
    DestinationSounds sounds;
    bool havePrevious = false;
    std::int32_t previousValue = 0;
    std::int32_t previousTick = 0;
    // The tick of the last note-on passed: the merge puts a program change in front of every
    // note, so once a program change has been passed, so has a note.
    std::int32_t lastNoteTick = 0;
    for (std::size_t i = 0; i < merged.size();) {
        MidiEvent& ev = merged[i];
        if (!IsProgramChange(ev)) {
            if (IsNoteOn(ev)) lastNoteTick = ev.Time;
            ++i;
            continue;
        }
        const std::int32_t value = ev.Data2 * 128 + ev.Data1;
        if (havePrevious && sounds.Alike(value, previousValue)) {
            merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(i));
            soundOf.erase(soundOf.begin() + static_cast<std::ptrdiff_t>(i));
            if (i > 0) previousTick = merged[i - 1].Time;
            continue;
        }
        if (havePrevious && step > 1 && ev.Time / step == lastNoteTick / step) {
            const std::int32_t next = (ev.Time / step + 1) * step;
            std::size_t stepEnd = i + 1;
            while (stepEnd < merged.size() && merged[stepEnd].Time < next) ++stepEnd;
            bool free = true;
            for (std::size_t m = stepEnd; free && m < merged.size() && merged[m].Time < next + step; ++m)
                if (IsProgramChange(merged[m]) && !sounds.Alike(merged[m].Data2 * 128 + merged[m].Data1, value)) free = false;
            if (free) {
                // The step's controllers and bends of the moving sound that stand before its
                // program change move too: they belong to its notes, not to the other sound's.
                std::size_t stepStart = i;
                while (stepStart > 0 && merged[stepStart - 1].Time / step == ev.Time / step) --stepStart;
                const auto ownEvent = [&](std::size_t m) {
                    return !IsProgramChange(merged[m]) && !IsNoteOn(merged[m]) && !IsNoteOff(merged[m]) &&
                           soundOf[m] >= 0 && sounds.Alike(soundOf[m], value);
                };
                std::vector<std::pair<MidiEvent, std::int32_t>> staying;
                std::vector<std::pair<MidiEvent, std::int32_t>> moving;
                std::size_t passed = 0;   // events before i that stay: already gone through
                for (std::size_t m = stepStart; m < i; ++m) {
                    if (ownEvent(m)) {
                        moving.emplace_back(merged[m], soundOf[m]);
                        moving.back().first.Time = next;
                    } else {
                        staying.emplace_back(merged[m], soundOf[m]);
                        ++passed;
                    }
                }
                bool own = true;
                for (std::size_t m = i; m < stepEnd; ++m) {
                    if (IsProgramChange(merged[m])) own = sounds.Alike(merged[m].Data2 * 128 + merged[m].Data1, value);
                    const bool moves = IsNoteOn(merged[m]) || IsNoteOff(merged[m]) || IsProgramChange(merged[m]) ||
                                               soundOf[m] < 0
                                           ? own
                                           : sounds.Alike(soundOf[m], value);
                    if (moves) {
                        moving.emplace_back(merged[m], soundOf[m]);
                        moving.back().first.Time = next;
                    } else {
                        staying.emplace_back(merged[m], soundOf[m]);
                    }
                }
                std::size_t at = stepStart;
                for (const auto& list : {&staying, &moving})
                    for (const auto& [event, sound] : *list) {
                        merged[at] = event;
                        soundOf[at] = sound;
                        ++at;
                    }
                // The events now at the first place behind those already gone through come
                // next, behind the same previous program: what stayed in the step, or the
                // moved events in their new step.
                i = stepStart + passed;
                continue;
            }
        }
        if (havePrevious && ev.Time == previousTick) {
            const std::int32_t tick = ev.Time;
            std::size_t j = i + 1;
            while (j < merged.size() && merged[j].Time == tick) ++j;
            if (j < merged.size()) {
                const std::int64_t gap = static_cast<std::int64_t>(merged[j].Time) - tick;
                if (gap > 2) {
                    const auto moved = static_cast<std::int32_t>(tick + (gap > 8 ? 4 : gap / 2));
                    for (std::size_t m = i; m < j; ++m) merged[m].Time = moved;
                }
            }
        }
        previousTick = merged[i].Time;
        previousValue = value;
        havePrevious = true;
        ++i;
    }
    return merged;
}

// Merges the events of two tracks (MergeNotesAndSounds, which keeps the folded track's
// controllers among its notes and leaves the partner's out). The partner's level controllers
// stay too, at their ticks ahead of the events there, whatever the merge does with the notes and
// sounds: the copy into the style gives each channel's notes the levels of their own channel.
EventList MergeDissolvedIntoPartner(const EventList& dissolved, const EventList& partner, EventList& left) {
    EventList merged = MergeNotesAndSounds(dissolved, partner, left);
    EventList levels;
    for (const MidiEvent& ev : partner)
        if (!IsEndMarker(ev) && SetsChannelLevel(ev)) levels.push_back(ev);
    if (levels.empty()) return merged;
    EventList out;
    out.reserve(merged.size() + levels.size());
    std::size_t l = 0;
    for (const MidiEvent& ev : merged) {
        while (l < levels.size() && (IsEndMarker(ev) || levels[l].Time <= ev.Time)) out.push_back(levels[l++]);
        out.push_back(ev);
    }
    while (l < levels.size()) out.push_back(levels[l++]);
    return out;
}

// A program of the work buffer as the log names it: its number and, where the GS list knows
// it, its sound's name.
std::string ProgramCaption(std::int32_t program) {
    if (program < 0) return std::to_string(program);
    const std::string name = TrimBlanks(GetSoundName(DestinationModel, static_cast<std::uint8_t>(program & 127), 0, 0, false, true));
    return std::to_string(program) + (name.empty() ? std::string() : " (" + name + ")");
}

// Where the destination's track plays one sound for the whole part, a track that two sounds
// came together in plays the sound of most of its notes (the first one's where two play as
// many): each of its program changes gives that sound, bank and all, and it becomes the
// track's recorded sound. A note the folds left out (`leftOut`) that another sound's note of
// the track plays in unison, on its key at its tick or up to a step of 4 ticks beside it, counts
// for its own sound as well: the track plays it, with whichever sound the track takes.
void PlayTheSoundOfMostNotes(std::uint8_t part, int slot, const NotesWithSounds& leftOut) {
    EventList events = TrackEvents(part, slot);
    std::map<SoundKey, std::int32_t> notesOf;
    std::vector<std::size_t> firstOf;   // the first program change of each sound, in order
    std::multimap<std::uint8_t, std::pair<std::int32_t, SoundKey>> played;   // key, tick and sound of each note
    const MidiEvent* current = nullptr;
    for (const MidiEvent& ev : events) {
        if (IsEndMarker(ev)) break;
        if (IsProgramChange(ev)) current = &ev;
        if (!IsNoteOn(ev) || current == nullptr) continue;
        played.emplace(ev.Data1, std::pair{ev.Time, SoundOf(*current)});
        if (notesOf[SoundOf(*current)]++ == 0) firstOf.push_back(static_cast<std::size_t>(current - events.data()));
    }
    if (firstOf.size() < 2 && leftOut.empty()) return;
    // Within a step of 4 ticks (a strum that starts its notes a tick or two apart is one chord),
    // by another sound: a note of its own sound there is the one the track plays for it.
    const auto playedHere = [&played](const MidiEvent& note, const SoundKey& sound) {
        const auto [from, to] = played.equal_range(note.Data1);
        const auto near = [&note](const auto& k) { return std::abs(k.second.first - note.Time) <= 4; };
        return std::any_of(from, to, near) &&
               std::none_of(from, to, [&](const auto& k) { return near(k) && k.second.second == sound; });
    };
    // The program change of each sound, in the order the sounds came: the track's own first,
    // then one for a sound only unison notes give the track.
    std::vector<MidiEvent> programs;
    for (const std::size_t at : firstOf) programs.push_back(events[at]);
    // A note two folds both left out (a track of one sound doubled) counts once.
    std::set<std::tuple<std::int32_t, std::uint8_t, SoundKey>> counted;
    for (const auto& [note, sound] : leftOut) {
        if (!playedHere(note, sound) || !counted.insert({note.Time, note.Data1, sound}).second) continue;
        if (notesOf[sound]++ > 0) continue;
        MidiEvent program = ProgramEvent(0, std::get<1>(sound) * 128 + std::get<0>(sound));
        program.LengthLow = std::get<2>(sound);
        programs.push_back(program);
    }
    if (programs.size() < 2) return;
    MidiEvent most = programs.front();
    for (const MidiEvent& program : programs)
        if (notesOf[SoundOf(program)] > notesOf[SoundOf(most)]) most = program;
    for (MidiEvent& ev : events) {
        if (IsEndMarker(ev)) break;
        if (!IsProgramChange(ev)) continue;
        ev.Data1 = most.Data1;
        ev.Data2 = most.Data2;
        ev.LengthLow = most.LengthLow;
        ev.LengthHigh = most.LengthHigh;
        ev.Spare = most.Spare;
    }
    if (Put(events, part, slot)) TmpHeaders(part, slot).Sound = most.Data1;
}

// The program change in force at `note` in `events`, or null where the note is not among them
// or plays before any program change.
const MidiEvent* ProgramAtNote(const EventList& events, const MidiEvent& note) {
    const MidiEvent* program = nullptr;
    for (const MidiEvent& ev : events) {
        if (IsEndMarker(ev)) break;
        if (IsProgramChange(ev)) program = &ev;
        if (IsNoteOn(ev) && ev.Time == note.Time && ev.Data1 == note.Data1 && ev.Status == note.Status) return program;
    }
    return nullptr;
}

// The program (data1) of the first program change of a work track, or -1.
std::int32_t FirstProgramOfTrack(std::uint8_t part, int slot) {
    for (const MidiEvent& ev : TrackEvents(part, slot)) {
        if (IsEndMarker(ev)) break;
        if (IsProgramChange(ev)) return ev.Data1;
    }
    return -1;
}

// Folds the track at position `c` of chord group `g` of the scratch part into the one at
// `partner`: the merged track stands at `partner`, `c` is emptied and plays no sound any more.
// The notes the two play on one key at once are left out, counted as notes of `sourcePart` and
// added to `leftOut` with the sound each had; `told` receives what the error log is to say of
// the fold (TellFold), once the track has its sound.
bool FoldInto(std::uint8_t scratchPart, int g, int c, int partner, std::int32_t dissolvedProgram,
              std::int32_t partnerProgram, std::uint8_t sourcePart, NotesWithSounds& leftOut, FoldTold& told) {
    bool ok = true;
    EventList left;
    const EventList dissolved = MergeList(scratchPart, SlotOf(g, c));
    const EventList partnerEvents = MergeList(scratchPart, SlotOf(g, partner));
    EventList merged = MergeDissolvedIntoPartner(dissolved, partnerEvents, left);
    SetEndMarker(merged, static_cast<std::int32_t>(merged.size()), static_cast<std::uint8_t>(SlotOf(g, partner)));
    ok = ClearTmpTrack(scratchPart, static_cast<std::uint8_t>(SlotOf(g, c))) && ok;
    // The emptied position plays no sound any more: a later pass must not take it as a
    // partner, or a merge into it would count as a fold while removing no track.
    TmpHeaders(scratchPart, SlotOf(g, c)).Sound = -1;
    ok = Put(merged, scratchPart, SlotOf(g, partner)) && ok;
    const EventList cleaned = TrackEvents(scratchPart, SlotOf(g, partner));
    CheckNoteOverlaps(TmpData, scratchPart, static_cast<std::uint8_t>(SlotOf(g, partner)));
    // The overlap repair takes a note that starts on a key the other sound already holds into
    // that note: it is left out as well.
    const EventList repaired = TrackEvents(scratchPart, SlotOf(g, partner));
    for (std::size_t i = 0; i < repaired.size() && i < cleaned.size(); ++i)
        if (repaired[i].Status == kDisabledNoteStatus && cleaned[i].Status != kDisabledNoteStatus) left.push_back(cleaned[i]);
    for (const MidiEvent& note : left) NotesFolded.Add(sourcePart, static_cast<std::uint8_t>(g), note);
    // Each note left out with the sound it had in its own track.
    for (const MidiEvent& note : left) {
        const MidiEvent* program = ProgramAtNote(partnerEvents, note);
        if (program == nullptr) program = ProgramAtNote(dissolved, note);
        if (program != nullptr) leftOut.emplace_back(note, SoundOf(*program));
    }
    told = FoldTold{sourcePart, g, c, partner, dissolvedProgram, partnerProgram, left.size()};
    return ok;
}

// Writes a fold to the error log with both sounds and the count of notes it left out. Where
// the destination's track plays one sound for the whole part, `plays` is the sound the track
// took: the line names it as the sound folded into and the other one as the sound folded.
void TellFold(const FoldTold& fold, std::optional<std::int32_t> plays) {
    const std::string caption = SourcePartCaption(fold.sourcePart, fold.g);
    const std::string count = std::to_string(fold.left);
    const bool none = fold.left == 0;
    // Two tracks of one sound are told as one instrument, not as a track folded into itself.
    if (fold.dissolvedProgram == fold.partnerProgram) {
        const std::string program = ProgramCaption(fold.partnerProgram);
        LogError((none ? FilledProgramTextField(252, 5, kOneSound, {caption, program})
                       : FilledProgramTextField(252, 4, kOneSoundLeftOut, {caption, program, count})) +
                 " [folded: part " + std::to_string(fold.sourcePart) + ", chord group " + std::to_string(fold.g) +
                 ", position " + std::to_string(fold.c) + " into position " + std::to_string(fold.partner) +
                 ", notes " + count + "]");
        return;
    }
    std::int32_t from = fold.dissolvedProgram;
    std::int32_t into = fold.partnerProgram;
    if (plays && *plays >= 0 && *plays != into) {
        if (*plays == from) from = into;
        into = *plays;
    }
    const std::string fromText = ProgramCaption(from);
    const std::string intoText = ProgramCaption(into);
    LogError((none ? FilledProgramTextField(252, 3, kFolded, {caption, fromText, intoText})
                   : FilledProgramTextField(252, 2, kFoldLeftOut, {caption, fromText, intoText, count})) +
             " [folded: part " + std::to_string(fold.sourcePart) + ", chord group " + std::to_string(fold.g) +
             ", position " + std::to_string(fold.c) + " into position " + std::to_string(fold.partner) + ", notes " +
             count + "]");
}

}  // namespace

bool IsFoldPartnerFamily(int dissolvedFamily, int partnerFamily) {
    switch (dissolvedFamily) {
        case 0: case 1: case 3: case 5: case 6: return partnerFamily == 0 || partnerFamily == 3;
        case 2: return partnerFamily == 0;
        case 4: return partnerFamily == 0 || partnerFamily == 3 || partnerFamily == 4;
        case 7: case 10: return partnerFamily == 0 || partnerFamily == 6 || partnerFamily == 8;
        case 8: return partnerFamily == 0 || partnerFamily == 5 || partnerFamily == 6;
        case 9: return partnerFamily == 0 || partnerFamily == 6;
        case 11: case 12: return partnerFamily == 0 || partnerFamily == 8;
        case 13: return partnerFamily == 0 || partnerFamily == 3 || partnerFamily == 13;
        case 14: return partnerFamily == 14;
        case 15: return partnerFamily == 15;
        default: return false;
    }
}

bool FoldSurplusTracks(std::uint8_t scratchPart, std::uint8_t chordGroup, std::uint8_t bassPosition,
                       std::uint8_t& surplus, std::uint8_t sourcePart) {
    const int g = chordGroup;
    const int b = bassPosition;
    if (b >= kPositions || !TmpHeaders.Contains(scratchPart, SlotOf(g, kPositions - 1))) return false;
    auto recorded = [&](int p) { return TmpHeaders(scratchPart, SlotOf(g, p)).Sound; };
    auto eventCount = [&](int p) { return TmpHeaders(scratchPart, SlotOf(g, p)).EventCount; };

    std::array<int, 17> counters{};
    for (int p = b; p < kPositions; ++p) {
        const int family = Family(recorded(p));
        if (eventCount(p) > 1 && family >= 0 && family < 17) ++counters[static_cast<std::size_t>(family)];
    }
    std::array<bool, kPositions + 1> tried{};
    // The positions other tracks were folded into, and the notes each fold into them left out.
    std::array<bool, kPositions + 1> foldedInto{};
    std::array<NotesWithSounds, kPositions + 1> leftOutOf;
    // Where the track of each position went: itself, or the partner it was folded into.
    std::array<int, kPositions + 1> wentTo{};
    for (int p = 0; p <= kPositions; ++p) wentTo[static_cast<std::size_t>(p)] = p;
    std::vector<FoldTold> folds;
    // The passes end once the last position the destination keeps has been dissolved
    // (one position earlier for the Ketron models).
    const bool ketron = DestinationModel >= 25 && DestinationModel <= 27;
    const int stopPosition = TracksPerChord - (ketron ? 1 : 0);
    bool ok = true;
    for (int pass = 0; pass < kMaxFoldPasses && surplus != 0; ++pass) {
        int c = kPositions;
        int partner = -1;
        // Two tracks of one sound play one instrument: they fold together before two sounds share
        // a track, so that no other instrument goes for want of room.
        for (int p = b + 1; p < kPositions && c == kPositions; ++p) {
            if (eventCount(p) <= 1 || recorded(p) < 0) continue;
            for (int k = p + 1; k < kPositions && partner < 0; ++k)
                if (eventCount(k) > 1 && recorded(k) == recorded(p)) partner = k;
            if (partner < 0) continue;
            c = p;
            const int family = Family(recorded(p));
            if (family >= 0 && family < 17) --counters[static_cast<std::size_t>(family)];
        }
        const bool sameSound = partner >= 0;
        for (int p = b + 1; p < kPositions && c == kPositions; ++p) {
            const int family = Family(recorded(p));
            if (eventCount(p) > 1 && family >= 0 && family < 17 && counters[static_cast<std::size_t>(family)] > 1) {
                c = p;
                --counters[static_cast<std::size_t>(family)];
            }
        }
        if (c == kPositions) {
            std::int32_t fewest = 0;
            for (int p = b + 1; p < kPositions; ++p) {
                const std::int32_t n = eventCount(p);
                if (n > 1 && !tried[static_cast<std::size_t>(p)] && n < 10000 && (c == kPositions || n < fewest)) {
                    c = p;
                    fewest = n;
                }
            }
        }
        // Nothing left to dissolve: what remains is dropped, with a note, by the copy back.
        if (c == kPositions) break;

        if (!sameSound && !tried[static_cast<std::size_t>(c)]) {
            const int familyC = Family(recorded(c));
            for (int tier = 0; tier < 3 && partner < 0; ++tier) {
                for (int k = b + 1; k < kPositions && partner < 0; ++k) {
                    if (k == c || recorded(k) == -1) continue;
                    const int familyK = Family(recorded(k));
                    const bool fits = tier == 0 ? familyK == familyC : tier == 1 ? IsFoldPartnerFamily(familyC, familyK) : true;
                    if (fits) partner = k;
                }
            }
        }
        tried[static_cast<std::size_t>(c)] = true;
        if (partner < 0) {
            if (c == stopPosition) break;
            continue;
        }

        const std::int32_t dissolvedProgram = recorded(c);
        const std::int32_t partnerProgram = recorded(partner);
        NotesWithSounds& leftOut = leftOutOf[static_cast<std::size_t>(partner)];
        ok = FoldInto(scratchPart, g, c, partner, dissolvedProgram, partnerProgram, sourcePart, leftOut,
                      folds.emplace_back()) &&
             ok;
        wentTo[static_cast<std::size_t>(c)] = partner;
        // What earlier folds into the dissolved track left out now stands by the partner's notes.
        NotesWithSounds& ofDissolved = leftOutOf[static_cast<std::size_t>(c)];
        leftOut.insert(leftOut.end(), ofDissolved.begin(), ofDissolved.end());
        ofDissolved.clear();
        foldedInto[static_cast<std::size_t>(partner)] = true;
        --surplus;
        if (c == stopPosition && !sameSound) break;
    }
    // Once every fold is done, so that each note counts under the sound it came with.
    const bool oneSound =
        HasModule(MakerOf(DestinationModel)) && MakerFor(DestinationModel).TrackHoldsOneSound(DestinationModel);
    if (oneSound)
        for (int p = 0; p < kPositions; ++p)
            if (foldedInto[static_cast<std::size_t>(p)] && HoldsEvents(scratchPart, SlotOf(g, p)))
                PlayTheSoundOfMostNotes(scratchPart, SlotOf(g, p), leftOutOf[static_cast<std::size_t>(p)]);
    // Each fold is told with the sound of the track its notes ended up in, where the track plays
    // one sound.
    for (const FoldTold& fold : folds) {
        int at = fold.partner;
        while (wentTo[static_cast<std::size_t>(at)] != at) at = wentTo[static_cast<std::size_t>(at)];
        TellFold(fold, oneSound ? std::optional(FirstProgramOfTrack(scratchPart, SlotOf(g, at))) : std::nullopt);
    }
    return ok;
}

bool RegroupTmpPartTracks(std::uint8_t part) {
    const int last = TmpHeaders.LastPart();
    if (part >= last || ImpTrackStride < kPositions ||
        !TmpHeaders.Contains(last, SlotOf(std::max<int>(ImpChordGroups, 1) - 1, kPositions - 1))) {
        LogError("RegroupTmpPartTracks: part " + std::to_string(part) + " cannot be regrouped in a work buffer of " +
                 std::to_string(last + 1) + " parts and " + std::to_string(TmpHeaders.SlotCount()) + " slots");
        return false;
    }
    Regrouper regrouper(part, static_cast<std::uint8_t>(last));
    return regrouper.Run();
}

}  // namespace qv
