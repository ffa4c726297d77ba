// Names of the parts of a style, per model: the long names users see and files carry,
// the short names of rendered MIDI parts and the codes that end exported file names.
// Pure lookups on the model number, the part number and the shared state named below.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// The name of a part of the model's style layout (banked layouts: part + 10 x bank).
// Reads ModelNames, DestinationModel, CurrentPage, StyleName, SmallScreen,
// FreestyleNewFormat, SourceHas4Variations and DestHas4Variations. The empty text when
// the model has no names or the part lies beyond them.
std::string GetPartName(std::uint8_t model, std::uint8_t part, bool abbreviated = false);
// The name of a part of the destination's style (the style in memory, as the converter's
// destination side and the style editor show it): a Yamaha style is named by its own layout of
// two or four mains, whatever the source holds.
std::string GetDestinationPartName(std::uint8_t model, std::uint8_t part, bool abbreviated = false);

// The name of a Technics composer or memory slot (models 1 to 5, parts 0 to 9), with
// the bank letter taken from CurrentBank; the empty text otherwise.
std::string GetTechnicsPartName(std::uint8_t model, std::uint8_t part);

// A name of at most ten characters for the part; the empty text when there is none.
std::string GetPartNameShort(std::uint8_t model, std::uint8_t part);

// A code of three to five characters for the part; the empty text when there is none.
std::string GetPartNameCode(std::uint8_t model, std::uint8_t part);

}  // namespace qv
