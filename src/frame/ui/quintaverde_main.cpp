/*
 * Joins the Qt window to the program's plain state. State changes come in through hooks, and menu
 * choices and bar clicks go out to the dispatchers. The menu bar is rebuilt whole from the state
 * object qv::QuintaverdeMain, which shares its name with the window class here. Resizing passes
 * through a clock that decides when the layout is due, with a timer to catch up. Each module has
 * one slot for its child window, filled from a factory or with a placeholder and emptied when the
 * window is destroyed. The hooks hold this window, so the destructor clears them.
 */
#include "frame/ui/quintaverde_main.h"

#include <QAction>
#include <QLabel>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include "common/status_line.h"
#include "common/message_box.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_select.h"
#include "frame/menu_state.h"
#include "frame/quit.h"
#include "frame/startup.h"
#include "frame/ui/background.h"
#include "frame/ui/module_bar.h"
#include "makers/yamaha/yamaha.h"
#include "platform/windows1252.h"

namespace qv::ui {
namespace {

int Px(int twips) { return twips / kTwipsPerPixel; }

// The titles the menu bar shows, in bar order: title 6 is the shared popup menu, never in the bar.
constexpr std::array<int, 7> kBarTitles = {0, 1, 2, 3, 4, 5, 7};

// The qv:: prefix is needed because the plain name means the window class in this namespace. Title
// 7, the window list, has no stored items and gives null, which RebuildMenuBar allows for.
const std::vector<MenuItem>* ItemsOfTitle(int title) {
    switch (title) {
    case 0: return &qv::QuintaverdeMain.File;
    case 1: return &qv::QuintaverdeMain.Options;
    case 2: return &qv::QuintaverdeMain.Functions;
    case 3: return &qv::QuintaverdeMain.Config;
    case 4: return &qv::QuintaverdeMain.Help;
    case 5: return &qv::QuintaverdeMain.Tools;
    default: return nullptr;
    }
}

constexpr std::int16_t kAnswerOk = 1;

// The module bar and the style panel's labels in the language loaded: start-up and a
// language change caption them together with the mode label.
void ShowLanguageCaptions(Modules* bar) {
    if (bar != nullptr) bar->ShowCaptions();
    // The panel and each of its labels may not exist yet, so each is tested by itself and whatever
    // is there gets its caption.
    if (F_StyleControl* panel = StylePanel()) {
        if (panel->FileNameLabel != nullptr) panel->SetCaption(StylePanelStyleCaption());
        if (panel->Label3 != nullptr) panel->Label3->setText(FromWindows1252(StylePanelLabel(kTempoLabelText)));
        if (panel->CmbLabel != nullptr) panel->CmbLabel->setText(FromWindows1252(StylePanelListCaption(DestinationModel)));
    }
}

}  // namespace

QuintaverdeMain::QuintaverdeMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("QuintaverdeMain");
    setWindowTitle(QString::fromStdString(AppSettingsName.empty() ? std::string("Quintaverde 2000") : AppSettingsName));
    resize(Px(kMainDesignWidthTwips), Px(kMainDesignHeightTwips));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Subtracting the window's own centre from the screen's gives the top-left corner that
        // centres it: 1920 by 1040 available and a window of 800 by 600 give about (560, 220).
        move(available.center() - rect().center());
    }
    // Seconds() reads this timer, so it must run before a resize or a tick asks the clock for a
    // decision.
    elapsed_.start();

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName("MdiArea");
    setCentralWidget(MdiArea);

    // As a child of the viewport, the page shares its stacking order with the module windows, and
    // lowering it puts it behind them.
    BackgroundPage = new Background(MdiArea->viewport());
    BackgroundPage->lower();

    ModulesBar = new Modules;
    // The bar is created without a parent; the work area wraps it in a sub-window that owns it.
    // The hints leave out the close, minimise and maximise buttons.
    ModulesWindow = MdiArea->addSubWindow(ModulesBar, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ModulesWindow->setObjectName("ModulesWindow");
    ModulesWindow->setWindowTitle("Module");
    ModulesWindow->move(0, Px(285));
    ModulesWindow->installEventFilter(this);   // it cannot be moved or closed
    connect(ModulesBar, &Modules::ModuleSelected, this, &QuintaverdeMain::ModuleSelectClick);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &QuintaverdeMain::OnSubWindowActivated);

    MDITimer = new QTimer(this);
    MDITimer->setInterval(500);
    connect(MDITimer, &QTimer::timeout, this, &QuintaverdeMain::OnTimer);
    // Ticks every half second, so a layout the clock put off is carried out without another resize
    // event.
    MDITimer->start();

    FrameHooks& hooks = Hooks();
    hooks.MenuChanged = [this] { ScheduleMenuRebuild(); };
    hooks.CloseMainWindow = [this] { close(); };
    hooks.ShowModelPicture = [this](const ModelPicture& picture) { BackgroundPage->ShowModelPicture(picture, AppPath); };
    // Start-up sets the mode label after loading the texts, so this is also the moment to caption
    // the bar and the panel.
    hooks.SetModeLabel = [this](const std::string& caption, int pointSize) {
        BackgroundPage->SetModeCaption(caption, pointSize);
        ShowLanguageCaptions(ModulesBar);
    };
    // A language change replaces just the text here; the font size belongs to the model and stays.
    LanguageChange.setModeLabel = [this](const std::string& caption) {
        BackgroundPage->LbMode->setText(FromWindows1252(caption));
        ShowLanguageCaptions(ModulesBar);
    };
    RebuildMenuBar();
}

