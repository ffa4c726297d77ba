// What a track of a given model sounds like and where it goes when it is rendered into a
// MIDI file: the header row to read, the MIDI channel, its effect, expression and pan
// levels in MIDI values, and a part's length in bars. Each model family keeps these values
// its own way; "not set" is -1. Nothing here changes anything.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "convert/start_levels.h"

namespace qv {

// The slot to render: for the song-to-style parts (model 39) the song track assigned to
// (part, slot), or 16 (no track) when none is or the place lies outside the table; for
// every other model the slot itself.
std::int16_t GetRenderTrackSlot(std::uint8_t model, std::uint8_t part, std::uint8_t slot);

// The MIDI channel (0 to 15) of a slot: the General MIDI layout (drum types on 9) when an
// export saves as GM/GS or playback goes to the sound card, else the destination keyboard's
// channel of the track.
// A style whose second track is a drum track, played to the sound card, is the exception: that
// track plays on a drum channel of its own (SoundCardDrumChannel).
std::uint8_t GetRenderChannel(std::uint8_t model, std::uint8_t slot, bool exporting = false);

// The channel the second drum track of the style in memory plays on when playback goes to the
// sound card, where it is not channel 9: the channel the destination keyboard gives that track,
// as an export not saved as GM/GS writes it, or where that is 9 or one the General MIDI layout
// gives another track, the first channel the layout leaves free. On one channel the two drum
// tracks would play with the volume, pan and effects of whichever set them last. nullopt for a
// model whose second track is no drum track, for another model's style (a source), with the
// device sounds on, and where the layout leaves no channel free.
std::optional<std::uint8_t> SoundCardDrumChannel(std::uint8_t model);

// The GS message "use for rhythm part" (system exclusive, F0 to F7) that makes a channel a rhythm part with
// drum map 2: the synthesizer then plays the channel's notes with the kit its program change
// chooses, as on channel 9. Map 2 rather than map 1, so that a program change on one drum
// channel does not change the kit of the other on a GS device.
std::array<std::uint8_t, 11> GsRhythmPartMessage(std::uint8_t channel);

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
