// Loading a KN file set (or the destination's empty template set) into the KN memory image:
// the composer file first, then its companions found beside it.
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
#include "makers/technics/kn_autovar.h"
#include "makers/technics/kn_sound_record.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "state/converter_state.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path.back() != '/' && std::filesystem::is_regular_file(path, ec);
}

// The file beside `path` with the same stem and another extension, found without regard to
// case; the plain name when there is none (it then does not exist).
std::string Companion(const std::string& path, const std::string& extension) {
    std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    name += TrimBlanks(extension);
    const std::string folder = GetFolder(path);
    const std::string found = FindFileNoCase(folder.empty() ? "." : folder, name);
    return found.empty() ? (folder.empty() ? name : folder + "/" + name) : found;
}

std::string MissingFileText(const std::string& extension) {
    if (extension == ".LSW") return "Panel Memory File '.LSW ";
    if (extension == ".TM") return "Sound Memory File '.TM ";
    return "Sequencer File '" + extension + " ";
}

// A folder of the user's: one that exists outside the program folder (the template sets of
// the program folder are read at every start and are no place the user keeps sets).
bool IsUserFolder(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec)) return false;
    const std::string folder = std::filesystem::weakly_canonical(path, ec).generic_string();
    const std::string program = std::filesystem::weakly_canonical(AppPath.empty() ? "." : AppPath, ec).generic_string();
    return !(folder == program || (folder.size() > program.size() && folder.compare(0, program.size(), program) == 0 &&
                                   folder[program.size()] == '/'));
}

// Where the load dialog opens: the folder of the model's last loaded set; else the folder
// where the destination's last set was saved; else the user's own folder of the model; else
// the program's rule for a dialog with nothing remembered.
std::string KnLoadStart(const std::string& extension) {
    const std::string pattern = "*" + extension;
    if (SourceModel < ModelPaths.size() && IsUserFolder(ModelPaths[SourceModel])) return GetModelPath(SourceModel, std::string()) + pattern;
    const auto saveSlot = static_cast<std::uint8_t>(ModelCount);
    if (saveSlot < ModelPaths.size() && IsUserFolder(ModelPaths[saveSlot])) return GetModelPath(saveSlot, std::string()) + pattern;
    const std::string own = UserSaveFolder(SourceModel);
    if (IsUserFolder(own)) return own + "/" + pattern;
    return AppPath + "/" + pattern;
}

void MissingFile(const std::string& extension) { ShowMessage(48, MissingFileText(extension) + MessageTexts[1]); }

// Shapes the image and the style buffer for the destination (template mode).
void PrepareKnImage() {
    ComposerParaTable.Resize(kKnComposerColumns, kKnComposerRows);
    PanelMemoryImage.assign(kKnPanelImageLast + 1, 0);
    SongHeaderMemory.assign(kKnSongHeaderLast + 1, 0);
    SoundMemoryBuffer.assign(kKnSoundMemoryLast + 1, 0);
    ChordGroups = 3;
    TracksPerChord = 5;
    StyleHeaders.Dim(96, ChordGroups * TracksPerChord - 1);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    InitProgramMemory();
    ResetKnSequencerState();
    LongFileNames = kFalse;
}

// Step 15: the song track codes into the first song header, kept as the empty song header.
void PrepareEmptySongHeader() {
    if (SongHeaderMemory.size() < kKnSongBlockBytes) SongHeaderMemory.assign(kKnSongHeaderLast + 1, 0);
    if (DestinationModel == kKn1000) {
        for (std::size_t i = 0; i < 8; ++i) SongHeaderMemory[32 + i] = static_cast<std::uint8_t>(KnSongTrackCodesKn1000[i]);
    } else {
        for (std::size_t i = 0; i < 16; ++i) {
            SongHeaderMemory[32 + i] = static_cast<std::uint8_t>(KnSongTrackCodes[i]);
            SongHeaderMemory[48 + i] = static_cast<std::uint8_t>(i);
        }
    }
    std::copy_n(SongHeaderMemory.begin(), kKnSongBlockBytes, EmptySongHeader.begin());
    // The destination's own song block: the pattern of converted song headers.
    std::copy_n(SongHeaderMemory.begin(), kKnSongBlockBytes, SongHeaderCopy.begin());
    std::copy_n(SongHeaderMemory.begin(), kKnSongBlockBytes, DestinationSongHeader.begin());
}

