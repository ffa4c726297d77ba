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
#include <QLabel>

#include "frame/ui/background.h"
#include "frame/commands.h"
#include "state/korg_state.h"
#include "frame/menu_state.h"
#include "converter/converter_rules.h"
#include "state/yamaha_state.h"

#include <algorithm>
#include <string>
#include <vector>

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

    // Types a text into a box and leaves it with Tab (Enter in the converter also stops
    // what plays).
    static void TypeInto(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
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

namespace qv::testing {
namespace {

// A part button of the converter, with the play-style window open: the window shows the
// part that plays, whichever side it is on.
TEST_F(WindowsInStep, APartPlayedFromTheConverterIsTheOneChosenInThePlayStyleWindow) {
    F_StyleConverter& converter = StartConverter("Yamaha Style File Format");
    F_Playstyle& playStyle = OpenPlayStyle(converter);
    ASSERT_GE(DestinationPartCount, 4);
    for (int part : {2, 3}) {
        SCOPED_TRACE(part);
        ClickAsUser(converter.btPlay[16 + part]);
        EXPECT_EQ(PlayPart, part);
        EXPECT_TRUE(playStyle.ctlPart[part]->isChecked());
        for (int other = 0; other < 17; ++other) {
            if (other != part) {
                EXPECT_FALSE(playStyle.ctlPart[other]->isChecked()) << other;
            }
        }
        EXPECT_TRUE(playStyle.ctlStyle[1]->isChecked());
    }
}

// A tempo typed into the converter's box or the style panel's reaches the play-style window
// while it plays the style in memory, and the part is rendered again at that tempo.
TEST_F(WindowsInStep, ATempoTypedInTheConverterOrThePanelReachesThePlayStyleWindow) {
    F_StyleConverter& converter = StartConverter("Yamaha Style File Format");
    F_Playstyle& playStyle = OpenPlayStyle(converter);
    ClickAsUser(converter.btPlay[17]);
    ASSERT_EQ(PlayBank, 1);
    ASSERT_TRUE(IsPlaying);
    struct Case {
        const char* where;
        QLineEdit* box;
        QString typed;
        QString shown;
    };
    for (const Case& c : {Case{"converter", converter.ctlTempo, "150", "150"},
                          Case{"panel", StylePanel()->Tempo, "97", "97"},
                          Case{"converter, beyond the limit", converter.ctlTempo, "450", "300"}}) {
        SCOPED_TRACE(c.where);
        const std::vector<std::string>& commands = Fake().sequencer.commands;
        const auto playsBefore = std::count_if(commands.begin(), commands.end(),
                                               [](const std::string& command) { return command.rfind("play", 0) == 0; });
        TypeInto(c.box, c.typed);
        EXPECT_EQ(playStyle.ctlTempo->text(), c.shown);
        EXPECT_EQ(DestinationTempo, c.shown.toInt());
        EXPECT_GT(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& command) { return command.rfind("play", 0) == 0; }),
                  playsBefore)
            << "the part does not play again at the new tempo";
    }
}

// A source of another maker loaded with the play-style window open: its "< Import" choice
// can be taken at once.
TEST_F(WindowsInStep, ASourceLoadedWithThePlayStyleWindowOpenCanBePlayedThere) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    F_StyleConverter& converter = StartConverter("Kawai Z 1000");
    ASSERT_EQ(DestinationModel, 37);
    F_Playstyle& playStyle = OpenPlayStyle(converter);
    ASSERT_FALSE(playStyle.ctlStyle[0]->isEnabled());
    // The user brings the converter to the front to load.
    Window().MdiArea->setActiveSubWindow(Window().ModuleWindow(0));
    Settle();
    AnswerPopupMenu("4 Variations");
    AnswerFileDialog(*style);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_TRUE(playStyle.ctlStyle[0]->isEnabled());
    // Played from there, the source's tracks are offered as it holds them.
    Window().MdiArea->setActiveSubWindow(Window().ModuleWindow(5));
    Settle();
    ClickAsUser(playStyle.ctlStyle[0]);
    EXPECT_EQ(PlayBank, 0);
}

