// The ROM sound list of a GEM destination, the sound lookups and the sound-number table
// between the GEM models.
#include <algorithm>
#include <string>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "common/error_log.h"
#include "convert/convert_state.h"
#include "makers/gem/gem.h"
#include "state/yamaha_state.h"
#include "makers/gem/gem_tables.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Keeps the sound list of a GEM model in SoundList, one text line per sound, and looks up sound
// numbers in it. Loading picks the file by DestinationModel, reads it into FileBuffer and has the
// parser split it into lines and group starts; the lookups then search those shared lines. A sound
// number is bank * 128 + program, both counted from 0, while the list and the conversion table
// count both from 1. The conversion between models needs no loaded list.
constexpr std::size_t kListEntries = 1601;
constexpr std::size_t kWriterLines = 1047;

const std::array<const char*, 16> kGroupNames = {"Piano",  "Chrom.", "Organ",  "Guitar",  "Bass",      "Strings",
                                                 "Ensemb", "Brass",  "Reed",   "Pipe",    "Syn Ld.",   "Syn Pad",
                                                 "Synth SFX", "Ethnic", "Perc.", "SFX"};

void SetGroupNames() { SoundGroupNames.assign(kGroupNames.begin(), kGroupNames.end()); }

std::int32_t FindLine(std::int32_t sound, std::size_t limit) {
    // Sound 261 is 2 * 128 + 5, so it is searched as program 6, bank 3.
    if (sound < 0 || sound / 128 > 255) return -1;
    const std::int32_t program = sound % 128 + 1;
    const std::int32_t bank = sound / 128 + 1;
    const std::size_t n = std::min(limit, SoundList.size());
    for (std::size_t i = 0; i < n; ++i)
        if (GemColumn(SoundList[i], 1) == program && GemColumn(SoundList[i], 5) == bank) return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace

std::string GemRomSoundListName(std::uint8_t model) {
    switch (model) {
    case kGemWk2Model: return "wk2_rom.snd";
    case kGemWk4Model: return "wk4_rom.snd";
    case kGemWk8Model: return "wk8_rom.snd";
    default: return "genesys.snd";
    }
}

// Reads a number from the three characters starting at the 1-based column first, behind leading
// blanks. A line too short for the column, or no digit there, gives 0.
std::int32_t GemColumn(const std::string& line, std::size_t first) {
    if (first == 0) return 0;
    std::size_t i = first - 1;
    const std::size_t end = std::min(first + 2, line.size());
    while (i < end && line[i] == ' ') ++i;
    std::int32_t value = 0;
    for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
    return value;
}

void ParseGemRomSoundList(std::span<const std::uint8_t> text) {
    SoundList.assign(kListEntries, std::string());
    SoundGroupStarts.assign(17, 0);
    const std::size_t n = text.size();
    std::size_t p = 0;
    std::size_t i = 0;
    int counter = -1;
    while (p < n && i < kListEntries) {
        const std::size_t s = p;
        while (p < n && text[p] != '\r') ++p;
        SoundList[i].assign(text.begin() + static_cast<std::ptrdiff_t>(s), text.begin() + static_cast<std::ptrdiff_t>(p));
        // Programs 1 to 8 are family 0, 9 to 16 family 1. A line without a number also gives 0, as
        // (0 - 1) / 8 rounds toward zero.
        const int family = (GemColumn(SoundList[i], 1) - 1) / 8;
        // A family that is not the current group's opens the next group (at most sixteen).
        if (family != (counter & 15) && counter < 15) {
            ++counter;
            SoundGroupStarts[static_cast<std::size_t>(counter)] = static_cast<std::int16_t>(i);
        }
        // Steps over the CR and the LF behind it.
        p += 2;
        ++i;
    }
    // One more start closes the last group at the line count. The counter stops at 15, so index 16
    // is the highest and 17 entries are enough.
    SoundGroupStarts[static_cast<std::size_t>(counter + 1)] = static_cast<std::int16_t>(i);
    SetGroupNames();
}

bool LoadGemRomSoundList(const std::string& folder) {
    const std::string name = GemRomSoundListName(DestinationModel);
    std::string path = FindFileNoCase(folder, name);
    if (path.empty()) path = folder + "/" + name;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        if (QuitOnMissingList) QuitOnMissingList();
        // The group names are set even without a list, so they do not depend on the load.
        SetGroupNames();
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    ParseGemRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes));
    return true;
}

std::int32_t FindGemSoundIndex(std::int32_t sound) { return FindLine(sound, kListEntries); }

std::int32_t FindGemSoundLine(std::int32_t sound) { return std::max(FindLine(sound, kWriterLines), 0); }

std::int32_t MapGemSoundNumber(std::int32_t sound) {
    const std::int32_t program = (sound & 127) + 1;
    // Sound 130 is looked up as program 3, bank 2; a pair without a row keeps its number.
    const std::int32_t bank = ((sound / 128) + 1) & 255;
    for (const GemSoundRow& row : kGemSoundConversionTable)
        if (row.sourceProgram == program && row.sourceBank == bank) return (row.targetBank - 1) * 128 + row.targetProgram - 1;
    return sound;
}

}  // namespace qv
