// The style converter as a user drives it in the assembled program: a maker chosen with
// its button and popup, a real style loaded, saved with the window's own button and read
// back; parts played through the sequencer controller; the play-style window opened.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <array>
#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/status_line.h"
#include "common/platform.h"
#include "common/strings.h"
#include "common/ui/f_msgboxx.h"
#include "common/ui/qt_dialog_host.h"
#include "convert/convert_state.h"
#include "converter/converter_rules.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/language_select.h"
#include "frame/ui/module_bar.h"
#include "makers/kawai/kawai.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"
#include "playback/ui/f_playstyle.h"
#include "state/program_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "makers/gem/ui/f_wkfileselect.h"

namespace qv::testing {
namespace {

class ConverterRoad : public AssembledProgram {
protected:
    // Starts the program with the Yamaha SFF destination and opens the converter from the
    // module bar.
    F_StyleConverter& StartConverter() {
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        EXPECT_EQ(DestinationModel, 33);
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        EXPECT_NE(frame, nullptr);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        return *converter;
    }

    // Loads a real SFF style as the converter's Yamaha source (the other variation count
    // than the destination, so the load goes into the style in memory).
    bool LoadYamahaStyle(F_StyleConverter& converter, const std::string& path) {
        AnswerPopupMenu(DestHas4Variations ? "2 Variations" : "4 Variations");
        AnswerFileDialog(path);
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // no save right after the load
        ClickAsUser(converter.btSourceFormat[5]);
        return StyleConverterWindow.mStyleLoaded;
    }

    // Opens Play Style with the converter's own button and leaves it with its Exit button.
    void VisitPlayStyle(F_StyleConverter& converter) {
        ClickAsUser(converter.btPlayStyle);
        QMdiSubWindow* frame = Window().ModuleWindow(5);
        ASSERT_NE(frame, nullptr);
        auto* playStyle = qobject_cast<F_Playstyle*>(frame->widget());
        ASSERT_NE(playStyle, nullptr);
        ClickAsUser(playStyle->ctlExit);
        Settle();
        EXPECT_EQ(Window().ModuleWindow(5), nullptr);
    }

    // The converter is open, in front and usable, with the module bar and the style panel
    // where they were.
    void ExpectBackInTheConverter(F_StyleConverter& converter) {
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        ASSERT_NE(frame, nullptr) << "the converter went with Play Style";
        EXPECT_EQ(Window().MdiArea->activeSubWindow(), frame);
        EXPECT_FALSE(Window().ModulesWindow->isMaximized()) << "the module bar covers the work area";
        EXPECT_EQ(CurrentPage, 2);
        ASSERT_NE(StylePanel(), nullptr);
        EXPECT_TRUE(StylePanel()->isVisible());
        ClickAsUser(converter.btPlay[16]);
        EXPECT_EQ(converter.btPlay[16]->text(), F_StyleConverter::PlayingPlayGlyph());
    }

    // The captions of the models the popup of a maker button shows, read off the open menu,
    // which is then left with Escape.
    static QStringList ShownModelCaptions(F_StyleConverter& converter, int button) {
        QStringList shown;
        QTimer::singleShot(0, [&shown] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->isVisible() && !action->isSeparator() && action->data().isValid() && action->data().toInt() >= 0)
                    shown << action->text();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::mouseClick(converter.btSourceFormat[button], Qt::LeftButton);
        Settle();
        return shown;
    }

    // Lets the program's timers run for a while.
    static void RunFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

TEST_F(ConverterRoad, LoadsARealStyleSavesItWithItsOwnButtonAndReadsItBack) {
    const auto style = TestData("yamaha/AcousticRock.S080.prs");
    if (!style) GTEST_SKIP() << "no shared test data";
    F_StyleConverter& converter = StartConverter();
    ASSERT_TRUE(LoadYamahaStyle(converter, *style));
    EXPECT_EQ(SourceModel, 33);
    // The destination side shows the style just read: its name, its parts.
    const QString name = converter.ctlStyleName->text();
    EXPECT_FALSE(name.trimmed().isEmpty());
    EXPECT_NE(name, QStringLiteral("INIT"));
    EXPECT_TRUE(reinterpret_cast<QWidget*>(converter.DstPart[0])->isVisible());

    // A new name typed into the box, then the window's own Save button.
    converter.ctlStyleName->setFocus();
    converter.ctlStyleName->selectAll();
    QTest::keyClicks(converter.ctlStyleName, "Road Test");
    QTest::keyClick(converter.ctlStyleName, Qt::Key_Return);
    const std::string saved = Home().Path() + "/road.sty";
    AnswerFileDialog(saved);
    const std::size_t shownBefore = Fake().dialogs.fileRequests.size();
    ClickAsUser(converter.btSave);
    EXPECT_EQ(Fake().dialogs.fileRequests.size(), shownBefore + 1) << "Save asked for no file";
    ASSERT_TRUE(std::filesystem::exists(saved));

    // Read back with the window's Load button: the box shows the name that was saved, not
    // the text it held before.
    converter.ctlStyleName->setText("stale");
    AnswerFileDialog(saved);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    ClickAsUser(converter.btLoad);
    EXPECT_EQ(converter.ctlStyleName->text().trimmed(), QStringLiteral("Road Test"));
}

// The program's own message box, shown as in the running program; the other dialogs are
// answered by the test. Each box is looked at once it is up, then left with its last button.
class RealMessageBoxes : public DialogHost {
public:
    std::function<void(F_MsgBoxX&)> look;
    int shown = 0;

    ~RealMessageBoxes() override {
        Platform fake;
        fake.dialogs = &Fake().dialogs;
        InstallPlatform(fake);
    }

