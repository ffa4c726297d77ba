/*
 * Tests the choice of a language from the popup list and what follows from it: finding the
 * installed languages, loading their texts and menu, storing the setting and recaptioning the open
 * window. The fixture writes small language folders and scripts the popup's answer through the
 * fake platform. Its hooks note their calls in one list, so a test can check which parts of the
 * window were adapted and in what order. An answer is found by its caption, so the popup entries
 * must be prepared before Choose is called.
 */
#include "frame/language_select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/model_names.h"
#include "frame_test_folder.h"

namespace qv {
namespace {

using testing_frame::Record;
using testing_frame::TestFolder;

// Codes are found anywhere in the text and in either case, and a text without a code gives an
// empty name. When two codes occur, their place in the text does not decide: "DEU and LOC" and
// "LOC DEU" both give Local.
TEST(GetLanguageTest, CodesInText) {
    const struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"/opt/qv/HELP_ENG", "English"}, {"help_deu", "Deutsch"}, {"HELP_FRA", "Fran\xE7" "ais"},
        {"x/help_ned", "Nederlands"}, {"POR", "Portugese"}, {"spa", "Spanish"}, {"ita", "Italiano"},
        {"help_loc", "Local"}, {"DEU and LOC", "Local"}, {"LOC DEU", "Local"}, {"ENG DEU", "English"},
        {"nothing here", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetLanguage(c.text), c.name);
    }
}

// Holds the test folder and what the hooks report. The mode label is kept apart from steps_
// because its text is checked, while for the other hooks the order of the calls matters.
class LanguageSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFileIoState();
        ResetLanguageFilesState();
        ResetLanguageSelectState();
        ResetStatusLineState();
        // The window caption contains the model's name, such as "Technics KN5000" for model 5, so
        // the names must be filled in before a language is applied.
        InitModelNames();
        LanguageFileQuitCommand = [this] { ++quits_; };
        AppPath = folder_.Root();
        LanguageChange.setModeLabel = [this](const std::string& caption) { modeLabel_ = caption; };
        LanguageChange.setMenuForPage = [this](const std::string& page) { steps_.push_back("menu " + page); };
        LanguageChange.adaptStyleConverter = [this] { steps_.push_back("converter"); };
        LanguageChange.adaptSongToStyle = [this] { steps_.push_back("songtostyle"); };
        LanguageChange.adaptStyleEditor = [this] { steps_.push_back("editor"); };
        LanguageChange.updateMenuChecks = [this] { steps_.push_back("checks"); };
    }
    // Writes the three files a complete language has. The letter makes the suffix, so 'D' gives
    // "Dri". Text 109 is the word before the model name in the mode label. The menu file uses the
    // same markers, but its records have no number, and the first one becomes the first menu
    // title.
    void InstallLanguage(const std::string& folder, char letter, const std::string& mode, const std::string& menuTitle) {
        const std::string suffix = std::string(1, letter) + "ri";
        folder_.Write(folder + "/progtext." + suffix, Record(109, mode));
        folder_.Write(folder + "/alert." + suffix, Record(33, mode + " quit?"));
        folder_.Write(folder + "/menu." + suffix, "***/" + menuTitle + "***\r\n***/Quit|quit***\r\n");
    }
    // Scripts the popup to pick the entry with this caption (the separator is entry 0).
    void Choose(const std::string& caption) {
        // The answer is queued for the next popup, so it must be scripted after any reset of the
        // fake platform. If no entry has the caption, selected stays -1 although the popup counts
        // as accepted.
        PopupAnswer answer;
        answer.accepted = true;
        answer.selected = -1;
        for (std::size_t i = 0; i < QuintaverdeMain.PopUpEntry.size(); ++i)
            if (QuintaverdeMain.PopUpEntry[i].Caption == caption) answer.selected = static_cast<int>(i);
        Fake().dialogs.popupAnswers.push_back(answer);
    }
    TestFolder folder_;
    int quits_ = 0;
    std::string modeLabel_;
    std::vector<std::string> steps_;
};

TEST_F(LanguageSelectTest, OnlyLanguagesWithAMessageFileAreOffered) {
    // German is written first and the English folder name is in capitals, yet English leads the
    // result: neither the order of installing nor the case of the name matters.
    InstallLanguage("help_deu", 'D', "Modus", "&Datei");
    InstallLanguage("HELP_ENG", 'E', "Mode", "&File");
    folder_.Write("help_ita/progtext.Iri", Record(1, "solo testi"));   // no message file: not installed
    EXPECT_EQ(InstalledLanguages(), (std::vector<std::string>{"English", "Deutsch"}));

    // The separator takes entry 0, so the languages start at 1. Each language's tag is the
    // character code of its letter in decimal: 'E' is 69 and 'D' is 68.
    PrepareLanguagePopup(InstalledLanguages());
    ASSERT_EQ(QuintaverdeMain.PopUpEntry.size(), 3u);
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[0].Caption, "-");
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[0].Tag, "-1");
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[1].Caption, "English");
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[1].Tag, "69");
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[2].Caption, "Deutsch");
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[2].Tag, "68");
    EXPECT_FALSE(QuintaverdeMain.PopUpEntrySub.Visible);
}

