// The style editor window: the level and action choices, the part list of the track level,
// the track parameter pages, and the grid of parts and patterns that the editor model
// (editor_model.h) drives. Selecting, dragging, clearing and playing go through the model;
// the window shows the marks, asks the questions and rebuilds the grid from the style.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "editor/editor_model.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;

namespace qv {

namespace ui {
class QuintaverdeMain;
}

class F_StyleEditor;
struct LevelBoxRange;

// A pattern label of the grid: it hands its mouse actions to the window.
class PatternLabel : public QLabel {
    Q_OBJECT
public:
    PatternLabel(F_StyleEditor* editor, int index, QWidget* parent);
    int Index() const { return index_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    F_StyleEditor* editor_;
    int index_;
};

// A part frame of the grid; at the parts level it can be dragged onto another.
class PartFrame : public QGroupBox {
    Q_OBJECT
public:
    PartFrame(F_StyleEditor* editor, int index, QWidget* parent);
    int Index() const { return index_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    F_StyleEditor* editor_;
    int index_;
};

class F_StyleEditor : public QWidget {
    Q_OBJECT
public:
    explicit F_StyleEditor(QWidget* parent = nullptr);
    ~F_StyleEditor() override;

    // The window while it exists, or null.
    static F_StyleEditor* Open();
    // Milliseconds of one pause step (Wait count); tests make it 0.
    static int PauseStepMilliseconds;

    // ---- Controls under their names.
    QLabel* LbStyleEditor = nullptr;
    QComboBox* CmbSrcBank = nullptr;
    QGroupBox* FrmLevel = nullptr;
    std::array<QRadioButton*, 2> OptLevel{};
    QGroupBox* FrmTrackParas = nullptr;
    QTabWidget* ParaTab = nullptr;
    QLabel* LbTrackSound = nullptr;
    std::array<QLineEdit*, 6> Tab0Para{};
    std::array<QComboBox*, 3> Tab0Combo{};
    std::array<QLineEdit*, 8> Tab1Para{};
    std::array<QLabel*, 8> Tab1LbPara{};
    std::array<QCheckBox*, 3> Tab1Check{};
    QLabel* Tab1LbWrap = nullptr;
    QWidget* AccPage = nullptr;               // Kawai: the accompaniment page
    std::array<QComboBox*, 14> Tab1Combo{};   // 0 wrap key (Technics); 1 to 3 the Kawai page; 8 to 13 the SFF page
    QGroupBox* FrmPartSelect = nullptr;
    std::vector<QLabel*> LbStylePart;
    std::vector<QRadioButton*> OptCurrPart;
    std::vector<QCheckBox*> OptEditPart;
    QLabel* LbEdit = nullptr;
    QGroupBox* FrmParts = nullptr;
    QCheckBox* ctlLinkPatterns = nullptr;
    std::vector<PartFrame*> FrmStylePart;
    std::vector<PatternLabel*> LbPattern;     // by grid index (null where none)
    std::vector<QPushButton*> btPlay;         // by play index (track level: chord groups 100 and up)
    std::vector<QLabel*> LbPartLen;
    std::vector<QLineEdit*> ctlPartLen;
    std::vector<QLineEdit*> ctlPartName;      // Technics models: the part names
    std::vector<QComboBox*> CmbKey;           // SFF styles: the key of each column
    std::vector<QLabel*> LbTrackName;         // tracks level: the names of the track rows
    QGroupBox* FrmXGMaps = nullptr;
    std::array<QCheckBox*, 35> ctlChord{};
    std::array<QCheckBox*, 12> ctlKey{};
    std::array<QCheckBox*, 3> ctlGroup{};     // major, minor and 7th chord types at once
    QFrame* FrmAction = nullptr;
    std::array<QRadioButton*, 3> Action{};
    QPushButton* btDelete = nullptr;
    QLabel* LbInfo = nullptr;
    QPushButton* btExit = nullptr;

