// The style converter as a user drives it in the assembled program: a maker chosen with
// its button and popup, a real style loaded, saved with the window's own button and read
// back; parts played through the sequencer controller; the play-style window opened.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/yamaha/yamaha.h"
#include "model/content_tests.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"
#include "playback/ui/f_playstyle.h"
#include "state/program_state.h"
#include "converter/ui/f_stylecontrol.h"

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

    // Clicks a control where the user sees it: whatever lies on top of it there gets the click.
    void ClickAsUser(QWidget* control) {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, control->rect().center());
        QWidget* hit = top->childAt(at);
        EXPECT_EQ(hit, control) << "covered by " << (hit != nullptr ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {}, hit != nullptr ? hit->mapFrom(top, at) : QPoint());
        Settle();
    }

    // Picks the entry of the next popup menu whose caption starts with `caption`, as a user
    // does: the entry is highlighted and Return pressed.
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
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

TEST_F(ConverterRoad, PlaysAPartInALoopWithBeatLampsFromTheFromPositionAndOpensPlayStyle) {
    F_StyleConverter& converter = StartConverter();
    // The real sequencer's position cannot be set from a test: the fake one stands in.
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    PlayerFromText = "4";

    ASSERT_TRUE(converter.btPlay[16]->isVisible());
    ClickAsUser(converter.btPlay[16]);
    ASSERT_TRUE(IsPlaying);
    const std::vector<std::string>& commands = Fake().sequencer.commands;
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "play midifile from 4 "), commands.end());
    EXPECT_NE(converter.btPlay[16]->text(), F_StyleConverter::IdlePlayGlyph());

    // The beat lamps of the destination row follow the position: a 4/4 part lights lamp n
    // in sixteenths 4n to 4n + 3 of a bar; the pass starts at sixteenth 4.
    EXPECT_TRUE(converter.DstLedRectangle->isVisible());
    EXPECT_TRUE(converter.DstLED[3]->isVisible());
    EXPECT_FALSE(converter.SrcLEDRectangle->isVisible());
    RunFor(50);
    EXPECT_TRUE(converter.DstLED[1]->property("lit").toBool());
    Fake().sequencer.devices["midifile"].positionSteps = 9;
    RunFor(50);
    EXPECT_TRUE(converter.DstLED[2]->property("lit").toBool());
    EXPECT_FALSE(converter.DstLED[1]->property("lit").toBool());

    // Near the end of the pass the controller starts the part again from the From position.
    const auto playsBefore = std::count(commands.begin(), commands.end(), "play midifile from 4 ");
    Fake().sequencer.devices["midifile"].positionSteps = F_MCIControl.mStopStep - 1;
    RunFor(50);
    EXPECT_GT(std::count(commands.begin(), commands.end(), "play midifile from 4 "), playsBefore);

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

// The Config menu's key of a destination model that a user can choose.
std::string ConfigKeyOf(int model) {
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        if (ConfigModelForKey(key) == model && item.Visible && item.Enabled) return item.Tag;
    }
    return {};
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

    const std::string saved = Home().Path() + "/ROAD.PAT";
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
