// The play-style window: part, chord-group, track, side and bank choices, the key box,
// Play and Stop and the tempo. It shows a PlayStyleView (play_style.h) and hands every
// event of its controls to the core.
#pragma once

#include <QWidget>

#include <array>

#include "playback/play_style.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

class F_Playstyle : public QWidget {
    Q_OBJECT
public:
    explicit F_Playstyle(QWidget* parent = nullptr);
    ~F_Playstyle() override;

    // Lays the window out for a model (called by other windows too).
    void UpdatePlayStyle(int model);
    // Shows the core's view of the controls.
    void ShowView();
    const PlayStyleView& View() const { return view_; }

    void btPlay_Click();
    void btStop_Click();
    // A part chosen by another window (the style editor's play buttons): the part button is
    // set as a click sets it, and the window's part handling runs.
    void ChoosePart(int index);

    QGroupBox* FrmParts = nullptr;
    QGroupBox* FrmPlayAll = nullptr;
    QGroupBox* FrmHarm = nullptr;
    QGroupBox* FrmTracks = nullptr;
    QGroupBox* FrmStyle = nullptr;
    QGroupBox* FrmBank = nullptr;
    QGroupBox* FrmAdvanced = nullptr;
    QGroupBox* FrmKey = nullptr;
    QGroupBox* FrmControl = nullptr;
    std::array<QRadioButton*, 17> ctlPart{};
    std::array<QRadioButton*, 8> ctlHarm{};
    std::array<QCheckBox*, 8> ctlTrack{};
    std::array<QRadioButton*, 2> ctlStyle{};
    std::array<QRadioButton*, 3> ctlBank{};
    QCheckBox* ctlAdvanced = nullptr;
    QComboBox* CmbKey = nullptr;
    QPushButton* btPlay = nullptr;
    QPushButton* btStop = nullptr;
    QLineEdit* ctlTempo = nullptr;
    QPushButton* ctlExit = nullptr;
    // Where the playing style is: bar and beat, followed while anything plays.
    QLabel* LbPosition = nullptr;

    // The window while it exists, or null; the part colours it shows follow PlayPartColours.
    static F_Playstyle* Open();
    void ShowPartColours();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Unload();
    void ShowPosition();
    void HandleKey(QKeyEvent* event);
    template <typename F>
    void Run(F&& handler);

    PlayStyleView view_;
    bool showing_ = false;
    bool unloaded_ = false;
};

}  // namespace qv
