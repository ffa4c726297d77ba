// Fitting style names and file names to what a keyboard accepts. Names are byte strings
// (Windows-1252, one byte per character).
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Squeezes the name into maxLength characters. Only the first scanLength characters
// take part (lowered to the name's length). Blanks and punctuation are dropped from the
// front first; a trailing number of one or two digits stays visible at the end.
std::string ShortenName(const std::string& name, std::uint8_t scanLength, std::uint8_t maxLength);

// Replaces the characters the destination keyboard does not accept by "_", in place, and
// returns the result. Without longNames the name is upper-cased first and inner blanks,
// "&", "+", "-", "'" and "." are replaced too. Reads DestinationModel and ModelNames.
std::string CleanNameForModel(std::string& name, bool longNames = false);

}  // namespace qv
