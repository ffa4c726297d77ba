// The song-to-style converter: a General MIDI song in the song buffer becomes the parts of
// a style. The song is split into song tracks by channel and typed, the chord of every
// eighth note is found (chords.h), up to sixteen parts are placed on the song
// (sts_parts.h), cut out and transposed to C (sts_extract.h), and handed to the
// conversion engine, which builds the destination's style. Projects keep the whole work
// (sts_project.h).
//
// This header holds the converter's program-wide state, the window members the core
// reads and writes, and the commands the window runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "state/song_to_style_state.h"

namespace qv {

inline constexpr std::uint8_t kStsModel = 39;
inline constexpr std::uint8_t kStsSongFileModel = 28;
inline constexpr int kStsStylePartCount = 16;   // parts 0 to 15 are style parts
inline constexpr int kStsUsedSongTracks = 16;   // song tracks 0 to 15; 16 to 31 are scratch

// Song track types (the first type byte of a song track header).
inline constexpr std::uint8_t kStsDrums = 0;
inline constexpr std::uint8_t kStsBass = 3;
inline constexpr std::uint8_t kStsChord = 5;
inline constexpr std::uint8_t kStsPad = 6;
inline constexpr std::uint8_t kStsMelody = 7;
inline constexpr std::uint8_t kStsDuplicate = 9;
// The order of the song tracks after a resort: drums first, duplicates last.
inline constexpr std::array<std::uint8_t, 6> kStsTypeOrder{kStsDrums, kStsBass, kStsChord, kStsPad, kStsMelody, kStsDuplicate};
// The lane label of a type ("DRM", ...), empty for an unknown code.
std::string SongTrackTypeLabel(std::uint8_t type);

extern bool StsSongLoaded;            // a song or project is in the converter
extern std::int16_t StsCurrentPart;   // the part selected in the window, -1 none

// The window members that the converter's work reads and writes.
struct SongToStyleMembers {
    std::uint8_t mMaxStsTracks = 4;   // style tracks per part for the destination, at most 8
    std::int16_t mMaxBar = 0;         // bars of the loaded song
    bool mAutoConfig = true;          // assign song tracks to style tracks after a change
    bool mSongLoading = false;        // the analysis of a fresh song is running
    bool mShowSounds = false;
    bool mPartPlay = false;
    bool mFromPartPlay = false;       // the last playback stopped was a single part
    bool mStartFromPosition = false;  // a click into a Start box takes the play position
    bool mScrollBack = false;         // the last bar step left the view to the left
    bool mFromArrowKey = false;       // the position was stepped with an arrow key
    std::int16_t mLastPlayPart = -1;
    bool busy = false;                // the analysis rebuilds the buffers: no command may run
};
extern SongToStyleMembers StsWindow;

// ---- Song tracks

// How many of the song tracks 0 to 15 are in use (hold more than their end marker).
std::uint8_t GetNrOfActiveGmTracks();
// Packs the used song tracks at the front, grouped by type in kStsTypeOrder, keeping their
// order within a type; tracks of another type code are dropped. False when a track move
// failed (the buffer then holds what was moved so far).
bool ResortSongTracks();

// The song name from the name the file's meta events carry (or the file name): cut before
// the first ";", proper-cased, trimmed.
std::string StsSongNameOf(const std::string& metaName);
// The name of the style built from a song name: cut before the first "(", proper-cased,
// shortened to the destination's style name length, trimmed.
std::string StsStyleNameOf(const std::string& songName);

// mMaxStsTracks for the destination model in force.
std::uint8_t MaxStsTracksForDestination();

// ---- Commands (the window runs them; each refuses while the analysis runs)

// Reads a Standard MIDI File image as the converter's song: parses it, splits it by
// channel, names it and runs the analysis. fileName is the song's path. False (with a
// message shown) when the file is not a MIDI file or its data cannot be parsed; the
// converter then holds no song (StsSongLoaded false, the song buffer empty).
bool LoadGmSongImage(std::span<const std::uint8_t> image, const std::string& fileName);

// What the analysis starts from: a song just read (tracks typed and sorted, parts set to
// their defaults, transpositions of playback parts found), a track type changed by hand
// (tracks sorted, parts kept) or a project read (types, order, parts and assignments kept).
enum class StsAnalysis { NewSong, TypeChange, Project };
// The analysis after the song changed: the chord map, the track typing and order, the part
// defaults, every part's extraction and track assignment, and the temporary song file.
// False when a step failed.
bool AnalyseSong(StsAnalysis kind);

// Changes the type of song track t and re-analyses without touching the parts.
bool ChangeSongTrackType(int track, std::uint8_t type);

// The hand-over to the conversion and the conversion into the destination style. False
// when no song is loaded or the conversion failed.
bool ConvertSongToStyle();

// The destination parts the conversion left without notes (after ConvertSongToStyle), and
// the question that names them before the style is saved, each with why it is empty and what
// gives it notes; empty when every part has notes.
std::vector<std::uint8_t> StsEmptyStyleParts();
std::string StsEmptyPartsQuestion(const std::vector<std::uint8_t>& parts);

// A part's name as its row in the window shows it: a Technics part without its "Bank A"
// prefix (the window serves bank A only).
std::string StsPartName(std::uint8_t model, int part);

// Why a part of the style holds no notes.
enum class StsEmptyCause {
    SongSilent,          // no song track plays in the part's bars
    NotTaken,            // song tracks play there, but its configuration takes none of their types
    NoneTakes,           // only tracks that no configuration takes (duplicates) play there
    NoRoom,              // its style tracks leave none for the chord, pad or melody tracks there
    ChosenByHand,        // its configuration would take some, but the part editor's choices give none a style track
    LostInConversion,    // song tracks feed it, yet no note came through the conversion
};
struct StsEmptyPartWhy {
    int part = 0;
    StsEmptyCause cause = StsEmptyCause::SongSilent;
    int firstBar = 0;    // the part's bars, counted from 1
    int lastBar = 0;
    std::vector<std::uint8_t> typesPlaying;   // types of the song tracks playing there, each once, lane order
    int configuration = 0;
    int styleTracks = 0;
    std::vector<int> configurationsThatFeed;  // configurations that would give it a song track
};
StsEmptyPartWhy StsWhyPartIsEmpty(int part);
// The question's line for one part: its name and bars, why it is empty and what to change.
std::string StsEmptyPartLine(const StsEmptyPartWhy& why);

// Rebuilds the song's temporary MIDI file (the song renders as the destination model).
bool NewSongMidifile();

// The proposed name of a project file: the song name without characters that would make
// it a path, ".sts" appended.
std::string StsProjectFileName(const std::string& songName);

// Clamps a part's start bar entry (shown from 1) and length entry to their limits; the
// results say what the boxes store (StartBar from 0, LengthBars). -1: the entry changes
// nothing.
int StsStartBarOfEntry(double entry, int maxBar);
int StsLengthOfEntry(double entry, int part);

// Installs what the conversion engine asks of the converter (the track move, the part
// lengths). The window installs the rest.
void InstallSongToStyleHooks();

// Clears the converter's state, the part table included.
void ResetSongToStyleModule();

}  // namespace qv
