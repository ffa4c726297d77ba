// QuintVrd: the desktop program.
#include <QApplication>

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
#include "makers/yamaha/ui/f_4varassign.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "platform/install_qt_platform.h"
#include "playback/ui/playback_windows.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::InstallQtPlatform();
    static qv::QtDialogHost dialogs;
    qv::Platform windows;
    windows.dialogs = &dialogs;
    qv::InstallPlatform(windows);

    qv::ResetFrameState();
    qv::ResetModelState();
    qv::AppPath = qv::FindProgramFolder();
    app.setApplicationName(QString::fromStdString(qv::AppSettingsName));
    qv::InstallFrameCommands();
    // A missing GS list ends the program like a missing language file.
    qv::QuitOnMissingList = [] {
        std::string key = "quit";
        qv::DoFileCommand(key);
    };
    qv::InstallStartup();
    // The maker modules that exist so far.
    qv::RegisterYamahaModule();

    // The main window exists before start-up runs, so start-up can load it and fill its menus.
    qv::ui::QuintaverdeMain window;
    qv::ui::InstallStartupWindowHooks(window);
    qv::InstallStylePanel(window);
    qv::InstallStyleConverterModule(window);
    qv::InstallPlaybackWindows(window);
    qv::InstallVariationAssignDialog();
    // Ending the program leaves the event loop: the windows go without their close handlers.
    // Before the loop runs (start-up found a file missing) there is no loop to leave.
    static bool ended = false;
    qv::Hooks().EndProcess = [] {
        ended = true;
        QCoreApplication::exit(0);
    };
    qv::CallHook(qv::Hooks().InitProgram, "InitProgram");
    int code = 0;
    if (!ended) {
        window.show();
        code = app.exec();
    }
    qv::ui::RemoveStartupWindowHooks();
    qv::RemovePrivateTempFolder();
    return code;
}
