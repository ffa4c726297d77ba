#include "makers/technics/technics.h"

namespace qv {

std::array<std::string, 31> ComposerNames;

std::uint8_t CurrentBank = 0;
bool KnMkaFile = false;
bool KnMkbFile = false;

void ResetTechnicsState() {
    ComposerNames.fill(std::string());
    CurrentBank = 0;
    KnMkaFile = false;
    KnMkbFile = false;
}

}  // namespace qv
