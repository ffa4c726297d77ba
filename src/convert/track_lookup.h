// A track's sound, its sound's name, its volume and its part's length, read from the style
// buffer of the destination model; nothing here changes anything.
//
// Sound codes pack a track's program, bank MSB (M) and bank LSB (L) into one 32-bit value,
// per maker (p = the low 7 bits of the header's sound field, -1 = no sound):
//   1-5    Technics: the composer table's program and bank bytes, translated by the module
//   6-10   Roland: L x 32768 + M x 128 + p
//   11-12  Korg i-series: L x 128 + p          13 Korg PA-80/60: M x 16384 + L x 128 + p
//   16-19, 23-27, 33  GEM/Generalmusic, Solton/Ketron, Yamaha: L x 16384 + M x 128 + p
//   20-21, 37-38  Wersi, Kawai: M x 128 + p, -1 for M of 127 or more (Kawai CP "205"
//                 devices pack slots 2 and up by their own rule)
//   22     Wersi Open Art System: the numbers of its sound-list line M x 128 + p
//   others -1
// Fields of the header that are not set hold -1 and enter the packing as -1.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

std::int32_t GetTrackSound(std::uint8_t model, std::uint8_t part, std::uint8_t slot);

// The name of the track's sound in SoundList (the line without its first 12 characters);
// the empty text when there is none. Only the Yamaha Style File Format (33) has a lookup.
std::string GetTrackSoundName(std::uint8_t model, std::uint8_t part, std::uint8_t slot);

// The length-low word of a KN program change for a KN sound number (bank x 256 + program,
// 128 and up a memory sound), as a track's own program changes carry it: the bank x 16, or
// 127 for a memory sound. The KN-to-GS converter and the sound names read the bank from it.
std::int16_t KnBankWordOf(std::int32_t sound);

// The name of a sound given by program and banks: from the GS list with gsName, else from
// the destination's SoundList by the model's lookup; the empty text when none is found.
std::string GetSoundName(std::uint8_t model, std::uint8_t program, std::uint8_t bankMsb, std::uint8_t bankLsb,
                         bool drum = false, bool gsName = false);

// The header's volume for the models 0-10, 20-27 and 33 when it is 10 or more; else -1.
std::int16_t GetTrackVolume(std::uint8_t model, std::uint8_t part, std::uint8_t slot);
// Whether the model's track header keeps the volume a track plays (the others take it from
// the track's controllers alone).
bool HeaderKeepsVolume(std::uint8_t model);

// The part's length in ticks (bars x BarTicks); its length in bars goes to bars.
std::int32_t GetPartLengthTicks(std::uint8_t model, std::uint8_t part, std::uint8_t slot, std::int16_t& bars);

}  // namespace qv
