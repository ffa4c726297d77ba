// Playback: the play choices that the playing windows set before a playback file is
// written (state/playback_state.h), the options of the MIDI settings window, and the
// player's start box. Flags are 16-bit, true = -1.
#pragma once

#include "state/playback_state.h"

namespace qv {

// A change of destination model: nothing rendered, nothing playing, bank A, part 0,
// chord group 0. Part of the frame's ResetModulesForModelChange.
void ResetPlayStateForModelChange();

// Back to the state before start-up: the play choices, the controller (mci_control.h) and
// the play-style window's links (play_style.h).
void ResetPlaybackState();

}  // namespace qv
