/*
 * Turns a track slot into a MIDI channel in two steps: the destination model and the current page
 * choose an entry of a shared table, and the byte there gives the channel. The table is only
 * cleared and read here, so until a loader fills it each slot gets channel 0. The event filter
 * stands apart: it goes by its arguments and, for models 20 and 21, by PartRoleCounts.
 */
#include "model/track_channels.h"

#include <initializer_list>
#include <string>

#include "state/program_state.h"

namespace qv {

std::array<std::uint8_t, 28> TrackRoleChannels{};

void ResetTrackRoleChannels() { TrackRoleChannels.fill(0); }

namespace {

constexpr std::uint8_t kSongToStylePage = 3;
constexpr std::uint8_t kController = 11;
constexpr std::uint8_t kChannelPressure = 13;

constexpr std::array<int, 8> kTechnicsLayout = {15, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<int, 8> kMakerLayout = {16, 25, 17, 18, 19, 20, 21, 22};
constexpr std::array<int, 8> kKawaiLayout = {16, 25, 17, 18, 24, 19, 20, 21};
constexpr std::array<int, 8> kPlainLayout = {16, 17, 18, 19, 20, 21, 22, 23};
constexpr int kWersiSlot7 = 24;

bool UsesMakerLayout(std::uint8_t model) {
    return (model >= 11 && model <= 13) || (model >= 20 && model <= 22) || (model >= 25 && model <= 27) ||
           model == 33 || model == 37 || model == 38;
}

bool DestinationIsWersi() {
    return DestinationModel < ModelNames.size() &&
           ModelNames[DestinationModel].find("Wersi") != std::string::npos;
}

bool IsOneOf(std::uint8_t value, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values)
        if (v == value) return true;
    return false;
}

}  // namespace

int ModelTrackChannelEntry(std::uint8_t trackSlot) {
    if (trackSlot > 7) return -1;
    const std::size_t slot = trackSlot;
    // Tested before the page, so these models keep their layout on page 3 too.
    if (DestinationModel <= 5) return kTechnicsLayout[slot];
    if (UsesMakerLayout(DestinationModel) && CurrentPage != kSongToStylePage) {
        if (DestinationModel == 37 || DestinationModel == 38) return kKawaiLayout[slot];
        // Slot 7 with model 11 gives entry 22, or 24 when the model's name contains "Wersi"; on
        // page 3 it gives 23.
        if (slot == 7 && DestinationIsWersi()) return kWersiSlot7;
        return kMakerLayout[slot];
    }
    return kPlainLayout[slot];
}

std::uint8_t GetModelTrackChannel(std::uint8_t trackSlot) {
    const int entry = ModelTrackChannelEntry(trackSlot);
    // The -1 must be caught before the cast to size_t, which would make it a huge index.
    if (entry < 0) return 0;
    // A loader's byte beyond 15 would spill into the status nibble of every event.
    return static_cast<std::uint8_t>(TrackRoleChannels[static_cast<std::size_t>(entry)] & 0x0F);
}

bool IsEventAllowedForModel(std::uint8_t eventType, std::uint8_t data1, std::uint8_t model, std::uint8_t part) {
    bool allowed = true;
    const bool controller = eventType == kController;
    if (model >= 1 && model <= 5) {
        // An allow list: event types not named here, notes included, give false.
        allowed = (controller && (data1 == 1 || data1 == 64)) || (eventType == kChannelPressure && model == 5);
    } else if (model >= 24 && model <= 27) {
        allowed = !controller || IsOneOf(data1, {1, 7, 10, 11, 64, 66, 91, 93});
    } else if (model == 20 || model == 21) {
        allowed = !controller || IsOneOf(data1, {1, 10, 64, 66}) ||
                  ((data1 == 7 || data1 == 11) && part >= PartRoleCounts[0]);
    } else {
        allowed = !(controller && (data1 == 0 || data1 == 32));
    }
    // Data entry and registered parameter numbers never pass, whatever the event.
    if (data1 == 6 || data1 == 100 || data1 == 101) allowed = false;
    return allowed;
}

}  // namespace qv
