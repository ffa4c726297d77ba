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
    // Gives the fixed captions in the language loaded (at opening and at a change of language).
    void TakeLanguageCaptions();
    const PlayStyleView& View() const { return view_; }

    void btPlay_Click();
    void btStop_Click();
    // A part chosen by another window (the style editor's play buttons): the part button is
    // set as a click sets it, and the window's part handling runs.
    void ChoosePart(int index);

    // What the converter and the style panel change while the window is open.
    // A source was loaded: the source option can be chosen unless source and destination
    // are of one maker; while the source plays, the track boxes follow the part playing.
    void SourceLoaded(bool sameCompany);
    // The converter plays a part (PlayPart, PlayBank set): its button is selected and the
    // track boxes follow it; nothing is rendered here.
    void ShowPartPlaying();
    // A bank chosen elsewhere: its button is set and the bank handling runs as for a click.
    void ChooseBank(int index);
    // The destination tempo changed elsewhere: the tempo box shows it; with render the
    // part in play is rendered again with it.
    void TakeTempo(const std::string& text, bool render = true);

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
    QLabel* tempoLabel_ = nullptr;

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
