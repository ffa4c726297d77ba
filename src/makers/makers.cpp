#include "makers/makers.h"

#include "makers/yamaha/yamaha.h"

namespace qv {

void RegisterMakerModules() {
    RegisterYamahaModule();
}

}  // namespace qv