QuintaverdeMain::~QuintaverdeMain() {
    // The child windows go after this body: their signals must not reach it any more.
    MdiArea->disconnect(this);
    // A slot is null when its window was never opened or is already destroyed.
    for (QPointer<QMdiSubWindow>& window : moduleWindows_)
        if (window != nullptr) window->disconnect(this);
    // These functions captured this window. Left in place, they would reach a destroyed object the
    // next time the program used them.
    FrameHooks& hooks = Hooks();
    hooks.MenuChanged = nullptr;
    hooks.CloseMainWindow = nullptr;
    hooks.ShowModelPicture = nullptr;
    hooks.SetModeLabel = nullptr;
    LanguageChange.setModeLabel = nullptr;
}

double QuintaverdeMain::Seconds() const { return static_cast<double>(elapsed_.elapsed()) / 1000.0; }

void QuintaverdeMain::MDIFormLoad() {
    if (SmallScreen != 0) resize(Px(kMainSmallWidthTwips), Px(kMainSmallHeightTwips));
    BackgroundPage->show();
    // In twips: models 1 to 10 place the panel 1215 down, the others at the top edge.
    const int panelHeight = DestinationModel >= 1 && DestinationModel <= 10 ? 1215 : 0;
    CallHook(Hooks().PlaceStylePanel, "PlaceStylePanel", 1800, panelHeight);
    BackgroundPage->StatusInfo->clear();
    MDIFormResize();
    // Moves the bar from its first place at 285 twips down to the corner. The event filter accepts
    // both positions.
    ModulesWindow->move(0, 0);
    ModulesWindow->raise();
    ModulesBar->setFocus();
}

// The common way to the layout for loading, resize events and timer ticks. A minimised window is
// left alone, since its size says nothing about the layout wanted. The clock gets TemplateLoad, so
// it knows when start-up is still running.
void QuintaverdeMain::MDIFormResize() {
    if (isMinimized()) return;
    if (clock_.OnResize(Seconds(), false, TemplateLoad != 0)) LayOut();
}

