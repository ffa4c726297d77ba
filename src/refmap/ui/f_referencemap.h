// The "Reference Map" window: builds a map from up to ten of the keyboard's styles
// (Create), shows and edits its values (Edit: the value grid), loads, merges and saves
// maps, and decides where the map is applied (Apply). The map itself is program-wide state
// (state/refmap_state.h); this window shows and edits it.
#pragma once

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "refmap/refmap_build.h"
#include "refmap/refmap_commands.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qv {

class F_ReferenceMap : public QDialog {
    Q_OBJECT
public:
    explicit F_ReferenceMap(QWidget* parent = nullptr);
    ~F_ReferenceMap() override;

    // The window that is open, or null.
    static F_ReferenceMap* Open();

    // Rewrites the ten list rows; fills the value grid (valuesOnly: the level groups only).
    void UpdateFileList(bool showFolders);
    void FillRefValueList(bool valuesOnly = false);
    void SetMapFlags();
    // The decimal separator of the user's notation.
    static char DecimalSeparator();

    const std::array<std::string, kRefFileSlots>& RefFiles() const { return mRefFiles; }

    QLabel* Label2 = nullptr;
    QTabWidget* RefTab = nullptr;
    // Create
    QLabel* Label1 = nullptr;
    std::array<QPushButton*, kRefFileSlots> btDeleteFile{};
    std::array<QPushButton*, kRefFileSlots> btLoadFile{};
    std::array<QLineEdit*, kRefFileSlots> ctlFile{};
    QCheckBox* ctlShowFolders = nullptr;
    QPushButton* btFillList = nullptr;
    QPushButton* btCreateMap = nullptr;
    // Edit
    QTableWidget* FlexGrid = nullptr;
    QLineEdit* ctlEditText = nullptr;
    QPushButton* btGridDisplayMode = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    std::array<QPushButton*, 3> btLoadMap{};   // 0 Edit tab, 1 Apply tab, 2 the "..." of the map at start
    QPushButton* btMergeMap = nullptr;
    QPushButton* btSaveMap = nullptr;
    std::array<QPushButton*, 2> btToCreateTab{};
    // Apply
    QLabel* Label5 = nullptr;
    std::array<QCheckBox*, 5> ctlApplyMap{};
    QLineEdit* ctlAutoLoadMap = nullptr;
    QGroupBox* FrmMaxFactors = nullptr;
    std::array<QLabel*, 5> LbMaxFactor{};
    std::array<QLineEdit*, 5> ctlMaxFactor{};
    // Window
    QLabel* Label3 = nullptr;
    QLineEdit* ctlMapName = nullptr;
    QPushButton* btExit = nullptr;

    // The handlers, as the controls call them.
    void LoadMapClick(int index);
    void MergeMapClick();
    void SaveMapClick();
    void CreateMapClick();
    void FillListClick();
    void LoadFileClick(int row);
    void GridClick(int row, int column);
    // A press of the right mouse button at a point of the grid's viewport: the cell under it
    // becomes the current cell and opens as a click does.
    void GridRightPress(int x, int y);
    void TakeOverEdit();
    void CancelEdit();
    void ToggleDisplayMode();

protected:
    void reject() override;   // Esc drops an edit; the window closes by Exit only
    void keyPressEvent(class QKeyEvent* event) override;

private:
    QWidget* BuildCreateTab();
    QWidget* BuildEditTab();
    QWidget* BuildApplyTab();
    RefMapNameBoxes Boxes() const;
    void TakeBoxes(const RefMapNameBoxes& boxes);
    void MapNameLostFocus();
    void ApplyBoxClick(int box);
    void FactorDone(int box);
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::array<std::string, kRefFileSlots> mRefFiles{};
    bool mEditActive = false;
    int mEditCol = 0;
    int mEditRow = 0;
    bool mLockEvents = false;
};

// The cell a right mouse press makes current, from the top edges of the grid's rows and the
// left edges of its columns (the pointer's coordinates): the row is the first from 1 whose
// top edge lies at or below the pointer's height less the height of row 0 (the last row
// when none does); the column is the one whose left edge is the last left of the pointer.
struct RefGridPosition {
    int row = 0;
    int column = 0;
    bool operator==(const RefGridPosition&) const = default;
};
RefGridPosition RefGridCellAt(const std::vector<int>& rowTops, int firstRowHeight, const std::vector<int>& columnLefts,
                              int x, int y);

// Installs the window, the File command, the load at start and the links the engine and
// the converter windows use.
void InstallReferenceMapModule(QWidget* mainWindow);

}  // namespace qv
