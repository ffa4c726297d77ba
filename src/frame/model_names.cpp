#include "frame/model_names.h"

#include "frame/frame_state.h"

namespace qv {

static_assert(kModelNameTable.size() <= ModelCount, "slot ModelCount names an unknown format");

void InitModelNames() {
    ModelNames.assign(ModelCount + 1, std::string());
    for (std::size_t i = 0; i < kModelNameTable.size(); ++i) ModelNames[i] = std::string(kModelNameTable[i]);
}

}  // namespace qv
