// Where the program frame reaches the modules and windows that plug into it. Each
// module installs its entry here when it is built into the program; a hook that nobody
// installed does nothing but say so on standard error, so the frame runs with any
// subset of the modules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

// The pictures of the destination keyboard, as LoadModelPicture chose them
// (main_window_layout.h).
struct ModelPicture;
// The style panel's controls as start-up sets them (startup.h).
struct StylePanelStartLayout;

struct FrameHooks {
    // Start-up and the main window.
    std::function<void()> InitProgram;             // the whole start-up procedure
    std::function<void()> CloseMainWindow;         // asks the main window to close (its close request runs)
    std::function<void()> EndProcess;              // ends the program at once
    std::function<void()> MenuChanged;             // the menu model changed: the window shows it again
    std::function<void(const ModelPicture&)> ShowModelPicture;
    std::function<void(const std::string& caption, int pointSize)> SetModeLabel;   // Background.LbMode
    // The style panel F_StyleControl inside the main window: placed and hidden by the
    // main window's load (heightTwips 0 keeps its height), shown by every layout.
    std::function<void(int leftTwips, int heightTwips)> PlaceStylePanel;
    std::function<void()> ShowStylePanel;
    // The song-to-style window lays itself out again for a background of this height.
    std::function<void(int backgroundHeightTwips)> LayOutSongToStyle;
    // Module bar: whether the SFF device plays 4 variations, and the switch of the SFF
    // style in memory to the 2-variation layout (part layout, part order, play window).
    std::function<bool()> DeviceHas4Variations;
    std::function<void()> SwitchSffTo2Variations;

    // File commands.
    std::function<void()> LoadReferenceMap;        // the user picks a reference map and it is loaded
    std::function<void()> RefreshEditorAfterLoad;  // the style editor takes the loaded style over
    std::function<void()> RefreshConverterAfterLoad;
    std::function<void()> TakeOverConverterEdits;  // converter: the typed name and tempo
    std::function<void()> SaveSongToStyle;         // song-to-style converter: converts and saves itself
    // The song-to-style File commands "lod_gm_song", "lod_sts" and "sav_sts" (the window
    // opens first when it is not open).
    std::function<void(const std::string& key)> SongToStyleCommand;
    std::function<void()> TakeOverEditorEdits;     // style editor: track settings into the notes
    std::function<void()> TakeOverPanelEdits;      // style panel: the typed file name and tempo
    std::function<bool()> ReferenceLoadActive;     // the reference-map window is loading its styles

    // Functions and tools.
    std::function<void()> RemoveKorgProgramChanges;
    std::function<void()> ShowReferenceMapWindow;  // modal
    std::function<void()> ShowEventMonitor;        // modeless
    std::function<void()> ShowPartLengths;         // "change_len": the style editor at its parts level

    // Options and Config.
    std::function<void()> ShowMidiSettings;        // modal
    std::function<void(bool ask, std::int16_t blocks)> SetTechnicsCompression;
    // A change of destination model clears what the modules keep of the old one: play
    // state, reference-style loading, the modified Korg slot, converter bank, panel
    // lists and editor position.
    std::function<void()> ResetModulesForModelChange;

    // The Korg exchange folder (empty until a Korg bank was handled).
    std::function<std::string()> KorgWorkFolder;

    // ---- Start-up (startup.h, refmap_autoload.h).
    // Closes whichever module windows are open (converter, editor, song-to-style, sequencer
    // control, further options, play-style, import/export); closed ones stay closed.
    std::function<void()> CloseModuleWindows;
    std::function<void(const std::string& title)> SetApplicationTitle;
    // The main window's load handler (it also places and hides the style panel).
    std::function<void()> MainWindowLoad;
    // The width of the screen in pixels.
    std::function<int()> ScreenWidthPixels;
    std::function<void(const StylePanelStartLayout&)> SetUpStylePanel;
    // The reference-map window loads the map file at the path (its load button, index -1).
    std::function<void(const std::string& path)> LoadReferenceMapFile;
    // ---- end of start-up
};

// The hooks in force.
FrameHooks& Hooks();
// Back to no hooks at all.
void ResetFrameHooks();

// Notes and reports a call of a hook that nobody installed.
void ReportMissingHook(const char* name);

// Runs the hook, or writes "<name>: not available yet" to standard error when none is installed.
template <typename Hook, typename... Args>
void CallHook(const Hook& hook, const char* name, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
    else ReportMissingHook(name);
}

// The names of the hooks that were called without an installed hook, oldest first, at most
// the last 1000 (tests).
const std::vector<std::string>& MissingHookCalls();

}  // namespace qv
