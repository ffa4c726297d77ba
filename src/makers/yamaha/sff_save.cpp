// File > Save and the memory info of an SFF destination.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error_log.h"

#include "common/strings.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "common/name_cleaning.h"
#include "state/program_state.h"
#include "makers/common/save_flow.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"

namespace qv {

namespace {

// The size question of the save and the memory information's word on a style that size.
constexpr std::size_t kTooBigToSaveQuestion = 14;
constexpr std::size_t kTooBigInfo = 3;
// The style name a device of short names is saved with.
constexpr int kShortStyleNameText = 235;

// The note on the name written: %1 the name, %2 the part left out, %3 the device.
std::string ShortStyleNameNote(const std::vector<std::string>& values) {
    return FilledProgramTextField(kShortStyleNameText, 0, "Style name in the file: \"%1\" (without \"%2\": the %3 takes short names)", values);
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The file name of the path in upper case; the folder stays as it is.
std::string UpperFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string result = path;
    for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < result.size(); ++i)
        result[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[i])));
    return result;
}

}  // namespace

bool SaveYamahaStyle() {
    if (DestHas4Variations && !DeviceHas4Variations && SffEditor.ShowVariationAssignDialog)
        SffEditor.ShowVariationAssignDialog();
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    std::string& styleName = StyleSlotNames[0];
    const std::string nameBefore = styleName;
    const std::string writtenNameBefore = StyleName;
    if (LongFileNames == 0) {
        std::string upper = styleName;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find(".S") != std::string::npos) styleName = GetFileName(styleName, true);
    }
    MakerSaveSteps steps;
    // A device of short names takes the style name without its ".S..." part: the dialog's
    // title and the line after the save say which name the file gets.
    const std::string renamedTo = Trimmed(styleName) != Trimmed(nameBefore) ? Trimmed(styleName) : std::string();
    std::string renameNote;
    if (!renamedTo.empty()) {
        const std::string before = Trimmed(nameBefore);
        const std::string dropped = before.compare(0, renamedTo.size(), renamedTo) == 0 ? before.substr(renamedTo.size()) : before;
        renameNote = ShortStyleNameNote({renamedTo, dropped, Trimmed(SffDeviceModel)});
        // The file carries the name the style now has, the one the panel shows.
        StyleName = styleName;
        steps.dialogStatus = 101;
        steps.dialogStatusText = ProgramTextField(13, 0, "Save Style") + " - " + renameNote;
        steps.done = [renameNote](const std::string&, bool saved) {
            if (saved) ShowStatus(101, renameNote);
        };
    }
    std::string proposed = Trimmed(styleName);
    steps.proposedName = CleanNameForModel(proposed, LongFileNames != 0);
    // A device of short names gets the eight-character name the save will write, so that the
    // name the user confirms is the name of the file.
    if (LongFileNames == 0 && steps.proposedName.size() >= 9) steps.proposedName = MakeShortFileName(steps.proposedName);
    steps.pattern = SffDeviceModel == "TYROS" ? "." + (SffFileKind.empty() ? std::string("sty") : SffFileKind) : ".STY";
    steps.settleName = [pattern = steps.pattern](std::string& chosen) {
        // A name that ends in none of the style file endings (a style named "JazzClub.S120"
        // keeps its dot, and the dialog then adds no ending) gets the dialog's ending.
        const std::size_t slash = chosen.rfind('/'), dot = chosen.rfind('.');
        const std::string ending = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                       ? LowerAscii(chosen.substr(dot + 1))
                                       : std::string();
        if (ending != "sty" && ending != "prs" && ending != "bcs" && ending != "sst") chosen += pattern;
        if (SffDeviceModel == "TYROS" && chosen.size() >= 3) SffFileKind = LowerAscii(chosen.substr(chosen.size() - 3));
        if (LongFileNames != 0) return true;
        if (GetFileName(chosen, true).size() >= 9) chosen = MakeShortFileName(chosen);
        chosen = UpperFileName(chosen);
        return true;
    };
    steps.build = [](const std::string&) {
        const std::int32_t n = WriteSffFile();
        if (n > kSffSizeWarningBytes &&
            ShowMessage(48, MessageTexts[kTooBigToSaveQuestion], 0, 4, MemoryInfoText(MemoryInfoWord::Title), true) == 7)
            return 0;
        return n;
    };
    const bool saved = RunMakerSave(steps);
    // A save that wrote no file leaves the style as it was, its name too.
    if (!saved && !StyleSlotNames.empty()) {
        StyleSlotNames[0] = nameBefore;
        StyleName = writtenNameBefore;
    }
    return saved;
}

void ShowYamahaMemInfo() {
    SetMousePointer(11);
    const std::int32_t n = WriteSffFile();
    SetMousePointer(0);
    std::string number = "      " + std::to_string(n);
    number = number.substr(number.size() - 6);
    const std::string name = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    std::string text = Trimmed(MessageTexts[152]) + " < " + Trimmed(name) + " >| " + MemoryInfoText(MemoryInfoWord::MaxBytes) +
                       "  65536 | " + MemoryInfoText(MemoryInfoWord::UsedBytes) + " " + number;
    // A style the save asks about is said to be too big here too, with what the save does.
    if (n > kSffSizeWarningBytes) text += "||" + MessageTexts[kTooBigInfo];
    ShowMessage(64, text, 0, MessageArg(), MemoryInfoText(MemoryInfoWord::Title));
}

}  // namespace qv