TEST_F(LanguageSelectTest, ChoosingAnotherLanguageLoadsAndStoresIt) {
    InstallLanguage("help_eng", 'E', "Mode", "&File");
    InstallLanguage("help_deu", 'D', "Modus", "&Datei");
    // Page 2 makes the converter the open window, so its hook must run between the menu and the
    // menu checks. DestinationModel 5 supplies the model name in the captions checked below.
    CurrentPage = 2;
    DestinationModel = 5;
    PrepareLanguagePopup(InstalledLanguages());
    Choose("Deutsch");
    SelectLanguage(LanguageName);

    EXPECT_EQ(LanguageName, "Deutsch");
    // The folder is composed as "help_Deu" although "help_deu" was installed, so the loads that
    // follow depend on the lookup that ignores case.
    EXPECT_EQ(HelpFolder, folder_.Root() + "/help_Deu");
    EXPECT_EQ(ProgramTexts[109], "Modus");
    EXPECT_EQ(MessageTexts[33], "Modus quit?");
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&Datei");
    EXPECT_EQ(modeLabel_, "Modus: Technics KN5000");
    EXPECT_EQ(QuintaverdeMain.Caption, "* Quintaverde 2000 * - Modus: Technics KN5000");
    EXPECT_EQ(steps_, (std::vector<std::string>{"menu MAINPAGE", "converter", "checks"}));
    EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Common", "Language"), "Deutsch");
    // The pointer is set to 11 for the time of the loading and put back to 0 at the end.
    EXPECT_EQ(Fake().feedback.pointerHistory, (std::vector<int>{11, 0}));
    EXPECT_EQ(GetStatusText(2).find("MENU.DRI"), std::string::npos);   // the loading text is cleared
    EXPECT_EQ(quits_, 0);
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
    EXPECT_EQ(Fake().dialogs.popups[0].entries.size(), 3u);
}

// The list says what it asks in both languages, is wide enough for that, and takes the
// first click on a language, as a menu does.
TEST_F(LanguageSelectTest, TheListAsksAndTakesTheFirstClick) {
    InstallLanguage("help_eng", 'E', "Mode", "&File");
    InstallLanguage("help_deu", 'D', "Modus", "&Datei");
    std::string language;
    // No answer is scripted, because the test looks only at what the fake recorded about the popup
    // itself.
    SelectLanguage(language);
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
    const PopupView& view = Fake().dialogs.popups[0];
    EXPECT_NE(view.caption.find("language"), std::string::npos);
    EXPECT_NE(view.caption.find("Sprache"), std::string::npos);
    EXPECT_GE(view.list.width, 3000);
    EXPECT_TRUE(view.oneClick);
    EXPECT_EQ(view.preselected, -1);
}

TEST_F(LanguageSelectTest, NoChangeReadsAndStoresNothing) {
    InstallLanguage("help_eng", 'E', "Mode", "&File");
    InstallLanguage("help_deu", 'D', "Modus", "&Datei");
    const struct Case {
        const char* what;
        const char* choice;   // nullptr: the popup closes without a choice
    } cases[] = {{"the current language again", "English"}, {"the separator", "-"}, {"no choice", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the answers, popups and settings of the case before, so that a stored language
        // could come only from the current one.
        ResetFakePlatform();
        // A marker value: a reload would empty the table and replace it.
        ProgramTexts[109] = "untouched";
        LanguageName = "English";
        PrepareLanguagePopup(InstalledLanguages());
        if (c.choice) Choose(c.choice);
        SelectLanguage(LanguageName);
        EXPECT_EQ(LanguageName, "English");
        EXPECT_EQ(ProgramTexts[109], "untouched");
        EXPECT_FALSE(Fake().settings.Get(AppSettingsName, "Common", "Language").has_value());
        EXPECT_TRUE(steps_.empty());
        if (!c.choice) {
            // -1 stands for a popup closed without a choice; 0 would be the separator's entry.
            EXPECT_EQ(PopupResult, -1);
        }
    }
}

TEST_F(LanguageSelectTest, NothingInstalledOffersOnlyTheSeparator) {
    SelectLanguage(LanguageName);
    ASSERT_EQ(Fake().dialogs.popups.size(), 1u);
    ASSERT_EQ(Fake().dialogs.popups[0].entries.size(), 1u);
    EXPECT_EQ(Fake().dialogs.popups[0].entries[0].text, "-");
    EXPECT_EQ(LanguageName, "English");
}

// The menu is set first and the checks are updated last, with at most one window adapted in
// between. Pages 1 and 10 have no hook of their own. German is applied five times in a row, so
// ApplyLanguage must do its work even when that language is already the current one.
TEST_F(LanguageSelectTest, TheOpenWindowIsRecaptioned) {
    InstallLanguage("help_deu", 'D', "Modus", "&Datei");
    const struct Case {
        std::uint8_t page;
        std::vector<std::string> steps;
    } cases[] = {
        {1, {"menu MAINPAGE", "checks"}},
        {2, {"menu MAINPAGE", "converter", "checks"}},
        {3, {"menu MAINPAGE", "songtostyle", "checks"}},
        {4, {"menu MAINPAGE", "editor", "checks"}},
        {10, {"menu MAINPAGE", "checks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.page));
        steps_.clear();
        CurrentPage = c.page;
        ApplyLanguage("Deutsch");
        EXPECT_EQ(steps_, c.steps);
    }
}

TEST_F(LanguageSelectTest, AChosenLanguageWithoutProgramTextsRunsTheQuitCommand) {
    // The message file alone makes a language count as installed, so German can be chosen although
    // its other two files are missing. The message texts are still loaded after the program texts
    // have failed.
    folder_.Write("help_deu/alert.Dri", Record(33, "quit?"));
    PrepareLanguagePopup(InstalledLanguages());
    Choose("Deutsch");
    SelectLanguage(LanguageName);
    EXPECT_EQ(LanguageName, "Deutsch");
    EXPECT_EQ(quits_, 2);   // program texts and menu file missing
    EXPECT_EQ(MessageTexts[33], "quit?");
}

}  // namespace
}  // namespace qv
