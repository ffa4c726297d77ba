/*
 * Edits the loaded song's event buffer and keeps the lists and choices from which an edit is
 * picked. A choice goes through Update, which corrects combinations that make no sense and decides
 * whether Execute may run; Fill builds the lists for the chosen mode. Execute turns list positions
 * into track numbers and values, then calls the edit functions, which work directly on the shared
 * SongHeaders and SongEvents. Edits that alter the set of tracks end with a resort and fresh
 * lists, since track numbers may have moved. The flags songChanged and tracksChanged gather what
 * was done until UpdateAfterSongEdit extracts the parts again.
 */
#include "songtostyle/song_editor_model.h"

#include <algorithm>

#include "common/error_log.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "convert/gs_sound_search.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/song_split.h"
#include "model/track_clean.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_extract.h"
#include "state/program_state.h"

namespace qv {

// The labels are fractions of a whole note of 768 ticks, so 3/16 is 144; "<" entries are negative
// and move towards the start.
const std::array<SongEditorEntry, 14> kSongEditorTimeShifts{{
    {"< 1/2", -384}, {"< 3/8", -288}, {"< 1/4", -192}, {"< 3/16", -144}, {"< 1/8", -96}, {"< 1/16", -48}, {"< 1/32", -24},
    {"> 1/32", 24}, {"> 1/16", 48}, {"> 1/8", 96}, {"> 3/16", 144}, {"> 1/4", 192}, {"> 3/8", 288}, {"> 1/2", 384},
}};

// "All Events" must stay first: Update recognises it by position 0, not by its value.
const std::array<SongEditorEntry, 18> kSongEditorEventKinds{{
    {"All Events", kSongEditWholeTrack},
    {"Prog Change", 192},
    {"Pitch Bend", 224},
    {"Modulation", 1},
    {"Volume", 7},
    {"Pan", 10},
    {"Expression", 11},
    {"Sustain", 64},
    {"Sostenuto", 66},
    {"Brightness", 74},
    {"Resonance", 71},
    {"Chorus", 93},
    {"Reverb", 91},
    {"DataEntry", 98},
    {"All Notes Off", 121},
    {"Poly Pressure", 160},
    {"Aftertouch", 208},
    {"SysEx", 240},
}};

namespace {

// These numbers are also positions in the modes list, so they must keep the order of the names in
// Load.
constexpr int kModeMove = 0;
constexpr int kModeMerge = 1;
constexpr int kModeRemove = 2;
constexpr int kModeOctave = 3;

// n must be an index within ProgramTexts; the fallback replaces an empty text.
std::string Text(int n, const char* fallback) {
    const std::string& t = ProgramTexts[static_cast<std::size_t>(n)];
    return t.empty() ? std::string(fallback) : t;
}

// A track whose single event is its end marker counts as empty, hence more than one event.
bool InUse(int t) { return SongHeaders.Contains(0, t) && SongHeaders(t).EventCount > 1; }

// The events of song track t, its end marker included.
std::pair<std::size_t, std::size_t> Block(int t) {
    const TrackHeader& h = SongHeaders(t);
    const auto first = static_cast<std::size_t>(std::max(h.FirstEvent, 0));
    // The end is cut to the buffer: a first event of 100 and a count of 20 in a buffer of 110
    // events give 100 to 110, the end being exclusive.
    const auto end = std::min(first + static_cast<std::size_t>(std::max(h.EventCount, 0)), SongEvents.size());
    return {first, end};
}

}  // namespace

bool SongEventMatchesKind(const MidiEvent& e, int kind) {
    // End markers match no kind, so removing events leaves a track's end in place.
    if (IsEndMarker(e)) return false;
    const std::uint8_t type = GetEventType(e.Status);
    switch (kind) {
    case 192: return type == 12;
    case 224: return type == 14;
    case 160: return type == 10;
    case 208: return type == 13;
    case 240: return e.Status >= 0xF0 && e.Status <= 0xF7;
    case 98: return type == 11 && e.Data1 >= 98 && e.Data1 <= 101;
    // Kinds below 128 are controller numbers, so 7 matches type 11 with Data1 equal to 7. The
    // whole-track value -1 fails the range test and matches nothing here.
    default: return kind >= 0 && kind < 128 && type == 11 && e.Data1 == kind;
    }
}

std::string SongEditorTrackEntry(int track) {
    std::string entry = std::to_string(track) + " - ";
    if (!SongHeaders.Contains(0, track)) return entry;
    const TrackHeader& h = SongHeaders(track);
    // Drum sounds are looked up 16384 higher than melodic ones, so drum sound 8 is searched as
    // 16392. A negative sound skips the search and ends in the type label.
    const std::int32_t position = h.Sound < 0 ? -1 : FindSoundListEntry(h.Sound + (h.TrackType == kStsDrums ? 16384 : 0));
    if (position < 0 || static_cast<std::size_t>(position) >= GsSoundNames.size()) return entry + SongTrackTypeLabel(h.TrackType);
    const std::string& line = GsSoundNames[static_cast<std::size_t>(position)];
    const auto blank = line.find(' ');
    return entry + (blank == std::string::npos ? line : line.substr(blank + 1));
}

void MoveSongInTime(int shift) {
    for (int t = 0; t < SongHeaders.SlotCount(); ++t) {
        if (!InUse(t)) continue;
        const auto [first, end] = Block(t);
        for (std::size_t i = first; i < end; ++i) {
            MidiEvent& e = SongEvents[i];
            if (IsEndMarker(e)) continue;
            // The sum is made in 64 bits so that it can't overflow before the clamp. Events
            // clamped at an edge lose their spacing: with a shift of -192, times 100 and 150 both
            // become 0.
            e.Time = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{e.Time} + shift, 0, kSongEditLatestTime));
        }
    }
}