// A companion kind: read when its reader exists; a missing file of another model is reported.
std::int16_t LoadCompanion(const std::string& extension, bool report) {
    if (!KnReaderBuilt(extension)) return 0;
    std::string ext = extension;
    const std::int16_t result = LoadTechnicsFile(ext, true);
    if (result == 0 && report && FileModel != DestinationModel) MissingFile(extension);
    return result;
}

}  // namespace

void RefuseDamagedKnFile(const std::string& what) {
    LogError("Load " + CurrentFileName + ": " + what);
    ShowMessage(48, MessageTexts[201] + "|" + GetFileName(CurrentFileName));
}

bool KnReaderBuilt(const std::string& extension) {
    const std::string kind = TrimBlanks(extension);
    if (kind == ".TM") return KnSoundMemoryReadable(FileModel, DestinationModel);
    if (kind == ".LSW" || kind == ".PMT") return true;
    return kind == ".CMP" || kind == ".MSP" || kind == ".PAD" || kind == ".SQF" || kind == ".SQT" || kind == ".SEQ";
}

void SetKnDestinationLimits(std::uint8_t model) {
    const auto row = std::find_if(kKnDestinations.begin(), kKnDestinations.end(),
                                  [model](const KnDestinationRow& r) { return r.model == model; });
    if (row == kKnDestinations.end()) return;
    DestinationPartCount = 10;
    for (std::size_t i = 0; i < row->mains.size(); ++i)
        if (row->mains[i] != 99) MainParts[1 + i] = row->mains[i];
    IntroParts[1] = row->intros[0];
    IntroParts[2] = row->intros[1];
    FillParts[1] = row->fills[0];
    FillParts[2] = row->fills[1];
    EndingParts[1] = row->endings[0];
    EndingParts[2] = row->endings[1];
    PartRoleCounts = row->roleCounts;
    StyleNameLength = row->styleNameLength;
    UserSoundCount = row->userSoundCount;
    KnComposersPerSlot = row->composersPerSlot;
    if (row->styleProgramCount != 0) KnStyleProgramCount = row->styleProgramCount;
    KnPanelCount = row->panelCount;
    KnSoundRecordSize = row->soundRecordSize;
}

void FixKnExpandEntries(std::vector<std::uint8_t>& image, std::size_t at) {
    if (at + 12 * 21 > image.size()) return;
    int sum = 0;
    int count = 0;
    for (int e = 16; e <= 20; ++e) {
        std::uint8_t* entry = &image[at + 12 * static_cast<std::size_t>(e)];
        entry[4] = static_cast<std::uint8_t>(entry[4] & ~0x08);
        if (entry[3] >= 20) sum += entry[3], ++count;
    }
    bool first = true;
    for (int e = 16; e <= 20; ++e) {
        std::uint8_t* entry = &image[at + 12 * static_cast<std::size_t>(e)];
        entry[4] = static_cast<std::uint8_t>(entry[4] & ~0x08);
        if (entry[3] >= 20) continue;
        if (first && sum == 0) sum = 100, count = 1;
        first = false;
        entry[3] = static_cast<std::uint8_t>(sum / count);
    }
}

void RunKnExpandFixup() {
    FixKnExpandEntries(PanelMemoryImage, 32);
    FixKnExpandEntries(SongHeaderMemory, 288);
    for (std::size_t k = 0; k < 8; ++k) FixKnExpandEntries(PanelMemoryImage, 1088 + 336 * k);
}

