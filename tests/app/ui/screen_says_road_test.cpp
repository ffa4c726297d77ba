// What the screen says where the program follows its own rules, taken as a user takes the
// roads in the assembled program: a device chosen in the style panel over a style loaded or
// saved (a question that names both, Cancel keeps the style and the device), the memory
// info of a style too big for the instruments (in the language chosen), the WK file
// selector's Okay without a choice and its text for a folder without blocks, and the style
// name a Yamaha save writes for a long name.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QStyle>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/language_files.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "makers/yamaha/ui/f_4varassign.h"
#include "makers/korg/korg.h"
#include "model/buffers.h"
#include "model/style_fingerprint.h"
#include "model/content_tests.h"
#include "platform/windows1252.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

// Answers of an OK/Cancel box, by button position.
constexpr int kOk = 0;
constexpr int kCancel = 1;

int NotesInMemory() {
    int notes = 0;
    for (int part = 0; part <= StyleHeaders.LastPart(); ++part)
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
            const TrackHeader& h = StyleHeaders(part, slot);
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                notes += (e.Status & 0xF0) == 0x90 && e.Data2 > 0 && !IsEndMarker(e);
            }
        }
    return notes;
}

// A message text as the box shows it: "|" breaks the line.
std::string AsShown(std::string text) {
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at)) text.replace(at, 1, "\r\n");
    return text;
}

std::string Filled(std::string text, const std::vector<std::string>& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::string mark = "%" + std::to_string(k + 1);
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + values[k].size()))
            text.replace(at, mark.size(), values[k]);
    }
    return text;
}

std::string Shown() {
    std::string all;
    for (const MessageBoxView& m : Fake().dialogs.messages) all += m.text + "\n";
    return all;
}

class ScreenSaysRoad : public AssembledProgram {
protected:
    std::string Status() const { return TrimBlanks(GetStatusText(StatusLabelPage(1))); }
    // A device chosen in the style panel's box, as a click on its entry does.
    void ChooseDevice(const std::string& device) {
        F_StyleControl* panel = StylePanel();
        ASSERT_NE(panel, nullptr);
        const int at = panel->CmbModel->findText(FromWindows1252(device));
        ASSERT_GE(at, 0) << device << " is not in the box";
        panel->CmbModel->setCurrentIndex(at);
        Q_EMIT panel->CmbModel->activated(at);
        Settle();
    }
    std::string DeviceInTheBox() { return ToWindows1252(StylePanel()->CmbModel->currentText()); }
    // The tempo typed into the style panel and taken with Return.
    void TypeTempo(const std::string& tempo) {
        QLineEdit* box = StylePanel()->Tempo;
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(tempo));
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
    }
};

struct DeviceRoad {
    const char* configKey;
    int model;
    std::string (*current)();
};

