// Sound and kit numbers between KN models.
#include "makers/technics/technics.h"

namespace qv {

std::int32_t TranslateTechnicsSound(std::int32_t& sound, std::uint8_t fromModel, std::uint8_t toModel) {
    const std::int32_t program = sound & 255;
    const std::int32_t bank = sound / 256;
    if ((program == 128 || program == 129) && bank == 7) return sound;
    if (sound >= 32768) {
        // Memory sounds of the older models count past the ROM sounds.
        if (IsOlderKn(fromModel) && (sound & 127) > 111) {
            sound -= 80;
            if (fromModel == kKn1000 && sound - 32768 > 29) sound -= 30;
        }
        return sound & 32767;
    }
    // The sound table that moves a sound to the nearest sound of another model belongs to
    // the writers' side; until it is there every sound keeps its number.
    (void)toModel;
    return sound;
}

std::int32_t MapTechnicsKit(std::int32_t kit, std::uint8_t, std::uint8_t) { return kit; }

}  // namespace qv
