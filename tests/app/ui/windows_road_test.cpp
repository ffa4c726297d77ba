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
#include <QPlainTextEdit>
#include <QScreen>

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
#include "playback/ui/eventmonitor.h"
#include "playback/ui/f_playstyle.h"
#include "common/part_names.h"
#include "model/buffers.h"

namespace qv::testing {
namespace {

class WindowsRoad : public AssembledProgram {
protected:
    // The Play Style window opened from the module bar, with the fake sequencer in place of
    // the real one (a test cannot set the real sequencer's position), or null.
    F_Playstyle* OpenPlayStyleWithFakeSequencer() {
        Platform sequencerOnly;
        sequencerOnly.sequencer = &Fake().sequencer;
        InstallPlatform(sequencerOnly);
        PlaybackWait = [](double) {};
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[5], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(5);
        return frame != nullptr ? qobject_cast<F_Playstyle*>(frame->widget()) : nullptr;
    }
};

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
    F_Playstyle* playStyle = OpenPlayStyleWithFakeSequencer();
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

// The longest track of a part of the style in memory, in bars: what the part plays once.
int PartBars(int part) {
    int bars = 0;
    for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot)
        if (StyleHeaders.Contains(part, slot) && StyleHeaders(part, slot).EventCount > 1)
            bars = std::max<int>(bars, StyleHeaders(part, slot).LengthBars);
    return bars;
}

// The first part of the style whose long name holds `kind` and that is shorter than the 16
// bars a play file holds, or -1.
int ShortPart(const std::string& kind) {
    for (int p = 0; p < DestinationPartCount && p < 16; ++p)
        if (GetPartName(DestinationModel, static_cast<std::uint8_t>(p), false).find(kind) != std::string::npos &&
            PartBars(p) > 0 && PartBars(p) < 16)
            return p;
    return -1;
}

// A fill chosen and played, then an ending chosen while it plays: the play file repeats each
// to fill 16 bars, and the position line says which bar of the part plays and which repeat,
// where the bare file position would count on to bar 12.
TEST_F(WindowsRoad, PlayStyleSaysWhichRepeatOfAShortFillOrEndingPlays) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    const int fill = ShortPart("Fill");
    const int ending = ShortPart("Ending");
    ASSERT_GE(fill, 0);
    ASSERT_GE(ending, 0);
    F_Playstyle* playStyle = OpenPlayStyleWithFakeSequencer();
    ASSERT_NE(playStyle, nullptr);

    // The line the position timer shows once the sequencer reports this position.
    const auto lineAt = [playStyle](std::int32_t steps, const QString& wanted) {
        Fake().sequencer.devices["midifile"].positionSteps = steps;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000 && playStyle->LbPosition->text() != wanted) QTest::qWait(10);
        return playStyle->LbPosition->text();
    };
    const struct {
        int part;
        int bar;            // of the play file, from 0
    } steps[] = {{fill, 11}, {ending, 14}};
    bool playing = false;
    for (const auto& step : steps) {
        const int bars = PartBars(step.part);
        SCOPED_TRACE(GetPartName(DestinationModel, static_cast<std::uint8_t>(step.part), false) + ", " + std::to_string(bars) + " bars");
        ClickAndPaint(playStyle->ctlPart[static_cast<std::size_t>(step.part)]);
        if (!playing) QTest::mouseClick(playStyle->btPlay, Qt::LeftButton);
        playing = true;
        Settle();
        ASSERT_TRUE(IsPlaying);
        EXPECT_EQ(PlayPartBars, bars);
        const int copies = (16 + bars - 1) / bars;
        EXPECT_EQ(MidifileLength, copies * bars * BarTicks) << "the play file holds whole copies of the part";
        const QString wanted = QStringLiteral("Bar %1 of %2  Beat 2\nrepeat %3 of %4")
                                   .arg(step.bar % bars + 1).arg(bars).arg(step.bar / bars + 1).arg(copies);
        EXPECT_EQ(lineAt(step.bar * 16 + 4, wanted), wanted);
        // Both lines show whole in the label.
        const QRect needed = playStyle->LbPosition->fontMetrics().boundingRect(playStyle->LbPosition->contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                                                                               playStyle->LbPosition->text());
        EXPECT_TRUE(playStyle->LbPosition->contentsRect().contains(needed)) << needed.width() << "x" << needed.height();
    }
    QTest::mouseClick(playStyle->btStop, Qt::LeftButton);
    Settle();
    EXPECT_FALSE(IsPlaying);
}

// The monitor opened while Play Style is open leaves its controls uncovered, stays on the
// screen, and heads its columns.
TEST_F(WindowsRoad, TheMonitorOpensBesideThePlayControlsWithHeadedColumns) {
    Start();
    Window().showMaximized();
    Settle();
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[5], Qt::LeftButton);
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(5);
    ASSERT_NE(frame, nullptr);
    const QRect controls(frame->parentWidget()->mapToGlobal(frame->frameGeometry().topLeft()), frame->frameGeometry().size());
    Window().findChild<QAction*>("Tools_0")->trigger();
    Settle();
    EventMonitor* monitor = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<EventMonitor*>(widget); m != nullptr && m->isVisible()) monitor = m;
    ASSERT_NE(monitor, nullptr);
    const QRect screen = Window().screen()->availableGeometry();
    EXPECT_FALSE(monitor->frameGeometry().intersects(controls))
        << "monitor " << monitor->frameGeometry().x() << "," << monitor->frameGeometry().y() << " controls " << controls.right();
    EXPECT_TRUE(screen.contains(monitor->frameGeometry()));
    const char* headings[] = {"Index", "Time", "Length Lo", "Length Hi", "Status", "Data 1", "Data 2"};
    QPlainTextEdit* columns[] = {monitor->ctlIndex, monitor->ctlTime, monitor->ctlDurLo, monitor->ctlDurHi,
                                 monitor->ctlStatus, monitor->ctlVal1, monitor->ctlVal2};
    for (int i = 0; i < 7; ++i) {
        QLabel* heading = monitor->Headings[static_cast<std::size_t>(i)];
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text().toStdString(), headings[i]);
        EXPECT_TRUE(heading->isVisible());
        // Above its own column.
        EXPECT_LT(heading->geometry().bottom(), columns[i]->geometry().top());
        EXPECT_LE(std::abs(heading->geometry().left() - columns[i]->geometry().left()), 2) << headings[i];
    }
    // Made as small as it goes, the time column still shows an end marker's ten digits.
    monitor->resize(monitor->minimumSizeHint());
    Settle();
    EXPECT_GE(monitor->ctlTime->viewport()->width(),
              monitor->ctlTime->fontMetrics().horizontalAdvance(QStringLiteral("2147483647")));
    monitor->close();
}

}  // namespace
}  // namespace qv::testing
