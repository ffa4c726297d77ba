// The Roland maker module: load, save and import of .STL and .STH styles, the track
// converters to GS, the sound-list lookup, the finishing steps of a conversion into a Roland
// destination, the track sorting and the memory information.
#include <memory>
#include <string>

#include "convert/maker_module.h"
#include "convert/start_levels.h"
#include "makers/roland/roland.h"

namespace qv {

namespace {

class RolandModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Roland; }

    bool LoadStyle(std::uint8_t model) override { return SettledAfterLoad(model, IsRolandModel(model) && LoadRolandStyle() != 0); }

    bool SaveStyle(std::uint8_t model, std::string_view extension) override {
        if (!IsRolandModel(model)) return false;
        std::string chosen(extension);
        return SaveRolandStyle(chosen);
    }

    // An empty path asks for the file.
    bool ImportStyle(std::uint8_t model, const std::string& path) override {
        if (!IsRolandModel(model)) return false;
        std::uint8_t source = model;
        return (path.empty() ? ImportRolandStyle(source) : ImportRolandStyleFile(source, path)) != 0;
    }

    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        if (!IsRolandModel(model)) return false;
        SortRolandTracks(conversionFlag != 0, model);
        return true;
    }

    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool) override {
        if (!IsRolandModel(model)) return false;
        MapRolandDrumsToGs(events, at.part, at.chordGroup, at.track);
        return true;
    }

    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool) override {
        if (!IsRolandModel(model)) return false;
        MapRolandSoundsToGs(events, at.part, at.chordGroup, at.track);
        return true;
    }

    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions) override {
        if (!IsRolandModel(model)) return std::nullopt;
        return FindRolandSoundIndex(code);
    }

    bool ShowMemInfo(std::uint8_t model) override {
        if (!IsRolandModel(model)) return false;
        ShowRolandMemInfo();
        return true;
    }

    // Expression, bass programs (accompaniment tracks only), the sound the track starts with,
    // the destination's variation and selector numbers and, with the low-bass option, the
    // bass folded into its lowest octave.
    bool FinishStyleTrack(const FinishContext& context, std::uint8_t stylePart, std::uint8_t combinedTrack) override {
        if (!IsRolandModel(context.destinationModel)) return false;
        SetRolandTrackExpression(stylePart, combinedTrack);
        if (combinedTrack % 8 >= 2) FixRolandBassPrograms(stylePart, combinedTrack);
        PutRolandStartProgram(stylePart, combinedTrack);
        AdjustRolandProgramBanks(stylePart, combinedTrack);
        FoldRolandLowBass(stylePart, combinedTrack);
        return true;
    }

    std::optional<TrackDefaultLevels> DefaultTrackLevels(std::uint8_t model, std::uint8_t track,
                                                         std::int32_t program) override {
        if (!IsRolandModel(model)) return std::nullopt;
        return TrackDefaultLevels{GetRolandDefaultPan(track), GetRolandDefaultReverb(track),
                                  GetRolandDefaultChorus(track, program)};
    }

    std::optional<std::int32_t> KeptHeaderPosition(std::uint8_t model, KeptHeaderEntry entry, std::uint8_t part,
                                                   std::uint8_t track, std::uint8_t chordGroup) override {
        if (!IsRolandModel(model) || part >= 12 || track >= 8 || chordGroup >= 3) return std::nullopt;
        const std::span<const std::uint8_t> none;
        const auto type = static_cast<std::uint8_t>(part / 2), level = static_cast<std::uint8_t>(part % 2);
        std::int32_t at = 0;
        switch (entry) {
            case KeptHeaderEntry::TrackLength: GetRolandTrackLength(none, type, level, track, chordGroup, &at); break;
            case KeptHeaderEntry::TrackSize: GetRolandTrackSize(none, type, level, track, chordGroup, &at); break;
            case KeptHeaderEntry::PartMeasure: GetRolandPartMeasure(none, type, level, &at); break;
        }
        return at;
    }

    // The E-600/500/300 plays both levels of a part from one set of tracks.
    bool FinishStylePart(const FinishContext& context, std::uint8_t stylePart) override {
        if (!IsRolandModel(context.destinationModel)) return false;
        if (context.destinationModel == kRolandE500Model && stylePart % 2 == 1)
            TakeBasicFromAdvanced(stylePart);
        return true;
    }
};

}  // namespace

void RegisterRolandModule() { RegisterMakerModule(std::make_unique<RolandModule>()); }

}  // namespace qv
