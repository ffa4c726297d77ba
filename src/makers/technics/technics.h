// Technics KN keyboards: the state other subsystems read.
#pragma once

#include <array>
#include <string>

namespace qv {

extern std::array<std::string, 31> ComposerNames;   // names of the loaded composer file's styles

void ResetTechnicsState();

}  // namespace qv
