/*
 * Runs the modal dialog that creates, edits, loads, merges, saves and applies a reference map. The
 * map, its name and its options are program-wide state; the dialog itself holds just the file
 * list, the cell being edited and a lock against its own signals. The constructor builds the
 * controls first and then loads that state into them, so the refresh methods may rely on the
 * controls existing. Button handlers pass names or files to the refmap functions and then refresh
 * the display through UpdateFileList, FillRefValueList and SetMapFlags. A grid value goes from
 * GridClick into an overlaid edit box and back through TakeOverEdit into RefMapElements.
 * InstallReferenceMapModule connects the rest of the program and has to run before its hooks are
 * used.
 */
#include "refmap/ui/f_referencemap.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "converter/ui/f_styleconverter.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "frame/frame_hooks.h"
#include "frame/refmap_autoload.h"
#include "playback/mci_control.h"
#include "platform/windows1252.h"
#include "refmap/refmap_apply.h"
#include "refmap/refmap_grid.h"
#include "refmap/refmap_window.h"
#include "state/gem_state.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Set by the constructor and cleared by the destructor, so hooks can reach a dialog that lives on
// the stack of ShowReferenceMapWindow. As a QPointer it also turns null if the object goes away by
// another route.
QPointer<F_ReferenceMap> openWindow;

// A twip is 1/1440 inch, so 15 of them make one pixel at 96 dpi. Divides the window size and the
// grid's column widths, which are given in twips.
constexpr int kTwipsPerPixel = 15;

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; 0xE0C080 gives 224, 192,
// 128. Higher bits are masked away, so callers must sort out kRefGridDefaultColour beforehand.
QColor Rgb(std::int64_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 255), static_cast<int>((rgb >> 8) & 255), static_cast<int>(rgb & 255));
}

// The converters' "Use Ref Map" box follows the map's name.
void ShowMapNameOnConverter(const std::string& name) {
    // The tooltip uses the name passed in, but visibility tests mCurrentMapName, so the stored
    // name must be up to date before the call. Only the converter on the current page is touched:
    // page 3 here, page 2 below.
    if (CurrentPage == 3) {
        if (F_SongtoStyleConverter* converter = F_SongtoStyleConverter::Open()) {
            converter->ctlRefMap->setToolTip(FromWindows1252("Map: " + name));
            converter->ctlRefMap->setVisible(!ReferenceMapWindow.mCurrentMapName.empty());
        }
    }
    if (CurrentPage != 2) return;
    if (F_StyleConverter* converter = OpenStyleConverter()) {
        converter->ctlRefMap->setToolTip(FromWindows1252("Map: " + name));
        converter->ctlRefMap->setVisible(!ReferenceMapWindow.mCurrentMapName.empty());
    }
}

}  // namespace

// The grid and factor functions take the separator as a single char, so a locale whose point is
// longer than one unit or not ASCII falls back to '.'. A German locale gives ',', while the Arabic
// sign U+066B gives '.'.
char F_ReferenceMap::DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

F_ReferenceMap* F_ReferenceMap::Open() { return openWindow.data(); }

