// Test set-up shared by the naming and detection tests: every piece of state those
// functions read, reset, and the model names of the keyboards they are asked about.
#pragma once

#include "common/fake_platform.h"
#include "converter/converter.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/yamaha.h"

namespace qv::testing {

// Everything the naming and detection functions read, as after start-up's resets, with
// the model names filled in.
inline void ResetNamingState() {
    ResetFakePlatform();
    ResetFrameState();
    ResetConverterState();
    ResetKorgState();
    ResetTechnicsState();
    ResetYamahaState();
    InitModelNames();
}

}  // namespace qv::testing
