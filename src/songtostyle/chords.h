// The chord of every eighth note of the song: the fixed chord table, the chord map built
// from the song tracks, the lookup of one map entry, the automatic typing of song tracks
// and the correction that moves a note already in C onto the chord tones.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kStsChordTypeCount = 34;         // mMaxChordType
inline constexpr std::int32_t kStsChordStepTicks = 96;
inline constexpr std::int16_t kStsNoChord = 64 * 12 + kStsChordTypeCount;   // 802

// Entries 0 to 33: the names of the chord types; entry 34 (no chord) stays empty.
extern std::array<std::string, kStsChordTypeCount + 1> StsChordTypeNames;
// Entry t: the tones of type t as bits 0-11, repeated in bits 12-23; entry 34 is 0.
extern std::array<std::int32_t, kStsChordTypeCount + 1> StsChordTypeMasks;
// One entry per chord step of the song: bits 0-11 the pitch classes sounding, bits 16-30
// the lowest note entered (0 none).
extern std::vector<std::int32_t> StsChordMap;

// Fills the names and masks from the chord table.
void InitChordTypes();

// The chord code of a map entry: 64 × rotation + type, 802 when no type fits.
std::int16_t GetChord(std::int32_t entry);
// The chord code at a song time in ticks: the step's entry, 0 beyond the song.
std::int16_t ChordAtTime(std::int64_t ticks);
// A chord code as the play display shows it ("Am", "F#7th"); empty for type 0 and no chord.
std::string ChordCaption(std::int16_t code);

// Rebuilds StsChordMap from song tracks 0 to 15 and, unless dontChangeTrackType, types
// the tracks by their notes. The map covers the whole song: mMaxBar bars of BarTicks
// ticks plus 17 spare steps.
void MakeTransposeMap(bool dontChangeTrackType = false);

// note moved by its pitch class and the harmonisation level (0 to 4; above acts as 4,
// pitch class 8 as 1).
std::uint8_t StSHarmonicCorrection(std::uint8_t note, std::uint8_t harmLevel);

void ResetChordState();

}  // namespace qv
