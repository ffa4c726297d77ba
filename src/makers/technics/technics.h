// The Technics state that other subsystems read (state/technics_state.h).
#pragma once

#include "state/technics_state.h"
