/*
 * Finds out which languages are installed, offers them in the shared popup and switches the
 * running program to the one picked. The popup entries carry the code of the language's first
 * letter as their key, and that number leads from the click back to the name. Applying a language
 * sets the name and folder first, loads the texts and menus, and only then lets the windows
 * caption themselves from them; the setting is stored last.
 */
#include "frame/language_select.h"

#include "common/strings.h"

#include "common/error_log.h"
#include "common/model_captions.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/menu_file.h"
#include "frame/settings_store.h"
#include "frame/startup.h"

namespace qv {

LanguageChangeSteps LanguageChange;

namespace {

// The order in which GetLanguage tests the codes; a later hit wins.
constexpr std::array<std::string_view, 8> kCodeTestOrder = {"DEU", "ENG", "FRA", "ITA", "SPA", "POR", "NED", "LOC"};

std::string NameOfCode(std::string_view code) {
    for (const LanguageCode& language : kLanguageCodes)
        if (language.code == code) return std::string(language.name);
    return {};
}

}  // namespace

// Finds a code anywhere in the text, and each later hit overwrites the earlier one. Pass only the
// part that holds the code: a parent folder named "Local" would turn an English path into "Local".
std::string GetLanguage(const std::string& text) {
    const std::string upper = UpperAscii(text);
    std::string answer;
    for (std::string_view code : kCodeTestOrder)
        if (upper.find(code) != std::string::npos) answer = NameOfCode(code);
    return answer;
}

std::vector<std::string> InstalledLanguages() {
    std::vector<std::string> installed;
    for (const LanguageCode& language : kLanguageCodes) {
        const std::string code(language.code);
        // Built in capitals, while ApplyLanguage uses names like "help_Eng"; both reach the same
        // file because FindLanguageFile ignores case when the exact path fails.
        const std::string folder = AppPath + "/HELP_" + code;
        const std::string path = folder + "/ALERT." + code.substr(0, 1) + "RI";
        if (FindLanguageFile(path).empty()) continue;
        installed.push_back(GetLanguage(GetFileName(folder)));
    }
    return installed;
}

void PrepareLanguagePopup(const std::vector<std::string>& installed) {
    QuintaverdeMain.PopUpEntrySub.Visible = false;
    std::vector<MenuItem>& entries = QuintaverdeMain.PopUpEntry;
    // Drops the languages of an earlier call and makes sure entry 0 exists for the separator.
    entries.resize(1);
    entries[0].Caption = "-";
    entries[0].Tag = "-1";
    for (const std::string& name : installed) {
        MenuItem item;
        item.Caption = name;
        // "English" gives 'E' and so the key "69". An empty name gets 0, which SelectLanguage
        // ignores just like the -1 of the separator.
        const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(UpperAscii(name.substr(0, 1))[0]);
        item.Tag = std::to_string(first);
        entries.push_back(item);
    }
}

void ApplyLanguage(const std::string& name) {
    // The name must be set before the folder, and both before the loads, because LanguageFilePath
    // reads the two globals.
    LanguageName = name;
    HelpFolder = HelpFolderFor(LanguageName);
    SetMousePointer(11);
    LoadProgramTexts(LanguageFilePath("progtext"));
    LoadMessageTexts(LanguageFilePath("alert"));
    LoadMenuTexts(LanguageFilePath("menu"));
    if (LanguageChange.setToolkitLanguage) LanguageChange.setToolkitLanguage(LanguageName);
    ShowStatus(-1);
    // Read after the program texts are loaded, since they may have just renamed the last model.
    const std::string modelName = DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string();
    const std::size_t blank = modelName.find(' ');
    // Keeps the blank: "Maker X1" gives "Maker ". A name without a blank gives an empty word.
    std::string makerWord = blank == std::string::npos ? std::string() : modelName.substr(0, blank + 1);
    AdaptTextsToModel(makerWord);
    if (LanguageChange.setMenuForPage) LanguageChange.setMenuForPage("MAINPAGE");
    if (LanguageChange.setModeLabel) LanguageChange.setModeLabel(ModeLabelCaption(DestinationModel));
    // At most one of these three runs, for the page now open; the floating module windows below
    // are done on every page.
    if (CurrentPage == 2 && LanguageChange.adaptStyleConverter) LanguageChange.adaptStyleConverter();
    if (CurrentPage == 3 && LanguageChange.adaptSongToStyle) LanguageChange.adaptSongToStyle();
    if (CurrentPage == 4 && LanguageChange.adaptStyleEditor) LanguageChange.adaptStyleEditor();
    if (LanguageChange.adaptModuleWindows) LanguageChange.adaptModuleWindows();
    if (LanguageChange.updateMenuChecks) LanguageChange.updateMenuChecks();
    // Ends the pointer shape set before the loads; a return added in between would leave it in
    // place.
    SetMousePointer(0);
    SaveSetting("Common", "Language", LanguageName);
}

void SelectLanguage(std::string& currentLanguage) {
    const std::vector<std::string> installed = InstalledLanguages();
    PrepareLanguagePopup(installed);

    // The popup lists the entries of title 6; the clicked entry's key is the result.
    PopupResult = -1;
    PopupView view;
    for (std::size_t i = 0; i < QuintaverdeMain.PopUpEntry.size(); ++i) {
        // The position serves as the entry's number and is used below as an index into PopUpEntry,
        // so both lists must keep the same order.
        view.entries.push_back(PopupEntry{QuintaverdeMain.PopUpEntry[i].Caption, static_cast<int>(i)});
        // The language in use is the one selected when the list opens.
        if (i > 0 && QuintaverdeMain.PopUpEntry[i].Caption == currentLanguage) view.preselected = static_cast<int>(i);
    }
    view.rows = static_cast<int>(view.entries.size());
    view.window = TwipsRect{5000, 3000, 0, 0};
    // The window asks in both languages, is wide enough for its caption, and takes the
    // language the user clicks, as a menu does.
    view.caption = kLanguageQuestion;
    view.list = TwipsRect{0, 0, kLanguageListWidthTwips, 0};
    view.oneClick = true;
    const PopupAnswer answer = Host().dialogs->ShowPopupList(view);
    if (answer.accepted && !answer.closeBox && answer.selected >= 0 &&
        static_cast<std::size_t>(answer.selected) < QuintaverdeMain.PopUpEntry.size()) {
        const std::string& key = QuintaverdeMain.PopUpEntry[static_cast<std::size_t>(answer.selected)].Tag;
        // A click on "English" turns "69" into 69. The separator gives -1, the same as a popup
        // that was cancelled, and both end at the next test.
        PopupResult = static_cast<std::int16_t>(ValText(key));
    }
    if (PopupResult <= 0) return;

    std::string chosen;
    // Works because the offered names start with different capital letters. With two names sharing
    // a first letter, the later one in the list would win.
    for (const std::string& name : installed)
        if (!name.empty() && static_cast<unsigned char>(name[0]) == PopupResult) chosen = name;
    if (chosen.empty() || chosen == currentLanguage) return;
    // Callers pass LanguageName, so this call also changes currentLanguage; the old value is gone
    // afterwards.
    ApplyLanguage(chosen);
}

void ResetLanguageSelectState() { LanguageChange = LanguageChangeSteps{}; }

}  // namespace qv
