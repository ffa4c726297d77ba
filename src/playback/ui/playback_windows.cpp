#include "playback/ui/playback_windows.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "convert/convert_state.h"
#include "frame/frame_hooks.h"
#include "frame/main_window_layout.h"
#include "frame/ui/quintaverde_main.h"
#include "playback/event_monitor.h"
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

ScreenRect ScreenRectOf(const QRect& r) { return ScreenRect{r.x(), r.y(), r.width(), r.height()}; }

// The Play Style window as the user sees it (its frame inside the main window), in screen
// coordinates; empty while it is not shown.
QRect PlayStyleOnScreen() {
    F_Playstyle* playStyle = F_Playstyle::Open();
    if (playStyle == nullptr || !playStyle->isVisible()) return {};
    QWidget* shown = qobject_cast<QMdiSubWindow*>(playStyle->parentWidget()) != nullptr ? playStyle->parentWidget()
                                                                                       : static_cast<QWidget*>(playStyle);
    const QRect frame = shown->frameGeometry();
    QWidget* parent = shown->parentWidget();
    return QRect(parent != nullptr ? parent->mapToGlobal(frame.topLeft()) : frame.topLeft(), frame.size());
}

// The monitor beside the Play Style controls, on the screen's free area; where they are not
// shown, over the middle of the main window.
void PlaceMonitor(QWidget& monitor, const QWidget& main) {
    const QRect controls = PlayStyleOnScreen();
    QScreen* screen = main.screen() != nullptr ? main.screen() : QGuiApplication::primaryScreen();
    if (controls.isEmpty() || screen == nullptr) {
        PlaceInside(monitor, main);
        return;
    }
    const QSize frame = monitor.frameGeometry().size() - monitor.geometry().size();
    const QSize smallest = monitor.minimumSizeHint().expandedTo(QSize(1, 1)) + frame;
    const ScreenRect place = EventMonitorPlace(ScreenRectOf(screen->availableGeometry()), ScreenRectOf(controls),
                                               monitor.width() + frame.width(), monitor.height() + frame.height(),
                                               smallest.width(), smallest.height());
    monitor.resize(std::max(place.width - frame.width(), 1), std::max(place.height - frame.height(), 1));
    monitor.move(place.x, place.y);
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
            PlaceMonitor(*monitor, *main);
        } else if (monitor->frameGeometry().intersects(PlayStyleOnScreen())) {
            PlaceMonitor(*monitor, *main);   // opened before the Play Style window, which it would cover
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
