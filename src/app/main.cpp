// QuintVrd: the desktop program.
#include <QApplication>

#include "app/assembly.h"
#include "common/app_paths.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/ui/quintaverde_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::AssemblePlatform();

    std::unique_ptr<qv::ui::QuintaverdeMain> window = qv::AssembleProgram();
    app.setApplicationName(QString::fromStdString(qv::AppSettingsName));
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
        window->show();
        code = app.exec();
    }
    window.reset();
    qv::DisassembleProgram();
    qv::RemovePrivateTempFolder();
    return code;
}
