// Constants of the Korg i-series formats and the fixed sound and drum tables of the Korg
// converters. Every table's size is checked where it is declared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr std::uint8_t kKorgI3Model = 11;    // i1-i5/ix300
inline constexpr std::uint8_t kKorgI30Model = 12;   // i30-i50
inline constexpr std::uint8_t kKorgPa80Model = 13;  // PA80/PA60 (sets, read by the console unpacker)

// ---- The style record (one style, the same bytes in a bank slot and a slot file).
inline constexpr std::int32_t kKorgRecordHeaderBytes = 1168;   // plus the layout shift
inline constexpr std::int32_t kKorgRecordMaxBytes = 65535;     // offsets are 16-bit
inline constexpr std::int32_t kKorgTempoAt = 11;
inline constexpr std::int32_t kKorgSignatureAt = 12;
inline constexpr std::int32_t kKorgTrackBytesAt = 12;          // + track (2 to 5)
inline constexpr std::int32_t kKorgProgramAt = 38;             // + 4 x track
inline constexpr std::int32_t kKorgSlotTableAt = 62;           // transposition, length per part and slot
inline constexpr std::int32_t kKorgChordTableAt = 134;         // 20 bytes per part
inline constexpr std::int32_t kKorgTrackTableAt = 534;
inline constexpr std::int32_t kKorgPatternTableAt = 966;       // entries 0 to 100 (100 = size)
inline constexpr std::int32_t kKorgSizeAt = 1166;
inline constexpr int kKorgParts = 10;
inline constexpr int kKorgTracks = 6;
inline constexpr int kKorgMaxPatterns = 100;
inline constexpr std::uint8_t kKorgUnsetPan = 31;
// A record of fewer bytes is an empty slot.
inline constexpr std::int32_t kKorgShortRecord = 100;
inline constexpr std::int32_t kKorgEmptyI30Record = 20;
static_assert(kKorgTrackTableAt + 4 * 72 + 6 * 24 == kKorgPatternTableAt);
static_assert(kKorgPatternTableAt + 2 * kKorgMaxPatterns == kKorgSizeAt);
static_assert(kKorgSizeAt + 2 == kKorgRecordHeaderBytes);

// Event kinds (the high nibble of byte 1 of a 4-byte event).
inline constexpr std::uint8_t kKorgTieStep = 254;      // b0 of a tie continuation (step 510)
inline constexpr std::int32_t kKorgTieLength = 510;    // a length field of a tied note
inline constexpr std::int32_t kKorgLongestBar = 1020;  // ticks a 9-bit step count can hold

// ---- Bank files.
inline constexpr std::int32_t kKorgI3BankHeader = 96;
inline constexpr std::int32_t kKorgI30BankHeader = 224;
inline constexpr std::int32_t kKorgI3Slots = 4;
inline constexpr std::int32_t kKorgI30Slots = 48;
inline constexpr std::int32_t kKorgDirectoryAt = 23;         // i30: 4 bytes per slot
inline constexpr std::int32_t kKorgI3NamesAt = 32;           // i3: 10 bytes per slot
inline constexpr std::int32_t kKorgI3DirectoryAt = 72;       // i3: 6 bytes per slot
inline constexpr std::int32_t kKorgGroupLimit = 65500;       // bytes of one group of four slots
inline constexpr int kKorgBankSlots = 97;                    // slot numbers 0 to 96
static_assert(kKorgDirectoryAt + 4 * kKorgI30Slots <= kKorgI30BankHeader);
static_assert(kKorgI3DirectoryAt + 6 * kKorgI3Slots == kKorgI3BankHeader);

// ---- Program files and the program image (two program files of the i30 size).
inline constexpr std::size_t kKorgI3ProgramFileBytes = 14255;
inline constexpr std::size_t kKorgI30ProgramFileBytes = 30480;
inline constexpr std::size_t kKorgProgramImageBytes = 60961;
inline constexpr std::size_t kKorgI3ProgramNamesAt = 88;     // 64 names of 10 bytes
inline constexpr std::size_t kKorgI3KitNamesAt = 728;        // the two kit programs' names
inline constexpr std::size_t kKorgI3ProgramsAt = 3431;       // 66 records
inline constexpr std::size_t kKorgI3ProgramBytes = 164;
inline constexpr std::size_t kKorgI30ProgramsAt = 48;        // 128 records
inline constexpr std::size_t kKorgI30ProgramBytes = 172;
inline constexpr std::size_t kKorgI30KitProgramsAt = 22064;  // 8 records
inline constexpr std::size_t kKorgI30KitsAt = 23440;         // 8 kits of 88 keys x 10 bytes
inline constexpr std::size_t kKorgUserKitTableSize = 7169;   // 8 kits x 896, the i1-i5 map in 0-255
inline constexpr std::size_t kKorgI3ArrangementBytes = 9056;
static_assert(kKorgI3ProgramsAt + 66 * kKorgI3ProgramBytes == kKorgI3ProgramFileBytes);
static_assert(kKorgI30ProgramsAt + 128 * kKorgI30ProgramBytes == kKorgI30KitProgramsAt);
static_assert(kKorgI30KitsAt + 8 * 880 == kKorgI30ProgramFileBytes);
static_assert(2 * kKorgI30ProgramFileBytes < kKorgProgramImageBytes);
static_assert(32 + 64 * 10 + 64 * 131 == kKorgI3ArrangementBytes);

