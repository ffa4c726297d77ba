// Repairs of a style converted into the SFF layout: chord versions that the keyboard can
// derive from another are folded into one channel, the remaining tracks move into the
// sixteen written slots, and every channel gets its transposition rules.
#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "convert/convert_state.h"
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "model/track_queries.h"

namespace qv {

namespace {

constexpr int kScratchSlot = 24;
constexpr std::array<std::uint8_t, 24> kStandardOrder = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                         20, 21, 22, 23, 0,  1,  2,  3,  4,  5,  6,  7};

bool HoldsEvents(int part, int slot) {
    return StyleHeaders.Contains(part, slot) && StyleHeaders(part, slot).EventCount > 1;
}

std::int32_t SoundKey(int part, int slot) {
    const TrackHeader& h = StyleHeaders(part, slot);
    return std::int32_t{h.BankSelectLsb} * 128 + h.Sound;
}

bool Serves(const CasmRecord& r, int family) {
    return (family == 0 ? r.PlaysMajor : family == 1 ? r.PlaysMinor : r.PlaysSeventh) == -1;
}

// Copies the events of (part, slot) into a scratch slot; false when the copy failed.
bool CopyToScratch(int part, int slot, int scratchPart) {
    const TrackHeader& h = StyleHeaders(part, slot);
    if (h.FirstEvent < 0 || h.EventCount < 1 ||
        std::int64_t{h.FirstEvent} + h.EventCount > static_cast<std::int64_t>(StyleEvents.size()))
        return false;
    const EventList list(StyleEvents.begin() + h.FirstEvent, StyleEvents.begin() + h.FirstEvent + h.EventCount);
    return PutTrack(StyleData, list, h.EventCount, scratchPart, kScratchSlot);
}

// Brings the scratch copy's notes to C major through the record, then makes the third
// (minor) or the seventh of the compared version match the major one.
void NormalizeScratch(int scratchPart, const CasmRecord& record, bool minor) {
    const TrackHeader& h = StyleHeaders(scratchPart, kScratchSlot);
    const bool rhythm = IsRhythmChannel(record.DestChannel);
    for (std::int64_t i = h.FirstEvent; i < std::int64_t{h.FirstEvent} + h.EventCount - 1; ++i) {
        MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        // The copies are compared by content: the channel each version was stored on is
        // not part of it.
        if (e.Status < 0xF0) e.Status &= 0xF0;
        if (GetEventType(e.Status) != 9) continue;
        std::uint8_t note = e.Data1;
        NormalizeSffNote(note, record);
        if (minor) {
            if (note % 12 == 4 && !rhythm && !(record.NTR != 0 && record.NTT == 0)) --note;
        } else if (note % 12 == 0 && note > 48 && !rhythm && record.NTT != 0) {
            note = static_cast<std::uint8_t>(note - 2);
        }
        e.Data1 = note;
    }
}

// The one family a record serves (1 minor, 2 seventh, 0 major), or -1 when it serves none or
// several: only a version of one family is folded by comparing notes. A track that serves
// several already (a major track that took other versions) is no version of another track.
int OnlyFamily(const CasmRecord& r) {
    int family = -1;
    for (int f = 0; f < 3; ++f) {
        if (!Serves(r, f)) continue;
        if (family >= 0) return -1;
        family = f;
    }
    return family;
}

// The source part that feeds a destination part (two parts fed by one source part lose the
// same notes).
std::uint8_t SourcePartOf(int part) {
    return part < static_cast<int>(kPartAssignmentSize) ? PartAssignment[static_cast<std::size_t>(part)]
                                                        : static_cast<std::uint8_t>(part);
}

// The note-ons of (part, slot) that sound (velocity above 0), in the track's order.
std::vector<MidiEvent> SoundingNotes(int part, int slot) {
    std::vector<MidiEvent> notes;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int64_t i = std::max<std::int32_t>(h.FirstEvent, 0);
         i < std::int64_t{h.FirstEvent} + h.EventCount && i < static_cast<std::int64_t>(StyleEvents.size()); ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (GetEventType(e.Status) == 9 && e.Data2 > 0) notes.push_back(e);
    }
    return notes;
}