void QuintaverdeMain::LayOut() {
    const int widthTwips = width() * kTwipsPerPixel;
    const int heightTwips = height() * kTwipsPerPixel;
    const BackgroundLayout layout = LayOutBackground(widthTwips, heightTwips, SmallScreen != 0);
    // Hidden while its parts move, so the steps in between are not painted.
    BackgroundPage->hide();
    BackgroundPage->setGeometry(0, 0, std::max(0, Px(layout.widthTwips)), std::max(0, Px(layout.heightTwips)));
    BackgroundPage->PlaceContents(layout, AppPath);
    // Replaces the provisional width PlaceContents gave the status line. The lower bound of 0
    // guards against a negative width from a very small window.
    BackgroundPage->StatusInfo->resize(std::max(0, layout.statusWidth), BackgroundPage->StatusInfo->height());
    BackgroundPage->show();
    // Showing and raising may have changed the order, so the page goes behind the module windows
    // again before the style panel is shown.
    BackgroundPage->lower();
    CallHook(Hooks().ShowStylePanel, "ShowStylePanel");
    if (CurrentPage == 3) CallHook(Hooks().LayOutSongToStyle, "LayOutSongToStyle", layout.heightTwips);
    // Told last, so the clock measures from the end of the layout and not from its start.
    clock_.LaidOut(Seconds());
}

void QuintaverdeMain::OnTimer() {
    // Goes through MDIFormResize and not straight to LayOut, so the test for a minimised window
    // and the clock's own decision still apply.
    if (clock_.OnTimer(Seconds())) MDIFormResize();
}

void QuintaverdeMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    MDIFormResize();
}

void QuintaverdeMain::closeEvent(QCloseEvent* event) {
    // Starts as false, so the window closes unless QueryUnload sets it to something else.
    std::int16_t cancel = kFalse;
    QueryUnload(cancel);
    if (cancel != 0) event->ignore();
    else event->accept();
}

bool QuintaverdeMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ModulesWindow) {
        if (event->type() == QEvent::Close) {
            event->ignore();
            // Returning true ends the handling here, so the sub-window never sees the close
            // request.
            return true;
        }
        // The bar is never maximised: the work area would take the state over from a
        // maximised module window that closes, and the bar would then cover the other
        // module windows and the style panel.
        if (event->type() == QEvent::WindowStateChange && (ModulesWindow->isMaximized() || ModulesWindow->isMinimized()))
            QTimer::singleShot(0, this, [this] {
                // Tested again because this runs from the event loop, and the state may have
                // changed back since the event was seen.
                if (!ModulesWindow->isMaximized() && !ModulesWindow->isMinimized()) return;
                ModulesWindow->showNormal();
                ModulesWindow->move(0, 0);
                ReturnToOpenModuleWindow();
                ShowProgramTitle();
            });
        // The correction is itself a move, but it ends at (0, 0), which this test lets pass, so it
        // does not set off another one. It waits for the event loop so that the current move is
        // finished first.
        if (event->type() == QEvent::Move && ModulesWindow->pos() != QPoint(0, 0) &&
            ModulesWindow->pos() != QPoint(0, Px(285)))
            QTimer::singleShot(0, ModulesWindow, [w = ModulesWindow] { w->move(0, 0); });
    }
    return QMainWindow::eventFilter(watched, event);
}

void QuintaverdeMain::ScheduleMenuRebuild() {
    // Several changes in a row lead to one rebuild: three calls before the event loop runs queue a
    // single RebuildMenuBar.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QMetaObject::invokeMethod(this, &QuintaverdeMain::RebuildMenuBar, Qt::QueuedConnection);
}

