// The program-wide constants and option defaults, set at every start and again whenever the
// destination model changes, before the stored settings overwrite them. The values
// themselves live in frame_state.h; the model names in model_names.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv {

// Sets the constants, part colours, option defaults, KorgDeviceName and TrackTypeDefaults
// for the current DestinationModel. Options that only the stored settings set keep their
// values, and so does entry 3 of EditActionPerLevel. For models without a style layout of
// their own (0, 14, 15, 28 to 32, 34 to 36, 39) TrackTypeDefaults keeps what it holds.
void InitModelTables();

// The default track type of each track slot of a chord group for a destination model
// (0 drums, 1 and 2 second rhythm track, 3 bass, 4 accompaniment); nothing for the models
// whose layout keeps the previous one.
std::optional<std::span<const std::uint8_t>> TrackTypeRow(int model);

// A key of the settings section "Options" in capitals and the flag it sets (true -1, false 0).
struct OptionFlagKey {
    std::string_view key;
    std::int16_t* flag;
};

// The 55 flag keys of the "Options" section in the order the settings reader tries them.
// "COMPRESSED" counts only for the destination models 16 to 19; the reader checks that.
// The byte options (DEVICEMAP, DEFAULTVOLUME, DEFAULTDRUMVOLUME, EXPIMPMODE,
// EXPPARTRECOGNIZEMODE) and LANGUAGE convert their values differently and are not listed.
std::span<const OptionFlagKey> OptionFlagKeys();

}  // namespace qv