F_ReferenceMap::F_ReferenceMap(QWidget* parent) : QDialog(parent) {
    openWindow = this;
    setWindowTitle(QStringLiteral("Reference Map"));
    // CustomizeWindowHint switches off the default title bar buttons and WindowTitleHint brings
    // back the caption alone, which fits reject() keeping the window open.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    Label2 = new QLabel(FromWindows1252(kRefMapExplanation), this);
    Label2->setWordWrap(true);
    layout->addWidget(Label2);
    RefTab = new QTabWidget(this);
    RefTab->addTab(BuildCreateTab(), QStringLiteral("Create"));
    RefTab->addTab(BuildEditTab(), QStringLiteral("Edit "));
    RefTab->addTab(BuildApplyTab(), QStringLiteral("Apply"));
    layout->addWidget(RefTab, 1);
    auto* bottom = new QHBoxLayout;
    Label3 = new QLabel(QStringLiteral("Current Map"), this);
    ctlMapName = new QLineEdit(this);
    ctlMapName->setAlignment(Qt::AlignCenter);
    QFont bold = ctlMapName->font();
    bold.setBold(true);
    ctlMapName->setFont(bold);
    // Lets eventFilter see the name box lose the focus, which is when the typed name is stored.
    ctlMapName->installEventFilter(this);
    btExit = new QPushButton(QStringLiteral("Exit"), this);
    btExit->setAutoDefault(false);
    bottom->addWidget(Label3);
    bottom->addWidget(ctlMapName, 1);
    bottom->addWidget(btExit);
    layout->addLayout(bottom);
    // Must be accept(): reject() is overridden here and never closes the dialog.
    connect(btExit, &QPushButton::clicked, this, [this] { accept(); });
    // Connected only after the tabs and the name box exist. Adding the first tab already emits
    // currentChanged, and SetMapFlags would then use controls that are still null.
    connect(RefTab, &QTabWidget::currentChanged, this, [this] { SetMapFlags(); });
    // Works out to 7995 / 15 + 120 = 653 by 6615 / 15 + 60 = 501 pixels.
    setMinimumSize(7995 / kTwipsPerPixel + 120, 6615 / kTwipsPerPixel + 60);

    // Load steps.
    ReferenceMapWindow.mRefSourceFolder = DestinationModel < ModelPaths.size() && !ModelPaths[DestinationModel].empty()
                                              ? ModelPaths[DestinationModel]
                                              : AppPath;
    ReferenceMapWindow.mRefCounter = 0;
    ctlMapName->setText(FromWindows1252(GetFileName(ReferenceMapWindow.mCurrentMapName, true)));
    // The list belongs to this dialog object and starts empty at each opening; only the map made
    // from it outlives the window.
    mRefFiles.fill(std::string());
    UpdateFileList(false);
    // Each change of tab also runs SetMapFlags through currentChanged. The window ends up on tab
    // 2, Apply.
    RefTab->setCurrentIndex(1);
    FillRefValueList();
    RefTab->setCurrentIndex(2);
    // setChecked emits toggled, which would reach ApplyBoxClick and store the options again while
    // they are merely being shown. Box and flag numbers differ: box 2 shows flag 3 and box 3 shows
    // flag 2, hence the lookup in kRefApplyBoxes.
    mLockEvents = true;
    for (std::size_t i = 0; i < ctlApplyMap.size(); ++i)
        ctlApplyMap[i]->setChecked(RefMapApplyFlags[kRefApplyBoxes[i].flag] != kFalse);
    mLockEvents = false;
    ctlAutoLoadMap->setText(FromWindows1252(GetFileName(AutoLoadMapPath, true)));
    for (std::size_t i = 0; i < ctlMaxFactor.size(); ++i)
        ctlMaxFactor[i]->setText(FromWindows1252(MaxFactorText(MaxExpandFactors[i], DecimalSeparator())));
    // Has to follow the loop over the apply boxes: that loop ticks them from the stored flags
    // alone, and this call takes the ticks away again where no map is available.
    SetMapFlags();
}

// Clears ReferenceLoad so that the ReferenceLoadActive hook reports false once the window is gone.
// openWindow is reset only while it still points here, so a window opened later would keep its
// entry.
F_ReferenceMap::~F_ReferenceMap() {
    ReferenceLoad = false;
    if (openWindow == this) openWindow = nullptr;
}

// The page is created without a parent; addTab in the constructor takes ownership. Slot s sits in
// grid row s + 1 because row 0 holds the label, and the button row follows the last slot.
QWidget* F_ReferenceMap::BuildCreateTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    Label1 = new QLabel(QStringLiteral("Select up to 10 Files from which the reference map will be generated"), page);
    grid->addWidget(Label1, 0, 0, 1, 3);
    for (int i = 0; i < static_cast<int>(kRefFileSlots); ++i) {
        const auto s = static_cast<std::size_t>(i);
        btDeleteFile[s] = new QPushButton(QStringLiteral("X"), page);
        btLoadFile[s] = new QPushButton(QStringLiteral("..."), page);
        ctlFile[s] = new QLineEdit(page);
        ctlFile[s]->setReadOnly(true);
        ctlFile[s]->setAlignment(Qt::AlignCenter);
        for (QPushButton* b : {btDeleteFile[s], btLoadFile[s]}) {
            // Push buttons in a QDialog are auto-default, so Enter could press one of them. It is
            // switched off for this window's buttons because Enter ends a cell edit.
            b->setAutoDefault(false);
            b->setMaximumWidth(32);
        }
        grid->addWidget(btDeleteFile[s], i + 1, 0);
        grid->addWidget(btLoadFile[s], i + 1, 1);
        grid->addWidget(ctlFile[s], i + 1, 2);
        // Empties just this slot; later entries do not move up, so the list may have gaps. The
        // entry and its row text are cleared together to keep them in step.
        connect(btDeleteFile[s], &QPushButton::clicked, this, [this, s] {
            mRefFiles[s].clear();
            ctlFile[s]->clear();
            ctlFile[s]->setFocus();
        });
        connect(btLoadFile[s], &QPushButton::clicked, this, [this, i] { LoadFileClick(i); });
    }
    auto* row = new QHBoxLayout;
    ctlShowFolders = new QCheckBox(QStringLiteral("Show Folders"), page);
    btFillList = new QPushButton(QStringLiteral("Get first 10 styles in folder"), page);
    btCreateMap = new QPushButton(QStringLiteral("Create Reference Map"), page);
    for (QPushButton* b : {btFillList, btCreateMap}) b->setAutoDefault(false);
    row->addWidget(ctlShowFolders);
    row->addWidget(btFillList);
    row->addWidget(btCreateMap);
    grid->addLayout(row, static_cast<int>(kRefFileSlots) + 1, 0, 1, 3);
    // Changes the display only. mRefFiles keeps the full entries, so folders can be hidden and
    // shown again without loss.
    connect(ctlShowFolders, &QCheckBox::clicked, this, [this] { UpdateFileList(ctlShowFolders->isChecked()); });
    connect(btFillList, &QPushButton::clicked, this, [this] { FillListClick(); });
    connect(btCreateMap, &QPushButton::clicked, this, [this] { CreateMapClick(); });
    return page;
}

