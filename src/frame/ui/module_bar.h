// The module bar at the left edge of the main window: one button per module window.
#pragma once

#include <QWidget>
#include <array>

class QPushButton;

namespace qv {

class Modules : public QWidget {
    Q_OBJECT
public:
    explicit Modules(QWidget* parent = nullptr);

    // Indexed by module (ModuleButtons() in main_window_layout.h); button 3 stays hidden.
    std::array<QPushButton*, 6> btModuleSelect{};

    // Captions the buttons in the language loaded.
    void ShowCaptions();

signals:
    // btModuleSelect Click with the button's index.
    void ModuleSelected(int index);

private:
    // Widens the buttons where a word of a caption would not fit, the bar with them.
    void FitButtons();
};

}  // namespace qv
