// What a track of a given model sounds like and where it goes when it is rendered into a
// MIDI file: the header row to read, the MIDI channel, its effect, expression and pan
// levels in MIDI values, and a part's length in bars. Each model family keeps these values
// its own way; "not set" is -1. Nothing here changes anything.
#pragma once

#include <cstdint>

#include "convert/start_levels.h"

namespace qv {

// The slot to render: for the song-to-style parts (model 39) the song track assigned to
// (part, slot), or 16 (no track) when none is or the place lies outside the table; for
// every other model the slot itself.
std::int16_t GetRenderTrackSlot(std::uint8_t model, std::uint8_t part, std::uint8_t slot);

// The MIDI channel (0 to 15) of a slot: the General MIDI layout (drum types on 9) when an
// export saves as GM/GS or playback goes to the sound card, else the destination keyboard's
// channel of the track.
std::uint8_t GetRenderChannel(std::uint8_t model, std::uint8_t slot, bool exporting = false);

// Levels of the style track (part, slot) in MIDI values, -1 when the model keeps none.
std::int16_t GetTrackChorus(std::uint8_t model, std::uint8_t part, std::uint8_t slot);       // controller 93
std::int16_t GetTrackReverb(std::uint8_t model, std::uint8_t part, std::uint8_t slot);       // controller 91
std::int16_t GetTrackResonance(std::uint8_t model, std::uint8_t part, std::uint8_t slot);    // controller 71
std::int16_t GetTrackBrightness(std::uint8_t model, std::uint8_t part, std::uint8_t slot);   // controller 74
std::int16_t GetTrackExpression(std::uint8_t model, std::uint8_t part, std::uint8_t slot);   // controller 11
std::int16_t GetTrackPan(std::uint8_t model, std::uint8_t part, std::uint8_t slot);          // controller 10

// The part's length in bars: 1 for a source model; for the KN1000 to KN5000 the composer
// table's row-13 byte of column `part` plus 1 (the style converter passes bank x part count
// + part); otherwise the header's length in bars (0 when there is no such header).
std::int16_t GetPartLengthBars(std::uint8_t model, std::uint8_t part, std::uint8_t slot);


}  // namespace qv
