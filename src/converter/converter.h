// The style converter window: the state the conversion engine reads.
#pragma once

namespace qv {

// The source chosen for model 30 is its six-part format (false: the twelve-part format).
extern bool FreestyleNewFormat;

void ResetConverterState();

}  // namespace qv
