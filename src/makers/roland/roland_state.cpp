/*
 * Defines the Roland module's shared state and one reset that returns all of it to its starting
 * values.
 */
#include "makers/roland/roland.h"

namespace qv {

std::array<std::string, 3> StyleSlotCountries;
std::array<std::string, 3> StyleSlotGenres;
bool RolandIntroWarningShown = false;
std::int16_t OrientalKitActive = 0;

void ResetRolandState() {
    StyleSlotCountries = {};
    StyleSlotGenres = {};
    RolandIntroWarningShown = false;
    OrientalKitActive = 0;
}

}  // namespace qv