// A style loaded or saved, without changes, then another device in the style panel's box:
// the question names the style and both devices; Cancel keeps the style and puts the box
// back, OK starts the new device's empty style and the status line says so. Over the empty
// style itself another device is taken without a question.
TEST_F(ScreenSaysRoad, ADeviceChoiceAsksBeforeItsEmptyStyleReplacesASavedStyle) {
    Start();
    const std::vector<DeviceRoad> roads = {
        {"select_sff", 33, [] { return SffDeviceModel; }},
        {"select_i30", 12, [] { return KorgDeviceName; }},
        {"select_cp150", 38, [] { return KawaiDeviceName; }},
    };
    for (const DeviceRoad& road : roads) {
        SCOPED_TRACE(road.configKey);
        Choose(3, road.configKey);
        ASSERT_EQ(DestinationModel, road.model);
        F_StyleControl* panel = StylePanel();
        ASSERT_GE(panel->CmbModel->count(), 2);
        const std::string first = road.current();
        std::string other;
        for (int i = 0; i < panel->CmbModel->count() && other.empty(); ++i)
            if (ToWindows1252(panel->CmbModel->itemText(i)) != first) other = ToWindows1252(panel->CmbModel->itemText(i));

        // The empty style goes without a word.
        Fake().dialogs.messages.clear();
        ChooseDevice(other);
        EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
        ASSERT_EQ(road.current(), other);
        ChooseDevice(first);
        ASSERT_EQ(road.current(), first);

        // A tempo of its own, saved: the style is the user's now.
        TypeTempo("97");
        ASSERT_EQ(DestinationTempo, 97);
        const std::string file = Home().Path() + "/saved" + std::to_string(road.model);
        AnswerFileDialog(file);
        Choose(0, "sav_kn");
        Fake().dialogs.fileAnswers.clear();
        const std::string name = road.model == 12 ? TrimBlanks(KorgBankName) : TrimBlanks(ToWindows1252(panel->FileName->text()));
        ASSERT_FALSE(name.empty());

        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({kCancel, false});
        ChooseDevice(other);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << "replaced without a question";
        EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(Filled(MessageTexts[2], {name, other, first})));
        EXPECT_EQ(DestinationTempo, 97) << "Cancel did not keep the style";
        EXPECT_EQ(road.current(), first);
        EXPECT_EQ(DeviceInTheBox(), first) << "the box names a device not taken";

        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({kOk, false});
        ChooseDevice(other);
        EXPECT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
        EXPECT_EQ(road.current(), other);
        // (An empty Korg slot keeps the tempo shown: the bank's name tells.)
        const std::string nameNow = road.model == 12 ? TrimBlanks(KorgBankName) : TrimBlanks(ToWindows1252(panel->FileName->text()));
        EXPECT_TRUE(DestinationTempo != 97 || nameNow != name) << "OK kept the style " << nameNow;
        EXPECT_EQ(Status(), Filled(ProgramTexts[233], {other}));
    }
}

// A shared Yamaha style loaded with File > Load counts as the user's style too.
TEST_F(ScreenSaysRoad, ADeviceChoiceAsksBeforeItsEmptyStyleReplacesALoadedStyle) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_sff");
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    const int notes = NotesInMemory();
    ASSERT_GT(notes, 0);
    const std::string device = SffDeviceModel;
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kCancel, false});
    ChooseDevice("PSR-730");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << "replaced without a question";
    EXPECT_NE(Fake().dialogs.messages[0].text.find("PSR-730"), std::string::npos) << Shown();
    EXPECT_EQ(NotesInMemory(), notes);
    EXPECT_EQ(SffDeviceModel, device);
    EXPECT_EQ(DeviceInTheBox(), device);
}

// A style bigger than the instruments hold: the memory info says so and what the save does,
// and the box speaks the language chosen, as does the save's question about the size.
TEST_F(ScreenSaysRoad, TheMemoryInfoSaysAStyleIsTooBigInTheLanguageChosen) {
    const auto style = TestData("yamaha/StandardRock.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(LanguageName, "Deutsch");
    ASSERT_EQ(DestinationModel, 33);
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    ASSERT_GT(NotesInMemory(), 0);
    const std::string title = "Speicherinfo";
    ASSERT_NE(ProgramTexts[234].find(title), std::string::npos);

    Fake().dialogs.messages.clear();
    Choose(2, "mem_info");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    const MessageBoxView& info = Fake().dialogs.messages[0];
    EXPECT_EQ(info.title, title);
    EXPECT_NE(info.text.find("Belegte Bytes:"), std::string::npos) << info.text;
    EXPECT_EQ(info.text.find("Used"), std::string::npos) << info.text;
    ASSERT_FALSE(MessageTexts[3].empty());
    EXPECT_NE(info.text.find(AsShown(MessageTexts[3])), std::string::npos) << "not said to be too big: " << info.text;

    // The save asks in German too; No writes nothing.
    const std::string file = Home().Path() + "/ROCK.STY";
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({1, false});
    AnswerFileDialog(file);
    Choose(0, "sav_kn");
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Fake().dialogs.messages[0].title, title);
    EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[14]));
    EXPECT_FALSE(fs::exists(file));
}

