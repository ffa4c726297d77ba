// Rendering of one style, source or song track into a playable MIDI track for the
// Standard MIDI File writer. The result lies in track slot 0 of the work part of the work
// buffer (and, when one part is played, also in slot Track + 1 when it holds events).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace qv {

// Renders track Track (within the chord group) of part Part and returns the length of the
// rendered track in ticks, 0 when nothing was rendered.
//   Model:          DestinationModel for the style (or, with Mode "For Song", the song
//                   buffer); any other model renders the import buffer
//   PartParameters: one TrackHeader row per track slot, filled in for style tracks
//   Bars:           out, the part's length in bars
//   WorkPart:       scratch part of the import and work buffers
//   Channel:        in and out, the MIDI channel of the rendered track (16: each event's own)
//   Kind:           0 export one part, 1 export all parts, 2 play one part, 3 play all parts
//   ChannelsUsed:   one flag per MIDI channel, -1 = given to a song track
//   ChordGroup:     chord group to render; PlayChordType when missing
std::int32_t RenderMidiTrack(std::uint8_t Part, std::uint8_t Track, std::uint8_t Model,
                             std::vector<TrackHeader>& PartParameters, std::int16_t& Bars, std::uint8_t WorkPart,
                             std::uint8_t& Channel, std::uint8_t Kind, const std::string& Mode,
                             std::array<std::int16_t, 16>& ChannelsUsed,
                             std::optional<std::int16_t> ChordGroup = std::nullopt);

}  // namespace qv
