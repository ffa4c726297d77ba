// The Wersi ROM sound lists, the Open Art System sound codes and the sound maps between GS
// and the Wersi sounds.
#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "makers/wersi/wersi.h"
#include "makers/wersi/wersi_tables.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Builds the shared SoundList for the chosen Wersi model and translates sound, kit and drum note
// numbers between GS and the Wersi numbering. Loading reads the list file, and parsing turns it
// into text entries with three-digit number fields at fixed positions, plus the group names and
// starts. The Open Art System lookups and FindWersiSoundIndex read those fields back through
// WersiListColumn, so they depend on a list having been parsed first. The remaining GS and Pegasus
// maps work from constant tables and need no list.
std::string Digits3(int value) {
    char text[8];
    // The clamp guarantees exactly three digits, on which the fixed column positions of the list
    // entries depend.
    std::snprintf(text, sizeof text, "%03d", std::clamp(value, 0, 999));
    return text;
}

void SetPegasusGroups() {
    SoundGroupNames = {"ROM 0",  "ROM 1",       "USER 2",       "USER 3", "ROM KITS", "USER KITS",
                       "ROM GOLD GT", "USER GOLD GT", "BASIC", "CUSTOM", "MEM.CARD"};
    // Holds one more start than there are names: the final 881 is the end of the last group, so a
    // group's size is the next start minus its own.
    SoundGroupStarts = {0, 128, 256, 384, 512, 518, 524, 626, 677, 779, 830, 881};
}

void SetOasGroups() {
    static const std::array<const char*, 16> kFamilies = {
        "Piano", "Chromatic Perc", "Organ", "Guitar", "Bass", "Strings", "Ensemble", "Brass",
        "Reed", "Pipe", "Synth Lead", "Synth Pad", "Synth SFX", "Ethnic", "Percussive", "Effects"};
    SoundGroupNames.clear();
    for (const char* f : kFamilies) SoundGroupNames.emplace_back(f);
    SoundGroupNames.emplace_back("Drumkits");
    SoundGroupNames.emplace_back("XG Drawbars");
    for (const char* f : kFamilies) SoundGroupNames.emplace_back(f);
    SoundGroupNames.emplace_back("Drumkits");
    // The first set runs from 0 to 602, with its kits from 554. The second has 16 families of 8
    // sounds from 603 (603 + 128 = 731), followed by kits 731 to 739. The lookups below repeat
    // these limits as plain numbers, so they must change together.
    SoundGroupStarts = {0,   39,  60,  74,  118, 169, 181, 231, 274, 288, 298, 347, 380, 442, 465, 497, 554, 574,
                        603, 611, 619, 627, 635, 643, 651, 659, 667, 675, 683, 691, 699, 707, 715, 723, 731, 740};
}

// The program and bank a Pegasus entry stands for. The first four groups are the banks 0 to 3
// of 128 sounds each; from the kits on every group is a bank of its own (ROM KITS bank 4,
// USER KITS 5, ROM GOLD GT 6, ... MEM.CARD 10) whose sounds count from program 0, as the
// keyboard and the kit map (Orchestra kit = program 4 of bank 5) number them.
std::pair<int, int> PegasusEntryNumbers(int index) {
    static constexpr std::array<int, 8> kBankStarts = {512, 518, 524, 626, 677, 779, 830, 881};
    for (std::size_t g = 0; g + 1 < kBankStarts.size(); ++g)
        if (index >= kBankStarts[g] && index < kBankStarts[g + 1])
            return {index - kBankStarts[g], 4 + static_cast<int>(g)};
    return {index % 128, index / 128};
}

// The generated name of a Pegasus entry the file does not reach; empty for groups without one.
std::string GeneratedPegasusName(int index) {
    const int p = index % 128;
    if (index >= 384 && index <= 511) return Digits3(p) + "-003 User 3-" + Digits3(p + 1);
    if (index >= 512 && index <= 523) {
        const int bank = index < 518 ? 4 : 5;
        // Both kit groups have six entries, so the number restarts at 518: entry 519 becomes
        // "001-005 Drumset 2".
        return Digits3(p % 6) + "-" + Digits3(bank) + " Drumset " + std::to_string((index - 512) % 6 + 1);
    }
    if (index >= 626 && index <= 676) return Digits3(index - 626) + "-007 " + " User GG-" + Digits3(index - 626 + 1);
    if (index >= 779 && index <= 829) return Digits3(index - 779) + "-009 " + " Custom-" + Digits3(index - 779 + 1);
    if (index >= 830 && index <= 880) return Digits3(index - 830) + "-010 " + " Mem.Card-" + Digits3(index - 830 + 1);
    return {};
}

