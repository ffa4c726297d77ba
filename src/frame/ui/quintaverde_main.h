// The program's main window: the menu bar built from the menu model of the core
// (QuintaverdeMain in frame_state.h), the area of the module windows with the module
// bar and the background page, the deferred layout and the close request.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <vector>

#include "frame/main_window_layout.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

namespace qv {
class Background;
class Modules;
}

// The window class lives in qv::ui: qv::QuintaverdeMain is the core's state of this
// window (its menus and caption), which the class shows.
namespace qv::ui {

class QuintaverdeMain : public QMainWindow {
    Q_OBJECT
public:
    explicit QuintaverdeMain(QWidget* parent = nullptr);
    ~QuintaverdeMain() override;

    // The main window load: small-screen size, background, status line, layout, module bar.
    void MDIFormLoad();
    // The resize handler: lays the background out now or leaves it to the timer.
    void MDIFormResize();
    // btModuleSelect Click: closes the other module windows and opens the chosen one.
    void ModuleSelectClick(int index);

    // Shows the core's menu model: titles, items, separators, check marks, states.
    void RebuildMenuBar();
    // Rebuilds the menu bar once the current event is done (a menu may be changing it
    // from inside one of its own actions).
    void ScheduleMenuRebuild();

    // The real window of a module (by module button index); until one is given, the
    // module opens as an empty window with its caption.
    void SetModuleWindowFactory(int index, std::function<QWidget*()> factory);
    // Opens a module window beside the others (or brings it to the front when open).
    void ShowModuleWindow(int index) { OpenModuleWindow(index); }
    // The module window of a button index when it is open.
    QMdiSubWindow* ModuleWindow(int index) const;
    int OpenModuleWindowCount() const;
    // The action of item `index` of menu title `title` as last built (null when none).
    QAction* MenuAction(int title, int index) const;

    QMdiArea* MdiArea = nullptr;
    Modules* ModulesBar = nullptr;
    QMdiSubWindow* ModulesWindow = nullptr;
    Background* BackgroundPage = nullptr;
    QTimer* MDITimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;   // the close request asks the quit question
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimer();
    void LayOut();
    void OnMenuTriggered(int title, int index);
    void OnSubWindowActivated(QMdiSubWindow* window);
    void OnModuleWindowGone(int index);
    // After a module window closed: the module window still open (the converter that
    // opened Play Style) is active again, and the title names the model in use.
    void ReturnToOpenModuleWindow();
    void ShowProgramTitle();
    // The maximised module window that another module window (Play Style) opened over.
    QPointer<QMdiSubWindow> maximisedBefore_;
    void OpenModuleWindow(int index);
    double Seconds() const;

    LayoutClock clock_;
    QElapsedTimer elapsed_;
    bool rebuildPending_ = false;
    std::vector<QMenu*> menus_;
    std::array<std::vector<QAction*>, 8> actions_;
    std::array<QPointer<QMdiSubWindow>, 6> moduleWindows_;
    std::array<bool, 6> placeholder_{};
    std::array<std::function<QWidget*()>, 6> factories_;
};

}  // namespace qv::ui