// Each track is filtered into a separate list and written back whole through PutTrack. A failed
// put ends the loop with -1, but tracks handled before it keep their changes.
int RemoveSongEvents(int track, int kind) {
    int first = track;
    int last = track;
    if (track == kSongEditAllTracks) {
        first = 0;
        // Counting from 0 to the number of active tracks relies on the used tracks being packed at
        // the front.
        last = GetNrOfActiveGmTracks() - 1;
    }
    int removed = 0;
    for (int t = std::max(first, 0); t <= last && t < kStsUsedSongTracks; ++t) {
        if (!InUse(t)) continue;
        const auto [from, end] = Block(t);
        EventList kept;
        kept.reserve(end - from);
        int here = 0;
        for (std::size_t i = from; i < end; ++i) {
            if (SongEventMatchesKind(SongEvents[i], kind)) ++here;
            else kept.push_back(SongEvents[i]);
        }
        // A track without a match is not written back at all.
        if (here == 0) continue;
        if (!PutTrack(SongData, kept, static_cast<std::int32_t>(kept.size()), 0, t)) return -1;
        removed += here;
    }
    return removed;
}

bool OctaveCopySongTrack(int track, int shift) {
    // With the tracks packed from 0, their number is also the index of the first free one.
    const int n = GetNrOfActiveGmTracks();
    if (n >= kStsUsedSongTracks || !InUse(track) || !SongHeaders.Contains(0, n)) return false;
    if (!CopySongTrack(static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(n))) return false;
    // The block is read after the copy, because only then does the header of track n describe the
    // copied events.
    const auto [first, end] = Block(n);
    for (std::size_t i = first; i < end; ++i) {
        MidiEvent& e = SongEvents[i];
        if (IsEndMarker(e) || GetEventType(e.Status) != 9) continue;
        // The addition is done as int, so the clamp sees the true sum: note 120 with a shift of 12
        // gives 132 and is stored as 127.
        e.Data1 = static_cast<std::uint8_t>(std::clamp(e.Data1 + shift, 0, 127));
    }
    SongHeaders(n).TrackType = kStsDuplicate;
    return true;
}

int SongEditorLaneDistance(int tracksInUse, int pictureHeightTwips, bool smallScreen) {
    if (tracksInUse < 2) return 150;
    // For a height of 3000 and 10 tracks, 2610 / 10 gives 261, or 267 on a small screen; 4 tracks
    // would give 652 and are held at 390.
    const int room = pictureHeightTwips - 390 + (smallScreen ? 60 : 0);
    return std::clamp(room / tracksInUse, 0, 390);
}

