// Constants and rows of the KN loaders: the composer file layouts, the per-model values of a
// destination, the sound groups of the ROM lists and the record codes of composer note data.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

// ---- KN memory image sizes (indexes 0 to the value).
inline constexpr std::size_t kKnPanelImageLast = 180224;
inline constexpr std::size_t kKnSongHeaderLast = 20480;
inline constexpr std::size_t kKnSongBlockBytes = 2048;
inline constexpr std::size_t kKnSoundMemoryLast = 65536;
inline constexpr int kKnComposerColumns = 60;
inline constexpr int kKnComposerRows = 96;
inline constexpr std::size_t kKnTrailerBytes = 2144;
inline constexpr std::size_t kKnFileHeaderBytes = 96;
static_assert(kKnTrailerBytes == 5120 - 2976);

// ---- Composer columns.
inline constexpr int kKnRowTimeSignature = 12;
inline constexpr int kKnRowBars = 13;
inline constexpr int kKnRowName = 64;
inline constexpr int kKnNameWidth = 16;
inline constexpr int KnSoundRow(int track) { return 24 + 8 * track; }
// Row of the first note-data block of a track (0 drum track, 1-4 the others).
inline constexpr int KnFirstBlockRow(int track) { return track == 0 ? 0 : 2 * (track + 1); }
static_assert(KnFirstBlockRow(4) == 10 && KnSoundRow(4) + 5 == 61);

// ---- Note-data blocks.
inline constexpr std::int32_t kKnOlderBlockBytes = 96;
inline constexpr std::int32_t kKnOlderPayloadAt = 4;
inline constexpr std::int32_t kKnOlderPayloadBytes = 91;
inline constexpr std::int32_t kKnOlderNextAt = 2;
inline constexpr std::int32_t kKnOlderLastBlock = 255;
inline constexpr std::int32_t kKnNewerBlockBytes = 256;
inline constexpr std::int32_t kKnNewerPayloadAt = 6;
inline constexpr std::int32_t kKnNewerPayloadBytes = 249;
inline constexpr std::int32_t kKnNewerNextAt = 3;
inline constexpr std::int32_t kKnNewerLastBlock = 65535;
static_assert(kKnOlderPayloadAt + kKnOlderPayloadBytes == 95);
static_assert(kKnNewerPayloadAt + kKnNewerPayloadBytes == 255);

// ---- Record codes of composer note data.
inline constexpr std::uint8_t kKnBeatStep = 0x81;
inline constexpr std::uint8_t kKnEndTrack = 0x82;
inline constexpr std::uint8_t kKnNote = 0x90;
inline constexpr std::uint8_t kKnTransposedNote = 0x91;
inline constexpr std::int32_t kKnBeatTicks = 192;

// ---- Per-model values of a destination (KN1000, KN2000, KN3000, KN5000).
struct KnDestinationRow {
    std::uint8_t model;
    std::array<std::uint8_t, 6> mains;     // 99: entry kept
    std::array<std::uint8_t, 2> intros;
    std::array<std::uint8_t, 2> fills;
    std::array<std::uint8_t, 2> endings;
    std::array<std::uint8_t, 4> roleCounts;
    std::uint8_t styleNameLength;
    std::uint8_t soundNameLength;
    std::uint8_t userSoundCount;
    std::uint8_t composersPerSlot;
    std::uint8_t styleProgramCount;        // 0: kept
    std::uint8_t panelCount;
    std::int16_t soundRecordSize;
};
inline constexpr std::array<KnDestinationRow, 4> kKnDestinations = {{
    {1, {0, 1, 2, 3, 4, 5}, {6, 99}, {7, 8}, {9, 99}, {6, 1, 2, 1}, 7, 9, 30, 10, 0, 8, 64},
    {2, {0, 1, 2, 3, 4, 5}, {6, 99}, {7, 8}, {9, 99}, {6, 1, 2, 1}, 16, 16, 36, 20, 0, 24, 144},
    {3, {0, 1, 2, 3, 99, 99}, {4, 5}, {6, 7}, {8, 9}, {4, 2, 2, 2}, 13, 16, 40, 30, 9, 24, 470},
    {5, {0, 1, 2, 3, 99, 99}, {4, 5}, {6, 7}, {8, 9}, {4, 2, 2, 2}, 13, 16, 40, 30, 12, 80, 470},
}};

// ---- Sound groups of the ROM lists: names and first SoundList index, the end last.
inline constexpr std::size_t kKnSoundListEntries = 369;
inline constexpr std::size_t kKnSoundGroupEntries = 19;

inline constexpr std::array<std::string_view, 17> kKn1000GroupNames = {
    "Piano&E.Piano", "Harpsi&Mallet", "Percussion", "Guitar",   "Organ",        "Strings",
    "Brass",         "Syn Lead&Perc", "Synth Ensemble", "Sax&Reed", "Accordion", "Flute",
    "Drumkits",      "Bass",          "Memory Var 1",   "Memory Var 2", "Memory Var 3"};
inline constexpr std::array<std::int16_t, 18> kKn1000GroupStarts = {0,  15, 24,  33,  45,  54,  60,  75,  84,
                                                                     90, 99, 102, 108, 113, 125, 135, 145, 155};
// The KN2000 and KN3000 lists name their drum kits in a last group after the memory groups
// (the KN2000 has kits 0 to 15, the KN3000 kits 0 to 14), so that a drum track's kit has a
// name there as on the KN1000 and KN5000; the memory groups keep their places.
inline constexpr std::array<std::string_view, 17> kKn2000GroupNames = {
    "Piano&E.Piano", "Harpsi&Mallet", "Guitar",     "Special Perc", "Strings&Vocal", "Organ&Accord",
    "Brass",         "Reed",          "Flute&Ethnic", "Synth Lead", "Bass",          "Synth Pad",
    "Keyboard Perc", "Perc&Effect",   "Memory A",   "Memory B",     "Drumkits"};
inline constexpr std::array<std::int16_t, 18> kKn2000GroupStarts = {0,   18,  36,  54,  72,  90,  108, 126, 144,
                                                                     162, 180, 198, 216, 232, 254, 272, 290, 306};
inline constexpr std::array<std::int16_t, 18> kKn3000GroupStarts = {0,   20,  40,  60,  80,  100, 120, 140, 160,
                                                                     180, 200, 220, 240, 256, 284, 304, 324, 339};
inline constexpr std::array<std::string_view, 18> kKn5000GroupNames = {
    "Piano",        "Guitar",   "Strings&Vocal", "Brass",       "Flute",          "Sax&Reed",
    "Mall&OrchPerc", "World Perc", "Organ&Accordn", "Orchestral Pad", "Synth",   "Bass",
    "Dig.Drawbar",  "AccordRegister", "GM Special", "Drumkits",   "Memory A",       "Memory B"};
inline constexpr std::array<std::int16_t, 19> kKn5000GroupStarts = {0,   20,  40,  70,  90,  110, 130,
                                                                     150, 170, 190, 210, 250, 270, 272,
                                                                     292, 312, 328, 348, 368};
// The memory groups hold the user sounds: their size is the model's user-sound count.
static_assert(kKn1000GroupStarts[17] - kKn1000GroupStarts[14] == 30);
static_assert(kKn2000GroupStarts[16] - kKn2000GroupStarts[14] == 36);
static_assert(kKn3000GroupStarts[16] - kKn3000GroupStarts[14] == 40);
static_assert(kKn5000GroupStarts[18] - kKn5000GroupStarts[16] == 40);
static_assert(kKn5000GroupStarts[18] < static_cast<std::int16_t>(kKnSoundListEntries));

}  // namespace qv
