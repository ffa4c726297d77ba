#include "frame/commands.h"
#include "common/text_helpers.h"

#include "model/style_fingerprint.h"

#include "common/strings.h"

#include <array>
#include <cctype>
#include <charconv>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "frame/bank_slot_work.h"
#include "state/korg_state.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/menu_state.h"
#include "frame/quit.h"
#include "frame/startup.h"
#include "makers/korg/pa80_exchange.h"
#include "common/app_paths.h"
#include <filesystem>
#include <system_error>

namespace qv {
namespace {

constexpr std::int16_t kAnswerYes = 6;
constexpr std::int16_t kAnswerCancel = 2;
constexpr int kIconQuestion = 32;
constexpr int kIconInformation = 64;
constexpr int kButtonsYesNo = 4;
constexpr int kButtonsYesNoCancel = 3;

// The status line of the save that the last unsaved-changes question's Yes made; empty when
// it made none.
std::string savedByQuestion;

void LogUnknownKey(const std::string& key) { LogError(std::string(kUnknownMenuKeyText) + key + "'"); }


// A step of the File dispatcher: a failing step is dropped and the next one runs.
template <typename Step>
void Guarded(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

void StoreSetting(const std::string& section, const std::string& key, const std::string& value) {
    Host().settings->Save(AppSettingsName, section, key, value);
}

void StoreFlag(std::string_view key, std::int16_t flag) {
    StoreSetting("Options", std::string(key), flag != 0 ? "True" : "False");
}

constexpr std::array<NotYetBuiltKey, 2> kNotYetBuiltKeys = {{
    {"help", "the help viewer"},
    {"give_message", "the message switch, which no window reads yet"},
}};

// A key whose subsystem is not built: the user is told, and the log keeps a line.
bool ServedAsNotYetBuilt(const std::string& key) {
    const NotYetBuiltKey* row = FindNotYetBuiltKey(key);
    if (row == nullptr) return false;
    LogError(NotYetBuiltLogLine(*row));
    ShowMessage(kIconInformation, NotYetBuiltMessage(*row));
    return true;
}

// "play_dev" and "play_gm": how playback maps sounds and drums, the same switch as the
// MIDI settings window's option buttons.
void SwitchDeviceMap(std::uint8_t map) {
    if (DeviceMap != map) {
        DeviceMap = map;
        PlayFileName.clear();   // the next play renders with the new mapping
    }
    StoreSetting("Options", "devicemap", map == 1 ? "True" : "False");
    UpdateMenuChecks();
}

std::int16_t Invert(std::int16_t flag) { return flag != 0 ? kFalse : kTrue; }

std::int16_t AskYesNo(int messageNo, bool yesIsDefault) {
    return ShowMessage(kIconQuestion, MessageTexts[static_cast<std::size_t>(messageNo)], yesIsDefault ? 1 : 2,
                       kButtonsYesNo);
}

// How an option key switches its flag.
enum class OptionRule {
    Plain,          // invert, refresh the check marks, store
    AskBeforeOn,    // "auto_vari": switching on asks message 151 first
    AskYesNo,       // "needed_only": the answer to message 120 sets the flag
    Compressed,     // "compressed": per destination maker, never stored
    ExcludesPartner // switching on switches the partner off first
};

struct OptionKey {
    std::string_view key;
    std::int16_t* flag;
    std::string_view storeKey;
    OptionRule rule;
    std::int16_t* partner = nullptr;
    std::string_view partnerKey = {};
    // Start-up reads these four flags under keys without underscores: the flag is stored
    // there as well, or the choice would be lost at the next start.
    std::string_view startUpKey = {};
};

const std::array<OptionKey, 24>& OptionKeys() {
    static const std::array<OptionKey, 24> keys = {{
        {"mark_file_name", &MarkFileName, "mark_file_name", OptionRule::Plain, nullptr, {}, "markfilename"},
        {"roland_bass_up", &RolandBassUp, "roland_bass_up", OptionRule::Plain, nullptr, {}, "rolandbassup"},
        {"rol_int_end", &RolIntEnd, "rol_int_end", OptionRule::Plain, nullptr, {}, "rolintend"},
        {"i3_logic", &I3Logic, "i3_logic", OptionRule::Plain, nullptr, {}, "i3logic"},
        {"auto_vari_a_b", &AutoVariAB, "auto_vari_a_b", OptionRule::Plain},
        {"move_c", &AutoVariAB, "auto_vari_a_b", OptionRule::Plain},
        {"auto_vari", &AutoVari, "auto_vari", OptionRule::AskBeforeOn},
        {"comps_to_panel", &CompsToPanel, "comps_to_panel", OptionRule::Plain},
        {"comp_paras_to_standard", &CompParasToStandard, "comp_paras_to_standard", OptionRule::Plain},
        {"inend7thmajor", &InEnd7thMajor, "inend7thmajor", OptionRule::Plain},
        {"drumsmami7", &DrumsMaMi7, "drumsmami7", OptionRule::Plain},
        {"optimizesize", &OptimizeSize, "optimizesize", OptionRule::Plain},
        {"compressed", &Compressed, "", OptionRule::Compressed},
        {"needed_only", &NeededOnly, "needed_only", OptionRule::AskYesNo},
        {"bank1_only", &Bank1Only, "bank1_only", OptionRule::Plain},
        {"use_xgvoices", &UseXgVoices, "use_xgvoices", OptionRule::Plain},
        {"savealldatakorg", &SaveAllDataKorg, "savealldatakorg", OptionRule::Plain},
        {"arr8588", &Arr8588, "arr8588", OptionRule::Plain},
        {"removeminor", &RemoveMinor, "removeminor", OptionRule::Plain},
        {"majonlyvari", &MajOnlyVari, "majonlyvari", OptionRule::ExcludesPartner, &MajOnlyAll, "majonlyall"},
        {"majonlyall", &MajOnlyAll, "majonlyall", OptionRule::ExcludesPartner, &MajOnlyVari, "majonlyvari"},
        {"deleteidentical", &DeleteIdentical, "deleteidentical", OptionRule::ExcludesPartner, &SaveAllAlways,
         "saveallalways"},
        {"saveallalways", &SaveAllAlways, "saveallalways", OptionRule::ExcludesPartner, &DeleteIdentical,
         "deleteidentical"},
        {"saveset", &SaveSet, "saveset", OptionRule::Plain},
    }};
    return keys;
}

const OptionKey* FindOptionKey(const std::string& key) {
    for (const OptionKey& row : OptionKeys())
        if (row.key == key) return &row;
    return nullptr;
}

void SwitchCompressed() {
    const int m = DestinationModel;
    if (m >= 17 && m <= 19) {
        if (Compressed != 0) Compressed = kFalse;
        else if (AskYesNo(175, true) == kAnswerYes) Compressed = kTrue;
        UpdateMenuChecks();
        return;
    }
    CallHook(Hooks().SetTechnicsCompression, "SetTechnicsCompression", false, TechnicsCompressionBlocks(m));
}

void ChangeDestinationModel(int model) {
    // The new model starts with its own empty style: a style with changes that are not saved
    // is offered for saving first (No drops it, Cancel keeps the model).
    if (model != DestinationModel && !MayReplaceStyleInMemory(206)) return;
    const int previous = DestinationModel;
    DestinationModel = static_cast<std::uint8_t>(model);
    if (model == previous) return;
    StsPartsInitialised = kFalse;
    UnloadMenuItems();
    StoreSetting("Common", "VersionId", static_cast<std::size_t>(model) < ModelNames.size() ? ModelNames[model] : "");
    if (model == 11 || model == 12) StoreSetting("Common", "KorgDeviceName", model == 12 ? "i30" : "i1 - i3");
    PlayFileName.clear();
    SongPlayFileName.clear();
    OasMode = 0;
    CallHook(Hooks().ResetModulesForModelChange, "ResetModulesForModelChange");
    TemplateLoaded = true;
    CallHook(Hooks().InitProgram, "InitProgram");
    // A PA-80/60 whose empty set will not unpack cannot be worked with: the model before
    // comes back, and then the user is told why, with that model on the screen.
    if (model == 13 && !TemplateLoaded && previous != model) {
        const std::string previousName =
            static_cast<std::size_t>(previous) < ModelNames.size() ? ModelNames[static_cast<std::size_t>(previous)] : std::string();
        DestinationModel = static_cast<std::uint8_t>(previous);
        UnloadMenuItems();
        StoreSetting("Common", "VersionId", previousName);
        CallHook(Hooks().ResetModulesForModelChange, "ResetModulesForModelChange");
        CallHook(Hooks().InitProgram, "InitProgram");
        // What failed, as far as can be told: most often the unpacker program is not there.
        const std::string unpacker = Pa80UnpackerPath.empty() ? ExecutableFolder() + "/Vintrel" : Pa80UnpackerPath;
        std::error_code error;
        std::string reason;
        if (!std::filesystem::is_regular_file(unpacker, error)) {
            reason = MessageTexts[213];
            const std::size_t at = reason.find("%1");
            if (at != std::string::npos) reason.replace(at, 2, unpacker);
            reason = "|" + reason;
        }
        ShowMessage(48, MessageTexts[210] + reason + "||" + MessageTexts[211] + previousName + ".", 0, 0);
    }
    ShowSaveMadeByQuestion();
}

void LoadDestinationStyle() {
    // The style loaded replaces the one in memory: its changes that are not saved are asked
    // about first, as before a change of model.
    if (!MayReplaceStyleInMemory(kReplaceStyleQuestion)) return;
    Guarded([] {
        SourceModel = DestinationModel;
        TemplateLoad = kFalse;
    });
    // A file that was refused (or a dialog cancelled) is no file loaded: the style in memory
    // is still the one loaded before, and its save still goes where that one came from, also
    // where a reader noted the file before it refused it.
    const std::string loadedBefore = LastLoadedFile;
    bool loaded = false;
    Guarded([&loaded] { loaded = LoadStyle(); });
    Guarded([] {
        if (CurrentPage == 4) CallHook(Hooks().RefreshEditorAfterLoad, "RefreshEditorAfterLoad");
        else if (CurrentPage == 2) CallHook(Hooks().RefreshConverterAfterLoad, "RefreshConverterAfterLoad");
    });
    Guarded([loaded, &loadedBefore] {
        const bool referenceLoad = Hooks().ReferenceLoadActive && Hooks().ReferenceLoadActive();
        if (!loaded) LastLoadedFile = loadedBefore;
        else if (!referenceLoad) LastLoadedFile = CurrentFileName;
    });
    // A load that failed leaves its report on the line; the line is cleared otherwise. A
    // save the question made before the load is named there.
    Guarded([] {
        if (!StatusTellsLoadFailed()) ShowStatus(-1);
        ShowSaveMadeByQuestion();
    });
}

// "Saved: " (in the language loaded) and the path; a bank file inside a .SET folder tree is named by its set folder.
std::string SavedFileText(const std::string& path) {
    std::string upper = path;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t set = upper.rfind(".SET/");
    return ProgramTextField(228, 0, "Saved: ") + (set == std::string::npos ? path : path.substr(0, set + 4));
}

// Takes over what the page holds typed but not yet in the style, then saves the style in
// memory. The song-to-style page has no edits of the style in memory.
bool SaveStyleInMemoryFromPage() {
    switch (CurrentPage) {
    case 2:
        Guarded([] { CallHook(Hooks().TakeOverConverterEdits, "TakeOverConverterEdits"); });
        break;
    case 4:
        Guarded([] { CallHook(Hooks().TakeOverEditorEdits, "TakeOverEditorEdits"); });
        break;
    case 3:
        break;
    default:
        Guarded([] { CallHook(Hooks().TakeOverPanelEdits, "TakeOverPanelEdits"); });
        break;
    }
    bool saved = false;
    Guarded([&saved] { saved = SaveStyleAndNameTheFile(); });
    return saved;
}

void SaveDestinationStyle() {
    if (CurrentPage == 3) {
        // The song-to-style converter converts the song's parts and saves them on its own.
        Guarded([] { CallHook(Hooks().SaveSongToStyle, "SaveSongToStyle"); });
        return;
    }
    SaveStyleInMemoryFromPage();
}

}  // namespace

bool SaveStyleAndNameTheFile() {
    // The save of the destination's maker, as SaveStyle hands it on, with its result: a
    // written file is named on the status line. A save that failed has said why and leaves
    // the line as it is.
    const std::uint8_t model = DestinationModel;
    const MakerId maker = StyleStepMakerOf(model);
    const bool saved = maker != MakerId::None && ModuleOf(maker).SaveStyle(model, RolandStyleExtension(model));
    if (Engine.ShowStyleInfo) Engine.ShowStyleInfo();
    if (!saved) return false;
    KeepStyleFingerprint();
    NoteBankSlotShown(SelectedStyleIndex);
    // What the save itself told (the parts the automatic variation changed) stays on the
    // line after the file's name.
    const std::string told = TrimBlanks(GetStatusText(StatusLabelPage(CurrentPage)));
    ShowStatus(101, SavedFileText(CurrentFileName) + (told.empty() ? std::string() : ". " + told));
    return true;
}

bool MayReplaceStyleInMemory(int questionNo) {
    savedByQuestion.clear();
    if (!StyleChangedSinceKept()) return true;
    const std::int16_t answer =
        ShowMessage(kIconQuestion, MessageTexts[static_cast<std::size_t>(questionNo)], 2, kButtonsYesNoCancel);
    if (answer == kAnswerCancel) return false;
    if (answer != kAnswerYes) return true;
    // Saved as the style in memory, whichever window is open; a save that wrote nothing
    // (the dialog cancelled) keeps the style.
    if (SaveStyleInMemoryFromPage()) savedByQuestion = TrimBlanks(GetStatusText(StatusLabelPage(CurrentPage)));
    return !StyleChangedSinceKept();
}

void ShowSaveMadeByQuestion() {
    if (savedByQuestion.empty()) return;
    const std::string saved = std::exchange(savedByQuestion, std::string());
    const std::string told = TrimBlanks(GetStatusText(StatusLabelPage(CurrentPage)));
    if (told.rfind(saved, 0) == 0) return;   // the line names the save still
    ShowStatus(101, saved + (told.empty() ? std::string() : ". " + told));
}

void InstallFrameCommands() {
    LanguageFileQuitCommand = [] {
        std::string key = "quit";
        DoFileCommand(key);
    };
    LanguageChange.setMenuForPage = [](const std::string& page) { SetMenuForPage(page); };
    LanguageChange.updateMenuChecks = [] { UpdateMenuChecks(); };
}

void NormaliseCommandKey(std::string& key) {
    const std::size_t first = key.find_first_not_of(' ');
    if (first == std::string::npos) {
        key.clear();
        return;
    }
    key = key.substr(first, key.find_last_not_of(' ') - first + 1);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void DoFileCommand(std::string& key) {
    NormaliseCommandKey(key);
    if (key == "lod_kn") LoadDestinationStyle();
    else if (key == "sav_kn") SaveDestinationStyle();
    else if (key == "load_reference") Guarded([] { CallHook(Hooks().LoadReferenceMap, "LoadReferenceMap"); });
    else if (key == "lod_gm_song" || key == "lod_sts" || key == "sav_sts")
        Guarded([&key] { CallHook(Hooks().SongToStyleCommand, "SongToStyleCommand", key); });
    else if (key == "separate_bank") {
        // A menu item of its own that does nothing: accepted without a word.
    } else if (ServedAsNotYetBuilt(key)) {
    } else if (key == "quit") {
        // The main window's close request asks the question; without a window it is asked here.
        if (Hooks().CloseMainWindow) Guarded([] { Hooks().CloseMainWindow(); });
        else {
            std::int16_t cancel = kFalse;
            QueryUnload(cancel);
        }
    } else {
        LogUnknownKey(key);
    }
}

void DoFunctionCommand(std::string& key) {
    NormaliseCommandKey(key);
    const int m = DestinationModel;
    if (key == "sort_tracks") {
        std::int16_t conversion = kFalse;
        std::uint8_t model = DestinationModel;
        SortTracks(conversion, model);
    } else if (ServedAsNotYetBuilt(key)) {
    } else if (key == "mem_info") {
        // Technics KN1000 to KN5000, Roland, Korg i-series, Yamaha SFF and Kawai show their memory; no other model.
        if ((m >= 1 && m <= 12) || m == 33 || m == 37 || m == 38) {
            // Measuring builds the file the way a save does, and leaves on the style what the
            // save's writer settles (empty tracks' settings, start sounds): nothing the user
            // changed. A style that counted as saved still does.
            const bool saved = !StyleChangedSinceKept();
            MakerFor(DestinationModel).ShowMemInfo(DestinationModel);
            if (saved) KeepStyleFingerprint();
        }
    } else if (key == "remove_prog") {
        if (m == 11 || m == 12) CallHook(Hooks().RemoveKorgProgramChanges, "RemoveKorgProgramChanges");
    } else if (key == "test_format") {
        RunDiskTest();
    } else if (key == "make_reference") {
        CallHook(Hooks().ShowReferenceMapWindow, "ShowReferenceMapWindow");
    } else if (key == "change_len") {
        CallHook(Hooks().ShowPartLengths, "ShowPartLengths");
    } else if (key == "gm_mode") {
        // A menu item of its own that does nothing: accepted without a word.
    } else {
        LogUnknownKey(key);
    }
}

void DoHelpCommand(std::string& key) {
    NormaliseCommandKey(key);
    if (ServedAsNotYetBuilt(key)) {
    } else if (key == "info") {
        ShowMessage(kIconInformation, ProgramInfoText(), 1, "Okay", "Program Info");
    } else {
        LogUnknownKey(key);
    }
}

void DoOptionCommand(std::string& key) {
    NormaliseCommandKey(key);
    const OptionKey* row = FindOptionKey(key);
    if (row == nullptr) {
        LogUnknownKey(key);
        return;
    }
    std::int16_t& flag = *row->flag;
    switch (row->rule) {
    case OptionRule::Compressed:
        SwitchCompressed();
        return;
    case OptionRule::AskBeforeOn:
        if (flag == 0 && AskYesNo(151, true) != kAnswerYes) return;
        flag = Invert(flag);
        break;
    case OptionRule::AskYesNo:
        flag = AskYesNo(120, flag != 0) == kAnswerYes ? kTrue : kFalse;
        break;
    case OptionRule::ExcludesPartner:
        flag = Invert(flag);
        if (flag != 0) {
            *row->partner = kFalse;
            StoreFlag(row->partnerKey, kFalse);
        }
        break;
    case OptionRule::Plain:
        flag = Invert(flag);
        break;
    }
    UpdateMenuChecks();
    StoreFlag(row->storeKey, flag);
    if (!row->startUpKey.empty()) StoreFlag(row->startUpKey, flag);
}

void DoConfigCommand(std::string& key) {
    NormaliseCommandKey(key);
    if (ServedAsNotYetBuilt(key)) {
    } else if (key == "play_dev") {
        SwitchDeviceMap(1);
    } else if (key == "play_gm") {
        SwitchDeviceMap(0);
    } else if (key == "language") {
        SelectLanguage(LanguageName);
    } else if (key == "midi_settings") {
        CallHook(Hooks().ShowMidiSettings, "ShowMidiSettings");
    } else if (const int model = ConfigModelForKey(key); model >= 0) {
        ChangeDestinationModel(model);
    } else {
        LogUnknownKey(key);
    }
}

void DoToolsCommand(std::int16_t index) {
    if (index == 0) CallHook(Hooks().ShowEventMonitor, "ShowEventMonitor");
}

void StorePopupChoice(std::int16_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= QuintaverdeMain.PopUpEntry.size()) return;
    const std::string& tag = QuintaverdeMain.PopUpEntry[static_cast<std::size_t>(index)].Tag;
    const std::size_t first = tag.find_first_not_of(' ');
    int value = 0;
    if (first != std::string::npos) {
        const auto [end, error] = std::from_chars(tag.data() + first, tag.data() + tag.size(), value);
        (void)end;
        if (error != std::errc() || value < std::numeric_limits<std::int16_t>::min() ||
            value > std::numeric_limits<std::int16_t>::max())
            value = 0;
    }
    PopupResult = static_cast<std::int16_t>(value);
}

MenuDispatcher DispatcherForTitle(int title) {
    switch (title) {
    case 0: return MenuDispatcher::File;
    case 1: return MenuDispatcher::Options;
    case 2: return MenuDispatcher::Functions;
    case 3: return MenuDispatcher::Config;
    case 4: return MenuDispatcher::Help;
    case 5: return MenuDispatcher::Tools;
    case 6: return MenuDispatcher::Popup;
    default: return MenuDispatcher::None;
    }
}

void MenuClick(int title, int index) {
    const MenuDispatcher dispatcher = DispatcherForTitle(title);
    if (dispatcher == MenuDispatcher::Tools) {
        if (index >= 0 && static_cast<std::size_t>(index) < QuintaverdeMain.Tools.size())
            DoToolsCommand(static_cast<std::int16_t>(index));
        return;
    }
    if (dispatcher == MenuDispatcher::Popup) {
        if (index >= 0 && index <= std::numeric_limits<std::int16_t>::max())
            StorePopupChoice(static_cast<std::int16_t>(index));
        return;
    }
    std::vector<MenuItem>* menu = nullptr;
    switch (dispatcher) {
    case MenuDispatcher::File: menu = &QuintaverdeMain.File; break;
    case MenuDispatcher::Options: menu = &QuintaverdeMain.Options; break;
    case MenuDispatcher::Functions: menu = &QuintaverdeMain.Functions; break;
    case MenuDispatcher::Config: menu = &QuintaverdeMain.Config; break;
    case MenuDispatcher::Help: menu = &QuintaverdeMain.Help; break;
    default: return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= menu->size()) return;
    std::string key = (*menu)[static_cast<std::size_t>(index)].Tag;   // the dispatcher may rewrite its copy
    switch (dispatcher) {
    case MenuDispatcher::File: DoFileCommand(key); break;
    case MenuDispatcher::Options: DoOptionCommand(key); break;
    case MenuDispatcher::Functions: DoFunctionCommand(key); break;
    case MenuDispatcher::Config: DoConfigCommand(key); break;
    case MenuDispatcher::Help: DoHelpCommand(key); break;
    default: break;
    }
}

int ConfigModelForKey(const std::string& normalisedKey) {
    static constexpr std::array<std::pair<std::string_view, int>, 27> kModelKeys = {{
        {"select_kn1000", 1}, {"select_kn2000", 2}, {"select_kn3000", 3}, {"select_kn5000", 5},
        {"select_e86", 6}, {"select_e500", 7}, {"select_g800", 8}, {"select_g1000", 9},
        {"select_va7", 10}, {"select_ms5", 23}, {"select_ms50", 24}, {"select_x1", 25},
        {"select_sd1", 26}, {"select_xd9", 27}, {"select_i3", 11}, {"select_i30", 12},
        {"select_pa80", 13}, {"select_sff", 33}, {"select_pegasus", 20}, {"select_pegaplus", 21},
        {"select_oas", 22}, {"select_wk2", 16}, {"select_wk4", 17}, {"select_wk8", 18},
        {"select_genesys", 19}, {"select_z1000", 37}, {"select_cp150", 38},
    }};
    for (const auto& [key, model] : kModelKeys)
        if (key == normalisedKey) return model;
    return -1;
}

std::int16_t TechnicsCompressionBlocks(int model) {
    switch (model) {
    case 1: return 181;
    case 2: return 232;
    case 3:
    case 5: return 340;
    default: return 0;
    }
}

std::string EditorCaptionAfterLoad(const std::string& slotName) {
    std::string name = slotName;
    for (char& c : name)
        if (c == '\0') c = ' ';
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
    return "Style Editor - Style:   < " + name + " >";
}

std::string ConverterStyleNameAfterLoad(const std::string& modelName, const std::string& slotName,
                                        const std::string& styleName) {
    return UpperAscii(modelName).find("KORG") != std::string::npos ? styleName : slotName;
}

std::span<const NotYetBuiltKey> NotYetBuiltMenuKeys() { return kNotYetBuiltKeys; }

const NotYetBuiltKey* FindNotYetBuiltKey(std::string_view key) {
    for (const NotYetBuiltKey& row : kNotYetBuiltKeys)
        if (row.key == key) return &row;
    return nullptr;
}

std::string NotYetBuiltMessage(const NotYetBuiltKey& row) {
    return "This command is not available yet: it belongs to " + std::string(row.subsystem) +
           ", which this version of the program does not contain.";
}

std::string NotYetBuiltLogLine(const NotYetBuiltKey& row) {
    return "Menu command '" + std::string(row.key) + "' not built yet: " + std::string(row.subsystem);
}

std::string ProgramInfoText() {
    return (AppSettingsName.empty() ? std::string("Quintaverde 2000") : AppSettingsName) + "||Version " + VersionText +
           "||Style converter for arranger keyboards|The Quintaverde developers";
}

}  // namespace qv
