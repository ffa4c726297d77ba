// KN composer files built in code, a clean KN destination with the shipped lists and
// templates, and the events of a style track read back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/track_channels.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "support/program_data.h"

namespace qv::technicstest {

using Bytes = std::vector<std::uint8_t>;

using qv::testing::DataFolder;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every subsystem the KN loaders touch, back to its start.
inline void ResetWorld() {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetConversionNeighbourState();
    ResetFileIoState();
    ResetTrackRoleChannels();
    ResetYamahaState();
    ResetSoundListState();
    ResetTechnicsState();
    ResetTechnicsImage();
    ResetStyleConverterWindowState();
    InitModelNames();
    ModelPaths.assign(ModelCount + 1, std::string());
    ImpTrackStride = 10;
    AppPath = DataFolder();
}

// The destination's empty template set loaded as at start-up.
inline bool LoadTemplate(std::uint8_t model) {
    DestinationModel = model;
    SourceModel = model;
    TemplateLoad = kTrue;
    const bool loaded = LoadTechnicsFiles();
    TemplateLoad = kFalse;
    return loaded;
}

// A composer file of a model: our empty file with note data of our choosing.
class KnFile {
public:
    explicit KnFile(std::uint8_t model) : model_(model), layout_(KnComposerLayoutOf(model)) {
        image_ = BuildEmptyKnComposerFile(model == kKn1500 ? kKn5000 : model);
        if (model == kKn1500) std::copy_n("LKE", 3, image_.begin());
        if (model == kKn800) {
            // The KN800 file: a 16-byte header, eight 48-byte records, a gap, one block.
            image_.assign(static_cast<std::size_t>(layout_.NoteDataAt() + layout_.blockBytes), 0);
            image_[0] = 'K';
            image_[2] = '8';
            for (int k = 0; k < 8; ++k) Record(k)[6] = 7;
            Block(0)[kKnOlderNextAt] = 255;
            Block(0)[kKnOlderPayloadAt] = kKnEndTrack;
        }
    }
    bool Older() const { return IsOlderKn(model_); }
    std::uint8_t* Record(int k) { return &image_[static_cast<std::size_t>(layout_.RecordsAt() + k * layout_.recordBytes)]; }
    std::uint8_t* Block(int n) { return &image_[static_cast<std::size_t>(layout_.NoteDataAt() + n * layout_.blockBytes)]; }
    int Blocks() const { return static_cast<int>((image_.size() - static_cast<std::size_t>(layout_.NoteDataAt())) / static_cast<std::size_t>(layout_.blockBytes)); }

    // Sets the first block of track t of composer k.
    KnFile& First(int k, int t, int block) {
        if (Older()) {
            Record(k)[t == 0 ? 0 : t + 1] = static_cast<std::uint8_t>(block);
        } else {
            Record(k)[KnFirstBlockRow(t)] = static_cast<std::uint8_t>(block & 255);
            Record(k)[KnFirstBlockRow(t) + 1] = static_cast<std::uint8_t>(block >> 8);
        }
        return *this;
    }
    // Sets the next-block number of a block.
    KnFile& Next(int block, int next) {
        if (Older()) {
            Block(block)[kKnOlderNextAt] = static_cast<std::uint8_t>(next);
        } else {
            Block(block)[kKnNewerNextAt] = static_cast<std::uint8_t>(next & 255);
            Block(block)[kKnNewerNextAt + 1] = static_cast<std::uint8_t>(next >> 8);
        }
        return *this;
    }
    // Appends the stream of a track (the end byte added) as a chain of new blocks.
    KnFile& Track(int k, int t, Bytes stream) {
        stream.push_back(kKnEndTrack);
        const std::size_t payload = Older() ? kKnOlderPayloadBytes : kKnNewerPayloadBytes;
        const std::size_t at = Older() ? kKnOlderPayloadAt : kKnNewerPayloadAt;
        const int first = Blocks();
        First(k, t, first);
        for (std::size_t from = 0; from < stream.size(); from += payload) {
            const int b = Blocks();
            image_.resize(image_.size() + static_cast<std::size_t>(layout_.blockBytes), 0);
            const std::size_t n = std::min(payload, stream.size() - from);
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(from), n, Block(b) + at);
            Next(b, from + payload < stream.size() ? b + 1 : (Older() ? 255 : 65535));
        }
        return *this;
    }
    KnFile& Name(int k, const std::string& name) {
        const std::size_t at = Older() ? 40 : kKnRowName;
        const std::size_t width = Older() ? 7 : 16;
        for (std::size_t i = 0; i < width; ++i) Record(k)[at + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
        return *this;
    }
    KnFile& Byte(std::size_t at, std::uint8_t value) {
        image_[at] = value;
        return *this;
    }
    const Bytes& Image() const { return image_; }

private:
    std::uint8_t model_;
    KnComposerFileLayout layout_;
    Bytes image_;
};

struct Ev {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t word1 = 0;
    bool operator==(const Ev&) const = default;
};

inline std::vector<Ev> TrackEvents(int part, int slot) {
    std::vector<Ev> out;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(e)) break;
        out.push_back({e.Time, e.Status, e.Data1, e.Data2, e.LengthLow});
    }
    return out;
}

