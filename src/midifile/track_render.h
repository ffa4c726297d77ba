// Rendering of one style, source or song track into a playable MIDI track for the
// Standard MIDI File writer: every stored note becomes a note-on and a note-off, the
// track's sound and controllers stand at its start and changed controllers are put back at
// its end, muted tracks are silenced, and sounds and drum notes are mapped through the
// makers' converters where playback or export asks for it. The result lies in track slot 0
// of the work part of the work buffer (and, when one part is played, also in the slot after
// the track's own when it holds events, where the writer merges the part's tracks).
//
// Sound numbers are decoded in the packing of GetTrackSound (track_lookup.h): program in
// the low 7 bits; for the Korg PA-80/60 M x 16384 + L x 128, for Generalmusic, Solton,
// Ketron and the SFF L x 16384 + M x 128, for the Korg i-series L x 128, for Wersi and
// Kawai M x 128, for the KN1000 to KN5000 the bank byte x 256.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace qv {

// Renders track Track (within the chord group) of part Part and returns the length of the
// rendered part in ticks, 0 when nothing was rendered (an empty SFF track played alone, a
// song with more tracks than free channels: the work part then keeps what it held).
//   Model:          DestinationModel for the style (or, with Mode "For Song", the song
//                   buffer); any other model renders the import buffer
//   PartParameters: one TrackHeader row per track slot, filled in for style tracks
//   Bars:           out, the part's length in bars
//   WorkPart:       scratch part of the import and work buffers
//   Channel:        in and out, the MIDI channel (0 to 15) of the rendered track
//   Kind:           0 export one part, 1 export all parts, 2 play one part, 3 play all parts
//   ChannelsUsed:   one flag per MIDI channel, -1 = given to a song track
//   ChordGroup:     chord group to render; PlayChordType when missing
std::int32_t RenderMidiTrack(std::uint8_t Part, std::uint8_t Track, std::uint8_t Model,
                             std::vector<TrackHeader>& PartParameters, std::int16_t& Bars, std::uint8_t WorkPart,
                             std::uint8_t& Channel, std::uint8_t Kind, const std::string& Mode,
                             std::array<std::int16_t, 16>& ChannelsUsed,
                             std::optional<std::int16_t> ChordGroup = std::nullopt);

}  // namespace qv
