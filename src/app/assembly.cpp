#include "app/assembly.h"

#include <QCoreApplication>

#include "common/app_paths.h"
#include "common/platform.h"
#include "common/ui/qt_dialog_host.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/sound_lists.h"
#include "frame/startup.h"
#include "frame/ui/quintaverde_main.h"
#include "frame/ui/startup_window_hooks.h"
#include "makers/makers.h"
#include "makers/yamaha/ui/f_4varassign.h"
#include "model/buffers.h"
#include "platform/install_qt_platform.h"
#include "playback/ui/playback_windows.h"

namespace qv {

void AssemblePlatform() {
    InstallQtPlatform();
    static QtDialogHost dialogs;
    Platform windows;
    windows.dialogs = &dialogs;
    InstallPlatform(windows);
}

void AssembleProgram(ui::QuintaverdeMain& window) {
    ResetFrameState();
    ResetModelState();
    AppPath = FindProgramFolder();
    InstallFrameCommands();
    // A missing GS list ends the program like a missing language file.
    QuitOnMissingList = [] {
        std::string key = "quit";
        DoFileCommand(key);
    };
    InstallStartup();
    RegisterMakerModules();

    // The main window exists before start-up runs, so start-up can load it and fill its menus.
    ui::InstallStartupWindowHooks(window);
    InstallStylePanel(window);
    InstallStyleConverterModule(window);
    InstallPlaybackWindows(window);
    InstallVariationAssignDialog();
}

void DisassembleProgram() {
    ui::RemoveStartupWindowHooks();
}

}  // namespace qv
