#include "convert/track_lookup.h"

#include <algorithm>
#include <optional>

#include "convert/convert_state.h"
#include "convert/gs_sound_search.h"
#include "convert/maker_module.h"
#include "state/program_state.h"
#include "state/technics_state.h"
#include "model/buffers.h"

namespace qv {

namespace {

const TrackHeader* StyleHeader(std::uint8_t part, std::uint8_t slot) {
    return StyleHeaders.Contains(part, slot) ? &StyleHeaders(part, slot) : nullptr;
}

// A byte of the Technics composer column of the part; 0 outside the table.
int ComposerByte(std::uint8_t part, int row) {
    const int column = static_cast<int>(CurrentStyleSlot) * 30 + part;
    return ComposerParaTable.Contains(column, row) ? ComposerParaTable.At(column, row) : 0;
}

// The number in columns first to first + 2 (counted from 1) of a sound-list line: leading
// blanks skipped, digits read; anything else gives 0.
std::int32_t ColumnNumber(const std::string& line, std::size_t first) {
    std::size_t i = first - 1;
    const std::size_t end = first + 2 < line.size() ? first + 2 : line.size();
    while (i < end && line[i] == ' ') ++i;
    std::int32_t value = 0;
    for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
    return value;
}

bool KawaiOf205() { return KawaiDeviceName.find("205") != std::string::npos; }

// The Open Art System's line of a program change: the first line of the sound set in use
// (the XG set, lines 0 to 602, or the Wersi set, lines 603 to 739) that holds the program in
// columns 1-3 and the banks the change carries, the bank MSB byte in columns 5-7 and the LSB
// in 9-11, as a track's sound goes out (its list line's numbers) and as the file's save
// looks a program change up (the Wersi set has one bank in columns 5-7 and leaves it out);
// -1 when the set has none.
std::int64_t OasProgramLine(std::int32_t program, std::int32_t bankMsb, std::int32_t bankLsb) {
    const std::int64_t from = OasMode == 0 ? 0 : 603;
    const std::int64_t to = std::min<std::int64_t>(OasMode == 0 ? 602 : 739, static_cast<std::int64_t>(SoundList.size()) - 1);
    for (std::int64_t i = from; i <= to; ++i) {
        const std::string& line = SoundList[static_cast<std::size_t>(i)];
        if (ColumnNumber(line, 1) != program || ColumnNumber(line, 9) != bankLsb) continue;
        if (OasMode == 0 && ColumnNumber(line, 5) != bankMsb) continue;
        return i;
    }
    return -1;
}

// The line of SoundList at the index without its first `cut` characters; empty when the
// index is no line.
std::string SoundListName(std::int64_t index, std::size_t cut) {
    if (index < 0 || index >= static_cast<std::int64_t>(SoundList.size())) return {};
    const std::string& line = SoundList[static_cast<std::size_t>(index)];
    return line.size() > cut ? line.substr(cut) : std::string();
}

std::string FoundName(std::uint8_t model, std::int32_t code, std::size_t cut, SoundIndexOptions options = {}) {
    const std::optional<std::int32_t> index = MakerFor(model).FindSoundIndex(model, code, options);
    return index ? SoundListName(*index, cut) : std::string();
}

std::int32_t TechnicsTrackSound(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    if (TracksPerChord == 0) return -1;
    const int t = slot % TracksPerChord;
    // The drum track of every chord group holds the part's kit: its code is 240 + the kit. It
    // is no sound to translate (the older models would renumber it as a memory sound).
    constexpr std::int32_t kFirstKitCode = 240;
    if (t == 0) return kFirstKitCode + ComposerByte(part, 24) % kFirstKitCode;
    std::int32_t program = ComposerByte(part, 24 + 8 * t);
    std::int32_t bank = ComposerByte(part, 25 + 8 * t);
    if (program > 127) bank = 128;
    bool kit = false;
    const std::optional<std::int32_t> sound = MakerFor(model).TranslateSound(model, bank * 256 + program, model, model, kit);
    return sound.value_or(-1);
}

}  // namespace

std::int32_t GetTrackSound(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    if (model >= 1 && model <= 5) return TechnicsTrackSound(model, part, slot);
    const TrackHeader* header = StyleHeader(part, slot);
    if (!header) return -1;
    const std::int64_t p = header->Sound & 127;
    const std::int64_t m = header->BankSelectMsb;
    const std::int64_t l = header->BankSelectLsb;
    std::int64_t code = -1;
    if (model >= 6 && model <= 10) {
        code = l * 32768 + m * 128 + p;
    } else if (model == 11 || model == 12) {
        code = l * 128 + p;
    } else if (model == 13) {
        code = m * 16384 + l * 128 + p;
    } else if ((model >= 16 && model <= 19) || (model >= 23 && model <= 27) || model == 33) {
        code = l * 16384 + m * 128 + p;
    } else if (model == 38 && KawaiOf205() && slot >= 2) {
        code = (m % 128) * 16384 + 128 * (m > 127 ? 95 : 121) + header->Sound;
    } else if (model == 20 || model == 21 || model == 37 || model == 38) {
        code = m >= 127 ? -1 : m * 128 + p;
    } else if (model == 22) {
        const std::int64_t i = m * 128 + p;
        if (i >= 881 || i < 0 || i >= static_cast<std::int64_t>(SoundList.size())) return 0;
        const std::string& line = SoundList[static_cast<std::size_t>(i)];
        code = ColumnNumber(line, 1) + 128 * ColumnNumber(line, 5) + 16384 * ColumnNumber(line, 9);
    }
    return static_cast<std::int32_t>(code);
}

std::string GetTrackSoundName(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    if (model != 33) return {};
    const std::int32_t c = GetTrackSound(33, part, slot);
    if (c < 0) return {};
    const std::int32_t key = ((c / 128) % 128) * 16384 + (c % 128) + (c / 16384) * 128;
    return FoundName(33, key, 12);
}

std::int16_t KnBankWordOf(std::int32_t sound) {
    return static_cast<std::int16_t>((sound & 255) > 127 ? 127 : ((sound / 256) & 7) * 16);
}

std::string GetSoundName(std::uint8_t model, std::uint8_t program, std::uint8_t bankMsb, std::uint8_t bankLsb,
                         bool drum, bool gsName) {
    const std::int32_t P = program;
    const std::int32_t M = bankMsb;
    const std::int32_t L = bankLsb;
    if (gsName) {
        const std::int32_t index = FindSoundListEntry(M * 128 + P + (drum ? 16384 : 0));
        if (index < 0 || index >= static_cast<std::int32_t>(GsSoundNames.size())) return {};
        const std::string& line = GsSoundNames[static_cast<std::size_t>(index)];
        std::string name = line.size() > 8 ? line.substr(8) : std::string();
        if (drum && !(name.size() >= 3 && name.compare(name.size() - 3, 3, "Kit") == 0)) name += " Kit";
        return name;
    }
    MakerModule& module = MakerFor(model);
    if (model <= 5) {
        // A memory sound (its program change's length-low word 127 or more) is named by its
        // line of the memory group, 128 + its number.
        if (!drum && L >= 127) return FoundName(model, 128 + P, 8);
        std::optional<std::int32_t> k;
        if (drum) {
            k = module.TranslateKit(model, P % 112, model, model);
            if (k) *k += 240;
        } else {
            // The bank of a KN program change: a track's own program changes carry it x 16 in
            // the length-low word, the start program change of a style track in the bank MSB.
            const std::int32_t bank = L > 0 ? L / 16 : M;
            bool kit = false;
            k = module.TranslateSound(model, bank * 256 + P, model, model, kit);
        }
        if (!k) return {};
        // The lists give the bank plainly: the sound's number is its key.
        return FoundName(model, *k, 8);
    }
    if (model <= 10) return FoundName(model, L * 32768 + M * 128 + P + (drum ? 32640 : 0), 12);
    if (model <= 13) return FoundName(model, M * 16384 + L * 128 + P, DestinationModel > 12 ? 12 : 8);
    if (model <= 19) return FoundName(model, M * 128 + P, 8);
    if (model <= 21) return SoundListName(M * 128 + P, 8);
    // A program change of an Open Art System track carries the numbers of its sound's list
    // line, not the line's place (the track's header keeps that): the name is that line's.
    if (model == 22) return SoundListName(OasProgramLine(P, M, L), 12);
    if (model <= 27) return FoundName(model, M * 128 + P + (drum ? 2080768 : 0), 12);
    if (model >= 33 && model <= 36) return FoundName(model, M * 16384 + L * 128 + P, 12);
    if (model == 37 || model == 38) {
        const bool of205 = KawaiOf205();
        std::int32_t bank = M;
        std::int32_t lsb = L;
        if (drum && of205 && DestinationModel == 38) bank = 120;
        if (of205 && bank == 95) lsb += 128;
        if (of205 && !drum) bank = lsb;
        std::int32_t code = bank * 128 + P;
        if (drum && (!of205 || model == 37)) code += 4161536;
        return FoundName(model, code, 12);
    }
    return {};
}

// Every destination's file keeps a volume for its tracks, which the keyboard plays where a
// track sets none of its own: the GEM WK and Genesys records one per track position, the Korg
// i-series style one per track number, the PA-80/60 performance and element files and the
// Kawai styles one per track and part. The read-only sources (GEM WS and WX, the MIDI file,
// the software arrangers, the older Yamaha models, the song-to-style parts) keep none.
bool HeaderKeepsVolume(std::uint8_t model) {
    return model <= 13 || (model >= 16 && model <= 27) || model == 33 || model == 37 || model == 38;
}

std::int16_t GetTrackVolume(std::uint8_t model, std::uint8_t part, std::uint8_t slot) {
    const TrackHeader* header = StyleHeader(part, slot);
    if (!HeaderKeepsVolume(model) || !header) return -1;
    return header->Volume >= 10 ? header->Volume : std::int16_t{-1};
}

std::int32_t GetPartLengthTicks(std::uint8_t model, std::uint8_t part, std::uint8_t slot, std::int16_t& bars) {
    if (model >= 1 && model <= 5) {
        bars = static_cast<std::int16_t>(ComposerByte(part, 13) % 128 + 1);
    } else if (model == 39) {
        const bool inTable = part <= 16 && Engine.StsPartLengthBars;
        bars = static_cast<std::int16_t>(inTable ? (Engine.StsPartLengthBars(part) & 0xFF) : 0);
    } else {
        const TrackHeader* header = StyleHeader(part, slot);
        bars = header ? header->LengthBars : std::int16_t{0};
    }
    // Bars up to 32767 times a bar of up to 32767 ticks still fits in 31 bits.
    return static_cast<std::int32_t>(std::int64_t{bars} * BarTicks);
}

}  // namespace qv