// Adds the notes of (part, slot) to `into` as notes of chord group `family` of the source part
// that feeds the part; answers how many.
std::int32_t CountTrackNotesInto(LeftOutNotes& into, int part, int slot, int family) {
    const std::uint8_t source = SourcePartOf(part);
    const std::vector<MidiEvent> notes = SoundingNotes(part, slot);
    for (const MidiEvent& e : notes) into.Add(source, static_cast<std::uint8_t>(family), e, part);
    return static_cast<std::int32_t>(notes.size());
}

// Folds the version in slot t into slot s: t is emptied and s serves t's families too. The
// families' chord mutes are opened, never toggled: a second version of a family folded into
// the same track (two tracks of one sound that play the same notes) keeps them open. A
// version that already took another one (a seventh version folded into the minor one)
// hands both families on, or the chords of the one would lose the track.
void FoldInto(int part, int s, int t, std::uint8_t destChannel) {
    CasmRecord& folded = *CasmRecordAt(part, t);
    const bool minor = Serves(folded, 1);
    const bool seventh = Serves(folded, 2);
    ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t));
    CasmRecord& major = *CasmRecordAt(part, s);
    if (minor) {
        major.PlaysMinor = -1;
        major.ChordMuteLow |= 0x7FF00;
    }
    if (seventh) {
        major.PlaysSeventh = -1;
        major.ChordMuteLow |= 0xF80000;
        major.ChordMuteHigh = static_cast<std::int16_t>(major.ChordMuteHigh | 0x3F);
    }
    InitCasmRecord(folded, static_cast<std::uint8_t>(t));
    folded.ChannelName = "Empty   ";
    folded.DestChannel = destChannel;
    folded.HasNotes = 0;
}

void FoldEqualVersions(int part, int pass) {
    const int lastPart = DestinationPartCount - 1;
    const int spare = DestinationPartCount;
    if (!StyleHeaders.Contains(spare, kScratchSlot) || lastPart < 0) return;
    for (const std::uint8_t s : kStandardOrder) {
        CasmRecord* rs = CasmRecordAt(part, s);
        if (rs == nullptr || !Serves(*rs, pass)) continue;
        const std::uint8_t destChannel = rs->DestChannel;
        for (const std::uint8_t t : kStandardOrder) {
            if (t == s || !HoldsEvents(part, t) || !HoldsEvents(part, s)) continue;
            CasmRecord* rt = CasmRecordAt(part, t);
            if (rt == nullptr) continue;
            const int family = OnlyFamily(*rt);
            const bool qualifies = pass == 0 ? (family == 1 || family == 2) : family == 2;
            if (!qualifies) continue;
            if (StyleHeaders(part, s).EventCount != StyleHeaders(part, t).EventCount ||
                StyleHeaders(part, s).Sound != StyleHeaders(part, t).Sound)
                continue;
            if (!CopyToScratch(part, s, lastPart) || !CopyToScratch(part, t, spare)) continue;
            const bool minor = family == 1;
            NormalizeScratch(lastPart, *rs, minor);
            NormalizeScratch(spare, *rt, minor);
            const bool equal = TracksAreEqual(StyleData, static_cast<std::uint8_t>(lastPart), kScratchSlot,
                                              static_cast<std::uint8_t>(spare), kScratchSlot);
            ClearStyleTrack(static_cast<std::uint8_t>(lastPart), kScratchSlot);
            ClearStyleTrack(static_cast<std::uint8_t>(spare), kScratchSlot);
            if (!equal) continue;
            // A track that plays the family already (another track of its sound and notes
            // folded into it before) plays the folded version's notes once: they are gone
            // from that family's chords.
            if (Serves(*rs, family)) CountTrackNotesInto(NotesPlayedAsOne, part, t, family);
            FoldInto(part, s, t, destChannel);
        }
    }
}

int ChannelsNeeded(int part) {
    int count = 2;
    int rhythmSkipped = 0;
    for (int slot = 0; slot < 24; ++slot) {
        if (!HoldsEvents(part, slot)) continue;
        const CasmRecord* r = CasmRecordAt(part, slot);
        if (r != nullptr && IsRhythmChannel(r->DestChannel) && rhythmSkipped < 2) {
            ++rhythmSkipped;
            continue;
        }
        ++count;
    }
    return count;
}

