// Loading a Kawai style into the style buffer (template, reference style or the user's
// file, also across the Z1000 and the CP), and reading one as a conversion source.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/name_cleaning.h"
#include "convert/part_names.h"
#include "makers/common/save_flow.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_tables.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"
#include "model/memory_manager.h"
#include "model/part_reshape.h"
#include "model/track_channels.h"

namespace qv {

namespace {


// An empty path or one ending in a slash is refused before the file system is asked. The
// error_code overload makes a failed lookup answer false instead of throwing.
bool PathIsUsable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path.back() != '/' && std::filesystem::is_regular_file(path, ec);
}

// Only the name behind the last slash changes, "/styles/pop.e51" to "/styles/POP.E51"; an
// upper-cased folder could be another folder where case counts. The result is kept as the current
// name, while the disk is read with the untouched path.
std::string UpperFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return UpperAscii(path);
    return path.substr(0, slash + 1) + UpperAscii(path.substr(slash + 1));
}

std::string Extension(std::uint8_t model) { return model == kKawaiCpModel ? ".E51" : ".AL2"; }

// This is a view into FileBuffer, not a copy, so it must not outlive the next change of that
// buffer. The shorter of size and buffer wins, and a negative size gives an empty view.
std::span<const std::uint8_t> FileBytes(std::int32_t size) {
    const std::size_t n = std::min<std::size_t>(FileBuffer.size(), size < 0 ? 0 : static_cast<std::size_t>(size));
    return {FileBuffer.data(), n};
}

void RememberFolder(std::uint8_t model, const std::string& path) {
    if (model >= ModelPaths.size()) return;
    ModelPaths[model] = GetFolder(path);
    Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
}

// The message is built from globals: CurrentFileName and the freshly detected FileModel must both
// be set before the call.
void WrongFormat() {
    TellNotOfTheChosenModel(CurrentFileName, ModelName(FileModel));
}

// A file that cannot be read through is told with the file's own name on a line of its own
// (an empty one by TellIfFileIsEmpty).
void DamagedFile(const std::string& path) { ShowMessage(48, MessageTexts[201] + "|" + GetFileName(path)); }

// The name at 514 (Z1000) or 666 (CP) in 18 characters.
std::string StyleNameOf(std::span<const std::uint8_t> image, std::uint8_t model) {
    // The result has 18 characters for either model. A Z1000 name fills the first 12 and leaves 6
    // blanks, and an image that ends inside the name leaves the rest blank.
    std::string name(18, ' ');
    const std::size_t at = model == kKawaiCpModel ? kKawaiCpNameAt : kKawaiZ1000NameAt;
    const std::size_t width = model == kKawaiCpModel ? 18 : 12;
    for (std::size_t i = 0; i < width && at + i < image.size(); ++i) name[i] = static_cast<char>(image[at + i]);
    return name;
}

// The style buffer in the Kawai shape: 28 parts of 16 slots, two chord groups of 8 tracks,
// every track empty with fresh parameters.
void ShapeKawaiStyleBuffer() {
    // Slots are numbered chord group * TracksPerChord + track, so track 3 of group 1 is slot 11.
    // Both values must be in place before a part is read or saved.
    ChordGroups = 2;
    TracksPerChord = 8;
    // Dim takes the last indices, not the counts: 27 and 15 mean 28 parts of 16 slots. A buffer
    // that already has this shape is kept, which is why the headers are reset separately below.
    if (StyleHeaders.LastPart() != 27 || StyleHeaders.LastSlot() != 15) StyleHeaders.Dim(27, 15);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
}

// Roles count from 1: entry 0 and the entries behind the given parts stay kUnusedPart, so {4, 5}
// gives list[1] = 4 and list[2] = 5. There is no bounds check, so the parts must fit behind entry
// 0.
void FillRoles(PartRoleList& list, std::initializer_list<std::uint8_t> parts) {
    std::fill(list.begin(), list.end(), kUnusedPart);
    std::size_t k = 1;
    for (std::uint8_t p : parts) list[k++] = p;
}

}  // namespace

