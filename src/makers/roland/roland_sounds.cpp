// The ROM sound list of the Roland destination, the sound-key lookup and the key of a line.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

constexpr std::size_t kGroupEntries = 71;

int MapsOf(std::uint8_t model) {
    if (model == kRolandG800Model) return 2;
    if (model == kRolandG1000Model) return 3;
    if (model == kRolandVaModel) return 4;
    return 1;
}

}  // namespace

std::int32_t RolandColumn(const std::string& line, std::size_t first) {
    if (first == 0) return 0;
    std::int32_t value = 0;
    for (std::size_t i = first - 1; i < first + 2 && i < line.size(); ++i)
        if (line[i] >= '0' && line[i] <= '9') value = value * 10 + (line[i] - '0');
    return value;
}

std::string RolandRomSoundListName(std::uint8_t model) {
    switch (model) {
        case kRolandE500Model: return "rom_e500.snd";
        case kRolandG800Model: return "rom_g800.snd";
        case kRolandG1000Model: return "romg1000.snd";
        case kRolandVaModel: return "rom_va7.snd";
        default: return "rom_e86.snd";
    }
}

void ParseRolandRomSoundList(std::span<const std::uint8_t> text, std::uint8_t model) {
    SoundList.assign(257, std::string());
    SoundGroupStarts.assign(kGroupEntries, 0);
    std::size_t n = 0;
    int group = -1;
    int previous = 9;
    bool drumGroup = false;
    std::size_t q = 0;
    const std::size_t size = text.size();
    // Every line but the first needs more than 8 bytes left; each pass eats at least 2.
    for (bool first = true; first || q + 8 < size; first = false) {
        const std::size_t start = q;
        while (q < size && text[q] != '\r') ++q;
        if (n + 1 >= SoundList.size()) SoundList.resize(SoundList.size() + 256);
        SoundList[n].assign(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(q));
        const int program = RolandColumn(SoundList[n], 1) - 1;
        const int variation = RolandColumn(SoundList[n], 5);
        const bool kit = variation == 255;
        // Program numbers outside 1-128 count as the family before, so they never open a group.
        const bool familyChange = program >= 0 && program < 128 && program / 8 != previous / 8;
        if ((kit && !drumGroup) || (!kit && familyChange)) {
            // A list of more groups than the table holds keeps adding to its last group.
            if (group + 2 < static_cast<int>(kGroupEntries)) {
                ++group;
                SoundGroupStarts[static_cast<std::size_t>(group)] = static_cast<std::int16_t>(std::min<std::size_t>(n, 32767));
            }
            drumGroup = kit;
        }
        if (program >= 0 && program < 128) previous = program;
        q += 2;
        ++n;
    }
    SoundGroupStarts[static_cast<std::size_t>(group + 1)] = static_cast<std::int16_t>(std::min<std::size_t>(n, 32767));
    SoundGroupNames.clear();
    for (int m = 0; m < MapsOf(model); ++m)
        for (const char* name : kRolandGroupNames) SoundGroupNames.emplace_back(name);
}

bool LoadRolandRomSoundList(const std::string& folder) {
    const std::string name = RolandRomSoundListName(DestinationModel);
    std::string path = FindFileNoCase(folder, name);
    if (path.empty()) path = folder + "/" + name;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        LogError("Load Rom Sounds, Datei " + path + " konnte nicht geladen werden!");
        SoundGroupNames.clear();
        for (int m = 0; m < MapsOf(DestinationModel); ++m)
            for (const char* group : kRolandGroupNames) SoundGroupNames.emplace_back(group);
        if (QuitOnMissingList) QuitOnMissingList();
        return false;
    }
    TextFilePath = path;
    ShowStatus(131);
    const std::size_t bytes = std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size));
    ParseRolandRomSoundList(std::span<const std::uint8_t>(FileBuffer.data(), bytes), DestinationModel);
    return true;
}

namespace {

// The first line of SoundList for each (program, variation, selector) and for each
// (program, variation), as the scan from the top finds them. The table keeps a copy of the
// list it was built from and is built again when the list differs: the list is a plain
// vector that many places fill, and a sound's fitting asks for many keys in a row.
class RolandSoundIndex {
public:
    void Refresh() {
        if (built_ && lines_ == SoundList) return;
        lines_ = SoundList;
        bySelector_.clear();
        byVariation_.clear();
        firstOfProgram_.clear();
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const std::string& line = lines_[i];
            if (line.empty()) continue;
            const std::int32_t program = RolandColumn(line, 1), variation = RolandColumn(line, 5);
            const auto index = static_cast<std::int32_t>(i);
            bySelector_.try_emplace(Key(program, variation, RolandColumn(line, 9)), index);
            byVariation_.try_emplace(Key(program, variation, 0), index);
            firstOfProgram_.try_emplace(program, index);
        }
        built_ = true;
    }

    std::int32_t Find(std::int32_t program, std::int32_t variation, std::int32_t selector, bool e500) const {
        if (e500 && program == 53) return Lookup(firstOfProgram_, program);
        if (selector > kColumnMax && !e500) return -1;
        return e500 ? Lookup(byVariation_, Key(program, variation, 0))
                    : Lookup(bySelector_, Key(program, variation, selector));
    }

private:
    // A column holds three digits.
    static constexpr std::int32_t kColumnMax = 999;
    static std::int64_t Key(std::int64_t program, std::int64_t variation, std::int64_t selector) {
        return (program * 1000 + variation) * 1000 + selector;
    }
    template <typename Map, typename K>
    static std::int32_t Lookup(const Map& map, K key) {
        const auto it = map.find(key);
        return it == map.end() ? -1 : it->second;
    }

    bool built_ = false;
    std::vector<std::string> lines_;
    std::unordered_map<std::int64_t, std::int32_t> bySelector_, byVariation_;
    std::unordered_map<std::int32_t, std::int32_t> firstOfProgram_;
};

RolandSoundIndex& TheRolandSoundIndex() {
    static RolandSoundIndex index;
    return index;
}

// How many RolandSoundListHeld live.
int rolandListHolds = 0;

}  // namespace

RolandSoundListHeld::RolandSoundListHeld() {
    if (rolandListHolds++ == 0) TheRolandSoundIndex().Refresh();
}

RolandSoundListHeld::~RolandSoundListHeld() { --rolandListHolds; }

std::int32_t FindRolandSoundIndex(std::int32_t key) {
    if (key < 0) return -1;
    const std::int32_t program = key % 128 + 1;
    const std::int32_t variation = (key / 128) % 256;
    std::int32_t selector = key / 32768;
    const bool e500 = DestinationModel == kRolandE500Model;
    if (!e500 && selector == 0) selector = 1;
    RolandSoundIndex& index = TheRolandSoundIndex();
    if (rolandListHolds == 0) index.Refresh();
    return index.Find(program, variation, selector, e500);
}

std::int32_t GetRolandSoundKey(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= SoundList.size()) return 0;
    const std::string& line = SoundList[static_cast<std::size_t>(index)];
    return RolandColumn(line, 1) - 1 + 128 * RolandColumn(line, 5) + 32768 * RolandColumn(line, 9);
}

}  // namespace qv
