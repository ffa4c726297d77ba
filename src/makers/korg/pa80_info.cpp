#include "makers/korg/pa80_info.h"

#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

namespace {
constexpr std::size_t kElementStart = 40;
constexpr std::size_t kElementSize = 176;
}  // namespace

bool CompletePa80ChordGroup(int stylePart, int chordGroup) {
    if (stylePart < 0 || stylePart > 9) return false;
    if (KorgStyleInfo.size() < kKorgStyleInfoBytes) KorgStyleInfo.resize(kKorgStyleInfoBytes, 0);
    std::uint8_t* element = KorgStyleInfo.data() + kElementStart + kElementSize * static_cast<std::size_t>(stylePart);
    for (int j = 0; j < 22; ++j) {
        std::uint8_t& entry = element[2 + j];
        if (chordGroup == 0) {
            entry = 0;
        } else if (chordGroup == 1) {
            if (j == 7 || j == 8 || j == 15) entry = 1;
        } else if (chordGroup == 2) {
            const bool seventh = (j >= 1 && j <= 4) || j == 6 || (j >= 9 && j <= 14) || j == 16 || j == 18 || j == 19;
            if (seventh) entry = 2;
        }
    }
    const bool mainOrFill = stylePart <= MainParts[4] || stylePart == FillParts[1] || stylePart == FillParts[2];
    element[0] = mainOrFill ? 0 : 3;
    for (int v = 0; v < 6; ++v)
        for (int t = 0; t < 8; ++t) {
            element[80 + 16 * v + 2 * t] = v == 1 ? 7 : 0;
            element[81 + 16 * v + 2 * t] = 0;
        }
    return true;
}

}  // namespace qv