    MessageBoxAnswer ShowMessageBox(const MessageBoxView& view) override {
        QTimer::singleShot(0, [this, count = view.buttons.size()] {
            auto* box = qobject_cast<F_MsgBoxX*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            ++shown;
            if (look) look(*box);
            box->Opt1[count - 1]->click();
        });
        return real_.ShowMessageBox(view);
    }
    PopupAnswer ShowPopupList(const PopupView& view) override { return Fake().dialogs.ShowPopupList(view); }
    std::optional<std::string> ShowInputBox(const std::string& caption, const std::string& text) override {
        return Fake().dialogs.ShowInputBox(caption, text);
    }
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override {
        return Fake().dialogs.ShowFileDialog(request);
    }

private:
    QtDialogHost real_;
};

// The desktop's file dialog, shown as in the running program: once it is up, the folder it
// shows is kept and the next answer chosen, or the dialog cancelled when none is left.
class RealFileDialogs : public DialogHost {
public:
    std::vector<QString> folders;
    std::deque<QString> answers;

    ~RealFileDialogs() override {
        Platform fake;
        fake.dialogs = &Fake().dialogs;
        InstallPlatform(fake);
    }
    MessageBoxAnswer ShowMessageBox(const MessageBoxView& view) override { return Fake().dialogs.ShowMessageBox(view); }
    PopupAnswer ShowPopupList(const PopupView& view) override { return Fake().dialogs.ShowPopupList(view); }
    std::optional<std::string> ShowInputBox(const std::string& caption, const std::string& text) override {
        return Fake().dialogs.ShowInputBox(caption, text);
    }
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override {
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            folders.push_back(dialog->directory().absolutePath());
            if (answers.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(answers.front());
            answers.pop_front();
            static_cast<QDialog*>(dialog)->accept();   // as the Open button does
        });
        return real_.ShowFileDialog(request);
    }

private:
    QtDialogHost real_;
};

// Every visible control of a window lies inside it, none cut off at an edge. (A frame
// without a caption may hide its top line above the window, as the converter's design has.)
void ExpectEveryVisibleChildInside(const QWidget& window) {
    const QRect inside = window.rect();
    std::size_t seen = 0;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window) || child->isWindow()) continue;
        ++seen;
        QRect at(child->mapTo(&window, QPoint(0, 0)), child->size());
        if (const auto* frame = qobject_cast<const QGroupBox*>(child); frame != nullptr && frame->title().isEmpty())
            at.setTop(std::max(at.top(), 0));
        EXPECT_TRUE(inside.contains(at)) << child->metaObject()->className() << " "
                                         << child->objectName().toStdString() << " at " << at.x() << "," << at.y()
                                         << " " << at.width() << "x" << at.height() << " in " << inside.width()
                                         << "x" << inside.height();
    }
    EXPECT_GT(seen, 0u);
}

// The German question after a load wraps to several lines: the box shows all of them
// above its buttons, also on a desktop whose font is larger than the one the box's
// layout measures with.
TEST_F(ConverterRoad, TheGermanSaveQuestionShowsItsWholeText) {
    struct DesktopFont {
        QFont before = QApplication::font();
        DesktopFont() {
            QFont large = before;
            large.setPointSize(12);
            QApplication::setFont(large);
        }
        ~DesktopFont() { QApplication::setFont(before); }
    } desktopFont;
    const auto style = TestData("yamaha/AcousticRock.S080.prs");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    F_StyleConverter& converter = StartConverter();
    ASSERT_EQ(LanguageName, "Deutsch");
    RealMessageBoxes boxes;
    QString text;
    boxes.look = [&text](F_MsgBoxX& box) {
        text = box.MsgLabel->text();
        EXPECT_GE(box.MsgLabel->height(), box.MsgLabel->heightForWidth(box.MsgLabel->width()))
            << "the label cuts off a line of " << text.toStdString();
        ExpectEveryVisibleChildInside(box);
        for (const QPushButton* button : box.Opt1)
            if (button->isVisible()) {
                EXPECT_GT(button->y(), box.MsgLabel->geometry().bottom());
            }
    };
    Platform messages;
    messages.dialogs = &boxes;
    InstallPlatform(messages);
    AnswerPopupMenu(DestHas4Variations ? "2 Variationen" : "4 Variationen");   // the layout menu in German
    AnswerFileDialog(*style);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(boxes.shown, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("speichern?"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1Char('\n'))) << "a question of one line shows no wrapping";
}

// Every source model the maker buttons offer, chosen in English and in German (the load
// that follows is cancelled): the options and source controls change with the model, and
// the converter's frame shows the whole window with all of them.
// Leaves the WK file selector with Cancel once it is up.
void CancelWkSelector(int tries) {
    QTimer::singleShot(10, [tries] {
        if (auto* selector = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget()))
            selector->btCancel->click();
        else if (tries > 0)
            CancelWkSelector(tries - 1);
    });
}

