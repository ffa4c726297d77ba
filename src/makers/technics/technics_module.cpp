// The Technics maker module: a KN file set loaded into the KN memory image of a KN
// destination (the template set at start-up and at a model change, the user's set from
// File > Load and from the converter's Load button), the ROM sound list lookup and the
// sound numbers between KN models.
#include <memory>
#include <string>
#include <string_view>

#include "convert/maker_module.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

class TechnicsModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::Technics; }

    bool LoadStyle(std::uint8_t model) override { return IsKnDestination(model) && LoadTechnicsFiles(); }

    // The KN import and the conversion into KN numbering are not part of this version:
    // saving, importing a composer file into another maker and converting into a KN model
    // say so instead of writing or converting half.
    std::string NotAvailableYet(MakerStep step, std::uint8_t model) const override {
        if (!IsKnModel(model)) return {};
        const std::string name = model < ModelNames.size() ? ModelNames[model] : std::string("KN");
        switch (step) {
        case MakerStep::SaveStyle:
            return name + ":|saving KN files is not available yet.";
        case MakerStep::ImportStyle:
            return name + ":|KN composer files cannot be read into another maker yet.";
        case MakerStep::ConvertInto:
            return name + ":|converting into a KN model is not available yet.";
        }
        return {};
    }

    // The set writer is in place; File > Save reaches it once a style converted from another
    // maker can be carried into the KN image, until then the step says it is not available.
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

    bool ImportStyle(std::uint8_t model, const std::string&) override {
        TellNotAvailableYet(MakerStep::ImportStyle, model);
        return false;
    }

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
