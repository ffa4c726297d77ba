#include "makers/yamaha/yamaha.h"

namespace qv {

bool SourceHas4Variations = false;
bool DestHas4Variations = false;

void ResetYamahaState() {
    SourceHas4Variations = false;
    DestHas4Variations = false;
}

}  // namespace qv