TEST_F(ConverterRoad, TheWholeConverterIsSeenWhateverSourceAndLanguage) {
    F_StyleConverter& converter = StartConverter();
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    struct ResetChooser {
        ~ResetChooser() { F_StyleConverter::PopupChooser = nullptr; }
    } resetChooser;
    int chosen = -1;
    F_StyleConverter::PopupChooser = [&chosen](const std::vector<FormatChoice>&) { return chosen; };
    const int widthBefore = converter.width();
    int models = 0;
    for (const std::string language : {"English", "Deutsch"}) {
        if (language != LanguageName) {
            ChooseLanguage(language);
            ASSERT_EQ(LanguageName, language);
        }
        for (int group = 0; group < 2; ++group) {
            ClickAsUser(converter.SrcGroup[group]);
            for (int button = 0; button < 8; ++button) {
                if (!converter.btSourceFormat[button]->isVisible()) continue;
                std::vector<int> codes;
                if (const int direct = DirectFormatCode(button, group); direct >= 0) codes.push_back(direct);
                for (const FormatChoice& choice : SourceFormatChoices(button, group))
                    if (choice.visible && choice.code >= 0) codes.push_back(choice.code);
                for (const int code : codes) {
                    SCOPED_TRACE(language + " source " + std::to_string(code));
                    chosen = code;
                    // A WK4, WK6/8 or Genesys source opens the WK file selector: left with Cancel.
                    if (code % 100 >= 17 && code % 100 <= 19) CancelWkSelector(200);
                    converter.btSourceFormat[button]->click();
                    Settle();
                    ++models;
                    ASSERT_EQ(Window().ModuleWindow(0), frame);
                    EXPECT_TRUE(frame->contentsRect().contains(converter.geometry()))
                        << "the frame shows " << frame->contentsRect().width() << "x" << frame->contentsRect().height()
                        << " of " << converter.width() << "x" << converter.height();
                    const QWidget* area = frame->parentWidget();
                    ASSERT_NE(area, nullptr);
                    // Inside the work area, or the program's window has widened to the screen's edge.
                    const int screenRight = Window().screen()->availableGeometry().right();
                    EXPECT_TRUE(area->rect().contains(frame->geometry()) ||
                                (frame->x() == 0 && Window().frameGeometry().right() >= screenRight))
                        << "the work area is " << area->width() << " wide, the frame reaches "
                        << frame->geometry().right() + 1 << " from " << frame->x() << "; the screen ends at "
                        << screenRight << ", the program's window at " << Window().frameGeometry().right();
                    ExpectEveryVisibleChildInside(converter);
                    if (HasFailure()) return;
                }
            }
        }
    }
    EXPECT_GE(models, 20);
    EXPECT_GE(converter.width(), widthBefore);
}

// A language chosen from the menu that needs less room than the one before: the converter
// and its frame take the size the captions now loaded need, the size they had before.
TEST_F(ConverterRoad, BackToEnglishTheConverterTakesItsEnglishSizeAgain) {
    F_StyleConverter& converter = StartConverter();
    ASSERT_EQ(LanguageName, "English");
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    Settle();
    const QSize english = converter.size();
    const QSize englishFrame = frame->size();
    const auto chooseLanguage = [this](const std::string& language) {
        ChooseLanguage(language);
        Settle();
        ASSERT_EQ(LanguageName, language);
    };
    chooseLanguage("Deutsch");
    ASSERT_GT(converter.width(), english.width()) << "the German captions need more room";
    ExpectEveryVisibleChildInside(converter);
    chooseLanguage("English");
    EXPECT_EQ(converter.size(), english);
    EXPECT_EQ(frame->size(), englishFrame);
    EXPECT_TRUE(frame->contentsRect().contains(converter.geometry()));
    ExpectEveryVisibleChildInside(converter);
    // And German once more: the same German size as the first time.
    const int germanWidth = [&] {
        chooseLanguage("Deutsch");
        return converter.width();
    }();
    chooseLanguage("English");
    EXPECT_EQ(converter.size(), english);
    EXPECT_GT(germanWidth, english.width());
}

// The Yamaha save dialog, from File > Save and from the converter's Save button alike,
// opens in the folder of the last save, also after the model was chosen anew; before the
// first save, in the folder the style was loaded from.
TEST_F(ConverterRoad, TheYamahaSaveDialogOpensInTheFolderLastUsed) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    F_StyleConverter* converter = nullptr;
    {
        RealFileDialogs dialogs;
        Platform real;
        real.dialogs = &dialogs;
        InstallPlatform(real);
        dialogs.answers.push_back(QString::fromStdString(*style));
        Choose(0, "lod_kn");
        Choose(0, "sav_kn");
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        ASSERT_NE(Window().ModuleWindow(0), nullptr);
        converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
        ASSERT_NE(converter, nullptr);
        ClickAsUser(converter->btSave);
        ASSERT_EQ(dialogs.folders.size(), 3u);
        const QString loadedFrom = QFileInfo(QString::fromStdString(*style)).absolutePath();
        EXPECT_EQ(dialogs.folders[1].toStdString(), loadedFrom.toStdString()) << "File > Save";
        EXPECT_EQ(dialogs.folders[2].toStdString(), loadedFrom.toStdString()) << "the converter's Save";
    }

    const std::string folder = Home().Path() + "/saved styles";
    std::filesystem::create_directories(folder);
    AnswerFileDialog(folder + "/First.sty");
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(folder + "/First.sty"));
    const std::vector<FileDialogRequest>& requests = Fake().dialogs.fileRequests;
    Choose(0, "sav_kn");   // cancelled
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(requests.back().save);
    EXPECT_EQ(requests.back().initialFolder, folder);
    ClickAsUser(converter->btSave);   // cancelled
    EXPECT_EQ(requests.back().initialFolder, folder);
    Choose(3, "select_kn5000");
    Choose(3, "select_sff");
    Choose(0, "sav_kn");
    EXPECT_EQ(requests.back().initialFolder, folder) << "after the model was chosen anew";

    RealFileDialogs dialogs;
    Platform real;
    real.dialogs = &dialogs;
    InstallPlatform(real);
    Choose(0, "sav_kn");
    ASSERT_EQ(dialogs.folders.size(), 1u);
    EXPECT_EQ(dialogs.folders[0].toStdString(), folder);
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(ConverterRoad, PlaysAPartInALoopWithBeatLampsFromItsStartAndOpensPlayStyle) {
    F_StyleConverter& converter = StartConverter();
    // The real sequencer's position cannot be set from a test: the fake one stands in.
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    // A song position the song-to-style converter left in the start box: not the part's.
    PlayerFromText = "4";

    ASSERT_TRUE(converter.btPlay[16]->isVisible());
    ClickAsUser(converter.btPlay[16]);
    ASSERT_TRUE(IsPlaying);
    const std::vector<std::string>& commands = Fake().sequencer.commands;
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "play midifile from 0 "), commands.end());
    EXPECT_NE(converter.btPlay[16]->text(), F_StyleConverter::IdlePlayGlyph());

    // The beat lamps of the destination row follow the position: a 4/4 part lights lamp n
    // in sixteenths 4n to 4n + 3 of a bar; the pass starts at sixteenth 0.
    EXPECT_TRUE(converter.DstLedRectangle->isVisible());
    EXPECT_TRUE(converter.DstLED[3]->isVisible());
    EXPECT_FALSE(converter.SrcLEDRectangle->isVisible());
    Fake().sequencer.devices["midifile"].positionSteps = 5;
    RunFor(50);
    EXPECT_TRUE(converter.DstLED[1]->property("lit").toBool());
    Fake().sequencer.devices["midifile"].positionSteps = 9;
    RunFor(50);
    EXPECT_TRUE(converter.DstLED[2]->property("lit").toBool());
    EXPECT_FALSE(converter.DstLED[1]->property("lit").toBool());

    // Near the end of the pass the controller starts the part again from its start.
    const auto playsBefore = std::count(commands.begin(), commands.end(), "play midifile from 0 ");
    Fake().sequencer.devices["midifile"].positionSteps = F_MCIControl.mStopStep - 1;
    RunFor(50);
    EXPECT_GT(std::count(commands.begin(), commands.end(), "play midifile from 0 "), playsBefore);

    // The same button again stops: the lamps go out and every button shows its idle glyph.
    ClickAsUser(converter.btPlay[16]);
    EXPECT_FALSE(IsPlaying);
    const std::vector<std::string> lastCommands(commands.end() - std::min<std::ptrdiff_t>(4, commands.size()), commands.end());
    EXPECT_EQ(std::count(lastCommands.begin(), lastCommands.end(), "close midifile"), 1);
    EXPECT_FALSE(converter.DstLedRectangle->isVisible());
    EXPECT_EQ(converter.btPlay[16]->text(), F_StyleConverter::IdlePlayGlyph());

    // Play Style opens beside the converter, which stays open.
    ClickAsUser(converter.btPlayStyle);
    EXPECT_NE(Window().ModuleWindow(5), nullptr);
    EXPECT_NE(Window().ModuleWindow(0), nullptr);
    EXPECT_EQ(CurrentPage, 2);
}

