// The style panel beside the module windows: name and tempo of the destination style in
// memory, and for some destinations the device variant and the Korg user-style slot.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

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

    // Shows the name, tempo and caption that ShowStyleInfo left in StyleControl.
    void ShowStyleInfoFields();
    // The SFF device list: its label, the entries and the selected one; the panel grows to
    // hold it.
    void ShowDeviceList(const std::vector<std::string>& devices, const std::string& selected);
    void SetCaption(const std::string& caption);
    // The Open Art System's box of sound sets ("XG", "Wersi") beside its "Version" label,
    // the set in use (0 or 1) selected; the panel grows to hold it.
    void ShowOasModeBox(int mode);
    // A change of destination model empties the device list, hides both lists and their
    // label and puts every control back where the panel has it by design.
    void ResetForModelChange();

    void CmbModelClick();
    void CmbStyleSelectClick();
    void FileNameValidate();
    void TempoValidate();

private:
    // The places of the controls as designed, in twips converted to pixels.
    void PlaceControls();
};

// The longest style names the formats hold (the SFF name; Korg, Kawai and the others hold
// 18 characters or fewer), and a name of that many upper-case letters, the width the
// name boxes are made for.
inline constexpr int kLongestStyleName = 24;
QString LongestNameSample(int characters);
// The width a line edit needs to show text of this advance whole in its own style: its
// frame, its text margins and the cursor.
int LineEditWidthFor(const QLineEdit* box, int textAdvance);

// The one panel of the program (null before InstallStylePanel).
F_StyleControl* StylePanel();

// Makes the panel a child of the main window and installs the frame's hooks that place,
// show and read it.
void InstallStylePanel(ui::QuintaverdeMain& main);

}  // namespace qv
