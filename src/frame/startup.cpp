/*
 * Runs one long sequence whose steps hand their results on through shared globals. The language is
 * settled first because it picks the text files, then the stored model, then the tables, menus,
 * picture and labels that depend on that model. The main window is reached through hooks, so this
 * code needs none of its types. TemplateLoad stays true from the first steps to nearly the last,
 * and the main window passes it to its resize clock. Buffers are created in the first run and kept
 * by later ones.
 */
#include "frame/startup.h"

#include "common/status_line.h"

#include <algorithm>

#include "common/app_paths.h"
#include "common/bytes.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/model_captions.h"
#include "common/text_helpers.h"
#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "state/converter_state.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/main_window_layout.h"
#include "frame/menu_file.h"
#include "frame/menu_state.h"
#include "frame/model_names.h"
#include "frame/model_table.h"
#include "frame/refmap_autoload.h"
#include "frame/settings_store.h"
#include "frame/sound_lists.h"
#include "makers/korg/korg.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

constexpr int kHourglass = 11;
constexpr int kNormalPointer = 0;
constexpr int kSoundGroupStartSlots = 21;       // entries 0 to 20
constexpr std::size_t kInitialEvents = 11;      // events 0 to 10
constexpr std::size_t kInitialBytes = 11;       // bytes 0 to 10
constexpr std::size_t kConversionTableBytes = 21;
constexpr int kImportTrackSlots = 25;           // track slots 0 to 24

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string SystemFile(const char* name) { return AppPath + "/system/" + name; }

// Settles LanguageName in three steps: the stored setting, then SelectLanguage when the setting is
// empty, then English when the name is still empty.
void ChooseLanguage() {
    LanguageName = GetSetting("Common", "Language");
    if (LanguageName.empty()) SelectLanguage(LanguageName);
    if (LanguageName.empty()) LanguageName = "English";
    HelpFolder = HelpFolderFor(LanguageName);
    // The alert file stands for the whole language: without it the run falls back to English, and
    // the help folder has to be worked out again for the new name.
    if (FindLanguageFile(LanguageFilePath("alert")).empty()) {
        LanguageName = "English";
        HelpFolder = HelpFolderFor(LanguageName);
    }
    // The toolkit is told last, so it gets the name left after the fallback and not the one first
    // asked for.
    if (LanguageChange.setToolkitLanguage) LanguageChange.setToolkitLanguage(LanguageName);
}

// Small screens stay small for the rest of the run, whatever the screen does later.
void CheckScreenWidth() {
    if (!Hooks().ScreenWidthPixels) {
        ReportMissingHook("ScreenWidthPixels");
        return;
    }
    if (Hooks().ScreenWidthPixels() < kSmallScreenWidthPixels) SmallScreen = kTrue;
}

// An empty setting keeps the name already in memory. Either way the name is fitted to the model,
// so a stored "i40" becomes "i1 - i3" when the destination is 11.
void ReadKorgDeviceName() {
    if (DestinationModel != 11 && DestinationModel != 12) return;
    const std::string stored = GetSetting("Common", "KorgDeviceName");
    if (!stored.empty()) KorgDeviceName = stored;
    KorgDeviceName = FitKorgDeviceName(DestinationModel, KorgDeviceName);
}

// The event buffers, the save buffer and the conversion tables at their first sizes.
void CreateBuffers() {
    SongHeaders.Dim(0, SongTrackCount - 1);
    SongEvents.assign(kInitialEvents, MidiEvent{});
    ClearSongData();
    ImpHeaders.Dim(0, kImportTrackSlots - 1);
    ImpEvents.assign(kInitialEvents, MidiEvent{});
    ClearImpData();
    TmpHeaders.Dim(0, kImportTrackSlots - 1);
    TmpEvents.assign(kInitialEvents, MidiEvent{});
    ClearTmpData();
    SaveBuffer.assign(kInitialBytes, 0);
    StyleEvents.assign(kInitialEvents, MidiEvent{});
    WkToGsPrgs.assign(kConversionTableBytes, 0);
    Wx2ToGsPrgs.assign(kConversionTableBytes, 0);
    ReplaceKawaiGm2Gs.assign(kConversionTableBytes, 0);
    GsToKn3000Prgs.assign(kConversionTableBytes, 0);
    // InitProgram tests this flag, so a second start-up in the same run does not shrink the
    // buffers back to their first sizes.
    BuffersAllocated = kTrue;
}