std::int32_t OasColumn(std::int32_t entry, std::size_t first) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= SoundList.size()) return -1;
    return WersiListColumn(SoundList[static_cast<std::size_t>(entry)], first);
}

// SoundList is sized by kWersiSoundListEntries for either model, so its length alone does not tell
// where the Open Art System entries end.
std::int32_t OasEntries() { return std::min<std::int32_t>(static_cast<std::int32_t>(SoundList.size()), kOasListEntries); }

void NotFound(std::int32_t value) { ShowMessage(1, "Sound not found! " + std::to_string(value), 0, MessageArg(), "okay"); }

}  // namespace

// Reads the three characters starting at the 1-based position first. In "005-002 Name", position 1
// gives 5 and position 5 gives 2. Leading blanks are skipped, while a short entry, an all-blank
// field or any other character, including a blank after a digit, gives -1.
std::int32_t WersiListColumn(const std::string& entry, std::size_t first) {
    if (first == 0 || entry.size() < first + 2) return -1;
    std::int32_t value = 0;
    bool digit = false;
    for (std::size_t i = first - 1; i < first + 2; ++i) {
        const char c = entry[i];
        if (c == ' ' && !digit) continue;
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        digit = true;
    }
    return digit ? value : -1;
}

std::int32_t ParseWersiRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model) {
    const bool oas = model == kOasModel;
    SoundList.assign(kWersiSoundListEntries, std::string());
    // Generated names go in first, so that lines from the file replace them and entries the file
    // does not reach still have a name.
    if (!oas)
        for (int i = 384; i <= 880; ++i) SoundList[static_cast<std::size_t>(i)] = GeneratedPegasusName(i);
    std::size_t index = 0;
    std::int32_t lines = 0;
    std::size_t a = 0;
    const std::size_t limit = oas ? kOasListEntries : kWersiSoundListEntries;
    while (a < text.size()) {
        std::size_t cr = a;
        while (cr < text.size() && text[cr] != 13) ++cr;
        std::string line(text.begin() + static_cast<std::ptrdiff_t>(a), text.begin() + static_cast<std::ptrdiff_t>(cr));
        // Steps over the carriage return and the one character after it, so lines must end in a
        // two-byte break. A last line without one ends the loop.
        a = cr + 2;
        if (index >= limit) {
            LogError("Sound list of " + std::string(oas ? "rom_oas.snd" : "rom_peg.snd") + ": lines past entry " +
                     std::to_string(limit - 1) + " are left out");
            break;
        }
        ++lines;
        if (oas) {
            SoundList[index] = line + " ";
        } else {
            // The numbers come from the entry's position and not from the file, whose Pegasus
            // lines supply just the name.
            const auto [program, bank] = PegasusEntryNumbers(static_cast<int>(index));
            std::string entry = Digits3(program) + "-" + Digits3(bank) + " ";
            // A name longer than 15 characters is dropped, not cut. With the 8-character number
            // prefix, 15 fills the fixed width of 23 exactly.
            entry += line.size() <= 15 ? line : std::string();
            entry.resize(23, ' ');
            SoundList[index] = entry;
            if (index < 128) {
                std::string user = entry;
                // Position 6 is the last bank digit, so "005-000" becomes "005-002". The first 128
                // sounds thus also fill entries 256 to 383, which the file does not supply.
                user[6] = '2';
                SoundList[index + 256] = user;
            }
        }
        ++index;
        if (!oas && index == 256) index = 384;
        // Passes over 626 to 676, which keep their generated user names.
        if (!oas && index == 626) index = 677;
    }
    if (oas) SetOasGroups();
    else SetPegasusGroups();
    return lines;
}

bool LoadWersiRomSoundList(const std::string& folder) {
    const std::string name = DestinationModel == kOasModel ? "rom_oas.snd" : "rom_peg.snd";
    std::string path = FindFileNoCase(folder, name);
    // Gives the load attempt and the error text a full path even when the search found nothing.
    if (path.empty()) path = folder + "/" + name;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        // Parsing empty text still sets the list size, the groups and, for Pegasus, the generated
        // names, so nothing from an earlier model remains.
        ParseWersiRomSoundList({}, DestinationModel);
        if (QuitOnMissingList) QuitOnMissingList();
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    // Takes the smaller of the reported size and the buffer, so the span cannot reach past the
    // data held.
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    ParseWersiRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes), DestinationModel);
    return true;
}

