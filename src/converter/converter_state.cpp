#include "converter/converter.h"

namespace qv {

bool FreestyleNewFormat = false;
std::array<std::uint8_t, 16> SourceTrackTypes = [] {
    std::array<std::uint8_t, 16> types{};
    types.fill(4);
    return types;
}();

void ResetConverterState() {
    FreestyleNewFormat = false;
    SourceTrackTypes.fill(4);
}

}  // namespace qv
