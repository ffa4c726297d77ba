// The Yamaha maker module: the SFF import and load, the SFF and Open Art System source
// converters and the ROM sound-list lookup; the SFF save, track sorting, destination
// converters, finishing steps and memory info; the CASM and bank steps of the track
// renderer.
#include <memory>

#include "convert/maker_module.h"
#include "convert/start_levels.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"

namespace qv {

namespace {

bool ReadsSourceTracks(std::uint8_t model) { return model == kSffModel || model == kOasModel; }

class YamahaModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Yamaha; }

    bool LoadStyle(std::uint8_t model) override { return SettledAfterLoad(model, model == kSffModel && LoadYamahaStyle() != 0); }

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

    // ---- The writing side.
    bool SaveStyle(std::uint8_t model, std::string_view) override { return model == kSffModel && SaveYamahaStyle(); }

    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        if (model != kSffModel) return false;
        SortYamahaTracks(conversionFlag != 0 ? std::int16_t{-1} : std::int16_t{0});
        if (conversionFlag != 0) NameVersionsFoldedForRoom();
        return true;
    }

    bool MapGsDrumsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, bool) override {
        if (model != kSffModel) return false;
        MapGmDrumTrackToYamaha(tmpEvents, at.part, at.chordGroup, at.track);
        return true;
    }

    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at,
                                  std::uint8_t destinationPart, bool midiFile, bool) override {
        if (model != kSffModel) return false;
        MapGmSoundTrackToYamaha(tmpEvents, at.part, at.chordGroup, at.track, destinationPart, midiFile);
        return true;
    }

    // Arranges every converted part into the SFF slot order (the engine leaves out MIDI
    // file sources).
    bool CompleteCopiedPart(std::uint8_t model, std::uint8_t stylePart, std::uint8_t sourceModel) override {
        if (model != kSffModel) return false;
        if (sourceModel != 28) ArrangeSffPartTracks(stylePart);
        return true;
    }

    // The repairs run for every source but a MIDI file (28) and model 32.
    bool FinishConversion(const FinishContext& context) override {
        if (context.destinationModel != kSffModel) return false;
        // The set-up events a save writes come from the meta events of the file read
        // last; a converted style has none of them (the finishing step has cleared the
        // kept trailer).
        if (!MidiMetaEvents.empty()) MidiMetaEvents[0].Text.clear();
        if (!(context.midiFile || context.sourceModel == 28 || context.sourceModel == 32)) {
            AdaptCasmAfterConversion();
            CheckSffActiveTracks();
            CheckSffChannels();
        }
        // The converted style is what a save and a load give back.
        RepairConvertedSffNotes();
        FoldStartSettings();
        SettleSffSounds();
        if (!(context.midiFile || context.sourceModel == 28 || context.sourceModel == 32)) TellVersionsFoldedForRoom();
        return true;
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (model != kSffModel) return false;
        ShowYamahaMemInfo();
        return true;
    }

    // A played or exported SFF part track follows the chord type and key through the CASM
    // rules of its slot; without a rule for the slot it plays as written.
    bool ApplyCasmToPlayPart(std::uint8_t workPart, std::uint8_t part, std::uint8_t chordType, std::uint8_t slot,
                             std::uint8_t key) override {
        if (CasmRecordAt(part, slot) == nullptr) return false;
        qv::ApplyCasmToPlayPart(workPart, part, chordType, slot, key);
        return true;
    }

    // A sound effect or PSR bank sound (bank MSB x 128 + program) as the device's sound.
    std::optional<std::int32_t> TranslatePsrSound(std::int32_t sound, std::int16_t& transposition,
                                                  bool xgBankSelects) override {
        std::int32_t key = sound;
        return qv::TranslatePsrSound(key, transposition, xgBankSelects);
    }
};

}  // namespace

void RegisterYamahaModule() {
    RegisterMakerModule(std::make_unique<YamahaModule>());
    InstallSffWriterHooks();
}

}  // namespace qv
