#include "converter/converter.h"

namespace qv {

bool FreestyleNewFormat = false;

void ResetConverterState() { FreestyleNewFormat = false; }

}  // namespace qv