void ShareEqualNeighbours(int part) {
    std::size_t i = 0;
    while (i < kStandardOrder.size()) {
        const std::uint8_t first = kStandardOrder[i];
        const std::int32_t key = SoundKey(part, first);
        const std::uint8_t channel = CasmRecordAt(part, first)->DestChannel;
        std::size_t length = 1;
        while (length < 3) {
            const std::uint8_t next = kStandardOrder[(i + length) % kStandardOrder.size()];
            if (SoundKey(part, next) != key) break;
            CasmRecordAt(part, next)->DestChannel = channel;
            ++length;
        }
        i += length;
    }
}

const char* const kFamilyNames[3] = {"major", "minor", "seventh"};

int MajorSlot(int track) { return (8 + 3 * track) % 24; }

// The (time, key) pairs of the notes of (part, slot) as its record plays them for the chord
// type on C.
using PlayedKeys = std::vector<std::pair<std::int32_t, int>>;   // (time, key) of each note

// The (time, key) of each note of `notes` as `record` plays it for the chord type on C, in
// the notes' order.
PlayedKeys KeysPlayed(const std::vector<MidiEvent>& notes, const CasmRecord& record, int chordType) {
    PlayedKeys keys;
    for (const MidiEvent& e : notes)
        keys.emplace_back(e.Time, PlayedSffNote(e.Data1, record, static_cast<std::uint8_t>(chordType)));
    return keys;
}

PlayedKeys PlayedNotes(int part, int slot, const CasmRecord& record, int chordType) {
    PlayedKeys notes = KeysPlayed(SoundingNotes(part, slot), record, chordType);
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Which of a version's notes (`keys`, as it played them for its chords) the major version,
// playing `played` for them instead, does not play at their time and key: each of the major
// version's notes stands for one.
std::vector<bool> NotesTheMajorLacks(const PlayedKeys& keys, const PlayedKeys& played) {
    std::multiset<std::pair<std::int32_t, int>> instead(played.begin(), played.end());
    std::vector<bool> lacks(keys.size(), false);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto found = instead.find(keys[i]);
        if (found != instead.end()) instead.erase(found);
        else lacks[i] = true;
    }
    return lacks;
}

// The notes a chord of the family loses when the major version plays for it instead of the
// version in `slot`.
std::vector<MidiEvent> NotesLostByFold(int part, int major, int slot, int family) {
    const std::vector<MidiEvent> notes = SoundingNotes(part, slot);
    const std::vector<bool> lacks = NotesTheMajorLacks(KeysPlayed(notes, *CasmRecordAt(part, slot), family),
                                                       PlayedNotes(part, major, *CasmRecordAt(part, major), family));
    std::vector<MidiEvent> lost;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (lacks[i]) lost.push_back(notes[i]);
    return lost;
}

std::int32_t KeysLostByFold(int part, int major, int slot, int family) {
    return static_cast<std::int32_t>(NotesLostByFold(part, major, slot, family).size());
}

// The notes of (part, slot) go to those the destination finds no track for, as notes of the
// source part that feeds the part (two parts fed by one source part lose the same notes) in
// the chord group of the first family the slot serves. Answers how many there are.
std::int32_t LeaveOutNotes(int part, int slot) {
    const CasmRecord* r = CasmRecordAt(part, slot);
    int family = 0;
    for (int f = 2; f >= 0; --f)
        if (r != nullptr && Serves(*r, f)) family = f;
    return CountTrackNotesInto(NotesWithoutTrack, part, slot, family);
}

// Whether chord group `group` of source part `source` in the import buffer holds a note.
bool SourceGroupPlays(std::uint8_t source, int group) {
    if (group >= ImpChordGroups) return false;
    for (int t = 0; t < ImpTrackStride; ++t)
        if (TrackHasNotes(ImpEvents, source, static_cast<std::uint8_t>(group * ImpTrackStride + t))) return true;
    return false;
}