// The part numbers set here have to agree with KawaiPointerPosition, which gives the directory
// place of each part, and BuildKawaiFile walks these role lists to write the file.
void SetKawaiPartLayout(std::uint8_t model) {
    if (model == kKawaiCpModel) {
        DestinationPartCount = 12;
        // The counts stand in the order main, intro, fill, ending, and add up to the part count: 4
        // + 2 + 4 + 2 = 12 here, 6 + 1 + 6 + 1 = 14 for the Z1000. BuildKawaiFile takes entry 0 as
        // the number of both mains and fills.
        PartRoleCounts = {4, 2, 4, 2};
        FillRoles(MainParts, {0, 1, 2, 3});
        FillRoles(IntroParts, {4, 5});
        FillRoles(FillParts, {6, 7, 8, 9});
        FillRoles(EndingParts, {10, 11});
        StyleNameLength = 18;
        StyleNameRow = kKawaiCpNameAt;
    } else {
        DestinationPartCount = 14;
        PartRoleCounts = {6, 1, 6, 1};
        FillRoles(MainParts, {0, 1, 2, 3, 4, 5});
        FillRoles(IntroParts, {6});
        FillRoles(FillParts, {7, 8, 9, 10, 11, 12});
        FillRoles(EndingParts, {13});
        StyleNameLength = 12;
        StyleNameRow = kKawaiZ1000NameAt;
    }
}

// DestinationModel must be set first, since the name length, the long file name switch and the
// model list depend on it. LoadKawaiStyle calls this for a template load only, because it also
// empties the style buffer.
void PrepareKawaiDestination() {
    const bool cp = DestinationModel == kKawaiCpModel;
    SoundNameLength = cp ? 18 : 12;
    LoadKawaiRomSoundList(AppPath + "/init_kaw");
    ComposerParaTable.Resize(3, static_cast<int>(kKawaiHeaderTemplateBytes) + 1);
    LongFileNames = cp ? kTrue : kFalse;
    ShapeKawaiStyleBuffer();
    if (cp && KawaiHooks.ShowCpModels)
        KawaiHooks.ShowCpModels(std::vector<std::string>(kKawaiCpDevices.begin(), kKawaiCpDevices.end()), KawaiDeviceName);
    // The two tables run in parallel: kRoles[i] is the entry of TrackRoleChannels that takes
    // kKawaiTrackChannels[i], so entry 25 takes the second channel. Reordering one table means
    // reordering the other.
    constexpr std::array<int, 8> kRoles = {16, 25, 17, 18, 24, 19, 20, 21};
    for (std::size_t i = 0; i < kRoles.size(); ++i) TrackRoleChannels[static_cast<std::size_t>(kRoles[i])] = kKawaiTrackChannels[i];
}

