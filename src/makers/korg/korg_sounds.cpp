// The ROM sound list of the selected Korg i-series device and the lookup of a sound number.
#include <algorithm>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// The names of an i-series list: separated by "," or line breaks; blanks belong to a name.
class NameScanner {
public:
    // Keeps only a view of the text, so the bytes must outlive the scanner.
    explicit NameScanner(std::span<const std::uint8_t> text) : text_(text) {}
    bool Done() const { return at_ >= text_.size(); }
    // A run of separators and control characters after a name is skipped as one, so "A,,B" gives A
    // and then B. A blank is not skipped and becomes the start of the next name.
    std::string Next() {
        std::string name;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\r' && text_[at_] != '\n')
            name += static_cast<char>(text_[at_++]);
        while (at_ < text_.size() && (text_[at_] == ',' || text_[at_] < 32)) ++at_;
        return name;
    }

private:
    std::span<const std::uint8_t> text_;
    std::size_t at_ = 0;
};

std::string Entry(std::int32_t index, std::size_t width, const std::string& name, std::size_t nameWidth) {
    // Adding 1000 and dropping the first digit gives three digits with leading zeros: index 261 is
    // program 5 of bank 2, "005-002". FindKorgSoundIndex reads the numbers back from these
    // columns.
    std::string number = std::to_string(1000 + index % 128).substr(1) + "-" + std::to_string(1000 + index / 128).substr(1);
    std::string line = number + std::string(width - number.size(), ' ');
    // Names start at the ninth character, so the width must be at least 8 + nameWidth, as with 18
    // and 10 or 24 and 16.
    for (std::size_t i = 0; i < nameWidth && i < name.size(); ++i) line[8 + i] = name[i];
    return line;
}

// Columns count from 1 and up to three characters are read: column 5 of "005-002" gives 2. Leading
// blanks are passed over, and a field without digits gives 0.
std::int32_t Column(const std::string& line, std::size_t first) {
    std::size_t i = first - 1;
    const std::size_t end = std::min(first + 2, line.size());
    while (i < end && line[i] == ' ') ++i;
    std::int32_t value = 0;
    for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
    return value;
}

}  // namespace

// An unknown device gives an empty name, which LoadKorgRomSoundList treats as a failed load.
std::string KorgRomSoundListName(const std::string& deviceName) {
    if (deviceName == "i1 - i3" || deviceName == "i4, i5, ix300") return "rom_i3.snd";
    if (deviceName == "i30") return "rom_i30.snd";
    if (deviceName == "i40, i50") return "rom_i40.snd";
    if (deviceName == "PA80") return "rom_pa80.snd";
    return std::string();
}

namespace {

// The PA80/PA60 list: CR LF lines of which the first 23 characters count; a line holding
// "***" names the group that starts at the next sound line.
void ParsePa80SoundList(std::span<const std::uint8_t> text) {
    SoundList.assign(kKorgPa80ListEntries, std::string());
    SoundGroupNames.clear();
    SoundGroupStarts.clear();
    std::size_t entry = 0;
    std::size_t at = 0;
    while (at < text.size() && entry < kKorgPa80ListEntries) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\r') ++end;
        if (end >= text.size()) break;   // a last line without its line break is not taken
        std::string line(text.begin() + static_cast<std::ptrdiff_t>(at),
                         text.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + 23)));
        // Steps over both the CR and the LF.
        at = end + 2;
        const std::size_t mark = line.find("***");
        if (mark != std::string::npos) {
            // Headings beyond the allowed number of groups are dropped, and their sounds stay in
            // the last group taken.
            if (SoundGroupNames.size() >= kKorgPa80ListGroups) continue;
            std::string name = line;
            for (std::size_t m = name.find("***"); m != std::string::npos; m = name.find("***")) name.erase(m, 3);
            SoundGroupNames.push_back(TrimBlanks(name));
            SoundGroupStarts.push_back(static_cast<std::int16_t>(entry));
        }
        line.resize(23, ' ');
        // A heading is stored too, but the entry number does not advance, so the next sound line
        // overwrites it. The group start taken above therefore points at that sound.
        SoundList[entry] = line;
        if (mark == std::string::npos) ++entry;
    }
    // One start more than there are names: it marks the end of the last group.
    SoundGroupStarts.push_back(static_cast<std::int16_t>(entry));
}

}  // namespace

void ParseKorgRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model, const std::string& deviceName) {
    if (model == kKorgPa80Model) {
        ParsePa80SoundList(text);
        return;
    }
    NameScanner names(text);
    if (model == 11) {
        SoundList.assign(kKorgI3ListEntries, std::string());
        for (std::int32_t d = 0; d <= 263; ++d) {
            // Entries 192 to 255, 262 and 263 get their numbers but no name. They use up nothing
            // from the file, so the name after that of entry 191 goes to entry 256. When the names
            // run out, the other entries are still numbered.
            const bool fromFile = d <= 191 || (d >= 256 && d <= 261);
            SoundList[static_cast<std::size_t>(d)] = Entry(d, 18, fromFile && !names.Done() ? names.Next() : std::string(), 10);
        }
        SoundGroupNames = {"GM Bank A", "GM Bank B", "Preset Bank", "User Bank", "Drumkits"};
        SoundGroupStarts = {0, 64, 128, 192, 256, 264};
        return;
    }
    SoundList.assign(kKorgI30ListEntries, std::string());
    for (std::int32_t d = 0; d <= 551; ++d) {
        // Entries 320 to 511 and 544 to 551 are numbered without a name. Unlike the i3 list, this
        // one stops when its names run out, and the entries after that stay empty strings.
        const bool fromFile = d <= 319 || (d >= 512 && d <= 543);
        if (fromFile && names.Done() && d <= 543) break;   // the list ends with its names
        SoundList[static_cast<std::size_t>(d)] = Entry(d, 24, fromFile ? names.Next() : std::string(), 16);
    }
    SoundGroupNames = {"GM Bank A", "GM Bank B", "Preset Bank C", "Preset Bank D", "Preset Bank E",
                       "*", "User Bank F", "User Bank G", "Drumkits"};
    // Ten starts for nine groups; the last one closes "Drumkits".
    SoundGroupStarts = {0, 64, 128, 192, 256, 320, 384, 448, 512, 576};
    if (deviceName.find("i40") != std::string::npos) SoundGroupNames[7] = "*";
}

bool LoadKorgRomSoundList(const std::string& folder) {
    const std::string name = KorgRomSoundListName(KorgDeviceName);
    std::string path = name.empty() ? std::string() : FindFileNoCase(folder, name);
    // The path is completed even when the file was not found, so that the log entry can name it.
    if (path.empty()) path = folder + "/" + name;
    const std::int32_t size = name.empty() ? 0 : LoadFileToMemory(path);
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        if (QuitOnMissingList) QuitOnMissingList();
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    // Takes the smaller of the buffer and the reported size, so that the parser never reads past
    // either.
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    ParseKorgRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes), DestinationModel, KorgDeviceName);
    return true;
}

// Splits the number into program, bank and a high part: 261 is program 5, bank 2, high part 0. The
// first matching line wins, a negative sound is looked up as 0, and -1 means not found. The last
// entry of the list is not searched.
std::int32_t FindKorgSoundIndex(std::int32_t sound) {
    const std::int64_t s = std::max<std::int64_t>(sound, 0);
    const std::int32_t program = static_cast<std::int32_t>(s % 128);
    const std::int32_t bank = static_cast<std::int32_t>((s / 128) % 128);
    const std::int32_t msb = static_cast<std::int32_t>(s / 16384);
    for (std::size_t i = 0; i + 1 < SoundList.size(); ++i) {
        const std::string& line = SoundList[i];
        if (Column(line, 1) != program || Column(line, 5) != bank) continue;
        // Only PA80 lines have a third number at column 9; in the other lists the name begins
        // there.
        if (DestinationModel == 13 && Column(line, 9) != msb) continue;
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

}  // namespace qv