// ---- ROM sound lists.
inline constexpr std::size_t kKorgI3ListEntries = 265;      // 0 to 264
inline constexpr std::size_t kKorgI30ListEntries = 577;     // 0 to 576
inline constexpr std::size_t kKorgPa80ListEntries = 921;    // 0 to 920
inline constexpr std::size_t kKorgPa80ListGroups = 20;

// ---- Korg drums to GS.
// i1-i5 kit 5, Korg notes 28 to 97.
inline constexpr std::array<std::uint8_t, 70> kI3Kit5Notes = {
    60, 61, 54, 68, 38, 67, 60, 77, 75, 77, 56, 76, 85, 64, 69, 62,   // 28-43
    70, 63, 69, 64, 62, 58, 63, 80, 87, 81, 73, 83, 74, 84, 83, 70,   // 44-59
    39, 39, 29, 30, 29, 71, 72, 63, 62, 63, 64, 78, 79, 31, 65, 65,   // 60-75
    66, 75, 65, 85, 62, 87, 27, 20, 21, 57, 59, 41, 41, 41, 41, 41,   // 76-91
    41, 41, 41, 41, 41, 41};                                          // 92-97
// i30-i50 kits 11 and 17 (and PA80 kit 65), notes 21 to 108.
inline constexpr std::array<std::uint8_t, 88> kKorgDrumTableT2 = {
    127, 80, 81, 34, 81, 56, 85, 85, 85, 85, 75, 56, 77, 76, 76, 41,   // 21-36
    36, 68, 67, 64, 62, 62, 62, 70, 64, 80, 81, 62, 62, 62, 54, 64,    // 37-52
    61, 61, 60, 66, 62, 66, 54, 33, 65, 33, 65, 65, 65, 54, 54, 54,    // 53-68
    54, 68, 77, 76, 56, 70, 56, 69, 82, 56, 82, 82, 82, 60, 60, 60,    // 69-84
    62, 62, 36, 87, 70, 70, 78, 74, 73, 73, 79, 75, 71, 72, 54, 54,    // 85-100
    54, 83, 84, 84, 81, 85, 33, 33};                                   // 101-108
// i30-i50 kit 12 (and PA80 kits 116, 117), notes 21 to 96.
inline constexpr std::array<std::uint8_t, 76> kKorgDrumTableT3 = {
    33, 34, 75, 76, 38, 85, 27, 44, 29, 30, 37, 62, 33, 33, 35, 36,   // 21-36
    37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 64,   // 37-52
    63, 54, 62, 56, 62, 69, 87, 86, 61, 86, 60, 66, 86, 61, 62, 60,   // 53-68
    61, 62, 62, 54, 60, 63, 62, 60, 54, 54, 54, 54, 61, 63, 54, 80,   // 69-84
    80, 80, 83, 87, 87, 64, 80, 54, 80, 83, 36, 85};                  // 85-96
// i30-i50 kit 31, notes 36 to 92.
inline constexpr std::array<std::uint8_t, 57> kKorgDrumTableT4 = {
    45, 48, 43, 43, 48, 48, 41, 41, 45, 45, 43, 45, 41, 50, 45, 50,   // 36-51
    83, 45, 45, 42, 42, 42, 46, 46, 46, 44, 44, 44, 44, 42, 42, 42,   // 52-67
    42, 44, 44, 44, 44, 42, 42, 46, 42, 46, 57, 57, 52, 52, 55, 55,   // 68-83
    49, 49, 53, 53, 59, 53, 51, 51, 59};                              // 84-92

