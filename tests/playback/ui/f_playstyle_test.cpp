/*
 * Drives the play-style window in two ways: real playback through a silent FluidSynth sequencer,
 * and the look of the part buttons without any playback. Both tests start from the small style in
 * memory. In the first, a click on a part prepares a file, Play hands it to the sequencer, and a
 * timer polls the position until Stop closes the device.
 */
#include "playback/ui/f_playstyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/convert_state.h"
#include "platform/fluid_sequencer.h"
#include "playback/playback_test_support.h"
#include "playback/ui/f_mcicontrol.h"

namespace qv {
namespace {

// Keeps the Qt event loop turning for the given time, in passes of at most about 10 ms, so that
// timers fire while the test waits; a plain sleep would hold them back.
void ProcessEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class F_PlaystyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_playback::ResetPlaybackTest();
        testing_playback::PutSmallStyle();
        CurrentPage = 1;
        PlayBank = 1;
        DestinationTempo = 240;
    }
    void TearDown() override {
        ResetPlaybackState();
        ResetFakePlatform();
        RemovePrivateTempFolder();
    }
};

TEST_F(F_PlaystyleTest, PlaysAPartOfTheStyleInMemoryThroughTheSynthesizerAndStops) {
    if (!std::filesystem::exists(kGeneralMidiSoundFont)) GTEST_SKIP() << "no General MIDI SoundFont";
    FluidSequencer sequencer(kGeneralMidiSoundFont, SequencerOutput::Silent);
    Platform platform;
    platform.sequencer = &sequencer;
    InstallPlatform(platform);
    InstallMiditimer();
    // Replaces the wait that SetUp installed, which only records the request. Here time must
    // really pass: a wait of 0.5 seconds becomes 500 ms of event processing.
    PlaybackWait = [](double seconds) { ProcessEventsFor(static_cast<int>(seconds * 1000)); };

    {
        F_Playstyle window;
        window.show();
        EXPECT_TRUE(PlayStyleWindowOpen);
        EXPECT_TRUE(window.ctlPart[0]->isChecked());
        window.ctlPart[1]->click();   // part 1: two bars
        EXPECT_EQ(PlayPart, 1);
        ASSERT_FALSE(PlayFileName.empty());

        window.btPlay->click();
        ASSERT_TRUE(IsPlaying);
        EXPECT_EQ(sequencer.Mode("midifile"), "playing");
        // 400 / 62.5 gives about six sixteenths, which leaves the timer room to read a position
        // above 0.
        ProcessEventsFor(400);   // at 240 beats per minute a sixteenth lasts 62.5 ms
        EXPECT_GT(F_MCIControl.LastPosition, 0);
        EXPECT_EQ(F_MCIControl.log.back(), StatusPositionCommand("midifile"));

        window.btStop->click();
        EXPECT_FALSE(IsPlaying);
        EXPECT_FALSE(F_MCIControl.MiditimerEnabled);
        EXPECT_EQ(sequencer.Mode("midifile"), "not ready");
        EXPECT_TRUE(window.btStop->isEnabled());   // enabled again after the pause
    }
    EXPECT_FALSE(PlayStyleWindowOpen);
    // The sequencer and the platform are locals of this test and end before TearDown runs, so the
    // fake platform has to take their place here.
    InstallFakePlatform();
}

TEST_F(F_PlaystyleTest, ShowsTheCoreViewAndColoursPartButtonsDuringAllPartsPlayback) {
    DestinationModel = 5;
    DestinationPartCount = 10;
    F_Playstyle window;
    EXPECT_EQ(window.ctlPart[0]->text(), "Variation 1");
    EXPECT_FALSE(window.FrmBank->isHidden());
    EXPECT_TRUE(window.FrmStyle->isHidden());
    // Only entry 2 gets a colour, so button 2 must gain a style sheet while button 1 keeps an
    // empty one.
    PlayPartColours[2] = kPartColourBlue;
    ASSERT_EQ(F_Playstyle::Open(), &window);
    F_Playstyle::Open()->ShowPartColours();
    EXPECT_FALSE(window.ctlPart[2]->styleSheet().isEmpty());
    EXPECT_TRUE(window.ctlPart[1]->styleSheet().isEmpty());
}

}  // namespace
}  // namespace qv