TEST_F(ConverterRoad, ExitClosesTheWholeModuleWindowAndReturnsToTheMainPage) {
    F_StyleConverter& converter = StartConverter();
    ClickAsUser(converter.btPlayStyle);
    ASSERT_NE(Window().ModuleWindow(5), nullptr);
    ClickAsUser(converter.btExit);
    Settle();
    EXPECT_EQ(Window().ModuleWindow(0), nullptr);
    EXPECT_EQ(Window().ModuleWindow(5), nullptr) << "the play-style window stays without its converter";
    EXPECT_EQ(Window().OpenModuleWindowCount(), 0);
    EXPECT_EQ(CurrentPage, 1);
}

TEST_F(ConverterRoad, AnEmptyATextAndACutShortStyleFileEachGetAClearMessage) {
    const auto style = TestData("yamaha/AcousticRock.S080.prs");
    if (!style) GTEST_SKIP() << "no shared test data";
    std::ifstream in(*style, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const struct { const char* file; std::string bytes; const char* says; } cases[] = {
        {"empty.sty", "", "The file is empty:"},
        {"notes.sty", "Shopping list\r\nmilk, bread\r\n", "It was recognised as:"},
        {"cut.sty", whole.substr(0, whole.size() * 2 / 3), "damaged or cut short"},
    };
    F_StyleConverter& converter = StartConverter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Home().Path() + "/" + c.file;
        std::ofstream(path, std::ios::binary) << c.bytes;
        Fake().dialogs.messages.clear();
        LoadYamahaStyle(converter, path);
        ASSERT_FALSE(Fake().dialogs.messages.empty()) << "no message at all";
        const MessageBoxView& box = Fake().dialogs.messages.front();
        EXPECT_NE(box.text.find(c.says), std::string::npos) << box.text;
        EXPECT_NE(box.title, "OK");
        // The message says more than its announcement: a file name or what the file is.
        const std::string after = box.text.substr(box.text.find(c.says) + std::string(c.says).size());
        EXPECT_FALSE(TrimBlanks(after).empty()) << box.text;
        EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
    }
}

