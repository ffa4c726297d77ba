#include "playback/ui/playback_windows.h"

#include <QPointer>

#include <algorithm>

#include "convert/convert_state.h"
#include "frame/frame_hooks.h"
#include "frame/main_window_layout.h"
#include "frame/ui/quintaverde_main.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"
#include "playback/ui/eventmonitor.h"
#include "playback/ui/f_mcicontrol.h"
#include "playback/ui/f_midisettings.h"
#include "playback/ui/f_playstyle.h"

namespace qv {

namespace {

// A window of its own opens over the middle of the main window, and never larger than it.
void PlaceInside(QWidget& window, const QWidget& main) {
    const QRect area = main.frameGeometry();
    // The frame the window system adds around the window's own area.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    QSize size = window.size().boundedTo(area.size() - frame);
    window.resize(size);
    size += frame;
    const int x = area.x() + std::max(0, (area.width() - size.width()) / 2);
    const int y = area.y() + std::max(0, (area.height() - size.height()) / 2);
    window.move(x, y);
}

}  // namespace

void InstallPlaybackWindows(ui::QuintaverdeMain& mainWindow) {
    InstallMiditimer();
    mainWindow.SetModuleWindowFactory(static_cast<int>(ModuleWindow::PlayStyle), [] { return new F_Playstyle; });
    ui::QuintaverdeMain* main = &mainWindow;
    Hooks().ShowMidiSettings = [main] {
        F_MidiSettings settings(main);
        settings.exec();
    };
    Hooks().ShowEventMonitor = [main] {
        static QPointer<EventMonitor> monitor;
        if (monitor == nullptr) {
            monitor = new EventMonitor(main);
            monitor->setAttribute(Qt::WA_DeleteOnClose);
            PlaceInside(*monitor, *main);
        }
        monitor->show();
        monitor->raise();
    };
    Engine.NewMidifile = [] { NewMidifile(); };
    PlayViews.PartColoursChanged = [] {
        if (F_Playstyle* window = F_Playstyle::Open()) window->ShowPartColours();
    };
}

}  // namespace qv
