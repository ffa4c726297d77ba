// Memory sounds replaced by the presets they are built on, and whether a style track holds
// events.
#include "makers/technics/kn_sound_table.h"

#include "makers/technics/technics.h"
#include "model/buffers.h"

namespace qv {

// Replaces the number of a Technics memory sound by a preset number, and tells whether a style
// track holds events. The mapping finds the sound's record, reads a preset and a variation from it
// and turns the pair into a number through one switch, for a few presets by the destination model.
// Some presets also leave a kit number in MemorySoundKitHint, which outlives the call: the first
// kit noted stays until the hint is set back to 0, so it must be cleared before a new group of
// sounds is mapped.
std::uint8_t MemorySoundKitHint = 0;
std::array<std::uint8_t, kKnSoundMemoryTailBytes> KnSoundMemoryTail{};

namespace {

// The 80-byte parameter record of memory sound n: in the sound memory image, or in the
// import's copy of the sound memory file; one byte further on in a KN5000 file.
constexpr std::size_t kRecordInImage = 6134;
constexpr std::size_t kRecordInImportCopy = 294;
constexpr std::size_t kRecordBytes = 80;

// An offset past the end reads as 0, so a record wholly outside the data has neither flag bit set
// and ends as preset 0, variation 0, which gives sound 124.
std::uint8_t RecordByte(std::size_t at, bool useImportCopy) {
    if (useImportCopy) return at < KnSoundMemoryTail.size() ? KnSoundMemoryTail[at] : 0;
    return at < SoundMemoryBuffer.size() ? SoundMemoryBuffer[at] : 0;
}

// Preset 96 on a KN1000: variation x 0.8 + 1 to the nearest integer.
constexpr std::array<std::uint8_t, 8> kKn1000Preset96 = {1, 2, 3, 3, 4, 5, 6, 7};

void Hint(std::uint8_t kit) {
    if (MemorySoundKitHint == 0) MemorySoundKitHint = kit;
}

}  // namespace

std::uint8_t MapTechnicsMemorySound(std::uint8_t& sound, std::uint16_t flags, bool useImportCopy) {
    // Sound 2 has its record at 6134 + 160 = 6294 in the image and at 294 + 160 = 454 in the
    // import copy, one more for a KN5000 file. The place is worked out before the switch
    // overwrites sound.
    const std::size_t record = (useImportCopy ? kRecordInImportCopy : kRecordInImage) + kRecordBytes * sound +
                               (FileModel == kKn5000 ? 1 : 0);
    const auto at = [&](std::size_t offset) { return RecordByte(record + offset, useImportCopy); };
    std::uint8_t preset = 0;
    std::uint8_t variation = 0;
    // Two parts of the record, 44 bytes apart, are read alike: bit 0 of the first byte tells
    // whether the part counts, and preset and variation follow 4 and 5 bytes on. The first part
    // wins when both bits are set.
    if ((at(13) & 1) != 0) {
        preset = at(17);
        variation = at(18) & 7;
    } else if ((at(57) & 1) != 0) {
        preset = at(61);
        variation = at(62) & 7;
    }
    const std::uint8_t d = DestinationModel;
    const auto set = [&sound](int value) { sound = static_cast<std::uint8_t>(value); };
    switch (preset) {
    case 0: set(variation == 0 ? 124 : 64); break;
    case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 10: case 11: set(36); break;
    case 3: case 4: case 12: set(85); break;
    case 13: case 14: case 22: case 25: set(38); break;
    case 17: set(38); Hint(14); break;
    case 18: set(38); Hint(7); break;
    case 19: case 24: set(38); Hint(11); break;
    case 20: set(38); Hint(9); break;
    case 21: set(38); Hint(10); break;
    case 23: set(38); Hint(8); break;
    case 15: set(86); Hint(1); break;
    case 16: case 26: set(86); Hint(6); break;
    case 27: case 28: case 88: case 91: set(31); break;
    // Nonzero flags keep this preset and preset 30 from leaving kit 5; the sound number is
    // replaced either way.
    case 29:
        set(variation == 1 ? 86 : 83);
        if (flags == 0) Hint(5);
        break;
    case 30:
        set(84);
        if (flags == 0) Hint(5);
        break;
    case 31: case 32: case 33: set(47); break;
    case 34: case 36: case 40: case 42: set(43); break;
    case 35: case 37: case 41: set(41); break;
    case 38: set(46); break;
    case 39: set(44); break;
    case 43: case 44: case 45: set(48); break;
    case 46: case 47: set(50); break;
    case 48: case 74: set(58); break;
    case 49: set(94); break;
    case 50: set(93); break;
    case 51: set(51); break;
    case 52: set(24); break;
    case 53: set(30); break;
    case 54: set(87); break;
    case 55: case 56: set(52); break;
    case 57: set(26); break;
    case 58: set(22); break;
    case 59: set(62); break;
    case 60: case 69: case 87: set(120); break;
    case 61: set(60); break;
    case 62: set(29); break;
    case 63: set(107 + variation); break;
    case 64: set(60 + variation); break;
    case 65: set(59); break;
    // Variations 5 to 7 match no branch and keep the memory sound number; preset 67 does the same
    // for 6 and 7.
    case 66:
        if (variation == 0) set(92);
        else if (variation == 1) set(91);
        else if (variation <= 3) set(90);
        else if (variation == 4) set(89);
        break;
    case 67:
        if (variation <= 1) set(80 + variation);
        else if (variation == 2 || variation == 5) set(57);
        else if (variation == 3) set(55);
        else if (variation == 4) set(53);
        break;
    case 68: set(99 + variation); break;
    case 70: set(95); break;
    case 71: set(79 - variation); break;
    case 72: set(76 + variation); break;
    case 73: set(69); break;
    case 75: set(98); break;
    case 76: set(96); break;
    case 77: set(112); break;
    case 78: set(63); break;
    case 79: set(59 + variation); break;
    case 80: set(74); break;
    case 81: set(111); break;
    case 82: set(116); break;
    case 83: set(126); break;
    case 84: set(67); break;
    case 85: set(68); break;
    case 86: case 90: set(118 + variation); break;
    case 89: set(variation == 0 ? 120 : 31); break;
    case 92: set(65); break;
    case 93: set(IsOlderKn(d) ? 27 : 69); break;
    case 94: set(d == kKn1000 ? 16 : 30); break;
    case 95: set(d == kKn1000 ? 14 : 31); break;
    // The mask above keeps the variation in 0-7, inside the eight-entry table. Variation 3 gives 3
    // x 0.8 + 1 = 3.4, so 3.
    case 96: set(d == kKn1000 ? kKn1000Preset96[variation] : 112); break;
    case 97: set(96); break;
    case 98: set(91); break;
    case 99: set(77); break;
    case 100: set(81); break;
    default: break;  // 101 and above keep the memory sound number
    }
    return sound;
}

bool StyleTrackHasEvents(std::uint8_t part, std::uint8_t slot) {
    // The end marker is counted too, so a count of 1 means an empty track. Contains comes first so
    // that the header is read only for a pair it accepts.
    return StyleHeaders.Contains(part, slot) && StyleHeaders(part, slot).EventCount > 1;
}

}  // namespace qv
