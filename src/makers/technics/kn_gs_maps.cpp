// The GS-to-KN number maps: a GS drum kit, a GS drum note and a GS sound, each to what the
// KN destination plays for it. Style conversions into KN and the sequencer's songs use them.
#include "makers/technics/kn_gs_maps.h"

#include <algorithm>
#include <array>

#include "common/sound_lists.h"
#include "convert/convert_state.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/track_clean.h"
#include "state/program_state.h"

namespace qv {

namespace {

// GS notes 27 to 87.
constexpr std::array<std::uint8_t, 61> kCommonNotes = {
    68, 68, 90, 91, 47, 92, 47, 107, 36, 36, 47, 38, 69, 40, 95, 48,
    42, 94, 41, 50, 43, 45, 51, 103, 52, 51, 52, 74, 51, 59, 51, 76,
    52, 90, 89, 88, 55, 53, 100, 99, 64, 62, 58, 96, 112, 113, 77, 76,
    67, 117, 115, 79, 78, 108, 107, 98, 74, 29, 67, 109, 110,
};

// GS notes 27 to 87.
constexpr std::array<std::uint8_t, 61> kOrchestraNotes = {
    49, 48, 50, 28, 47, 126, 127, 57, 36, 36, 47, 38, 55, 32, 65, 66,
    67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 53, 24, 115, 51, 58,
    25, 117, 116, 117, 116, 115, 117, 117, 117, 115, 53, 53, 112, 113, 111, 111,
    117, 117, 115, 117, 115, 108, 57, 53, 53, 29, 55, 109, 110,
};

// GS notes 39 to 84.
constexpr std::array<std::uint8_t, 46> kSfxNotes = {
    25, 25, 51, 43, 54, 38, 126, 56, 36, 101, 101, 25, 41, 87, 50, 51,
    102, 25, 25, 48, 102, 100, 51, 68, 102, 50, 62, 60, 101, 102, 66, 62,
    62, 100, 100, 100, 60, 29, 102, 108, 68, 60, 96, 66, 68, 49,
};

// Note `first` reads entry 0; a note outside the map gives 0. The sign is tested before the cast,
// since a negative index would become a huge size.
std::uint8_t FromMap(const std::uint8_t* map, std::size_t size, int first, std::uint8_t note) {
    const int index = note - first;
    return index >= 0 && static_cast<std::size_t>(index) < size ? map[index] : 0;
}

}  // namespace

// The KN1000 is only ever given kits 0 to 3, so the GS kits that have a kit of their own on other
// models (16, 25, 40, 48, 56) go to one of those. A program not listed gets the standard kit 0.
std::uint8_t MapGsKitToKn(std::uint8_t kit) {
    const bool kn1000 = DestinationModel == kKn1000;
    switch (kit) {
    case 8: return 3;
    case 16: return kn1000 ? 0 : 7;
    case 24: return 2;
    case 25: return kn1000 ? 2 : 11;
    case 32: return 1;
    case 40: return kn1000 ? 1 : 5;
    case 48: return kn1000 ? 1 : 12;
    case 56: return kn1000 ? 0 : 13;
    default: return 0;
    }
}

std::uint8_t MapGsDrumNoteToKn(std::uint8_t note, std::int16_t kit) {
    // The maps start at 27, or at 39 for kit 56; lower notes pass unchanged here, because FromMap
    // would turn them into 0.
    if (note < (kit == 56 ? 39 : 27)) return note;
    const auto common = [note] { return FromMap(kCommonNotes.data(), kCommonNotes.size(), 27, note); };
    switch (kit) {
    case 16:
        // MapGsKitToKn puts this kit on the KN1000's kit 0, so notes 36 and 38 are moved to the
        // keys kit 24 also uses for them. Other models take the common map, where 36 stays 36.
        if (DestinationModel == kKn1000 && note == 36) return 42;
        if (DestinationModel == kKn1000 && note == 38) return 39;
        return common();
    case 24:
        switch (note) {
        case 36: return 42;
        case 38: case 40: return 39;
        case 41: return 44;
        case 43: return 42;
        case 45: return 33;
        case 47: return 34;
        case 48: case 50: return 35;
        default: return common();
        }
    case 32:
        return note == 35 || note == 36 ? 85 : common();
    case 40:
        switch (note) {
        case 35: case 36: return 85;
        case 38: return 84;
        case 39: return 86;
        case 40: return 83;
        default: return common();
        }
    case 48:
        // The KN1000 plays this kit on its kit 1, so the orchestra map is not used: notes 41 to 53
        // all become key 85 and lose their separate pitches. On the other models the map spreads
        // them over 65 to 77.
        if (DestinationModel == kKn1000) {
            if (note == 39) return 67;
            if (note >= 41 && note <= 53) return 85;
            if (note == 57 || note == 59) return 87;
            return common();
        }
        return FromMap(kOrchestraNotes.data(), kOrchestraNotes.size(), 27, note);
    case 56:
        return FromMap(kSfxNotes.data(), kSfxNotes.size(), 39, note);
    default:
        return common();
    }
}

std::int32_t MapGmSoundToKn(std::int32_t sound, std::int16_t& transpose) {
    transpose = 0;
    // The table counts programs from 1: sound 24 * 128 + 24 = 3096 is program 25 of bank 24.
    const int program = (sound & 127) + 1;
    int bank = (sound / 128) & 255;
    // The first pass wants the exact bank, the second takes bank 0 of the same program. A
    // transpose set in the first pass survives into the second, so program 25 of bank 24 keeps its
    // +12 even when only bank 0 has a row.
    for (int pass = 0; pass < 2; ++pass, bank = 0) {
        if ((program >= 17 && program <= 19) || program == 48) transpose = -12;
        else if (program == 25 && bank == 24) transpose = 12;
        for (std::size_t r = 0; r + 3 < GsToKn3000Prgs.size(); r += 4) {
            // A 255 in the program column ends the table before its full size.
            if (GsToKn3000Prgs[r] == 255) break;
            if (GsToKn3000Prgs[r] != program || GsToKn3000Prgs[r + 1] != bank) continue;
            const std::uint8_t low = GsToKn3000Prgs[r + 2];
            const std::uint8_t high = GsToKn3000Prgs[r + 3];
            // The table's own form is already the KN3000's: its high byte goes out unchanged.
            if (DestinationModel == kKn3000) return high * 256 + low;
            // The table names a KN3000 sound; the sound table gives the destination's own.
            std::int32_t v = (high >> 4) * 256 + low;
            const std::int32_t other = TranslateTechnicsSound(v, kKn3000, DestinationModel);
            // Moves the bank from bits 8-11 up to bits 12-15: 0x0205 becomes 0x2005. The caller's
            // division by 256 then yields 0x20, the bank x 16 that length-low holds.
            return (other & 255) + (other & 0xFF00) * 16;
        }
    }
    // Transpose may still be -12 or 12 here, as it is set before the rows are searched.
    return 0;
}

}  // namespace qv
