/*
 * Fills the callback tables through which the frame, the makers, the player and the language
 * change reach windows they do not know themselves. Callbacks that concern the converter or the
 * style panel look the window up when they are called and skip it when there is none, so they can
 * be installed before those windows exist and stay in place after they close. Values that must
 * outlast a window are read from global state. A reset of the hooks has to come before the
 * installation, not after it.
 */
#include "app/program_hooks.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/error_log.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "converter/converter_rules.h"
#include "converter/converter_window_state.h"
#include "editor/edit_track_table.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_select.h"
#include "frame/main_window_layout.h"
#include "frame/menu_state.h"
#include "frame/ui/quintaverde_main.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"
#include "playback/playback_state.h"
#include "platform/windows1252.h"

namespace qv {

namespace {

// Can be null, and the answer can change whenever the user opens or closes the window, so callers
// ask anew each time and do not keep the pointer.
F_StyleConverter* Converter() { return OpenStyleConverter(); }

void InstallFrameHooks() {
    FrameHooks& hooks = Hooks();
    hooks.DeviceHas4Variations = [] { return DeviceHas4Variations; };
    // The new layout is set before the parts are reordered, and the windows are told last, so they
    // draw the finished arrangement. The mouse pointer changes for the duration and is put back at
    // the end.
    hooks.SwitchSffTo2Variations = [] {
        SetMousePointer(11);
        // Edits the open editor holds for a part go into that part before the parts move.
        CallHook(Hooks().TakeOverEditorEdits, "TakeOverEditorEdits");
        SetSffPartLayout(false);
        ReorderSffPartsFor2Variations();
        // The same callback that InstallYamahaHooks fills; it is tested first because this table
        // may still be empty.
        if (YamahaHooks.ShowSffPartLayout) YamahaHooks.ShowSffPartLayout();
        SetMousePointer(0);
    };
    hooks.RemoveKorgProgramChanges = [] { RemoveKorgProgramChanges(); };
    hooks.KorgWorkFolder = [] { return KorgWorkFolderPath; };
    // What the modules keep of the old destination model goes with it.
    hooks.ResetModulesForModelChange = [] {
        ResetPlayStateForModelChange();
        // Ends a reference load, so that the next style is not taken for one under the new model.
        ReferenceLoad = false;
        KorgSlotModified = false;
        // These values are global and are reset whether or not their windows are open; just the
        // panel below depends on a window.
        StyleConverterWindow.mToConvertBank = 0;
        StyleEditorWindow.mPartOffset = 0;
        StyleEditorWindow.mCurrPart = 0;
        if (F_StyleControl* panel = StylePanel()) panel->ResetForModelChange();
    };
}

void InstallStyleInfo() {
    // The request and the display are two separate callbacks: this one starts the work, and
    // StyleInfoShown brings the fields in the windows up to date.
    Engine.ShowStyleInfo = [] { ShowStyleInfo(); };
    StyleInfoShown = [] {
        if (F_StyleControl* panel = StylePanel()) panel->ShowStyleInfoFields();
        // The converter's fields are refreshed only while page 2 is current; the style panel's are
        // refreshed on any page.
        if (F_StyleConverter* converter = Converter(); converter != nullptr && CurrentPage == 2)
            converter->ShowStyleInfoFields();
    };
}

void InstallYamahaHooks(ui::QuintaverdeMain& main) {
    YamahaWindowHooks& hooks = YamahaHooks;
    hooks.InitSourceParas = [](std::uint8_t model) { InitSourceParas(model); };
    hooks.UpdateSource = [](std::uint8_t model) {
        if (F_StyleConverter* converter = Converter()) converter->UpdateSource(model);
    };
    hooks.DrawAssignments = [] {
        if (F_StyleConverter* converter = Converter()) converter->DrawAssignments();
    };
    hooks.ShowSourceNameAndTempo = [](const std::string& name, std::int16_t tempo) {
        if (F_StyleConverter* converter = Converter()) converter->ShowSourceNameAndTempo(name, tempo);
    };
    hooks.ShowConverterNamesAndTempo = [](const std::string& name, std::int16_t tempo) {
        if (F_StyleConverter* converter = Converter()) converter->ShowNamesAndTempo(name, tempo);
    };
    // The setting is global and can still be on after the window has closed, so an open converter
    // is required as well; without one the answer is false.
    hooks.ImmediateConvert = [] { return Converter() != nullptr && StyleConverterWindow.mImmediateConvert; };
    hooks.ShowDeviceList = [](const std::vector<std::string>& devices, const std::string& selected) {
        if (F_StyleControl* panel = StylePanel()) panel->ShowDeviceList(devices, selected);
    };
    hooks.SetStylePanelCaption = [](const std::string& caption) {
        if (F_StyleControl* panel = StylePanel()) panel->SetCaption(caption);
    };
    // Turns null by itself when the main window is destroyed. The callback holds its own copy and
    // can outlive the window, which a plain reference would not allow.
    QPointer<ui::QuintaverdeMain> window(&main);
    hooks.CloseConverter = [window] {
        if (window == nullptr) return;
        // The converter may not be open although the main window is, so this pointer is tested
        // too.
        if (QMdiSubWindow* converter = window->ModuleWindow(static_cast<int>(ModuleWindow::StyleConverter)))
            converter->close();
    };
    // The converter first takes over the loaded parts and then draws the assignments made from
    // them. The editor is refreshed in either case, even with no converter open.
    hooks.ShowSffPartLayout = [] {
        if (F_StyleConverter* converter = Converter()) {
            converter->RefreshAfterLoad();
            converter->DrawAssignments();
        }
        CallHook(Hooks().RefreshEditorAfterLoad, "RefreshEditorAfterLoad");
    };
    hooks.LoadModelPicture = [](std::uint8_t model) { LoadModelPicture(model); };
    hooks.DoFileCommand = [](const std::string& command) {
        // A copy, because the command arrives as const while DoFileCommand is given a string it
        // may change.
        std::string key = command;
        DoFileCommand(key);
    };
}

// What the KN loaders ask of the converter window and the menus.
void InstallTechnicsHooks() {
    TechnicsWindowHooks& hooks = TechnicsHooks;
    // Passes two more arguments than the Yamaha callback of the same name, so the two are not
    // interchangeable.
    hooks.UpdateSource = [](std::uint8_t model) {
        if (F_StyleConverter* converter = Converter()) converter->UpdateSource(model, true, true);
    };
    hooks.ShowConverterNamesAndTempo = [](const std::string& name, std::int16_t tempo) {
        if (F_StyleConverter* converter = Converter()) converter->ShowNamesAndTempo(name, tempo);
    };
    hooks.UpdateDestination = [](std::uint8_t model) {
        if (F_StyleConverter* converter = Converter()) converter->UpdateDestination(model, true);
    };
    hooks.UpdateMenuChecks = [] { UpdateMenuChecks(); };
    // The "compressed" option of a KN destination runs the composer compression from the menu.
    Hooks().SetTechnicsCompression = [](bool, std::int16_t blocks) { SetTechnicsCompression(0, blocks); };
}

void InstallConverterLinks() {
    // Fills one member of LanguageChange; AssembleProgram sets the toolkit and module window
    // members itself. The captions are adapted before the options are updated for the current pair
    // of models.
    LanguageChange.adaptStyleConverter = [] {
        if (F_StyleConverter* converter = Converter()) {
            converter->AdaptStyleConverterToLanguage();
            converter->UpdateConvertOptions(SourceModel, DestinationModel);
        }
    };
    // The player uses int for models, while the rule takes one byte. Numbers have to lie within 0
    // to 255, since 289 would arrive as 33.
    PlayStyleLink.SameCompany = [](int source, int destination) {
        return SameCompany(static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(destination));
    };
    // As with immediate conversion, the global flag counts only while the converter is open.
    PlayStyleLink.ConverterStyleLoaded = [] { return Converter() != nullptr && StyleConverterWindow.mStyleLoaded; };
    // The first argument of SetBankBox picks the side: true for the source here, false for the
    // destination below.
    PlayStyleLink.SetSourceBankBox = [](int bank) {
        if (F_StyleConverter* converter = Converter()) converter->SetBankBox(true, bank);
    };
    PlayStyleLink.SetDestinationBankBox = [](int bank) {
        if (F_StyleConverter* converter = Converter()) converter->SetBankBox(false, bank);
    };
    // The text comes in Windows-1252 and is converted before it reaches the Qt field; otherwise
    // characters beyond ASCII could show wrongly.
    PlayStyleLink.SetPanelTempo = [](const std::string& text) {
        if (F_StyleControl* panel = StylePanel()) panel->Tempo->setText(FromWindows1252(text));
    };
    PlayStyleLink.ConverterTempoChanged = [] {
        if (F_StyleConverter* converter = Converter()) converter->ShowTempi();
    };
    PlayViews.ConverterChanged = [] {
        if (F_StyleConverter* converter = Converter()) converter->ShowPlayDisplay();
    };
}

}  // namespace

// Each step assigns its callbacks anew, so a second call with another main window replaces the
// earlier ones instead of adding to them. Only the Yamaha step needs the window itself, to find
// the converter's frame and close it.
void InstallProgramHooks(ui::QuintaverdeMain& main) {
    InstallFrameHooks();
    InstallStyleInfo();
    InstallYamahaHooks(main);
    InstallTechnicsHooks();
    InstallConverterLinks();
}

}  // namespace qv
