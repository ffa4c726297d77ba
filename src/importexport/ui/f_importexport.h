// The import/export module window: the direction (export to or import from a sequencer),
// one file per part or all parts in one, the options of each direction, the part list with
// a file-name code and a play button per part, the chord-group boxes and the bank or style
// list. Its main button runs the export or the import of the core (importexport.h).
#pragma once

#include <QWidget>

#include <array>
#include <vector>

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

class F_ImportExport : public QWidget {
    Q_OBJECT
public:
    explicit F_ImportExport(QWidget* parent = nullptr);
    ~F_ImportExport() override;

    // The window while it exists, or null.
    static F_ImportExport* Open();

    void btDoImpExp_Click();
    void btOkay_Click();
    void btPlay_MouseDown(int index);
    // Brings an open play-style window in line with the part played and the style in memory.
    void UpdatePlayStyleWindow();
    // The window becomes the active one: the bank or style list and the page number.
    void Activate();

    QLabel* LbStyleEditor = nullptr;
    QFrame* RectLeftBlock = nullptr;
    QGroupBox* Frame2 = nullptr;
    std::array<QRadioButton*, 2> OptImpExpMode{};
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 2> OptOneAll{};
    QGroupBox* FrmExportOptions = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* ChkPartName = nullptr;
    QCheckBox* ChkSoundName = nullptr;
    QCheckBox* ChkPartLength = nullptr;
    QCheckBox* ChkSaveAsGm = nullptr;
    QCheckBox* ChkEmptyBars = nullptr;
    QCheckBox* ChkSaveAsSounding = nullptr;
    QCheckBox* ChkShortFileNames = nullptr;
    QGroupBox* FrmImportOptions = nullptr;
    QCheckBox* ChkPreviewTracks = nullptr;
    QCheckBox* ChkLoadGm = nullptr;
    QCheckBox* ChkGetTempo = nullptr;
    QLabel* LbRecognizeParts = nullptr;
    QComboBox* CmbRecognizeParts = nullptr;
    QLabel* LbRecognizePartsInfo = nullptr;
    QGroupBox* FrmParts = nullptr;
    QComboBox* CmbSrcBank = nullptr;
    QLabel* Label1 = nullptr;
    std::vector<QCheckBox*> ChkStylePart;      // 0 .. n; box n is "All Parts"
    std::vector<QLineEdit*> ctlMidiPartName;   // 0 .. n - 1
    std::vector<QPushButton*> btPlay;          // 0 .. n - 1
    QGroupBox* FrmTrackGroups = nullptr;
    std::vector<QCheckBox*> ChkPattern;        // at least three
    QPushButton* btDoImpExp = nullptr;
    QPushButton* btOkay = nullptr;

    // The fixed captions from the language file loaded (at opening and at a change of language).
    void TakeLanguageCaptions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildPartList();
    void ShowPartNames();
    void ShowPartValues();
    void ShowChordGroups();
    void UpdateDirection(int mode);
    void UpdateOneAll();
    void UpdateSounding();
    void PatternChanged();
    void BankChosen(int index);
    void SetPlayCaptions(int playing);

    bool mLockPartEvents = false;
    int mLastPlayButton = -1;
    bool closed_ = false;
    std::uint8_t allPartsBox_ = 0;
};

// Installs the window in the module bar and the hooks it serves (the chord-group boxes the
// conversion reads, the track preview of the import).
void InstallImportExportModule(ui::QuintaverdeMain& main);

}  // namespace qv
