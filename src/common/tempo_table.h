// The tempo of the Wersi Open Art System styles: a double-precision number of which the
// files keep only the upper 32 bits. Whole tempos 0 to 300 convert both ways through a
// table, without floating-point arithmetic.
#pragma once

#include <cstdint>

namespace qv {

// toBits true: the tempo 0 to 300 as the upper 32 bits of its double-precision form (0 for
// any other value). toBits false: the smallest whole tempo 0 to 300 whose upper word has
// the same top 20 bits as the value (its lower 12 bits are ignored); 0 when there is none,
// so 0 stands for both a tempo of 0 and no match.
std::int32_t ConvertDoubleBits(std::int32_t value, bool toBits);

}  // namespace qv
