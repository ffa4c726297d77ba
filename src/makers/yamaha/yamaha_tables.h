// Constants and tables of the Yamaha Style File Format shared by the SFF reader, writer and
// track converters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "state/yamaha_state.h"   // kSffFileHeadBytes

namespace qv {

// The SFF model number and the Wersi Open Art System, whose tracks the same converters read.
inline constexpr std::uint8_t kSffModel = 33;
inline constexpr std::uint8_t kOasModel = 22;

// Chunk tags of the file and of a CSEG block.
inline constexpr std::string_view kTagCasm = "CASM";
inline constexpr std::string_view kTagCseg = "CSEG";
inline constexpr std::string_view kTagSdec = "Sdec";
inline constexpr std::string_view kTagCtab = "Ctab";
inline constexpr std::string_view kTagCtb2 = "Ctb2";
inline constexpr std::string_view kTagCntt = "Cntt";

// At most 17 CSEG blocks of at most 32767 bytes each.
inline constexpr std::size_t kMaxCasmBlocks = 17;
inline constexpr std::size_t kMaxCasmBlockBytes = 32767;

// A Ctab chunk: tag, length (27), then the channel's settings. Offsets from the tag.
inline constexpr std::uint32_t kCtabDataLength = 27;
inline constexpr std::size_t kCtabSourceChannel = 8;
inline constexpr std::size_t kCtabName = 9;            // 8 characters
inline constexpr std::size_t kCtabDestChannel = 17;
inline constexpr std::size_t kCtabByte18 = 18;
inline constexpr std::size_t kCtabKeyMute = 19;        // 2 bytes
inline constexpr std::size_t kCtabChordMuteHigh = 21;  // 2 bytes
inline constexpr std::size_t kCtabChordMuteLow = 23;   // 3 bytes
inline constexpr std::size_t kCtabSourceRoot = 26;
inline constexpr std::size_t kCtabSourceChord = 27;
inline constexpr std::size_t kCtabNtr = 28;
inline constexpr std::size_t kCtabNtt = 29;
inline constexpr std::size_t kCtabHighKey = 30;
inline constexpr std::size_t kCtabNoteLow = 31;
inline constexpr std::size_t kCtabNoteHigh = 32;
inline constexpr std::size_t kCtabRtr = 33;
inline constexpr std::size_t kCtabByte34 = 34;
// A Ctb2 chunk shares bytes 8 to 27 with Ctab; its rules come per note range, and the
// middle range (offsets 36 to 41: NTR, NTT, high key, low and high limit, RTR) is the one
// that stands for the whole channel.
inline constexpr std::uint32_t kCtb2MinLength = 34;
inline constexpr std::size_t kCtb2MiddleRules = 36;
// A Cntt chunk: tag, length (2), source channel, NTT with the bass flag in bit 7.
inline constexpr std::size_t kCnttSourceChannel = 8;
inline constexpr std::size_t kCnttNtt = 9;

// CASM destination channels.
inline constexpr std::uint8_t kSubRhythmChannel = 8;
inline constexpr std::uint8_t kRhythmChannel = 9;
inline constexpr std::uint8_t kFirstDestChannel = 8;
inline constexpr std::uint8_t kLastDestChannel = 15;
inline bool IsRhythmChannel(std::uint8_t destChannel) { return destChannel == 8 || destChannel == 9; }

// The 35 SFF chord types; the index is the chord type and the bit of the chord mute fields.
inline constexpr std::array<std::string_view, 35> kSffChordTypeNames = {
    "Maj",     "Maj6",    "Maj7",   "Mj7#11", "Maj(9)", "Mj7(9)", "Maj6(9)", "aug",     "min",
    "min6",    "min7",    "min7b5", "min(9)", "min7(9)", "mi7(11)", "minMj7", "mij7(9)", "dim",
    "dim7",    "7th",     "7sus4",  "7b5",    "7(9)",   "7(#11)", "7(13)",   "7(b9)",   "7(b13)",
    "7(#9)",   "Maj7aug", "7aug",   "1+8",    "1+5",    "sus4",   "1+2+5",   "cc"};

// Part names of the SFF model by part number: four main variations (15 parts) and two (10).
inline constexpr std::array<std::string_view, 15> kSffPartNames4 = {
    "Main A",     "Main B",     "Main C",     "Main D",     "Intro A",          "Intro B",  "Intro C", "Fill In AA",
    "Fill In BB", "Fill In CC", "Fill In DD", "Fill In BA (Brk)", "Ending A", "Ending B", "Ending C"};
inline constexpr std::array<std::string_view, 10> kSffPartNames2 = {
    "Main A",     "Main B",     "Intro A",    "Intro B",  "Fill In AA",
    "Fill In AB", "Fill In BA", "Fill In BB", "Ending A", "Ending B"};

// The order of the part sections in a written file, by part number.
inline constexpr std::array<std::uint8_t, 10> kSffFileOrder2 = {0, 4, 5, 2, 8, 1, 6, 7, 3, 9};
inline constexpr std::array<std::uint8_t, 15> kSffFileOrder4 = {0, 7, 4, 12, 1, 8, 11, 5, 13, 2, 9, 6, 14, 3, 10};

// Note changes that bring a chord type's notes to the major chord: per chord type, the
// semitone move of each pitch class C..B (0 = stays).
inline constexpr std::array<std::array<std::int8_t, 12>, 35> kChordTypeNoteMoves = {{
    //C  C#  D  D#  E  F  F#  G  G#  A  A#  B
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // 0 Maj
    {0, 0, 0, 0, 0, 0, 0, 0, 0, -2, 0, 1},          // 1 Maj6
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},           // 2 Maj7
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},           // 3 Mj7#11
    {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // 4 Maj(9)
    {0, 0, -2, 0, 0, 0, 0, 0, 0, 0, 0, -4},         // 5 Mj7(9)
    {0, 0, -2, 0, 0, 0, 0, 0, 0, -2, 0, 1},         // 6 Maj6(9)
    {0, 0, -2, 0, 0, 0, 1, -1, -1, -2, -1, 0},      // 7 aug
    {0, 0, 0, 1, -1, -1, 0, 0, 0, 0, 0, 0},         // 8 min
    {0, 0, 0, 1, -1, -1, 0, 0, 0, -2, 0, 0},        // 9 min6
    {0, 0, 0, 1, -1, -1, 0, 0, 0, 0, 2, 0},         // 10 min7
    {0, -1, 0, 1, -1, -1, 1, -1, -1, 0, 2, 0},      // 11 min7b5
    {0, 0, -2, 1, -1, -1, 0, 0, 0, 0, 0, 0},        // 12 min(9)
    {0, 0, -2, 1, -1, -1, 0, 0, 0, 0, 0, -4},       // 13 min7(9)
    {0, 0, 0, 1, -1, 2, 0, 0, 0, 0, 2, 0},          // 14 mi7(11)
    {0, 0, 0, 1, -1, -1, 0, 0, 0, 0, 0, 1},         // 15 minMj7
    {0, 0, -2, 1, -1, -1, 0, 0, 0, 0, 0, -4},       // 16 mij7(9)
    {0, 0, 0, 1, -1, -1, 1, -1, -1, 0, 0, 0},       // 17 dim
    {0, 0, 0, 1, -1, -1, 1, -1, -1, 3, 0, 1},       // 18 dim7
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0},           // 19 7th
    {0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0},          // 20 7sus4
    {0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 2, 0},          // 21 7b5
    {0, 0, -2, 0, 0, 0, 0, 0, 0, 0, 2, 0},          // 22 7(9)
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0},           // 23 7(#11)
    {0, 0, 0, 0, 0, 0, 0, 0, 0, -2, 2, 0},          // 24 7(13)
    {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, -3, 0},         // 25 7(b9)
    {0, -1, 0, 0, 0, -1, 0, 0, -1, 0, 2, 0},        // 26 7(b13)
    {0, 0, 0, -3, 0, 0, 1, 0, 0, 0, -3, 0},         // 27 7(#9)
    {0, 0, 0, 0, 0, -1, 0, -1, -1, 0, 0, 1},        // 28 Maj7aug
    {0, 0, 0, 0, 0, 0, 1, -1, -1, 0, 2, 0},         // 29 7aug
    {0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0},         // 30 1+8
    {0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0},          // 31 1+5
    {0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0},         // 32 sus4
    {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // 33 1+2+5
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},           // 34 cc
}};

