// The style converter module window: source maker buttons, the source and destination part
// columns with the assignment lines between them, the conversion options, Convert, Save and
// the part play buttons. Its members that other windows and the engine read live in
// StyleConverterWindow (converter_window_state.h); this class shows and edits them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converter/converter_rules.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {
namespace ui {
class QuintaverdeMain;
}

// A part label that reports presses and drops (a drag from one label onto another acts as
// a press on the label where it lands).
class PartLabel;

class F_StyleConverter : public QWidget {
    Q_OBJECT
public:
    explicit F_StyleConverter(QWidget* parent = nullptr);
    ~F_StyleConverter() override;

    // What a part's play button shows: a play symbol while the part is silent, a stop
    // symbol while it plays (pressing it again stops).
    static QString IdlePlayGlyph();
    static QString PlayingPlayGlyph();

    // ---- Controls under their names (positions in twips / 15).
    QLabel* Label3 = nullptr;
    QLineEdit* CtlSrcStyleName = nullptr;
    QLineEdit* CtlSrcTempo = nullptr;
    QLineEdit* ctlStyleName = nullptr;
    QLineEdit* ctlTempo = nullptr;
    QGroupBox* CompanyFrame = nullptr;
    std::array<QPushButton*, 8> btSourceFormat{};
    QGroupBox* SrcGroupFrame = nullptr;
    std::array<QRadioButton*, 2> SrcGroup{};
    QPushButton* btLoad = nullptr;
    QPushButton* btSave = nullptr;
    QGroupBox* SrcFrame = nullptr;
    QLabel* SrcLabel = nullptr;
    QComboBox* CmbSrcBank = nullptr;
    std::array<QRadioButton*, 2> WsOption{};
    QCheckBox* SingleParts = nullptr;
    std::array<PartLabel*, 16> SrcPart{};
    std::array<QPushButton*, 32> btPlay{};
    QGroupBox* DestFrame = nullptr;
    QLabel* DestLabel = nullptr;
    QComboBox* CmbDstBank = nullptr;
    QCheckBox* ctlRefMap = nullptr;
    std::array<PartLabel*, 16> DstPart{};
    QGroupBox* Frame1 = nullptr;
    QPushButton* btConvert = nullptr;
    QPushButton* btPlayStyle = nullptr;
    QPushButton* btReset = nullptr;
    QLabel* LabelAutoPartAssign = nullptr;
    QGroupBox* OptionsFrame = nullptr;
    QPushButton* btMoreOptions = nullptr;
    std::array<QCheckBox*, 9> Options{};
    QGroupBox* FrmPartNameDisplayMode = nullptr;
    std::array<QRadioButton*, 2> ctlPartNameOption{};
    QLabel* StatusInfo = nullptr;
    QPushButton* btExit = nullptr;
    // The beat lamps of the part playing, one row per side, in a frame each.
    QFrame* SrcLEDRectangle = nullptr;
    QFrame* DstLedRectangle = nullptr;
    std::array<QFrame*, 8> SrcLED{};
    std::array<QFrame*, 8> DstLED{};

    // ---- Public methods of the window.
    void InitConverterWindow(std::uint8_t s, std::uint8_t d);
    void AdaptStyleConverterToLanguage();
    void UpdateSource(std::uint8_t Expected, bool NameVar = false, bool NoInitialize = false);
    void UpdateDestination(std::uint8_t VersionId, bool NameVar = false);
    void UpdateConvertOptions(std::uint8_t S, std::uint8_t D);
    void DrawAssignments();
    void ShowLines(bool Show);
    // File > Save takes the typed name and tempo over; a load shows the new destination.
    void TakeOverEdits();
    void RefreshAfterLoad();
    // The destination name and tempo as ShowStyleInfo left them (ConverterDestination).
    void ShowStyleInfoFields();
    // The source or destination name and tempo boxes after a load.
    void ShowSourceNameAndTempo(const std::string& name, std::int16_t tempo);
    void ShowNamesAndTempo(const std::string& name, std::int16_t tempo);
    // The tempo boxes show the tempi the play-style window typed (StyleConverterWindow).
    void ShowTempi();
    // A bank box set from the play-style window: the next Convert click is not a press.
    void SetBankBox(bool source, int bank);