// The path comes from one of three places: the template folder, the reference file or the file
// dialog. TemplateLoad is tested before ReferenceLoad, and all three then go through
// LoadKawaiStyleFile, except a missing template, which is built in memory.
std::int16_t LoadKawaiStyle() {
    if (TemplateLoad != 0) PrepareKawaiDestination();
    SetKawaiPartLayout(DestinationModel);
    LoadedModel = SourceModel;
    // The assignment goes back to part i on part i only when the source model changes, so one set
    // by the user survives loading another file of the same model.
    if (PreviousLoadedModel != SourceModel) {
        for (std::size_t i = 0; i <= DestinationPartCount && i < PartAssignment.size(); ++i)
            PartAssignment[i] = static_cast<std::uint8_t>(i);
        PreviousLoadedModel = SourceModel;
    }
    std::string extension = Extension(DestinationModel);
    // The dialog must offer the source's files when loading across models, while fileType starts
    // as the destination's extension.
    if (DestinationModel == kKawaiCpModel && SourceModel == kKawaiZ1000Model) extension = ".AL2";
    if (DestinationModel == kKawaiZ1000Model && SourceModel == kKawaiCpModel) extension = ".E51";

    std::string path;
    std::string fileType = Extension(DestinationModel);
    if (TemplateLoad != 0) {
        SourceModel = DestinationModel;
        const std::string name = DestinationModel == kKawaiCpModel ? "INIT_cp.e51" : "INIT_z1.al2";
        path = FindFileNoCase(AppPath + "/init_kaw", name);
        if (path.empty()) {
            // No template file: our own writer gives the same empty style.
            const std::vector<std::uint8_t> image = BuildEmptyKawaiTemplate(DestinationModel);
            LogError("Kawai template " + name + " not found; the built-in empty style is used");
            // No file is read on this way, so CurrentFileName, LastLoadedFile and LoadedFileType
            // keep their values. The path passed on serves for messages and for the current
            // folder.
            return LoadKawaiImage(image, AppPath + "/init_kaw/" + name);
        }
    } else if (ReferenceLoad) {
        // LoadKawaiImage compares the detected format with SourceModel, so this line makes it
        // refuse a reference style of any model but the destination's.
        SourceModel = DestinationModel;
        path = ReferenceFileToLoad;
    } else {
        if (SourceModel == DestinationModel) ShowStatus(190);
        std::string start = LoadDialogStart("*" + extension);
        std::string title = GetStatusText(CurrentPage);
        path = SelectFile(start, extension, title);
        // The type is cut or filled with blanks to exactly four characters, the width of ".E51"
        // and ".AL2".
        fileType = UpperAscii(GetExtension(path)).substr(0, 4);
        fileType.resize(4, ' ');
    }
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        return kFalse;
    }
    const std::int16_t loaded = LoadKawaiStyleFile(path);
    if (loaded != 0) LoadedFileType = fileType;
    return loaded;
}

std::int16_t LoadKawaiStyleFile(const std::string& path) {
    if (!PathIsUsable(path)) return kFalse;
    SetMousePointer(11);
    // The new name has to be set before the image is checked, because the wrong-format message
    // shows it. The old one is kept here so that a failure can put it back.
    const std::string keptFileName = CurrentFileName;
    CurrentFileName = UpperFileName(path);
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        CurrentFileName = keptFileName;
        TellIfFileIsEmpty(path);
        SetMousePointer(0);
        ShowStatus(-1);
        return kFalse;
    }
    FileSize = size;
    const std::string keptLastLoaded = LastLoadedFile;
    // A reference style is only borrowed from, so it does not become the last loaded file.
    if (!ReferenceLoad) LastLoadedFile = CurrentFileName;
    const std::int16_t loaded = LoadKawaiImage(FileBytes(size), path);
    // A refused file does not become the file the style in memory is saved to.
    if (loaded == 0) {
        CurrentFileName = keptFileName;
        LastLoadedFile = keptLastLoaded;
    }
    return loaded;
}