// One translation row: a GS bank/program and the Yamaha MSB/LSB/program it becomes.
struct YamahaSoundRow {
    std::uint8_t gsBank, gsProgram, msb, lsb, program;
};

// GS sounds that have a voice of their own among the XG voices.
inline constexpr auto kXgVoiceRows = std::to_array<YamahaSoundRow>({
    {0, 80, 0, 6, 80},    {0, 81, 0, 6, 81},    {1, 22, 0, 32, 22},   {1, 56, 0, 16, 56},   {1, 57, 0, 18, 57},
    {1, 60, 0, 32, 60},   {1, 98, 0, 64, 98},   {1, 102, 0, 64, 102}, {1, 104, 0, 35, 104}, {2, 102, 0, 14, 102},
    {8, 4, 0, 32, 4},     {8, 5, 0, 32, 5},     {8, 6, 0, 35, 6},     {8, 14, 0, 96, 14},   {8, 16, 0, 32, 16},
    {8, 17, 0, 32, 17},   {8, 21, 0, 32, 21},   {8, 24, 0, 96, 24},   {8, 25, 0, 35, 25},   {8, 27, 0, 32, 27},
    {8, 28, 0, 40, 28},   {8, 30, 0, 40, 30},   {8, 31, 0, 65, 31},   {8, 40, 0, 8, 40},    {8, 48, 0, 40, 48},
    {8, 61, 0, 40, 61},   {8, 62, 0, 24, 62},   {8, 63, 0, 18, 63},   {8, 66, 0, 40, 66},   {8, 80, 0, 66, 80},
    {8, 81, 0, 20, 81},   {8, 107, 0, 96, 107}, {9, 14, 0, 97, 14},   {9, 25, 0, 40, 25},   {16, 4, 0, 45, 4},
    {16, 5, 0, 45, 5},    {16, 16, 0, 33, 16},  {16, 24, 0, 16, 24},  {16, 25, 0, 96, 25},  {18, 25, 0, 96, 25},
    {16, 28, 0, 43, 28},  {16, 31, 0, 66, 31},  {16, 62, 0, 64, 62},  {16, 63, 0, 64, 63},  {17, 16, 0, 34, 16},
    {18, 16, 0, 35, 16},  {24, 4, 0, 64, 4},    {24, 24, 0, 43, 24},  {32, 17, 0, 37, 17},  {32, 25, 0, 16, 25},
    {32, 52, 0, 16, 52},  {33, 16, 0, 38, 16},
});
static_assert(kXgVoiceRows.size() == 52);   // 51 lines, one of them for both 16/25 and 18/25

