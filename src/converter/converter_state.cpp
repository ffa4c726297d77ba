/*
 * Defines the converter's shared globals and puts all three back to their initial values on reset.
 */
#include "converter/converter.h"

namespace qv {

bool FreestyleNewFormat = false;
StyleConverterState StyleConverterWindow;
std::array<std::uint8_t, 10> SourceTrackTypes{};

void ResetConverterState() {
    FreestyleNewFormat = false;
    StyleConverterWindow = StyleConverterState{};
    SourceTrackTypes.fill(0);
}

}  // namespace qv
