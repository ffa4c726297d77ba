/*
 * Connects model numbers to the makers' modules, which sit in one registry indexed by MakerId. A
 * call turns the model into a maker or a converter route, ModuleOf picks the registered module,
 * and the module does the work. Where no module is registered, a shared default object answers
 * instead, so callers get a reference they can use without a null test. Modules have to be
 * registered before a conversion starts, or its track steps quietly answer false.
 */
#include "convert/maker_module.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/error_log.h"
#include "common/message_box.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Stands in for every maker whose module this version does not contain. What a user
// starts (load, save, import, sort, memory information) says so instead of doing nothing;
// the steps inside a conversion stay silent.
class NoMakerModule final : public MakerModule {
public:
    MakerId Maker() const override { return MakerId::None; }
    bool LoadStyle(std::uint8_t model) override { return NotAvailable(model); }
    bool SaveStyle(std::uint8_t model, std::string_view) override { return NotAvailable(model); }
    bool ImportStyle(std::uint8_t model, const std::string&) override { return NotAvailable(model); }
    bool ShowMemInfo(std::uint8_t model) override { return NotAvailable(model); }
    // A nonzero flag means a running conversion, so the && stops before the message; both ways the
    // answer is false.
    bool SortTracks(std::int16_t& conversionFlag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        return conversionFlag == 0 && NotAvailable(model);
    }

private:
    static bool NotAvailable(std::uint8_t model) {
        const std::string name = model < ModelNames.size() ? ModelNames[model] : std::string("This model");
        LogError("No module for model " + std::to_string(model) + " (" + name + ") in this version");
        ShowMessage(48, name + ": this format is not available in this version of the program.", 1, 0);
        return false;
    }
};

// Kawai is the last enumerator, so this gives 9 slots, slot 0 (None) staying empty. A maker added
// after Kawai needs this line changed, or its module is ignored on registration.
constexpr std::size_t kMakerCount = static_cast<std::size_t>(MakerId::Kawai) + 1;

// The array is a function-local static, built on first use, so a registration made during static
// initialisation already finds it ready.
std::array<std::unique_ptr<MakerModule>, kMakerCount>& Registry() {
    static std::array<std::unique_ptr<MakerModule>, kMakerCount> modules;
    return modules;
}

NoMakerModule& DefaultModule() {
    static NoMakerModule module;
    return module;
}

std::size_t Slot(MakerId maker) { return static_cast<std::size_t>(maker); }

}  // namespace

// The upper limits are tested in rising order, each line relying on the ones before it; 28 to 32
// fall through to None.
MakerId MakerOf(std::uint8_t model) {
    if (model <= 5) return MakerId::Technics;
    if (model <= 10) return MakerId::Roland;
    if (model <= 13) return MakerId::Korg;
    if (model <= 19) return MakerId::Gem;
    if (model <= 22) return MakerId::Wersi;
    if (model <= 27) return MakerId::Solton;
    if (model >= 33 && model <= 36) return MakerId::Yamaha;
    if (model == 37 || model == 38) return MakerId::Kawai;
    return MakerId::None;
}

// Differs from MakerOf for model 22, which goes to Yamaha. That test must stay ahead of the Solton
// limits, since 22 would also pass model <= 25.
TrackConverterRoute SourceConverterRoute(std::uint8_t model) {
    if (model <= 10) return {MakerOf(model), 1};
    if (model <= 13) return {MakerId::Korg, 2};
    if (model <= 19) return {MakerId::Gem, 1};
    if (model <= 21) return {MakerId::Wersi, 2};
    if (model == 22 || model == 33) return {MakerId::Yamaha, 2};
    if (model <= 25) return {MakerId::Solton, 1};
    if (model <= 27) return {MakerId::Solton, 2};
    if (model == 37 || model == 38) return {MakerId::Kawai, 2};
    return {};
}