// ---------------------------------------------------------------- the lists

void SongEditorModel::Load() {
    songChanged = false;
    tracksChanged = false;
    // Tests the first entry only, because Update blanks the octave entry on purpose and that must
    // not cause a rebuild. The chosen positions are left as they were.
    if (modes.empty() || modes[0].text.empty()) {
        modes.clear();
        static constexpr const char* kModeNames[4] = {"Move in time", "Merge tracks", "Remove events", "Octave copy"};
        for (int i = 0; i < 4; ++i) modes.push_back({Text(147 + i, kModeNames[i]), i});
    }
}

int SongEditorModel::ChosenData(const std::vector<SongEditorEntry>& list, int position) const {
    // No choice is reported as -2, since -1 is already the value of the whole-track entry.
    return position >= 0 && static_cast<std::size_t>(position) < list.size() ? list[static_cast<std::size_t>(position)].data : -2;
}

// An entry with a blanked text can't be chosen. The resulting -1 makes Update fall back to the
// first mode.
void SongEditorModel::ChooseMode(int position) {
    mode = position >= 0 && static_cast<std::size_t>(position) < modes.size() && !modes[static_cast<std::size_t>(position)].text.empty()
               ? position
               : -1;
    Update(false);
}

void SongEditorModel::ChooseTrack(int position) {
    track = position >= 0 && static_cast<std::size_t>(position) < tracks.size() ? position : -1;
    Update(true);
}

void SongEditorModel::ChooseValue(int position) {
    value = position >= 0 && static_cast<std::size_t>(position) < values.size() ? position : -1;
    Update(true);
}

void SongEditorModel::Update(bool checkOnly) {
    if (modes.empty()) Load();
    if (mode < 0) {
        mode = 0;
        // Falling back to mode 0 needs that mode's lists, so a mere check becomes a full rebuild
        // and earlier choices are dropped.
        checkOnly = false;
    }
    modeLabel = Text(109, "Mode");
    if (!checkOnly) {
        tracks.clear();
        values.clear();
        track = -1;
        value = -1;
    }
    // The octave copy needs a free track.
    const int inUse = GetNrOfActiveGmTracks();
    // Blanking the text keeps the entry's position, so the mode constants still fit. If octave
    // copy was the current mode, no mode remains and Fill is not reached.
    if (inUse > 15) {
        modes[kModeOctave].text.clear();
        if (mode == kModeOctave) mode = -1;
    } else {
        modes[kModeOctave].text = Text(150, "Octave copy");
    }
    // Positions can be compared because Fill gives both merge lists the same tracks in the same
    // order.
    if (mode == kModeMerge && track >= 0 && track == value) value = -1;
    // The last track entry is the one for all tracks, so this drops the pair "all tracks" and "All
    // Events".
    if (mode == kModeRemove && track >= 0 && static_cast<std::size_t>(track) + 1 == tracks.size() && value == 0) value = -1;
    // This is settled before Fill. In move mode Fill then preselects the track, but the value is
    // still -1, so execution becomes possible with the next ChooseValue.
    executeEnabled = mode >= 0 && track >= 0 && value >= 0;
    if (checkOnly || mode < 0) return;
    Fill();
}

// Besides building the lists, remove mode stores the drum kit group in the track header itself, so
// the changed Sound remains after the mode is left.
void SongEditorModel::Fill() {
    std::vector<SongEditorEntry> used;
    for (int t = 0; t < kStsUsedSongTracks; ++t) {
        if (!InUse(t)) continue;
        // The remove list shows drum tracks by their kit.
        if (mode == kModeRemove && SongHeaders(t).TrackType == kStsDrums && SongHeaders(t).Sound >= 0)
            SongHeaders(t).Sound = GetDrumKitGroup(static_cast<std::uint8_t>(SongHeaders(t).Sound & 0x7F));
        used.push_back({SongEditorTrackEntry(t), t});
    }
    const std::string all = Text(153, "All Events");
    switch (mode) {
    case kModeMove:
        trackLabel.clear();
        tracks = {{all, kSongEditAllTracks}};
        track = 0;
        valueLabel = Text(152, "Time shift");
        values.assign(kSongEditorTimeShifts.begin(), kSongEditorTimeShifts.end());
        break;
    case kModeMerge:
        trackLabel = Text(154, "Track");
        tracks = used;
        valueLabel = "> " + Text(155, "Target track");
        values = used;
        break;
    case kModeRemove:
        trackLabel = Text(154, "Track");
        tracks = used;
        tracks.push_back({"< " + all + " >", kSongEditAllTracks});
        valueLabel = "Event Type";
        values.assign(kSongEditorEventKinds.begin(), kSongEditorEventKinds.end());
        break;
    case kModeOctave:
        trackLabel = Text(154, "Track");
        tracks = used;
        valueLabel = Text(128, "Octave");
        values = {{"+1", 12}, {"- 1", -12}};
        break;
    default: break;
    }
}

