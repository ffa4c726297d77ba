/*
 * Defines state shared by the KN code: composer names, bank, style slot, file flags and work
 * buffer, with one function emptying it all.
 */
#include "makers/technics/technics.h"

namespace qv {

std::array<std::string, 31> ComposerNames;

std::uint8_t CurrentBank = 0;
bool KnMkaFile = false;
bool KnMkbFile = false;
std::uint8_t CurrentStyleSlot = 0;
std::vector<std::uint8_t> WorkBuffer;

void ResetTechnicsState() {
    ComposerNames.fill(std::string());
    CurrentBank = 0;
    KnMkaFile = false;
    KnMkbFile = false;
    CurrentStyleSlot = 0;
    WorkBuffer.clear();
}

}  // namespace qv