// Whether the version of `family` in destination part `part` is a copy of the source's
// major group: the source part that feeds it plays notes, but none of its own for that chord
// (a source of fewer chord groups, or one that leaves the group empty), so the version holds
// no note of the source that the major version lacks. Without notes of the source part to
// compare (no import) it is not.
bool VersionCopiedFromMajor(int part, int family) {
    const std::uint8_t source = SourcePartOf(part);
    bool plays = false;
    for (int group = 0; group < ImpChordGroups && !plays; ++group) plays = SourceGroupPlays(source, group);
    return plays && !SourceGroupPlays(source, family);
}

// A version folded into its major version for want of channels, kept until the part's
// channels have their final rules: what its chords lose is told by what the major version
// then plays for them.
struct FoldedVersion {
    int part = 0;
    int k = 0;
    int family = 0;
    std::uint8_t channel = 0;    // the major version's channel
    std::int32_t events = 0;
    bool copiedFromMajor = false;
    std::vector<MidiEvent> notes;
    PlayedKeys keys;   // the notes as the version played them for its chords
};
std::vector<FoldedVersion> FoldedForRoom;

// Folds the version in `slot` of track k into the major version without comparing notes, for
// want of channels. The version's own notes are gone, the chord plays the major version's
// notes instead; TellVersionsFoldedForRoom names each family it served in the log and counts
// the notes its chords lose among those left out.
void FoldForRoom(int part, int k, int major, int slot) {
    const CasmRecord& r = *CasmRecordAt(part, slot);
    for (int family = 1; family < 3; ++family) {
        if (!Serves(r, family)) continue;
        FoldedVersion folded;
        folded.part = part;
        folded.k = k;
        folded.family = family;
        folded.channel = CasmRecordAt(part, major)->DestChannel;
        folded.events = StyleHeaders(part, slot).EventCount - 1;
        folded.copiedFromMajor = VersionCopiedFromMajor(part, family);
        folded.notes = SoundingNotes(part, slot);
        folded.keys = KeysPlayed(folded.notes, r, family);
        FoldedForRoom.push_back(std::move(folded));
    }
    FoldInto(part, major, slot, CasmRecordAt(part, major)->DestChannel);
}

// While the part needs more than sixteen channels (tested before each track), each of tracks
// 1 to 7 but the bass lets its major version play for a seventh version of the major
// version's sound; the sub rhythm (track 0) keeps its versions. A track's slots count from
// the major one as long as they share its channel.
void FoldSeventhVersions(int part, int count) {
    for (int k = 1; k <= 7 && count > 16; ++k) {
        const int major = MajorSlot(k);
        const CasmRecord& rm = *CasmRecordAt(part, major);
        if (!Serves(rm, 0) || !HoldsEvents(part, major) || rm.DestChannel == 10) continue;
        for (int j = 0; j < 3; ++j) {
            const int slot = (major + j) % 24;
            const CasmRecord& r = *CasmRecordAt(part, slot);
            if (r.DestChannel != rm.DestChannel) break;
            if (!HoldsEvents(part, slot) || SoundKey(part, slot) != SoundKey(part, major) || !Serves(r, 2) ||
                Serves(r, 0))
                continue;
            FoldForRoom(part, k, major, slot);
            --count;
        }
    }
}

// How many tracks of the part would find no channel among the sixteen a save writes once
// CheckSffActiveTracks moves them up: slot 9 (channel 10) stays free for a drum version
// unless slots 8 to 13 hold two tracks.
int TracksWithoutChannel(int part) {
    int tracks = 0;
    int drumSlots = 0;
    for (int slot = 0; slot < 24; ++slot) {
        if (!HoldsEvents(part, slot)) continue;
        ++tracks;
        if (slot >= 8 && slot <= 13) ++drumSlots;
    }
    return std::max(0, tracks - (drumSlots >= 2 ? 16 : 15));
}

// The rounds that fold further versions where the seventh versions of their major version's
// sound leave the part wider than its sixteen channels, each round only while a whole track
// would otherwise be left out: minor versions of their major version's sound, then the
// versions of the bass and the sub rhythm as well, last seventh versions of another sound.
struct RoomRound {
    int family;        // 2 seventh, 1 minor
    bool sameSound;
    bool everyTrack;   // the bass and the sub rhythm too
};
constexpr std::array<RoomRound, 4> kRoomRounds = {{
    {1, true, false},
    {2, true, true},
    {1, true, true},
    {2, false, true},
}};

