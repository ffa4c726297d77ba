// A new user's road through the language switch and through files that are not styles: the
// texts follow the language chosen, the windows follow their texts, and a bad file is named
// as it is on disk.
#include "support/ui/assembled_program.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <fstream>
#include <iterator>
#include <set>

#include "common/fake_platform.h"
#include "converter/ui/f_styleconverter.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/frame_state.h"
#include "frame/language_select.h"
#include "frame/ui/background.h"
#include "frame/ui/module_bar.h"
#include "platform/windows1252.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

class LanguageAndInput : public AssembledProgram {
protected:
    F_StyleConverter& OpenConverter() {
        if (Window().ModuleWindow(0) == nullptr) {
            QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
            Settle();
        }
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        return *converter;
    }
    F_SongtoStyleConverter& OpenSongToStyle() {
        if (Window().ModuleWindow(1) == nullptr) {
            QTest::mouseClick(Window().ModulesBar->btModuleSelect[1], Qt::LeftButton);
            Settle();
        }
        QMdiSubWindow* frame = Window().ModuleWindow(1);
        auto* window = frame != nullptr ? qobject_cast<F_SongtoStyleConverter*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no song-to-style window");
        return *window;
    }
    static QString Program(int number) { return FromWindows1252(ProgramTexts[static_cast<std::size_t>(number)]); }
};

// German chosen: the style panel's list caption, the converter's variation count and the
// song-to-style window's way back are German, from the language files; English again makes
// them English again.
TEST_F(LanguageAndInput, TheCaptionsLeftInEnglishFollowTheLanguage) {
    Start();
    Choose(3, "select_sff");
    ASSERT_EQ(DestinationModel, 33);
    ASSERT_TRUE(StylePanel()->CmbLabel->isVisible());
    for (const std::string language : {"Deutsch", "English", "Deutsch"}) {
        SCOPED_TRACE(language);
        ChooseLanguage(language);
        ASSERT_EQ(LanguageName, language);
        const bool german = language == "Deutsch";
        EXPECT_EQ(StylePanel()->CmbLabel->text(), german ? QStringLiteral("Modell") : QStringLiteral("Model"));
        EXPECT_EQ(StylePanel()->CmbLabel->text(), Program(108));

        F_StyleConverter& converter = OpenConverter();
        const QString source = converter.SrcLabel->text();
        EXPECT_TRUE(source.endsWith(" " + Program(111) + " )")) << source.toStdString();
        EXPECT_EQ(source.contains(QStringLiteral("Variationen")), german) << source.toStdString();

        F_SongtoStyleConverter& song = OpenSongToStyle();
        EXPECT_EQ(song.btExit->text(), german ? QStringLiteral("Ende > Hauptseite") : QStringLiteral("Exit > Main"));
        EXPECT_GE(song.btExit->width(), song.btExit->sizeHint().width()) << song.btExit->text().toStdString();
        Window().ModuleWindow(1)->close();
        Settle();
    }
}

// The language list opens with the language in use selected.
TEST_F(LanguageAndInput, TheLanguageListMarksTheLanguageInUse) {
    Start();
    for (const std::string language : {"Deutsch", "English"}) {
        const std::string before = LanguageName;
        Fake().dialogs.popups.clear();
        ChooseLanguage(language);
        ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
        const PopupView& list = Fake().dialogs.popups.back();
        ASSERT_GE(list.preselected, 0) << "nothing marked";
        ASSERT_LT(list.preselected, static_cast<int>(list.entries.size()));
        EXPECT_EQ(list.entries[static_cast<std::size_t>(list.preselected)].text, before);
    }
}

// The converter opened in English, then German and back: the program's window grows for the
// longer texts only as far as the screen has room, and is as wide as before once English is
// back; the converter's frame lies inside the work area whenever the screen allows it.
TEST_F(LanguageAndInput, TheWindowsFollowTheLanguageBothWays) {
    Start();
    Choose(3, "select_sff");
    Window().move(0, 0);
    Settle();
    F_StyleConverter& converter = OpenConverter();
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    const int englishWidth = Window().width();
    const auto fitsOrScreenFull = [&] {
        const QWidget* area = frame->parentWidget();
        const bool inside = frame->geometry().right() <= area->width() - 1;
        const bool screenFull = Window().frameGeometry().right() >= Window().screen()->availableGeometry().right();
        EXPECT_TRUE(inside || screenFull) << "frame right " << frame->geometry().right() << ", area " << area->width()
                                          << ", window right " << Window().frameGeometry().right();
    };
    fitsOrScreenFull();
    ChooseLanguage("Deutsch");
    ASSERT_GT(converter.width(), 0);
    fitsOrScreenFull();
    ChooseLanguage("English");
    fitsOrScreenFull();
    EXPECT_EQ(Window().width(), englishWidth);
    // English chosen while the converter is closed: it opens as wide as English needs, and so
    // is the program's window.
    ChooseLanguage("Deutsch");
    frame->close();
    Settle();
    ChooseLanguage("English");
    OpenConverter();
    frame = Window().ModuleWindow(0);
    Settle();
    fitsOrScreenFull();
    EXPECT_EQ(Window().width(), englishWidth);
}

