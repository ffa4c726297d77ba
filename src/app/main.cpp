// QuintVrd: the desktop program.
#include <QApplication>

#include "common/app_paths.h"
#include "common/platform.h"
#include "common/ui/qt_dialog_host.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/ui/quintaverde_main.h"
#include "platform/install_qt_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::InstallQtPlatform();
    static qv::QtDialogHost dialogs;
    qv::Platform windows;
    windows.dialogs = &dialogs;
    qv::InstallPlatform(windows);

    qv::ResetFrameState();
    qv::AppPath = qv::FindProgramFolder();
    app.setApplicationName(QString::fromStdString(qv::AppSettingsName));
    qv::InstallFrameCommands();

    qv::ui::QuintaverdeMain window;
    // Ending the program leaves the event loop: the windows go without their close handlers.
    qv::Hooks().EndProcess = [] { QCoreApplication::exit(0); };
    window.MDIFormLoad();
    window.show();
    // Start-up brings the program into the state of the stored destination model.
    qv::CallHook(qv::Hooks().InitProgram, "InitProgram");
    const int code = app.exec();
    qv::RemovePrivateTempFolder();
    return code;
}
