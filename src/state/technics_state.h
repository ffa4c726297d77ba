// Technics KN keyboards: the state other subsystems read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

extern std::array<std::string, 31> ComposerNames;   // names of the loaded composer file's styles

// Memory bank of the slot names (0 = A); nothing assigns it, so it stays 0.
extern std::uint8_t CurrentBank;
// Set by the file format detection: the KN2000 file starts with "MKA" or "MKB".
extern bool KnMkaFile;
extern bool KnMkbFile;
// The memory set of the KN image the loaders address and whose composer columns the
// sound and length lookups read (column = CurrentStyleSlot x 30 + part); stays 0.
extern std::uint8_t CurrentStyleSlot;

// The Technics import's work image: the 80-byte record of each source part, byte 12
// holding the part's time-signature code.
extern std::vector<std::uint8_t> WorkBuffer;

// Sets the numerator and denominator of SourceTimeSignature from the time-signature code of
// source part `part` in WorkBuffer: 0-3 give n/2, 4-11 n/4, 12-19 n/8; any other code, or a
// part outside the image, leaves it unchanged.
void SetTechnicsSourceTimeSignature(std::size_t part);

void ResetTechnicsState();

}  // namespace qv
