/*
 * Checks that InstallQtPlatform replaces the fake services with the real ones, leaves the fake
 * dialogs in place, and installs the same settings and feedback objects again after a reset.
 */
#include "platform/install_qt_platform.h"

#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "platform/alsa_midi_out.h"
#include "platform/fluid_sequencer.h"
#include "platform/qt_feedback.h"
#include "platform/qt_file_system.h"
#include "platform/qt_process_launcher.h"
#include "platform/qt_settings_store.h"

namespace qv {
namespace {

TEST(InstallQtPlatform, ReplacesAllButTheDialogs) {
    ResetFakePlatform();
    InstallQtPlatform();
    // A copy, so that the pointers of the first installation outlast the reset below and can be
    // compared with those of the second.
    const Platform installed = Host();
    EXPECT_EQ(installed.dialogs, &Fake().dialogs);
    EXPECT_NE(dynamic_cast<FluidSequencer*>(installed.sequencer), nullptr);
    EXPECT_NE(dynamic_cast<QtFeedback*>(installed.feedback), nullptr);
    EXPECT_EQ(installed.feedback, InstalledQtFeedback());
    EXPECT_NE(dynamic_cast<QtSettingsStore*>(installed.settings), nullptr);
    EXPECT_NE(dynamic_cast<QtProcessLauncher*>(installed.processes), nullptr);
    EXPECT_NE(dynamic_cast<QtFileSystem*>(installed.files), nullptr);
    EXPECT_NE(dynamic_cast<AlsaMidiOut*>(installed.midiOut), nullptr);

    // Once made, always the same services.
    ResetFakePlatform();
    InstallQtPlatform();
    EXPECT_EQ(Host().settings, installed.settings);
    EXPECT_EQ(Host().feedback, installed.feedback);
    // Puts the fakes back for the tests that follow; the last check shows that a reset undoes the
    // installation.
    ResetFakePlatform();
    EXPECT_EQ(Host().settings, &Fake().settings);
}

}  // namespace
}  // namespace qv
