// QuintVrd: the desktop program.
#include <QApplication>
#include <QMainWindow>

#include "platform/install_qt_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::InstallQtPlatform();
    QMainWindow window;
    window.setWindowTitle("Quintaverde 2000");
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