// ---- Korg programs to GS: each cell a GS sound, GS bank x 128 + program.
constexpr std::uint16_t Gs(int program, int bank = 0) { return static_cast<std::uint16_t>(bank * 128 + program); }

// i1-i5 bank 1, programs 0 to 63.
inline constexpr std::array<std::uint16_t, 64> kI3Bank1ToGs = {
    Gs(3), Gs(5, 8), Gs(88), Gs(83), Gs(4), Gs(4, 8), Gs(4, 24), Gs(2), Gs(18), Gs(16, 8), Gs(18), Gs(17, 32),
    Gs(21), Gs(21, 8), Gs(15), Gs(24, 32),
    Gs(25, 9), Gs(27, 8), Gs(26), Gs(31, 8), Gs(26), Gs(28), Gs(27, 8), Gs(28, 8), Gs(27, 8), Gs(27, 8), Gs(27, 8),
    Gs(29), Gs(28), Gs(29), Gs(29), Gs(30, 8),
    Gs(32), Gs(38, 1), Gs(54), Gs(34), Gs(34), Gs(33), Gs(36), Gs(37), Gs(48, 8), Gs(51), Gs(48), Gs(52, 32),
    Gs(53), Gs(52), Gs(102, 1), Gs(103),
    Gs(71), Gs(71), Gs(66), Gs(61, 1), Gs(57, 1), Gs(56, 1), Gs(57, 1), Gs(61, 1), Gs(17, 32), Gs(38, 1), Gs(39, 8),
    Gs(60), Gs(63, 16), Gs(51), Gs(81), Gs(27, 8)};

// i30-i50 bank 1, programs 0 to 127 (table B1; the i40/i50 differ at kI40Bank1Changes).
inline constexpr std::array<std::uint16_t, 128> kI30Bank1ToGs = {
    Gs(0), Gs(3), Gs(0), Gs(2), Gs(4, 24), Gs(5, 8), Gs(6, 8), Gs(7), Gs(15), Gs(9), Gs(10), Gs(11), Gs(12), Gs(11),
    Gs(14, 8), Gs(15),
    Gs(18), Gs(17, 8), Gs(18, 1), Gs(18), Gs(19, 8), Gs(21), Gs(21), Gs(23), Gs(25, 9), Gs(25, 8), Gs(26), Gs(27, 8),
    Gs(28, 8), Gs(29), Gs(30), Gs(30),
    Gs(32), Gs(35), Gs(34), Gs(35), Gs(35), Gs(36), Gs(39), Gs(80), Gs(48, 8), Gs(41), Gs(42), Gs(43), Gs(44), Gs(52),
    Gs(26, 8), Gs(89),
    Gs(48), Gs(49), Gs(50), Gs(51), Gs(52), Gs(53), Gs(54), Gs(55), Gs(60, 1), Gs(57), Gs(58), Gs(59), Gs(60), Gs(61),
    Gs(62, 8), Gs(62, 16),
    Gs(65), Gs(66), Gs(66), Gs(66), Gs(68), Gs(69), Gs(69), Gs(70), Gs(82), Gs(73), Gs(73), Gs(77), Gs(76), Gs(77),
    Gs(78), Gs(79),
    Gs(81, 8), Gs(81), Gs(82), Gs(4, 24), Gs(84), Gs(85), Gs(86), Gs(81), Gs(95), Gs(89), Gs(100), Gs(94), Gs(92),
    Gs(93), Gs(94), Gs(95),
    Gs(96), Gs(81), Gs(100), Gs(102), Gs(95), Gs(8), Gs(63, 8), Gs(49), Gs(104), Gs(15), Gs(15), Gs(107), Gs(24, 8),
    Gs(106), Gs(25, 18), Gs(65),
    Gs(85), Gs(27, 8), Gs(34), Gs(67), Gs(2), Gs(24), Gs(5, 8), Gs(32), Gs(30), Gs(30), Gs(30), Gs(28), Gs(26),
    Gs(28), Gs(25), Gs(29, 8)};