// The device chosen in the style panel: the mode line names it; for the SFF long file names
// follow the device.
TEST_F(WindowsInStep, TheDeviceChosenInThePanelShowsInTheModeLine) {
    Start();
    struct Case {
        int model;
        const char* maker;
    };
    for (const Case& c : {Case{33, "Yamaha "}, Case{11, "Korg "}, Case{12, "Korg "}, Case{38, "Kawai "}}) {
        SCOPED_TRACE(c.model);
        std::string key;
        for (const qv::MenuItem& item : QuintaverdeMain.Config) {
            std::string tag = item.Tag;
            NormaliseCommandKey(tag);
            if (ConfigModelForKey(tag) == c.model && item.Visible && item.Enabled) key = item.Tag;
        }
        if (key.empty()) continue;   // a model this build does not offer
        Choose(3, key);
        ASSERT_EQ(DestinationModel, c.model);
        QComboBox* devices = StylePanel()->CmbModel;
        ASSERT_GT(devices->count(), 1);
        // Another device than the one in use.
        const int at = devices->currentIndex() == devices->count() - 1 ? 0 : devices->count() - 1;
        const QString entry = devices->itemText(at);
        devices->setCurrentIndex(at);
        emit devices->activated(at);
        Settle();
        EXPECT_TRUE(Window().BackgroundPage->LbMode->text().endsWith(c.maker + entry))
            << Window().BackgroundPage->LbMode->text().toStdString() << " for " << entry.toStdString();
        if (c.model == 33) {
            EXPECT_EQ(LongFileNames != 0, entry.toUpper().contains("TYROS") || entry.contains("9000") ||
                                              entry.contains("100") || entry.contains("2000"));
        }
    }
}

}  // namespace
}  // namespace qv::testing

namespace qv::testing {
namespace {

// A Korg i30 slot renamed in the converter is listed under its new name in the style
// panel; the converter shows the slot the panel chooses.
TEST_F(WindowsInStep, AKorgSlotRenamedInTheConverterIsListedSoInThePanel) {
    Start();
    std::string korg;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        if (ConfigModelForKey(key) == 12 && item.Visible && item.Enabled) korg = item.Tag;
    }
    ASSERT_FALSE(korg.empty());
    Choose(3, korg);
    ASSERT_EQ(DestinationModel, 12);
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
    ASSERT_NE(converter, nullptr);
    QComboBox* slotList = StylePanel()->CmbStyleSelect;
    ASSERT_GT(slotList->count(), 1);
    const int slot = SelectedStyleIndex;
    TypeInto(converter->ctlStyleName, "BALLAD");
    EXPECT_TRUE(slotList->itemText(slot).endsWith("BALLAD")) << slotList->itemText(slot).toStdString();
    EXPECT_TRUE(slotList->itemText(slot).startsWith(QString::fromStdString(KorgSlotLabel(12, slot))))
        << slotList->itemText(slot).toStdString();

    // Back on a slot of another tempo chosen in the panel: the converter and the play-style
    // window show its name and tempo.
    F_Playstyle& playStyle = OpenPlayStyle(*converter);
    const auto choose = [slotList](int index) {
        slotList->setCurrentIndex(index);
        Q_EMIT slotList->activated(index);
        Settle();
    };
    TypeInto(StylePanel()->Tempo, "99");
    const int other = slot == 1 ? 2 : 1;
    choose(other);
    ASSERT_EQ(SelectedStyleIndex, other);
    TypeInto(StylePanel()->Tempo, "140");
    ASSERT_EQ(playStyle.ctlTempo->text(), "140");
    choose(slot);
    ASSERT_EQ(SelectedStyleIndex, slot);
    ASSERT_EQ(DestinationTempo, 99);
    EXPECT_EQ(playStyle.ctlTempo->text(), QString::number(DestinationTempo));
    EXPECT_EQ(converter->ctlTempo->text(), QString::number(DestinationTempo));
    EXPECT_EQ(converter->ctlStyleName->text().trimmed(), QString::fromStdString(StyleName).trimmed());
}

}  // namespace
}  // namespace qv::testing
