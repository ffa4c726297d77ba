/*
 * Converts a time signature to ticks per bar: 6/8 gives 768 / 8 * 6 = 576.
 */
#include "model/bar_ticks.h"

namespace qv {

std::int16_t GetBarTicks(const TimeSignature& signature) {
    if (signature.Denominator == 0) return 0;
    const std::int32_t ticks = (4 * TicksPerQuarter / signature.Denominator) * signature.Numerator;
    return ticks > 32767 ? std::int16_t{0} : static_cast<std::int16_t>(ticks);
}

}  // namespace qv
