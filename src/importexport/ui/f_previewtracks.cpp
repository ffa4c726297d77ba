/*
 * Shows the data of BuildTrackPreview in a modal dialog and hands the answer to the caller through
 * the global PopupResult. The constructor fills preview_ first, because the texts, visibility and
 * selections of the widgets are read from it. A click in the grid goes to ChooseFileTrack with
 * preview_, and ShowRows then draws the table again from the same data. Okay and Cancel write
 * PopupResult before they close the dialog, so the answer stands once the dialog has ended.
 */
#include "importexport/ui/f_previewtracks.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "common/error_log.h"
#include "common/message_box.h"
#include "frame/main_window_layout.h"
#include "platform/windows1252.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Whole-number division drops the remainder, so a measure that is no multiple of kTwipsPerPixel
// loses its fraction of a pixel.
int Px(int twips) { return twips / kTwipsPerPixel; }

// Colours are stored with red in the lowest byte.
QColor ColourOf(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

F_PreviewTracks::F_PreviewTracks(QWidget* parent) : QDialog(parent) {
    setObjectName("F_PreviewTracks");
    setWindowTitle("Track Preview");
    // CustomizeWindowHint turns off the default title-bar buttons and just the title is added
    // back, so the ways out are Okay, Cancel and Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(Px(5100), Px(6450));
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(back);
    SetMousePointer(0);

    preview_ = BuildTrackPreview();

    Label1 = new QLabel("Midifile", this);
    Label1->setGeometry(Px(870), Px(270), Px(900), Px(285));
    ctlMidifileName = new QLineEdit(FromWindows1252(preview_.fileName), this);
    ctlMidifileName->setGeometry(Px(330), Px(540), Px(2055), Px(315));
    Label3 = new QLabel("-- >", this);
    Label3->setGeometry(Px(2430), Px(560), Px(315), Px(285));
    Label2 = new QLabel(preview_.allParts ? "All Parts" : "Style Part", this);
    Label2->setGeometry(Px(3150), Px(270), Px(1035), Px(285));
    CmbDstPart = new QComboBox(this);
    CmbDstPart->setEditable(true);
    CmbDstPart->setGeometry(Px(2640), Px(540), Px(2175), Px(315));
    // The parts are added in order, so the index of an entry is its part number; the handlers
    // below store that index in PopupResult.
    for (std::size_t i = 0; i < preview_.parts.size(); ++i)
        CmbDstPart->addItem(FromWindows1252(preview_.parts[i]), static_cast<int>(i));
    // An index of -1 would leave nothing selected, which btOkay_Click refuses for a single part.
    CmbDstPart->setCurrentIndex(preview_.selectedPart);
    CmbDstPart->setVisible(!preview_.allParts);

    FlexGridTracks = new QTableWidget(this);
    FlexGridTracks->setObjectName("FlexGridTracks");
    FlexGridTracks->setGeometry(Px(330), Px(1020), Px(4485), Px(4350));
    FlexGridTracks->setColumnCount(5);
    FlexGridTracks->setHorizontalHeaderLabels({"Midifile Track", ">", "Style Track", "", ""});
    FlexGridTracks->setColumnWidth(0, Px(1950));
    FlexGridTracks->setColumnWidth(1, Px(225));
    FlexGridTracks->setColumnWidth(2, Px(1950));
    // Columns 3 and 4 stay out of sight, yet ShowRows fills them for each row with firstListed and
    // feeding.
    FlexGridTracks->setColumnHidden(3, true);
    FlexGridTracks->setColumnHidden(4, true);
    FlexGridTracks->verticalHeader()->hide();
    FlexGridTracks->setSelectionBehavior(QAbstractItemView::SelectRows);
    FlexGridTracks->setSelectionMode(QAbstractItemView::SingleSelection);
    FlexGridTracks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShowRows();
    if (FlexGridTracks->rowCount() > 0) FlexGridTracks->selectRow(0);

    LbTechInfo = new QLabel(
        "Tracks 06 and up can only be used as interval reference, there are no separate tracks for minor and 7th!", this);
    LbTechInfo->setWordWrap(true);
    LbTechInfo->setGeometry(Px(330), Px(5440), Px(2235), Px(960));
    LbTechInfo->setVisible(preview_.technicsHint);

    btCancel = new QPushButton("Cancel", this);
    btCancel->setGeometry(Px(2700), Px(5880), Px(1035), Px(465));
    btOkay = new QPushButton("Okay", this);
    btOkay->setGeometry(Px(3750), Px(5880), Px(1035), Px(465));
    btOkay->setDefault(true);
    for (QPushButton* b : {btCancel, btOkay}) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
    }

    connect(btOkay, &QPushButton::clicked, this, [this] { btOkay_Click(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancel_Click(); });
    // Escape cancels as the Cancel button does.
    connect(this, &QDialog::rejected, this, [] { PopupResult = -1; });
    // The activated signal comes from a choice by the user and not from setCurrentIndex above, so
    // building the dialog leaves PopupResult untouched.
    connect(CmbDstPart, qOverload<int>(&QComboBox::activated), this, [](int index) {
        if (index >= 0) PopupResult = static_cast<std::int16_t>(index);
    });
    // Qt counts rows from 0, FlexGridTracks_Click from 1: the top row arrives here as 0 and is
    // passed on as 1.
    connect(FlexGridTracks, &QTableWidget::cellClicked, this, [this](int row, int) { FlexGridTracks_Click(row + 1); });
}

// Can be called again at any time after the grid exists: the table owns its items, and setItem
// deletes the one it replaces.
void F_PreviewTracks::ShowRows() {
    FlexGridTracks->setRowCount(static_cast<int>(preview_.rows.size()));
    QFont normal = FlexGridTracks->font();
    QFont small = normal;
    // One and a half points smaller, but not below 6: 9 points give 7.5, 7 points give 6. A font
    // sized in pixels reports -1 and also ends at 6.
    small.setPointSizeF(std::max(6.0, normal.pointSizeF() - 1.5));
    for (std::size_t r = 0; r < preview_.rows.size(); ++r) {
        const PreviewRow& row = preview_.rows[r];
        const int at = static_cast<int>(r);
        auto* file = new QTableWidgetItem(FromWindows1252(row.file.text));
        file->setForeground(ColourOf(row.file.colour));
        file->setFont(row.file.smallFont ? small : normal);
        FlexGridTracks->setItem(at, 0, file);
        FlexGridTracks->setItem(at, 1, new QTableWidgetItem(">"));
        auto* style = new QTableWidgetItem(FromWindows1252(row.style.text));
        style->setForeground(ColourOf(row.style.colour));
        FlexGridTracks->setItem(at, 2, style);
        // A negative firstListed leaves the cell empty instead of showing a number.
        FlexGridTracks->setItem(at, 3, new QTableWidgetItem(row.firstListed >= 0 ? QString::number(row.firstListed) : QString()));
        FlexGridTracks->setItem(at, 4, new QTableWidgetItem(QString::number(row.feeding)));
    }
}

// A negative result of ChooseFileTrack leaves the grid as it is drawn.
void F_PreviewTracks::FlexGridTracks_Click(int row) {
    if (ChooseFileTrack(preview_, row) >= 0) ShowRows();
}

void F_PreviewTracks::btOkay_Click() {
    // A single-part import needs a destination; without one the dialog stays open and PopupResult
    // is not written here.
    if (!preview_.allParts && CmbDstPart->currentIndex() < 0) {
        ShowMessage(48, "Please select a destination part!");
        return;
    }
    // With all parts the hidden combo box may have no selection. Its -1 is raised to 0, because -1
    // would tell the caller that the dialog was cancelled.
    PopupResult = static_cast<std::int16_t>(preview_.allParts ? std::max(0, CmbDstPart->currentIndex()) : CmbDstPart->currentIndex());
    accept();
}

void F_PreviewTracks::btCancel_Click() {
    PopupResult = -1;
    reject();
}

}  // namespace qv
