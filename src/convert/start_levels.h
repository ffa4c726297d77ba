// A track's start levels: the volume, expression, pan, reverb, chorus, resonance and
// brightness a style track plays at its first note. The player sends the header's levels at
// the track's start (as far as the model's header keeps them) and then the track's own
// controllers, so the level in force at the first note is the last controller of its kind
// before that note, or else the header's. That one value is what the style editor shows and
// sets, and what a save keeps: a level set here goes into the header and into every
// controller of its kind before the first note, so that the two never disagree.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// How a model's track header keeps the level of a controller (7 volume, 11 expression, 10 pan,
// 91 reverb, 93 chorus, 71 resonance, 74 brightness) that the renderer sends at the track's
// start: None where it takes that level from no header (only the track's own controllers set
// it), Header where the header holds the MIDI value, Times30 where it holds steps of 30 (5 and
// up: 127), KawaiCp where it holds an index into the Kawai CP level table. The Korg PA-80/60
// keeps its expression in the style information (KorgExpressionPlace), not in the header.
enum class HeaderLevelScale : std::uint8_t { None, Header, Times30, KawaiCp };
HeaderLevelScale HeaderScaleOf(std::uint8_t model, std::uint8_t controller);
// A stored header level in MIDI values (-1: not set), and a MIDI value as the header stores
// it (the nearest step the scale has).
std::int16_t HeaderLevelInMidi(HeaderLevelScale scale, std::int16_t stored);
std::int16_t MidiLevelInHeader(HeaderLevelScale scale, std::int16_t value);
// The place of the expression byte of a PA-80/60 track in KorgStyleInfo, -1 when it has none.
int KorgExpressionPlace(std::uint8_t part, std::uint8_t slot);
// The PA-80/60 parts 0 to 7 play every track at volume 110: there the expression alone carries
// a track's level. The endings keep the track's volume.
inline constexpr int kPa80PartsOfVolume110 = 8;
inline constexpr std::int16_t kPa80PartVolume = 110;

// A Roland track keeps one level: the controller 11 of its start block, which the style model
// holds as the header's volume. The keyboard plays it as the track's expression (the track's own
// expression at its start replaces it) and the track at full volume: the player plays it so.
bool PlaysOneStartLevel(std::uint8_t model);
inline constexpr std::int16_t kOneStartLevelVolume = 127;
// The level of a Roland track's start block (110 where the header keeps none).
std::int16_t StartBlockLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot);

// The Kawai CP level table: stored levels 0 to 15 in MIDI values; -1 outside it.
std::int16_t KawaiCpLevel(std::int32_t stored);

enum class TrackLevel : std::uint8_t { Volume, Expression, Pan, Reverb, Chorus, Resonance, Brightness };
inline constexpr std::array<TrackLevel, 7> kTrackLevels = {TrackLevel::Volume, TrackLevel::Expression, TrackLevel::Pan,
                                                           TrackLevel::Reverb, TrackLevel::Chorus,
                                                           TrackLevel::Resonance, TrackLevel::Brightness};

// The controller number of a level: 7, 11, 10, 91, 93, 71, 74.
std::uint8_t TrackLevelController(TrackLevel level);

// The MIDI value the track of the style in memory plays the level at at its first note (at
// its end where it plays no note); -1 where nothing sets it (the synthesizer keeps what
// played before). The volume is always set: 110 where the header keeps none.
std::int16_t PlayedStartLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot, TrackLevel level);

// The same value in the unit the model's header keeps the level in (steps of the Technics
// and Kawai effect switches, the Kawai CP level index), as the style editor shows it.
std::int16_t ShownStartLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot, TrackLevel level);

// Sets the level the track starts with to `value` (in the header's unit; -1: not set): the
// header, the PA-80/60 expression byte, and every controller of the level before the first
// note. Where the player would not take the value from the header (the model's header keeps
// no such level), a track that plays notes and has no such controller gets one at its start. -1 takes the track's start controllers
// of the level out. False when the track does not exist.
bool SetStartLevel(std::uint8_t model, std::uint8_t part, std::uint8_t slot, TrackLevel level, std::int16_t value);

// Moves the controllers of a volume or an expression that a track sets behind its first note by
// the change of its start level from `from` to `to` (MIDI values): each takes value x to / from,
// rounded, 0 to 127. A track that plays the notes of several instruments at their own levels
// (a passage of one at its level, another's notes carrying theirs in their velocities) keeps
// them in balance under a level typed for it. Nothing changes where `from` is not above 0 or
// `to` is not set.
void ScaleLevelsBehindStart(std::uint8_t part, std::uint8_t slot, TrackLevel level, std::int16_t from, std::int16_t to);

// Whether the model's header keeps the level a track starts with, in MIDI values, for that
// track alone (a Solton or Ketron header's volume is the style's one volume for the track
// number; a GEM, Korg i-series, Wersi or Kawai header keeps levels the player does not send).
bool HeaderKeepsStartLevel(std::uint8_t model, TrackLevel level);

// Gives every header of the style in memory that keeps a track's start level the value the
// track plays at its first note: the last of its controllers of that level before the note,
// where it has one (the Technics models keep their levels in their composer records and are
// left alone). What any track plays does not change, and the player's return to the header's
// levels before a part's end no longer changes the level the next loop starts with. The
// controllers stay as they are: a track may move a level before its first note. Returns how
// many values it changed.
int SettleStartLevels(std::uint8_t model);

// A maker's load, then the settling of its start levels: the result of the load.
inline bool SettledAfterLoad(std::uint8_t model, bool loaded) {
    if (loaded) SettleStartLevels(model);
    return loaded;
}

}  // namespace qv