// The destination maker's empty template becomes the style in memory. Without a module
// for the maker nothing can load it: the style in memory is emptied instead, so no style
// of the previous model stays behind in the new model's buffer.
void LoadTemplate() {
    const MakerId maker = StyleStepMakerOf(DestinationModel);
    // Set beforehand because the branch that clears the style counts as success; only a LoadStyle
    // that returns false turns it off.
    TemplateLoaded = true;
    if (maker == MakerId::None || !HasModule(maker)) ClearStyleData();
    else TemplateLoaded = LoadStyle();
}

}  // namespace

bool TemplateLoaded = true;

void ResetPartRoleLists() {
    FillBytes(MainParts, kUnusedPart);
    FillBytes(IntroParts, kUnusedPart);
    FillBytes(FillParts, kUnusedPart);
    FillBytes(EndingParts, kUnusedPart);
}

void ResetSoundGroupStarts() { SoundGroupStarts.assign(kSoundGroupStartSlots, 0); }

std::uint8_t DestinationModelFromSetting(const std::string& stored) {
    std::uint8_t model = 5;
    // The smaller of the two counts bounds the search, so a ModelNames list shorter than
    // ModelCount is not read past its end.
    const int names = std::min<int>(ModelCount, static_cast<int>(ModelNames.size()));
    for (int i = 0; i < names; ++i) {
        if (ModelNames[static_cast<std::size_t>(i)] == stored) {
            model = static_cast<std::uint8_t>(i);
            break;
        }
    }
    // An empty setting can match an unnamed entry in the loop above. Say entry 7 is empty: ""
    // gives model 7, and this test turns it into 5.
    if (model >= ModelNames.size() || ModelNames[model].empty()) model = 5;
    return model;
}

// The short names are compared whole and the longer ones searched for. For model 12, "i3" becomes
// "i30", but another name that merely contains "i3" is kept unless "ix300" is in it.
std::string FitKorgDeviceName(int model, const std::string& deviceName) {
    if (model == 11 && (Contains(deviceName, "i40") || deviceName == "i30")) return "i1 - i3";
    if (model == 12 && (Contains(deviceName, "ix300") || deviceName == "i3")) return "i30";
    return deviceName;
}

std::string MakerWordOf(std::uint8_t model) {
    const std::string name = model < ModelNames.size() ? ModelNames[model] : std::string();
    const std::size_t blank = name.find(' ');
    // The blank stays on the word: "Yamaha PSR" gives "Yamaha " with its trailing blank. A name
    // without a blank, or a model beyond the list, gives an empty string.
    return blank == std::string::npos ? std::string() : name.substr(0, blank + 1);
}

// Reads ProgramTexts, so the language's texts must be loaded first. A model outside the list ends
// in ": " with nothing after it.
std::string ModeLabelCaption(int model) {
    const std::string& mode = ProgramTexts[109];
    switch (model) {
    case 33: return mode + ": Yamaha " + SffDeviceModel;
    case 11:
    case 12: return mode + ": Korg " + KorgDeviceName;
    case 38: return mode + ": Kawai " + KawaiDeviceName;
    default:
        return mode + ": " + (model >= 0 && static_cast<std::size_t>(model) < ModelNames.size()
                                  ? ModelNames[static_cast<std::size_t>(model)]
                                  : std::string());
    }
}

// The two 21s are unrelated: model 21 gets 16 points, other models get 21 points.
int ModeLabelPointSize(int model) { return model == 21 ? 16 : 21; }

StylePanelStartLayout StylePanelLayoutFor(int model) {
    StylePanelStartLayout layout;
    // Models not listed here leave the caption empty, which keeps the text the label already has.
    if (model == 33 || model == 11 || model == 12 || model == 22) layout.cmbLabelCaption = StylePanelListCaption(model);
    return layout;
}

