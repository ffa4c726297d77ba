#include "makers/technics/technics.h"

namespace qv {

std::array<std::string, 31> ComposerNames;

void ResetTechnicsState() { ComposerNames.fill(std::string()); }

}  // namespace qv
