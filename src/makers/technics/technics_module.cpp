// The Technics maker module: a KN file set loaded into the KN memory image of a KN
// destination (the template set at start-up and at a model change, the user's set from
// File > Load and from the converter's Load button), a KN composer file read as the source
// of a conversion into another maker, the ROM sound list lookup and the sound numbers
// between KN models.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "convert/maker_module.h"
#include "makers/technics/kn_gs.h"
#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/kn_import.h"
#include "makers/technics/kn_sort.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"
#include "state/converter_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

// SourceModel set to a KN model while a track of that model is rendered, and put back after.
class AsSourceModel {
public:
    explicit AsSourceModel(std::uint8_t model) : kept_(SourceModel) { SourceModel = model; }
    ~AsSourceModel() { SourceModel = kept_; }
    AsSourceModel(const AsSourceModel&) = delete;
    AsSourceModel& operator=(const AsSourceModel&) = delete;

private:
    std::uint8_t kept_;
};

class TechnicsModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Technics; }

    // A composer track holds one sound, its record's.
    bool TrackHoldsOneSound(std::uint8_t model) const override { return IsKnDestination(model); }

    bool LoadStyle(std::uint8_t model) override { return IsKnDestination(model) && LoadTechnicsFiles(); }

    // KN800 and KN1500 sets are read, never written.
    std::string NotAvailableYet(MakerStep step, std::uint8_t model) const override {
        if (!IsKnModel(model)) return {};
        const std::string name = model < ModelNames.size() ? ModelNames[model] : std::string("KN");
        switch (step) {
        case MakerStep::SaveStyle:
            if (IsKnDestination(model)) return {};
            return name + ":|sets of this model are read, never written.";
        case MakerStep::ImportStyle:
        case MakerStep::ConvertInto:
            return {};
        }
        return {};
    }

    // KN800 and KN1500 sets are read, never written: saving says so for them.
    bool SaveStyle(std::uint8_t model, std::string_view) override {
        if (TellNotAvailableYet(MakerStep::SaveStyle, model) || !IsKnDestination(model)) return false;
        SaveTechnicsFiles();
        return LastKnSetSaved;
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (!IsKnDestination(model)) return false;
        ShowTechnicsMemInfo();
        return true;
    }

    // A composer file as the source of a conversion into another maker; an empty path asks
    // for the file. Every composer becomes a source part.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (!IsKnModel(model)) return false;
        return (path.empty() ? ImportTechnicsStyle(model) : ImportTechnicsStyleFile(model, path)) != 0;
    }

    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions) override {
        if (!IsKnModel(model)) return std::nullopt;
        return FindTechnicsSoundIndex(code);
    }

    // destinationModel 16: the GS form.
    std::optional<std::int32_t> TranslateSound(std::uint8_t model, std::int32_t sound, std::uint8_t sourceModel,
                                               std::uint8_t destinationModel, bool&) override {
        if (!IsKnModel(model) || !IsKnModel(sourceModel)) return std::nullopt;
        if (!IsKnModel(destinationModel) && destinationModel != kKnGsForm) return std::nullopt;
        return TranslateTechnicsSound(sound, sourceModel, destinationModel);
    }

    std::optional<std::int32_t> TranslateKit(std::uint8_t model, std::int32_t kit, std::uint8_t sourceModel,
                                             std::uint8_t destinationModel) override {
        if (!IsKnModel(model) || !IsKnModel(sourceModel)) return std::nullopt;
        if (!IsKnModel(destinationModel) && destinationModel != kKnGsForm) return std::nullopt;
        return MapTechnicsKit(kit, sourceModel, destinationModel);
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (!IsKnModel(model)) return false;
        MapTechnicsDrumsToGs(events, at.part, at.chordGroup, at.track, false, applyMap);
        return true;
    }

    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (!IsKnModel(model)) return false;
        MapTechnicsSoundsToGs(events, at.part, at.chordGroup, at.track, false, applyMap);
        return true;
    }

    // A KN style track played or exported: its kits and sounds are those of the model it was
    // rendered for, whatever the last conversion left as its source model (a kit the source
    // model lacks would fall back to another kit).
    bool MapSourceDrumsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t,
                                     bool) override {
        if (!IsKnModel(model)) return false;
        const AsSourceModel as(model);
        MapTechnicsDrumsToGs(events, at.part, at.chordGroup, at.track, true, false);
        return true;
    }

    bool MapSourceSoundsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t,
                                      bool) override {
        if (!IsKnModel(model)) return false;
        const AsSourceModel as(model);
        MapTechnicsSoundsToGs(events, at.part, at.chordGroup, at.track, true, false);
        return true;
    }

    bool MapGsDrumsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, bool applyMap) override {
        if (!IsKnDestination(model)) return false;
        MapGmDrumTrackToTechnics(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, std::uint8_t, bool,
                                  bool applyMap) override {
        if (!IsKnDestination(model)) return false;
        MapGmSoundTrackToTechnics(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        if (!IsKnDestination(model)) return false;
        SortTechnicsTracks(conversionFlag != 0, model);
        return true;
    }

    // The composer of the converted part takes its track sounds, time signature and length.
    bool AfterPartCopied(std::uint8_t model, std::uint8_t stylePart, bool midiFile) override {
        if (!IsKnDestination(model)) return false;
        RaiseKnDrumNotesAfterTheirLevel(stylePart);
        WriteKnComposerParts(stylePart, midiFile);
        return true;
    }

    // After every conversion into a KN keyboard: each composer of the bank converted into
    // gets its minor and seventh copies and its composer tags, then the style name goes into
    // its memory sound and every composer sound is made one the model has.
    bool FinishConversion(const FinishContext& context) override {
        if (!IsKnDestination(context.destinationModel)) return false;
        const int parts = DestinationPartCount;
        for (int p = 0; p < parts; ++p) AdaptKnPartNotes(p + parts * context.toConvertBank);
        WriteKnStyleName();
        // The tracks play what their composer records hold, as after a load of the saved set.
        for (int p = 0; p < parts; ++p)
            for (int g = 0; g < std::min<int>(ChordGroups, 3); ++g)
                for (int t = 0; t < 5; ++t) SetKnTrackHeaderFromRecord(p + parts * context.toConvertBank, g, t);
        // A style of another maker: the save puts its tempo and name into the panel memory.
        if (context.sourceModel >= 6) ConvertedFromOtherMaker = true;
        TellKnComposerBarsCuts();
        return true;
    }
};

}  // namespace

void RegisterTechnicsModule() { RegisterMakerModule(std::make_unique<TechnicsModule>()); }

}  // namespace qv
