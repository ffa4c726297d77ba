// Yamaha sound codes: finding a code in the device's ROM sound list, and translating GS
// sounds into the preset or XG voices of the selected device.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/convert_state.h"
#include "state/program_state.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"

namespace qv {

namespace {

template <typename Rows>
const YamahaSoundRow* FindRow(const Rows& rows, std::int32_t gsKey) {
    for (const YamahaSoundRow& row : rows)
        if (row.gsBank * 128 + row.gsProgram == gsKey) return &row;
    return nullptr;
}

std::int32_t Code(const YamahaSoundRow& row) { return row.msb * 16384 + row.lsb * 128 + row.program; }

// The first position of every (program, LSB, MSB) in SoundList, as the scan from the top
// finds it. The table keeps a copy of the list it was built from and is built again when
// the list differs: the list is a plain vector that many places fill, and comparing it is
// far cheaper than the scans a search with its retries makes.
class SoundListIndex {
public:
    std::int16_t Find(int program, int lsb, int msb) const {
        if (program < 0 || lsb < 0 || msb < 0 || program > kFieldMax || lsb > kFieldMax || msb > kFieldMax) return -1;
        const auto it = first_.find(Key(program, lsb, msb));
        return it == first_.end() ? std::int16_t{-1} : it->second;
    }

    void Refresh() {
        if (built_ && lines_ == SoundList) return;
        lines_ = SoundList;
        first_.clear();
        const std::size_t count = std::min<std::size_t>(lines_.size(), 32767);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& line = lines_[i];
            first_.try_emplace(Key(SoundListField(line, 1), SoundListField(line, 5), SoundListField(line, 9)),
                               static_cast<std::int16_t>(i));
        }
        built_ = true;
    }

private:
    // A field is at most three digits.
    static constexpr int kFieldMax = 999;
    static std::int32_t Key(int program, int lsb, int msb) { return (msb * 1000 + lsb) * 1000 + program; }

    bool built_ = false;
    std::vector<std::string> lines_;
    std::unordered_map<std::int32_t, std::int16_t> first_;
};

SoundListIndex& TheSoundListIndex() {
    static SoundListIndex index;
    return index;
}

// How many YamahaSoundListHeld live.
int soundListHolds = 0;

const SoundListIndex& CurrentSoundListIndex() {
    SoundListIndex& index = TheSoundListIndex();
    if (soundListHolds == 0) index.Refresh();
    return index;
}

// Programs that devices other than the PSR-7000 play with another preset.
int PresetProgram(int program) {
    switch (program) {
        case 31: return 24;
        case 76: return 75;
        case 82: return 83;
        case 84: return 30;
        case 85: return 53;
        case 86: return 81;
        case 100: case 103: return 88;
        case 102: return 98;
        case 111: return 104;
        case 112: return 9;
        case 113: return 108;
        default: break;
    }
    if (SffDeviceModel == "PSR-730" || SffDeviceModel == "PSR-630") {
        if (program == 96) return 81;
        if (program == 97) return 89;
        if (program == 101) return 91;
    }
    return program;
}

}  // namespace

YamahaSoundListHeld::YamahaSoundListHeld() {
    if (soundListHolds++ == 0) TheSoundListIndex().Refresh();
}

YamahaSoundListHeld::~YamahaSoundListHeld() { --soundListHolds; }

int SoundListField(const std::string& line, std::size_t firstColumn) {
    int value = 0;
    bool digits = false;
    for (std::size_t i = firstColumn - 1; i < firstColumn + 2 && i < line.size(); ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            digits = true;
        } else if (digits || c != ' ') {
            break;
        }
    }
    return value;
}

std::int16_t FindYamahaSoundIndex(std::int32_t code) {
    if (code < 0) return -1;
    int program = code & 127;
    int lsb = (code / 128) & 127;
    if (lsb == 127) lsb = 112;
    const int msb = code / 16384;
    int retries = 0;
    const SoundListIndex& index = CurrentSoundListIndex();
    // Every rule either ends the search or moves towards an end: the kit reductions stop
    // when they no longer change the program, the LSB steps stop after 16 tries.
    for (int pass = 0; pass < 64; ++pass) {
        const std::int16_t found = index.Find(program, lsb, msb);
        if (found >= 0) return found;
        if (msb == 127 && program >= 60) {
            program %= 20;
        } else if (msb == 127) {
            if ((program & 24) == program) return -1;
            program &= 24;
        } else if (msb == 126 && program >= 40) {
            program = 35;
        } else if (SffDeviceModel == "PSR-7000" && lsb == 112) {
            lsb = 0;
        } else if (lsb < 112 || retries >= 16) {
            return -1;
        } else {
            ++retries;
            ++lsb;
        }
    }
    return -1;
}

std::int32_t TranslatePsrSound(std::int32_t& gsKey, std::int16_t& transposition, bool useXg) {
    int program = gsKey & 127;
    transposition = program == 57 ? -12 : 0;
    std::int32_t code = program;
    const bool psr7000 = SffDeviceModel == "PSR-7000";
    if (useXg) {
        if (const YamahaSoundRow* row = FindRow(kXgVoiceRows, gsKey)) code = Code(*row);
        if (const YamahaSoundRow* row = FindRow(kEffectVoiceRows, gsKey)) code = Code(*row);
        if (psr7000) code = program;
        return code;
    }
    if (!psr7000) {
        const int preset = PresetProgram(program);
        if (preset != program) {
            program = preset;
            gsKey = program;
        }
    }
    if (program < 120) code = 112 * 128 + program;
    if (const YamahaSoundRow* row = FindRow(kPresetVoiceRows, gsKey)) {
        code = Code(*row);
    } else if (gsKey < 128 && std::find(kPsr7000BarePrograms.begin(), kPsr7000BarePrograms.end(), gsKey) !=
                                  kPsr7000BarePrograms.end()) {
        if (psr7000) code = gsKey;
    } else if (program > 114) {
        if (const YamahaSoundRow* row = FindRow(kEffectVoiceRows, gsKey)) code = Code(*row);
        if (psr7000) code = program;
        return code;
    }
    if (DestinationModel == kSffModel && FindYamahaSoundIndex(code) < 0) {
        code = -1;
        for (int lsb = 112; lsb <= 126 && code < 0; ++lsb)
            if (FindYamahaSoundIndex(lsb * 128 + program) >= 0) code = lsb * 128 + program;
        if (code < 0) code = program;
    }
    return code;
}

}  // namespace qv
