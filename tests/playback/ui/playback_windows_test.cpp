/*
 * Checks that the playback windows are reachable from the main window: the play-style window
 * through the module bar, the event monitor through a tools command. InstallPlaybackWindows fills
 * the hooks that the main window and the commands call, so it has to run before either is used.
 * The fixture clears those global hooks before and after the test.
 */
#include "playback/ui/playback_windows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "convert/convert_state.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/main_window_layout.h"
#include "frame/ui/quintaverde_main.h"
#include "playback/playback_test_support.h"
#include "playback/ui/eventmonitor.h"
#include "playback/ui/f_playstyle.h"

namespace qv {
namespace {

class PlaybackWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_playback::ResetPlaybackTest();
        testing_playback::PutSmallStyle();
        ResetFrameHooks();
    }
    void TearDown() override {
        ResetFrameHooks();
        ResetPlaybackState();
        ResetFakePlatform();
        RemovePrivateTempFolder();
    }
};

TEST_F(PlaybackWindowsTest, TheModuleBarOpensThePlayStyleWindowAndTheToolsMenuTheMonitor) {
    ui::QuintaverdeMain main;
    InstallPlaybackWindows(main);
    EXPECT_TRUE(static_cast<bool>(Hooks().ShowMidiSettings));
    EXPECT_TRUE(static_cast<bool>(Engine.NewMidifile));
    main.MDIFormLoad();
    main.show();
    main.ModuleSelectClick(static_cast<int>(ModuleWindow::PlayStyle));
    QMdiSubWindow* window = main.ModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(qobject_cast<F_Playstyle*>(window->widget()), nullptr);
    EXPECT_TRUE(PlayStyleWindowOpen);

    DoToolsCommand(0);
    EventMonitor* monitor = main.findChild<EventMonitor*>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(monitor->cmbPart->count(), 30);
    EXPECT_EQ(monitor->cmbPart->itemText(14), "Intro  B 1");
    monitor->cmbTrack->setCurrentIndex(1);   // the bass track of part 0
    // One line per event status: the bass track's single note-on 0x91 comes first, then a closing
    // 0xF1.
    EXPECT_EQ(monitor->ctlStatus->toPlainText(), "0x91\n0xF1\n");
    monitor->close();
    window->close();
    // No event loop runs here, so deletions posted by close() would stay pending. Sending them now
    // destroys the play-style window, and the open flag can be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(PlayStyleWindowOpen);
}

}  // namespace
}  // namespace qv
