// The Solton and Ketron maker module: load, save and import of pattern files, the track
// converters in both directions, the finishing of a conversion, the sound list lookup, the
// track sorting and the memory information.
#include <memory>

#include "convert/maker_module.h"
#include "convert/start_levels.h"
#include "makers/solton/solton.h"

namespace qv {

namespace {

bool IsDestination(std::uint8_t model) { return model >= kSoltonMs50Model && model <= kKetronXd9Model; }

class SoltonModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Solton; }

    bool LoadStyle(std::uint8_t model) override { return SettledAfterLoad(model, IsSoltonFamilyModel(model) && LoadSoltonStyle() != 0); }

    bool SaveStyle(std::uint8_t model, std::string_view) override { return IsSoltonFamilyModel(model) && SaveSoltonStyle(); }

    // An empty path asks for the file.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (!IsSoltonFamilyModel(model)) return false;
        return (path.empty() ? ImportSoltonStyle(model) : ImportSoltonStyleFile(model, path)) != 0;
    }

    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t firstPart, std::uint8_t lastPart) override {
        if (!IsSoltonFamilyModel(model)) return false;
        SortSoltonTracks(conversionFlag != 0, model, firstPart, lastPart);
        return true;
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool) override {
        return SourceDrums(model, events, at);
    }

    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        return SourceSounds(model, events, at, applyMap);
    }

    // The renderer and the reference maps call the sound converters without their flag: the
    // MS 40/50 one then keeps its notes, the others adapt them.
    bool MapSourceDrumsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t, bool) override {
        return SourceDrums(model, events, at);
    }

    bool MapSourceSoundsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t, bool) override {
        return SourceSounds(model, events, at, model == kSoltonMs50Model);
    }

    bool MapGsDrumsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, bool applyMap) override {
        if (!IsDestination(model)) return false;
        MapGmDrumTrackToSolton(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, std::uint8_t, bool,
                                  bool applyMap) override {
        if (!IsDestination(model)) return false;
        MapGmSoundTrackToSolton(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool FinishConversion(const FinishContext& context) override {
        if (!IsDestination(context.destinationModel)) return false;
        // A converted style has no SD1 block: that of a file loaded earlier is not its own.
        Sd1ExtraBlock.clear();
        if (context.destinationModel == kSoltonMs50Model) FitTracksToMs50();
        MapSoltonTrackSounds();
        FinishSoltonConversion(context.sourceModel);
        return true;
    }

    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions) override {
        if (!IsSoltonFamilyModel(model)) return std::nullopt;
        return FindSoltonSoundIndex(code);
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (!IsDestination(model)) return false;
        ShowSoltonMemInfo();
        return true;
    }

private:
    static bool SourceDrums(std::uint8_t model, EventList& events, TrackAddress at) {
        if (model == kSoltonMs5Model) MapMs5DrumsToGs(events, at.part, at.chordGroup, at.track);
        else if (model == kSoltonMs50Model) MapMs50DrumsToGs(events, at.part, at.chordGroup, at.track);
        else if (IsKetronModel(model)) MapKetronDrumsToGs(events, at.part, at.chordGroup, at.track);
        else return false;
        return true;
    }

    static bool SourceSounds(std::uint8_t model, EventList& events, TrackAddress at, bool keepNotes) {
        if (model == kSoltonMs5Model) MapMs5SoundsToGs(events, at.part, at.chordGroup, at.track, keepNotes);
        else if (model == kSoltonMs50Model) MapMs50SoundsToGs(events, at.part, at.chordGroup, at.track, keepNotes);
        else if (IsKetronModel(model)) MapKetronSoundsToGs(events, at.part, at.chordGroup, at.track, keepNotes);
        else return false;
        return true;
    }
};

}  // namespace

void RegisterSoltonModule() { RegisterMakerModule(std::make_unique<SoltonModule>()); }

}  // namespace qv
