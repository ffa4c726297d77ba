// Part names and name cleaning for the destination model: what the common dialogs use
// until the conversion engine's complete name tables take their place.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The name of a part on a model: the Technics composer and memory names (models 0 to 5),
// the song-to-style parts (model 39); empty for a model or part without a name here.
std::string GetPartName(std::uint8_t model, std::uint8_t part, bool abbreviated = false);

// The name cleaned for DestinationModel: upper case unless keepCase, and the characters the
// model's names cannot hold replaced by "_". An empty name gives the empty string.
std::string CleanNameForModel(const std::string& name, bool keepCase = false);

}  // namespace qv
