// The Korg maker module: the i-series banks as source and destination, the track
// converters in both directions, the sound lookup and the track sort.
#include <memory>

#include "common/file_io.h"
#include "convert/start_levels.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/maker_module.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_bank.h"
#include "makers/korg/pa80_info.h"
#include "model/memory_manager.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Answers the converter's calls for models 11 to 13 and passes the work on to the free Korg
// functions. Most overrides test the model number first and answer a foreign model with false, an
// empty list or no index, so no Korg function then touches its data. The class has no data
// members: FinishConversion works on global state such as the selected slot, the style name and
// the slot list, and expects the tracks to be converted already. RegisterKorgModule hands over the
// one object made here.
bool IsKorg(std::uint8_t model) { return model >= 11 && model <= 13; }

class KorgModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Korg; }

    // The bank loader runs only for a Korg model, but SettledAfterLoad gets the outcome either
    // way, a refusal as false.
    bool LoadStyle(std::uint8_t model) override { return SettledAfterLoad(model, IsKorg(model) && LoadKorgStyleBank()); }

    bool SaveStyle(std::uint8_t model, std::string_view) override { return IsKorg(model) && SaveKorgStyleBank(); }

    // An empty path asks for the bank.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (!IsKorg(model)) return false;
        // A PA80 file has an importer of its own that needs no model; the other importer is told
        // which model it reads for.
        const auto importFile = [model](const std::string& file) {
            return model == kKorgPa80Model ? ImportPa80StyleFile(file) : ImportKorgStyleFile(model, file);
        };
        if (!path.empty()) return importFile(path);
        // A model number beyond the name table adds nothing to the prompt instead of reading past
        // the table.
        const std::string prompt = ProgramTexts[138] + (model < ModelNames.size() ? ModelNames[model] : std::string());
        ShowStatus(101, prompt);
        std::string start = GetModelPath(model, AppPath + "/*.STY");
        std::string pattern = ".STY";
        std::string title = prompt;
        return importFile(SelectFile(start, pattern, title));
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (!IsKorgIModel(model)) return false;
        ShowKorgMemInfo();
        return true;
    }

    std::vector<std::string> SourceStyleEntries(std::uint8_t model) override {
        return IsKorg(model) ? KorgSourceEntries : std::vector<std::string>();
    }

    bool ImportStyleNumber(std::uint8_t model, std::int32_t entry) override {
        // The PA80 is tested first because its importer takes only the entry; a model that passes
        // neither test gives false.
        if (model == kKorgPa80Model) return ImportPa80Style(entry);
        return IsKorgIModel(model) && ImportKorgStyleEntry(model, entry);
    }

    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        if (!IsKorg(model)) return false;
        // The flag comes in by reference but is only read here: any value other than 0 sorts as
        // for a conversion.
        SortKorgTracks(conversionFlag != 0, model);
        return true;
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool) override {
        // Playing is fixed to false here; the render variant below goes through the same helper
        // but passes its own flag on.
        return MapDrums(model, events, at, false);
    }
    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool) override {
        if (!IsKorg(model)) return false;
        MapKorgSoundsToGs(events, at.part, at.chordGroup, at.track, model);
        return true;
    }
    bool MapSourceDrumsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t,
                                     bool playing) override {
        return MapDrums(model, events, at, playing);
    }

    bool MapGsDrumsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, bool applyMap) override {
        if (!IsKorg(model)) return false;
        MapGmDrumTrackToKorg(tmpEvents, at.part, at.chordGroup, at.track, applyMap);
        return true;
    }
    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, std::uint8_t destinationPart,
                                  bool, bool applyMap) override {
        if (!IsKorg(model)) return false;
        MapGmSoundTrackToKorg(tmpEvents, at.part, at.chordGroup, at.track, destinationPart, applyMap);
        return true;
    }

    // The converted style belongs to the selected slot: it takes the style's name (the
    // panel's slot list shows it at once) and is stored before the slot is left or the bank
    // saved.
    bool FinishConversion(const FinishContext& context) override {
        if (!IsKorg(context.destinationModel)) return false;
        const bool pa80 = context.destinationModel == kKorgPa80Model;
        // The product is the bank's offset in parts: bank 0 gives 0, bank 1 gives one full
        // DestinationPartCount.
        GiveKorgTracksTheirDefaultSound(context.destinationModel, context.midiFile, DestinationPartCount * context.toConvertBank);
        StartKorgTracksWithTheirLevels(DestinationPartCount * context.toConvertBank);
        if (pa80) SetPa80ElementTracks();
        // The index is forced into the bank before it is used on BankStyleNames: on the PA80 a
        // selection of 60 becomes slot 47 and a negative one slot 0.
        const std::size_t slot = static_cast<std::size_t>(std::clamp<int>(SelectedStyleIndex, 0, pa80 ? 47 : kKorgBankSlots - 1));
        BankStyleNames[slot] = pa80 ? TrimBlanks(StyleName) : StyleName;
        KorgSlotModified = true;
        const std::string entry = pa80 ? Pa80SlotListEntry(static_cast<int>(slot)) : KorgSlotListEntry(static_cast<std::int32_t>(slot));
        // The hook may be unset; the name and the modified flag are already stored by then, so
        // only the display update is left out.
        if (KorgHooks.SetSlotEntry) KorgHooks.SetSlotEntry(static_cast<int>(slot), entry);
        return true;
    }

    // The PA80 element records follow the chord groups of a converted part.
    bool CompleteCopiedChordGroup(std::uint8_t model, std::uint8_t stylePart, std::uint8_t chordGroup) override {
        return model == kKorgPa80Model && CompletePa80ChordGroup(stylePart, chordGroup);
    }

    // No value means that the model is not a Korg; for a Korg the answer depends on the code
    // alone, not on the model.
    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions) override {
        if (!IsKorg(model)) return std::nullopt;
        return FindKorgSoundIndex(code);
    }

private:
    // Shared by both source drum calls. Model 11 has its own mapper, while 12 and 13 share one
    // that is given the model.
    static bool MapDrums(std::uint8_t model, EventList& events, TrackAddress at, bool playing) {
        if (!IsKorg(model)) return false;
        if (model == 11) MapI3DrumsToGs(events, at.part, at.chordGroup, at.track, playing);
        else MapKorgDrumsToGs(events, at.part, at.chordGroup, at.track, model, playing);
        return true;
    }
};

}  // namespace

// The registry takes ownership through the unique_ptr, so nothing here keeps a pointer to the
// module.
void RegisterKorgModule() { RegisterMakerModule(std::make_unique<KorgModule>()); }

}  // namespace qv
