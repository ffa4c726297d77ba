// Choosing the language of the user interface: the installed languages, the choice in the
// shared popup menu, and applying it (texts, menus, open window) without a restart.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct LanguageCode {
    std::string_view code;      // "ENG": the folder help_ENG, the file letter E
    std::string_view name;      // "English"
};

// The languages in the order they are offered.
inline constexpr std::array<LanguageCode, 8> kLanguageCodes = {{
    {"ENG", "English"},
    {"DEU", "Deutsch"},
    {"ITA", "Italiano"},
    {"FRA", "Fran\xE7" "ais"},
    {"NED", "Nederlands"},
    {"POR", "Portugese"},
    {"SPA", "Spanish"},
    {"LOC", "Local"},
}};

// The language name for a text that contains a language code (compared in capitals); of
// several codes the last in the order DEU, ENG, FRA, ITA, SPA, POR, NED, LOC wins; "" for none.
std::string GetLanguage(const std::string& text);

// The names of the languages whose message text file exists, in the order offered.
std::vector<std::string> InstalledLanguages();

// The window-side steps of a language change, installed by the windows that exist; a step
// that is not installed is left out.
struct LanguageChangeSteps {
    std::function<void(const std::string&)> setMenuForPage;   // SetMenuForPage("MAINPAGE")
    std::function<void(const std::string&)> setModeLabel;     // caption of the background page's LbMode
    std::function<void()> adaptStyleConverter;                // page 2: re-caption and option boxes
    std::function<void()> adaptSongToStyle;                   // page 3
    std::function<void()> adaptStyleEditor;                   // page 4
    std::function<void()> updateMenuChecks;
    // The module windows that float over every page (Play Style, Import/Export) caption anew.
    std::function<void()> adaptModuleWindows;
    // The toolkit's own texts (the buttons of its file dialogs) in the language chosen; run at
    // start and at every change.
    std::function<void(const std::string& languageName)> setToolkitLanguage;
};
extern LanguageChangeSteps LanguageChange;

// The caption of the language list (Windows-1252) and the width of its list in twips.
inline constexpr const char* kLanguageQuestion = "Choose a language - Sprache w\xE4hlen";
inline constexpr int kLanguageListWidthTwips = 3900;

// Fills the shared popup menu (title 6) with a separator (key "-1") and the installed
// languages (key: the character code of the first letter in capitals).
void PrepareLanguagePopup(const std::vector<std::string>& installed);

// Lets the user pick a language from the installed ones and, when it differs from the
// current one, loads its texts and menus, re-captions the open window and stores the
// choice under "Common"/"Language". Callers pass LanguageName itself.
void SelectLanguage(std::string& currentLanguage);

// Applies a language that was chosen (the steps after the popup).
void ApplyLanguage(const std::string& name);

void ResetLanguageSelectState();

}  // namespace qv
