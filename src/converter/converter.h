// The style converter's state that the conversion engine reads (state/converter_state.h).
#pragma once

#include "state/converter_state.h"
