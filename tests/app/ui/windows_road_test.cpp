// The smaller windows of the assembled program as a user drives them: the MIDI settings
// dialog, the play-style window and the style-data monitor.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/settings_store.h"
#include "frame/ui/module_bar.h"
#include "playback/mci_control.h"
#include "playback/midi_settings.h"
#include "playback/playback_state.h"
#include "playback/ui/f_midisettings.h"
#include "playback/ui/f_playstyle.h"

namespace qv::testing {
namespace {

using WindowsRoad = AssembledProgram;

// A click as a person makes it; the window paints afterwards, and the focus the click gave
// stays on the control (the keys that follow go there).
void ClickAndPaint(QAbstractButton* button) {
    // Check and option buttons take clicks on their box and caption only: on the box.
    const bool boxed = qobject_cast<QPushButton*>(button) == nullptr;
    QTest::mouseClick(button, Qt::LeftButton, {}, boxed ? QPoint(8, button->height() / 2) : button->rect().center());
    button->window()->repaint();
    QCoreApplication::processEvents();
    if (boxed) {
        EXPECT_EQ(QApplication::focusWidget(), button) << button->text().toStdString();
    }
}

// Runs `steps` on the modal dialog that the next command opens.
// Runs the steps on the modal dialog that the next command opens, once it is open (the
// menu that started the command closes first). A dialog that never comes fails the test;
// one that the steps leave open is closed, so that no test waits forever.
void WithModalDialog(std::function<void(QWidget*)> steps, int triesLeft = 500) {
    QTimer::singleShot(10, [steps, triesLeft] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            if (triesLeft > 0) WithModalDialog(steps, triesLeft - 1);
            else ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        steps(dialog);
        if (QApplication::activeModalWidget() == dialog) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->close();
        }
    });
}

TEST_F(WindowsRoad, EveryOptionOfMidiSettingsReactsToClicksAndKeysAndIsStored) {
    Start();
    bool ran = false;
    WithModalDialog([&ran](QWidget* window) {
        auto* settings = qobject_cast<F_MidiSettings*>(window);
        ASSERT_NE(settings, nullptr);
        ran = true;
        // The window shows itself first, as it does before a person can act.
        settings->repaint();
        QCoreApplication::processEvents();
        // Reset on Stop by the keyboard: the focus put on it stays there for the key.
        const bool reset = settings->ctlMidiOption[0]->isChecked();
        settings->ctlMidiOption[0]->setFocus(Qt::TabFocusReason);
        settings->repaint();
        QCoreApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_NE(settings->ctlMidiOption[0]->isChecked(), reset);
        EXPECT_EQ(ResetOnStop != 0, !reset);
        EXPECT_EQ(GetSetting("Options", "reset_on_stop"), !reset ? "True" : "False");
        // The four GM options by the mouse.
        const char* keys[] = {"allow_bank_select_for_drums", "allow_bank_select_for_accs", "use_xg_bank_selects",
                              "dont_play_non_zero_sfx"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(keys[i]);
            QCheckBox* box = settings->ctlGmPlaybackOptions[static_cast<std::size_t>(i)];
            const bool before = box->isChecked();
            ClickAndPaint(box);
            EXPECT_NE(box->isChecked(), before);
            EXPECT_EQ(GetSetting("Options", keys[i]), !before ? "True" : "False");
        }
        // Both mapping buttons.
        ClickAndPaint(settings->ctlMapOption[DeviceMap == 0 ? 0 : 1]);
        ClickAndPaint(settings->ctlMapOption[0]);
        EXPECT_EQ(DeviceMap, 1);
        EXPECT_EQ(GetSetting("Options", "devicemap"), "True");
        ClickAndPaint(settings->ctlMapOption[1]);
        EXPECT_EQ(DeviceMap, 0);
        EXPECT_EQ(GetSetting("Options", "devicemap"), "False");
        // "..." says why there is no control panel to open.
        Fake().dialogs.messages.clear();
        ClickAndPaint(settings->btSetMidiOut);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_NE(Fake().dialogs.messages[0].text.find("control panel"), std::string::npos);
        ClickAndPaint(settings->btExit);
    });
    Choose(3, "midi_settings");
    EXPECT_TRUE(ran);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowsRoad, PlayStylePlaysAndStopsThroughTheSequencerController) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[5], Qt::LeftButton);
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(5);
    ASSERT_NE(frame, nullptr);
    auto* playStyle = qobject_cast<F_Playstyle*>(frame->widget());
    ASSERT_NE(playStyle, nullptr);

    QTest::mouseClick(playStyle->btPlay, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(IsPlaying);
    const std::vector<std::string>& commands = Fake().sequencer.commands;
    EXPECT_NE(std::find(commands.begin(), commands.end(), "play midifile from 0 "), commands.end());
    EXPECT_TRUE(F_MCIControl.MiditimerEnabled);

    // A single part playing shows where it is: sixteenth 5 of a 4/4 bar is its second beat.
    PlayPart = 0;
    Fake().sequencer.devices["midifile"].positionSteps = 5;
    // The position timer shows it at its next tick, which a slow (sanitizer) build may reach late.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000 && playStyle->LbPosition->text() != QStringLiteral("Bar 1  Beat 2"))
        QTest::qWait(10);
    EXPECT_EQ(playStyle->LbPosition->text(), QStringLiteral("Bar 1  Beat 2"));

    QTest::mouseClick(playStyle->btStop, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(IsPlaying);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "close midifile"), commands.end());
    EXPECT_FALSE(F_MCIControl.MiditimerEnabled);
    QTest::qWait(60);
    EXPECT_EQ(playStyle->LbPosition->text(), QString());
}

TEST_F(WindowsRoad, TheStyleDataMonitorIsInTheFunctionsMenu) {
    Start();
    auto* item = Window().findChild<QAction*>("Tools_0");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(qobject_cast<QMenu*>(item->parent()), nullptr);
    EXPECT_EQ(qobject_cast<QMenu*>(item->parent())->objectName(), "Titles_2");
    EXPECT_TRUE(item->isVisible());
    item->trigger();
    Settle();
    bool monitorShown = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "EventMonitor" && widget->isVisible()) monitorShown = true;
    for (QWidget* widget : Window().findChildren<QWidget*>())
        if (widget->objectName() == "EventMonitor" && widget->isVisible()) monitorShown = true;
    EXPECT_TRUE(monitorShown);
}

}  // namespace
}  // namespace qv::testing
