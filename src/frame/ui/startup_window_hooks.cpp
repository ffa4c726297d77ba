/*
 * Connects start-up to the main window by filling entries of the shared FrameHooks object with
 * lambdas. The lambdas for closing the module windows and for the window's load hold the window by
 * reference, so RemoveStartupWindowHooks has to run before that window is destroyed. The others
 * work on the style panel, the application name or the screen and need no window. Installing again
 * replaces the earlier entries.
 */
#include "frame/ui/startup_window_hooks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include "converter/ui/f_stylecontrol.h"
#include "frame/frame_hooks.h"
#include "frame/main_window_layout.h"
#include "frame/startup.h"
#include "platform/windows1252.h"
#include "frame/ui/quintaverde_main.h"

namespace qv::ui {
namespace {
// Equals the size of the moduleWindows_ array in QuintaverdeMain; the two must change together.
constexpr int kModuleWindowSlots = 6;

int Px(int twips) { return twips / kTwipsPerPixel; }

// The style panel's controls as start-up leaves them; the maker modules that use the model
// list show it and its label again.
void SetUpStylePanel(const StylePanelStartLayout& layout) {
    F_StyleControl* panel = StylePanel();
    if (panel == nullptr) return;
    // An empty caption leaves the label's present text alone.
    if (!layout.cmbLabelCaption.empty()) panel->CmbLabel->setText(FromWindows1252(layout.cmbLabelCaption));
    panel->LbUserStyleNr->setVisible(layout.lbUserStyleNrVisible);
    // The layout gives only left and width; top and height are read back from the control, so they
    // stay as they are.
    panel->Tempo->setGeometry(Px(layout.tempoLeft), panel->Tempo->y(), Px(layout.tempoWidth), panel->Tempo->height());
    panel->FileName->resize(Px(layout.fileNameWidth), panel->FileName->height());
    QFont font = panel->CmbModel->font();
    font.setPointSize(layout.cmbModelFontSize);
    panel->CmbModel->setFont(font);
    panel->CmbModel->setVisible(layout.cmbModelVisible);
    panel->CmbLabel->setVisible(layout.cmbLabelVisible);
}

}  // namespace

void InstallStartupWindowHooks(QuintaverdeMain& window) {
    FrameHooks& hooks = Hooks();
    hooks.CloseModuleWindows = [&window] {
        // Each index is looked up when its turn comes, and a slot without an open window gives
        // null and is skipped.
        for (int i = 0; i < kModuleWindowSlots; ++i)
            if (QMdiSubWindow* module = window.ModuleWindow(i)) module->close();
    };
    // The style panel hides before the main window's load places it.
    hooks.MainWindowLoad = [&window] {
        if (F_StyleControl* panel = StylePanel()) panel->hide();
        window.MDIFormLoad();
    };
    hooks.SetUpStylePanel = [](const StylePanelStartLayout& layout) { SetUpStylePanel(layout); };
    // The title is read as UTF-8 here, unlike the label caption above, which is Windows-1252.
    hooks.SetApplicationTitle = [](const std::string& title) {
        QCoreApplication::setApplicationName(QString::fromStdString(title));
    };
    hooks.ScreenWidthPixels = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen the width counts as 1024 pixels.
        return screen != nullptr ? screen->geometry().width() : 1024;
    };
}

void RemoveStartupWindowHooks() {
    FrameHooks& hooks = Hooks();
    hooks.CloseModuleWindows = nullptr;
    hooks.MainWindowLoad = nullptr;
    hooks.SetApplicationTitle = nullptr;
    hooks.ScreenWidthPixels = nullptr;
    hooks.SetUpStylePanel = nullptr;
}

}  // namespace qv::ui
