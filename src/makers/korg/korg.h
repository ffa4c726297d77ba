// The Korg state that other subsystems read (state/korg_state.h).
#pragma once

#include "state/korg_state.h"
