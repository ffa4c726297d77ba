#include "makers/makers.h"

#include "makers/kawai/kawai.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/yamaha.h"

namespace qv {

void RegisterMakerModules() {
    RegisterYamahaModule();
    RegisterKawaiModule();
    RegisterTechnicsModule();
}

}  // namespace qv
