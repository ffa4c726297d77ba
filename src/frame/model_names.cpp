#include "frame/model_names.h"

#include "frame/frame_state.h"

namespace qv {

static_assert(kModelNameTable.size() <= ModelCount, "slot ModelCount names an unknown format");

void InitModelNames() {
    // Names already in place are kept, so that a repeated start writes (and allocates) nothing.
    ModelNames.resize(ModelCount + 1);
    for (std::size_t i = 0; i < ModelNames.size(); ++i) {
        std::string& name = ModelNames[i];
        if (i >= kModelNameTable.size())
            name.clear();
        else if (name != kModelNameTable[i])
            name.assign(kModelNameTable[i]);
    }
}

}  // namespace qv
