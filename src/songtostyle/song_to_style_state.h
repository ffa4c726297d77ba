// The song-to-style converter's state that the renderer reads (state/song_to_style_state.h).
#pragma once

#include "state/song_to_style_state.h"
