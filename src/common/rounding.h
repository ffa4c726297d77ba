// The program's one rounding rule: to the nearest whole number, halves to the even neighbour.
#pragma once

#include <cmath>

namespace qv {

inline double RoundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace qv
