/*
 * Defines the play choices as globals shared by the windows and the render, with a counted stop
 * and two resets, one for a change of model and one for everything.
 */
#include "playback/playback_state.h"

#include "convert/convert_state.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"

namespace qv {

std::int16_t PlayBank = 1;
std::int16_t PlayPart = 0;
std::int16_t PlayChordType = 0;
std::int16_t PlayKey = 0;
std::array<std::int16_t, 17> PlayTrackMutes{};
bool PlayStyleWindowOpen = false;
std::int16_t PlayStyleIndex = 0;
std::int16_t PlayPartBars = 0;


std::string PlayerFromText;
int PlayerStopCount = 0;

void MidiStop(bool closeSong) {
    F_MCIControl.midi_stop(closeSong);
    // Counts each call, even if nothing was playing.
    ++PlayerStopCount;
}

// The side, the key and the track mutes survive a model change; clearing the file name makes the
// next Play render again.
void ResetPlayStateForModelChange() {
    PlayFileName.clear();
    PlayPartBars = 0;
    IsPlaying = false;
    PlayStyleIndex = 0;
    PlayChordType = 0;
    PlayPart = 0;
}

void ResetPlaybackState() {
    PlayBank = 1;
    PlayPart = 0;
    PlayChordType = 0;
    PlayKey = 0;
    PlayTrackMutes.fill(0);
    PlayStyleWindowOpen = false;
    PlayStyleIndex = 0;
    PlayPartBars = 0;
    IsPlaying = false;
    DeviceMap = 0;
    AllowBankSelectForDrums = 0;
    AllowBankSelectForAccs = 0;
    UseXgBankSelects = 0;
    DontPlayNonZeroSfx = 0;
    PlayerFromText.clear();
    PlayerStopCount = 0;
    ResetMciControl();
    ResetPlayStyle();
}

}  // namespace qv
