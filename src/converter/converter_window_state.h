// The converter window's members that a conversion reads (state/converter_window_state.h).
#pragma once

#include "state/converter_window_state.h"