    // ---- Event handlers (also run from code as the window's Parts do).
    void LoadClick();                              // btLoad
    void ConvertClick();                           // btConvert
    void ConvertMouseDown();                       // btConvert pressed with the mouse
    void SaveClick();                              // btSave
    void PlayMouseDown(int index);                 // btPlay(0-31)
    void ResetClick();                             // btReset
    void SourceFormatClick(int index);             // btSourceFormat(0-7)
    void ChooseSourceModel(int code);              // a popup choice (code as in the popup)
    void SrcGroupClick(int index);
    void SinglePartsClick();
    void SrcPartMouseDown(int index);
    void SrcPartClick(int index);                  // row mode: the part list
    void DstPartMouseDown(int index);
    void BackgroundMouseDown(int xTwips, int yTwips);
    void BackgroundMouseUp();
    void OptionClick(int index);
    void PartNameOptionClick();
    void RefMapClick();
    void CmbDstBankClick();
    void CmbSrcBankClick();
    // The GEM WS source list by style names (0) or by the names of the global area (1).
    void WsOptionClick(int index);
    // The entries of a source bank (the styles a Korg bank lists), entry 0 selected.
    void FillSourceBank(const std::vector<std::string>& entries);
    void StyleNameValidate();                      // ctlStyleName
    void TempoValidate();                          // ctlTempo
    void SrcTempoValidate();                       // CtlSrcTempo
    void KeyPress(int key);
    void PlayStyleClick();                         // btPlayStyle
    void ExitClick();                              // btExit

    // Shows what the sequencer controller set for this window (ConverterPlay): the lamps,
    // the status line and the map box.
    void ShowPlayDisplay();

    // ---- State the lines and tests read.
    bool DragPending = false;
    std::uint8_t DragFromDestination = 0;
    std::uint8_t DragStartIndex = 0;
    std::vector<AssignmentLine> Lines;             // per destination row
    std::array<bool, 16> LineVisible{};
    std::array<int, 16> LineWidth{};
    bool LinesShown = true;

    // The popup of a source-format button: shows the choices and answers the chosen code,
    // -1 for none. Tests replace it; the default shows a menu beside the button.
    static std::function<int(const std::vector<FormatChoice>&)> PopupChooser;
    // Milliseconds the highlight of a fresh assignment stays (1200); painting goes on.
    static int AssignPauseMs;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The module frame around the window holds all of it and stays inside the work area.
    void KeepFrameAround();
    // The program's window, widened by KeepFrameAround, goes back toward its earlier width as
    // far as the converter's frame allows.
    void GiveBackMainWidth();
    void HighlightAssignment(int row, bool on);
    void CompleteAssignment(int row, PartLabel* pressed);
    // What the source side shows and stands for (the model, its parts and assignment, the
    // source's name, tempo and bank list). A source button takes it before it changes the
    // side, and puts it back when its load reads nothing over a source loaded before.
    struct SourceSide;
    std::unique_ptr<SourceSide> TakeSourceSide() const;
    void RestoreSourceSide(const SourceSide& before);
    // The choice of a source button, with the source side as it was before the button.
    void ChooseSource(int code, const SourceSide& before);
    // The Load of btLoad; `asked` says the question about the style in memory was asked
    // already, `before` is the source side before a source button (null for btLoad).
    void LoadSource(bool asked, const SourceSide* before);
    void AfterLoad(int result, bool same, bool native);
    void AskSaveAfterLoad(std::uint8_t s, std::uint8_t d);
    void SetPlayCaptions(int playing);
    bool PlayFile();
    void QueryUnload();
    void PauseKeepingPaint(int ms);
    LineFrames Frames() const;
    bool TechnicsComposerCaption(int row) const;
    void ShowDestinationName();
    // The name and tempo boxes above the two columns, each name box as wide as its row allows.
    void PlaceNameRow();
    // The source bank box, wide enough for the longest entry a Korg bank lists.
    void FitSourceBankBox(int designWidthTwips);
    // The horizontal layout as designed, before any caption was fitted: a language change
    // starts from it, so that the window takes the size the new captions need, narrower too.
    struct DesignSpan {
        QPointer<QWidget> control;
        int x = 0;
        int width = 0;
        int minimumWidth = 0;
        int maximumWidth = 0;
        int height = 0;   // word-wrapped labels grow in height when fitted
    };
    void TakeDesignLayout();
    void RestoreDesignWidths();
    std::vector<DesignSpan> designSpans_;
    // How a Yamaha file of the other layout than the one chosen was read, told with the
    // question after the load; empty when it was read as chosen.
    std::string layoutNote_;
    int designWidth_ = 0;
    int sourceShown_ = -1;   // the model whose name the source caption shows; -1 before the first
    QLabel* srcTempoLabel_ = nullptr;
    QLabel* dstTempoLabel_ = nullptr;
    bool settingOptions_ = false;
    bool showsNoSource_ = false;   // the source name box says that no style is loaded
    int statusListener_ = 0;   // the converter page's status line
};

// The converter window while it exists, or null.
F_StyleConverter* OpenStyleConverter();

// Opens the converter through the main window's module bar: installs the window's factory
// for the module button of the style converter, and the hooks through which the frame and
// the engine reach the converter.
void InstallStyleConverterModule(ui::QuintaverdeMain& main);
// The hooks alone (InstallStyleConverterModule installs them too).
void InstallStyleConverterHooks();

}  // namespace qv
