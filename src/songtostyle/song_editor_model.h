// The song editor: four edits of the loaded song (move everything in time, merge one track
// into another, remove the events of one kind or a whole track, add an octave copy of a
// track) and the rules of its three lists (mode, track, value). The window only shows
// what this model holds; after the editor closes, the parts are cut out of the changed
// song again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/records.h"

namespace qv {

// One entry of a list: its text and its value.
struct SongEditorEntry {
    std::string text;
    int data = 0;
};

inline constexpr int kSongEditAllTracks = 127;   // the track entry that stands for every track
inline constexpr int kSongEditWholeTrack = -1;   // the event kind "All Events"
inline constexpr int kSongEditLatestTime = 268435455;

// The time shifts of the move (ticks at 192 per quarter), the left column first.
extern const std::array<SongEditorEntry, 14> kSongEditorTimeShifts;
// The event kinds that can be removed; the value names the message type, controller or
// system message (see SongEventMatchesKind).
extern const std::array<SongEditorEntry, 18> kSongEditorEventKinds;

// Whether an event is of the kind: 192 program change, 224 pitch bend, 160 polyphonic key
// pressure, 208 channel pressure, 240 a system message (0xF0 to 0xF7), 98 the four
// controllers 98 to 101, any other number below 128 that controller.
bool SongEventMatchesKind(const MidiEvent& e, int kind);

// The list entry of song track t: "t - " and the name of its sound (a drum track's kit),
// the text after the first blank of the sound list's line; "t - " and the track's type
// label when the sound list has no name for it.
std::string SongEditorTrackEntry(int track);

// The edits. Each returns false when the buffer refused a step (nothing is half done
// where it can be avoided).
// Moves every event of every song track, the end markers excepted, by shift ticks,
// clamped to 0 .. kSongEditLatestTime (the order of events is kept).
void MoveSongInTime(int shift);
// Takes the events of the kind out of song track t, or out of every track in use for
// kSongEditAllTracks; returns how many were removed, -1 when a put failed.
int RemoveSongEvents(int track, int kind);
// Copies song track t into the first free track, shifts its notes by shift semitones
// (clamped to 0..127) and marks it a duplicate. False when no track is free.
bool OctaveCopySongTrack(int track, int shift);

// The vertical distance of the song view's lanes after the tracks changed, in twips:
// 150 for fewer than two tracks, else (picture height - 390, + 60 on a small screen)
// shared by the tracks, limited to 0..390.
int SongEditorLaneDistance(int tracksInUse, int pictureHeightTwips, bool smallScreen);

class SongEditorModel {
public:
    // The window opens: the flags cleared, the mode list filled once.
    void Load();
    // The lists' rules; checkOnly keeps the lists and only corrects the choices.
    void Update(bool checkOnly = false);
    // What the user chooses (positions in the lists, -1 none).
    void ChooseMode(int position);
    void ChooseTrack(int position);
    void ChooseValue(int position);

    // What an edit asks of the window after it ran.
    struct Outcome {
        bool applied = false;      // the song changed
        bool redraw = false;       // the song view must be drawn again
        bool resorted = false;     // the tracks were sorted again (lane distance, lists)
        bool failed = false;       // a step of the buffer failed
    };
    // Runs the chosen edit. confirm asks before an edit that cannot be undone (merge, whole
    // track) and may refuse it.
    Outcome Execute(const std::function<bool()>& confirm);

    // The window closes: when the song changed, every part is cut out again (with its
    // tracks assigned again when tracks were merged or emptied), stopPlayback runs, and
    // the song's play file is written again. False when nothing was to do.
    bool UpdateAfterSongEdit(const std::function<void()>& stopPlayback);

    std::vector<SongEditorEntry> modes, tracks, values;
    int mode = -1, track = -1, value = -1;   // chosen positions
    std::string modeLabel, trackLabel, valueLabel;
    bool executeEnabled = false;
    bool songChanged = false;
    bool tracksChanged = false;

private:
    void Fill();
    int ChosenData(const std::vector<SongEditorEntry>& list, int position) const;
};

}  // namespace qv