    // ---- The editor's behaviour.
    void InitStyleEditor();
    void AdaptStyleEditorToLanguage();
    // The language changed while the editor is open: its captions, and the grid's chord group
    // and track names, in the new language; the tracks selected stay selected.
    void ChangeLanguage();
    void DeselectAll();
    void EndDrag();
    void ClearTrackParas();
    void EnableParaBoxes(bool on);
    void UpdateEditParameters(int index);
    void OptLevel_Click(int index);
    void Action_Click(int index);
    void OptCurrPart_Click(int index);
    void OptEditPart_Click(int index);
    void LbEdit_Click();
    // A pattern dragged over a part-list label of another group shows that group; the
    // drag goes on in the new grid.
    void LbStylePart_DragOver(int index);
    void CmbSrcBank_Click(int index);
    void LbPattern_Click(int index);
    void btPlay_MouseDown(int index);
    void CmbKey_Click(int index);
    void btDelete_Click();
    void StEdit_ClearParts();
    void StEdit_ClearTracks();
    void ctlPartLen_Validate(int index);
    void LbTrackSound_Click();
    void WriteParameterFromBox(QLineEdit* box);
    // A level box got a text it cannot take: it shows the track's value again, nothing is
    // written, and the user is told.
    void RefuseLevelText(QLineEdit* box, const LevelBoxRange& range, const QString& typed);
    // The caption of the label beside a box of the maker's page (its tag where it has none).
    QString LevelBoxCaption(const QLineEdit* box) const;
    // The style in memory changed under the open editor (a load): marks go, the table is
    // built anew and the grid rebuilt.
    void RefreshAfterLoad();

    // Grid drags (the labels and frames call these).
    void PatternPressed(int index, const QPoint& twipsPos, Qt::MouseButton button = Qt::LeftButton);
    void PatternMoved(int index, const QPoint& twipsPos);
    void PatternReleased(int index, const QPoint& globalPos);
    void PatternDraggedTo(const QPoint& globalPos);
    void FramePressed(int index);
    // SFF styles at track level: the right button's menu moves the selected tracks to another
    // destination channel (track category).
    void TrackCategoryMenu(int index);
    void FrameReleased(int index, const QPoint& globalPos);

    StyleEditorModel& Model() { return model_; }
    bool Dragging() const { return mDragging; }
    int DropTarget() const { return mDropTarget; }

    // The answer the link question gets (Yes, No or Cancel); the window asks the user
    // through the message box.
    LinkAnswer AskLink(bool copy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildFixedControls();
    void BuildGrid();
    void ClearGrid();
    void BuildPartList();
    void GrowToFit();
    void KeepInsideArea();
    void PlaceActionRow();
    void RebuildLater();
    void ShowMarks();
    void ShowEditBoxes();
    void Pause(int count);
    void SetPlayCaptions(int playing);
    QWidget* GridControlAt(const QPoint& globalPos) const;
    void Unload();
    void DropOn(QWidget* target);

    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;   // holds every control; scrolls inside scroll_
    StyleEditorModel model_;
    std::vector<int> partGroups_;
    bool activated_ = false;
    bool unloaded_ = false;
    bool building_ = false;
    int shownParts_ = 4;
    int shownTrackIndex_ = -1;

    // Drag state.
    bool mDragging = false;
    bool mDragArmed = false;
    GridKind mDragKind = GridKind::Label;
    int mDragSource = -1;
    int mDragSourceOffset = 0;
    int mDropTarget = -1;
    qint64 mMouseDownTime = 0;
    QPoint mMouseDown;
    bool mClickSelected = false;
    bool mDragPartSwitch = false;
    bool mSwitchPending = false;
    bool mInternalChange = false;
    bool mMenuPress = false;
    bool refusalPending_ = false;   // a refused level text is being told
    std::array<QLabel*, 6> sffRowLabels_{};   // labels of the SFF channel rows (Root Key .. RTR)   // the press opened the track category menu: its release is no click
};

// Installs the editor into the program: the module bar's window and every hook that
// waits for it.
void InstallStyleEditorModule(ui::QuintaverdeMain& main);

}  // namespace qv
