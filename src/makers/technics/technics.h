// Technics KN keyboards: the state other subsystems read.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

extern std::array<std::string, 31> ComposerNames;   // names of the loaded composer file's styles

// Memory bank of the slot names (0 = A); nothing assigns it, so it stays 0.
extern std::uint8_t CurrentBank;
// Set by the file format detection: the KN2000 file starts with "MKA" or "MKB".
extern bool KnMkaFile;
extern bool KnMkbFile;

void ResetTechnicsState();

}  // namespace qv
