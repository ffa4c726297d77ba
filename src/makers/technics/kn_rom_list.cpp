// The ROM sound list of a KN destination: one sound per line, program in columns 1-3, bank
// in columns 5-7, the name from column 9; and the sound groups of the model.
#include <algorithm>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Group g covers the lines from its own start up to, but not including, start g + 1. The assert
// demands one start more than names, so the last group has an end too.
template <std::size_t N, std::size_t M>
void SetGroups(const std::array<std::string_view, N>& names, const std::array<std::int16_t, M>& starts) {
    static_assert(M == N + 1);
    SoundGroupNames.assign(names.begin(), names.end());
    SoundGroupStarts.assign(starts.begin(), starts.end());
}

// The number in columns first to first + 2 (counted from 1): leading blanks, then digits.
std::int32_t ListColumn(const std::string& line, std::size_t first) {
    std::size_t i = first - 1;
    // For first = 5 the columns are indices 4 to 6. A line that ends before them leaves nothing to
    // read, and the result is 0.
    const std::size_t end = std::min(first + 2, line.size());
    while (i < end && line[i] == ' ') ++i;
    std::int32_t value = 0;
    for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
    return value;
}

}  // namespace

std::string TechnicsRomSoundListName(std::uint8_t model) { return "Rom_" + std::to_string(model) + "000.SND"; }

void ParseTechnicsRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model) {
    // The list keeps its full length however short the text is: lines the text lacks stay empty
    // strings, and lines past the limit are dropped.
    SoundList.assign(kKnSoundListEntries, std::string());
    SoundGroupStarts.assign(kKnSoundGroupEntries, 0);
    std::size_t n = 0;
    std::size_t s = 0;
    while (s < text.size() && n < kKnSoundListEntries) {
        std::size_t p = s;
        while (p < text.size() && text[p] != '\r') ++p;
        SoundList[n++] = std::string(text.begin() + static_cast<std::ptrdiff_t>(s), text.begin() + static_cast<std::ptrdiff_t>(p));
        // Steps over the carriage return and the byte after it. A last line without a return
        // leaves s past the end, which stops the loop.
        s = p + 2;
    }
    if (model == kKn3000) SoundList[316] = SoundList[276];
    switch (model) {
    case kKn1000: SetGroups(kKn1000GroupNames, kKn1000GroupStarts); break;
    case kKn2000: SetGroups(kKn2000GroupNames, kKn2000GroupStarts); break;
    // The KN3000 shares the group names of the KN2000 but has its own starts, so both tables must
    // keep matching lengths.
    case kKn3000: SetGroups(kKn2000GroupNames, kKn3000GroupStarts); break;
    case kKn5000: SetGroups(kKn5000GroupNames, kKn5000GroupStarts); break;
    default: break;
    }
}

bool LoadTechnicsRomSoundList(const std::string& folder) {
    const std::string name = TechnicsRomSoundListName(DestinationModel);
    std::string path = FindFileNoCase(folder, name);
    // When the search finds nothing, the plain path goes to the loader, and a missing file ends in
    // the error branch below.
    if (path.empty()) path = folder + "/" + name;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + folder + "/ROM_" + std::to_string(DestinationModel) +
                 "000.SND konnte nicht geladen werden!");
        if (QuitOnMissingList) QuitOnMissingList();
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    ParseTechnicsRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes), DestinationModel);
    return true;
}

std::int32_t TechnicsDrumKitLine(int kit) {
    for (std::size_t g = 0; g < SoundGroupNames.size() && g + 1 < SoundGroupStarts.size(); ++g) {
        if (SoundGroupNames[g] != "Drumkits") continue;
        const std::int32_t line = SoundGroupStarts[g] + kit;
        return kit >= 0 && line < SoundGroupStarts[g + 1] && static_cast<std::size_t>(line) < SoundList.size() ? line : -1;
    }
    return -1;
}

// The reverse of TechnicsDrumKitLine; a line outside the Drumkits group gives -1.
int TechnicsDrumKitOfLine(std::int32_t line) {
    for (std::size_t g = 0; g < SoundGroupNames.size() && g + 1 < SoundGroupStarts.size(); ++g)
        if (SoundGroupNames[g] == "Drumkits" && line >= SoundGroupStarts[g] && line < SoundGroupStarts[g + 1])
            return line - SoundGroupStarts[g];
    return -1;
}

// The low byte is the program and the next byte the bank: 261 is program 5, bank 1. The first line
// with both numbers wins.
std::int32_t FindTechnicsSoundIndex(std::int32_t sound) {
    const std::int32_t program = sound & 255;
    const std::int32_t bank = (sound >> 8) & 255;
    // A drum track's sound is its kit, 240 + the kit number: the list names it in its
    // drum-kit group.
    if (program >= kTechnicsFirstKitCode) return TechnicsDrumKitLine(program - kTechnicsFirstKitCode);
    for (std::size_t i = 0; i < SoundList.size(); ++i) {
        const std::string& line = SoundList[i];
        if (ListColumn(line, 1) == program && ListColumn(line, 5) == bank) return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace qv