void FoldForRoomRound(int part, const RoomRound& round) {
    // The versions this round may fold, those whose chord loses the fewest keys first (the
    // track order among equals).
    struct Candidate {
        int k, major, slot;
        std::int32_t lost;
    };
    std::vector<Candidate> candidates;
    for (int k = round.everyTrack ? 0 : 1; k <= 7; ++k) {
        const int major = MajorSlot(k);
        const CasmRecord& rm = *CasmRecordAt(part, major);
        if (!Serves(rm, 0) || !HoldsEvents(part, major) || (!round.everyTrack && rm.DestChannel == 10)) continue;
        for (int j = 0; j < 3; ++j) {
            const int slot = (major + j) % 24;
            const CasmRecord& r = *CasmRecordAt(part, slot);
            if (r.DestChannel != rm.DestChannel) break;
            if (!HoldsEvents(part, slot) || (round.sameSound && SoundKey(part, slot) != SoundKey(part, major)) ||
                !Serves(r, round.family) || Serves(r, 0))
                continue;
            candidates.push_back({k, major, slot, KeysLostByFold(part, major, slot, round.family)});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.lost < b.lost; });
    for (const Candidate& c : candidates) {
        if (TracksWithoutChannel(part) == 0) break;
        FoldForRoom(part, c.k, c.major, c.slot);
    }
}

bool PartHasSffSlots(int part) {
    return StyleHeaders.Contains(part, 23) && CasmRecordAt(part, 23) != nullptr;
}

}  // namespace

void AdaptCasmAfterConversion() {
    FoldedForRoom.clear();
    for (int pass = 0; pass < 2; ++pass) {
        for (int part = 0; part < DestinationPartCount; ++part) {
            if (!PartHasSffSlots(part)) continue;
            FoldEqualVersions(part, pass);
            const int count = ChannelsNeeded(part);
            ShareEqualNeighbours(part);
            FoldSeventhVersions(part, count);
        }
    }
    // Where the part is still wider than its sixteen channels, CheckSffActiveTracks would
    // leave whole tracks out: further versions fold first, since a chord that plays its
    // major version's notes keeps more of the part than a track that is gone.
    for (int part = 0; part < DestinationPartCount; ++part) {
        if (!PartHasSffSlots(part)) continue;
        for (const RoomRound& round : kRoomRounds)
            if (TracksWithoutChannel(part) > 0) FoldForRoomRound(part, round);
    }
}

namespace {

// The notes of (part, slot) as recorded: tick, key and velocity of each, which a sort of the
// part's tracks leaves as they are (it may change their channel).
std::vector<std::array<std::int32_t, 3>> RecordedNotes(int part, int slot) {
    std::vector<std::array<std::int32_t, 3>> notes;
    for (const MidiEvent& e : SoundingNotes(part, slot)) notes.push_back({e.Time, e.Data1, e.Data2});
    return notes;
}

// A log line of a version folded for room, written once the track sort has given the major
// version's track its channel in the saved part.
struct FoldedVersionLine {
    int part = 0;
    int family = 0;
    std::string text;
    std::vector<std::array<std::int32_t, 3>> majorNotes;   // empty: no major version found
};
std::vector<FoldedVersionLine> FoldedVersionLines;

void TellVersionFoldedForRoomAfterSort(int part, int family, int major, std::string text) {
    FoldedVersionLine line;
    line.part = part;
    line.family = family;
    line.text = std::move(text);
    if (major >= 0) line.majorNotes = RecordedNotes(part, major);
    FoldedVersionLines.push_back(std::move(line));
}

}  // namespace

void NameVersionsFoldedForRoom() {
    for (const FoldedVersionLine& line : FoldedVersionLines) {
        std::string channel;
        for (int slot = 0; slot < 16 && channel.empty() && !line.majorNotes.empty(); ++slot) {
            const CasmRecord* r = CasmRecordAt(line.part, slot);
            if (r != nullptr && HoldsEvents(line.part, slot) && Serves(*r, 0) && Serves(*r, line.family) &&
                RecordedNotes(line.part, slot) == line.majorNotes)
                channel = ", played on MIDI channel " + std::to_string(slot + 1);
        }
        LogError(line.text + channel);
    }
    FoldedVersionLines.clear();
}