// The style editor open while the language changes: its grid names the chord groups in the
// new language, both ways.
TEST_F(LanguageAndInput, TheStyleEditorsChordGroupsFollowTheLanguage) {
    Start();
    Choose(3, "select_wk4");
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[2], Qt::LeftButton);
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(2);
    auto* editor = frame != nullptr ? qobject_cast<F_StyleEditor*>(frame->widget()) : nullptr;
    ASSERT_NE(editor, nullptr);
    const auto captions = [editor] {
        std::set<QString> shown;
        for (const QLabel* label : editor->findChildren<QLabel*>())
            if (label->isVisibleTo(editor)) shown.insert(label->text().trimmed());
        return shown;
    };
    for (const std::string language : {"Deutsch", "English"}) {
        SCOPED_TRACE(language);
        ChooseLanguage(language);
        Settle();
        const bool german = language == "Deutsch";
        const std::set<QString> shown = captions();
        EXPECT_EQ(shown.count(QStringLiteral("Dur")), german ? 1u : 0u);
        EXPECT_EQ(shown.count(QStringLiteral("Maj")), german ? 0u : 1u);
        EXPECT_EQ(shown.count(german ? QStringLiteral("Moll") : QStringLiteral("Minor")), 1u);
    }
}

struct BadFile {
    const char* name;
    bool cut;   // a real style cut short; otherwise a text file
};

// Files that are not styles through File > Load and through the converter's source button:
// each message names the file as it is on disk, every one-button box has the same caption, and
// the status line says that the file was not loaded.
TEST_F(LanguageAndInput, ABadFileIsNamedAsOnDiskAndTheLineSaysItWasNotLoaded) {
    const std::optional<std::string> whole = TestData("yamaha/70sChartSoul.STY");
    if (!whole) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_sff");
    std::ifstream in(*whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::set<std::string> okCaptions;
    for (const BadFile& file : {BadFile{"notes.STY", false}, BadFile{"cut.STY", true}}) {
        const std::string path = Home().Path() + "/" + file.name;
        std::ofstream(path, std::ios::binary) << (file.cut ? bytes.substr(0, bytes.size() / 3) : std::string("some words\n"));
        for (const bool throughConverter : {false, true}) {
            SCOPED_TRACE(std::string(file.name) + (throughConverter ? " as the converter's source" : " by File > Load"));
            Fake().dialogs.messages.clear();
            QLabel* line = Window().BackgroundPage->StatusInfo;
            AnswerFileDialog(path);
            if (throughConverter) {
                F_StyleConverter& converter = OpenConverter();
                line = converter.StatusInfo;
                AnswerPopupMenu("2 Variations");
                ClickAsUser(converter.btSourceFormat[5]);
            } else {
                Choose(0, "lod_kn");
            }
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            const MessageBoxView& box = Fake().dialogs.messages.back();
            const std::string lines = "\r\n" + box.text + "\r\n";
            EXPECT_NE(lines.find("\r\n" + std::string(file.name) + "\r\n"), std::string::npos) << box.text;
            ASSERT_EQ(box.buttons.size(), 1u);
            okCaptions.insert(box.buttons[0].caption);
            const std::string status = line->text().toStdString();
            EXPECT_EQ(status.find(ProgramTexts[38]), std::string::npos) << status;
            EXPECT_EQ(status, "  " + ProgramTexts[244] + file.name);
            if (throughConverter) {
                Window().ModuleWindow(0)->close();
                Settle();
            }
        }
    }
    EXPECT_EQ(okCaptions, std::set<std::string>{"Okay"});
}

}  // namespace
}  // namespace qv::testing