// A style cut short fails in the MIDI reader, which notes the failure in the error log; the
// program speaks English here and so does the line.
TEST_F(ConverterRoad, ACutShortStyleWritesAnEnglishLineToTheErrorLog) {
    const auto style = TestData("yamaha/AcousticRock.S080.prs");
    if (!style) GTEST_SKIP() << "no shared test data";
    std::ifstream in(*style, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    F_StyleConverter& converter = StartConverter();
    ASSERT_EQ(LanguageName, "English");
    const std::string path = Home().Path() + "/cut.sty";
    std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
    std::filesystem::remove(ErrorLogPath());
    LoadYamahaStyle(converter, path);
    std::ifstream logFile(ErrorLogPath(), std::ios::binary);
    ASSERT_TRUE(logFile.good()) << "nothing was logged";
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    const auto at = log.find("Load Midifile, ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find("\r\n", at) - at);
    EXPECT_NE(line.find("Load Midifile, error loading "), std::string::npos) << line;
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(upper.find("CUT.STY"), std::string::npos) << line;
    EXPECT_NE(line.find(", Position in Midifile: 0x"), std::string::npos) << line;
    for (const char* german : {"Fehler", "beim Laden", " von "})
        EXPECT_EQ(log.find(german), std::string::npos) << german << " in: " << log;
}

TEST_F(ConverterRoad, AfterPlayStyleTheUserIsBackInTheConverter) {
    F_StyleConverter& converter = StartConverter();
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    VisitPlayStyle(converter);
    ExpectBackInTheConverter(converter);
}

TEST_F(ConverterRoad, AfterPlayStyleAMaximisedConverterIsBackAndTheModuleBarStaysABar) {
    F_StyleConverter& converter = StartConverter();
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    Window().ModuleWindow(0)->showMaximized();
    Settle();
    VisitPlayStyle(converter);
    ExpectBackInTheConverter(converter);
    EXPECT_TRUE(Window().ModuleWindow(0)->isMaximized());
    // Restored by the user, the converter leaves the style panel and the module bar in view.
    Window().ModuleWindow(0)->showNormal();
    Settle();
    EXPECT_TRUE(StylePanel()->isVisible());
    EXPECT_TRUE(Window().ModulesWindow->isVisible());
    EXPECT_LT(Window().ModulesWindow->width(), Window().MdiArea->viewport()->width() / 2);
}

TEST_F(ConverterRoad, AStyleOfTheDestinationsOwnMakerPlaysFromTheButtonsBesideTheDestinationParts) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    F_StyleConverter& converter = StartConverter();
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    ASSERT_TRUE(LoadYamahaStyle(converter, *style));
    // The file went straight into the style in memory, on the destination side: the source
    // side has nothing of its own to play.
    for (int r = 0; r < 16; ++r) EXPECT_FALSE(converter.btPlay[r]->isVisible()) << r;
    int shown = 0;
    for (int r = 0; r < DestinationPartCount; ++r) {
        QPushButton* button = converter.btPlay[16 + r];
        if (!button->isVisible()) continue;
        ++shown;
        // A play symbol, not a letter that reads as "remove", and the part's length as its tip.
        EXPECT_EQ(button->text(), F_StyleConverter::IdlePlayGlyph()) << r;
        EXPECT_NE(button->text(), QStringLiteral("X"));
        EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Bar"))) << r;
    }
    EXPECT_EQ(shown, DestinationPartCount);
    ClickAsUser(converter.btPlay[16]);
    EXPECT_TRUE(IsPlaying);
    EXPECT_EQ(converter.btPlay[16]->text(), F_StyleConverter::PlayingPlayGlyph());
    EXPECT_EQ(PlayBank, 1);
    ClickAsUser(converter.btPlay[16]);
    EXPECT_FALSE(IsPlaying);
    EXPECT_EQ(converter.btPlay[16]->text(), F_StyleConverter::IdlePlayGlyph());
}

// Every destination's title is read whole above its parts, in both languages: a long one (Wersi
// Pegasus 2, Genesys) takes a second line and ends left of the Save button.
TEST_F(ConverterRoad, EveryDestinationTitleIsReadWholeBesideTheSaveButton) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    int models = 0;
    for (const std::string language : {"English", "Deutsch"}) {
        if (language != LanguageName) ChooseLanguage(language);
        for (int model = 0; model < 64; ++model) {
            const std::string key = ConfigKeyOf(model);
            // The PA-80/60 starts its own helper program: its title is a short one.
            if (key.empty() || model == 13) continue;
            SCOPED_TRACE(language + " model " + std::to_string(model));
            Choose(3, key);
            if (DestinationModel != model) continue;
            ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
            QMdiSubWindow* frame = Window().ModuleWindow(0);
            ASSERT_NE(frame, nullptr);
            auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
            ASSERT_NE(converter, nullptr);
            Settle();
            ++models;
            const QLabel* title = converter->DestLabel;
            const QRect shown = title->contentsRect();
            const QRect needed = title->fontMetrics().boundingRect(shown, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title->text());
            EXPECT_LE(needed.width(), shown.width()) << title->text().toStdString();
            EXPECT_LE(needed.height(), shown.height()) << title->text().toStdString();
            const QRect onWindow(title->mapTo(converter, QPoint(0, 0)), title->size());
            EXPECT_FALSE(onWindow.intersects(converter->btSave->geometry())) << title->text().toStdString();
            if (converter->CmbDstBank->isVisible()) {
                const QRect bank(converter->CmbDstBank->mapTo(converter, QPoint(0, 0)), converter->CmbDstBank->size());
                const QRect text(onWindow.topLeft() + needed.topLeft(), needed.size());
                EXPECT_FALSE(text.intersects(bank)) << title->text().toStdString() << " runs into the bank box";
            }
            ClickAsUser(converter->btExit);
            Settle();
        }
    }
    EXPECT_GE(models, 20);
}

// Kawai Z1000 destination: a real SFF style is imported through the Yamaha button, converted
// with "Convert >", saved with the converter's Save button and loaded back with File > Load
// on the main page; the Z1000 file holds notes in every part that the conversion filled.
TEST_F(ConverterRoad, ASffStyleConvertedToAKawaiZ1000IsSavedAndLoadedBackWithItsNotes) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string z1000 = ConfigKeyOf(37);
    ASSERT_FALSE(z1000.empty());
    Choose(3, z1000);
    ASSERT_EQ(DestinationModel, 37);
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
    ASSERT_NE(converter, nullptr);

    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*style);
    ClickAsUser(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, 33);
    ASSERT_EQ(converter->btConvert->text().remove(QLatin1Char('&')), QStringLiteral("Convert >"));
    ClickAsUser(converter->btConvert);
    std::vector<int> converted;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (StylePartHasData(static_cast<std::uint8_t>(p))) converted.push_back(p);
    ASSERT_FALSE(converted.empty()) << "the conversion left the style empty";

    const std::string saved = Home().Path() + "/ROAD.AL2";
    AnswerFileDialog(saved);
    const std::size_t shownBefore = Fake().dialogs.fileRequests.size();
    ClickAsUser(converter->btSave);
    EXPECT_EQ(Fake().dialogs.fileRequests.size(), shownBefore + 1) << "Save asked for no file";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_GT(std::filesystem::file_size(saved), 1024u);

    // Back on the main page the Z1000 is chosen anew after another destination (its empty
    // template), then the saved file is loaded with File > Load.
    ClickAsUser(converter->btExit);
    Settle();
    ASSERT_EQ(Window().ModuleWindow(0), nullptr);
    Choose(3, ConfigKeyOf(33));
    Choose(3, z1000);
    ASSERT_EQ(DestinationModel, 37);
    for (int p : converted) ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "template part " << p;
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    EXPECT_EQ(DestinationPartCount, 14);
    for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;
}