// A refused confirmation returns an empty outcome before anything is touched; an empty confirm
// function counts as consent. Merge and whole-track removal break out to the shared ending, while
// the other edits return from their own case.
SongEditorModel::Outcome SongEditorModel::Execute(const std::function<bool()>& confirm) {
    Outcome out;
    if (!executeEnabled || mode < 0) return out;
    const int chosenTrack = ChosenData(tracks, track);
    const int chosenValue = ChosenData(values, value);
    if (chosenTrack < -1 || chosenValue < -1) return out;
    switch (mode) {
    case kModeMove:
        MoveSongInTime(chosenValue);
        songChanged = true;
        out.applied = out.redraw = true;
        return out;
    case kModeMerge: {
        const int destination = chosenValue;   // the value list holds the same tracks
        if (destination == chosenTrack || (confirm && !confirm())) return out;
        out.failed = !MergeSongTracks(static_cast<std::uint8_t>(chosenTrack), static_cast<std::uint8_t>(destination));
        break;
    }
    case kModeRemove:
        if (chosenValue == kSongEditWholeTrack) {
            if (chosenTrack == kSongEditAllTracks || (confirm && !confirm())) return out;
            out.failed = !ClearSongTrack(static_cast<std::uint8_t>(chosenTrack));
            break;
        } else {
            // Set before the removal, so the parts are extracted again even if a put fails
            // halfway. The result -1 also asks for a redraw, as earlier tracks may already have
            // changed.
            songChanged = true;
            const int removed = RemoveSongEvents(chosenTrack, chosenValue);
            out.failed = removed < 0;
            out.applied = true;
            out.redraw = removed != 0;
            return out;
        }
    case kModeOctave:
        if (!OctaveCopySongTrack(chosenTrack, chosenValue)) {
            out.failed = true;
            return out;
        }
        // tracksChanged stays as it was: a copy adds a track but takes none away.
        songChanged = true;
        out.failed = !ResortSongTracks();
        out.applied = out.redraw = out.resorted = true;
        Update(false);
        return out;
    default: return out;
    }
    // A merge or an emptied track: the tracks are packed again and the parts' tracks
    // must be assigned again when the editor closes.
    songChanged = true;
    tracksChanged = true;
    // The resort stands first in the condition so that it runs even when the merge or clearing has
    // already failed.
    out.failed = !ResortSongTracks() || out.failed;
    out.applied = out.redraw = out.resorted = true;
    Update(false);
    return out;
}

// Playback is stopped before the play file is written again. The flags are cleared last, because
// UpdatePart needs tracksChanged in the loop; a second call without a new edit returns false.
bool SongEditorModel::UpdateAfterSongEdit(const std::function<void()>& stopPlayback) {
    if (!songChanged) return false;
    SetMousePointer(11);
    ShowStatus(101, "Part Update ...");
    const int parts = std::min<int>(DestinationPartCount, kStsStylePartCount);
    for (int p = 0; p < parts; ++p) UpdatePart(p, tracksChanged);
    ShowStatus(101, ProgramTexts[36] + "Tempsong.mid' ... ");
    if (stopPlayback) stopPlayback();
    NewSongMidifile();
    ShowStatus(-1);
    SetMousePointer(0);
    songChanged = false;
    tracksChanged = false;
    return true;
}

}  // namespace qv
