// Solton sounds in General MIDI terms: MapSoltonSoundToGm, which the style model calls, is
// declared in state/module_calls.h.
#pragma once

#include "state/module_calls.h"
