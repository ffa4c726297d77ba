// Load, save and sort-tracks of the style in memory, handed to the maker module of the
// destination model by model-number range. Models 0, 14, 15, 28-32, 34-36 and 39 have no
// such step: loading answers false, saving and sorting do nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "convert/maker_module.h"

namespace qv {

// The maker whose load, save and sort steps serve the model; None where there are none.
MakerId StyleStepMakerOf(std::uint8_t model);

// The file extension of a Roland style: ".STL" for models 6 to 8, ".STH" for 9 and 10,
// empty for any other model.
std::string_view RolandStyleExtension(std::uint8_t model);

// Whether a load applies the reference map: a map is loaded, the load is neither a
// reference-style load nor the template load, and the option for destination loads is on.
bool ShouldApplyMapAfterLoad(bool mapLoaded, bool referenceLoad, bool templateLoad, bool applyRefForDestLoad);

// Loads a style of DestinationModel into the style buffer (the empty template while
// TemplateLoad is set) and answers the loader's result. Whatever the result, it then
// applies the reference map when ShouldApplyMapAfterLoad says so, makes the style
// converter forget its loaded source and, while a MIDI file plays, rebuilds the play file.
bool LoadStyle();

// Writes the style buffer in DestinationModel's format, then refreshes the style
// information line (also when nothing was written).
void SaveStyle();

// Sorts the tracks of the style in memory for the model; the flag (true: inside a
// conversion) goes to the maker's step unchanged. Re-initialises the style editor when it
// is the open module window.
void SortTracks(std::int16_t& conversionFlag, std::uint8_t& model);

}  // namespace qv
