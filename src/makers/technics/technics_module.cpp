// The Technics maker module: a KN file set loaded into the KN memory image of a KN
// destination (the template set at start-up and at a model change, the user's set from
// File > Load and from the converter's Load button), the ROM sound list lookup and the
// sound numbers between KN models.
#include <memory>

#include "convert/maker_module.h"
#include "makers/technics/technics.h"

namespace qv {

namespace {

class TechnicsModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Technics; }

    bool LoadStyle(std::uint8_t model) override { return IsKnDestination(model) && LoadTechnicsFiles(); }

    std::optional<std::int32_t> FindSoundIndex(std::uint8_t model, std::int32_t code, SoundIndexOptions) override {
        if (!IsKnModel(model)) return std::nullopt;
        return FindTechnicsSoundIndex(code);
    }

    std::optional<std::int32_t> TranslateSound(std::uint8_t model, std::int32_t sound, std::uint8_t sourceModel,
                                               std::uint8_t destinationModel, bool&) override {
        if (!IsKnModel(model) || !IsKnModel(sourceModel) || !IsKnModel(destinationModel)) return std::nullopt;
        return TranslateTechnicsSound(sound, sourceModel, destinationModel);
    }

    std::optional<std::int32_t> TranslateKit(std::uint8_t model, std::int32_t kit, std::uint8_t sourceModel,
                                             std::uint8_t destinationModel) override {
        if (!IsKnModel(model)) return std::nullopt;
        return MapTechnicsKit(kit, sourceModel, destinationModel);
    }
};

}  // namespace

void RegisterTechnicsModule() { RegisterMakerModule(std::make_unique<TechnicsModule>()); }

}  // namespace qv