std::int32_t FindOasSoundIndex(std::int32_t& key, std::uint8_t mode) {
    const std::int32_t from = mode == 0 ? 0 : 603;
    // Mode 0 searches the first set and any other mode the second, cut to the entries present.
    // With an empty list the upper limit is -1 and the loop does not run.
    const std::int32_t to = std::min<std::int32_t>(mode == 0 ? 602 : 739, OasEntries() - 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The key packs three bytes: 0x7F0005 is MSB 127, LSB 0, program 5. They are compared with
        // list columns 9, 5 and 1; the LSB counts in mode 0 only.
        const std::int32_t msb = key / 65536;
        const std::int32_t lsb = (key / 256) & 255;
        const std::int32_t program = key & 255;
        for (std::int32_t i = from; i <= to; ++i) {
            if (OasColumn(i, 9) != msb || OasColumn(i, 1) != program) continue;
            if (mode == 0 && OasColumn(i, 5) != lsb) continue;
            return i;
        }
        if (msb != 127 || key == 0x7F0000) break;
        // An unknown sound with MSB 127 is retried once as program 0 of that MSB. Since key is a
        // reference, the caller sees the replacement.
        key = 0x7F0000;
    }
    NotFound(key);
    // A sound the set lacks (a GS fret noise in the Wersi set) takes the set's first sound:
    // the Wersi set's starts behind the XG one.
    return std::max<std::int32_t>(from, 0);
}

std::int32_t MapOasSoundCodeToIndex(std::int32_t code, std::uint8_t track, std::uint8_t mode) {
    const bool drum = track <= 1;
    if (code >= 3513 && code <= 3640) {
        // Codes 3513 to 3640 become entries 603 to 730. Mode 0 needs a sound of the first set
        // instead, so the entry's program number goes into the search further down.
        const std::int32_t index = code - 2910;
        if (mode != 0) return index;
        code = OasColumn(index, 1);
    } else if (code >= 3896 && code <= 3937) {
        std::int32_t index = 0;
        if (code == 3896 || code == 3897 || code == 3936 || code == 3937) index = 731;
        for (std::size_t k = 1; k < wersi::kOasKitCodes.size(); ++k)
            if (wersi::kOasKitCodes[k] == code) index = 731 + static_cast<std::int32_t>(k);
        if (mode != 0) return index;
        code = OasColumn(index, 1);
    } else if (code > 2000) {
        // Undoes the offsets of MapOasSoundIndexToCode, where entry 570 is code 2571 but entry 571
        // is code 2600.
        const std::int32_t b = code - (code >= 2600 ? 2029 : 2001);
        if (b > (mode == 0 ? 602 : 739) || b < 0) {
            LogError("Invalid Sound number " + std::to_string(code) + " in File: " + CurrentFileName);
            return 603 * (mode == 0 ? 0 : 1);
        }
        if (mode == 0) return b;
        // The first set's kits 554 to 571 are folded onto the nine kits of the second set, so
        // several share a target: 554, 555 and 556 all give 731.
        if (b >= 554 && b <= 571) {
            if (b <= 556) return 731;
            if (b <= 558) return 732;
            if (b <= 560) return 733;
            if (b == 561) return 734;
            if (b <= 566) return 735;
            if (b <= 568) return 736;
            if (b == 569) return 737;
            if (b == 570) return 738;
            return 739;
        }
        const std::int32_t program = OasColumn(b, 1);
        // Melodic sounds keep their program number: program 24 becomes entry 627. An unreadable
        // column gives -1 and is raised to 0, the first sound of the set.
        return 603 + std::max<std::int32_t>(program, 0);
    }
    const std::int32_t from = mode == 0 ? 0 : 603;
    const std::int32_t to = std::min<std::int32_t>(mode == 0 ? 602 : 739, OasEntries() - 1);
    std::int32_t found = -1;
    for (int attempt = 0; attempt < 2 && found < 0; ++attempt) {
        for (std::int32_t i = from; i <= to; ++i) {
            // Column 9 above 125 marks a kit. Without this test a drum track could be given a
            // melodic sound with the same program number, and the reverse.
            const bool kit = OasColumn(i, 9) > 125;
            if (kit == drum && OasColumn(i, 1) == code) {
                found = i;
                break;
            }
        }
        // Small drum codes are direct kit positions and override any match from the search, as the
        // counterpart to index - 554 in MapOasSoundIndexToCode.
        if (mode == 0 && drum && code >= 0 && code < 20) found = 554 + code;
        if (found >= 0 || !drum) break;
        // Drum tracks get a second try with the code rounded down to a multiple of 8, for example
        // 27 to 24. Melodic tracks have already left the loop.
        code &= 0xF8;
    }
    if (found < 0) {
        NotFound(code);
        return 0;
    }
    return found;
}

