#include "common/model_captions.h"

#include "common/strings.h"

#include <cctype>
#include <vector>

#include "state/program_state.h"

namespace qv {
namespace {

constexpr const char* kPlaceholder = "KN 3000";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Replaces every occurrence, left to right; replaced text is not searched again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

void NameModel(std::vector<MenuItem>& menu, const std::string& menuName) {
    for (MenuItem& item : menu)
        if (Contains(item.Caption, kPlaceholder)) ReplaceAll(item.Caption, kPlaceholder, menuName);
}

template <typename Texts>
void AdaptTexts(Texts& texts, const std::string& menuName, bool technics) {
    for (std::string& text : texts) {
        if (!Contains(text, kPlaceholder)) continue;
        ReplaceAll(text, kPlaceholder, menuName);
        if (!technics) {
            ReplaceAll(text, "Bank", "Style");
            ReplaceAll(text, "banca", "Style");
        }
    }
}

// The maker word as the captions show it: trimmed, "TECHNICS" and "ROLAND" in any case
// written "Technics" and "Roland".
std::string ShownMakerWord(const std::string& makerWord) {
    std::string word = TrimBlanks(makerWord);
    if (EqualsNoCase(word, "TECHNICS")) word = "Technics";
    else if (EqualsNoCase(word, "ROLAND")) word = "Roland";
    return word;
}

// The maker word and the model's name after its first blank.
std::string DisplayName(const std::string& shownMakerWord) {
    const std::string modelName = DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string();
    const std::size_t blank = modelName.find(' ');
    return shownMakerWord + " " + (blank == std::string::npos ? modelName : modelName.substr(blank + 1));
}

}  // namespace

std::string ProgramCaption(const std::string& makerWord) {
    // The title names the model as the mode label of the main window does: for the Style
    // File Format, the Yamaha instrument chosen, not the format.
    const std::string titleName = DestinationModel == 33 && !SffDeviceModel.empty()
                                      ? "Yamaha " + SffDeviceModel
                                      : DisplayName(ShownMakerWord(makerWord));
    return "* " + AppSettingsName + " * " + "- " + ProgramTexts[109] + ": " + titleName;
}

void AdaptTextsToModel(std::string& makerWord) {
    makerWord = ShownMakerWord(makerWord);
    const std::string displayName = DisplayName(makerWord);
    QuintaverdeMain.Caption = ProgramCaption(makerWord);
    const std::string menuName = Contains(displayName, "Format") ? "Yamaha SFF" : displayName;

    const bool technics = makerWord == "Technics";
    for (MenuItem& item : QuintaverdeMain.File) {
        if (Contains(item.Caption, kPlaceholder)) ReplaceAll(item.Caption, kPlaceholder, menuName);
        if (!technics) {
            ReplaceAll(item.Caption, "Bank", "Style");
            ReplaceAll(item.Caption, "banca", "Style");
        }
        if (makerWord == "Korg" && Contains(item.Caption, "Korg")) ReplaceAll(item.Caption, "Style", "User Style Bank");
    }
    NameModel(QuintaverdeMain.Options, menuName);
    NameModel(QuintaverdeMain.Functions, menuName);
    NameModel(QuintaverdeMain.Help, menuName);
    // Every text is fitted, the last one included.
    AdaptTexts(MessageTexts, menuName, technics);
    AdaptTexts(ProgramTexts, menuName, technics);
}

}  // namespace qv