// GS sound effects and special voices.
inline constexpr auto kEffectVoiceRows = std::to_array<YamahaSoundRow>({
    {1, 120, 64, 0, 0},   {1, 121, 64, 0, 16},  {1, 122, 64, 0, 32},  {1, 123, 64, 0, 48},  {1, 124, 64, 0, 70},
    {1, 125, 64, 0, 80},  {1, 126, 64, 0, 96},  {1, 127, 64, 0, 112}, {2, 120, 64, 0, 3},   {2, 122, 64, 0, 33},
    {2, 123, 64, 0, 49},  {2, 124, 64, 0, 65},  {2, 125, 64, 0, 81},  {2, 126, 64, 0, 97},  {2, 127, 64, 0, 113},
    {3, 122, 64, 0, 34},  {3, 123, 64, 0, 50},  {3, 124, 64, 0, 66},  {3, 125, 64, 0, 82},  {3, 126, 64, 0, 98},
    {3, 127, 64, 0, 114}, {4, 122, 64, 0, 35},  {4, 124, 64, 0, 67},  {4, 125, 64, 0, 83},  {4, 126, 64, 0, 99},
    {5, 122, 64, 0, 36},  {5, 124, 64, 0, 69},  {5, 125, 64, 0, 84},  {5, 126, 64, 0, 100}, {6, 125, 64, 0, 85},
    {7, 125, 64, 0, 86},  {8, 115, 0, 96, 115}, {8, 116, 0, 96, 116}, {8, 117, 0, 64, 117}, {8, 118, 0, 64, 118},
    {8, 125, 64, 0, 87},  {9, 118, 0, 65, 118}, {9, 125, 64, 0, 88},
});
static_assert(kEffectVoiceRows.size() == 38);

// GS sounds and the device preset voices that stand for them.
inline constexpr auto kPresetVoiceRows = std::to_array<YamahaSoundRow>({
    {0, 4, 0, 116, 5},    {0, 5, 0, 113, 5},    {0, 31, 0, 113, 29},  {8, 30, 0, 113, 29},  {8, 31, 0, 113, 29},
    {0, 102, 0, 112, 98}, {1, 102, 0, 112, 98}, {2, 102, 0, 112, 98}, {1, 22, 0, 113, 22},  {1, 56, 0, 115, 56},
    {1, 57, 0, 114, 57},  {1, 98, 0, 113, 98},  {8, 4, 0, 114, 4},    {8, 5, 0, 117, 5},    {8, 6, 0, 113, 6},
    {8, 19, 0, 113, 19},  {8, 21, 0, 113, 21},  {8, 25, 0, 113, 25},  {8, 26, 0, 114, 26},  {8, 27, 0, 121, 27},
    {8, 28, 0, 113, 28},  {16, 28, 0, 113, 28}, {8, 40, 0, 113, 40},  {8, 48, 0, 113, 48},  {8, 62, 0, 113, 62},
    {8, 65, 0, 113, 65},  {8, 66, 0, 114, 66},  {8, 80, 0, 114, 80},  {8, 81, 0, 113, 81},  {16, 4, 0, 117, 4},
    {16, 5, 0, 113, 5},   {16, 25, 0, 114, 25}, {18, 25, 0, 114, 25}, {16, 31, 0, 112, 24}, {16, 62, 0, 114, 62},
    {24, 104, 0, 116, 4}, {32, 24, 0, 113, 24}, {32, 52, 0, 113, 52},
});
static_assert(kPresetVoiceRows.size() == 38);
// GS programs (bank 0) that the PSR-7000 keeps as bare programs on the preset path.
inline constexpr std::array<std::uint8_t, 9> kPsr7000BarePrograms = {7, 25, 46, 80, 81, 82, 90, 95, 101};

}  // namespace qv