// i30-i50 bank 2, programs 0 to 63 (table C1).
inline constexpr std::array<std::uint16_t, 64> kI30Bank2ToGs = {
    Gs(0), Gs(0), Gs(0), Gs(94), Gs(4, 8), Gs(4, 24), Gs(4, 16), Gs(0), Gs(17, 8), Gs(18), Gs(16, 1), Gs(17, 1),
    Gs(56), Gs(89), Gs(83), Gs(83),
    Gs(27, 8), Gs(25), Gs(25, 9), Gs(7), Gs(104), Gs(24), Gs(30), Gs(34), Gs(33), Gs(36), Gs(33), Gs(33), Gs(39, 8),
    Gs(39), Gs(38), Gs(36),
    Gs(73), Gs(73), Gs(61, 8), Gs(0), Gs(71), Gs(74), Gs(93), Gs(103), Gs(48), Gs(49), Gs(89), Gs(89), Gs(95),
    Gs(63, 8), Gs(49), Gs(48),
    Gs(40), Gs(54), Gs(52), Gs(53), Gs(53), Gs(48), Gs(75), Gs(81), Gs(125, 6), Gs(101), Gs(61), Gs(57, 1), Gs(65),
    Gs(60, 1), Gs(103), Gs(61)};

struct KorgTableChange {
    std::uint8_t program;
    std::uint16_t gs;
};
// Where the i40/i50 ("KORGM" banks) differ from tables B1 and C1.
inline constexpr std::array<KorgTableChange, 23> kI40Bank1Changes = {{
    {8, Gs(0)}, {9, Gs(4)}, {19, Gs(19, 16)}, {20, Gs(19)}, {45, Gs(45)}, {46, Gs(48)}, {47, Gs(47)},
    {112, Gs(124, 5)}, {113, Gs(113)}, {114, Gs(115)}, {115, Gs(115, 8)}, {116, Gs(115)}, {117, Gs(118, 9)},
    {118, Gs(119)}, {119, Gs(119)}, {120, Gs(126, 4)}, {121, Gs(126, 1)}, {122, Gs(116, 3)}, {123, Gs(123, 2)},
    {124, Gs(124, 1)}, {125, Gs(125, 6)}, {126, Gs(126)}, {127, Gs(127, 3)}}};
inline constexpr std::array<KorgTableChange, 9> kI40Bank2Changes = {{
    {31, Gs(38)}, {46, Gs(45)}, {48, Gs(54)}, {49, Gs(100)}, {56, Gs(125, 7)}, {58, Gs(126)}, {59, Gs(125, 8)},
    {60, Gs(95)}, {61, Gs(122)}}};

// ---- GS to the Korg i-series: the GS sounds that have a sound of their own in bank 1.
struct KorgSoundPair {
    std::uint16_t gs;      // GS bank x 128 + program
    std::uint16_t korg;    // Korg bank x 128 + program
};
inline constexpr std::array<KorgSoundPair, 13> kGsToI3 = {{
    {Gs(17, 1), 128 + 9}, {Gs(56, 1), 128 + 53}, {Gs(5, 8), 128 + 5}, {Gs(17, 8), 128 + 11}, {Gs(25, 8), 128 + 16},
    {Gs(27, 8), 128 + 26}, {Gs(28, 8), 128 + 22}, {Gs(48, 8), 128 + 40}, {Gs(16, 9), 128 + 8}, {Gs(31, 16), 128 + 19},
    {Gs(25, 18), 128 + 15}, {Gs(4, 24), 128 + 4}, {Gs(16, 32), 128 + 10}}};
inline constexpr std::array<KorgSoundPair, 10> kGsToI30 = {{
    {Gs(17, 1), 128 + 17}, {Gs(17, 8), 128 + 17}, {Gs(5, 8), 128 + 5}, {Gs(25, 8), 128 + 25}, {Gs(27, 8), 128 + 27},
    {Gs(28, 8), 128 + 28}, {Gs(48, 8), 128 + 44}, {Gs(31, 16), 46}, {Gs(25, 18), 128 + 110}, {Gs(4, 24), 128 + 9}}};

// ---- The header programs a layered Korg sound is split for (import of an i-series part).
struct KorgLayerRule {
    std::uint8_t model;
    std::uint16_t headerProgram;
    std::int8_t noteShift;      // semitones added to each note
    bool softer;                // velocity x 0.7
    std::uint8_t newProgram;
};
inline constexpr std::array<KorgLayerRule, 15> kKorgLayerRules = {{
    {11, 131, 0, true, 49},   {11, 164, 12, false, 28}, {11, 165, 12, false, 30}, {11, 176, -12, false, 71},
    {12, 174, 0, false, 46},  {12, 225, -15, false, 52}, {12, 229, 0, false, 52},  {12, 256, 0, true, 48},
    {12, 257, 0, false, 91},  {12, 263, 0, false, 11},   {12, 277, 0, false, 48},  {12, 279, 12, false, 30},
    {12, 282, 12, false, 28}, {12, 289, 0, false, 59},   {12, 291, 0, false, 75}}};

}  // namespace qv
