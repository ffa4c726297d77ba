// Constant tables of the Roland module: the drum-note tables of the non-standard kits, the
// default levels of a track and the bass replacements.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// Drum notes of the kits to General MIDI notes, as results for ascending notes. Tables A and
// B map notes 0-26 (Low) and 89-127 (High); C from note 25, D from 25, E from 28, F from 32.
inline constexpr std::array<std::uint8_t, 27> kRolandDrumTableALow = {
    35, 35, 36, 36, 35, 36, 35, 36, 35, 36, 35, 36, 35, 36, 35, 36, 36, 79, 79, 79,
    35, 36, 34, 34, 38, 38, 85,
};

inline constexpr std::array<std::uint8_t, 39> kRolandDrumTableAHigh = {
    40, 37, 39, 38, 38, 38, 40, 38, 38, 40, 38, 40, 40, 38, 38, 40, 38, 40, 38, 40,
    38, 40, 38, 38, 38, 40, 40, 40, 40, 38, 38, 40, 38, 40, 38, 38, 40, 38, 40,
};

inline constexpr std::array<std::uint8_t, 27> kRolandDrumTableBLow = {
    35, 35, 36, 36, 35, 36, 35, 36, 35, 36, 35, 36, 35, 49, 37, 38, 38, 40, 40, 40,
    38, 38, 38, 38, 38, 38, 38,
};

inline constexpr std::array<std::uint8_t, 39> kRolandDrumTableBHigh = {
    65, 66, 65, 82, 82, 60, 61, 60, 61, 63, 62, 39, 39, 56, 79, 56, 78, 36, 78, 79,
    78, 79, 79, 79, 78, 78, 78, 71, 78, 72, 79, 79, 79, 79, 78, 78, 79, 79, 79,
};

inline constexpr std::array<std::uint8_t, 75> kRolandDrumTableC = {
    85, 54, 85, 49, 38, 38, 49, 43, 83, 84, 83, 87, 86, 63, 68, 75, 60, 60, 61, 37,
    52, 52, 78, 86, 81, 86, 63, 64, 62, 41, 63, 54, 62, 60, 61, 43, 45, 43, 43, 69,
    41, 65, 66, 61, 65, 56, 60, 61, 62, 63, 62, 64, 64, 64, 61, 64, 87, 86, 62, 67,
    68, 82, 71, 72, 78, 79, 80, 81, 73, 74, 69, 69, 75, 76, 77,
};

inline constexpr std::array<std::uint8_t, 83> kRolandDrumTableD = {
    35, 36, 35, 36, 35, 36, 35, 36, 35, 36, 35, 35, 35, 35, 35, 36, 35, 35, 35, 35,
    35, 35, 36, 35, 36, 35, 36, 36, 35, 36, 36, 38, 40, 38, 40, 40, 38, 40, 40, 40,
    38, 40, 38, 38, 38, 40, 40, 40, 40, 47, 43, 38, 40, 38, 40, 38, 38, 39, 39, 39,
    40, 40, 40, 38, 38, 40, 40, 40, 40, 40, 28, 28, 40, 38, 40, 38, 40, 38, 40, 40,
    38, 40, 40,
};

inline constexpr std::array<std::uint8_t, 69> kRolandDrumTableE = {
    78, 79, 79, 0, 0, 0, 0, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 86, 61, 54, 63, 56, 61, 69, 45, 62, 61, 62, 60, 65, 64, 63, 63,
    62, 61, 61, 60, 63, 63, 62, 60, 60, 60, 68, 68, 68, 68, 68, 68, 54, 85, 54, 83,
    54, 54, 64, 54, 63, 54, 62, 36, 39,
};

inline constexpr std::array<std::uint8_t, 65> kRolandDrumTableF = {
    46, 42, 42, 42, 42, 42, 44, 44, 44, 42, 42, 42, 42, 42, 44, 44, 44, 44, 44, 46,
    46, 46, 46, 46, 46, 46, 46, 46, 46, 49, 57, 57, 49, 49, 49, 49, 55, 55, 49, 57,
    57, 57, 55, 55, 51, 53, 51, 59, 51, 51, 51, 51, 51, 51, 51, 51, 51, 52, 52, 39,
    39, 39, 39, 39, 39,
};

static_assert(kRolandDrumTableALow.size() == 27 && kRolandDrumTableAHigh.size() == 39);
static_assert(kRolandDrumTableBLow.size() == 27 && kRolandDrumTableBHigh.size() == 39);
static_assert(kRolandDrumTableC.size() == 75);   // notes 25-99
// Table D is known for notes 25-107; notes 108-111 have no entry and pass unchanged.
static_assert(kRolandDrumTableD.size() == 83);
static_assert(kRolandDrumTableE.size() == 69);   // notes 28-96
static_assert(kRolandDrumTableF.size() == 65);   // notes 32-96

// Default pan, reverb and chorus by track within the chord group.
inline constexpr std::array<std::uint8_t, 8> kRolandDefaultPans = {64, 64, 32, 96, 55, 73, 10, 117};
inline constexpr std::array<std::uint8_t, 8> kRolandDefaultReverbs = {90, 70, 90, 90, 90, 90, 90, 90};
inline constexpr std::array<std::uint8_t, 8> kRolandDefaultChoruses = {15, 20, 15, 15, 15, 15, 15, 15};

// Bass programs 32-39 and the program that replaces each one when it plays high notes.
inline constexpr std::array<std::uint8_t, 8> kRolandBassReplacements = {24, 26, 26, 90, 28, 27, 87, 90};

// Limits of one encoded track.
inline constexpr std::size_t kRolandMaxListEntries = 16385;
inline constexpr int kRolandMaxBars = 145;
inline constexpr std::size_t kRolandMaxCrossings = 256;
inline constexpr std::size_t kRolandMaxAftertouch = 256;
inline constexpr std::int32_t kRolandSaveBufferBytes = 131073;
inline constexpr std::int32_t kRolandMaxTrackBytes = 65535;   // a size entry's 16 bits

// The 17 sound-group names of one sound map.
inline constexpr std::array<const char*, 17> kRolandGroupNames = {
    "Piano",    "Chrom.Perc", "Organ",      "Guitar",    "Bass",        "Strings",    "Ensemble",  "Brass", "Reed",
    "Pipe",     "Synth Lead", "Synth Pad",  "Synth SFX", "Ethnic Misc", "Percussive", "Sound Eff", "Drumkits"};

}  // namespace qv
