// Sound and kit numbers between KN models.
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"

namespace qv {

std::int32_t TranslateTechnicsSound(std::int32_t& sound, std::uint8_t fromModel, std::uint8_t toModel) {
    std::int16_t octaveShift = 0;
    return TranslateTechnicsSound(sound, fromModel, toModel, octaveShift);
}

}  // namespace qv
