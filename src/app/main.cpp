// QuintVrd: the desktop program.
#include <QApplication>
#include <QMainWindow>

#include "common/platform.h"
#include "common/ui/qt_dialog_host.h"
#include "platform/install_qt_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::InstallQtPlatform();
    static qv::QtDialogHost dialogs;
    qv::Platform windows;
    windows.dialogs = &dialogs;
    qv::InstallPlatform(windows);
    QMainWindow window;
    window.setWindowTitle("Quintaverde 2000");
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
