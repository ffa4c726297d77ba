#include "converter/converter.h"

namespace qv {

bool FreestyleNewFormat = false;
std::array<std::uint8_t, 10> SourceTrackTypes{};

void ResetConverterState() {
    FreestyleNewFormat = false;
    ResetStyleConverterWindowState();
    SourceTrackTypes.fill(0);
}

}  // namespace qv
