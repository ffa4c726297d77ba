#include "playback/playback_state.h"

#include "common/platform.h"

namespace qv {

std::int16_t PlayBank = 1;
std::int16_t PlayPart = 0;
std::int16_t PlayChordType = 0;
std::int16_t PlayKey = 0;
std::array<std::int16_t, 17> PlayTrackMutes{};
bool PlayStyleWindowOpen = false;


std::string PlayerFromText;
int PlayerStopCount = 0;

void MidiStop(bool /*resetDisplays*/) {
    Sequencer* sequencer = Host().sequencer;
    if (sequencer != nullptr) {
        sequencer->Stop("midifile");
        sequencer->Close("midifile");
    }
    ++PlayerStopCount;
}

void ResetPlaybackState() {
    PlayBank = 1;
    PlayPart = 0;
    PlayChordType = 0;
    PlayKey = 0;
    PlayTrackMutes.fill(0);
    PlayStyleWindowOpen = false;
    DeviceMap = 0;
    AllowBankSelectForDrums = 0;
    AllowBankSelectForAccs = 0;
    UseXgBankSelects = 0;
    DontPlayNonZeroSfx = 0;
    PlayerFromText.clear();
    PlayerStopCount = 0;
}

}  // namespace qv
