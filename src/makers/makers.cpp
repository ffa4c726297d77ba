#include "makers/makers.h"

#include "makers/kawai/kawai.h"
#include "makers/solton/solton.h"
#include "makers/yamaha/yamaha.h"

namespace qv {

void RegisterMakerModules() {
    RegisterYamahaModule();
    RegisterKawaiModule();
    RegisterSoltonModule();
}

}  // namespace qv