std::int32_t MapOasSoundIndexToCode(std::int32_t index, std::uint8_t track, std::uint8_t mode) {
    if (track <= 1) {
        // An entry below the first kit is no kit, so a drum track gets a fixed kit code instead;
        // this also keeps the table index below from going negative.
        if (index < (mode == 0 ? 554 : 731)) return mode == 0 ? 0 : 3897;
        if (mode == 0) return index - 554;
        if (index >= 740) return 0;
        return wersi::kOasKitCodes[static_cast<std::size_t>(index - 731)];
    }
    if (mode == 0) return index + (index > 570 ? 2029 : 2001);
    return index + 2910;
}

void GiveOasTracksTheirDefaultSound(std::uint8_t mode) {
    // Prevents a division by zero in the modulo that finds the drum tracks.
    if (TracksPerChord <= 0) return;
    const std::int32_t firstSound = mode == 0 ? 0 : 603;
    const std::int32_t firstKit = mode == 0 ? 554 : 731;
    for (int p = 0; p <= StyleHeaders.LastPart(); ++p)
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
            if (!StyleHeaders.Contains(p, slot)) continue;
            TrackHeader& h = StyleHeaders(p, slot);
            if (h.EventCount < 2) continue;
            const bool drums = slot % TracksPerChord <= 1;
            // A track without a program change keeps the conversion's sound 0 in the bank the
            // header held before (the template's or the previous style's): on a drum track
            // that is no kit, and the file keeps the first kit for it; in the Wersi set the
            // first places of the list are no sound of the set.
            const bool unset = h.Sound < 0 || h.BankSelectMsb < 0;
            const std::int32_t index = unset ? -1 : h.BankSelectMsb * 128 + (h.Sound & 127);
            // Checks the lower limit only: any entry from the set's first sound, or first kit on a
            // drum track, is kept.
            if (!unset && index >= (drums ? firstKit : firstSound)) continue;
            const std::int32_t given = drums ? firstKit : firstSound;
            // The header stores the list position split into 7-bit parts: 731 becomes sound 91 in
            // bank 5, and 5 * 128 + 91 gives 731 again.
            h.Sound = given & 127;
            h.BankSelectMsb = static_cast<std::int16_t>(given / 128);
        }
}

