// The converter, the style panel and the play-style window as a user drives them together
// in the assembled program: what one of them changes, the others show. And the style-data
// monitor of the Functions menu, opened over a loaded style.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <string>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"
#include "playback/ui/eventmonitor.h"
#include "playback/ui/f_playstyle.h"
#include "state/program_state.h"
#include "makers/yamaha/yamaha.h"

namespace qv::testing {
namespace {

class WindowsInStep : public AssembledProgram {
protected:
    // Starts the program with this destination and opens the converter from the module bar.
    F_StyleConverter& StartConverter(const std::string& destination) {
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", destination);
        Start();
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        // The sequencer of the tests: nothing sounds, every command is kept.
        Platform sequencerOnly;
        sequencerOnly.sequencer = &Fake().sequencer;
        InstallPlatform(sequencerOnly);
        PlaybackWait = [](double) {};
        return *converter;
    }

    F_Playstyle& OpenPlayStyle(F_StyleConverter& converter) {
        ClickAsUser(converter.btPlayStyle);
        QMdiSubWindow* frame = Window().ModuleWindow(5);
        auto* playStyle = frame != nullptr ? qobject_cast<F_Playstyle*>(frame->widget()) : nullptr;
        if (playStyle == nullptr) throw std::runtime_error("no play-style window");
        return *playStyle;
    }

    void ClickAsUser(QWidget* control) {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, control->rect().center());
        QWidget* hit = top->childAt(at);
        EXPECT_EQ(hit, control) << "covered by " << (hit != nullptr ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {}, hit != nullptr ? hit->mapFrom(top, at) : QPoint());
        Settle();
    }

    // Picks the entry of the next popup menu whose caption starts with `caption`.
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }

    // Types a text into a box and leaves it with Enter.
    static void TypeInto(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
    }

    // The last item of the Functions menu, chosen as a user does.
    void ChooseLastFunction() {
        QMenu* functions = nullptr;
        for (QAction* title : Window().menuBar()->actions())
            if (title->menu() != nullptr && title->text().remove('&').startsWith("Functions")) functions = title->menu();
        ASSERT_NE(functions, nullptr);
        QAction* last = nullptr;
        for (QAction* action : functions->actions())
            if (!action->isSeparator() && action->isVisible()) last = action;
        ASSERT_NE(last, nullptr);
        functions->popup(Window().mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        functions->setActiveAction(last);
        QTest::keyClick(functions, Qt::Key_Return);
        Settle();
    }
};

TEST_F(WindowsInStep, TheStyleDataMonitorOpensInsideTheMainWindowWithTheNotesOfTheFirstPart) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    F_StyleConverter& converter = StartConverter("Yamaha Style File Format");
    AnswerPopupMenu(DestHas4Variations ? "2 Variations" : "4 Variations");
    AnswerFileDialog(*style);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // no save right after the load
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);

    ChooseLastFunction();
    EventMonitor* monitor = Window().findChild<EventMonitor*>();
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->isVisible());
    EXPECT_TRUE(Window().frameGeometry().contains(monitor->frameGeometry()))
        << "monitor at " << monitor->frameGeometry().x() << "," << monitor->frameGeometry().y() << " "
        << monitor->frameGeometry().width() << "x" << monitor->frameGeometry().height() << ", main window "
        << Window().frameGeometry().x() << "," << Window().frameGeometry().y() << " " << Window().frameGeometry().width()
        << "x" << Window().frameGeometry().height();
    // The first entry, the first chord group and the drums: their notes, each with its time
    // and status, and the end marker last.
    EXPECT_EQ(monitor->cmbPart->currentIndex(), 0);
    const QStringList statuses = monitor->ctlStatus->toPlainText().split('\n', Qt::SkipEmptyParts);
    const QStringList indices = monitor->ctlIndex->toPlainText().split('\n', Qt::SkipEmptyParts);
    const QStringList times = monitor->ctlTime->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(indices.size(), 1) << monitor->ctlIndex->toPlainText().toStdString();
    EXPECT_EQ(statuses.size(), indices.size());
    EXPECT_EQ(times.size(), indices.size());
    EXPECT_TRUE(statuses.first().startsWith("0x9")) << statuses.first().toStdString();
    EXPECT_EQ(statuses.last(), "0xF1");
}

}  // namespace
}  // namespace qv::testing