// A small style's memory info says nothing of a limit.
TEST_F(ScreenSaysRoad, TheMemoryInfoOfASmallStyleSaysNothingOfTheLimit) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    AnswerFileDialog(*style);
    Choose(0, "lod_kn");
    Fake().dialogs.messages.clear();
    Choose(2, "mem_info");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].title, "Memory Info");
    EXPECT_EQ(Fake().dialogs.messages[0].text.find(AsShown(MessageTexts[3])), std::string::npos);
}

// A long style name saved for a device of short names: the dialog proposes the
// eight-character name the save writes, not the whole name; a device of long names is
// offered the whole name.
TEST_F(ScreenSaysRoad, TheYamahaSaveProposesTheFileNameItWrites) {
    const auto style = TestData("yamaha/StandardRock.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    for (const auto& [device, proposed] : {std::pair{"PSR-730", "STANDARD"}, std::pair{"PSR-9000", "StandardRock"}}) {
        SCOPED_TRACE(device);
        Fake().dialogs.messageAnswers.push_back({0, false});   // OK, the device's empty style
        ChooseDevice(device);
        AnswerFileDialog(*style);
        Choose(0, "lod_kn");
        const std::size_t requests = Fake().dialogs.fileRequests.size();
        Fake().dialogs.fileAnswers.push_back(FileDialogAnswer{});   // the user cancels the dialog
        {
            QTimer assign;
            QObject::connect(&assign, &QTimer::timeout, [] {
                if (auto* dialog = qobject_cast<F_4VarAssign*>(QApplication::activeModalWidget())) dialog->btExit->click();
            });
            assign.start(20);
            Choose(0, "sav_kn");
        }
        ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 1);
        const std::string name = GetFileName(Fake().dialogs.fileRequests.back().fileName, true);
        EXPECT_EQ(name, proposed);
    }
}

// A Yamaha style whose name holds ".S120" saved for a device of short names: the name loses
// that part, as the device takes it; the save's dialog and the line after the save name the
// style name written. A device of long names keeps the whole name and says nothing of it.
TEST_F(ScreenSaysRoad, AShortenedYamahaStyleNameIsNamedBeforeAndAfterTheSave) {
    const auto style = TestData("yamaha/JazzClub.S120.prs");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_FALSE(ProgramTexts[235].empty());
    F_StyleControl* panel = StylePanel();
    for (const std::string device : {"PSR-730", "PSR-9000"}) {
        SCOPED_TRACE(device);
        Fake().dialogs.messageAnswers.push_back({0, false});   // OK, the device's empty style
        ChooseDevice(device);
        const bool shortNames = LongFileNames == 0;
        ASSERT_EQ(shortNames, device == "PSR-730");
        AnswerFileDialog(*style);
        Choose(0, "lod_kn");
        const std::string loaded = TrimBlanks(ToWindows1252(panel->FileName->text()));
        ASSERT_NE(UpperAscii(loaded).find(".S"), std::string::npos) << loaded;
        const std::string written = shortNames ? loaded.substr(0, loaded.rfind('.')) : loaded;
        const std::string note = Filled(ProgramTexts[235], {written, loaded.substr(written.size()), device});

        const std::string file = Home().Path() + "/JAZZ" + std::to_string(shortNames) + ".STY";
        const std::size_t requests = Fake().dialogs.fileRequests.size();
        AnswerFileDialog(file);
        {
            // A style of four mains for a device of two: the part assignment is taken as offered.
            QTimer assign;
            QObject::connect(&assign, &QTimer::timeout, [] {
                if (auto* dialog = qobject_cast<F_4VarAssign*>(QApplication::activeModalWidget())) dialog->btExit->click();
            });
            assign.start(20);
            Choose(0, "sav_kn");
        }
        ASSERT_TRUE(fs::exists(file));
        ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 1);
        const std::string title = Fake().dialogs.fileRequests.back().title;
        EXPECT_EQ(title.find(note) != std::string::npos, shortNames) << title;
        EXPECT_EQ(Status().find(note) != std::string::npos, shortNames) << Status();
        EXPECT_EQ(TrimBlanks(ToWindows1252(panel->FileName->text())), written);

        // Loaded back, the file holds the name said.
        AnswerFileDialog(file);
        Choose(0, "lod_kn");
        EXPECT_EQ(TrimBlanks(ToWindows1252(panel->FileName->text())), written);
    }
}