std::int16_t LoadTechnicsFile(std::string& extension, bool companion) {
    const bool templateMode = TemplateLoad != 0;
    std::string path;
    if (extension == ".CMP" && templateMode) {
        const std::string folder = AppPath + "/inittech";
        const std::string name = KnTemplateStem(DestinationModel) + ".CMP";
        path = FindFileNoCase(folder, name);
        if (path.empty()) path = folder + "/" + name;
        SourceModel = DestinationModel;
    } else if (ReferenceLoad) {
        path = Companion(ReferenceFileToLoad, extension);
        SourceModel = DestinationModel;
    } else if (companion) {
        path = Companion(CurrentFileName, extension);
    } else {
        if (SourceModel == DestinationModel) ShowStatus(190);
        std::string title = GetStatusText(CurrentPage);
        std::string start = KnLoadStart(extension);
        std::string pattern = extension;
        const bool composerAsked = extension == ".CMP";
        path = SelectFile(start, pattern, title);
        std::string chosen = UpperAscii(GetExtension(path));
        chosen.resize(4, ' ');
        extension = chosen.substr(0, 4);
        // A file chosen in the dialog is read by the reader of its own kind.
        extension = TrimBlanks(extension);
        if (IsFile(path) && (extension == ".SQT" || extension == ".SQF" || extension == ".SEQ"))
            FileModel = extension == ".SQT" ? kKn5000 : SourceModel;
        // Another file of a set chosen where its composer is asked for: the set is read from
        // its composer file, which carries the parts; a set without one is refused.
        if (composerAsked && IsFile(path) && extension != ".CMP") {
            const std::string composer = Companion(path, ".CMP");
            if (!IsFile(composer)) {
                LogError("LoadTechnicsFile: " + path + " chosen, and its set has no composer file " + composer);
                ShowMessage(48, "Error while loading " + GetFileName(path) + "|The parts of a Technics set are in its composer file.|Choose the file " + GetFileName(composer) + ".");
                ShowStatus(-1);
                return 0;
            }
            path = composer;
            extension = ".CMP";
        }
    }
    if (!IsFile(path)) {
        ShowStatus(-1);
        return 0;
    }
    SetMousePointer(11);
    // A refused file does not become the file the style in memory is saved to.
    const std::string keptFileName = CurrentFileName;
    // The file name keeps its case: the folder and the name are those on disk.
    CurrentFileName = path;
    const std::int32_t size = LoadFileToMemory(path);
    if (size <= 0) {
        // The file reader reports what it could not read; an empty file it reads well.
        if (!companion) {
            TellIfFileIsEmpty(path);
            CurrentFileName = keptFileName;
        }
        return 0;
    }
    FileSize = size;

    std::int16_t result = 0;
    if (extension == ".CMP") {
        result = LoadComposer() ? kTrue : kFalse;
        if (!ReferenceLoad) LastLoadedFile = CurrentFileName;
    } else if (extension == ".TM") {
        result = LoadSoundMemory();
    } else if (extension == ".LSW" || extension == ".PMT") {
        result = LoadPanelMemory(extension) ? kTrue : kFalse;
    } else if (extension == ".MSP" || extension == ".PAD") {
        result = LoadStylePrograms() ? kTrue : kFalse;
    } else if (extension == ".SQF" || extension == ".SQT") {
        result = LoadSequencerHeaders(extension) ? kTrue : kFalse;
    } else if (extension == ".SEQ") {
        result = LoadSequenceData(extension) ? kTrue : kFalse;
    }
    LoadedFileType = extension;
    if (result == 0) {
        if (!companion) CurrentFileName = keptFileName;
        return 0;
    }

    ConvertedFromOtherMaker = false;
    std::string name = GetFileName(CurrentFileName, true);
    if (name.size() >= 2 && name[0] >= '0' && name[0] <= '9' && name[1] >= '0' && name[1] <= '9') {
        KnFileSetNumber = static_cast<std::int16_t>((name[0] - '0') * 10 + (name[1] - '0'));
        name.erase(0, 2);
    } else {
        // A name without the set number keeps its whole name; the writers then use none.
        KnFileSetNumber = -1;
    }
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    StyleSlotNames[0] = name;
    // The folder of a set the user loaded is remembered for the next load; the template set
    // read at every start lies in the program folder and leaves the remembered folder as it is.
    if (!templateMode && SourceModel < ModelPaths.size()) {
        ModelPaths[SourceModel] = GetFolder(CurrentFileName);
        if (SourceModel < ModelNames.size())
            Host().settings->Save(AppSettingsName, "Path", ModelNames[SourceModel], ModelPaths[SourceModel]);
    }
    ShowStyleInfo();
    return result;
}

