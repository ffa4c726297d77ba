// Ticks per bar of a time signature at 192 ticks per quarter.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace qv {

// 768 / denominator (fraction dropped) times the numerator. 0 when the signature has no
// bar length: a denominator of 0, or a product that a 16-bit value cannot hold.
std::int16_t GetBarTicks(const TimeSignature& signature);

}  // namespace qv