bool PlaysFamilyForAFoldedVersion(int part, std::uint8_t destChannel, int family) {
    return std::any_of(FoldedForRoom.begin(), FoldedForRoom.end(), [&](const FoldedVersion& folded) {
        return folded.part == part && folded.channel == destChannel && folded.family == family && !folded.copiedFromMajor;
    });
}

// The lines wait for the track sort (NameVersionsFoldedForRoom), which moves the major
// version's track to its channel in the saved part.
void TellVersionsFoldedForRoom() {
    FoldedVersionLines.clear();
    for (const FoldedVersion& folded : FoldedForRoom) {
        // The major version: the track on the folded version's channel that plays the major
        // chord and now the version's chord too.
        int major = -1;
        for (int slot = 0; slot < 24 && major < 0; ++slot) {
            const CasmRecord* r = CasmRecordAt(folded.part, slot);
            if (r != nullptr && HoldsEvents(folded.part, slot) && r->DestChannel == folded.channel && Serves(*r, 0) &&
                Serves(*r, folded.family))
                major = slot;
        }
        std::size_t lost = 0;
        const std::uint8_t source = SourcePartOf(folded.part);
        const std::string head = "SFF conversion: part " + std::to_string(folded.part) + ", track " +
                                 std::to_string(folded.k) + ": the " + kFamilyNames[folded.family] + " version (" +
                                 std::to_string(folded.events) +
                                 " events) plays the major version's notes, since the part needs more than sixteen channels";
        // A version made from the same notes of the source as its major version: its chords
        // play those notes as the keyboard moves them to the chord, and lose none of the source.
        if (folded.copiedFromMajor) {
            // What the note clean-up took out of the version (its copy of the major version's
            // notes moved to the chord) is no loss either.
            StyleTracksReplaced.insert({folded.part, folded.family * TracksPerChord + folded.k});
            TellVersionFoldedForRoomAfterSort(folded.part, folded.family, major,
                                              head + "; the version was made from the major version's notes, and its chords lose none of the source");
            continue;
        }
        const std::vector<bool> lacks = NotesTheMajorLacks(
            folded.keys, major >= 0 ? PlayedNotes(folded.part, major, *CasmRecordAt(folded.part, major), folded.family)
                                    : PlayedKeys{});
        for (std::size_t i = 0; i < folded.notes.size(); ++i) {
            if (!lacks[i]) continue;
            NotesWithoutTrack.Add(source, static_cast<std::uint8_t>(folded.family), folded.notes[i], folded.part);
            ++lost;
        }
        TellVersionFoldedForRoomAfterSort(folded.part, folded.family, major,
                                          head + "; its chords lose " + std::to_string(lost) + " notes");
    }
    FoldedForRoom.clear();
}

std::uint8_t CheckSffActiveTracks() {
    int most = 0;
    for (int part = 0; part < DestinationPartCount; ++part) {
        if (!PartHasSffSlots(part)) continue;
        const auto p = static_cast<std::uint8_t>(part);
        for (std::size_t i = 0; i < kStandardOrder.size(); ++i) {
            const std::uint8_t slot = kStandardOrder[i];
            if (HoldsEvents(part, slot)) continue;
            for (std::size_t j = i + 1; j < kStandardOrder.size(); ++j) {
                const std::uint8_t next = kStandardOrder[j];
                if (!HoldsEvents(part, next)) continue;
                if (slot == 9 && (next < 8 || next > 13)) {
                    SwapSffTracks(p, 10, p, next);
                } else {
                    SwapSffTracks(p, slot, p, next);
                }
                break;
            }
        }
        for (std::uint8_t t = 0; t < 8; ++t) SwapSffTracks(p, static_cast<std::uint8_t>(16 + t), p, t);
        // An SFF part holds sixteen channels; a save writes nothing of the slots above.
        for (int slot = 16; slot < 24; ++slot) {
            if (!HoldsEvents(part, slot)) continue;
            LeaveOutNotes(part, slot);
            LogError("SFF conversion: part " + std::to_string(part) + ": a track of " +
                     std::to_string(StyleHeaders(part, slot).EventCount - 1) +
                     " events finds no channel of the sixteen an SFF part holds and is left out");
            ClearStyleTrack(p, static_cast<std::uint8_t>(slot));
            InitCasmRecord(*CasmRecordAt(part, slot), static_cast<std::uint8_t>(slot & 15));
        }
        int count = 0;
        for (int slot = 0; slot < 24; ++slot)
            if (HoldsEvents(part, slot)) ++count;
        most = std::max(most, count);
    }
    return static_cast<std::uint8_t>(most);
}