QWidget* F_ReferenceMap::BuildEditTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* captions = new QHBoxLayout;
    Label4 = new QLabel(QStringLiteral("Velocity"), page);
    const RefGridCaptions mode = RefGridModeCaptions(RefGridDisplayMode);
    Label8 = new QLabel(FromWindows1252(mode.middle), page);
    Label9 = new QLabel(FromWindows1252(mode.right), page);
    btGridDisplayMode = new QPushButton(FromWindows1252(mode.button), page);
    btGridDisplayMode->setAutoDefault(false);
    captions->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{Label4, Label8, Label9, btGridDisplayMode}) captions->addWidget(w);
    layout->addLayout(captions);
    FlexGrid = new QTableWidget(page);
    FlexGrid->setColumnCount(kRefGridColumns);
    // The table's own headers are hidden and row 0 serves as the caption row, so map element i is
    // shown in row i + 1 throughout this class.
    FlexGrid->setRowCount(1);
    FlexGrid->verticalHeader()->hide();
    FlexGrid->horizontalHeader()->hide();
    // The table's built-in editor stays off; values are typed into ctlEditText, which is laid over
    // the cell.
    FlexGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FlexGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(FlexGrid, 1);
    // A child of the viewport, not of the table, because visualRect returns viewport coordinates
    // and the box is placed with them directly.
    ctlEditText = new QLineEdit(FlexGrid->viewport());
    ctlEditText->setFrame(false);
    ctlEditText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ctlEditText->setStyleSheet(QStringLiteral("background-color: rgb(224, 224, 224);"));
    ctlEditText->hide();
    auto* buttons = new QHBoxLayout;
    btLoadMap[0] = new QPushButton(QStringLiteral("&Load Map"), page);
    btMergeMap = new QPushButton(QStringLiteral("&Merge Map"), page);
    btSaveMap = new QPushButton(QStringLiteral("&Save Map"), page);
    btToCreateTab[0] = new QPushButton(QStringLiteral("&Create Map"), page);
    for (QPushButton* b : {btLoadMap[0], btMergeMap, btSaveMap, btToCreateTab[0]}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(FlexGrid, &QTableWidget::cellClicked, this, [this](int r, int c) { GridClick(r, c); });
    FlexGrid->viewport()->installEventFilter(this);
    // Keeps the open box on its cell while the grid scrolls. Once the cell has left the view the
    // edit is dropped; mEditActive is cleared before hiding so that an editingFinished caused by
    // the lost focus takes nothing over.
    connect(FlexGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!ctlEditText->isVisible()) return;
        const QRect cell = FlexGrid->visualRect(FlexGrid->model()->index(mEditRow, mEditCol));
        if (FlexGrid->viewport()->rect().intersects(cell)) {
            ctlEditText->setGeometry(cell.adjusted(3, 3, -1, -1));
        } else {
            mEditActive = false;
            ctlEditText->hide();
        }
    });
    // Reported on Enter and when the box loses the focus, so clicking elsewhere also stores the
    // value.
    connect(ctlEditText, &QLineEdit::editingFinished, this, [this] { TakeOverEdit(); });
    connect(btGridDisplayMode, &QPushButton::clicked, this, [this] { ToggleDisplayMode(); });
    connect(btLoadMap[0], &QPushButton::clicked, this, [this] { LoadMapClick(0); });
    connect(btMergeMap, &QPushButton::clicked, this, [this] { MergeMapClick(); });
    connect(btSaveMap, &QPushButton::clicked, this, [this] { SaveMapClick(); });
    connect(btToCreateTab[0], &QPushButton::clicked, this, [this] { RefTab->setCurrentIndex(0); });
    return page;
}

