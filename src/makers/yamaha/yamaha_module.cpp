// The Yamaha maker module: the SFF import and load, the SFF and Open Art System source
// converters and the ROM sound-list lookup. Saving, sorting, the destination converters
// and the finishing steps are not part of it yet and answer "not available".
#include <memory>

#include "convert/maker_module.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"

namespace qv {

namespace {

bool ReadsSourceTracks(std::uint8_t model) { return model == kSffModel || model == kOasModel; }

class YamahaModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Yamaha; }

    bool LoadStyle(std::uint8_t model) override { return model == kSffModel && LoadYamahaStyle() != 0; }

    // An empty path asks for the file.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (model != kSffModel) return false;
        return (path.empty() ? ImportYamahaStyle(model) : ImportYamahaStyleFile(model, path)) != 0;
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (!ReadsSourceTracks(model)) return false;
        MapYamahaDrumsToGs(events, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (!ReadsSourceTracks(model)) return false;
        MapYamahaSoundsToGs(events, at.part, at.chordGroup, at.track, false, applyMap);
        return true;
    }

    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions) override {
        if (model != kSffModel) return std::nullopt;
        return FindYamahaSoundIndex(code);
    }
};

}  // namespace

void RegisterYamahaModule() { RegisterMakerModule(std::make_unique<YamahaModule>()); }

}  // namespace qv
