// The Wersi maker module: load, save and import of .STY, .STE and .STO styles, the track
// converters in both directions, the finishing of a Pegasus2 conversion, the sound lookups
// and the track placement of a converted Pegasus part.
#include <memory>

#include "convert/maker_module.h"
#include "convert/start_levels.h"
#include "makers/wersi/wersi.h"
#include "state/program_state.h"
#include "state/wersi_state.h"

namespace qv {

namespace {

class WersiModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Wersi; }

    bool LoadStyle(std::uint8_t model) override { return SettledAfterLoad(model, IsWersiModel(model) && LoadWersiStyle()); }

    bool SaveStyle(std::uint8_t model, std::string_view) override { return IsWersiModel(model) && SaveWersiStyle(); }

    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        if (!IsWersiModel(model)) return false;
        SortWersiTracks(conversionFlag != 0 ? -1 : 0, model);
        if (conversionFlag != 0) SettleWersiConversion(model);
        return true;
    }

    // An empty path asks for the file.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (!IsWersiModel(model)) return false;
        return path.empty() ? ImportWersiStyle(model) : ImportWersiStyleFile(model, path);
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (!IsPegasusFamily(model)) return false;
        MapWersiDrumsToGs(events, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (!IsPegasusFamily(model)) return false;
        MapWersiSoundsToGs(events, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool MapGsDrumsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, bool applyMap) override {
        if (!IsWersiModel(model)) return false;
        MapGmDrumTrackToWersi(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, std::uint8_t, bool,
                                  bool applyMap) override {
        if (!IsWersiModel(model)) return false;
        MapGmSoundTrackToWersi(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    bool FinishConversion(const FinishContext& context) override {
        if (!IsWersiModel(context.destinationModel)) return false;
        if (context.destinationModel == kOasModel) GiveOasTracksTheirDefaultSound(OasMode);
        FinishWersiConversion(context.destinationModel);
        // A converted style plays as its .STY file will; parts imported from a MIDI file keep
        // the velocities the file gave them (the save writes what the file holds).
        if (context.destinationModel == kPegasusModel && !context.midiFile)
            PutPegasusVelocitiesOnTheStyGrid();
        // A conversion from a software arranger's style gets no track sort: it is settled
        // here. Parts imported from a MIDI file go into a style whose other parts stay as
        // they are.
        if (context.sourceModel == 32) SettleWersiConversion(context.destinationModel);
        return true;
    }

    bool CompleteCopiedPart(std::uint8_t model, std::uint8_t stylePart, std::uint8_t) override {
        if (!IsPegasusFamily(model)) return false;
        MoveWersiTrackToFreeSlot(stylePart);
        return true;
    }

    // Model 22: the key is MSB x 65536 + LSB x 256 + program in the OAS mode of the options;
    // models 20 and 21: a Pegasus sound number.
    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions options) override {
        if (model == kOasModel) return FindOasSoundIndex(code, options.mode);
        if (IsPegasusFamily(model)) return FindWersiSoundIndex(code);
        return std::nullopt;
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (!IsWersiModel(model)) return false;
        ShowWersiMemInfo();
        return true;
    }
};

}  // namespace

void RegisterWersiModule() { RegisterMakerModule(std::make_unique<WersiModule>()); }

}  // namespace qv
