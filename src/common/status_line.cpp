#include "common/status_line.h"

#include "common/strings.h"

#include <algorithm>
#include <array>

#include "common/platform.h"
#include "state/program_state.h"
#include "common/menu_caption.h"
#include "common/paths.h"
#include "common/text_helpers.h"
#include "state/korg_state.h"

namespace qv {

StyleControlInfo StyleControl;
ConverterDestinationInfo ConverterDestination;
std::function<void()> StyleInfoShown;

namespace {

// Captions of the four status labels: background page, converter, song-to-style, editor.
std::array<std::string, 4> statusCaptions;
bool loadFailedShown = false;   // the line tells of a failed load

std::size_t LabelSlot(int page) {
    switch (page) {
        case 2: return 1;
        case 3: return 2;
        case 4: return 3;
        default: return 0;
    }
}

std::string ProgramText(std::size_t n) { return n < ProgramTexts.size() ? ProgramTexts[n] : std::string(); }

// The part of a path behind its last folder separator.
std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// From the last "." of the path to its end; empty when there is none or the path ends with it.
std::string Extension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return std::string();
    return path.substr(dot);
}

std::string FileNameWithoutExtension(const std::string& path) {
    std::string name = FileNamePart(path);
    const std::size_t extension = Extension(path).size();
    if (extension <= name.size()) name.resize(name.size() - extension);
    return name;
}

char UpperCase1252(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
    if (b == 0x9A || b == 0x9C || b == 0x9E) return static_cast<char>(b - 16);
    if (b == 0xFF) return static_cast<char>(0x9F);
    return c;
}

// The current file's name for the load and save texts: no "&" (it would mark an access key),
// and on a Technics destination a blank after the first two characters.
std::string CurrentFileText() {
    std::string name;
    for (char c : FileNamePart(CurrentFileName) + " ...")
        if (c != '&') name += c;
    if (DestinationModel < 6) name.insert(std::min<std::size_t>(2, name.size()), " ");
    return name;
}

std::string MenuCaptionText(const std::string& key) {
    std::string caption = GetMenuCaption(key);
    const std::size_t amp = caption.find('&');
    if (amp != std::string::npos) caption.erase(amp, 1);
    return caption;
}

}  // namespace

int StatusLabelPage(int page) { return page == 2 || page == 3 || page == 4 ? page : 1; }

void ResetStatusLineState() {
    statusCaptions.fill(std::string());
    loadFailedShown = false;
    StyleControl = StyleControlInfo{};
    ConverterDestination = ConverterDestinationInfo{};
    StyleInfoShown = nullptr;
}

void SetStatusText(const std::string& text) {
    loadFailedShown = false;
    const int page = StatusLabelPage(CurrentPage);
    std::string& caption = statusCaptions[LabelSlot(page)];
    caption = "  " + text;
    Host().feedback->StatusChanged(page, caption);
}

void ShowStatus(std::int16_t code, const std::string& text) {
    if (code < -1) return;
    std::string status;
    switch (code) {
        case 101: status = text; break;
        case 131: {
            for (char c : FileNamePart(TextFilePath)) status += UpperCase1252(c);
            status = ProgramText(38) + " " + status + " ...";
            break;
        }
        case 132: status = ProgramText(38) + " " + CurrentFileText(); break;
        case 161: status = ProgramText(10) + CurrentFileText(); break;
        case 190: status = ProgramText(12); break;
        case 191:
            status = ProgramText(13);
            if (Compressed != kFalse) status += " - !! Compressed Mode !!";
            break;
        case 240: status = MenuCaptionText("lod_sts"); break;
        case 241: status = MenuCaptionText("sav_sts"); break;
        default: break;
    }
    SetStatusText(status);
}

void ShowLoadFailed(const std::string& path) {
    SetStatusText(ProgramTextField(244, 0, "Not loaded: ") + OwnFileName(path));
    loadFailedShown = true;
}

bool StatusTellsLoadFailed() { return loadFailedShown; }

std::string GetStatusText(int page) { return statusCaptions[LabelSlot(page)]; }

std::string StyleInMemoryName() {
    if (DestinationModel >= 11 && DestinationModel <= 13) return StyleName;
    // The name of the style being edited or saved, as the loaders and the converter's name box
    // leave it (StyleName is the converter's source name while the converter is open).
    return StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
}

void ShowStyleInfo() {
    const std::string name = StyleInMemoryName();
    std::string caption;
    if (DestinationModel >= 11 && DestinationModel <= 13) {
        caption = ProgramText(107) + ": " +
                  (DestinationModel == 13 ? KorgBankFileName : FileNameWithoutExtension(CurrentFileName));
    } else {
        caption = StylePanelStyleCaption();
    }
    StyleControl.Caption = caption;
    StyleControl.FileName = TrimBlanks(name);
    StyleControl.Tempo = std::to_string(DestinationTempo);
    if (CurrentPage == 2) {
        ConverterDestination.ctlStyleName = StyleControl.FileName;
        ConverterDestination.ctlTempo = StyleControl.Tempo;
    }
    if (StyleInfoShown) StyleInfoShown();
}

std::string StylePanelStyleCaption() {
    // The word in the language loaded (program text 174), English when the texts lack it.
    std::string word = TrimBlanks(ProgramText(174));
    if (word.empty()) word = "Style";
    if (DestinationModel != 33 || SffDeviceModel != "TYROS") return word;
    std::string type;
    if (SffFileKind == "sty") type = "Common";
    else if (SffFileKind == "bcs") type = "Basic";
    else if (SffFileKind == "sst") type = "Session";
    else if (SffFileKind == "prs") type = "Pro ";
    return word + "     (Type: " + type + ")";
}

}  // namespace qv
