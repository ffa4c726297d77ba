// A clean start for the playback tests: every state the controller, the play-style
// window and the MIDI file writer read, the fake platform, and waits that return at once.
#pragma once

#include <string>
#include <vector>

#include "common/app_paths.h"
#include "midifile/midifile_test_support.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"
#include "playback/playback_state.h"

namespace qv::testing_playback {

struct PlaybackFixtureState {
    std::vector<double> waits;   // every wait the controller asked for, in seconds
    double now = 100.0;          // the playback clock
};

inline PlaybackFixtureState& Clock() {
    static PlaybackFixtureState state;
    return state;
}

inline void ResetPlaybackTest() {
    testing_midifile::ResetAll();
    RemovePrivateTempFolder();
    Clock() = PlaybackFixtureState{};
    PlaybackClock = [] { return Clock().now; };
    PlaybackWait = [](double seconds) { Clock().waits.push_back(seconds); };
}

// A small style in memory: model 6, ten parts, part 0 with a drum and a bass track of
// one bar and part 1 of two bars.
inline void PutSmallStyle() {
    using testing_midifile::NoteOn;
    DestinationModel = 6;
    DestinationPartCount = 10;
    testing_midifile::PutStyle(0, 0, 0, {NoteOn(0, 0x99, 36, 96), NoteOn(384, 0x99, 38, 96)}, 1);
    testing_midifile::PutStyle(0, 0, 1, {NoteOn(0, 0x91, 40, 300)}, 1);
    testing_midifile::PutStyle(1, 0, 0, {NoteOn(0, 0x99, 42, 96)}, 2);
    for (int part = 0; part < 2; ++part)
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
            StyleHeaders(part, slot).LengthBars = static_cast<std::int16_t>(part + 1);
            StyleHeaders(part, slot).LengthTicks = (part + 1) * 768;
        }
}

// The commands the fake sequencer received, without the position requests.
inline std::vector<std::string> SequencerCommands() {
    std::vector<std::string> out;
    for (const std::string& c : Fake().sequencer.commands)
        if (c.rfind("status ", 0) != 0) out.push_back(c);
    return out;
}

}  // namespace qv::testing_playback
