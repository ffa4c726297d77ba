// Loading the reference map tied to the destination model (or to its device variant)
// whenever the destination model is set, else the default map of the system folder that
// is named after the model.
#pragma once

#include <cstdint>
#include <string>

#include "state/refmap_state.h"

namespace qv {

// The path of the map to load at start; "" when none.
extern std::string AutoLoadMapPath;


// The key under which "RefMaps" remembers the map of a model: the device name for the
// Korg i-series (11, 12), Yamaha SFF (33) and Kawai CP (38) models, else the model name.
std::string ReferenceMapKey(std::uint8_t model);

// The default map file of a map key in the system folder: the key cleaned for the
// destination (capitals, "_" for blanks and punctuation), cut to 12 characters and trimmed,
// with ".rmp". The file itself is looked up without regard to case.
std::string DefaultReferenceMapName(const std::string& key);

// Forgets the current map, then loads the map remembered for the model or, when none is
// remembered, the default map of the system folder; nothing is loaded while
// AutoLoadMapOnStart is off. True when a map was handed to the reference-map window.
// The map takes its name only when the window's loader accepted the file (the loader
// names the map it loaded); a missing, unreadable or refused file leaves no name, so the
// elements of an older map are never applied under the new one's name.
bool AutoLoadReferenceMap(std::uint8_t& model);

void ResetRefmapAutoloadState();

}  // namespace qv
