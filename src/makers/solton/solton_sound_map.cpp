// Sound, kit and drum-note maps between the Solton and Ketron keyboards and General MIDI/GS,
// in both directions.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/sound_lists.h"
#include "convert/parameter_texts.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_sound_map.h"
#include "makers/solton/solton_sound_tables.h"
#include "makers/solton/solton_tables.h"
#include "state/program_state.h"

namespace qv {

using namespace solton_tables;

// Translates sound, kit and drum-note numbers between keyboards through tables and switches; the
// functions do not call one another, so the caller picks the one that fits the source or
// destination model. A sound number carries its bank in steps of 128 and its program in the
// remainder, and octave shifts or replacement notes come back through reference parameters beside
// the result. Bank warnings and the answer about unknown kits are kept in flags outside the
// functions, so what a call shows, and for unknown kits what it returns, can depend on earlier
// calls.
std::int16_t MapSoltonSoundToGm(std::int16_t& sound, std::int16_t& octaveShift, std::int16_t& replacementNote) {
    octaveShift = 0;
    replacementNote = -1;
    const std::int32_t s = sound;
    // The second modulo keeps the table index within 0 to 127 even for a negative sound, where %
    // alone gives a negative remainder.
    const std::int32_t program = ((s % 128) + 128) % 128;
    std::int32_t entry = 0;
    if ((s >= 0 && s <= 127) || (s >= 256 && s <= 383)) {
        switch (program) {
        case 6: case 16: case 22: case 46: case 70: case 80: case 85: octaveShift = 12; break;
        case 8: case 9: case 12: case 69: case 71: case 83: case 98: octaveShift = -12; break;
        // The shift counts semitones and need not be a whole octave.
        case 113: octaveShift = 11; break;
        case 115: case 116: octaveShift = -10; break;
        case 120: case 121: replacementNote = 74; break;
        case 122: replacementNote = 93; break;
        case 123: case 124: replacementNote = 79; break;
        case 125: replacementNote = 91; break;
        case 126: replacementNote = 86; break;
        case 127: replacementNote = 82; break;
        default: break;
        }
        entry = kSoltonA[static_cast<std::size_t>(program)];
    } else if ((s >= 128 && s <= 255) || (s >= 384 && s <= 511)) {
        switch (program) {
        case 8: case 9: case 12: octaveShift = 12; break;
        case 13: case 16: case 22: case 80: octaveShift = -12; break;
        case 110: replacementNote = 56; break;
        case 113: case 114: case 115: octaveShift = 10; break;
        case 119: octaveShift = -11; break;
        default: break;
        }
        entry = kSoltonB[static_cast<std::size_t>(program)];
    }
    // Entries are one-based. Sound 133 has bit 7 set and returns kSoltonB[5] - 1, while sound 5
    // returns kSoltonA[5] - 1 + 128. A sound outside 0 to 511 keeps entry 0.
    return static_cast<std::int16_t>((s & 0x80) == 0 ? entry - 1 + 128 : entry - 1);
}

std::int32_t MapKetronSoundToGm(std::int32_t sound, std::int16_t& octaveShift) {
    octaveShift = 0;
    // The mask makes a negative number positive: -1 becomes 65535, which the walk below treats as
    // bank 511, program 127.
    std::int32_t s = sound & 0xFFFF;
    if (SourceModel == kKetronX1Model) {
        if (s >= 256 && s <= 383) {
            // The message appears only while the flag is clear; the sound is mapped either way,
            // with 256 to 383 folding onto table entries 0 to 127.
            if (!SoltonBankWarningShown) {
                ShowMessage(48, MessageTexts[51]);
                SoltonBankWarningShown = true;
            }
        } else if (s == 59) {
            octaveShift = 12;
        }
        return kKetronT0[static_cast<std::size_t>(s & 0xFF)] - 1;
    }
    // Bank 2 refers to other sounds; every pass lowers the bank, so the walk ends.
    for (int guard = 0; s >= 256 && guard < 8; ++guard) {
        const std::int32_t bank = s / 128;
        const std::int32_t program = s % 128;
        if (bank == 2) {
            // Sound 337 is bank 2, program 81. The shift set here stays in force while the walk
            // goes on with the sound the table names, unless a later step replaces it.
            if (program == 81) octaveShift = -12;
            s = kKetronT1[static_cast<std::size_t>(program)];
        } else if (bank == 10) {
            if (program >= 105) return 0;
            if (program == 72) octaveShift = 12;
            // This table's values are returned as they stand, without the subtraction of 1 used
            // for kKetronT0.
            return kKetronT2[static_cast<std::size_t>(program)];
        } else {
            LogError("Invalid Sound Bank in " + CurrentFileName + " , Bank:" + std::to_string(bank) + " Prog: " +
                     std::to_string(program));
            // An unknown bank is logged and dropped, so 389 (bank 3, program 5) goes on as sound 5
            // and ends the loop.
            s = program;
        }
    }
    return kKetronT0[static_cast<std::size_t>(s & 0xFF)] - 1;
}

// Kits 0 to 126 are grouped by range, with single numbers from 99 up joined to a group; numbers in
// no group give 0. Bank 4, from 512 to 639, is looked up in the live table. Anything else,
// including 127 and negative numbers, leads to the question, whose answer decides between 0 and
// 255.
std::int32_t MapKetronKitToGs(std::int32_t s) {
    if (s >= 0 && s < 127) {
        if (s <= 15) return 0;
        if ((s >= 16 && s <= 23) || s == 99) return 16;
        if (s == 24 || s == 100 || s == 117 || s == 121) return 24;
        if ((s >= 25 && s <= 31) || (s >= 101 && s <= 104)) return 25;
        if ((s >= 32 && s <= 39) || s == 105) return 32;
        if (s == 40 || s == 106) return 40;
        if (s == 48 || s == 107) return 48;
        return 0;
    }
    if (s / 128 == 4) {
        // The table has lines 0 to 82: live kits past line 82 have no kit of their own.
        const std::size_t line = static_cast<std::size_t>(s % 128) + 1;
        if (line >= Sd1LiveSounds[1].size()) return 0;
        return std::clamp(std::atoi(Sd1LiveSounds[1][line].c_str()), 0, 255) & 0xFF;
    }
    // This has to come before the flag is read below, so that a newly started conversion is
    // noticed first.
    if (KetronKitConversion != ConversionsStarted) ClearKetronKitQuestion();
    if (!KetronKitWarningShown) {
        const std::int16_t answer = ShowMessage(48, MessageTexts[180], 2, MessageTexts[181]);
        // The answer is kept, so while the flag stays set further unknown kits get the same result
        // without a question or a log entry.
        KetronKitRejected = answer == 2;
        LogError("Invalid Drumkit in " + CurrentFileName + " , Bank:" + std::to_string(s / 128) + " Prog: " +
                 std::to_string(s % 128));
        KetronKitWarningShown = true;
    }
    return KetronKitRejected ? 255 : 0;
}

// The kit is the Ketron number, not the GS kit it maps to, because numbers below 127 take the
// fixed note list and the others the live table.
std::int32_t MapKetronDrumNoteToGs(std::int32_t note, std::int32_t kit) {
    if (kit < 127) {
        switch (note) {
        case 24: return 49;
        case 25: return 38;
        case 26: return 85;
        case 83: return 82;
        case 84: return 31;
        case 86: return 54;
        case 87: return 37;
        case 88: return 38;
        case 89: return 40;
        case 90: return 38;
        case 91: return 46;
        case 92: return 42;
        case 93: return 44;
        case 94: return 46;
        case 95: return 52;
        case 96: return 52;
        default: return note;
        }
    }
    // Live kits: the line whose first field ends in the note number; the kit's field lists
    // up to three drum names joined by "+". Kits past the table's fields have no notes.
    const std::size_t field = static_cast<std::size_t>(kit % 128) + 1;
    if (field >= Sd1LiveSounds.size()) return 0;
    for (std::size_t line = 0; line <= 80 && line < Sd1LiveSounds[0].size(); ++line) {
        const std::string& name = Sd1LiveSounds[0][line];
        if (name.size() < 3) continue;
        // The note number is right-aligned in three characters, so a name ending in " 36" stands
        // for note 36.
        const std::string digits = name.substr(name.size() - 3);
        // A letter among the three rejects the line: atoi would read "C36" as 0 and match it to
        // note 0.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c == ' ' || (c >= '0' && c <= '9'); })) continue;
        if (std::atoi(digits.c_str()) != note) continue;
        return ParseDrumNames(Sd1LiveSounds[field][line]);
    }
    return 0;
}

// Works like the X1 branch of MapKetronSoundToGm but has its own warning flag, and its table
// values are returned without subtracting 1. Only sound 59 itself is shifted; 315, which reads the
// same table entry, is not.
std::int32_t MapMs50SoundToGm(std::int32_t sound, std::int16_t& octaveShift) {
    octaveShift = 0;
    if (sound >= 256 && sound <= 383) {
        if (!Ms50UserBankWarningShown) {
            ShowMessage(48, MessageTexts[51]);
            Ms50UserBankWarningShown = true;
        }
    } else if (sound == 59) {
        octaveShift = 12;
    }
    return kMs50ToGs[static_cast<std::size_t>(sound & 0xFF)];
}

std::uint8_t MapMs50KitToGs(std::int32_t kit) {
    switch (kit) {
    case 2: return 16;
    case 3: return 24;
    case 4: return 25;
    case 6: return 40;
    case 7: return 48;
    default: return 0;
    }
}

// Several notes share a target, such as 88 and 90, which both give 38, so the map cannot simply be
// reversed. Notes from 83 up match the fixed list in MapKetronDrumNoteToGs, but the low ones
// differ: 24 gives 41 here and 49 there.
std::uint8_t MapMs50DrumNoteToGs(std::uint8_t note) {
    static constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 22> kNotes = {
        {{24, 41}, {25, 43}, {26, 45}, {27, 47}, {28, 48}, {29, 50}, {30, 49}, {31, 70}, {32, 82}, {83, 82}, {84, 31},
         {86, 54}, {87, 37}, {88, 38}, {89, 40}, {90, 38}, {91, 46}, {92, 42}, {93, 44}, {94, 46}, {95, 52}, {96, 52}}};
    for (const auto& [from, to] : kNotes)
        if (from == note) return to;
    return note;
}

// The tests build on each other in rising order, so each range starts where the previous one
// ended: kit 30 fails the test for 24 and gives 4. Moving a line changes the ranges.
std::int32_t MapGsKitToMs50(std::int32_t kit) {
    if (kit <= 15) return 1;
    if (kit <= 23) return 2;
    if (kit == 24) return 3;
    if (kit <= 31) return 4;
    if (kit <= 39) return 1;
    if (kit <= 47) return 6;
    if (kit <= 55) return 7;
    return 1;
}

// Kit 56 and those above it are settled before the model is looked at. Below that, only the X1 has
// its kits regrouped: kit 5 gives 8 there and stays 5 on other models.
std::int32_t MapGsKitToKetron(std::int32_t kit, std::uint8_t model) {
    if (kit == 56) return 56;
    if (kit >= 57) return 0;
    if (model != kKetronX1Model) return kit;
    if (kit <= 7) return 8;
    if (kit <= 15) return 9;
    if (kit <= 23) return 16;
    // At this point only 24 to 32 are left to pass unchanged; 33 to 39 fall back to 32 on the next
    // line.
    if (kit <= 32) return kit;
    if (kit <= 39) return 32;
    if (kit <= 47) return 40;
    return 48;
}

// The kit is compared with exact numbers, not ranges, so kit 17 does not get the treatment of kit
// 16. Notes without a case pass unchanged.
std::uint8_t MapGsDrumNoteToSolton(std::uint8_t note, std::int32_t kit) {
    switch (note) {
    case 1: return 90;
    case 27: return kit == 48 ? 42 : 73;
    case 28:
    case 31: return 87;
    case 29:
    case 30: return static_cast<std::uint8_t>(note + 1);
    case 32: return 85;
    case 36: return kit == 0 || kit == 16 || kit == 40 ? 35 : 36;
    case 38: return kit == 16 ? 88 : 38;
    case 40: return kit == 24 ? 88 : 40;
    case 41:
    case 43:
    case 45:
    case 47:
    case 48:
    case 50: return kit == 24 ? static_cast<std::uint8_t>((note - 41) / 2 + 24) : note;
    case 52: return kit == 24 ? 95 : kit == 25 ? 49 : 52;
    case 83: return 86;
    case 84: return 58;
    case 86: return 48;
    case 87: return 43;
    case 127: return 90;
    default: return note;
    }
}

// Special keys come first, then the rows, then the bare program number. The two reference
// parameters are written only on some of these paths and otherwise keep the caller's values, so
// the caller must set them beforehand.
std::int32_t MapGsSoundToSolton(std::int32_t key, std::uint8_t track, bool ketron, std::int16_t& octaveShift,
                                std::int16_t& fixedNote) {
    struct Row {
        std::int32_t key;
        std::int16_t ms50;
        std::int16_t ketron;
        // Added only for a Ketron: key 81 gives sound 209 on both families, but is shifted by -12
        // only there.
        std::int8_t ketronShift;
        // Added for both families, as for key 114 with its shift of 12.
        std::int8_t bothShift;
    };
    static constexpr std::array<Row, 47> kRows = {{
        {17, 145, 145, -12, 0},   {51, 179, 179, 0, 0},     {64, 65, 65, 0, 0},       {73, 201, 201, 0, 0},
        {74, 79, 79, 0, 0},       {77, 79, 79, 0, 0},       {81, 209, 209, -12, 0},   {83, 82, 82, 0, 0},
        {85, 101, 85, 0, 0},      {87, 39, 39, 0, 0},       {88, 99, 99, 0, 0},       {89, 207, 207, 0, 0},
        {90, 211, 211, 0, 0},     {91, 180, 91, 0, 0},      {92, 101, 101, 0, 0},     {99, 226, 99, 0, 0},
        {101, 92, 92, 0, 0},      {114, 114, 114, 0, 12},   {117, 245, 117, 0, 0},    {145, 145, 145, -12, 0},
        {250, 254, 254, 0, 0},    {254, 253, 253, 0, 0},    {382, 253, 253, 0, 0},    {506, 254, 254, 0, 0},
        {1029, 134, 134, 0, 0},   {1038, 142, 142, 0, 0},   {1041, 145, 145, -12, 0}, {1048, 236, 236, 0, 0},
        {1049, 158, 158, 0, 0},   {1050, 232, 232, 0, 0},   {1051, 230, 230, 0, 0},   {1062, 167, 167, 0, 0},
        {1063, 166, 166, 0, 0},   {1072, 172, 172, 0, 0},   {1074, 51, 51, 0, 0},     {1086, 63, 63, 0, 0},
        {1090, 64, 64, 0, 0},     {1104, 213, 213, -12, 0}, {1166, 136, 136, -12, 0}, {2067, 147, 147, 0, 0},
        {2079, 46, 46, 0, 12},    {2110, 63, 63, 0, 0},     {2329, 233, 233, 0, 0},   {3096, 46, 46, 0, 12},
        {4112, 144, 144, 0, 0},   {4120, 152, 152, 0, 0},   {45, 45, 45, 0, 0},
    }};
    // Only track 1 gets 46 for this key, a choice the rows cannot express because they do not know
    // the track.
    if (key == 45) return track == 1 ? 46 : 45;
    // The one key that sets a fixed note; octaveShift is left as it was.
    if (key == 378) {
        fixedNote = ketron ? 60 : 95;
        return ketron ? 254 : 255;
    }
    for (const Row& r : kRows) {
        if (r.key != key) continue;
        // A matching row overwrites the caller's shift even when its sum is 0.
        octaveShift = static_cast<std::int16_t>(r.bothShift + (ketron ? r.ketronShift : 0));
        return ketron ? r.ketron : r.ms50;
    }
    // Without a row the bank is lost: key 1030 is 8 * 128 + 6 and returns 6.
    return ((key % 128) + 128) % 128;
}

}  // namespace qv
