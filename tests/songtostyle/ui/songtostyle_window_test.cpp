// The song-to-style window's control bar, keys, options popup, language texts and layout,
// driven in the assembled program as a user would.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "common/menu_caption.h"
#include "frame/language_select.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "playback/mci_control.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/playback_state.h"
#include "state/program_state.h"
#include "../sts_test_support.h"

namespace qv::testing {
namespace {

using namespace sts_testing;

// Drives the converter window with real clicks and key presses in the started program, then reads
// back the position box, the shared StsWindow state, the player's command log and the widgets'
// geometry. A test first gets a window from Open, or from OpenWithSong, which also writes a MIDI
// file and loads it through the window's own button. Answers to file dialogs and popup menus are
// set up before the click that needs them. The playback clock is replaced by a number the test
// moves by hand, so the delayed redraw of the view is tested without waiting; TearDown puts the
// real clock back.
class SongToStyleWindow : public AssembledProgram {
protected:
    // The installed clock reads now_ of this fixture, so it must be replaced before the fixture
    // goes away. SmallScreen is reset because the layout test ends its last pass with it set.
    void TearDown() override {
        PlaybackClock = savedClock_;
        SmallScreen = kFalse;
        AssembledProgram::TearDown();
    }
    // Can be called again after Close: the program is started and the clock replaced just once per
    // test. A second pass through that block would save the test's own clock as the one to
    // restore. A missing window throws, because ASSERT macros cannot be used in a function that
    // returns a value.
    F_SongtoStyleConverter& Open() {
        if (!started_) {
            Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
            Start();
            started_ = true;
            savedClock_ = PlaybackClock;
            PlaybackClock = [this] { return now_; };
        }
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[1], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(1);
        auto* window = frame != nullptr ? qobject_cast<F_SongtoStyleConverter*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no song-to-style window");
        return *window;
    }
    // The meter is given as in a MIDI time signature, with the denominator as a power of two: 3
    // and 2 mean 3/4, the defaults 4/4. The file dialog's answer is queued before the click on
    // Load, which asks for it.
    F_SongtoStyleConverter& OpenWithSong(int bars = 40, std::uint8_t numerator = 4, std::uint8_t denominatorPower = 2) {
        F_SongtoStyleConverter& window = Open();
        const std::string path = Home().Path() + "/BARS.MID";
        const auto bytes = SmfImage(KnownChordSong(bars), "Bars", numerator, denominatorPower, {{1, 33}});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        AnswerFileDialog(path);
        QTest::mouseClick(window.btLoad, Qt::LeftButton);
        Settle();
        EXPECT_TRUE(StsSongLoaded);
        return window;
    }
    // Does nothing but settle when the window is already gone. Tests take a new reference from
    // Open afterwards instead of using the old one.
    void Close() {
        if (QMdiSubWindow* frame = Window().ModuleWindow(1)) frame->close();
        Settle();
    }
    // Picks the popup menu entry that starts with caption, or closes the menu (empty caption),
    // once the menu is up.
    static void AnswerPopup(const QString& caption, bool* shown = nullptr, int triesLeft = 300) {
        // Call this before the click that opens the menu: the click may not return until the menu
        // closes, so the answer has to come from a timer. The pointer shown is written later from
        // that timer and must still be valid then.
        QTimer::singleShot(10, [caption, shown, triesLeft] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                // Each try waits 10 ms, so 300 tries give the menu about three seconds before the
                // test fails instead of polling forever.
                if (triesLeft > 0) AnswerPopup(caption, shown, triesLeft - 1);
                else ADD_FAILURE() << "no popup menu opened";
                return;
            }
            if (shown != nullptr) *shown = true;
            if (caption.isEmpty()) {
                menu->close();
                return;
            }
            for (QAction* action : menu->actions())
                if (action->text().startsWith(caption)) menu->setActiveAction(action);
            // Return triggers the entry made active above, so the choice takes the menu's normal
            // keyboard path.
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    static void Click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // A button whose command waits for a popup: clicked, then events run until it is done.
    static void ClickAndWait(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Runs all 20 rounds, at least 200 ms, without checking for an early end. This gives the
        // popup timer time to fire and the command time to finish after the menu closes.
        for (int i = 0; i < 20; ++i) {
            Settle();
            QTest::qWait(10);
        }
    }
    // The box counts bars from 1, while playBar, FirstBar and the stored start bars count from 0;
    // the expected values below differ by one for that reason.
    static int Position(F_SongtoStyleConverter& w) { return w.ctlPosition->text().toInt(); }
    // Seconds on the replaced clock. It stands still unless a test adds to it.
    double now_ = 1000;

private:
    bool started_ = false;
    std::function<double()> savedClock_;
};

TEST_F(SongToStyleWindow, BarButtonsMoveThePositionAndRedrawTheViewOnceAfterTheClicks) {
    F_SongtoStyleConverter& w = OpenWithSong();
    // Zoom in to 12 bars a page.
    Click(w.btZoomPlus);
    Click(w.btZoomPlus);
    ASSERT_EQ(w.Picevents->zoom, 2);
    const int first = w.Picevents->FirstBar();
    const int last = w.Picevents->LastBar();
    ASSERT_EQ(first, 0);
    ASSERT_EQ(last, 12);

    Click(w.btBackward);
    EXPECT_EQ(Position(w), 1) << "back from bar 1 stays";
    // Inside the view only the position line moves.
    for (int i = 0; i < 11; ++i) Click(w.btForward);
    // 1 + 11 presses gives bar 12, which is playBar 11 counted from 0. That is still on the page
    // of bars 0 to 11, so no redraw is pending.
    EXPECT_EQ(Position(w), 12);
    EXPECT_EQ(w.Picevents->playBar, 11);
    EXPECT_EQ(w.Picevents->FirstBar(), 0);
    EXPECT_FALSE(w.ClickTimer->isActive());
    // Five more presses leave the view: the view follows once, a second after the last click.
    for (int i = 0; i < 5; ++i) {
        // The presses are 0.2 s apart, less than the one-second delay, so the view must stay put
        // during the whole series.
        now_ += 0.2;
        Click(w.btForward);
    }
    EXPECT_EQ(Position(w), 17);
    EXPECT_TRUE(w.ClickTimer->isActive());
    // The timer's handler is called directly. The clock has not moved since the last press, so it
    // must leave the view alone and keep the timer running.
    w.ClickTimer_Timer();
    EXPECT_EQ(w.Picevents->FirstBar(), 0) << "not within a second of the last click";
    now_ += 1.5;
    w.ClickTimer_Timer();
    EXPECT_FALSE(w.ClickTimer->isActive());
    // Position 17 is bar 16 counted from 0, and the view starts one bar before it, at 15.
    EXPECT_EQ(w.Picevents->FirstBar(), 15) << "the new bar is the second bar of the view";
    // Back out of the view to the left: a page earlier.
    w.ctlPosition->setText("16");
    // The step starts from the text in the box: 16 - 1 = 15, which is bar 14 counted from 0 and
    // lies just left of the view's first bar, 15.
    Click(w.btBackward);
    EXPECT_EQ(Position(w), 15);
    EXPECT_TRUE(w.ClickTimer->isActive());
    now_ += 1.5;
    w.ClickTimer_Timer();
    EXPECT_EQ(w.Picevents->FirstBar(), 1);   // 14 - 12, then one bar before
    // To bar 1 at once, and never beyond the song.
    Click(w.btRewindtoZero);
    // The clock is not advanced here, so this shows that rewinding redraws without the one-second
    // delay.
    EXPECT_EQ(Position(w), 1);
    EXPECT_EQ(w.Picevents->FirstBar(), 0);
    w.ctlPosition->setText("999");
    // Setting the text from code does not count as the user leaving the box, so the validation
    // that limits 999 to the last bar is called by hand.
    w.ctlPosition_Validate();
    EXPECT_EQ(Position(w), StsWindow.mMaxBar);
    Click(w.btForward);
    EXPECT_EQ(Position(w), StsWindow.mMaxBar);
}

TEST_F(SongToStyleWindow, TransportKeysActAnywhereButInTheTextBoxes) {
    F_SongtoStyleConverter& w = OpenWithSong();
    w.btPlay->setFocus();
    QTest::keyClick(w.btPlay, Qt::Key_Right);
    QTest::keyClick(w.btPlay, Qt::Key_Right);
    EXPECT_EQ(Position(w), 3);
    QTest::keyClick(w.btPlay, Qt::Key_Left);
    EXPECT_EQ(Position(w), 2);
    // "0" while nothing plays is Stop, which then goes back to bar 1.
    QTest::keyClick(w.btPlay, Qt::Key_0);
    Settle();
    EXPECT_EQ(Position(w), 1);
    // Space while nothing plays does nothing of the window's own.
    StsWindow.mLastPlayPart = -1;
    // The log's length is remembered so that any player command sent by the space key would show
    // up as growth.
    const int stops = static_cast<int>(F_MCIControl.log.size());
    QTest::keyClick(w.Picevents, Qt::Key_Space);
    EXPECT_EQ(static_cast<int>(F_MCIControl.log.size()), stops);

    // Typing into a part's Start box is not a transport key, Enter included.
    const int main = MainParts[1];
    QLineEdit* start = w.Start[static_cast<std::size_t>(main)];
    start->setFocus();
    start->selectAll();
    // The typed text contains a 0, which is the Stop key elsewhere in the window, and Enter would
    // otherwise start playing. Bar 10 in the box is stored as 9.
    QTest::keyClicks(start, "10");
    QTest::keyClick(start, Qt::Key_Return);
    Settle();
    EXPECT_EQ(PartWord(main, kStsStartBar), 9);
    EXPECT_EQ(Position(w), 1);
    EXPECT_FALSE(StsWindow.mFromArrowKey);
    QTest::keyClick(start, Qt::Key_Left);
    EXPECT_EQ(Position(w), 1) << "the arrow moves the cursor in the box";

    // Enter elsewhere plays the song from the position box.
    w.ctlPosition->setText("5");
    w.ctlPosition_Validate();
    w.btPlay->setFocus();
    // Only commands logged after this point count, so an earlier play command cannot satisfy the
    // check below.
    const std::size_t sent = F_MCIControl.log.size();
    QTest::keyClick(w.btPlay, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(StsWindow.mPartPlay);
    // Position 5 means four whole bars are skipped, and the start is given in units of 48 ticks.
    // With a bar of 768 ticks that is 4 * 16 = 64.
    EXPECT_EQ(PlayerFromText, std::to_string(4 * (BarTicks / 48)));
    bool played = false;
    for (std::size_t i = sent; i < F_MCIControl.log.size(); ++i) played = played || F_MCIControl.log[i].find("play") != std::string::npos;
    EXPECT_TRUE(played) << "no play command sent";
    w.btStop_Click();
}

TEST_F(SongToStyleWindow, TheOptionsPopupTogglesSoundsAutoConfigurationAndStartFromPosition) {
    F_SongtoStyleConverter& w = OpenWithSong();
    // The starting values are remembered rather than assumed, because these options live outside
    // the window; each check is for the opposite of what was found.
    const bool sounds = StsWindow.mShowSounds;
    const int viewWidth = w.Picevents->width();
    bool shown = false;
    AnswerPopup("", &shown);   // dismissed: nothing changes
    ClickAndWait(w.btOptions);
    // Without this check, a menu that never opened would also pass as "nothing changed".
    EXPECT_TRUE(shown);
    EXPECT_EQ(StsWindow.mShowSounds, sounds);

    AnswerPopup("Show sounds");
    ClickAndWait(w.btOptions);
    EXPECT_EQ(StsWindow.mShowSounds, !sounds);
    EXPECT_NE(w.Picevents->width(), viewWidth) << "the view makes room for the sound names, or takes it back";
    EXPECT_EQ(w.LabelTrackSound[0]->isVisible(), !sounds);

    const bool auto_ = StsWindow.mAutoConfig;
    AnswerPopup("Automatic configuration");
    ClickAndWait(w.btOptions);
    EXPECT_EQ(StsWindow.mAutoConfig, !auto_);

    AnswerPopup("Start from position");
    ClickAndWait(w.btOptions);
    ASSERT_TRUE(StsWindow.mStartFromPosition);
    const int main = MainParts[1];
    QLineEdit* start = w.Start[static_cast<std::size_t>(main)];
    // Red text in the Start boxes marks the mode in which a click overwrites the start bar.
    EXPECT_EQ(start->palette().color(QPalette::Text), QColor(255, 0, 0));
    // A click into a Start box takes the play position.
    w.ctlPosition->setText("7");
    w.ctlPosition_Validate();
    QTest::mouseClick(start, Qt::LeftButton);
    Settle();
    EXPECT_EQ(PartWord(main, kStsStartBar), 6);
    EXPECT_EQ(StsWindow.mLastPlayPart, main);

    // The options outlive the window.
    Close();
    // The new window must pick up the options from the shared state, and its own popup must be
    // able to switch them off again, which turns the box text back to black.
    F_SongtoStyleConverter& again = Open();
    EXPECT_TRUE(StsWindow.mStartFromPosition);
    EXPECT_EQ(StsWindow.mShowSounds, !sounds);
    AnswerPopup("Start from position");
    ClickAndWait(again.btOptions);
    EXPECT_FALSE(StsWindow.mStartFromPosition);
    EXPECT_EQ(again.Start[static_cast<std::size_t>(main)]->palette().color(QPalette::Text), QColor(0, 0, 0));
}

TEST_F(SongToStyleWindow, OneBeatLightPerBeatOfTheSong) {
    F_SongtoStyleConverter& w = OpenWithSong(8, 3, 2);
    const auto lights = [&] {
        int n = 0;
        for (QLabel* led : w.LED) n += led->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lights(), 3);
    w.ctlSignCounter->setText("9");
    w.CtlSignDivider->setText("8");
    w.SignValidate();
    // 9/8 has nine beats, but the row of lights ends at eight.
    EXPECT_EQ(lights(), 8);
    // While the song plays the timer's beat is lit, the others stay pale.
    IsPlaying = true;
    // The beat flags are set by hand in place of a running playback timer. They stay set after
    // IsPlaying is cleared, so the last check shows that a stopped song lights nothing whatever
    // the flags say.
    SongToStylePlay.LED = {false, true, false, false, false, false, false, false};
    w.ShowPlayState();
    EXPECT_TRUE(w.LED[1]->property("lit").toBool());
    EXPECT_FALSE(w.LED[0]->property("lit").toBool());
    IsPlaying = false;
    w.ShowPlayState();
    EXPECT_FALSE(w.LED[1]->property("lit").toBool());
}

TEST_F(SongToStyleWindow, TextsFollowTheLanguage) {
    F_SongtoStyleConverter& w = Open();
    EXPECT_EQ(w.btOptions->text(), QStringLiteral("O&ptions"));
    EXPECT_EQ(w.LbLen[0]->text(), QStringLiteral("Length"));
    std::string caption = GetMenuCaption("lod_gm_song");
    // The menu caption marks its shortcut letter with an ampersand; the tooltip shows the same
    // words without it and with a blank on each side.
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    ASSERT_FALSE(caption.empty());
    EXPECT_EQ(w.btLoad->toolTip(), QString::fromStdString(" " + caption + " "));
    EXPECT_FALSE(w.btSaveProject->toolTip().trimmed().isEmpty());
    ProgramTexts[100] = "Optionen";
    ProgramTexts[115] = "Dauer";
    // Applies the changed texts to the window that is already open. The shortcut mark is not part
    // of the stored text: "Optionen" appears as "O&ptionen".
    LanguageChange.adaptSongToStyle();
    EXPECT_EQ(w.btOptions->text(), QStringLiteral("O&ptionen"));
    EXPECT_EQ(w.LbLen[1]->text(), QStringLiteral("Dauer"));
}

// Every control the window shows lies inside the control that holds it, for every
// destination model a user can choose, on a normal and on a small screen; the normal
// window fits a 1024 x 768 screen.
TEST_F(SongToStyleWindow, EveryControlLiesInsideItsFrameForEveryDestination) {
    // Opened once just to start the program; each destination is then chosen while the window is
    // closed.
    Open();
    Close();
    int models = 0;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        const int model = ConfigModelForKey(key);
        // Skips menu entries that stand for no model and those a user cannot pick.
        if (model <= 0 || !item.Visible || !item.Enabled) continue;
        Choose(3, item.Tag);
        // A choice that did not take effect is left out of the count, so the same model is not
        // measured again under another name.
        if (DestinationModel != model) continue;
        ++models;
        for (const bool small : {false, true}) {
            SCOPED_TRACE(ModelNames[model] + (small ? ", small screen" : ""));
            SmallScreen = small ? kTrue : kFalse;
            // SmallScreen is set before the window opens, so that the window is built for that
            // screen size.
            F_SongtoStyleConverter& w = Open();
            w.InitSongToStyleConverter();
            if (small) {
                EXPECT_EQ(w.size(), QSize(625, 430));
            } else {
                EXPECT_LE(w.width(), 1024);
                EXPECT_LE(w.height(), 700);
            }
            // The frame in the main window shows the whole window.
            QMdiSubWindow* frame = Window().ModuleWindow(1);
            ASSERT_NE(frame, nullptr);
            // Equal sizes mean the frame neither cuts the window off nor leaves an empty border
            // around it.
            EXPECT_EQ(frame->contentsRect().size(), w.size());
            // Controls of the control bar and the part rows never cover each other.
            for (QWidget* holder : {static_cast<QWidget*>(w.FrmPlayControl), static_cast<QWidget*>(w.FrmStyleParts)}) {
                std::vector<QWidget*> shown;
                // Direct children share one coordinate system, so their rectangles can be compared
                // as they are. The beat lights are left out of the overlap check.
                for (QWidget* c : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (c->isVisibleTo(&w) && !c->objectName().startsWith("LED")) shown.push_back(c);
                for (std::size_t a = 0; a < shown.size(); ++a)
                    for (std::size_t b = a + 1; b < shown.size(); ++b)
                        EXPECT_FALSE(shown[a]->geometry().intersects(shown[b]->geometry()))
                            << shown[a]->objectName().toStdString() << "/" << shown[a]->metaObject()->className() << " "
                            << shown[b]->objectName().toStdString() << "/" << shown[b]->metaObject()->className();
            }
            int shownRows = 0;
            for (QWidget* c : w.findChildren<QWidget*>()) {
                if (!c->isVisibleTo(&w) || c->parentWidget() == nullptr || qobject_cast<QMenu*>(c) != nullptr) continue;
                // Limits the check to children of the window and its four frames; the inner
                // widgets that Qt builds inside boxes and lists are not the window's own layout.
                if (c->parentWidget() != &w && c->parentWidget() != w.FrmPlayControl && c->parentWidget() != w.FrmStyleParts &&
                    c->parentWidget() != w.frmEvents && c->parentWidget() != w.FrmProject)
                    continue;
                // A child's geometry is relative to its parent, whose rect starts at 0,0, so no
                // conversion is needed.
                EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()))
                    << c->objectName().toStdString() << " " << c->metaObject()->className() << " at "
                    << c->geometry().x() << "," << c->geometry().y() << " " << c->width() << "x" << c->height() << " in "
                    << c->parentWidget()->width() << "x" << c->parentWidget()->height();
            }
            for (QPushButton* b : w.btStylePart) shownRows += b->isVisibleTo(&w) ? 1 : 0;
            // One row is shown per part of the destination, up to 16.
            EXPECT_EQ(shownRows, std::min<int>(DestinationPartCount, 16));
            // The part-type boxes show their longest entry whole.
            for (QComboBox* box : w.CmbType) {
                if (box != nullptr && box->isVisibleTo(&w)) {
                    EXPECT_GE(box->width(), box->sizeHint().width()) << box->currentText().toStdString();
                }
            }
            // Rows of one column do not overlap.
            for (int i = 0; i + 1 < std::min<int>(DestinationPartCount, 16); ++i) {
                const QRect a = w.btStylePart[static_cast<std::size_t>(i)]->geometry();
                const QRect b = w.btStylePart[static_cast<std::size_t>(i + 1)]->geometry();
                EXPECT_FALSE(a.intersects(b)) << "parts " << i << " and " << i + 1;
            }
            // The frames follow each other from top to bottom.
            EXPECT_LE(w.frmEvents->geometry().bottom(), w.FrmPlayControl->geometry().top());
            EXPECT_LE(w.FrmPlayControl->geometry().bottom(), w.FrmStyleParts->geometry().top());
            EXPECT_LE(w.FrmStyleParts->geometry().bottom(), w.btExit->geometry().top());
            // Closed before the next pass, so that the next size or model gets a newly opened
            // window.
            Close();
        }
    }
    // Guards against passing without testing: if the filters above skipped nearly every entry, the
    // loop alone would report no failure.
    EXPECT_GT(models, 5);
}

}  // namespace
}  // namespace qv::testing
