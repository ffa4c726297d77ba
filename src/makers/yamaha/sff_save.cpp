// File > Save and the memory info of an SFF destination.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/error_log.h"

#include "common/strings.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "common/name_cleaning.h"
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"

namespace qv {

namespace {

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

bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

bool SaveYamahaStyle() {
    if (DestHas4Variations && !DeviceHas4Variations && SffEditor.ShowVariationAssignDialog)
        SffEditor.ShowVariationAssignDialog();
    ShowStatus(191);
    std::string pattern = ".STY";
    const std::string defaultPath = AppPath + "/*.STY";
    FileModel = DestinationModel;
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    std::string& styleName = StyleSlotNames[0];
    if (LongFileNames == 0) {
        std::string upper = styleName;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find(".S") != std::string::npos) styleName = GetFileName(styleName, true);
    }
    std::string proposed = Trimmed(styleName);
    CurrentFileName = CleanNameForModel(proposed, LongFileNames != 0);
    std::string folder = GetModelPath(static_cast<std::uint8_t>(ModelCount), defaultPath);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (SffDeviceModel == "TYROS") pattern = "." + (SffFileKind.empty() ? std::string("sty") : SffFileKind);

    auto finish = [](bool result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };

    std::string initial = folder + "/" + CurrentFileName;
    std::string title = GetStatusText(CurrentPage);
    const std::string chosen = SelectFile(initial, pattern, title, LongFileNames != 0);
    if (chosen.empty() || chosen.back() == '/') return false;
    CurrentFileName = chosen;
    if (SffDeviceModel == "TYROS" && CurrentFileName.size() >= 3)
        SffFileKind = LowerAscii(CurrentFileName.substr(CurrentFileName.size() - 3));

    if (LongFileNames == 0) {
        if (GetFileName(CurrentFileName, true).size() >= 9) {
            CurrentFileName = MakeShortFileName(CurrentFileName);
            if (PathExists(CurrentFileName) && ShowMessage(48, MessageTexts[125], 1, 4) == 7) return finish(false);
        }
        CurrentFileName = UpperFileName(CurrentFileName);
    }

    SetMousePointer(11);
    ShowStatus(161);
    const std::int32_t n = WriteSffFile();
    if (n > kSffSizeWarningBytes) {
        const std::string text =
            std::string("The style is bigger than 64 KByte, it will possibly not run on some ") +
            "instruments; maybe first go to the Style Editor and remove some tracks and/or parts to reduce size?|| " +
            "Do you want to continue saving?";
        if (ShowMessage(48, text, 0, 4, "Memory Info", true) == 7) return finish(false);
    }

    const std::int32_t freeBytes = GetDiskFree(GetFolder(CurrentFileName).empty() ? std::string("/")
                                                                                   : GetFolder(CurrentFileName));
    const std::int64_t available = freeBytes < 0 ? 134217727 : freeBytes;
    const std::int64_t needed = (std::int64_t{n} - 1) / 1024 * 1024 + 1024;
    if (available < needed) {
        ShowMessage(48, MessageTexts[72] + " (" + std::to_string(available - n) + " Bytes)", 0, 0);
    }

    const bool saved = n > 0 && SaveMemoryToFile(CurrentFileName, n) == n;
    if (saved) {
        const std::string savedFolder = GetFolder(CurrentFileName);
        if (ModelPaths.size() > static_cast<std::size_t>(ModelCount)) ModelPaths[ModelCount] = savedFolder;
        const std::string modelName =
            DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string();
        // The key start-up reads the save folder under (LoadPathSettings).
        Host().settings->Save(AppSettingsName, "Path", "Save " + modelName, savedFolder);
        Host().feedback->Beep();
    }
    return finish(saved);
}

void ShowYamahaMemInfo() {
    SetMousePointer(11);
    const std::int32_t n = WriteSffFile();
    SetMousePointer(0);
    std::string number = "      " + std::to_string(n);
    number = number.substr(number.size() - 6);
    const std::string name = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    ShowMessage(64, Trimmed(MessageTexts[152]) + " < " + Trimmed(name) + " >|" +
                        " Max. Bytes:  65536 | Used Bytes: " + number,
                0, MessageArg(), "Memory Info");
}

}  // namespace qv
