// The ROM sound list of the selected Kawai instrument, the sound key lookup and the
// sound-number text of the style editor.
#include <algorithm>
#include <string>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "common/sound_lists.h"
#include "state/program_state.h"
#include "makers/kawai/kawai.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Turns the text of a ROM sound list into SoundList and its groups, then translates between list
// positions and sound numbers. LoadKawaiRomSoundList chooses the file and passes its bytes to
// ParseKawaiRomSoundList, which keeps each line as fixed-width text. The lookups and the formatter
// read their numbers out of that text through KawaiColumn, so a list must be parsed before a
// search can find its sounds.
constexpr std::size_t kZ1000ListEntries = 212;
constexpr std::size_t kCpListEntries = 741;
constexpr std::size_t kGroupEntries = 21;

std::string WithoutStars(std::string text) {
    for (std::size_t at = text.find("***"); at != std::string::npos; at = text.find("***")) text.erase(at, 3);
    return TrimBlanks(text);
}

}  // namespace

// Reads a number of up to three digits whose field starts at the 1-based position first. In "  5
// 121", position 1 gives 5 and position 5 gives 121. A blank field, or one past the end of the
// line, gives 0, the same as a written 0.
std::int32_t KawaiColumn(const std::string& line, std::size_t first) {
    if (first == 0) return 0;
    std::size_t i = first - 1;
    const std::size_t end = std::min(first + 2, line.size());
    while (i < end && line[i] == ' ') ++i;
    std::int32_t value = 0;
    for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
    return value;
}

std::string KawaiRomSoundListName(std::uint8_t model, const std::string& deviceName) {
    if (model != kKawaiCpModel) return "rom_z1.snd";
    if (deviceName.find("205") != std::string::npos) return "rom_205.snd";
    // The order of the tests matters: "CP180, 170/150 V2" also contains "150" and must be caught
    // here first.
    if (deviceName.find("180") != std::string::npos) return "rom_180.snd";
    if (deviceName.find("150") != std::string::npos) return "rom_150.snd";
    return "rom_110.snd";
}

void ParseKawaiRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model) {
    const std::size_t width = static_cast<std::size_t>(SoundNameLength) + 12;
    SoundList.assign(model == kKawaiCpModel ? kCpListEntries : kZ1000ListEntries, std::string());
    SoundGroupStarts.assign(kGroupEntries, 0);
    SoundGroupNames.assign(kGroupEntries, std::string());
    std::size_t sound = 0;
    std::size_t group = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR ends a line and an LF right after it is skipped; text behind the last CR is not
        // stored.
        if (text[i] != '\r') continue;
        std::string line(text.begin() + static_cast<std::ptrdiff_t>(lineStart), text.begin() + static_cast<std::ptrdiff_t>(i));
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lineStart = i + 1;
        // Lines past the list's size are not kept.
        if (sound >= SoundList.size()) break;
        std::string entry = line.substr(0, std::min(line.size(), width));
        entry.resize(width, ' ');
        SoundList[sound] = entry;
        // A group heading does not advance sound, so the next line overwrites it in SoundList and
        // the group starts at its first real sound. Heading, two sounds, heading, one sound gives
        // the starts 0 and 2, and the closing entry below 3.
        if (line.find("***") != std::string::npos) {
            if (group < kGroupEntries) {
                SoundGroupStarts[group] = static_cast<std::int16_t>(sound);
                SoundGroupNames[group] = WithoutStars(line);
                ++group;
            }
        } else {
            ++sound;
        }
    }
    // The entry after the last group marks where that group ends, if there is room for it.
    if (group < kGroupEntries) SoundGroupStarts[group] = static_cast<std::int16_t>(std::min(sound, SoundList.size()));
}

bool LoadKawaiRomSoundList(const std::string& folder) {
    const std::string name = KawaiRomSoundListName(DestinationModel, KawaiDeviceName);
    std::string path = FindFileNoCase(folder, name);
    // The composed path gives the error log a full name when the search found nothing.
    if (path.empty()) path = folder + "/" + name;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        if (QuitOnMissingList) QuitOnMissingList();
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    ParseKawaiRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes), DestinationModel);
    return true;
}

// Splits key into program (bits 0-6), bank (bits 7-14) and msb (the bits above), and returns the
// first matching line or -1. 15493 is program 5, bank 121, msb 0. A negative key is searched as 0.
std::int32_t FindKawaiSoundIndex(std::int32_t key, bool msbColumn, bool msbInBankColumn) {
    const std::int64_t k = key < 0 ? 0 : key;
    const std::int32_t program = static_cast<std::int32_t>(k & 127);
    const std::int32_t bank = static_cast<std::int32_t>((k / 128) & 255);
    const std::int32_t msb = static_cast<std::int32_t>(k / 32768);
    for (std::size_t i = 0; i < SoundList.size(); ++i) {
        const std::string& line = SoundList[i];
        if (KawaiColumn(line, 1) != program) continue;
        // msbColumn goes first when both flags are set. With neither, position 9 is compared only
        // if the key carries an msb.
        if (msbColumn) {
            if (KawaiColumn(line, 9) == bank) return static_cast<std::int32_t>(i);
        } else if (msbInBankColumn) {
            if (KawaiColumn(line, 5) == msb) return static_cast<std::int32_t>(i);
        } else if (KawaiColumn(line, 5) == bank && (msb == 0 || KawaiColumn(line, 9) == msb)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Builds program + 128 * bank from a line, the form FindKawaiSoundIndex takes apart: 5 and 121
// give 15493. An index outside the list gives 0.
std::int32_t GetKawaiSoundKey(std::int32_t index) {
    const std::size_t i = static_cast<std::size_t>(index & 4095);
    if (i >= SoundList.size()) return 0;
    return KawaiColumn(SoundList[i], 1) + 128 * KawaiColumn(SoundList[i], 5);
}

std::string FormatKawaiSoundNumber(const std::string& line) {
    const std::int32_t v = KawaiColumn(line, 5);
    // Adding 1000 and dropping the first digit pads with zeros: 8 becomes 1008, then "008".
    const auto lastThree = [](std::int32_t value) { return std::to_string(value + 1000).substr(1, 3); };
    // A value of 130 is written as "-002-095", its low seven bits in the middle.
    if (v > 127) return line.substr(0, std::min<std::size_t>(3, line.size())) + "-" + lastThree(v & 127) + "-095";
    if (v == 120) return line.substr(0, std::min<std::size_t>(7, line.size())) + "-000";
    return line.substr(0, std::min<std::size_t>(3, line.size())) + "-" + lastThree(v) + "-121";
}

}  // namespace qv
