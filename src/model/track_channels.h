// Which MIDI channel the destination model plays each track slot on, and which
// controller and pressure events may pass to the destination model.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// 28 channel bytes (0 to 15, 9 = drums) set by the destination maker's loader: the
// Technics loader fills entries 3 to 9 and 15, the other makers entries from 16 up.
extern std::array<std::uint8_t, 28> TrackRoleChannels;

// Sets every entry of TrackRoleChannels to 0.
void ResetTrackRoleChannels();

// The TrackRoleChannels entry that serves a track slot (0 to 7) for DestinationModel
// and CurrentPage; -1 for a slot above 7.
int ModelTrackChannelEntry(std::uint8_t trackSlot);

// The channel of a track slot: the entry's low four bits; 0 for a slot above 7.
std::uint8_t GetModelTrackChannel(std::uint8_t trackSlot);

// Whether an event of this type (GetEventType) and data1 may be copied into a style of
// the given model; part is the destination part (Wersi volume and expression pass only
// outside the main parts).
bool IsEventAllowedForModel(std::uint8_t eventType, std::uint8_t data1, std::uint8_t model, std::uint8_t part);

}  // namespace qv