// Checks come first and leave the style alone: format, then header length. After that the old
// style is copied aside, the buffer is emptied and the parts are read; a part that fails brings
// the copy back through partReadError. The slot name, folder and style panel are touched only once
// every part has been read.
std::int16_t LoadKawaiImage(std::span<const std::uint8_t> image, const std::string& path) {
    const auto finish = [](std::int16_t result) {
        SetMousePointer(0);
        ShowStatus(-1);
        return result;
    };
    const auto loadError = [&] {
        DamagedFile(path);
        return finish(kFalse);
    };
    FileModel = DetectFileFormat(image);
    // A template skips this comparison; if its file is not a Kawai style, the IsKawaiModel test
    // below refuses it.
    if (TemplateLoad == 0 && FileModel != SourceModel) {
        WrongFormat();
        return finish(kFalse);
    }
    if (!IsKawaiModel(FileModel)) return loadError();
    const std::uint8_t fileModel = FileModel;
    // The whole header must be there before anything is taken from it.
    if (image.size() < static_cast<std::size_t>(KawaiTrackAreaStart(fileModel))) {
        LogError("Kawai file " + path + ": " + std::to_string(image.size()) + " bytes, shorter than its header");
        return loadError();
    }
    // A file that turns out damaged part way leaves the style in memory as it was: its
    // tracks, its header bytes, its name, and the tempo and meter the parts read so far set.
    const EventBuffer keptStyle = StyleData;
    const ByteTable2D keptComposer = ComposerParaTable;
    const std::string keptName = StyleName;
    const std::int16_t keptTempo = DestinationTempo;
    const TimeSignature keptSignature = DestinationTimeSignature;
    const std::int32_t keptBarTicks = BarTicks;
    const auto partReadError = [&] {
        StyleData = keptStyle;
        ComposerParaTable = keptComposer;
        StyleName = keptName;
        DestinationTempo = keptTempo;
        DestinationTimeSignature = keptSignature;
        BarTicks = keptBarTicks;
        return loadError();
    };
    StyleName = StyleNameOf(image, fileModel);
    if (fileModel == kKawaiZ1000Model && DestinationModel == kKawaiCpModel) StyleName = ShortenName(StyleName, 18, 12);

    ShowStatus(132);
    SetMousePointer(11);
    // The header bytes are kept only when file and destination share a model, because the two
    // models place name, tempo and track pointers differently. In a load across models the table
    // keeps what it had.
    if (fileModel == DestinationModel) {
        if (ComposerParaTable.Slots() < 3 || ComposerParaTable.Offsets() < static_cast<int>(kKawaiHeaderTemplateBytes))
            ComposerParaTable.Resize(3, static_cast<int>(kKawaiHeaderTemplateBytes) + 1);
        // A style slot beyond the table's rows falls back to row 0 instead of writing outside it.
        const int slot = CurrentStyleSlot < ComposerParaTable.Slots() ? CurrentStyleSlot : 0;
        for (std::size_t i = 0; i < kKawaiHeaderTemplateBytes; ++i)
            ComposerParaTable.At(slot, static_cast<long>(i)) = i < image.size() ? image[i] : 0;
    }

    ShapeKawaiStyleBuffer();
    SetKawaiPartLayout(DestinationModel);
    const KawaiReadContext context{image, fileModel, true};
    const std::uint8_t parts = KawaiPartCount(fileModel);
    // After the loop this is the number of the part that failed, or equals parts when all were
    // read. If part 5 returns 0 it stays 5, and the test below restores the old style.
    std::uint8_t read = 0;
    while (read < parts && ReadKawaiPart(context, read) != 0) ++read;

    // The parts were read under the file's numbers, but the layout is the destination's: the first
    // intro is part 6 on the Z1000 and part 4 on the CP. The rows run in table order, so a row
    // that overwrites a part must follow the rows that still read it.
    if (fileModel != DestinationModel && read == parts) {
        const auto& copies = fileModel == kKawaiCpModel ? kKawaiCpIntoZ1000 : kKawaiZ1000IntoCp;
        for (const KawaiPartCopy& copy : copies) CopyStylePart(copy.from, copy.to);
    }
    if (read < parts) return partReadError();

    if (!ReferenceLoad) Host().feedback->Beep();
    if (StyleSlotNames.size() <= CurrentStyleSlot) StyleSlotNames.resize(CurrentStyleSlot + 1u);
    StyleSlotNames[CurrentStyleSlot] = StyleName;
    // The style panel shows (and a save takes back) the destination's name from here.
    DestinationStyleName = TrimBlanks(StyleName);
    // Only a file the user chose sets the model's remembered folder; templates and reference
    // styles leave it as it was.
    if (TemplateLoad == 0 && !ReferenceLoad) RememberFolder(SourceModel, path);
    ResetCurrentDir(path);
    ShowStyleInfo();
    return finish(kTrue);
}

