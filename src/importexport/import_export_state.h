// The import/export state that the MIDI file writers read (state/import_export_state.h).
#pragma once

#include "state/import_export_state.h"
