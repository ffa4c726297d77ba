// Lookups of the conversion engine that the MIDI file writers use: the bar length of a
// time signature and the names of sounds.
#pragma once

#include <cstdint>
#include <string>

#include "model/records.h"

namespace qv {

// 768 divided by the denominator (fraction dropped) times the numerator. A denominator of
// 0 or a product above 32767 is no bar length: the result is 0.
std::int16_t GetBarTicks(const TimeSignature& signature);

// The name of a sound in the model's sound list (the GM/GS list when gm is true); ""
// when it is not found. No sound list is loaded in this build, so every name is "".
std::string GetSoundName(std::uint8_t model, std::uint8_t program, std::uint8_t bankMsb, std::uint8_t bankLsb,
                         bool& drum, bool gm);

// The name of the sound of a style track through the model's sound list; "" when it is
// not found (always, while no sound list is loaded).
std::string GetTrackSoundName(std::uint8_t model, std::uint8_t part, std::uint8_t track);

}  // namespace qv
