/*
 * Routes load, save and sort requests for the style in memory to one maker module, found by
 * looking the model number up in a range table. Loading and saving read the model from
 * DestinationModel, while sorting uses the one it is given. Around the maker's step runs shared
 * follow-up work: fingerprints after a load or save that succeeded, and window callbacks, each
 * tested for being set before it is called.
 */
#include "convert/dispatchers.h"

#include "model/style_fingerprint.h"
#include "model/template_headers.h"

#include <string>

#include "convert/convert_state.h"
#include "state/program_state.h"
#include "model/buffers.h"

namespace qv {

MakerId StyleStepMakerOf(std::uint8_t model) {
    struct Range {
        std::uint8_t first;
        std::uint8_t last;
        MakerId maker;
    };
    // Tested in this order; the first range that holds the model wins.
    static constexpr Range kRanges[] = {
        {1, 5, MakerId::Technics}, {6, 10, MakerId::Roland}, {33, 33, MakerId::Yamaha},
        {23, 27, MakerId::Solton}, {11, 13, MakerId::Korg},  {20, 22, MakerId::Wersi},
        {16, 19, MakerId::Gem},    {37, 38, MakerId::Kawai},
    };
    // Both ends of a range belong to it: 27 gives Solton, while 28 lies in no range and falls
    // through to None.
    for (const Range& range : kRanges)
        if (model >= range.first && model <= range.last) return range.maker;
    return MakerId::None;
}

std::string_view RolandStyleExtension(std::uint8_t model) {
    if (model >= 6 && model <= 8) return ".STL";
    if (model == 9 || model == 10) return ".STH";
    return {};
}

bool ShouldApplyMapAfterLoad(bool mapLoaded, bool referenceLoad, bool templateLoad, bool applyRefForDestLoad) {
    return mapLoaded && !referenceLoad && !templateLoad && applyRefForDestLoad;
}

bool LoadStyle() {
    const std::uint8_t model = DestinationModel;
    const MakerId maker = StyleStepMakerOf(model);
    // The test for None comes first, so ModuleOf is not asked for a maker that does not exist.
    const bool loaded = maker != MakerId::None && ModuleOf(maker).LoadStyle(model);

    const bool mapLoaded = Engine.CurrentMapName && !Engine.CurrentMapName().empty();
    if (ShouldApplyMapAfterLoad(mapLoaded, ReferenceLoad, TemplateLoad != kFalse, RefMapApplyFlags[3] != kFalse) &&
        Engine.ApplyReferenceMap)
        Engine.ApplyReferenceMap("From Dest");
    if (Engine.ForgetConverterSource) Engine.ForgetConverterSource();
    if (IsPlaying && Engine.NewMidifile) Engine.NewMidifile();
    // After a failed load the earlier fingerprint and the converted mark stay as they were.
    if (loaded) {
        KeepStyleFingerprint();
        if (TemplateLoad != kFalse) {
            KeepEmptyTemplateFingerprint();
            KeepEmptyTemplateHeaders();
        }
        StyleConvertedSinceLoad = false;
    }
    return loaded;
}

void SaveStyle() {
    const std::uint8_t model = DestinationModel;
    const MakerId maker = StyleStepMakerOf(model);
    if (maker != MakerId::None && ModuleOf(maker).SaveStyle(model, RolandStyleExtension(model))) KeepStyleFingerprint();
    if (Engine.ShowStyleInfo) Engine.ShowStyleInfo();
}

void SortTracks(std::int16_t& conversionFlag, std::uint8_t& model) {
    const MakerId maker = StyleStepMakerOf(model);
    // Only the Solton and Ketron step takes the part range (0 to the last destination
    // part); with no destination parts it has nothing to sort.
    const bool partRangeEmpty = maker == MakerId::Solton && DestinationPartCount == 0;
    // With a part count of 0 the cast would turn -1 into 255, which is why the Solton case is held
    // back above.
    if (maker != MakerId::None && !partRangeEmpty)
        ModuleOf(maker).SortTracks(conversionFlag, model, 0, static_cast<std::uint8_t>(DestinationPartCount - 1));
    if (CurrentPage == 4 && Engine.InitStyleEditor) Engine.InitStyleEditor();
}

}  // namespace qv
