/*
 * Drives the MIDI settings window's handlers against a fake platform and reads the outcome from
 * the view, the global option variables, the stored settings and the fake's command log. The
 * fixture gives the options known values before each test, because a click is judged by what it
 * changes. Playback state is global, so a separate play view can start it and a settings click can
 * then restart it.
 */
#include "playback/midi_settings.h"

#include <gtest/gtest.h>

#include "common/midi_out_devices.h"
#include "convert/convert_state.h"
#include "frame/settings_store.h"
#include "playback/playback_test_support.h"

namespace qv {
namespace {

using testing_playback::SequencerCommands;

// Zeros before the name are skipped and the first one after it ends it, so the junk is dropped;
// outer spaces go too. The lengths 13 and 2 are needed because a string built from the bare
// literal would stop at its first zero.
TEST(MidiSettingsDecisions, ShowsDeviceNamesWithoutTheirZeroCharacters) {
    struct Case { std::string record; const char* shown; };
    const Case cases[] = {
        {std::string("FluidSynth (General MIDI)"), "FluidSynth (General MIDI)"},
        {std::string("\0\0Port 1\0junk", 13), "Port 1"},
        {std::string("  Synth  "), "Synth"},
        {std::string("\0\0", 2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(OutDeviceName(c.record), c.shown);
    }
    EXPECT_EQ(MapOptionCaption("Technics KN5000"), "Technics ");
    EXPECT_EQ(MapOptionCaption("SongToStyle"), "");
}

class MidiSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_playback::ResetPlaybackTest();
        testing_playback::PutSmallStyle();
        ResetMidiOutDevices();
        CurrentPage = 1;
        ResetOnStop = kTrue;
        UseXgBankSelects = kFalse;
        // Button number and value run opposite: with 0 here Load selects map button 1, and
        // clicking button 0 stores 1.
        DeviceMap = 0;
    }
    void TearDown() override {
        ResetPlaybackState();
        ResetFakePlatform();
        RemovePrivateTempFolder();
    }
    // The local view may go when this returns, since IsPlaying is global. A failed ASSERT ends
    // only this helper, not the test that called it.
    void StartPlaying() {
        PlayStyleView view;
        PlayStyleLoad(view);
        PlayStyleBtPlayClick(view);
        ASSERT_TRUE(IsPlaying);
    }
    MidiSettingsView view;
};

TEST_F(MidiSettingsTest, OpeningWhilePlayingChangesNothingButAnOptionChangeRestarts) {
    StartPlaying();
    const std::size_t commands = Fake().sequencer.commands.size();
    MidiSettingsLoad(view);
    EXPECT_TRUE(view.ctlMidiOption0);
    EXPECT_TRUE(view.ctlMapOption[1]);
    EXPECT_EQ(Fake().sequencer.commands.size(), commands);

    MidiSettingsGmOptionClick(view, 2, true);   // Use XG Bank Selects
    EXPECT_EQ(UseXgBankSelects, kTrue);
    EXPECT_EQ(GetSetting("Options", "use_xg_bank_selects"), "True");
    // This command was already the last one after StartPlaying, so the grown count below is what
    // proves the restart.
    EXPECT_EQ(SequencerCommands().back(), "play midifile from 0 ");
    EXPECT_GT(Fake().sequencer.commands.size(), commands);
}

TEST_F(MidiSettingsTest, StoresEachOptionAtOnceAndNothingForTheSelectedButton) {
    MidiSettingsLoad(view);
    const int saves = Fake().settings.saves;
    MidiSettingsMapOptionClick(view, 1);   // already selected
    EXPECT_EQ(Fake().settings.saves, saves);
    MidiSettingsMapOptionClick(view, 0);
    EXPECT_EQ(DeviceMap, 1);
    EXPECT_EQ(GetSetting("Options", "devicemap"), "True");
    MidiSettingsMidiOptionClick(view, 0, false);
    EXPECT_EQ(ResetOnStop, kFalse);
    EXPECT_EQ(GetSetting("Options", "reset_on_stop"), "False");
}

TEST_F(MidiSettingsTest, ListsTheDevicesByNumberAndSelectsTheFirst) {
    MidiOutCaps fluid;
    fluid.productName = "FluidSynth (General MIDI)";
    MidiOutCaps port;
    port.productName = std::string("\0USB MIDI", 9);
    Fake().midiOut.devices = {fluid, port};
    MidiSettingsPaint(view);
    EXPECT_EQ(view.OutDeviceList, (std::vector<std::string>{"FluidSynth (General MIDI)", "USB MIDI"}));
    EXPECT_EQ(view.LbCurrentOutDevice, "FluidSynth (General MIDI)");
    EXPECT_EQ(view.OutDeviceSelected, (std::vector<bool>{true, false}));

    // No device: the list stays, and a paint never opens the warning.
    Fake().midiOut.devices.clear();
    MidiSettingsPaint(view);
    EXPECT_EQ(view.OutDeviceList.size(), 2u);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(MidiSettingsTest, TheControlPanelButtonSaysItIsNotAvailable) {
    MidiSettingsSetMidiOutClick();
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_TRUE(Fake().processes.started.empty());
}

TEST_F(MidiSettingsTest, OnTheSongPageTheSongIsClosedBeforeItIsWrittenAgain) {
    CurrentPage = 3;
    int songRewrites = 0;
    // The check sits inside the hook to catch the order: the close must be the latest command
    // while the rewrite runs. The lambda refers to a local, so it must not be called once the test
    // body ends.
    SongToStylePlay.NewSongMidifile = [&] {
        ++songRewrites;
        EXPECT_EQ(SequencerCommands().back(), "close song");
    };
    MidiSettingsLoad(view);
    MidiSettingsGmOptionClick(view, 0, true);
    EXPECT_EQ(songRewrites, 1);
}

}  // namespace
}  // namespace qv
