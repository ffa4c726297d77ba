// Test set-up of the conversion engine: every piece of state the engine reads, reset, the
// model names filled in, and no maker module registered.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/fake_platform.h"
#include "common/sound_lists.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"

namespace qv::testing {

inline void ResetEngineState() {
    ResetFakePlatform();
    // The sound-name lists a test before may have loaded name the sounds in the log's lines.
    ResetSoundListState();
    ResetFrameState();
    ResetModelState();
    ResetConvertState();
    ResetMakerRegistry();
    ResetTechnicsState();
    ResetYamahaState();
    InitModelNames();
}

// One call a fake maker module received.
struct MakerCall {
    MakerId maker;
    std::string step;
    int model = -1;
    int a = -1;          // step-specific: flag, first part, style part ...
    int b = -1;          // step-specific: last part ...
    std::string text;    // extension, path
    bool operator==(const MakerCall&) const = default;
};

inline void PrintTo(const MakerCall& call, std::ostream* os) {
    *os << "{maker " << static_cast<int>(call.maker) << ", " << call.step << ", model " << call.model << ", "
        << call.a << ", " << call.b << ", \"" << call.text << "\"}";
}

// A maker module that records every call into a shared log and answers as told.
class RecordingMaker : public MakerModule {
public:
    RecordingMaker(MakerId maker, std::vector<MakerCall>& log) : maker_(maker), log_(log) {}
    MakerId Maker() const override { return maker_; }

    bool loadResult = true;
    std::int32_t foundIndex = 0;                // what FindSoundIndex answers
    std::int32_t translateAdd = 0;              // TranslateSound answers sound + this
    std::int32_t kitAdd = 0;                    // TranslateKit answers kit + this

    bool LoadStyle(std::uint8_t model) override {
        Log("LoadStyle", model);
        return loadResult;
    }
    bool SaveStyle(std::uint8_t model, std::string_view extension) override {
        Log("SaveStyle", model, -1, -1, std::string(extension));
        return true;
    }
    bool SortTracks(std::int16_t& flag, std::uint8_t model, std::uint8_t first, std::uint8_t last) override {
        Log("SortTracks", model, flag, first * 1000 + last);
        return true;
    }
    bool MapSourceDrumsToGs(std::uint8_t model, EventList&, TrackAddress at, bool applyMap) override {
        Log("SourceDrums", model, Where(at), applyMap);
        return true;
    }
    bool MapSourceSoundsToGs(std::uint8_t model, EventList&, TrackAddress at, bool applyMap) override {
        Log("SourceSounds", model, Where(at), applyMap);
        return true;
    }
    bool MapGsDrumsToDestination(std::uint8_t model, EventList&, TrackAddress at, bool applyMap) override {
        Log("DestinationDrums", model, Where(at), applyMap);
        return true;
    }
    bool MapGsSoundsToDestination(std::uint8_t model, EventList&, TrackAddress at, std::uint8_t destinationPart,
                                  bool midiFile, bool applyMap) override {
        Log("DestinationSounds", model, Where(at), destinationPart * 100 + midiFile * 10 + applyMap);
        return true;
    }
    // part x 10000 + chord group x 100 + track
    static int Where(TrackAddress at) { return at.part * 10000 + at.chordGroup * 100 + at.track; }

    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code,
                                               SoundIndexOptions options) override {
        Log("FindSoundIndex", model, code, options.flagA * 2 + options.flagB);
        return foundIndex;
    }
    std::optional<std::int32_t> TranslateSound(std::uint8_t model, std::int32_t sound, std::uint8_t source,
                                               std::uint8_t destination, bool& kit) override {
        Log("TranslateSound", model, sound, source * 1000 + destination);
        kit = false;
        return sound + translateAdd;
    }
    std::optional<std::int32_t> TranslateKit(std::uint8_t model, std::int32_t kit, std::uint8_t source,
                                             std::uint8_t destination) override {
        Log("TranslateKit", model, kit, source * 1000 + destination);
        return kit + kitAdd;
    }

private:
    void Log(const char* step, int model, int a = -1, int b = -1, std::string text = {}) {
        log_.push_back({maker_, step, model, a, b, std::move(text)});
    }
    MakerId maker_;
    std::vector<MakerCall>& log_;
};

// Registers a recording module for the maker and hands back a pointer to it.
inline RecordingMaker* RegisterRecordingMaker(MakerId maker, std::vector<MakerCall>& log) {
    auto module = std::make_unique<RecordingMaker>(maker, log);
    RecordingMaker* raw = module.get();
    RegisterMakerModule(std::move(module));
    return raw;
}

inline constexpr MakerId kAllMakers[] = {MakerId::Technics, MakerId::Roland, MakerId::Korg,   MakerId::Gem,
                                         MakerId::Wersi,    MakerId::Solton, MakerId::Yamaha, MakerId::Kawai};

}  // namespace qv::testing
