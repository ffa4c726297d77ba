/*
 * Builds and runs a modal dialog that assigns a style part to each variation row and lets the user
 * hear a row before closing. Choices travel from VariationAssignTable into the combo boxes through
 * ShowTable, and back through ChosenPart and StoreChoice when done() runs. Between those points
 * the boxes hold the working state, and playback reads them rather than the table. CurrentPage is
 * borrowed while the dialog lives and is put back by done() or, failing that, by the destructor.
 */
#include "makers/yamaha/ui/f_4varassign.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "common/ui/qt_dialog_host.h"
#include "makers/yamaha/sff_write.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"
#include "state/program_state.h"

namespace qv {
namespace {

QRect PixelRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

// Takes a colour with red in the lowest byte, so 0x0080FF gives rgb(255, 128, 0). The result ends
// in a semicolon, which lets ShowTable append a second declaration to it.
QString Colour(std::uint32_t bgr) {
    return QStringLiteral("background-color: rgb(%1, %2, %3);")
        .arg(bgr & 0xFF)
        .arg((bgr >> 8) & 0xFF)
        .arg((bgr >> 16) & 0xFF);
}

}  // namespace

VariationPlayHooks ProgramVariationPlayHooks() {
    VariationPlayHooks hooks = DefaultVariationPlayHooks();
    // PlayFileName is read at each call, not when the hooks are built, so a later change of file
    // is picked up. An empty name yields false without calling midi_play.
    hooks.play = [] { return !PlayFileName.empty() && F_MCIControl.midi_play(PlayFileName); };
    return hooks;
}

F_4VarAssign::F_4VarAssign(QWidget* parent, VariationPlayHooks hooks)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      player_(std::move(hooks)) {
    setObjectName(QStringLiteral("F_4VarAssign"));
    setModal(true);
    setFixedSize(TwipsToPixels(4680 - 90), TwipsToPixels(4530 - 420));
    setStyleSheet(QStringLiteral("QDialog#F_4VarAssign { background-color: rgb(224, 224, 224); }"));
    setWindowTitle(FromWindows1252(VariationAssignCaption()));

    for (int column = 0; column < 2; ++column) {
        Label1[static_cast<std::size_t>(column)] = new QLabel(FromWindows1252(VariationColumnHead(column)), this);
        Label1[static_cast<std::size_t>(column)]->setObjectName(QStringLiteral("Label1_%1").arg(column));
        Label1[static_cast<std::size_t>(column)]->setAlignment(Qt::AlignCenter);
        Label1[static_cast<std::size_t>(column)]->setGeometry(PixelRect(column == 0 ? 120 : 2640, 60, 1815, 255));
    }
    Label2 = new QLabel(QStringLiteral("\u25BC"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(PixelRect(2040, 60, 375, 255));

    for (int row = 0; row < kVariationRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        // Positions are in twips: row 0 starts at 360 and row 1 at 690. Controls 300 high leave a
        // gap of 30 between rows.
        const int top = 360 + row * 330;
        Cmb4Vars[r] = new QComboBox(this);
        Cmb4Vars[r]->setObjectName(QStringLiteral("Cmb4Vars_%1").arg(row));
        Cmb4Vars[r]->setGeometry(PixelRect(120, top, 1815, 300));
        // The part number goes in as item data, which is what ChosenPart reads back; the visible
        // text plays no role in the stored result.
        for (const VariationChoice& choice : VariationChoices(row))
            Cmb4Vars[r]->addItem(FromWindows1252(choice.text), static_cast<int>(choice.part));
        btPlay[r] = new QPushButton(QStringLiteral("\u25B6"), this);
        // The rows share this one name, without a row suffix, because HandleKey compares against
        // it to learn whether the focus is on a play button.
        btPlay[r]->setObjectName(QStringLiteral("btPlay"));
        btPlay[r]->setProperty("row", row);
        btPlay[r]->setGeometry(PixelRect(2040, top, 375, 300));
        btPlay[r]->setAutoDefault(false);
        Label3[r] = new QLabel(QStringLiteral(">"), this);
        Label3[r]->setObjectName(QStringLiteral("Label3_%1").arg(row));
        Label3[r]->setGeometry(PixelRect(2460, top, 135, 300));
        Label2Vars[r] = new QLabel(FromWindows1252(VariationRowName(row)), this);
        Label2Vars[r]->setObjectName(QStringLiteral("Label2Vars_%1").arg(row));
        Label2Vars[r]->setAlignment(Qt::AlignCenter);
        Label2Vars[r]->setGeometry(PixelRect(2640, top, 1815, 300));
        // A pressed button plays at once, as soon as the mouse goes down.
        connect(btPlay[r], &QPushButton::pressed, this, [this, row] { btPlay_MouseDown(row); });
        // Qt emits activated only for a choice made by the user, so the setCurrentIndex calls in
        // ShowTable do not come through here.
        connect(Cmb4Vars[r], QOverload<int>::of(&QComboBox::activated), this, [this, row](int) {
            player_.Forget();
            if (Cmb4Vars[static_cast<std::size_t>(row)]->currentIndex() < 0)
                Cmb4Vars[static_cast<std::size_t>(row)]->setCurrentIndex(0);
        });
    }
    btExit = new QPushButton(QStringLiteral("Okay"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setGeometry(PixelRect(2640, 3720, 1815, 345));
    btExit->setDefault(true);
    BtReset = new QPushButton(QStringLiteral("Reset"), this);
    BtReset->setObjectName(QStringLiteral("BtReset"));
    BtReset->setGeometry(PixelRect(120, 3720, 1815, 345));
    BtReset->setAutoDefault(false);
    connect(btExit, &QPushButton::clicked, this, [this] { btExit_Click(); });
    connect(BtReset, &QPushButton::clicked, this, [this] { BtReset_Click(); });

    // This has to follow the creation of the controls, since the filter reaches only children that
    // exist now. Without it a focused button or combo box would take Space or Return before the
    // dialog saw it.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // The caption is longer than the designed width holds in the window manager's bold title
    // font (German more so): the window widens to it and the rows stay in its middle. Window
    // managers put their three title-bar buttons there whatever the window asks for.
    const int designWidth = width();
    const int titleWidth = WindowWidthForTitle(windowTitle(), 3);
    if (titleWidth > designWidth) {
        setFixedSize(titleWidth, height());
        const int shift = (titleWidth - designWidth) / 2;
        // Only direct children move; nested widgets are placed relative to their parent and would
        // otherwise shift twice. Widening from 300 to 361 gives a shift of 30, with the odd pixel
        // left on the right.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->move(child->x() + shift, child->y());
    }

    // The old page must be saved before the next line overwrites it.
    pageBefore_ = CurrentPage;
    CurrentPage = 1;
    PlayStyleWindowOpen = false;
    player_.Forget();
    ShowTable();
}

F_4VarAssign::~F_4VarAssign() {
    // Covers a dialog destroyed without passing through done(); in that case the choices are not
    // stored.
    if (!unloaded_) CurrentPage = pageBefore_;
}

void F_4VarAssign::ShowTable() {
    for (int row = 0; row < kVariationRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const QString colour = Colour(VariationRowColour(row));
        Cmb4Vars[r]->setStyleSheet(colour);
        const std::uint32_t text = VariationRowTextColour(row);
        Label2Vars[r]->setStyleSheet(colour + QStringLiteral(" color: rgb(%1, %2, %3);")
                                                  .arg(text & 0xFF)
                                                  .arg((text >> 8) & 0xFF)
                                                  .arg((text >> 16) & 0xFF));
        // Needs the boxes already filled by the constructor. An index of -1 would leave a box
        // blank, which ChosenPart reads as its first entry.
        Cmb4Vars[r]->setCurrentIndex(VariationChoiceIndex(row, VariationAssignTable[r]));
    }
}

// Falls back to the first entry when nothing is selected. A box with no entries gives an invalid
// QVariant, which converts to 0.
std::uint8_t F_4VarAssign::ChosenPart(int row) const {
    const QComboBox* box = Cmb4Vars[static_cast<std::size_t>(row)];
    const QVariant data = box->currentIndex() < 0 ? box->itemData(0) : box->currentData();
    return static_cast<std::uint8_t>(data.toInt());
}

void F_4VarAssign::StoreChoice() {
    for (int row = 0; row < kVariationRows; ++row) VariationAssignTable[static_cast<std::size_t>(row)] = ChosenPart(row);
}

void F_4VarAssign::btExit_Click() { accept(); }

void F_4VarAssign::BtReset_Click() {
    // The table is reset at once, not on closing. ShowTable must then refresh the boxes, or
    // StoreChoice would later write their old values back over it.
    ResetVariationAssignment();
    player_.Forget();
    ShowTable();
}

// Passes the part now selected in the box, because the table does not receive it until StoreChoice
// runs.
void F_4VarAssign::btPlay_MouseDown(int row) { player_.Press(row, ChosenPart(row)); }

// Returns true when the key was used, which tells both callers to stop processing it. Escape takes
// the same path as Okay and so keeps the choices.
bool F_4VarAssign::HandleKey(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        btExit_Click();
        return true;
    }
    if (key == Qt::Key_0 || key == Qt::Key_Space) {
        const QWidget* focused = focusWidget();
        const bool onPlay = focused != nullptr && focused->objectName() == QStringLiteral("btPlay");
        const int last = player_.LastPlayedRow();
        // A negative row means there is none to look up, so 0 is passed and Cmb4Vars is not
        // indexed with it.
        player_.StopOrReplay(onPlay, last >= 0 ? ChosenPart(last) : std::uint8_t{0});
        return true;
    }
    return false;
}

void F_4VarAssign::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event->key())) QDialog::keyPressEvent(event);
}

bool F_4VarAssign::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the child, so Space neither presses a focused button nor
    // opens a combo box.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)->key())) return true;
    // A play button answers the key only through the form.
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_0) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Every way out stores the choice and gives the page back.
void F_4VarAssign::done(int result) {
    StoreChoice();
    CurrentPage = pageBefore_;
    // Stops the destructor from writing CurrentPage a second time, which could undo a page set
    // after the dialog closed.
    unloaded_ = true;
    QDialog::done(result);
}

void InstallVariationAssignDialog() {
    // exec() blocks until the dialog closes, so the table already holds the new choices when this
    // hook returns. With no active window the parent is null and the dialog stands on its own.
    SffEditor.ShowVariationAssignDialog = [] {
        F_4VarAssign dialog(QApplication::activeWindow());
        dialog.exec();
    };
}

}  // namespace qv