// The Kawai button offers the Kawai model that is not the destination: a file of the
// destination's own model is the destination style, read with File > Load.
TEST_F(ConverterRoad, TheKawaiButtonOffersTheOtherKawaiModel) {
    Start();
    for (const auto& [destination, other] : {std::pair{37, 38}, std::pair{38, 37}}) {
        SCOPED_TRACE(destination);
        Choose(3, ConfigKeyOf(destination));
        ASSERT_EQ(DestinationModel, destination);
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        ASSERT_NE(frame, nullptr);
        auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
        ASSERT_NE(converter, nullptr);
        const std::string name = ModelNames[other];
        const QStringList shown = ShownModelCaptions(*converter, 7);
        ASSERT_EQ(shown.size(), 1) << shown.join(u',').toStdString();
        EXPECT_EQ(shown.front(), QString::fromLatin1(name.substr(name.find(' ') + 1)));
        ClickAsUser(converter->btExit);
        Settle();
    }
}

// Beeps counted; everything else goes on to the desktop's feedback.
class BeepCounter final : public FeedbackHost {
public:
    explicit BeepCounter(FeedbackHost& desktop) : desktop_(desktop) {}
    void SetMousePointer(int code) override { desktop_.SetMousePointer(code); }
    void Beep() override { ++beeps; }
    void YieldEvents() override { desktop_.YieldEvents(); }
    void StatusChanged(int page, const std::string& caption) override { desktop_.StatusChanged(page, caption); }
    void RepaintBackground() override { desktop_.RepaintBackground(); }
    int TextWidthPixels(const std::string& text, TextFont font) override { return desktop_.TextWidthPixels(text, font); }
    int TextHeightPixels(const std::string& text, TextFont font) override { return desktop_.TextHeightPixels(text, font); }
    int beeps = 0;

private:
    FeedbackHost& desktop_;
};

// The notes of the style in memory, over every track of every part. A file read back
// holds the notes a load keeps: a note that follows a note of the same key on its track
// by less than 7 ticks counts as a double trigger and goes, so such notes can be left out
// of the count.
int StyleNoteCount(bool withoutDoubleTriggers = false) {
    int notes = 0;
    for (const TrackHeader& h : StyleHeaders.InOrder()) {
        std::array<std::int64_t, 128> lastStart;
        lastStart.fill(std::numeric_limits<std::int32_t>::min());
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
            if (at >= StyleEvents.size()) break;
            const MidiEvent& e = StyleEvents[at];
            if ((e.Status & 0xF0) != 0x90) continue;
            std::int64_t& last = lastStart[e.Data1 & 0x7F];
            notes += !(withoutDoubleTriggers && e.Time - last < 7);
            last = e.Time;
        }
    }
    return notes;
}

// Kawai styles as conversion sources: files our own writer made (a real SFF style converted
// for the Z1000 and for the CP, saved with the converter's button), loaded with the Kawai
// button while a Yamaha model is the destination.
class KawaiSourceRoad : public ConverterRoad {
protected:
    F_StyleConverter& OpenConverter() {
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        return *converter;
    }

    void CloseConverter(F_StyleConverter& converter) {
        ClickAsUser(converter.btExit);
        Settle();
    }

    // Converts the SFF style for the Kawai model and saves it as `file` in the home folder.
    std::string SaveForKawai(int model, const std::string& sff, const std::string& file) {
        Choose(3, ConfigKeyOf(model));
        EXPECT_EQ(DestinationModel, model);
        F_StyleConverter& converter = OpenConverter();
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(sff);
        ClickAsUser(converter.btSourceFormat[5]);
        EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
        ClickAsUser(converter.btConvert);
        EXPECT_GT(StyleNoteCount(), 0);
        const std::string path = Home().Path() + "/" + file;
        AnswerFileDialog(path);
        ClickAsUser(converter.btSave);
        CloseConverter(converter);
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        return path;
    }

    // The Yamaha SFF destination with the device chosen in the style panel.
    void ChooseYamaha(const QString& device) {
        Choose(3, ConfigKeyOf(33));
        ASSERT_EQ(DestinationModel, 33);
        QComboBox* devices = StylePanel()->CmbModel;
        const int at = devices->findText(device);
        ASSERT_GE(at, 0) << device.toStdString();
        devices->setCurrentIndex(at);
        StylePanel()->CmbModelClick();
        Settle();
        ASSERT_EQ(SffDeviceModel, device.toStdString());
    }

    // Ticks the converter's "convert at once" option as the user wants it.
    static void SetImmediateConvert(F_StyleConverter& converter, bool on) {
        for (QCheckBox* option : converter.Options)
            if (option != nullptr && option->property("Tag").toString() == QStringLiteral("ImmediateConvert")) {
                ASSERT_TRUE(option->isVisible() && option->isEnabled());
                if (option->isChecked() != on) option->click();
                Settle();
                ASSERT_EQ(StyleConverterWindow.mImmediateConvert, on);
                return;
            }
        FAIL() << "no ImmediateConvert option";
    }

    // Loads a Kawai file with the Kawai button, the model picked from its popup.
    void LoadKawai(F_StyleConverter& converter, int model, const std::string& path) {
        const std::string name = ModelNames[static_cast<std::size_t>(model)];
        AnswerPopupMenu(QString::fromLatin1(name.substr(name.find(' ') + 1)));
        AnswerFileDialog(path);
        ClickAsUser(converter.btSourceFormat[7]);
    }

    BeepCounter& CountBeeps() {
        counter_ = std::make_unique<BeepCounter>(*Host().feedback);
        Platform services = Host();
        services.feedback = counter_.get();
        InstallPlatform(services);
        return *counter_;
    }

private:
    std::unique_ptr<BeepCounter> counter_;
};