QWidget* F_ReferenceMap::BuildApplyTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    Label5 = new QLabel(QStringLiteral("Apply current reference map"), page);
    layout->addWidget(Label5);
    for (std::size_t i = 0; i < ctlApplyMap.size(); ++i) {
        ctlApplyMap[i] = new QCheckBox(FromWindows1252(kRefApplyBoxes[i].caption), page);
        const int box = static_cast<int>(i);
        // toggled fires for setChecked as well as for clicks, unlike clicked. Code that ticks
        // these boxes merely to show a state therefore has to set mLockEvents around it.
        connect(ctlApplyMap[i], &QCheckBox::toggled, this, [this, box] { ApplyBoxClick(box); });
        // Box 4 is created and connected with the others but placed further down, in one row with
        // the name of the start map and its button.
        if (i < 4) {
            layout->addWidget(ctlApplyMap[i]);
        }
    }
    auto* autoLoad = new QHBoxLayout;
    ctlAutoLoadMap = new QLineEdit(page);
    ctlAutoLoadMap->setReadOnly(true);
    btLoadMap[2] = new QPushButton(QStringLiteral("..."), page);
    btLoadMap[2]->setAutoDefault(false);
    autoLoad->addWidget(ctlApplyMap[4]);
    autoLoad->addWidget(ctlAutoLoadMap, 1);
    autoLoad->addWidget(btLoadMap[2]);
    layout->addLayout(autoLoad);
    FrmMaxFactors = new QGroupBox(QStringLiteral(" Max. Expansion Factor "), page);
    auto* factors = new QGridLayout(FrmMaxFactors);
    factors->addWidget(new QLabel(QStringLiteral("(>1 - 10 <)"), FrmMaxFactors), 0, 0, 1, 5);
    for (std::size_t i = 0; i < ctlMaxFactor.size(); ++i) {
        LbMaxFactor[i] = new QLabel(FromWindows1252(kMaxFactorLabels[i]), FrmMaxFactors);
        ctlMaxFactor[i] = new QLineEdit(FrmMaxFactors);
        factors->addWidget(LbMaxFactor[i], 1, static_cast<int>(i));
        factors->addWidget(ctlMaxFactor[i], 2, static_cast<int>(i));
        const int box = static_cast<int>(i);
        connect(ctlMaxFactor[i], &QLineEdit::editingFinished, this, [this, box] { FactorDone(box); });
    }
    layout->addWidget(FrmMaxFactors);
    auto* buttons = new QHBoxLayout;
    btLoadMap[1] = new QPushButton(QStringLiteral("&Load Map"), page);
    btToCreateTab[1] = new QPushButton(QStringLiteral("&Create Map"), page);
    for (QPushButton* b : {btLoadMap[1], btToCreateTab[1]}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(btLoadMap[1], &QPushButton::clicked, this, [this] { LoadMapClick(1); });
    connect(btLoadMap[2], &QPushButton::clicked, this, [this] { LoadMapClick(2); });
    connect(btToCreateTab[1], &QPushButton::clicked, this, [this] { RefTab->setCurrentIndex(0); });
    return page;
}

// Hands the two name boxes to the map commands as plain Windows-1252 texts, so those commands need
// no widgets. TakeBoxes writes back what a command made of them.
RefMapNameBoxes F_ReferenceMap::Boxes() const {
    return {ToWindows1252(ctlMapName->text()), ToWindows1252(ctlAutoLoadMap->text())};
}

void F_ReferenceMap::TakeBoxes(const RefMapNameBoxes& boxes) {
    ctlMapName->setText(FromWindows1252(boxes.mapName));
    ctlAutoLoadMap->setText(FromWindows1252(boxes.autoLoadName));
}

void F_ReferenceMap::UpdateFileList(bool showFolders) {
    for (std::size_t i = 0; i < kRefFileSlots; ++i) ctlFile[i]->setText(FromWindows1252(RefFileRowText(mRefFiles[i], showFolders)));
}

void F_ReferenceMap::SetMapFlags() {
    // The qv:: is needed: inside the class the bare name finds this method, which takes no
    // argument, and hides the free function.
    const RefMapFlags flags = qv::SetMapFlags(RefTab->currentIndex());
    ctlMapName->setReadOnly(flags.nameReadOnly);
    // An apply box shows what happens: without a map nothing is applied, so it is greyed and
    // not ticked then (the stored option stays), and says how to get a map.
    const bool locked = mLockEvents;
    // Ticks set below are display only and must not reach ApplyBoxClick, which would overwrite the
    // stored options with false when no map is there. The previous lock is put back at the end, so
    // a caller that already holds the lock keeps it.
    mLockEvents = true;
    const QString applyHint = flags.applyBoxes ? QString() : FromWindows1252(MessageTexts[217]);
    for (std::size_t i = 0; i < 4; ++i) {
        ctlApplyMap[i]->setEnabled(flags.applyBoxes);
        ctlApplyMap[i]->setChecked(flags.applyBoxes && RefMapApplyFlags[kRefApplyBoxes[i].flag] != kFalse);
        ctlApplyMap[i]->setToolTip(applyHint);
    }
    Label5->setToolTip(applyHint);
    // The start option shows what happens at the next start: without a chosen map nothing
    // is loaded, so the box is not ticked then (the stored option stays), and the name box
    // says how to choose one.
    ctlApplyMap[4]->setEnabled(flags.autoLoadBox);
    // Shown from AutoLoadMapOnStart, not from RefMapApplyFlags like boxes 0 to 3.
    ctlApplyMap[4]->setChecked(flags.autoLoadBox && AutoLoadMapOnStart != kFalse);
    mLockEvents = locked;
    const QString hint = flags.autoLoadBox ? QString() : FromWindows1252(MessageTexts[212]);
    ctlAutoLoadMap->setPlaceholderText(hint);
    ctlAutoLoadMap->setToolTip(hint);
    ctlApplyMap[4]->setToolTip(hint);
}

