// The GEM and Generalmusic maker module: load and save of WK2/3 files and WK4, WK6/8 and
// Genesys banks, the GS-to-GEM track converters, the sound lookup, the track sorting and the
// memory information.
#include <memory>

#include "convert/maker_module.h"
#include "convert/start_levels.h"
#include "makers/gem/gem.h"
#include "makers/gem/ws.h"
#include "makers/gem/wx.h"

namespace qv {

namespace {

class GemModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Gem; }

    std::string NotAvailableYet(MakerStep step, std::uint8_t model) const override {
        if (step == MakerStep::ImportStyle) {
            if (IsGemDestinationModel(model) || model == kGemWsModel || model == kGemWxModel) return {};
            return "This GEM model cannot be the source of a conversion.";
        }
        if (!IsGemDestinationModel(model)) return "This GEM model cannot be the destination of a conversion.";
        return {};
    }

    bool LoadStyle(std::uint8_t model) override { return SettledAfterLoad(model, IsGemDestinationModel(model) && LoadGemStyle()); }

    bool SaveStyle(std::uint8_t model, std::string_view) override { return IsGemDestinationModel(model) && SaveGemStyle(); }

    // The converter's Load chooses the file (for a bank its BANK.BNK).
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (model == kGemWxModel) return ImportWxStyleFile(path);
        if (model == kGemWsModel) return ImportWsStyleFile(path);
        if (!IsGemDestinationModel(model)) return false;
        return ImportGemStyleFile(model, path);
    }

    // A WS file holds up to 32 styles: the converter lists them and reads the one chosen.
    std::vector<std::string> SourceStyleEntries(std::uint8_t model) override {
        if (model != kGemWsModel) return {};
        return WsSourceEntries();
    }

    bool ImportStyleNumber(std::uint8_t model, std::int32_t entry) override {
        if (model != kGemWsModel) return false;
        const std::int32_t style = WsStyleOfEntry(entry);
        return style >= 0 && ImportWsStyle(static_cast<std::uint8_t>(style));
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (model == kGemWxModel) {
            MapWxDrumsToGs(events, at.part, at.chordGroup, at.track, at.track, applyMap);
            return true;
        }
        if (model == kGemWsModel) {
            MapWsDrumsToGs(events, at.part, at.chordGroup, at.track, applyMap);
            return true;
        }
        if (!IsGemDestinationModel(model)) return false;
        MapWkDrumsToGs(events, at.part, at.chordGroup, at.track, false, applyMap);
        return true;
    }

    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        if (model == kGemWxModel) {
            MapWxSoundsToGs(events, at.part, at.chordGroup, at.track, at.track, applyMap);
            return true;
        }
        if (model == kGemWsModel) {
            MapWsSoundsToGs(events, at.part, at.chordGroup, at.track);
            return true;
        }
        if (!IsGemDestinationModel(model)) return false;
        MapWkSoundsToGs(events, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    // The renderer names the slot it plays: a WX track's performance record follows it.
    bool MapSourceDrumsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t slot,
                                     bool) override {
        if (model != kGemWxModel) return MapSourceDrumsToGs(model, events, at, false);
        MapWxDrumsToGs(events, at.part, at.chordGroup, at.track, slot, false);
        return true;
    }

    bool MapSourceSoundsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t slot,
                                      bool) override {
        if (model != kGemWxModel) return MapSourceSoundsToGs(model, events, at, false);
        MapWxSoundsToGs(events, at.part, at.chordGroup, at.track, slot, false);
        return true;
    }

    // After a conversion the tracks carry the start settings their save will write: the
    // sort has put each track on its position, whose track record holds one volume and pan.
    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        if (!IsGemDestinationModel(model)) return false;
        SortGemTracks(conversionFlag);
        if (conversionFlag != 0) PutGemStartControllers();
        return true;
    }

    // A MIDI file or a software arranger's style is not sorted after its conversion: its
    // tracks take their start settings here.
    bool FinishConversion(const FinishContext& context) override {
        if (!IsGemDestinationModel(context.destinationModel)) return false;
        // The keyboard's touch reshapes the velocities of a sound track: the converted notes
        // are written so that it plays them as converted (a MIDI file's notes stay as it holds them).
        if (context.destinationModel == kGemWk2Model) PutWk2LevelsOnSteps();
        if (context.sourceModel != 28) WriteGemVelocitiesForTouch();
        if (context.sourceModel == 28 || context.sourceModel == 32) PutGemStartControllers();
        return true;
    }

    bool MapGsDrumsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, bool) override {
        if (!IsGemDestinationModel(model)) return false;
        MapGmDrumTrackToGem(tmpEvents, at.part, at.chordGroup, at.track);
        return true;
    }

    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, std::uint8_t, bool,
                                  bool applyMap) override {
        if (!IsGemDestinationModel(model)) return false;
        MapGmSoundTrackToGem(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }

    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions) override {
        if (!IsGemModel(model)) return std::nullopt;
        return FindGemSoundIndex(code);
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (!IsGemDestinationModel(model)) return false;
        ShowGemMemInfo();
        return true;
    }
};

}  // namespace

void RegisterGemModule() { RegisterMakerModule(std::make_unique<GemModule>()); }

}  // namespace qv