void QuintaverdeMain::RebuildMenuBar() {
    // Cleared at the start, so a change reported during the rebuild queues a new one.
    rebuildPending_ = false;
    if (!qv::QuintaverdeMain.Caption.empty()) setWindowTitle(FromWindows1252(qv::QuintaverdeMain.Caption));
    QMenuBar* bar = menuBar();
    bar->clear();
    // Clearing the bar removes the entries but not the menus, which are its children and would
    // pile up. Deleting them later lets a menu that is still handling an event finish.
    for (QMenu* menu : menus_) menu->deleteLater();
    menus_.clear();
    for (auto& list : actions_) list.clear();

    for (int title : kBarTitles) {
        const MenuTitle& t = qv::QuintaverdeMain.Titles[static_cast<std::size_t>(title)];
        // A hidden title is left out and its action list stays empty, so MenuAction gives null for
        // it.
        if (!t.Visible) continue;
        QMenu* menu = new QMenu(FromWindows1252(t.Caption), bar);
        menu->setObjectName(QString("Titles_%1").arg(title));
        menus_.push_back(menu);
        bar->addMenu(menu);
        if (title == 7) {
            // The window list: the open child windows, filled when the menu opens.
            connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
                // Removes the entries of the last opening, so windows closed since then are not
                // listed.
                menu->clear();
                for (QMdiSubWindow* window : MdiArea->subWindowList()) {
                    QAction* action = menu->addAction(window->windowTitle());
                    // The sub-window is the connection's context, so the connection ends with it
                    // and a destroyed window is not activated.
                    connect(action, &QAction::triggered, window, [this, window] { MdiArea->setActiveSubWindow(window); });
                }
            });
            continue;
        }
        const std::vector<MenuItem>* items = ItemsOfTitle(title);
        for (std::size_t i = 0; items != nullptr && i < items->size(); ++i) {
            const MenuItem& item = (*items)[i];
            QAction* action = item.Caption == "-" ? menu->addSeparator() : menu->addAction(FromWindows1252(item.Caption));
            // An item can be checked only while the state has it checked. A click flips such an
            // item in Qt, and the rebuild queued by OnMenuTriggered puts it back to what the state
            // says.
            action->setCheckable(item.Checked);
            action->setChecked(item.Checked);
            action->setEnabled(item.Enabled);
            action->setVisible(item.Visible);
            // A greyed-out item says why when the pointer rests on it.
            if (!item.Enabled) {
                const QString reason = FromWindows1252(DisabledMenuItemReason(item.Tag));
                if (!reason.isEmpty()) {
                    action->setToolTip(reason);
                    action->setStatusTip(reason);
                    menu->setToolTipsVisible(true);
                }
            }
            const int index = static_cast<int>(i);
            connect(action, &QAction::triggered, this, [this, title, index] { OnMenuTriggered(title, index); });
            // Separators are stored too, so a position in this list equals the item's index in the
            // state.
            actions_[static_cast<std::size_t>(title)].push_back(action);
        }
        // The Tools title never shows in the bar: its items (the style-data monitor) are
        // offered at the end of the Functions menu, and still go to the Tools dispatcher.
        if (title == 2) {
            const std::vector<MenuItem>& tools = qv::QuintaverdeMain.Tools;
            if (!tools.empty()) menu->addSeparator();
            for (std::size_t i = 0; i < tools.size(); ++i) {
                if (tools[i].Caption.empty() || tools[i].Caption == "-") continue;
                QAction* action = menu->addAction(FromWindows1252(tools[i].Caption));
                action->setObjectName(QStringLiteral("Tools_%1").arg(i));
                // The index is the place in the Tools list, not in the menu, so skipped entries
                // shift nothing: of "A", "-", "B" the last still sends 2.
                const int index = static_cast<int>(i);
                connect(action, &QAction::triggered, this, [this, index] { OnMenuTriggered(5, index); });
                actions_[5].push_back(action);
            }
        }
    }
}

