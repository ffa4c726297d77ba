#include "makers/solton/solton_sound_map.h"

namespace qv {

std::int16_t MapSoltonSoundToGm(std::int16_t& sound, std::int16_t& octaveShift, std::int16_t& replacementNote) {
    octaveShift = 0;
    replacementNote = -1;
    const std::int32_t program = sound & 0x7F;
    const bool oddBank = ((sound / 128) & 1) == 1;
    return static_cast<std::int16_t>(oddBank ? program : program + 128);
}

}  // namespace qv
