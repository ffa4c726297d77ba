// A GEM WS2/WS400 file as the source of a conversion: the file is loaded into WorkBuffer, its
// styles are listed for the converter's source list, and one style at a time is read into the
// import buffer. WorkBuffer keeps the image afterwards: the drum mapping reads the user drum
// kit from it and the list's later choices read other styles from it.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_file_helpers.h"
#include "makers/gem/ws.h"
#include "model/memory_manager.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// The styles behind the entries of the last list.
std::vector<std::uint8_t> ListedStyles;

void PrepareImportShape(std::uint8_t tracksPerChord) {
    SourcePartCount = kWsParts;
    ImpChordGroups = 3;
    ImpTracksPerChord = tracksPerChord;
    if (ImpHeaders.LastPart() != SourcePartCount || ImpHeaders.LastSlot() != ImpChordGroups * ImpTrackStride)
        ImpHeaders.Dim(SourcePartCount, ImpChordGroups * ImpTrackStride);
    else
        std::fill(ImpHeaders.InOrder().begin(), ImpHeaders.InOrder().end(), ZeroTrackHeader());
    ClearImpData();
}

// Whether WorkBuffer still holds a WS file: another load may have used it since.
bool HoldsWsFile() { return WorkBuffer.size() >= 3 && FileSize > 0 && DetectFileFormat(WorkBuffer) == kGemWsModel; }

}  // namespace

std::vector<std::string> WsSourceEntries() {
    ListedStyles.clear();
    if (!HoldsWsFile()) return {};
    ListedStyles = ListWsStyles();
    const bool global = StyleConverterWindow.mWsShowGlobals && WsHasGlobalArea();
    std::vector<std::string> entries;
    for (const std::uint8_t s : ListedStyles) entries.push_back(WsStyleEntry(s, global));
    return entries;
}

std::int32_t WsStyleOfEntry(std::int32_t entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= ListedStyles.size()) return -1;
    return ListedStyles[static_cast<std::size_t>(entry)];
}

bool ImportWsStyle(std::uint8_t style) {
    if (style >= kWsStyles || !HoldsWsFile()) return false;
    // A first track that plays no drum kit moves the tracks one slot up (see the reader).
    std::uint8_t tracks = kWsTracks;
    if (WsHasGlobalArea()) {
        const std::size_t at = static_cast<std::size_t>(kWsStyleSettings) + 96u * style + 3;
        if (at >= static_cast<std::size_t>(FileSize) || at >= WorkBuffer.size()) return false;
        const std::uint8_t sound = WorkBuffer[at];
        if (sound != 31 && sound != 127) tracks = kWsTracks + 1;
    }
    PrepareImportShape(tracks);
    const bool global = StyleConverterWindow.mWsShowGlobals && WsHasGlobalArea();
    StyleName = std::string(16, ' ');
    StyleName = WsStyleName(style, global);
    StyleName.resize(16, ' ');
    bool read = true;
    ImportInProgress = kTrue;
    for (std::uint8_t part = 0; part < SourcePartCount && read; ++part) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(kGemWsModel, part) + " ...");
        Host().feedback->YieldEvents();
        read = ReadWsPart(part, style);
    }
    ImportInProgress = kFalse;
    return read;
}

bool ImportWsImage(const std::vector<std::uint8_t>& image, std::int32_t styleBase) {
    FileModel = DetectFileFormat(image);
    if (FileModel != kGemWsModel) return false;
    WorkBuffer = image;
    FileSize = static_cast<std::int32_t>(image.size());
    WsStyleBase = styleBase;
    const std::vector<std::string> entries = WsSourceEntries();
    // The first style the list shows: the file's style 0 may be empty.
    return !ListedStyles.empty() && ImportWsStyle(ListedStyles.front());
}

bool ImportWsStyleFile(const std::string& path) {
    const auto finish = [](bool result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    std::error_code ec;
    if (path.empty() || path.back() == '/' || !std::filesystem::is_regular_file(path, ec)) return finish(false);
    const std::int32_t size = LoadFileToMemory(path);
    if (size == 0) {
        SetMousePointer(0);
        TellIfFileIsEmpty(path);
    }
    if (size <= 0) return finish(false);
    const std::vector<std::uint8_t> image(FileBuffer.begin(),
                                          FileBuffer.begin() + std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size)));
    const std::uint8_t model = DetectFileFormat(image);
    if (model != kGemWsModel) {
        SetMousePointer(0);
        TellNotOfTheChosenModel(path, ModelName(model));
        return false;
    }
    SetMousePointer(11);
    CurrentFileName = path;
    if (!ImportWsImage(image, WsStyleBaseOf(path))) {
        LogError("GEM WS file " + path + " cannot be read");
        ShowMessage(48, MessageTexts[201] + "|" + GetFileName(path));
        return finish(false);
    }
    if (kGemWsModel < ModelPaths.size()) {
        ModelPaths[kGemWsModel] = GetFolder(path);
        Host().settings->Save(AppSettingsName, "Path", ModelName(kGemWsModel), ModelPaths[kGemWsModel]);
    }
    if (!StyleConverterWindow.mImmediateConvert) Host().feedback->Beep();
    return finish(true);
}

}  // namespace qv