std::int16_t ImportKawaiStyle(std::uint8_t sourceModel) {
    std::string extension = Extension(sourceModel);
    const std::string prompt = ProgramTexts[138] + ModelName(sourceModel);
    ShowStatus(101, prompt);
    std::string start = GetModelPath(sourceModel, AppPath + "/*" + extension);
    std::string title = prompt;
    const std::string path = SelectFile(start, extension, title);
    return ImportKawaiStyleFile(sourceModel, path);
}

std::int16_t ImportKawaiStyleFile(std::uint8_t sourceModel, const std::string& path) {
    if (!PathIsUsable(path)) {
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    }
    SetMousePointer(11);
    CurrentFileName = UpperFileName(path);
    const std::int32_t size = LoadFileToMemory(path);
    FileSize = size;
    if (size <= 0) {
        TellIfFileIsEmpty(path);
        ShowStatus(-1);
        SetMousePointer(0);
        return kFalse;
    }
    const std::int16_t result = ImportKawaiImage(sourceModel, FileBytes(size));
    // ImportKawaiImage shows no message for a short header or an unreadable part, so it is given
    // here. FileModel, set during the call, tells such damage from a file of another model.
    if (result == 0) {
        // A file of another kind has had its message.
        if (FileModel == sourceModel) DamagedFile(path);
        return result;
    }
    RememberFolder(sourceModel, path);
    ResetCurrentDir(path);
    // The converter's Load imports; when it converts at once, the conversion's end is the
    // signal the user waits for.
    if (!StyleConverterWindow.mImmediateConvert) Host().feedback->Beep();
    return result;
}

// The import buffer is emptied before the format is checked, so a refused file leaves no tracks of
// the previous source behind. The style buffer is not written here, but StyleName is replaced.
std::int16_t ImportKawaiImage(std::uint8_t sourceModel, std::span<const std::uint8_t> image) {
    const auto finish = [](std::int16_t result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    // Two chord groups of (at least) eight tracks for every part of the file.
    const int parts = std::max<int>(SourcePartCount, KawaiPartCount(sourceModel));
    const int groups = std::max<int>(ImpChordGroups, 2);
    // Dim takes last indices, so passing counts leaves a spare part and a spare slot: 14 parts and
    // 2 groups with a stride of 8 give indices 0 to 14 and 0 to 16. The test must use the same
    // values, or the buffer would be laid out anew at each import.
    if (ImpHeaders.LastPart() != parts || ImpHeaders.LastSlot() != groups * ImpTrackStride) {
        ImpHeaders.Dim(parts, groups * ImpTrackStride);
    } else {
        // With the shape unchanged the headers are zeroed in place, so no track of the last import
        // shows through where the new file has none.
        std::fill(ImpHeaders.InOrder().begin(), ImpHeaders.InOrder().end(), ZeroTrackHeader());
    }
    ClearImpData();
    FileModel = DetectFileFormat(image);
    if (FileModel != sourceModel) {
        WrongFormat();
        return finish(kFalse);
    }
    if (image.size() < static_cast<std::size_t>(KawaiTrackAreaStart(sourceModel))) {
        LogError("Kawai file " + CurrentFileName + ": " + std::to_string(image.size()) + " bytes, shorter than its header");
        return finish(kFalse);
    }
    ShowStatus(101, ProgramTexts[38] + " " + GetFileName(CurrentFileName) + " ...");
    StyleName = StyleNameOf(image, sourceModel);

    const KawaiReadContext context{image, sourceModel, false};
    ImportInProgress = kTrue;
    for (std::uint8_t part = 0; part < KawaiPartCount(sourceModel); ++part) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(sourceModel, part) + " ...");
        Host().feedback->YieldEvents();
        const std::int16_t result = ReadKawaiPart(context, part);
        ImportInProgress = kFalse;
        // The first part that cannot be read ends the import. Unlike LoadKawaiImage, nothing is
        // put back, so on kFalse the caller must not convert from the buffer.
        if (result == 0) return finish(kFalse);
    }
    ImportInProgress = kFalse;
    return finish(kTrue);
}

}  // namespace qv