// Z1000 and CP files of our writer, converted into a Tyros style with "Convert >", saved
// with the window's button and read back: the notes are there, in the file too.
TEST_F(KawaiSourceRoad, KawaiFilesConvertIntoAYamahaStyleWithTheirNotes) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string al2 = SaveForKawai(37, *style, "ROAD.AL2");
    const std::string e51 = SaveForKawai(38, *style, "Road CP.E51");
    ChooseYamaha(QStringLiteral("TYROS"));
    for (const auto& [model, path, saved] : {std::tuple{37, al2, "fromz1.sty"}, std::tuple{38, e51, "fromcp.sty"}}) {
        SCOPED_TRACE(path);
        F_StyleConverter& converter = OpenConverter();
        LoadKawai(converter, model, path);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        ASSERT_EQ(SourceModel, model);
        EXPECT_EQ(DestinationModel, 33);
        EXPECT_TRUE(ImpPartHasData(0));
        EXPECT_FALSE(converter.CtlSrcStyleName->text().trimmed().isEmpty());
        ClickAsUser(converter.btConvert);
        const int notes = StyleNoteCount(true);
        EXPECT_GT(notes, 0);
        // The converted name says which keyboard the style came from.
        EXPECT_NE(StyleName.find(model == 37 ? "*Z1" : "*CP"), std::string::npos) << StyleName;
        // The mains of the Kawai style are mains of the Yamaha one.
        EXPECT_TRUE(StylePartHasData(0));
        EXPECT_TRUE(StylePartHasData(1));

        const std::string sffPath = Home().Path() + "/" + saved;
        AnswerFileDialog(sffPath);
        ClickAsUser(converter.btSave);
        ASSERT_TRUE(std::filesystem::exists(sffPath));
        CloseConverter(converter);

        // Read back with File > Load on the main page.
        ChooseYamaha(QStringLiteral("TYROS"));
        ASSERT_EQ(StyleNoteCount(), 0) << "the template holds notes";
        AnswerFileDialog(sffPath);
        Choose(0, "lod_kn");
        EXPECT_EQ(StyleNoteCount(), notes);
    }
}

// The Kawai import beeps when it is done, unless the converter converts right away: then
// the conversion follows without a beep of the import's own (the question whether to save
// the converted style comes with the message box's sound).
// A source file the import refuses leaves no source behind: the name and play buttons of the
// style loaded before go, and Convert says no source is loaded.
TEST_F(KawaiSourceRoad, ARefusedSourceFileLeavesTheSourceSideEmpty) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string al2 = SaveForKawai(37, *style, "ROAD.AL2");
    const std::string text = Home().Path() + "/NOTES.AL2";
    std::ofstream(text, std::ios::binary) << "just text\n";
    ChooseYamaha(QStringLiteral("TYROS"));
    F_StyleConverter& converter = OpenConverter();
    LoadKawai(converter, 37, al2);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_FALSE(converter.CtlSrcStyleName->text().trimmed().isEmpty());
    ASSERT_TRUE(converter.btPlay[0]->isVisible());
    Fake().dialogs.messages.clear();
    LoadKawai(converter, 37, text);
    EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
    EXPECT_FALSE(Fake().dialogs.messages.empty()) << "the refused file is named";
    EXPECT_TRUE(converter.CtlSrcStyleName->text().trimmed().isEmpty());
    for (int r = 0; r < 16; ++r) EXPECT_FALSE(converter.btPlay[r]->isVisible()) << r;
    Fake().dialogs.messages.clear();
    ClickAsUser(converter.btConvert);
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Fake().dialogs.messages.back().text, MessageTexts[150]);
}

TEST_F(KawaiSourceRoad, TheKawaiImportBeepsOnlyWhenNoConversionFollowsAtOnce) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string al2 = SaveForKawai(37, *style, "ROAD.AL2");
    ChooseYamaha(QStringLiteral("PSR-9000"));
    F_StyleConverter& converter = OpenConverter();
    BeepCounter& beeps = CountBeeps();
    // The option shows once a source of another maker is chosen: the first load goes
    // without it, as it is stored for a new user.
    ASSERT_FALSE(StyleConverterWindow.mImmediateConvert);
    for (const bool immediate : {false, true}) {
        SCOPED_TRACE(immediate);
        // Every load starts from the empty template of the device.
        ChooseYamaha(QStringLiteral("PSR-9000"));
        ASSERT_EQ(StyleNoteCount(), 0);
        if (immediate) SetImmediateConvert(converter, true);
        beeps.beeps = 0;
        Fake().dialogs.messages.clear();
        // The Z1000 has six mains, the PSR-9000 four: the conversion names the two it leaves
        // out first (convert), then asks whether to save (no).
        Fake().dialogs.messageAnswers.clear();
        if (immediate) Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // no save after converting
        LoadKawai(converter, 37, al2);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        EXPECT_EQ(StyleNoteCount() > 0, immediate) << "converted at once or not";
        int boxes = 0;
        for (const MessageBoxView& box : Fake().dialogs.messages) boxes += !box.silent;
        if (immediate) {
            // The conversion's own boxes: the mains it leaves out first, what it did last
            // (between them whatever it tells of notes it could not place).
            ASSERT_GE(boxes, 2);
            EXPECT_NE(Fake().dialogs.messages.front().text.find("not converted"), std::string::npos);
            EXPECT_NE(Fake().dialogs.messages.back().text.find("has been converted"), std::string::npos);
        } else {
            EXPECT_EQ(boxes, 0);
        }
        EXPECT_EQ(beeps.beeps - boxes, immediate ? 0 : 1);
    }
    SetImmediateConvert(converter, false);
}

