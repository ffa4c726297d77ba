// QuintVrd: the desktop program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Quintaverde 2000");
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
