// The ROM sound lists of the Solton and Ketron models, their sound groups and the lookup of a
// sound in them; the SD1 live-kit table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_tables.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"
#include "convert/convert_state.h"

namespace qv {

namespace {

// Turns the ROM sound list of the destination model into an indexed table and finds sounds in it
// by number. The loader picks the file by DestinationModel, reads it into FileBuffer and hands the
// bytes to the parser, which splits them into lines and refills the shared SoundList,
// SoundGroupStarts and SoundGroupNames. Table lines carry program, bank and MSB as three-digit
// columns, which the parser writes itself or takes from the file, depending on the model. The
// lookup reads those columns back, so its result belongs to the list parsed last.
std::vector<std::string> SplitLines(std::span<const std::uint8_t> text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(text[i]);
        if (c == '\r') {
            lines.push_back(line);
            line.clear();
            // CR LF must count as one break: an extra empty line would take an index and shift
            // every later entry.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last break is still a line, but a final break adds no empty one.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The clamp keeps the result at exactly three digits, so the columns stay at offsets 0, 4 and 8.
std::string Three(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%03d", std::clamp(n, 0, 999));
    return b;
}

// A line too short for the whole column gives an empty string, which the lookup treats as no
// entry.
std::string Column(const std::string& line, std::size_t first) {
    return first + 3 <= line.size() ? line.substr(first, 3) : std::string();
}

}  // namespace

std::string SoltonRomSoundListName(std::uint8_t model) {
    switch (model) {
    case kSoltonMs5Model: return "rom_ms5.snd";
    case kSoltonMs50Model: return "rom_ms50.snd";
    case kKetronX1Model: return "rom_x1.snd";
    case kKetronSd1Model: return "rom_sd1.snd";
    default: return "rom_xd9.snd";
    }
}

void ParseSoltonRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model) {
    SoundList.assign(641, std::string());
    // The X1 counts with the MS models here: its file holds bare names, and a line's position
    // gives its numbers.
    const bool ketronList = model == kKetronSd1Model || model == kKetronXd9Model;
    const std::vector<std::string> lines = SplitLines(text);
    if (!ketronList) {
        SoundGroupStarts.assign(6, 0);
        SoundGroupNames = {"Bank 1 (GM)", "Bank 2 (Preset)", "Bank 3 (User)", "Drumkits"};
        std::size_t e = 0;
        int g = 0;
        for (const std::string& name : lines) {
            if (e >= SoundList.size()) break;
            // Line index 133 becomes 005-001-000 (program 5, bank 1), while the kits from 384 on
            // get bank 0 and MSB 127.
            const int bank = e < 256 ? static_cast<int>(e / 128) : 0;
            const int msb = e < 256 ? 0 : 127;
            int program = static_cast<int>(e % 128);
            if (e >= 384) {
                program = static_cast<int>(e - 384);
                // X1 kit programs have gaps: entry 386 is program 9, not 2. Kits beyond the table
                // get 0.
                if (model == kKetronX1Model) program = e - 384 < kX1KitPrograms.size() ? kX1KitPrograms[e - 384] : 0;
            }
            SoundList[e] = Three(program) + "-" + Three(bank) + "-" + Three(msb) + " " + name + " ";
            // Bank 3 has no lines in the file; it repeats the names of bank 1 at 256 to 383 under
            // bank number 2.
            if (e < 128) SoundList[256 + e] = Three(program) + "-002-000 " + name + " ";
            if ((e + 1) % 128 == 0) {
                // After entry 255 the index skips the block already filled by the copies: e goes
                // to 383, group 3 starts at 384, and the next line lands there.
                if (g == 1) {
                    SoundGroupStarts[2] = 256;
                    g = 2;
                    e += 128;
                }
                ++g;
                if (g < static_cast<int>(SoundGroupStarts.size())) SoundGroupStarts[static_cast<std::size_t>(g)] = static_cast<std::int16_t>(e + 1);
            }
            ++e;
        }
        // Closes the last group with the end of the list: 24 kits leave g at 3 and e at 408, so
        // start 4 becomes 408.
        if (static_cast<std::size_t>(g) + 1 < SoundGroupStarts.size()) SoundGroupStarts[static_cast<std::size_t>(g) + 1] = static_cast<std::int16_t>(e);
        return;
    }
    static constexpr std::array<const char*, 20> kKeys = {"000-000-000", "004-000-000", "008-000-000", "016-000-000",
                                                           "021-000-000", "024-000-000", "032-000-000", "040-000-000",
                                                           "052-000-000", "056-010-000", "064-000-000", "072-000-000",
                                                           "088-000-000", "080-000-000", "015-000-000", "120-000-000",
                                                           "000-000-127", "096-000-127", "016-013-127", "000-004-127"};
    const bool xd9 = model == kKetronXd9Model;
    SoundGroupStarts.assign(21, 0);
    SoundGroupNames = {"Piano", "ElPiano", "Chrom.", "Organ", "Accord", "Guitar", "Bass", "Strings", "Choir", "Brass",
                       "Sax", "Flute", "Pad", "Synth", "Ethnic", "Effect", "ROM Kits", xd9 ? "RAM Kits" : "User Kits",
                       xd9 ? "Live Drums" : "RAM Kits", xd9 ? "" : "Live Drums"};
    std::size_t e = 0;
    std::size_t g = 0;
    for (const std::string& line : lines) {
        if (e >= SoundList.size()) break;
        SoundList[e] = line + " ";
        // These lines already carry their numbers. A line containing one of the keys opens the
        // next group, so group starts follow the order of the file, not that of kKeys.
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            const char* key = k == 9 && xd9 ? "057-000-000" : kKeys[k];
            if (line.find(key) != std::string::npos && g < SoundGroupStarts.size()) SoundGroupStarts[g++] = static_cast<std::int16_t>(e);
        }
        ++e;
    }
    // The entry after the last group found holds the end of the list, which is why there are 21
    // starts for 20 keys.
    if (g < SoundGroupStarts.size()) SoundGroupStarts[g] = static_cast<std::int16_t>(e);
}

bool LoadSoltonRomSoundList(const std::string& folder) {
    const std::string name = SoltonRomSoundListName(DestinationModel);
    std::string path = FindFileNoCase(folder, name);
    if (path.empty()) path = folder + "/" + name;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        // Parsing empty text replaces the previous model's list with 641 empty entries, so no
        // lookup can match a stale sound.
        ParseSoltonRomSoundList({}, DestinationModel);
        if (QuitOnMissingList) QuitOnMissingList();
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    ParseSoltonRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes), DestinationModel);
    return true;
}

// The key is MSB * 16384 + bank * 128 + program: 261 splits into program 5, bank 2, MSB 0 and
// matches 005-002-000. The first matching line wins; -1 means none.
std::int32_t FindSoltonSoundIndex(std::int32_t key) {
    const int program = key % 128;
    const int bank = (key / 128) % 128;
    const int msb = key / 16384;
    for (std::size_t i = 0; i < SoundList.size(); ++i) {
        const std::string& line = SoundList[i];
        const std::string a = Column(line, 0);
        const std::string b = Column(line, 4);
        const std::string c = Column(line, 8);
        if (a.empty() || b.empty() || c.empty()) continue;
        if (std::atoi(a.c_str()) == program && std::atoi(b.c_str()) == bank && std::atoi(c.c_str()) == msb)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace qv
