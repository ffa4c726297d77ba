// The style part table: one 576-byte record per part (StsPartTable, kept byte for byte as
// the project file stores it), its fields, its defaults and the assignment of song tracks
// to the style tracks of a part by the part's configuration.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/song_to_style_state.h"

namespace qv {

// Offsets of the part fields in a record.
inline constexpr int kStsStartBar = 0;        // 16-bit, counted from 0
inline constexpr int kStsLengthBars = 2;      // 8-bit
inline constexpr int kStsPartKind = 548;      // 8-bit, 255 = part not used
inline constexpr int kStsPartType = 549;      // 8-bit, 0 Neutral, 1 Playback
inline constexpr int kStsPartTranspose = 550; // 16-bit
inline constexpr int kStsPartHarmLevel = 552; // 8-bit
inline constexpr int kStsIntroOrEnding = 554; // 16-bit flag
inline constexpr int kStsPartShift = 556;     // 16-bit ticks
inline constexpr int kStsPreference = 558;    // 8-bit configuration 0 to 8
inline constexpr int kStsStyleTrackCount = 559;
inline constexpr int kStsPartQuantize = 560;
inline constexpr int kStsFadeIn = 562;
inline constexpr int kStsFadeOut = 564;
inline constexpr int kStsPartEndCut = 566;

// Offsets of a song track's settings in its 32-byte slot (slot k at 32 k).
inline constexpr int kStsTrackHarmLevel = 4;    // 8-bit
inline constexpr int kStsTrackTranspose = 6;
inline constexpr int kStsTrackShift = 8;
inline constexpr int kStsTrackEndCut = 10;
inline constexpr int kStsTrackRootOnOne = 12;   // 16-bit flag: first note to 36
inline constexpr int kStsTrackEarlierNotes = 14;
inline constexpr int kStsTrackQuantize = 18;
inline constexpr int kStsTrackOctave = 20;
inline constexpr int kStsTrackKeyLow = 22;      // 8-bit
inline constexpr int kStsTrackKeyHigh = 23;     // 8-bit
inline constexpr int kStsTrackStyleTrack = 24;  // 16-bit, -1 none
inline constexpr int kStsTrackSlotBytes = 32;

inline constexpr int kStsConfigurationCount = 9;
// The configuration names the part editor lists.
extern const std::array<const char*, kStsConfigurationCount> kStsConfigurationNames;

// Fields of part p (0 to 16); a part outside the table reads 0 and ignores writes.
std::int16_t PartWord(int part, int offset);
std::uint8_t PartByte(int part, int offset);
void SetPartWord(int part, int offset, std::int16_t value);
void SetPartByte(int part, int offset, std::uint8_t value);
// Fields of song track k (0 to 16) in part p.
std::int16_t TrackWord(int part, int track, int offset);
std::uint8_t TrackByte(int part, int track, int offset);
void SetTrackWord(int part, int track, int offset, std::int16_t value);
void SetTrackByte(int part, int track, int offset, std::uint8_t value);

// The part's style-track count, clamped to the nine style tracks a part has.
int PartStyleTrackCount(int part);
// The part's configuration, clamped to 0..8.
int PartPreference(int part);

// The key window of a song track type: drums 0-127, bass 31-48, melody and duplicate
// 24-96, chord and pad 43-60.
std::pair<std::uint8_t, std::uint8_t> DefaultKeyWindow(std::uint8_t songTrackType);

// Presets the settings of song track k in part p from the song track's type.
void InitStsTrackParas(int part, int track);
// Gives parts 0 to 15 their default place, length and settings for the destination.
void InitStsParts();
// Moves every part that would reach past the end of a song of maxBar bars inside it; the parts
// inside stay where they are. Mains of which one reaches past the end share the song side by
// side (each at most its share long), an intro opens the song and an ending closes it (each at
// most a quarter of it long), any other part keeps its place in proportion. True when a part
// was moved.
bool FitStsPartsIntoSong(int maxBar);
// Whether the last part defaults were moved into a song shorter than their places (the
// status line says how); a project's parts are its own.
extern bool StsPartsFittedToSong;
// The bars the song's notes reach: the song's length less the empty bar the song split
// adds behind them (at least 1; 0 without a song). Parts are placed inside these.
int StsSongBars();
// The parts whose stretch of the song holds notes but whose configuration gave none of
// their style tracks a song track (they would be saved empty).
std::vector<int> StsPartsWithoutTracks();
// The song tracks that play in a part: entry i is the type of song track i when its
// extraction for the part holds events, -1 when it holds none.
using StsPlayingTracks = std::array<int, 16>;
StsPlayingTracks StsTracksPlayingInPart(int part);
// Which song track feeds each style track of a part (-1 none), for the song tracks playing
// in it, its configuration (0 to 8) and its style-track count: drums to style track 0, the
// first bass to 1 (not in configuration 0), then the configuration's types from style track 2
// on (configuration 8 from the top down), each type leaving one style track for every later
// type that plays. Duplicates feed nothing.
using StsStyleTrackFeeds = std::array<std::int16_t, kStsTrackSlotCount>;
StsStyleTrackFeeds StsAssignStyleTracks(const StsPlayingTracks& playing, int configuration, int styleTrackCount);
// Assigns the song tracks that hold events in part p's extraction to its style tracks.
void CheckPossibleConfigurations(int part);

// The kind of a part by its long name (0 main or other, 1 intro, 2 fill, 3 break, 4 ending).
std::uint8_t PartKindOfName(const std::string& longName);

}  // namespace qv
