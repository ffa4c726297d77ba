// The part editor: a modal dialog of the song-to-style converter that sets up the current
// part (where it lies in the song, how it is cut out and shaped) and which song track feeds
// each of its style tracks, one row per style track. Every change goes into the part table
// at once (part_editor_model.h) and the converter extracts the part again; there is no
// Cancel. Play, Stop, Solo and the reference chord play the part through the converter.
#pragma once

#include <QDialog>
#include <QLabel>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "songtostyle/part_editor_model.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qv {

class F_SongtoStyleConverter;

// A label that reacts to a click, as the editor's source, name and transposition labels do.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class F_StSPartEditor : public QDialog {
    Q_OBJECT
public:
    explicit F_StSPartEditor(F_SongtoStyleConverter& converter);
    ~F_StSPartEditor() override;

    // The editor while it is open, or null.
    static F_StSPartEditor* Open();

    // Fills the window for StsCurrentPart; the converter calls it before showing the window.
    void Load();
    void InitPartEditor(int part);
    void ShowHideTrack(int part, int row, bool show);
    void WriteTrackParas(int part, int row);
    void AdaptPartEditorToLanguage();
    // The popup of harmonisation levels or transpositions; 100 when nothing was chosen.
    int TransHarmPopUp(int mode, int nr, bool forceTranspose = false);

    // Handlers, as the controls call them.
    void ctlPartStart_Validate();
    void ctlPartLen_Validate();
    void CmbPartType_Click();
    void CmbPreference_Click();
    void ctlDefaultTracks_Validate();
    void CmbPartQuantize_Click();
    void CmbPartEndCut_Click();
    void CmbPartShift_Click();
    void CmbPartShiftPM_Click();
    void ctlFade_Click();
    void CtlPartTransHarm_Click(int index);
    void ctlAutoConfig_Click();
    void LbTrackName_Click(int row);
    void LbTrackSound_Click(int row);
    void CmbTrackEndCut_Click(int row);
    void CmbTrackOctave_Click(int row);
    void CmbTrackQuantize_Click(int row);
    void CmbTrackShift_Click(int row);
    void CmbTrackShiftPM_Click(int row);
    void ctlKeyWindowLo_Validate(int row);
    void ctlKeyWindowHi_Validate(int row);
    void ctlNoteOn1_Click(int row);
    void ctlEarlierNotes_Click(int row);
    void CtlTrackTransHarm_Click(int row);
    void btPlay_Click();
    void btStop_Click();
    void btExit_Click();
    void ctlPlayC_Click();
    void ctlPlayVelo_Validate();
    void ctlSolo_Click();
    void RefOption_Click(int index);

    PartEditorModel& Model() { return model_; }

    // Part area.
    QGroupBox* FrmPartParas = nullptr;
    QLabel* LbPartName = nullptr;
    QLabel* Label1 = nullptr;   // "Start"
    QLineEdit* ctlPartStart = nullptr;
    QLabel* Label2 = nullptr;   // length
    QLineEdit* ctlPartLen = nullptr;
    QLabel* Label3 = nullptr;   // part type
    QComboBox* CmbPartType = nullptr;
    QLabel* Label5 = nullptr;   // preference
    QComboBox* CmbPreference = nullptr;
    QLabel* Label4 = nullptr;   // track count
    QLineEdit* ctlDefaultTracks = nullptr;
    QLabel* Label7 = nullptr;   // "Quant."
    QComboBox* CmbPartQuantize = nullptr;
    QLabel* Label8 = nullptr;   // shift
    QComboBox* CmbPartShiftPM = nullptr;
    QComboBox* CmbPartShift = nullptr;
    QLabel* Label9 = nullptr;   // end cut
    QComboBox* CmbPartEndCut = nullptr;
    QCheckBox* ctlFade = nullptr;
    std::array<QLabel*, 2> LbPartTransHarm{};
    std::array<ClickLabel*, 2> CtlPartTransHarm{};
    QCheckBox* ctlAutoConfig = nullptr;
    // Reference chord and playing.
    QGroupBox* FrmPlayRef = nullptr;
    QCheckBox* ctlPlayC = nullptr;
    std::array<QRadioButton*, 3> RefOption{};
    QLabel* Label10 = nullptr;  // "Vel."
    QLineEdit* ctlPlayVelo = nullptr;
    QGroupBox* FrmControl = nullptr;
    QPushButton* btPlay = nullptr;
    QPushButton* btStop = nullptr;
    QPushButton* btExit = nullptr;
    QLabel* LbChord = nullptr;
    // Track area.
    QGroupBox* FrmTrackParas = nullptr;
    QCheckBox* ctlSolo = nullptr;
    QLabel* Label14 = nullptr;  // source track
    QLabel* LbOctave = nullptr;
    QLabel* LbTrackTransHarm = nullptr;
    QLabel* Label11 = nullptr;  // "Quant."
    QLabel* LbTrackShift = nullptr;
    QLabel* Label12 = nullptr;  // end cut
    QLabel* Label13 = nullptr;  // key window
    QLabel* LbNoteOn1 = nullptr;
    QLabel* LbEarlierNotes = nullptr;
    std::array<ClickLabel*, kPartEditorRows> LbTrackName{};
    std::array<ClickLabel*, kPartEditorRows> LbTrackSound{};
    std::array<QComboBox*, kPartEditorRows> CmbTrackOctave{};
    std::array<ClickLabel*, kPartEditorRows> CtlTrackTransHarm{};
    std::array<QComboBox*, kPartEditorRows> CmbTrackQuantize{};
    std::array<QComboBox*, kPartEditorRows> CmbTrackShiftPM{};
    std::array<QComboBox*, kPartEditorRows> CmbTrackShift{};
    std::array<QComboBox*, kPartEditorRows> CmbTrackEndCut{};
    std::array<QLineEdit*, kPartEditorRows> ctlKeyWindowLo{};
    std::array<QLineEdit*, kPartEditorRows> ctlKeyWindowHi{};
    std::array<QCheckBox*, kPartEditorRows> ctlNoteOn1{};
    std::array<QCheckBox*, kPartEditorRows> ctlEarlierNotes{};

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    int Part() const;
    // Runs what a handler asks for afterwards, in the editor's fixed order.
    void Apply(const PartEditorEffects& effects);
    void RedrawRows();
    void FocusRule();
    void ShowPart();
    void Unload();
    // Shows entries of the shared popup menu at a point of the window; the chosen entry's tag
    // as a number, or preset when nothing was chosen.
    int ShowPopup(const std::vector<MenuItem>& entries, QPoint at, int preset);

    F_SongtoStyleConverter& converter_;
    PartEditorModel model_;
    QTimer* chordTimer_ = nullptr;
    bool unloaded_ = false;
};

// The converter's Details button: makes the part current and shows the editor modally.
void ShowPartEditor(F_SongtoStyleConverter& converter, int part);

}  // namespace qv
