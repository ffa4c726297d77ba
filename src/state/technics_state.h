// Technics KN keyboards: the state other subsystems read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/records.h"

namespace qv {

extern std::array<std::string, 31> ComposerNames;   // names of the loaded composer file's styles

// Memory bank of the slot names (0 = A). A KN image holds one memory set, so it is 0.
extern std::uint8_t CurrentBank;
// Set by the file format detection: the KN2000 file starts with "MKA" or "MKB".
extern bool KnMkaFile;
extern bool KnMkbFile;
// The memory set of the KN image the loaders address and whose composer columns the
// sound and length lookups read (column = CurrentStyleSlot x 30 + part). The loaders keep
// one set in the image, so it is 0 on every KN path.
extern std::uint8_t CurrentStyleSlot;

// The Technics import's work image: the 80-byte record of each source part, byte 12
// holding the part's time-signature code.
extern std::vector<std::uint8_t> WorkBuffer;

// The time signature of a KN time-signature code: 0-3 give (code + 1)/2, 4-11 (code - 3)/4,
// 12-19 ((code - 11) x 2)/8; false (and the signature untouched) for any other code.
bool KnTimeSignatureFromCode(int code, TimeSignature& signature);

// Sets the numerator and denominator of SourceTimeSignature from the time-signature code of
// source part `part` in WorkBuffer: 0-3 give n/2, 4-11 n/4, 12-19 n/8; any other code, or a
// part outside the image, leaves it unchanged.
void SetTechnicsSourceTimeSignature(std::size_t part);

// What the KN loaders ask of windows and commands they do not own. An empty function does
// nothing.
struct TechnicsWindowHooks {
    // The style converter: rebuild the source side for a KN file model.
    std::function<void(std::uint8_t model)> UpdateSource;
    // The style converter after a KN set of another model was loaded: the name and tempo boxes
    // of both sides, then the destination side rebuilt.
    std::function<void(const std::string& name, std::int16_t tempo)> ShowConverterNamesAndTempo;
    std::function<void(std::uint8_t model)> UpdateDestination;
    // The menus' check marks follow the option flags.
    std::function<void()> UpdateMenuChecks;
};
extern TechnicsWindowHooks TechnicsHooks;

// Clears the state above (the hooks included).
void ResetTechnicsState();

}  // namespace qv