std::string StylePanelListCaption(int model) { return model == 22 ? std::string("Version") : ProgramTexts[108]; }

void InitProgram() {
    VersionText = kProgramVersion;
    TemplateLoad = kTrue;
    CallHook(Hooks().CloseModuleWindows, "CloseModuleWindows");

    AppPath = FindProgramFolder();
    // A provisional model for the steps that run before the names and the stored setting are read.
    DestinationModel = 5;
    AppSettingsName = "Quintaverde 2000";
    CallHook(Hooks().SetApplicationTitle, "SetApplicationTitle", AppSettingsName);
    // The main window's load hides the style panel while it places it.
    CallHook(Hooks().MainWindowLoad, "MainWindowLoad");
    // SystemFile adds its own slash, so a trailing one is dropped to avoid "//system/" in the
    // paths.
    if (!AppPath.empty() && AppPath.back() == '/') AppPath.pop_back();

    // The names must be in place before the stored "VersionId" is looked up among them further
    // down.
    InitModelNames();
    ChooseLanguage();
    SetMousePointer(kHourglass);
    LoadProgramTexts(LanguageFilePath("progtext"));
    LoadMessageTexts(LanguageFilePath("alert"));
    LoadOasSoundNames(SystemFile("wersioas.snd"));
    LoadGsDrumNames(SystemFile("gsdrums.txt"));
    LoadSd1LiveSounds(SystemFile("sd1_live.txt"));

    DestinationModel = DestinationModelFromSetting(GetSetting("Common", "VersionId"));
    CheckScreenWidth();
    InitModelTables();
    SourceModel = DestinationModel;
    LoadMenuTexts(LanguageFilePath("menu"));
    LoadGsSoundNames(SystemFile("gs_name.snd"));
    // One slot more than ModelCount makes ModelCount itself a valid index. The assignment also
    // empties paths left by an earlier run.
    ModelPaths.assign(static_cast<std::size_t>(ModelCount) + 1, std::string());
    ReadKorgDeviceName();
    LoadOptionSettings();
    // The options reader takes the stored device name again; a name of the other i-series
    // must not come back with it.
    if (DestinationModel == 11 || DestinationModel == 12)
        KorgDeviceName = FitKorgDeviceName(DestinationModel, KorgDeviceName);

    LoadModelPicture(DestinationModel);
    SetMenuForPage("MainPage");
    ResetPartRoleLists();
    AutoLoadReferenceMap(DestinationModel);
    ResetSoundGroupStarts();
    std::string makerWord = MakerWordOf(DestinationModel);
    AdaptTextsToModel(makerWord);
    LoadPathSettings();
    // Comes after the texts are loaded and the Korg name is fitted, since the caption uses both.
    // The main window's handler also captions the module bar and the style panel in the loaded
    // language.
    CallHook(Hooks().SetModeLabel, "SetModeLabel", ModeLabelCaption(DestinationModel),
             ModeLabelPointSize(DestinationModel));

    if (BuffersAllocated == kFalse) CreateBuffers();
    LoadWs2SoundTables(SystemFile("ws2sound.snd"));
    StyleConverterWindow.mGraphicAssign = true;
    CallHook(Hooks().SetUpStylePanel, "SetUpStylePanel", StylePanelLayoutFor(DestinationModel));
    ShowMenuTitles(true);

    // Follows CreateBuffers, so StyleEvents already has its first size when the style is loaded or
    // cleared.
    LoadTemplate();
    const int lastGroup = CountElements(SoundGroupNames);
    // lastGroup is used as a last index, so 4 gives 5 positions and -1 gives none; the lower bound
    // of 0 keeps a smaller value from turning into a huge size.
    SoundGroupPositions.assign(static_cast<std::size_t>(std::max(0, lastGroup + 1)), 0);
    UpdateMenuChecks();
    SetMousePointer(kNormalPointer);
    StsPartsInitialised = kFalse;
    TemplateLoad = kFalse;
    // The last list's "Loading ..." text would otherwise stand until the next job.
    ShowStatus(-1);
}

void InstallStartup() { Hooks().InitProgram = [] { InitProgram(); }; }

}  // namespace qv
