/*
 * Opens the MIDI settings window on a platform whose MIDI output is an AlsaMidiOut, and checks
 * what it shows and what its clicks change. The shared playback state is set first because the
 * window takes its captions and checked options from it; a click then writes back to that state
 * and to the settings store.
 */
#include "playback/ui/f_midisettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "common/midi_out_devices.h"
#include "frame/model_names.h"
#include "frame/settings_store.h"
#include "platform/alsa_midi_out.h"
#include "playback/playback_test_support.h"

namespace qv {
namespace {

TEST(F_MidiSettings, ListsFluidSynthFirstAndStoresOptionsWhenClicked) {
    testing_playback::ResetPlaybackTest();
    ResetMidiOutDevices();
    DestinationModel = 5;
    ResetOnStop = kTrue;
    AlsaMidiOut devices;
    Platform platform;
    platform.midiOut = &devices;
    InstallPlatform(platform);
    {
        F_MidiSettings window;
        window.show();
        window.grab();   // a paint: the device table is read again
        ASSERT_GE(window.OutDeviceList->count(), 1);
        EXPECT_EQ(window.OutDeviceList->item(0)->text(), "FluidSynth (General MIDI)");
        EXPECT_TRUE(window.OutDeviceList->item(0)->isSelected());
        EXPECT_EQ(window.LbCurrentOutDevice->text(), "FluidSynth (General MIDI)");
        EXPECT_FALSE(window.OutDeviceList->isEnabled());
        EXPECT_TRUE(window.ctlMidiOption[0]->isChecked());
        EXPECT_TRUE(window.ctlMapOption[1]->isChecked());
        // The caption depends on DestinationModel, which was set to 5 before the window was built.
        EXPECT_EQ(window.ctlMapOption[0]->text().toStdString(), MapOptionCaption(ModelNames[5]));

        window.ctlGmPlaybackOptions[3]->click();
        EXPECT_EQ(DontPlayNonZeroSfx, kTrue);
        EXPECT_EQ(GetSetting("Options", "dont_play_non_zero_sfx"), "True");
        window.btSetMidiOut->click();
        EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
    }
    // The window was destroyed at the end of the block above, while devices and platform still
    // existed; only then are the state and the platform reset.
    ResetPlaybackState();
    ResetFakePlatform();
}

}  // namespace
}  // namespace qv