// Turns bank * 128 + program into a list position, which differs from bank 4 upward: in the
// Pegasus list 644 is program 4 of bank 5 and is found at entry 522. The first match wins, and -1
// means none.
std::int32_t FindWersiSoundIndex(std::int32_t sound) {
    if (sound < 0 || sound / 128 > 255) return -1;
    const std::int32_t p = sound & 127;
    const std::int32_t b = sound / 128;
    for (std::size_t i = 0; i < SoundList.size(); ++i)
        if (WersiListColumn(SoundList[i], 1) == p && WersiListColumn(SoundList[i], 5) == b) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t MapGmSoundToWersi(std::int32_t sound, std::int16_t& transposition) {
    const std::int32_t p = sound & 127;
    const std::int32_t b = (sound & 0xFFFF) / 128;
    static constexpr std::array<std::uint8_t, 40> kUp = {7,  11, 13, 15, 24, 25, 26, 27, 28, 32, 33, 34, 35, 36,
                                                         37, 38, 39, 46, 53, 58, 59, 60, 64, 65, 66, 67, 68, 69,
                                                         70, 71, 95, 98, 99, 101, 104, 105, 0, 0, 0, 0};
    transposition = 0;
    // Stops after the 36 real entries, because the zeros that pad the array would otherwise
    // transpose program 0.
    for (std::size_t i = 0; i < 36; ++i)
        if (kUp[i] == p) transposition = 12;
    if (p == 4 && b == 24) transposition = 12;
    if (p == 8 || p == 9 || p == 72 || p == 74 || p == 78) transposition = -12;
    if (p == 47) transposition = 24;
    // Exact program and bank pairs come first; any other bank falls back to the bank 0 sound of
    // the same program. The transposition set above applies in both cases.
    for (std::size_t i = 0; i < wersi::kGsVariationsToWersiRows; ++i) {
        const auto& row = wersi::kGsVariationsToWersi[i];
        if (row.program == p && row.bank == b) return row.sound;
    }
    return wersi::kGsBank0ToWersi[static_cast<std::size_t>(p)];
}

std::int32_t MapGsSoundToOas(std::int32_t sound) {
    const std::int32_t p = sound & 127;
    const std::int32_t b = (sound & 0xFFFF) / 128;
    for (const auto& row : wersi::kGsToOas)
        if (row.gsBank == b && row.gsProgram == p) return row.msb * 16384 + row.lsb * 128 + row.program;
    return p;
}

std::int32_t MapWersiSoundToGm(std::int32_t& sound, std::int16_t& shift) {
    // Entries 256 to 383 mirror the first 128 sounds, so they share their mapping and octave
    // shift. The reduced number is written back to the caller.
    if (sound >= 256 && sound <= 383) sound -= 256;
    const std::int32_t s = sound;
    shift = 0;
    const auto in = [s](std::initializer_list<std::pair<int, int>> ranges) {
        for (const auto& [a, b] : ranges)
            if (s >= a && s <= b) return true;
        return false;
    };
    if (in({{6, 6}, {13, 15}, {18, 18}, {30, 30}, {35, 48}, {53, 55}, {60, 71}, {73, 87}, {98, 98}, {104, 104},
            {163, 166}, {168, 169}, {181, 181}, {183, 188}, {193, 194}, {196, 199}, {202, 202}, {207, 209},
            {211, 211}, {237, 239}, {241, 241}}))
        shift = -12;
    else if (in({{23, 23}, {25, 25}, {27, 27}, {107, 107}, {121, 121}, {212, 212}, {217, 218}, {222, 222},
                 {224, 225}, {227, 228}}))
        shift = 12;
    // Keeps the table index in range. Sounds outside 0 to 255 give their program number alone, for
    // example 516 gives 4.
    if (s < 0 || s > 255) return s & 127;
    return wersi::kWersiToGs[static_cast<std::size_t>(s)];
}

std::int32_t MapWersiKitToGs(std::int32_t kit) {
    switch (kit) {
    case 1: return 16;
    case 2: return 24;
    case 3: return 25;
    case 4: return 32;
    // Kits 2 and 5 share GS kit 24, so the way back through MapGsKitToWersi reaches kit 2 only.
    case 5: return 24;
    default: return 0;
    }
}

std::uint8_t MapWersiDrumNote(std::int32_t kit, std::uint8_t note) {
    if (note < 86 || note > 96) return note;
    static constexpr std::array<std::uint8_t, 11> kStandard = {79, 78, 85, 36, 72, 31, 78, 38, 79, 39, 40};
    static constexpr std::array<std::uint8_t, 11> kOther = {28, 56, 85, 29, 30, 31, 83, 27, 83, 36, 29};
    const bool standard = kit == 0 || kit == 40 || kit == 48;
    // Notes 86 to 96 index the eleven entries: note 89 is entry 3 and becomes 36 with kits 0, 40
    // and 48, or 29 with any other.
    return (standard ? kStandard : kOther)[static_cast<std::size_t>(note - 86)];
}

std::int32_t MapGsKitToWersi(std::int32_t kit) {
    switch (kit) {
    case 16: return 513;
    case 24: return 514;
    case 25: return 515;
    case 32: return 516;
    // Results are bank * 128 + program: 513 is program 1 of bank 4, while 644 is program 4 of bank
    // 5.
    case 48: return 644;
    case 56: return 645;
    default: return 512;
    }
}

std::uint8_t MapGsDrumNoteToWersi(std::uint8_t note, std::int32_t kit) {
    if (kit >= 48) return note;
    switch (note) {
    case 27: case 28: return 93;
    // Moves three neighbouring notes up together, 29 to 89 and 31 to 91. Several notes share a
    // target, such as 31 and 33 on 91, so the mapping cannot be reversed.
    case 29: case 30: case 31: return static_cast<std::uint8_t>(note + 60);
    case 32: return 85;
    case 33: return 91;
    case 34: return 81;
    // These notes change for kit 40 alone; with the other kits below 48 they pass through
    // unchanged.
    case 38: case 39: return kit == 40 ? 93 : note;
    case 40: return kit == 40 ? 96 : note;
    case 52: return 57;
    case 86: return 47;
    case 87: return 41;
    default: return note;
    }
}

}  // namespace qv