// One melodic line of a model's list: its sound (bank x 256 + program), its group and its name.
struct ListLine {
    std::int32_t sound;
    std::string group;
    std::string name;
};

// The melodic lines of the model's shipped list (drum kits and memory sounds left out), which
// stays loaded in SoundList.
inline std::vector<ListLine> MelodicLines(std::uint8_t model) {
    ParseTechnicsRomSoundList(ReadFile(DataFolder() + "/inittech/" + TechnicsRomSoundListName(model)), model);
    std::vector<ListLine> lines;
    for (std::size_t g = 0; g < SoundGroupNames.size() && g + 1 < SoundGroupStarts.size(); ++g) {
        const std::string& group = SoundGroupNames[g];
        if (group == "Drumkits" || group.starts_with("Memory")) continue;
        for (int i = SoundGroupStarts[g]; i < SoundGroupStarts[g + 1]; ++i) {
            const std::string& line = SoundList[static_cast<std::size_t>(i)];
            lines.push_back({std::stoi(line.substr(4, 3)) * 256 + std::stoi(line.substr(0, 3)), group, line.substr(8)});
        }
    }
    return lines;
}

// The kinds of sound each group of a KN list holds, a letter a kind: P pianos, H harpsichord
// and clavinet, M mallets, K keyboard percussion (celesta, bells, kalimba), T timpani, E
// percussive, X effects, G guitars and plucked, B basses, O organs, D drawbars, A accordions,
// S strings and voices, R brass, L synth leads, Q pads, W reeds, F pipes. The KN1000's
// "Harpsi&Mallet" holds three kinds, the KN2000's two: a sound that moves between models keeps
// its kind, so it stays in a group that holds that kind.
inline std::string KindsOfGroup(std::uint8_t model, const std::string& group) {
    if (group == "Harpsi&Mallet") return model == kKn1000 ? "HMK" : "HM";
    if (group == "Piano") return "PH";
    if (group == "Percussion") return "TEX";
    if (group == "Special Perc") return "TE";
    if (group == "Mall&OrchPerc") return "MKT";
    if (group == "Organ&Accord") return "OAD";
    static const std::vector<std::pair<std::string, std::string>> single = {
        {"Piano&E.Piano", "P"}, {"Keyboard Perc", "K"}, {"World Perc", "E"}, {"Perc&Effect", "X"},
        {"GM Special", "X"}, {"Guitar", "G"}, {"Bass", "B"}, {"Organ", "O"}, {"Organ&Accordn", "O"},
        {"Dig.Drawbar", "D"}, {"Accordion", "A"}, {"AccordRegister", "A"}, {"Strings", "S"},
        {"Strings&Vocal", "S"}, {"Brass", "R"}, {"Syn Lead&Perc", "L"}, {"Synth Lead", "L"}, {"Synth", "L"},
        {"Synth Ensemble", "Q"}, {"Synth Pad", "Q"}, {"Orchestral Pad", "Q"}, {"Sax&Reed", "W"}, {"Reed", "W"},
        {"Flute", "F"}, {"Flute&Ethnic", "F"}};
    for (const auto& [name, kinds] : single)
        if (name == group) return kinds;
    return {};
}

// Whether two groups (of two models) hold a kind in common.
inline bool ShareAKind(const std::string& kindsA, const std::string& kindsB) {
    return std::any_of(kindsA.begin(), kindsA.end(), [&](char k) { return kindsB.find(k) != std::string::npos; });
}

// The group of the list in SoundList that holds line `line`; empty when no group does.
inline std::string GroupOfLine(std::int32_t line) {
    for (std::size_t g = 0; g < SoundGroupNames.size() && g + 1 < SoundGroupStarts.size(); ++g)
        if (line >= SoundGroupStarts[g] && line < SoundGroupStarts[g + 1]) return SoundGroupNames[g];
    return {};
}

inline std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.time << ", " << int(e.status) << ", " << int(e.data1) << ", " << int(e.data2) << ", " << e.word1 << "}";
}

}  // namespace qv::technicstest
