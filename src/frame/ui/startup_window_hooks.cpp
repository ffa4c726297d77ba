#include "frame/ui/startup_window_hooks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>

#include "frame/frame_hooks.h"
#include "frame/ui/quintaverde_main.h"

namespace qv::ui {
namespace {
constexpr int kModuleWindowSlots = 6;
}

void InstallStartupWindowHooks(QuintaverdeMain& window) {
    FrameHooks& hooks = Hooks();
    hooks.CloseModuleWindows = [&window] {
        for (int i = 0; i < kModuleWindowSlots; ++i)
            if (QMdiSubWindow* module = window.ModuleWindow(i)) module->close();
    };
    hooks.MainWindowLoad = [&window] { window.MDIFormLoad(); };
    hooks.SetApplicationTitle = [](const std::string& title) {
        QCoreApplication::setApplicationName(QString::fromStdString(title));
    };
    hooks.ScreenWidthPixels = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->geometry().width() : 1024;
    };
}

void RemoveStartupWindowHooks() {
    FrameHooks& hooks = Hooks();
    hooks.CloseModuleWindows = nullptr;
    hooks.MainWindowLoad = nullptr;
    hooks.SetApplicationTitle = nullptr;
    hooks.ScreenWidthPixels = nullptr;
}

}  // namespace qv::ui
