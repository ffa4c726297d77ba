// Every member of every hook record is installed by the assembled program, except the
// hooks of subsystems that are not built yet. Each of those is named in one table with its
// subsystem; the table only shrinks, and a hook that the program installs must leave it.
#include "support/ui/assembled_program.h"

#include <QMdiSubWindow>
#include <QPushButton>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/status_line.h"
#include "convert/convert_state.h"
#include "frame/frame_hooks.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/ui/module_bar.h"
#include "frame/sound_lists.h"
#include "importexport/importexport.h"
#include "makers/kawai/kawai.h"
#include "state/gem_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_exchange.h"
#include "refmap/refmap_commands.h"
#include "state/technics_state.h"
#include "state/wersi_state.h"
#include "makers/yamaha/sff_variation_assign.h"
#include "makers/yamaha/ui/f_4varassign.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"

namespace qv::testing {
namespace {

// A member added to a record must be added to the rows below: each record holds nothing
// but hooks, and the count of its hooks is checked here.
constexpr std::size_t kHook = sizeof(std::function<void()>);
// The sizes compare because std::function takes the same room whatever its signature in the common
// standard libraries. A 35th hook in FrameHooks makes the size 35 * kHook and stops the build
// here. The assertion sees the size alone: raising the number without adding a row in AllHooks
// compiles, and the new hook then goes untested. A renamed member leaves the size as it was, but
// its row no longer compiles.
static_assert(sizeof(FrameHooks) == 34 * kHook);
static_assert(sizeof(EngineCallbacks) == 7 * kHook);
static_assert(sizeof(ConversionHooks) == 2 * kHook);
static_assert(sizeof(YamahaWindowHooks) == 15 * kHook);
static_assert(sizeof(SffEditorHooks) == 4 * kHook);
static_assert(sizeof(VariationPlayHooks) == 3 * kHook);
static_assert(sizeof(LanguageChangeSteps) == 8 * kHook);
static_assert(sizeof(PlayStyleLinks) == 6 * kHook);
static_assert(sizeof(PlaybackViews) == 4 * kHook);
static_assert(sizeof(KawaiWindowHooks) == 1 * kHook);
static_assert(sizeof(GemWindowHooks) == 1 * kHook);
static_assert(sizeof(KorgWindowHooks) == 3 * kHook);
static_assert(sizeof(ImportExportHooks) == 1 * kHook);
static_assert(sizeof(TechnicsWindowHooks) == 4 * kHook);
static_assert(sizeof(RefMapWindowLinks) == 2 * kHook);
static_assert(sizeof(WersiWindowHooks) == 1 * kHook);

// The hooks whose subsystem is not built yet, each with that subsystem.
const std::map<std::string, std::string> kNotBuiltYet = {
};

// One row of the check: a hook's printed name and whether it held a function when the row was
// made. It keeps no link to the hook itself, so a row goes stale once the program sets or clears
// that hook.
struct Hook {
    // Also the lookup key into kNotBuiltYet, so a key there must match this text exactly, record
    // prefix included.
    std::string name;
    bool installed;
};

// A template because the hooks differ in signature. The hook is taken by reference and tested for
// a target but not called, so listing the hooks sets nothing off in the program.
template <typename F>
Hook Row(const char* record, const char* member, const F& hook) {
    // The cast has to be written out: std::function converts to bool only explicitly, and a braced
    // initializer would refuse it.
    return {std::string(record) + "." + member, static_cast<bool>(hook)};
}
// The prefix is the record expression as spelled in the row, not its type. QV_HOOK(KorgHooks,
// ShowSlots) gives "KorgHooks.ShowSlots", although the size check above names the type
// KorgWindowHooks; a key in kNotBuiltYet needs the first spelling.
#define QV_HOOK(record, member) Row(#record, #member, record.member)

// Reads the hooks anew on each call, so the tests call it after Start(), and after whatever else
// they want to see the effect of. The order of the rows has no meaning, as each is judged alone.
std::vector<Hook> AllHooks() {
    const FrameHooks& frame = Hooks();
    // This record comes from a function instead of a named object, so the local variable's name
    // becomes the prefix: its rows read "play.makeFile", "play.play" and "play.stop".
    const VariationPlayHooks play = ProgramVariationPlayHooks();
    // The frame rows spell out their record name, since QV_HOOK would print the local name
    // "frame". The hooks at the end of the list belong to no record and carry a bare name without
    // a dot, such as "PlaybackClock".
    return {
        Row("FrameHooks", "InitProgram", frame.InitProgram),
        Row("FrameHooks", "CloseMainWindow", frame.CloseMainWindow),
        Row("FrameHooks", "EndProcess", frame.EndProcess),
        Row("FrameHooks", "MenuChanged", frame.MenuChanged),
        Row("FrameHooks", "ShowModelPicture", frame.ShowModelPicture),
        Row("FrameHooks", "SetModeLabel", frame.SetModeLabel),
        Row("FrameHooks", "PlaceStylePanel", frame.PlaceStylePanel),
        Row("FrameHooks", "ShowStylePanel", frame.ShowStylePanel),
        Row("FrameHooks", "LayOutSongToStyle", frame.LayOutSongToStyle),
        Row("FrameHooks", "DeviceHas4Variations", frame.DeviceHas4Variations),
        Row("FrameHooks", "SwitchSffTo2Variations", frame.SwitchSffTo2Variations),
        Row("FrameHooks", "LoadReferenceMap", frame.LoadReferenceMap),
        Row("FrameHooks", "RefreshEditorAfterLoad", frame.RefreshEditorAfterLoad),
        Row("FrameHooks", "RefreshConverterAfterLoad", frame.RefreshConverterAfterLoad),
        Row("FrameHooks", "TakeOverConverterEdits", frame.TakeOverConverterEdits),
        Row("FrameHooks", "SaveSongToStyle", frame.SaveSongToStyle),
        Row("FrameHooks", "SongToStyleCommand", frame.SongToStyleCommand),
        Row("FrameHooks", "TakeOverEditorEdits", frame.TakeOverEditorEdits),
        Row("FrameHooks", "TakeOverPanelEdits", frame.TakeOverPanelEdits),
        Row("FrameHooks", "ReferenceLoadActive", frame.ReferenceLoadActive),
        Row("FrameHooks", "RemoveKorgProgramChanges", frame.RemoveKorgProgramChanges),
        Row("FrameHooks", "ShowReferenceMapWindow", frame.ShowReferenceMapWindow),
        Row("FrameHooks", "ShowEventMonitor", frame.ShowEventMonitor),
        Row("FrameHooks", "ShowPartLengths", frame.ShowPartLengths),
        Row("FrameHooks", "ShowMidiSettings", frame.ShowMidiSettings),
        Row("FrameHooks", "SetTechnicsCompression", frame.SetTechnicsCompression),
        Row("FrameHooks", "ResetModulesForModelChange", frame.ResetModulesForModelChange),
        Row("FrameHooks", "KorgWorkFolder", frame.KorgWorkFolder),
        Row("FrameHooks", "CloseModuleWindows", frame.CloseModuleWindows),
        Row("FrameHooks", "SetApplicationTitle", frame.SetApplicationTitle),
        Row("FrameHooks", "MainWindowLoad", frame.MainWindowLoad),
        Row("FrameHooks", "ScreenWidthPixels", frame.ScreenWidthPixels),
        Row("FrameHooks", "SetUpStylePanel", frame.SetUpStylePanel),
        Row("FrameHooks", "LoadReferenceMapFile", frame.LoadReferenceMapFile),

        QV_HOOK(Engine, CurrentMapName),
        QV_HOOK(Engine, ApplyReferenceMap),
        QV_HOOK(Engine, ForgetConverterSource),
        QV_HOOK(Engine, NewMidifile),
        QV_HOOK(Engine, ShowStyleInfo),
        QV_HOOK(Engine, InitStyleEditor),
        QV_HOOK(Engine, StsPartLengthBars),

        QV_HOOK(ConversionNeighbours, ImportPatternChecked),
        QV_HOOK(ConversionNeighbours, MoveStsTrackToTemp),

        QV_HOOK(YamahaHooks, InitSourceParas),
        QV_HOOK(YamahaHooks, UpdateSource),
        QV_HOOK(YamahaHooks, DrawAssignments),
        QV_HOOK(YamahaHooks, ShowSourceNameAndTempo),
        QV_HOOK(YamahaHooks, ShowConverterNamesAndTempo),
        QV_HOOK(YamahaHooks, ImmediateConvert),
        QV_HOOK(YamahaHooks, ShowDeviceList),
        QV_HOOK(YamahaHooks, SetStylePanelCaption),
        QV_HOOK(YamahaHooks, CloseConverter),
        QV_HOOK(YamahaHooks, ShowSffPartLayout),
        QV_HOOK(YamahaHooks, LoadModelPicture),
        QV_HOOK(YamahaHooks, DoFileCommand),
        QV_HOOK(YamahaHooks, CheckSffChannels),
        QV_HOOK(YamahaHooks, CopySffPart),
        QV_HOOK(YamahaHooks, ResetVariationAssignment),

        QV_HOOK(SffEditor, TransferCasmToEditTrack),
        QV_HOOK(SffEditor, WriteEditorSound),
        QV_HOOK(SffEditor, InitStyleEditor),
        QV_HOOK(SffEditor, ShowVariationAssignDialog),

        QV_HOOK(play, makeFile),
        QV_HOOK(play, play),
        QV_HOOK(play, stop),

        QV_HOOK(LanguageChange, setMenuForPage),
        QV_HOOK(LanguageChange, setModeLabel),
        QV_HOOK(LanguageChange, adaptStyleConverter),
        QV_HOOK(LanguageChange, adaptSongToStyle),
        QV_HOOK(LanguageChange, adaptStyleEditor),
        QV_HOOK(LanguageChange, updateMenuChecks),
        QV_HOOK(LanguageChange, setToolkitLanguage),
        QV_HOOK(LanguageChange, adaptModuleWindows),

        QV_HOOK(PlayStyleLink, SameCompany),
        QV_HOOK(PlayStyleLink, ConverterStyleLoaded),
        QV_HOOK(PlayStyleLink, SetSourceBankBox),
        QV_HOOK(PlayStyleLink, SetDestinationBankBox),
        QV_HOOK(PlayStyleLink, SetPanelTempo),
        QV_HOOK(PlayStyleLink, ConverterTempoChanged),

        QV_HOOK(PlayViews, ConverterChanged),
        QV_HOOK(PlayViews, PartColoursChanged),
        QV_HOOK(PlayViews, MiditimerSwitched),
        QV_HOOK(PlayViews, AutoLoadMapSet),

        QV_HOOK(SongToStylePlay, ChordCaptionAt),
        QV_HOOK(SongToStylePlay, GetMidiEventBackground),
        QV_HOOK(SongToStylePlay, ValidatePosition),
        QV_HOOK(SongToStylePlay, NewSongMidifile),
        QV_HOOK(SongToStylePlay, Changed),
        QV_HOOK(KawaiHooks, ShowCpModels),
        QV_HOOK(GemHooks, SelectWkStyle),
        QV_HOOK(KorgHooks, ShowDevices),
        QV_HOOK(KorgHooks, ShowSlots),
        QV_HOOK(KorgHooks, SetSlotEntry),
        QV_HOOK(ImportExportCalls, PreviewTracks),
        QV_HOOK(TechnicsHooks, UpdateSource),
        QV_HOOK(TechnicsHooks, ShowConverterNamesAndTempo),
        QV_HOOK(TechnicsHooks, UpdateDestination),
        QV_HOOK(TechnicsHooks, UpdateMenuChecks),
        QV_HOOK(RefMapLinks, MapReplaced),
        QV_HOOK(RefMapLinks, NameShown),
        QV_HOOK(WersiHooks, ShowOasModeBox),

        {"PlaybackClock", static_cast<bool>(PlaybackClock)},
        {"PlaybackWait", static_cast<bool>(PlaybackWait)},
        {"LanguageFileQuitCommand", static_cast<bool>(LanguageFileQuitCommand)},
        {"QuitOnMissingList", static_cast<bool>(QuitOnMissingList)},
        {"StyleInfoShown", static_cast<bool>(StyleInfoShown)},
        {"Pa80RunProcess", static_cast<bool>(Pa80RunProcess)},
    };
}
#undef QV_HOOK

using HookInstallation = AssembledProgram;

// Checks both directions: a hook outside the table must be installed, and a hook in the table must
// not be. While the table is empty, each row takes the first branch and the closing loop does
// nothing.
TEST_F(HookInstallation, EveryHookOfABuiltSubsystemIsInstalled) {
    Start();
    // Collects the names that really occur, for the check of the table's keys at the end.
    std::set<std::string> names;
    for (const Hook& hook : AllHooks()) {
        names.insert(hook.name);
        const auto waiting = kNotBuiltYet.find(hook.name);
        if (waiting == kNotBuiltYet.end()) {
            // EXPECT instead of ASSERT lets the loop go on, so one run reports all the missing
            // hooks by name.
            EXPECT_TRUE(hook.installed) << hook.name << " is not installed by the program";
        } else {
            // This is what makes the table shrink: once the program installs a listed hook, the
            // test fails until the row is removed.
            EXPECT_FALSE(hook.installed) << hook.name << " is installed now: remove its row (" << waiting->second << ")";
        }
    }
    // Finds keys that match no hook, left by a rename or a typing error. "KorgHooks.ShowSlot"
    // would excuse nothing in the loop above and would otherwise stay unnoticed; here it fails as
    // "no hook KorgHooks.ShowSlot".
    for (const auto& [name, subsystem] : kNotBuiltYet) {
        EXPECT_TRUE(names.count(name)) << "no hook " << name;
    }
}

// The hooks stay installed when the windows that serve them close and open again, and
// after a change of destination model.
TEST_F(HookInstallation, HooksOutliveTheirWindowsAndAModelChange) {
    Start();
    // Module 0 is the style converter and 5 the play-style window. Each is opened and closed in
    // turn before the hooks are read.
    for (int module : {0, 5}) {
        Window().ModulesBar->btModuleSelect[static_cast<std::size_t>(module)]->click();
        Settle();
        QMdiSubWindow* window = Window().ModuleWindow(module);
        // Must be an ASSERT: the pointer is used on the next line, and a null one would crash the
        // run instead of failing the test.
        ASSERT_NE(window, nullptr) << "module " << module;
        window->close();
        Settle();
        // Asks the main window again instead of using the old pointer, which may be dangling by
        // now. If the window were still there, the hook check below would say nothing about hooks
        // outliving it.
        ASSERT_EQ(Window().ModuleWindow(module), nullptr);
    }
    Choose(3, "select_sff");
    // Makes sure the menu choice took effect; otherwise the test could pass without the
    // destination it means to reach.
    ASSERT_EQ(DestinationModel, 33);
    // Needs a fresh list, because rows made before the windows closed would still show the earlier
    // state.
    for (const Hook& hook : AllHooks()) {
        // Hooks still waiting for their subsystem are passed over here; the test above already
        // checks that they are empty.
        if (kNotBuiltYet.count(hook.name)) continue;
        EXPECT_TRUE(hook.installed) << hook.name;
    }
}

}  // namespace
}  // namespace qv::testing