bool HasNonChordNotes(std::uint8_t part, std::uint8_t slot, std::int16_t& hasFlatSeventh) {
    if (!StyleHeaders.Contains(part, slot)) return false;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int64_t i = std::max<std::int32_t>(h.FirstEvent, 0);
         i < std::int64_t{h.FirstEvent} + h.EventCount && i < static_cast<std::int64_t>(StyleEvents.size()); ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 0xF1) break;
        if (type == 14) return true;
        if (type != 9) continue;
        const int pc = e.Data1 % 12;
        if (pc == 10) hasFlatSeventh = -1;
        if (pc != 0 && pc != 3 && pc != 4 && pc != 7 && pc != 10 && pc != 11) return true;
    }
    return false;
}

void CheckSffChannels() {
    for (int part = 0; part < DestinationPartCount; ++part) {
        if (!StyleHeaders.Contains(part, 15) || CasmRecordAt(part, 15) == nullptr) continue;
        const auto p = static_cast<std::uint8_t>(part);
        bool doubled = false;
        for (int a = 0; a < 16 && !doubled; ++a) {
            if (!HoldsEvents(part, a)) continue;
            const std::uint8_t ca = CasmRecordAt(part, a)->DestChannel;
            if (ca < 10 || ca > 15) continue;
            for (int b = a + 1; b < 16 && !doubled; ++b)
                if (HoldsEvents(part, b) && CasmRecordAt(part, b)->DestChannel == ca) doubled = true;
        }
        const bool mainOrFill = part != IntroParts[1] && part != IntroParts[2] && part != IntroParts[3] &&
                                part < EndingParts[1];
        const bool fullChords = mainOrFill || !doubled || (CurrentPage == 2 && EasyStyle != 0);
        for (int slot = 0; slot < 16; ++slot) {
            CasmRecord& r = *CasmRecordAt(part, slot);
            std::int16_t flatSeventh = 0;
            if (IsRhythmChannel(r.DestChannel)) {
                r.NTR = 1;
                r.NTT = 0;
            } else if (r.DestChannel == 10) {
                r.NTR = 0;
                r.NTT = 3;
                r.RTR = 2;
                r.HighKey = 3;
                r.NoteLowLimit = 28;
                r.NoteHighLimit = 54;
            } else if (r.DestChannel >= 11 && r.DestChannel <= 15) {
                r.NTR = HasNonChordNotes(p, static_cast<std::uint8_t>(slot), flatSeventh) ? 0 : 1;
                r.NTT = 2;
            }
            if (r.DestChannel >= 10 && r.DestChannel <= 15) {
                if (fullChords) {
                    if (r.DestChannel == 10 || Serves(r, 0)) {
                        r.SourceChord = 2;
                    } else if (Serves(r, 1)) {
                        r.SourceChord = 15;
                        if (flatSeventh != 0) r.NTT = 0;
                    } else if (Serves(r, 2)) {
                        r.SourceChord = 19;
                    }
                } else {
                    if (r.NTT < 15) {
                        r.NTT = 0;
                        r.NTR = 0;
                    }
                    if (Serves(r, 0)) r.SourceChord = 0;
                    else if (Serves(r, 1)) r.SourceChord = 8;
                    else if (Serves(r, 2)) r.SourceChord = 19;
                }
            }
            r.NTT &= 15;
            if (SffDeviceModel == "TYROS" && DestinationModel == 33 && r.NTT == 3) {
                r.NTT = 129;
            } else if (r.DestChannel == 10) {
                r.NTT = static_cast<std::uint8_t>(r.NTT + 128);
            }
        }
    }
}

}  // namespace qv
