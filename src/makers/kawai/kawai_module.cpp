// The Kawai maker module: load, save and import of Z1000 and CP styles, the track
// converters in both directions, the sound list lookup and the GM2 bank table, the track
// sorting and the memory information.
#include <memory>

#include "convert/maker_module.h"
#include "convert/start_levels.h"
#include "makers/kawai/kawai.h"

namespace qv {

namespace {

class KawaiModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Kawai; }

    bool LoadStyle(std::uint8_t model) override { return SettledAfterLoad(model, IsKawaiModel(model) && LoadKawaiStyle() != 0); }

    bool SaveStyle(std::uint8_t model, std::string_view) override { return IsKawaiModel(model) && SaveKawaiStyle(); }

    // An empty path asks for the file.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (!IsKawaiModel(model)) return false;
        return (path.empty() ? ImportKawaiStyle(model) : ImportKawaiStyleFile(model, path)) != 0;
    }

    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        if (!IsKawaiModel(model)) return false;
        SortKawaiTracks(conversionFlag != 0);
        return true;
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool) override {
        if (!IsKawaiModel(model)) return false;
        MapKawaiDrumsToGs(events, at.part, at.chordGroup, at.track);
        return true;
    }

    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool) override {
        if (!IsKawaiModel(model)) return false;
        MapKawaiSoundsToGs(events, at.part, at.chordGroup, at.track);
        return true;
    }

    // A track played from the converter keeps the file's own programs.
    bool MapSourceDrumsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t,
                                     bool playing) override {
        if (!IsKawaiModel(model)) return false;
        MapKawaiDrumsToGs(events, at.part, at.chordGroup, at.track, playing);
        return true;
    }

    bool MapSourceSoundsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t,
                                      bool playing) override {
        if (!IsKawaiModel(model)) return false;
        MapKawaiSoundsToGs(events, at.part, at.chordGroup, at.track, playing);
        return true;
    }

    // The converted style keeps what its file can hold.
    bool FinishConversion(const FinishContext& context) override {
        if (!IsKawaiModel(context.destinationModel)) return false;
        FinishKawaiConversion(context.toConvertBank);
        return true;
    }

    bool MapGsDrumsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, bool) override {
        if (!IsKawaiModel(model)) return false;
        MapGmDrumTrackToKawai(tmpEvents, at.part, at.chordGroup, at.track);
        return true;
    }

    bool MapGsSoundsToDestination(std::uint8_t model, EventList& tmpEvents, TrackAddress at, std::uint8_t destinationPart,
                                  bool midiFile, bool) override {
        if (!IsKawaiModel(model)) return false;
        MapGmSoundTrackToKawai(tmpEvents, at.part, at.chordGroup, at.track, destinationPart, midiFile);
        return true;
    }

    // flagA: the list's MSB column holds the bank (CP205-class); flagB: the key's MSB is
    // looked up in the bank column.
    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions options) override {
        if (!IsKawaiModel(model)) return std::nullopt;
        return FindKawaiSoundIndex(code, options.flagA, options.flagB);
    }

    std::optional<std::int32_t> TranslateBank(std::uint8_t model, std::int32_t program, std::int32_t bank,
                                              bool toGs) override {
        if (!IsKawaiModel(model)) return std::nullopt;
        return MapKawaiGm2ToGs(program, bank, toGs);
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (!IsKawaiModel(model)) return false;
        ShowKawaiMemInfo();
        return true;
    }
};

}  // namespace

void RegisterKawaiModule() { RegisterMakerModule(std::make_unique<KawaiModule>()); }

}  // namespace qv
