// The style editor's track table that the renderer and writers read (state/edit_track_table.h).
#pragma once

#include "state/edit_track_table.h"