bool LoadTechnicsFiles() {
    const bool templateMode = TemplateLoad != 0;
    const std::uint8_t d = DestinationModel;
    if (templateMode) {
        LoadTechnicsRomSoundList(AppPath + "/inittech");
        PrepareKnImage();
        LoadDefaultSoundRecord(AppPath + "/inittech/left.snd");
    }
    KnSongTrackCodes = {0, 2, 1, 11, 8, 9, 10, 3, 4, 5, 6, 7, 17, 18, 19, 12};
    KnSongTrackCodesKn1000 = {0, 1, 11, 8, 9, 10, 12, 15};
    SetKnDestinationLimits(d);
    LoadedModel = SourceModel;
    if (SourceModel != PreviousLoadedModel) {
        for (std::size_t i = 0; i <= 9; ++i) PartAssignment[i] = static_cast<std::uint8_t>(i);
        PreviousLoadedModel = SourceModel;
    }
    KnPartResortPending = kFalse;
    KnClearEmptyPartsPending = kFalse;
    KnMemorySoundFlag = kFalse;
    KnPitchBendRange = 2;
    SongGmMode = kFalse;

    // The composer file decides: without it nothing else of the set is read.
    std::string cmp = ".CMP";
    const std::uint8_t previousFileModel = FileModel;
    if (LoadTechnicsFile(cmp, false) != kTrue) {
        // What an earlier file left in FileBuffer is not taken for this one.
        FileModel = previousFileModel;
        return false;
    }
    if (CurrentPage == 2) StyleConverterWindow.mLastPlayIndex = -1;
    if (templateMode) {
        const std::size_t g = static_cast<std::size_t>(d == kKn5000 ? 16 : 14);
        if (g < SoundGroupStarts.size()) {
            for (int i = 0; i < UserSoundCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(SoundGroupStarts[g]) + static_cast<std::size_t>(i);
                if (at < SoundList.size()) SoundList[at] = std::to_string(128 + i) + "-000 " + std::string(16, ' ');
            }
        }
    }
    const std::uint8_t f = FileModel;
    if (f > kKn1000 && d == kKn1000) {
        KnEarlySequencerLoad = kTrue;
        SequencerPreRead = kTrue;
        LoadCompanion(f >= kKn5000 ? ".SQT" : ".SQF", false);
        SequencerPreRead = kFalse;
        KnEarlySequencerLoad = kFalse;
    }
    KnPmtLoaded = kFalse;
    KnPanelMode4 = kFalse;
    if (f == kKn5000) LoadCompanion(".PMT", false);
    LoadCompanion(".LSW", true);
    // The panel memory of a KN1000 tells the bend range: the composers' bends are widened
    // only once it is read.
    ScaleKnPitchBends(StyleEvents, KnPitchBendRange);
    LoadCompanion(".TM", true);
    bool sequenceData = true;
    if (f == kKn5000) {
        LoadCompanion(".SQT", true);
    } else if (f > kKn800) {
        if (KnReaderBuilt(".SQF") && LoadCompanion(".SQF", !templateMode) == 0 && !templateMode) sequenceData = false;
    }
    if (sequenceData) {
        if (templateMode) PrepareEmptySongHeader();
        if (f < kKn5000) LoadCompanion(".SEQ", true);
    }
    if (LoadCompanion(f > kKn2000 ? ".MSP" : ".PAD", false) != 0) {
        KnStyleProgramsLoaded = kTrue;
        ScaleKnPitchBends(ProgramEvents, KnPitchBendRange);
    }

    if (f != d) {
        if (f < kKn2000 && d >= kKn2000 && (KnComposerLayout[0] == 1 || KnPartResortPending != 0) &&
            SequenceDataLength <= 1024)
            ResortKnParts();
        if (KnClearEmptyPartsPending != 0) {
            ClearMissingKnParts();
            if (SequenceDataLength == 1024) ShowMessage(48, MessageTexts[135]);
        }
        if (CurrentPage == 2) {
            StyleName = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
            if (TechnicsHooks.ShowConverterNamesAndTempo) TechnicsHooks.ShowConverterNamesAndTempo(StyleName, DestinationTempo);
            if (f > kKn2000 && (d == kKn1000 || d == kKn2000) && AutoVari != 0) {
                // Repeated composers of a newer set become the variations of the older keyboard.
                CopyKnComposer(2, 4);
                CopyKnComposer(3, 5);
                CombineKnComposers(0);
                if (d == kKn2000) {
                    CopyKnComposer(12, 14);
                    CopyKnComposer(13, 15);
                    CombineKnComposers(1);
                }
            } else if (KnMkbFile || KnMkaFile) {
                CombineKnComposers(0);
            }
            PartNamesOption = kTrue;
            if (TechnicsHooks.UpdateDestination) TechnicsHooks.UpdateDestination(d);
        }
    }
    // The style in memory is the set loaded: it is named as the window shows it, so that the
    // export of its parts writes that name and not one a conversion before it left.
    if (!templateMode) StyleName = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    if (KnExpandFixupPending != 0) {
        RunKnExpandFixup();
        KnExpandFixupPending = kFalse;
    }
    ResetCurrentDir(CurrentFileName);
    ShowStatus(-1);
    SetMousePointer(0);
    if (!ReferenceLoad) Host().feedback->Beep();
    return true;
}

}  // namespace qv