// The WK file selector as the user meets it in a home folder without blocks: its explanation
// lines are read whole, and Okay says that a block must be chosen; with a block chosen and
// no position, Okay says to choose the position (to save to) or the style (to load).
class WkSelectorSaysRoad : public ScreenSaysRoad {
protected:
    void SetUp() override {
        ScreenSaysRoad::SetUp();
        if (const char* home = std::getenv("HOME")) oldHome_ = home;
        setenv("HOME", Home().Path().c_str(), 1);
    }
    void TearDown() override {
        if (oldHome_) setenv("HOME", oldHome_->c_str(), 1);
        else unsetenv("HOME");
        ScreenSaysRoad::TearDown();
    }
    // Runs `act` on the selector once it is shown.
    static void OnSelector(std::function<void(F_WKFileSelect&)> act, int tries = 100) {
        QTimer::singleShot(20, [act, tries] {
            auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                if (tries > 0) OnSelector(act, tries - 1);
                return;
            }
            act(*form);
        });
    }
    // The lines of the block list that are cut off where the form shows them.
    static std::vector<std::string> CutLines(const F_WKFileSelect& form) {
        std::vector<std::string> cut;
        const QListWidget* list = form.ctlWKBlocks;
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            if (list->fontMetrics().horizontalAdvance(text) + 2 * margin > list->viewport()->width())
                cut.push_back(text.toStdString() + " (" + std::to_string(list->fontMetrics().horizontalAdvance(text)) + " of " +
                              std::to_string(list->viewport()->width()) + ")");
        }
        return cut;
    }
    std::optional<std::string> oldHome_;
};

TEST_F(WkSelectorSaysRoad, OkayWithoutAChoiceSaysWhatTheSelectorNeeds) {
    Start();
    struct Road {
        const char* configKey;
        const char* command;
        const char* language;
        std::size_t withoutPosition;   // the message when a block is chosen and no position
    };
    for (const Road& road : {Road{"select_wk4", "lod_kn", "English", 144}, Road{"select_genesys", "sav_kn", "English", 145},
                             Road{"select_genesys", "lod_kn", "Deutsch", 144}}) {
        SCOPED_TRACE(std::string(road.configKey) + " " + road.command + " " + road.language);
        if (LanguageName != road.language) ChooseLanguage(road.language);
        Choose(3, road.configKey);
        fs::remove_all(Home().File("ROCK.ALL"));
        // A save or load cancelled in the selector leaves the style as saved as it was.
        EXPECT_FALSE(StyleChangedSinceKept());

        std::vector<std::string> cut;
        bool shown = false;
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({1, false});   // Cancel
        OnSelector([&](F_WKFileSelect& form) {
            shown = true;
            form.MakeBlockList(Home().Path());
            Settle();
            cut = CutLines(form);
            QTest::mouseClick(form.btOkay, Qt::LeftButton);
        });
        Choose(0, road.command);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(cut.empty()) << "cut off: " << cut.front();
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
        ASSERT_FALSE(MessageTexts[16].empty());
        EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[16]));

        // A block, but no position.
        fs::create_directories(Home().File("ROCK.ALL"));
        shown = false;
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({1, false});
        OnSelector([&](F_WKFileSelect& form) {
            shown = true;
            form.MakeBlockList(Home().Path());
            form.SelectBlock("ROCK.ALL");
            form.ctlStyleList->setCurrentRow(-1);
            QTest::mouseClick(form.btOkay, Qt::LeftButton);
        });
        Choose(0, road.command);
        ASSERT_TRUE(shown);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
        EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[road.withoutPosition]));
    }
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
