// The style panel beside the module windows: name and tempo of the destination style in
// memory, and for some destinations the device variant and the Korg user-style slot.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qv {
namespace ui {
class QuintaverdeMain;
}

class F_StyleControl : public QWidget {
    Q_OBJECT
public:
    explicit F_StyleControl(QWidget* parent = nullptr);
    ~F_StyleControl() override;

    QLineEdit* FileName = nullptr;
    QLineEdit* Tempo = nullptr;
    QComboBox* CmbModel = nullptr;
    QLabel* CmbLabel = nullptr;
    QComboBox* CmbStyleSelect = nullptr;
    QLabel* LbUserStyleNr = nullptr;
    QLabel* FileNameLabel = nullptr;
    QLabel* Label3 = nullptr;

    void CmbModelClick();
    void CmbStyleSelectClick();
    void FileNameValidate();
    void TempoValidate();
};

// The one panel of the program (null before InstallStylePanel).
F_StyleControl* StylePanel();

// Makes the panel a child of the main window and installs the frame's hooks that place,
// show and read it.
void InstallStylePanel(ui::QuintaverdeMain& main);

}  // namespace qv
