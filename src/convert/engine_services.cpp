/*
 * Works out bar lengths in ticks and answers each sound-name lookup with an empty string.
 */
#include "convert/engine_services.h"

namespace qv {

std::int16_t GetBarTicks(const TimeSignature& signature) {
    if (signature.Denominator == 0) return 0;
    // Dividing first keeps whole ticks per beat: 6/8 gives 96 * 6 = 576.
    const std::int32_t ticks = (768 / signature.Denominator) * signature.Numerator;
    return ticks > 32767 ? std::int16_t{0} : static_cast<std::int16_t>(ticks);
}

std::string GetSoundName(std::uint8_t /*model*/, std::uint8_t /*program*/, std::uint8_t /*bankMsb*/,
                         std::uint8_t /*bankLsb*/, bool& /*drum*/, bool /*gm*/) {
    return {};
}

std::string GetTrackSoundName(std::uint8_t /*model*/, std::uint8_t /*part*/, std::uint8_t /*track*/) { return {}; }

}  // namespace qv