// An empty file, a text file with the extension and a Kawai file cut short each get a
// message that says what is wrong and names the file, whether the file is loaded with
// File > Load of the CP destination or imported as the converter's source.
TEST_F(KawaiSourceRoad, BadKawaiFilesAreToldApartAndNamed) {
    Start();
    Choose(3, ConfigKeyOf(38));
    const std::string whole = Home().File("WHOLE.E51");
    AnswerFileDialog(whole);
    Choose(0, "sav_kn");
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 2000u);
    const struct { const char* file; std::string bytes; const char* says; } cases[] = {
        {"empty.E51", "", "The file is empty:"},
        {"notes.E51", "Shopping list\r\nmilk, bread\r\n", "It was recognised as:"},
        {"cut.E51", bytes.substr(0, bytes.size() * 2 / 3), "damaged or cut short"},
    };
    for (const auto& c : cases) std::ofstream(Home().File(c.file), std::ios::binary) << c.bytes;

    const auto expectTold = [](const char* file, const char* says) {
        ASSERT_FALSE(Fake().dialogs.messages.empty()) << "no message at all";
        const MessageBoxView& box = Fake().dialogs.messages.back();
        EXPECT_NE(box.text.find(says), std::string::npos) << box.text;
        EXPECT_NE(box.title, "OK");
        if (std::string(says) != "It was recognised as:") {
            EXPECT_NE(box.text.find(std::string("\r\n") + file), std::string::npos) << box.text;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("File > Load ") + c.file);
        Fake().dialogs.messages.clear();
        AnswerFileDialog(Home().File(c.file));
        Choose(0, "lod_kn");
        expectTold(c.file, c.says);
        EXPECT_EQ(DestinationModel, kKawaiCpModel);
    }

    ChooseYamaha(QStringLiteral("PSR-9000"));
    F_StyleConverter& converter = OpenConverter();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("import ") + c.file);
        Fake().dialogs.messages.clear();
        LoadKawai(converter, kKawaiCpModel, Home().File(c.file));
        expectTold(c.file, c.says);
        EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
        // The status line no longer announces an import that did not happen.
        EXPECT_EQ(GetStatusText(StatusLabelPage(2)).find(ProgramTexts[138]), std::string::npos)
            << GetStatusText(StatusLabelPage(2));
    }
}

// The file dialogs of the Kawai road open where the user's Kawai files are: File > Load
// where the last style was saved, the converter's import where the last Kawai file of the
// model came from, offering that model's files.
TEST_F(KawaiSourceRoad, KawaiFileDialogsOpenWhereTheFilesAre) {
    Start();
    Choose(3, ConfigKeyOf(38));
    const std::string folder = Home().Path() + "/styles";
    std::filesystem::create_directories(folder);
    const std::string e51 = folder + "/Saved Here.E51";
    AnswerFileDialog(e51);
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(e51));
    AnswerFileDialog(e51);
    Choose(0, "lod_kn");
    ASSERT_FALSE(Fake().dialogs.fileRequests.empty());
    EXPECT_EQ(Fake().dialogs.fileRequests.back().initialFolder, folder);

    ChooseYamaha(QStringLiteral("PSR-9000"));
    F_StyleConverter& converter = OpenConverter();
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        LoadKawai(converter, kKawaiCpModel, e51);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        const FileDialogRequest& request = Fake().dialogs.fileRequests.back();
        EXPECT_NE(request.filter.find("*.E51"), std::string::npos) << request.filter;
        // The second import opens in the folder the first one came from.
        if (load == 1) {
            EXPECT_EQ(request.initialFolder, folder);
        }
    }
}

// Solton MS 40/50 destination: a real SFF style converted with "Convert >", saved with the
// converter's Save button as a pattern file with its checksum, loaded back with File > Load,
// and read again as a conversion source through the Solton/Ketron button into the Yamaha
// destination.
TEST_F(ConverterRoad, ASffStyleConvertedToASoltonPatternIsSavedLoadedBackAndImported) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string ms50 = ConfigKeyOf(24);
    ASSERT_FALSE(ms50.empty());
    Choose(3, ms50);
    ASSERT_EQ(DestinationModel, 24);
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    auto* converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*style);
    ClickAsUser(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ClickAsUser(converter->btConvert);
    std::vector<int> converted;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (StylePartHasData(static_cast<std::uint8_t>(p))) converted.push_back(p);
    ASSERT_GE(converted.size(), 4u) << "the conversion left the style (nearly) empty";

    // Saved in a folder of the user's own, not the program's.
    const std::string folder = Home().Path() + "/styles";
    std::filesystem::create_directories(folder);
    const std::string saved = folder + "/ROAD.PAT";
    AnswerFileDialog(saved);
    ClickAsUser(converter->btSave);
    ASSERT_TRUE(std::filesystem::exists(saved));
    std::ifstream in(saved, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KPAT");
    unsigned sum = 0;
    for (std::size_t i = 7; i < bytes.size(); ++i) sum += bytes[i];
    EXPECT_EQ(bytes[5] * 256u + bytes[6], sum & 0xFFFF) << "checksum";

    // File > Load on the main page, after the empty template of the model.
    ClickAsUser(converter->btExit);
    Settle();
    Choose(3, ConfigKeyOf(33));
    Choose(3, ms50);
    ASSERT_EQ(DestinationModel, 24);
    for (int p : converted) ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "template part " << p;
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    // The dialog opens where the pattern was just saved, not in the program's folder.
    ASSERT_FALSE(Fake().dialogs.fileRequests.empty());
    EXPECT_EQ(Fake().dialogs.fileRequests.back().initialFolder, folder);
    EXPECT_EQ(DestinationPartCount, 11);
    for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;

    // The pattern file as the source of a conversion into the Yamaha destination.
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
    converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    const QStringList shown = ShownModelCaptions(*converter, 3);
    const auto ms50Caption = std::find_if(shown.begin(), shown.end(), [](const QString& c) { return c.contains("40/50"); });
    ASSERT_NE(ms50Caption, shown.end()) << shown.join(u',').toStdString();
    AnswerPopupMenu(*ms50Caption);
    AnswerFileDialog(saved);
    ClickAsUser(converter->btSourceFormat[3]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, 24);
    ClickAsUser(converter->btConvert);
    int filled = 0;
    for (int p = 0; p < DestinationPartCount; ++p) filled += StylePartHasData(static_cast<std::uint8_t>(p)) ? 1 : 0;
    EXPECT_GE(filled, 4) << "the pattern file converted into an (almost) empty Yamaha style";
}

}  // namespace
}  // namespace qv::testing

