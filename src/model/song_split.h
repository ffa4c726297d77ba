// A General MIDI song as the song buffer holds it: one song track per MIDI channel, and
// two small questions about drum kits and the channel a track plays on.
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// Fills song tracks 0 to 15 from the reader's flat event list, one per MIDI channel: each
// gets the channel's events (none when the channel plays no note) in time order, the type
// 0 (drums: channel 10, or a channel that sent NRPN MSB 24) or 5 (chord), the program of
// its first program change as sound, its channel, and one common length in whole bars.
// Song tracks 16 to 47 are not touched. The caller empties the song buffer first.
void SplitSongByChannel(const EventList& songEvents);

// The first program of the kit group of a drum-kit program: 0, 8, 16, 24, 25, 32, ... 64;
// programs 65 to 127 count to group 0.
std::uint8_t GetDrumKitGroup(std::uint8_t program);

// The MIDI channel (0 to 15) of the first note of a track of the buffer whose array this
// is; in the song buffer the part is not consulted. -1 when the track holds no note or the
// list belongs to no buffer.
int GetFirstNoteChannel(const EventList& events, std::uint8_t part, std::uint8_t track);

}  // namespace qv