// A full fill rebuilds caption row, row count and cells. With valuesOnly only the columns from 6
// on are rewritten, and only for elements below kRefDrumKeyBase, so it needs an earlier full fill
// with the same elements.
void F_ReferenceMap::FillRefValueList(bool valuesOnly) {
    // Keeps the loop inside RefMapElements even when the counter is negative or larger than the
    // array.
    const std::int32_t count = std::clamp<std::int32_t>(ReferenceMapWindow.mElementCounter, 0, static_cast<std::int32_t>(RefMapElements.size()));
    if (!valuesOnly) {
        FlexGrid->clear();
        FlexGrid->setRowCount(1 + count);
        const auto header = RefGridHeader();
        for (int c = 0; c < kRefGridColumns; ++c) {
            auto* item = new QTableWidgetItem(FromWindows1252(header[static_cast<std::size_t>(c)]));
            item->setBackground(palette().button());
            FlexGrid->setItem(0, c, item);
            // Converts twips to pixels, adds 8 and keeps at least 24: 600 twips give 40 + 8 = 48,
            // while 150 give 10 + 8 = 18 and are raised to 24.
            FlexGrid->setColumnWidth(c, std::max(24, kRefGridWidthsTwips[static_cast<std::size_t>(c)] / kTwipsPerPixel + 8));
        }
    }
    // Without elements there is nothing to save or to merge into. Being set here, both buttons
    // follow every refill of the grid.
    btSaveMap->setEnabled(count > 0);
    btMergeMap->setEnabled(btSaveMap->isEnabled());
    for (std::int32_t i = 0; i < count; ++i) {
        const RefMapElement& e = RefMapElements[static_cast<std::size_t>(i)];
        const RefGridRow row = RefGridRowOf(e, RefGridDisplayMode);
        for (int c = 0; c < kRefGridColumns; ++c) {
            if (valuesOnly && (c < 6 || e.SoundKey >= kRefDrumKeyBase)) continue;
            const RefGridCell& cell = row[static_cast<std::size_t>(c)];
            auto* item = new QTableWidgetItem(FromWindows1252(cell.text));
            // The default colour is a marker, not a colour to paint; such cells keep the table's
            // own look.
            if (cell.back != kRefGridDefaultColour) item->setBackground(Rgb(cell.back));
            if (cell.fore != kRefGridDefaultColour) item->setForeground(Rgb(cell.fore));
            item->setTextAlignment(c == 1 || c == 2 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
            // The table owns the item and deletes the one it replaces, so refilling in place leaks
            // nothing.
            FlexGrid->setItem(i + 1, c, item);
        }
    }
}

// Opens the edit box over a cell, or closes it when RefGridEditable refuses the cell. The position
// is remembered in mEditRow and mEditCol because TakeOverEdit runs later from a signal that
// carries no cell.
void F_ReferenceMap::GridClick(int row, int column) {
    const std::int32_t count = ReferenceMapWindow.mElementCounter;
    if (!RefGridEditable(row, column, RefMapElements, count)) {
        ctlEditText->hide();
        return;
    }
    const QRect cell = FlexGrid->visualRect(FlexGrid->model()->index(row, column));
    // The inset keeps the box within the cell's borders; the scroll handler uses the same margins
    // so the box does not jump.
    ctlEditText->setGeometry(cell.adjusted(3, 3, -1, -1));
    QTableWidgetItem* item = FlexGrid->item(row, column);
    ctlEditText->setText(item != nullptr ? item->text() : QString());
    ctlEditText->setEnabled(true);
    ctlEditText->show();
    ctlEditText->setFocus();
    ctlEditText->selectAll();
    mEditActive = true;
    mEditCol = column;
    mEditRow = row;
}

void F_ReferenceMap::GridRightPress(int x, int y) {
    const int rows = FlexGrid->rowCount();
    const int columns = FlexGrid->columnCount();
    // rowHeight(0) below and the cell search need at least one row and one column.
    if (rows <= 0 || columns <= 0) return;
    std::vector<int> tops(static_cast<std::size_t>(rows));
    // Viewport positions already include scrolling, so rows above the visible part have negative
    // tops and can be compared directly with the pointer's y.
    for (int r = 0; r < rows; ++r) tops[static_cast<std::size_t>(r)] = FlexGrid->rowViewportPosition(r);
    std::vector<int> lefts(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) lefts[static_cast<std::size_t>(c)] = FlexGrid->columnViewportPosition(c);
    const RefGridPosition cell = RefGridCellAt(tops, FlexGrid->rowHeight(0), lefts, x, y);
    // As with a left click, the cell being edited takes its value over before another opens.
    if (ctlEditText->isVisible()) {
        FlexGrid->setFocus();
        // The focus change may already have closed the box through editingFinished; TakeOverEdit
        // then returns at once, so the value is not taken twice.
        TakeOverEdit();
    }
    FlexGrid->setCurrentCell(cell.row, cell.column);
    GridClick(cell.row, cell.column);
}

// Moves the typed text into the grid and the map. Columns belong together in threes, so the whole
// group is read, passed to TakeOverRefGridValue and written back: column 7 lies in group 2, which
// starts at column 6, at offset 1.
void F_ReferenceMap::TakeOverEdit() {
    if (!ctlEditText->isVisible()) return;
    const int r = mEditRow, c = mEditCol;
    const int first = 3 * (c / 3);
    // The map may have been replaced by a shorter one while the box was open. The remembered row
    // must still belong to an element, and row 0 is the caption.
    if (!mEditActive || r < 1 || r > ReferenceMapWindow.mElementCounter) {
        ctlEditText->hide();
        return;
    }
    std::array<std::string, 3> group;
    for (int i = 0; i < 3; ++i) {
        QTableWidgetItem* item = FlexGrid->item(r, first + i);
        group[static_cast<std::size_t>(i)] = item != nullptr ? ToWindows1252(item->text()) : std::string();
    }
    const char separator = DecimalSeparator();
    RefGridTakeOver result = TakeOverRefGridValue(group, c - first, ToWindows1252(ctlEditText->text()), separator);
    // Hidden before the question below. The message box takes the focus, and an editingFinished
    // raised by that must find the box closed instead of starting a second take-over.
    ctlEditText->hide();
    if (result.dropped) return;
    // Answer 6 empties all three cells of the group; any other answer keeps the cells as
    // TakeOverRefGridValue returned them.
    if (result.askDelete && ShowMessage(32, "Delete Entry?", 0, 4, " ") == 6) result.cells.fill(std::string());
    for (int i = 0; i < 3; ++i) {
        QTableWidgetItem* item = FlexGrid->item(r, first + i);
        if (item != nullptr) item->setText(FromWindows1252(result.cells[static_cast<std::size_t>(i)]));
    }
    // Grid row r is element r - 1, so an edit in row 4, column 7 changes group 2 of element 3. The
    // display mode is passed along because it decides which values the grid is showing.
    WriteRefGridGroup(RefMapElements[static_cast<std::size_t>(r - 1)], c / 3, RefGridDisplayMode, result.cells, separator);
}

// mEditActive goes first: hiding the box and moving the focus can raise editingFinished, and
// TakeOverEdit must then discard the text.
void F_ReferenceMap::CancelEdit() {
    mEditActive = false;
    ctlEditText->hide();
    FlexGrid->setFocus();
}

// QDialog sends both Esc and close() here. As QDialog::reject is not called, neither of them ends
// the dialog.
void F_ReferenceMap::reject() {
    // Esc drops an edit in progress; the window has no close box and closes by Exit.
    if (ctlEditText->isVisible()) CancelEdit();
}

void F_ReferenceMap::keyPressEvent(QKeyEvent* event) {
    // Moving the focus to the grid ends the edit through editingFinished. The key stops here,
    // since QDialog would go on to look for a default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && ctlEditText->isVisible()) {
        FlexGrid->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

void F_ReferenceMap::ToggleDisplayMode() {
    // Switches between 0 and 1, so the mode must hold one of these two values. The captions and
    // cells below are read with the new mode.
    RefGridDisplayMode = static_cast<std::uint8_t>(1 - RefGridDisplayMode);
    const RefGridCaptions captions = RefGridModeCaptions(RefGridDisplayMode);
    Label8->setText(FromWindows1252(captions.middle));
    Label9->setText(FromWindows1252(captions.right));
    btGridDisplayMode->setText(FromWindows1252(captions.button));
    RefTab->setFocus();
    FillRefValueList(true);
}

// The index tells LoadMapFromWindow which button asked: 0 Edit tab, 1 Apply tab, 2 map at start.
// The grid is not refilled here; that is the task of the RefMapLinks.MapReplaced link.
void F_ReferenceMap::LoadMapClick(int index) {
    RefMapNameBoxes boxes = Boxes();
    LoadMapFromWindow(index, boxes);
    TakeBoxes(boxes);
    SetMapFlags();
}

void F_ReferenceMap::MergeMapClick() {
    RefMapNameBoxes boxes = Boxes();
    MergeReferenceMap(boxes);
    TakeBoxes(boxes);
}

void F_ReferenceMap::SaveMapClick() {
    RefMapNameBoxes boxes = Boxes();
    SaveReferenceMap(boxes);
    TakeBoxes(boxes);
    SetMapFlags();
}

void F_ReferenceMap::CreateMapClick() {
    // Disabling RefTab also disables everything on its pages, including btCreateMap, so a second
    // run cannot be started during this one. Exit lies outside the tabs and is disabled
    // separately.
    for (QWidget* w : std::initializer_list<QWidget*>{btExit, btFillList, RefTab}) w->setEnabled(false);
    QFont bold = btCreateMap->font();
    bold.setBold(true);
    btCreateMap->setFont(bold);
    const CreateMapResult result = CreateReferenceMap(mRefFiles);
    // Creation can change the list of files; the rows are rewritten only when the result says so.
    if (result.listChanged) UpdateFileList(ctlShowFolders->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{btExit, btFillList, RefTab}) w->setEnabled(true);
    bold.setBold(false);
    btCreateMap->setFont(bold);
    // The tab change already runs SetMapFlags, but the flags are set once more at the end, after
    // the new name has been shown.
    RefTab->setCurrentIndex(1);
    FillRefValueList();
    ctlMapName->setText(FromWindows1252(result.name));
    ShowMapNameOnConverter(result.name);
    SetMapFlags();
}

// The WK file selector for a reference choice of a WK4, WK6/8 or Genesys destination; the
// chosen style folder, "" when none.
static std::string SelectGemReferenceStyle() {
    CurrentFileName.clear();
    if (!GemHooks.SelectWkStyle) return {};
    // The selector is run with the destination as SourceModel, because reference styles come from
    // the destination instrument. The former source is put back afterwards, whether or not a style
    // was chosen.
    const std::uint8_t source = SourceModel;
    SourceModel = DestinationModel;
    // Raised only around the selector call; ReferenceLoadActive passes it on to the rest of the
    // program.
    ReferenceLoad = true;
    WkSelectorSaveMode = false;
    std::string start = ReferenceMapWindow.mRefSourceFolder;
    if (start.empty() && DestinationModel < ModelPaths.size()) start = ModelPaths[DestinationModel];
    const std::string chosen = GemHooks.SelectWkStyle(GemRefSelectorStart(start), false);
    ReferenceLoad = false;
    SourceModel = source;
    return chosen;
}

// Puts one chosen style into slot row, which must be below kRefFileSlots as it is not checked.
// Cancelling leaves the slot and the remembered folder as they were.
void F_ReferenceMap::LoadFileClick(int row) {
    ShowStatus(101, "Get reference style");
    if (DestinationModel >= 17 && DestinationModel <= 19) {
        const std::string folder = SelectGemReferenceStyle();
        if (!folder.empty()) {
            // Builds the same form as GemRefEntry, the folder, " - " and the style name, so single
            // choices and filled lists look alike.
            mRefFiles[static_cast<std::size_t>(row)] = folder + " - " + SelectedStyleName;
            ReferenceMapWindow.mRefSourceFolder = folder;
            UpdateFileList(ctlShowFolders->isChecked());
        }
        ShowStatus(-1);
        btCreateMap->setFocus();
        return;
    }
    std::string start = ReferenceMapWindow.mRefSourceFolder + "/*" + LoadedFileType;
    std::string pattern = LoadedFileType;
    std::string title = "Get reference style";
    const std::string path = SelectFile(start, pattern, title);
    // An empty path means nothing was chosen, and one ending in '/' names a folder without a file;
    // neither may enter the list.
    if (!path.empty() && path.back() != '/') {
        ReferenceMapWindow.mRefSourceFolder = GetFolder(path);
        mRefFiles[static_cast<std::size_t>(row)] = path;
        UpdateFileList(ctlShowFolders->isChecked());
    }
    ShowStatus(-1);
    btCreateMap->setFocus();
}

void F_ReferenceMap::FillListClick() {
    ShowStatus(101, "Get folder with reference styles - click any style");
    // Unlike the temporary switch in SelectGemReferenceStyle, this one stays in force after the
    // handler returns, even when the choice is cancelled.
    SourceModel = DestinationModel;
    if (DestinationModel >= 17 && DestinationModel <= 19) {
        const std::string folder = SelectGemReferenceStyle();
        if (!folder.empty()) {
            ReferenceMapWindow.mRefSourceFolder = folder;
            // Slots the fill does not reach keep their entries, so a block with four styles
            // replaces slots 0 to 3 and leaves the others.
            FillGemRefFileList(folder, mRefFiles);
        }
        ShowStatus(-1);
        UpdateFileList(ctlShowFolders->isChecked());
        btCreateMap->setFocus();
        return;
    }
    std::string start = ReferenceMapWindow.mRefSourceFolder + "/*" + LoadedFileType;
    std::string pattern = LoadedFileType;
    std::string title = "Get folder with reference styles - click any style";
    const std::string path = SelectFile(start, pattern, title);
    if (!path.empty() && path.back() != '/') {
        // The chosen file only points out the folder; FillRefFileList decides which of its styles
        // are listed.
        ReferenceMapWindow.mRefSourceFolder = GetFolder(path);
        FillRefFileList(path, mRefFiles);
    }
    ShowStatus(-1);
    UpdateFileList(ctlShowFolders->isChecked());
    btCreateMap->setFocus();
}

// Runs at every loss of focus, edited or not, so whatever the box shows becomes the current name.
// Emptying it also hides the converter's box, since visibility depends on that name.
void F_ReferenceMap::MapNameLostFocus() {
    ReferenceMapWindow.mCurrentMapName = ToWindows1252(ctlMapName->text());
    ShowMapNameOnConverter(ReferenceMapWindow.mCurrentMapName);
}

void F_ReferenceMap::ApplyBoxClick(int box) {
    // Set while the constructor or SetMapFlags changes the ticks; only the user's own changes are
    // stored.
    if (mLockEvents) return;
    const bool checked = ctlApplyMap[static_cast<std::size_t>(box)]->isChecked();
    ClickRefApplyBox(static_cast<std::size_t>(box), checked);
    // Boxes 0 and 1 have a counterpart in a converter window. It is changed only while that
    // converter's page is current: page 2 for styles, page 3 for songs.
    if (box == 0 && CurrentPage == 2)
        if (F_StyleConverter* converter = OpenStyleConverter()) converter->ctlRefMap->setChecked(checked);
    if (box == 1 && CurrentPage == 3)
        if (F_SongtoStyleConverter* converter = F_SongtoStyleConverter::Open()) converter->ctlRefMap->setChecked(checked);
}

void F_ReferenceMap::FactorDone(int box) {
    const auto i = static_cast<std::size_t>(box);
    // Always rewrites the box with the text returned, so a refused entry falls back to the old
    // factor: "1,5" is taken with a comma as separator, "10" is not, as factors must be below 10.
    ctlMaxFactor[i]->setText(FromWindows1252(TakeMaxFactor(i, ToWindows1252(ctlMaxFactor[i]->text()), DecimalSeparator())));
}

bool F_ReferenceMap::eventFilter(QObject* watched, QEvent* event) {
    // Only listens: the event goes on to the base class below, so the box handles its loss of
    // focus normally.
    if (watched == ctlMapName && event->type() == QEvent::FocusOut) MapNameLostFocus();
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                       event->type() == QEvent::MouseButtonDblClick;
    if (mouse && FlexGrid != nullptr && watched == FlexGrid->viewport()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // A right press opens the cell under the pointer; the table itself sees neither it nor
        // its release, nor the presses of other buttons than the left, which do nothing.
        if (press->button() != Qt::LeftButton) {
            const QPoint at = press->position().toPoint();
            if (event->type() == QEvent::MouseButtonPress && press->button() == Qt::RightButton) GridRightPress(at.x(), at.y());
            // Returning true keeps the event from the table, which would otherwise make its own
            // selection. Releases and double clicks of these buttons are swallowed too, without
            // opening a cell.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// With row tops 0, 20, 40, 60 and a first row of 20, y = 45 looks for a top of at least 25 and
// finds row 2. The result matches the row under the pointer as long as the rows are as high as row
// 0. Empty vectors give row 0, column 0.
RefGridPosition RefGridCellAt(const std::vector<int>& rowTops, int firstRowHeight, const std::vector<int>& columnLefts,
                              int x, int y) {
    RefGridPosition cell;
    if (!rowTops.empty()) {
        cell.row = static_cast<int>(rowTops.size()) - 1;
        // Starts at 1, so the caption row is returned only when it is the sole row; a press on it
        // gives the first row whose top passes the test. On an exact edge the upper row wins: y =
        // 40 in the example gives row 1.
        for (std::size_t r = 1; r < rowTops.size(); ++r) {
            if (rowTops[r] >= y - firstRowHeight) {
                cell.row = static_cast<int>(r);
                break;
            }
        }
    }
    // Runs through to the last match, as the left edges ascend. The comparison is strict: with
    // edges 0, 50, 120, x = 60 gives column 1 and x = 50 still gives column 0.
    for (std::size_t c = 0; c < columnLefts.size(); ++c)
        if (columnLefts[c] < x) cell.column = static_cast<int>(c);
    return cell;
}

void InstallReferenceMapModule(QWidget* mainWindow) {
    // The hook may outlive the main window; the QPointer then yields null and the dialog opens
    // without a parent instead of using a dangling pointer.
    QPointer<QWidget> main(mainWindow);
    Hooks().ShowReferenceMapWindow = [main] {
        // Lives on the stack for the length of exec(), so F_ReferenceMap::Open() is non-null only
        // while the dialog is up.
        F_ReferenceMap window(main);
        window.exec();
    };
    Hooks().LoadReferenceMap = [] { LoadReferenceMap(); };
    Hooks().LoadReferenceMapFile = [](const std::string& path) {
        // Stored before the load and kept afterwards, so the file becomes the start map. Index -1
        // stands for no button, and the name boxes are local and discarded since no window needs
        // to be open.
        AutoLoadMapPath = path;
        RefMapNameBoxes boxes;
        LoadMapFromWindow(-1, boxes);
        if (F_ReferenceMap* window = F_ReferenceMap::Open()) window->FillRefValueList();
    };
    Hooks().ReferenceLoadActive = [] { return ReferenceLoad; };
    // These links read the state when called, not when installed, so they follow later changes of
    // map and name.
    Engine.CurrentMapName = [] { return ReferenceMapWindow.mCurrentMapName; };
    Engine.ApplyReferenceMap = [](const std::string& mode) { ApplyReferenceMap(mode); };
    PlayViews.AutoLoadMapSet = [] { return !ReferenceMapWindow.mCurrentMapName.empty(); };
    // The map lives outside the window, so there is nothing to refresh when none is open.
    RefMapLinks.MapReplaced = [] {
        if (F_ReferenceMap* window = F_ReferenceMap::Open()) window->FillRefValueList();
    };
    RefMapLinks.NameShown = [](const std::string& name) { ShowMapNameOnConverter(name); };
}

}  // namespace qv
