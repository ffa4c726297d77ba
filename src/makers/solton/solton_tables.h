// Offsets of the pattern file header and the fixed tables of the Solton and Ketron module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// Bytes of the header kept as the template of the next save.
inline constexpr std::size_t kSoltonHeaderBytes = 512;
// Rows of ComposerParaTable (0 to 512).
inline constexpr int kSoltonParaRows = 513;

// ---- MS 40/50 header
inline constexpr std::size_t kMs50DirectoryAt = 15;
inline constexpr std::size_t kMs50TempoAt = 27;
inline constexpr std::size_t kMs50SignatureAt = 28;
inline constexpr std::size_t kMs50MainBarsAt = 29;
inline constexpr std::size_t kMs50FillBarsAt = 30;
inline constexpr std::size_t kMs50IntroBarsAt = 31;
inline constexpr std::size_t kMs50EndingBarsAt = 33;
inline constexpr std::size_t kMs50MainSoundsAt = 35;
inline constexpr std::size_t kMs50VolumesAt = 55;    // tracks 1-4
inline constexpr std::size_t kMs50DrumVolumeAt = 65;
inline constexpr std::size_t kMs50ReverbAt = 66;     // nibbles 66-69
inline constexpr std::size_t kMs50FlagsAt = 72;
inline constexpr std::size_t kMs50KitAt = 73;
inline constexpr std::size_t kMs50CrashVelocityAt = 74;
inline constexpr std::size_t kMs50IntroSoundsAt = 75;
inline constexpr std::size_t kMs50EndingSoundsAt = 85;
inline constexpr std::size_t kMs50ChorusAt = 95;     // nibbles 95-96
inline constexpr std::size_t kMs50PanAt = 97;        // nibbles 97-98
inline constexpr std::size_t kMs50DataMarkAt = 101;
inline constexpr std::size_t kMs50DataAt = 103;

// ---- Ketron header
inline constexpr std::size_t kKetronSd1TempoCopyAt = 17;
inline constexpr std::size_t kKetronTempoAt = 23;
inline constexpr std::size_t kKetronSignatureAt = 24;
inline constexpr std::size_t kKetronDirectoryAt = 25;   // 8 entries of 5 bytes
inline constexpr std::size_t kKetronMainBarsAt = 70;
inline constexpr std::size_t kKetronFillBarsAt = 71;
inline constexpr std::size_t kKetronIntroBarsAt = 72;
inline constexpr std::size_t kKetronEndingBarsAt = 75;
inline constexpr std::size_t kKetronSoundsAt = 78;      // 10 records of 12 bytes
inline constexpr std::size_t kKetronVolumesAt = 198;
inline constexpr std::size_t kKetronReverbAt = 208;
inline constexpr std::size_t kKetronChorusAt = 217;
inline constexpr std::size_t kKetronPanAt = 225;
inline constexpr std::size_t kKetronCrashVelocityAt = 233;
inline constexpr std::size_t kKetronClassBitsAt = 237;
inline constexpr std::size_t kKetronFlagsAt = 238;
inline constexpr std::size_t kKetronSd1Fill5BarsAt = 323;
inline constexpr std::size_t kKetronSd1MarkAt = 324;
inline constexpr std::size_t kKetronX1DataAt = 263;
inline constexpr std::size_t kKetronXd9DataAt = 295;
inline constexpr std::size_t kKetronSd1BlockAt = 327;

// ---- MS 3/4/5 header
inline constexpr std::size_t kMs5TempoAt = 18;
inline constexpr std::size_t kMs5SignatureAt = 19;
inline constexpr std::size_t kMs5MainBarsAt = 21;
inline constexpr std::size_t kMs5IntroBarsAt = 22;
inline constexpr std::size_t kMs5EndingBarsAt = 23;
inline constexpr std::size_t kMs5IntroOffsetAt = 27;
inline constexpr std::size_t kMs5EndingOffsetAt = 30;
inline constexpr std::size_t kMs5ProgramsAt = 39;      // key tracks 1-4 (byte 38 + track)
inline constexpr std::size_t kMs5WordsAt = 47;
inline constexpr std::size_t kMs5DataAt = 79;

// File track of each style track (index = track within a chord group).
inline constexpr std::array<std::uint8_t, 5> kMs50FileTrackOfTrack = {4, 0, 1, 2, 3};
inline constexpr std::array<std::uint8_t, 8> kKetronFileTrackOfTrack = {1, 7, 0, 2, 3, 4, 5, 6};

// A Solton drum kit number as a Ketron kit program (cross-model load).
inline constexpr std::array<std::uint8_t, 12> kSoltonKitToKetron = {0, 8, 16, 24, 25, 32, 40, 48, 56, 64, 72, 0};

// Kit programs of the X1 sound list's drum entries 385 on.
inline constexpr std::array<std::uint8_t, 24> kX1KitPrograms = {0,  8,  9,   16,  24,  25,  27,  28,  29,  32,  40,  48,
                                                               56, 64, 65,  72,  120, 121, 122, 123, 124, 125, 126, 127};

// The pattern data holds a time as its step of 4 ticks in 12 bits: an event later than the
// last tick of step 4095 cannot be written.
inline constexpr std::int32_t kSoltonLastStep = 4095;
inline constexpr std::int32_t kSoltonLastCodedTick = kSoltonLastStep * 4 + 3;

// Sounds whose notes below 20 or above 94 do not sound (Ketron restricted key range).
inline constexpr std::uint8_t kKetronRestrictedLowKey = 20;
inline constexpr std::uint8_t kKetronRestrictedHighKey = 94;
inline bool IsKetronRestrictedSound(std::int32_t s) {
    return (s >= 24 && s <= 28) || (s >= 152 && s <= 159) || (s >= 224 && s <= 229) || s == 234 || s == 236 ||
           s == 237 || (s >= 1304 && s <= 1306) || (s >= 1308 && s <= 1311);
}
// Whether a note of the sound lies outside the keys the keyboard plays it on.
inline bool OutsideKetronKeyRange(std::int32_t sound, std::uint8_t note) {
    return IsKetronRestrictedSound(sound) && (note < kKetronRestrictedLowKey || note > kKetronRestrictedHighKey);
}


}  // namespace qv