// Looks up the action of the last rebuild; a title or index out of range gives null. The pointer
// should not be kept, since the next rebuild discards the menus.
QAction* QuintaverdeMain::MenuAction(int title, int index) const {
    if (title < 0 || title >= static_cast<int>(actions_.size())) return nullptr;
    const auto& list = actions_[static_cast<std::size_t>(title)];
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

void QuintaverdeMain::OnMenuTriggered(int title, int index) {
    // The command runs once the menu has finished handling the click: a command may run
    // start-up again, which rebuilds the menus and closes windows.
    QMetaObject::invokeMethod(
        this,
        [this, title, index] {
            MenuClick(title, index);
            // Queued after each command, so check marks and greyed items match the state even if
            // the command reported no change.
            ScheduleMenuRebuild();
        },
        Qt::QueuedConnection);
}

// The factory is used the next time the module's window has to be created; a window already open
// is not replaced. An index out of range is ignored.
void QuintaverdeMain::SetModuleWindowFactory(int index, std::function<QWidget*()> factory) {
    if (index >= 0 && index < static_cast<int>(factories_.size())) factories_[static_cast<std::size_t>(index)] = std::move(factory);
}

QMdiSubWindow* QuintaverdeMain::ModuleWindow(int index) const {
    if (index < 0 || index >= static_cast<int>(moduleWindows_.size())) return nullptr;
    QMdiSubWindow* window = moduleWindows_[static_cast<std::size_t>(index)];
    // A window that exists but is hidden counts as closed, which also makes OpenModuleWindowCount
    // leave it out.
    return window != nullptr && window->isVisible() ? window : nullptr;
}

int QuintaverdeMain::OpenModuleWindowCount() const {
    int open = 0;
    for (int i = 0; i < static_cast<int>(moduleWindows_.size()); ++i)
        if (ModuleWindow(i) != nullptr) ++open;
    return open;
}

void QuintaverdeMain::ModuleSelectClick(int index) {
    // Without the hook the device is taken to have four variations, so the missing answer alone
    // does not settle the question below.
    const bool device4 = !Hooks().DeviceHas4Variations || Hooks().DeviceHas4Variations();
    if (AsksSffVariationQuestion(index, DestinationModel, DestHas4Variations, device4)) {
        // Any other answer leaves before something has changed: no window closes and the chosen
        // one does not open.
        if (ShowMessage(32, MessageTexts[159], 1, 1) != kAnswerOk) return;
        DestHas4Variations = false;
        CallHook(Hooks().SwitchSffTo2Variations, "SwitchSffTo2Variations");
    }
    // The others close first: the style editor and the converter take the Play Style window
    // with them when they close, and the window chosen must outlive them. A window opened
    // after them also starts alone, on the page they leave.
    for (int other : ModuleWindowsToClose(index))
        if (QMdiSubWindow* window = ModuleWindow(other)) window->close();
    OpenModuleWindow(index);
}

void QuintaverdeMain::OpenModuleWindow(int index) {
    const ModulePlacement place = ModulePlacementFor(index);
    if (!place.opens) return;
    // A reference to the slot itself, so the assignment below stores the new window. The slot
    // becomes null by itself when the window is destroyed.
    QPointer<QMdiSubWindow>& window = moduleWindows_[static_cast<std::size_t>(index)];
    // Worked out before the window is created, so a new window counts as shown anew just like a
    // hidden one.
    const bool shownAnew = window == nullptr || !window->isVisible();
    QSize designed;
    if (window == nullptr) {
        const auto& factory = factories_[static_cast<std::size_t>(index)];
        QWidget* content = factory ? factory() : nullptr;
        // Remembered because a placeholder has no code of its own to switch page and menu:
        // OnSubWindowActivated and OnModuleWindowGone do it in its stead.
        placeholder_[static_cast<std::size_t>(index)] = content == nullptr;
        if (content == nullptr) {
            content = new QWidget;
            content->setObjectName(QString::fromLatin1(place.objectName.data(), static_cast<int>(place.objectName.size())));
            content->setWindowTitle(QString::fromLatin1(place.caption.data(), static_cast<int>(place.caption.size())));
            content->resize(Px(7000), Px(5000));
            // An empty frame would look broken: it says what it is.
            auto* note = new QLabel(content);
            note->setObjectName(QStringLiteral("NotBuiltNote"));
            note->setText(content->windowTitle() + QStringLiteral(": this module is not built yet."));
            note->setAlignment(Qt::AlignCenter);
            note->setWordWrap(true);
            note->setGeometry(content->rect().adjusted(20, 20, -20, -20));
        }
        // Taken before the work area wraps the content and may resize it. If 400 by 300 shrinks to
        // 400 by 0 once shown, the frame is enlarged by 300 in height. For an existing window this
        // stays invalid and its size is left alone.
        designed = content->size();
        window = MdiArea->addSubWindow(content);
        // Closing destroys the window, which empties the slot and leads to OnModuleWindowGone. A
        // hidden window would otherwise keep its old content.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(content->objectName());
        connect(window, &QObject::destroyed, this, [this, index] { OnModuleWindowGone(index); });
    }
    const QPoint at(Px(place.left), Px(place.top));
    if (shownAnew) {
        QMdiSubWindow* before = MdiArea->activeSubWindow();
        // Must be read before the new window is shown and becomes the active one. The bar and the
        // window itself do not count as the one to return to.
        maximisedBefore_ = before != nullptr && before != window && before != ModulesWindow && before->isMaximized() ? before : nullptr;
        if (place.placeWhenShown) window->move(at);
        window->show();
        // A window laid out by hand has no size hint, and its frame would open collapsed to
        // the title bar: the frame grows until the content has the size the window gave itself.
        if (designed.isValid() && window->widget() != nullptr && window->widget()->size() != designed)
            window->resize(window->size() + (designed - window->widget()->size()));
    }
    window->raise();
    MdiArea->setActiveSubWindow(window);
    // Some modules are put back in place on every call, even when already open; placeWhenShown
    // above moves a window only as it appears.
    if (place.placeAlways) window->move(at);
}

void QuintaverdeMain::OnSubWindowActivated(QMdiSubWindow* window) {
    // Qt reports null when no sub-window is active any more; the page then stays as it is.
    if (window == nullptr) return;
    for (std::size_t i = 0; i < moduleWindows_.size(); ++i) {
        if (moduleWindows_[i] != window || !placeholder_[i]) continue;
        // A module without its own window: the page follows its empty window.
        const ModulePlacement place = ModulePlacementFor(static_cast<int>(i));
        // Page 0 means the module has no page to follow. When the page is already current, the
        // menu is not set again.
        if (place.page != 0 && CurrentPage != place.page) {
            CurrentPage = static_cast<std::uint8_t>(place.page);
            if (!place.menuPage.empty()) SetMenuForPage(std::string(place.menuPage));
        }
    }
}

// Takes the open module window with the lowest index and leaves the rest as they are. With none
// open, nothing happens.
void QuintaverdeMain::ReturnToOpenModuleWindow() {
    for (int i = 0; i < static_cast<int>(moduleWindows_.size()); ++i)
        if (QMdiSubWindow* window = ModuleWindow(i)) {
            // Maximises the window again only if it was the maximised one when the last window was
            // opened. The memory is cleared in any case, so it serves once.
            if (window == maximisedBefore_ && !window->isMaximized()) window->showMaximized();
            maximisedBefore_ = nullptr;
            window->raise();
            MdiArea->setActiveSubWindow(window);
            return;
        }
}

void QuintaverdeMain::ShowProgramTitle() {
    // A maximised child window decorates the title with its own name and, once it is
    // restored or closed, puts back the title it found: the title then names the model
    // of that time.
    for (QMdiSubWindow* window : MdiArea->subWindowList())
        if (window->isMaximized()) return;
    if (!qv::QuintaverdeMain.Caption.empty()) setWindowTitle(FromWindows1252(qv::QuintaverdeMain.Caption));
}

// The signal comes while the window is still being destroyed, so activating another one waits for
// the event loop. The page, by contrast, is settled at once.
void QuintaverdeMain::OnModuleWindowGone(int index) {
    QTimer::singleShot(0, this, [this] {
        ReturnToOpenModuleWindow();
        ShowProgramTitle();
    });
    // Only placeholders go further; for a module with its own window the page is not changed here.
    if (!placeholder_[static_cast<std::size_t>(index)]) return;
    const ModulePlacement place = ModulePlacementFor(index);
    const std::uint8_t page = PageAfterModuleClosed(CurrentPage, place.page);
    // An unchanged page leaves the menu alone, for instance when another module has already moved
    // CurrentPage and PageAfterModuleClosed returns it as it was.
    if (page != CurrentPage) {
        CurrentPage = page;
        if (!place.menuPage.empty()) SetMenuForPage("MAINPAGE");
    }
}

}  // namespace qv::ui
