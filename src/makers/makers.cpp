/*
 * Runs the register functions of eight maker modules one after another, each declared in its
 * maker's own header, so another maker needs both an include and a call here.
 */
#include "makers/makers.h"

#include "makers/gem/gem.h"
#include "makers/kawai/kawai.h"
#include "makers/roland/roland.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"
#include "makers/solton/solton.h"
#include "makers/yamaha/yamaha.h"
#include "makers/wersi/wersi.h"

namespace qv {

void RegisterMakerModules() {
    RegisterYamahaModule();
    RegisterKawaiModule();
    RegisterRolandModule();
    RegisterKorgModule();
    RegisterTechnicsModule();
    RegisterSoltonModule();
    RegisterWersiModule();
    RegisterGemModule();
}

}  // namespace qv