// Both ends of each range are tested because there are gaps: 0, 6 to 10, 14, 15 and 23 get no
// converter here, though they have one as a source.
TrackConverterRoute DestinationConverterRoute(std::uint8_t model) {
    if (model >= 1 && model <= 5) return {MakerId::Technics, 1};
    if (model >= 11 && model <= 13) return {MakerId::Korg, 2};
    if (model >= 16 && model <= 19) return {MakerId::Gem, 1};
    if (model >= 20 && model <= 22) return {MakerId::Wersi, 2};
    if (model == 24) return {MakerId::Solton, 1};
    if (model >= 25 && model <= 27) return {MakerId::Solton, 2};
    if (model == 33) return {MakerId::Yamaha, 2};
    if (model == 37 || model == 38) return {MakerId::Kawai, 2};
    return {};
}

MakerId SourceConverterMakerOf(std::uint8_t model) { return SourceConverterRoute(model).maker; }

// The reference points at an object the registry owns, so it must not be kept across a
// registration, removal or reset for that maker.
MakerModule& ModuleOf(MakerId maker) {
    const std::size_t slot = Slot(maker);
    if (maker == MakerId::None || slot >= kMakerCount || !Registry()[slot]) return DefaultModule();
    return *Registry()[slot];
}

MakerModule& MakerFor(std::uint8_t model) { return ModuleOf(MakerOf(model)); }

bool ConvertSourceTrack(std::uint8_t sourceModel, EventList& events, TrackAddress at, bool applyMap) {
    const TrackConverterRoute route = SourceConverterRoute(sourceModel);
    if (route.maker == MakerId::None) return false;
    MakerModule& module = ModuleOf(route.maker);
    // Track 1 of a Korg source (two drum tracks) goes to the drum converter, but track 1 of a
    // Technics source (one) goes to the sound converter.
    return at.track < route.drumTracks ? module.MapSourceDrumsToGs(sourceModel, events, at, applyMap)
                                       : module.MapSourceSoundsToGs(sourceModel, events, at, applyMap);
}

bool ConvertDestinationTrack(std::uint8_t destinationModel, EventList& tmpEvents, TrackAddress at,
                             std::uint8_t destinationPart, bool midiFile, bool applyMap) {
    const TrackConverterRoute route = DestinationConverterRoute(destinationModel);
    if (route.maker == MakerId::None) return false;
    MakerModule& module = ModuleOf(route.maker);
    return at.track < route.drumTracks
               ? module.MapGsDrumsToDestination(destinationModel, tmpEvents, at, applyMap)
               : module.MapGsSoundsToDestination(destinationModel, tmpEvents, at, destinationPart, midiFile, applyMap);
}

// Compares addresses, which works because DefaultModule returns the same object on each call.
bool HasModule(MakerId maker) { return &ModuleOf(maker) != &DefaultModule(); }

// With no module registered the default's empty answer gives false here, and the user is told when
// the step itself is called.
bool TellNotAvailableYet(MakerStep step, std::uint8_t model) {
    const std::string why = MakerFor(model).NotAvailableYet(step, model);
    if (why.empty()) return false;
    std::string line = why;
    std::replace(line.begin(), line.end(), '|', ' ');   // '|' breaks the message box's lines
    LogError("Model " + std::to_string(model) + ": " + line);
    ShowMessage(48, why, 1, 0);
    return true;
}

void RegisterMakerModule(std::unique_ptr<MakerModule> module) {
    if (!module) return;
    const MakerId maker = module->Maker();
    const std::size_t slot = Slot(maker);
    if (maker == MakerId::None || slot >= kMakerCount) return;
    // The assignment destroys a module registered earlier for this maker.
    Registry()[slot] = std::move(module);
}

void UnregisterMakerModule(MakerId maker) {
    const std::size_t slot = Slot(maker);
    if (slot < kMakerCount) Registry()[slot].reset();
}

void ResetMakerRegistry() {
    for (auto& module : Registry()) module.reset();
}

}  // namespace qv
