/*
 * Builds the play window from twip coordinates and ties its controls to view_, the state that the
 * PlayStyle functions work on. Most clicks and keys go through Run, which calls the matching
 * function and then ShowView, which writes view_ into the widgets; showing_ keeps handlers from
 * running in the middle of that. Methods such as ChoosePart and TakeTempo let code drive the same
 * state, and Open returns the current window. The position line is refreshed by its own timer,
 * outside view_. Unload ends the window's work once, at the latest in the destructor.
 */
#include "playback/ui/f_playstyle.h"

#include <QPointer>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "common/text_helpers.h"
#include "common/ui/fit_captions.h"
#include "convert/convert_state.h"
#include "frame/main_window_layout.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"

namespace qv {

namespace {

// Integer division drops the fraction: at 15 twips per pixel, 120 gives 8 and 1000 gives 66.
int Px(int twips) { return twips / kTwipsPerPixel; }

// A QPointer turns null when the window is destroyed, so Open returns null then and not a dangling
// pointer.
QPointer<F_Playstyle> theWindow;

QGroupBox* Frame(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* frame = new QGroupBox(QString::fromLatin1(caption), parent);
    frame->setGeometry(Px(left), Px(top), Px(width), Px(height));
    return frame;
}

}  // namespace

F_Playstyle::F_Playstyle(QWidget* parent) : QWidget(parent) {
    setObjectName("F_Playstyle");
    setWindowTitle("Play Style");
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    FrmParts = Frame(this, "Style Part", 120, 120, 1680, 4680);
    FrmPlayAll = Frame(this, "Demo", 1890, 2760, 1215, 615);
    FrmHarm = Frame(this, "Harm.Pattern", 1860, 120, 1215, 1215);
    FrmTracks = Frame(this, "Track", 3180, 120, 1215, 2550);
    FrmStyle = Frame(this, "Style", 4470, 120, 1635, 915);
    FrmBank = Frame(this, "Bank", 4470, 1140, 1635, 1000);
    FrmAdvanced = Frame(this, "", 4470, 2190, 1635, 555);
    FrmKey = Frame(this, " Key ", 1860, 1410, 1215, 660);
    FrmControl = Frame(this, "Control", 1890, 3480, 2505, 1000);

    // Each button's group id is its index, so idClicked hands the handlers the same number that
    // indexes the arrays in view_.
    auto* partGroup = new QButtonGroup(this);
    for (int i = 0; i < 16; ++i) {
        ctlPart[i] = new QRadioButton("Part", FrmParts);
        ctlPart[i]->setGeometry(Px(90), Px(270 + 270 * i), Px(1455), Px(285));
        partGroup->addButton(ctlPart[i], i);
    }
    ctlPart[16] = new QRadioButton("All Parts", FrmPlayAll);
    ctlPart[16]->setGeometry(Px(90), Px(270), Px(1100), Px(285));
    // Rows are 270 twips apart. Row 7 starts at 270 + 270 * 7 = 2160 and ends at 2445, inside the
    // track frame's 2550. The pattern frame's 1215 holds three rows, and ShowView later sets both
    // heights from view_. The captions given here are replaced there too.
    auto* harmGroup = new QButtonGroup(this);
    for (int i = 0; i < 8; ++i) {
        ctlHarm[i] = new QRadioButton("Pattern", FrmHarm);
        ctlHarm[i]->setGeometry(Px(90), Px(270 + 270 * i), Px(1100), Px(285));
        harmGroup->addButton(ctlHarm[i], i);
        ctlTrack[i] = new QCheckBox("Track", FrmTracks);
        ctlTrack[i]->setGeometry(Px(90), Px(270 + 270 * i), Px(1100), Px(285));
    }
    auto* styleGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        ctlStyle[i] = new QRadioButton("Style", FrmStyle);
        ctlStyle[i]->setGeometry(Px(90), Px(270 + 270 * i), Px(1455), Px(285));
        styleGroup->addButton(ctlStyle[i], i);
    }
    auto* bankGroup = new QButtonGroup(this);
    const char* banks[] = {"Memory A", "Memory B", "Memory C"};
    for (int i = 0; i < 3; ++i) {
        ctlBank[i] = new QRadioButton(banks[i], FrmBank);
        ctlBank[i]->setGeometry(Px(90), Px(240 + 240 * i), Px(1455), Px(285));
        bankGroup->addButton(ctlBank[i], i);
    }
    ctlAdvanced = new QCheckBox("Advanced", FrmAdvanced);
    ctlAdvanced->setGeometry(Px(90), Px(200), Px(1455), Px(285));
    CmbKey = new QComboBox(FrmKey);
    // Only an editable box has a lineEdit, which the connections below and HandleKey use.
    CmbKey->setEditable(true);
    for (const char* key : kKeyNames) CmbKey->addItem(QString::fromLatin1(key));
    CmbKey->setGeometry(Px(90), Px(250), Px(1000), Px(315));
    btPlay = new QPushButton(QString::fromUtf8("\u25B6"), FrmControl);
    btPlay->setGeometry(Px(90), Px(300), Px(555), Px(495));
    btStop = new QPushButton(QString::fromUtf8("\u25A0"), FrmControl);
    btStop->setGeometry(Px(690), Px(300), Px(555), Px(495));
    tempoLabel_ = new QLabel("Tempo", FrmControl);
    auto* tempoLabel = tempoLabel_;
    tempoLabel->setGeometry(Px(1400), Px(240), Px(900), Px(285));
    ctlTempo = new QLineEdit("120", FrmControl);
    ctlTempo->setAlignment(Qt::AlignCenter);
    ctlTempo->setGeometry(Px(1400), Px(530), Px(900), Px(315));
    ctlExit = new QPushButton("Exit", this);
    ctlExit->setGeometry(Px(5160), Px(3690), Px(945), Px(375));
    LbPosition = new QLabel(this);
    LbPosition->setObjectName("LbPosition");
    // Between the track boxes and the Control frame, two lines: the bar and beat, and for a
    // short part that the play file repeats, which repeat plays.
    LbPosition->setGeometry(Px(3210), Px(2790), Px(3000), Px(600));
    LbPosition->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* positionTimer = new QTimer(this);
    // The position is looked up twenty times a second, whether or not anything plays.
    positionTimer->setInterval(50);
    connect(positionTimer, &QTimer::timeout, this, [this] { ShowPosition(); });
    positionTimer->start();

    // User clicks only: a value set by code runs its handling in the core already.
    connect(partGroup, &QButtonGroup::idClicked, this, [this](int i) { Run([&] { PlayStylePartClick(view_, i); }); });
    connect(ctlPart[16], &QRadioButton::clicked, this, [this] { Run([&] { PlayStylePartClick(view_, 16); }); });
    connect(harmGroup, &QButtonGroup::idClicked, this, [this](int i) { Run([&] { PlayStyleHarmClick(view_, i); }); });
    connect(styleGroup, &QButtonGroup::idClicked, this, [this](int i) { Run([&] { PlayStyleStyleClick(view_, i); }); });
    connect(bankGroup, &QButtonGroup::idClicked, this, [this](int i) { Run([&] { PlayStyleBankClick(view_, i); }); });
    for (int i = 0; i < 8; ++i)
        connect(ctlTrack[i], &QCheckBox::clicked, this,
                [this, i](bool checked) { Run([&] { PlayStyleTrackClick(view_, i, checked); }); });
    connect(ctlAdvanced, &QCheckBox::clicked, this,
            [this](bool checked) { Run([&] { PlayStyleAdvancedClick(view_, checked); }); });
    // Fires on Return and when the box loses the focus. The typed text is copied into view_ first,
    // because the validation is given only view_.
    connect(ctlTempo, &QLineEdit::editingFinished, this, [this] {
        view_.tempoText = ctlTempo->text().toStdString();
        Run([&] { PlayStyleTempoValidate(view_); });
    });
    // activated reports a choice by the user; setCurrentIndex in ShowView does not emit it.
    connect(CmbKey, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { Run([&] { PlayStyleKeySelect(view_, i); }); });
    // textEdited is emitted for typing but not for setEditText, so the text that ShowView writes
    // back does not start this handler again.
    connect(CmbKey->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        view_.keyText = KeyBoxText(text.toStdString(), PlayKey, view_.keyTag);
        ShowView();
    });
    connect(CmbKey->lineEdit(), &QLineEdit::editingFinished, this, [this] { Run([&] { PlayStyleKeyValidate(view_); }); });
    connect(btPlay, &QPushButton::clicked, this, [this] { btPlay_Click(); });
    connect(btStop, &QPushButton::clicked, this, [this] { btStop_Click(); });
    // Inside a parent the whole parent is closed, since closing only this widget would leave its
    // frame behind.
    connect(ctlExit, &QPushButton::clicked, this, [this] {
        if (QWidget* frame = parentWidget()) frame->close();
        else close();
    });

    // Key preview: the window sees every key of its controls first.
    installEventFilter(this);
    // Reaches only the widgets that exist now, so a control created after this loop would miss the
    // key preview.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // Set before the load, so Open already returns this window while PlayStyleLoad runs.
    theWindow = this;
    PlayStyleLoad(view_);
    // Ends in ShowView, which is how the freshly loaded view_ first reaches the widgets.
    TakeLanguageCaptions();
    ShowPartColours();
}

F_Playstyle::~F_Playstyle() { Unload(); }

F_Playstyle* F_Playstyle::Open() { return theWindow; }

// May be called before the destructor calls it again; unloaded_ makes PlayStyleUnload run once per
// window.
void F_Playstyle::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    // A newer window may have taken the pointer over, and it must then stay.
    if (theWindow == this) theWindow = nullptr;
    PlayStyleUnload();
}

template <typename F>
void F_Playstyle::Run(F&& handler) {
    // Writing the widgets can itself raise signals: disabling the tempo box while it has the
    // focus, for example, ends its editing. A handler started that way would change view_ while it
    // is half shown, so it is dropped.
    if (showing_) return;
    handler();
    ShowView();
}

void F_Playstyle::UpdatePlayStyle(int model) {
    // The qualifier is needed: the member of the same name hides the free function.
    qv::UpdatePlayStyle(view_, model);
    ShowView();
}

// Chooses a part from code. No button was clicked, so the selection is put into view_ by hand:
// index 3 leaves only partSelected[3] true. Index 16 is All Parts, and an index outside 0 to 16 is
// ignored.
void F_Playstyle::ChoosePart(int index) {
    if (index < 0 || index > 16) return;
    for (int i = 0; i < 17; ++i) view_.partSelected[static_cast<std::size_t>(i)] = i == index;
    Run([&] { PlayStylePartClick(view_, index); });
}

void F_Playstyle::SourceLoaded(bool sameCompany) {
    view_.styleEnabled[0] = !sameCompany;
    // The track boxes depend on the source only while PlayBank is 0, so with another bank they are
    // left alone.
    if (PlayBank == 0) PlayStyleUpdateTrackChecks(view_, PlayPart);
    ShowView();
}

// Brings the window in line with the part and bank that the playback state names, without running
// a click handler. A PlayPart outside 0 to 16 leaves every part button unchecked.
void F_Playstyle::ShowPartPlaying() {
    for (int i = 0; i < 17; ++i) view_.partSelected[static_cast<std::size_t>(i)] = i == PlayPart;
    view_.styleSelected = {PlayBank == 0, PlayBank == 1};
    PlayStyleUpdateTrackChecks(view_, PlayPart);
    ShowView();
}

void F_Playstyle::ChooseBank(int index) {
    if (index < 0 || index > 2) return;
    Run([&] { PlayStyleBankClick(view_, index); });
    // The mark follows PlayStyleIndex and not the index asked for, so it shows the bank in force
    // after the click was handled. Run has shown view_ before this change, hence the second
    // ShowView.
    for (int i = 0; i < 3; ++i) view_.bankSelected[static_cast<std::size_t>(i)] = i == PlayStyleIndex;
    ShowView();
}

void F_Playstyle::TakeTempo(const std::string& text, bool render) {
    view_.tempoText = text;
    // Set directly because ShowView leaves the box alone while it has the focus.
    ctlTempo->setText(QString::fromStdString(text));
    if (render) NewMidifile();
    ShowView();
}

void F_Playstyle::btPlay_Click() {
    if (!PlayStyleBtPlayClick(view_)) {
        ShowView();
        return;
    }
    // Shows the state the click left before the wait begins; the button is enabled only after it.
    // A refused click returns above without waiting.
    ShowView();
    PlaybackWait(0.6);   // the windows paint meanwhile; no user input is taken
    view_.btPlayEnabled = true;
    ShowView();
}

void F_Playstyle::btStop_Click() {
    // A refused stop leaves the window untouched, with no refresh and no wait.
    if (!PlayStyleBtStopClick(view_)) return;
    ShowView();
    btPlay->setFocus();
    PlaybackWait(0.6);
    view_.btStopEnabled = true;
    ShowView();
}

// Sets the fixed captions only; those of parts, patterns, tracks and styles come from view_. The
// closing ShowView also fits the controls to the new texts and works out the window size again.
void F_Playstyle::TakeLanguageCaptions() {
    // Program text record 231 holds the window's fixed captions, one field each; the title is
    // record 173. English where the language file gives none.
    const auto caption = [](int field, const char* english) { return FromWindows1252(ProgramTextField(kPlayStyleCaptions, field, english)); };
    setWindowTitle(FromWindows1252(ProgramTextField(173, 0, "Play Style")));
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(windowTitle());
    FrmParts->setTitle(caption(0, "Style Part"));
    FrmPlayAll->setTitle(caption(1, "Demo"));
    FrmHarm->setTitle(caption(2, "Harm.Pattern"));
    FrmTracks->setTitle(caption(3, "Track"));
    FrmStyle->setTitle(caption(4, "Style"));
    FrmBank->setTitle(caption(5, "Bank"));
    FrmKey->setTitle(QStringLiteral(" ") + caption(6, "Key") + QStringLiteral(" "));
    FrmControl->setTitle(caption(7, "Control"));
    ctlPart[16]->setText(caption(8, "All Parts"));
    // Bank i takes field 9 + i, so the three use fields 9 to 11 and Advanced follows with 12.
    for (int i = 0; i < 3; ++i) ctlBank[static_cast<std::size_t>(i)]->setText(caption(9 + i, i == 0 ? "Memory A" : i == 1 ? "Memory B" : "Memory C"));
    ctlAdvanced->setText(caption(12, "Advanced"));
    tempoLabel_->setText(caption(13, "Tempo"));
    ctlExit->setText(caption(14, "Exit"));
    ShowView();
}

// Copies view_ into the widgets, one way: nothing is read back, so a change made only in a widget
// is lost here. Code that changes view_ must call this for the change to be seen.
void F_Playstyle::ShowView() {
    showing_ = true;
    for (int i = 0; i < 17; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i < 16) {
            ctlPart[at]->setText(FromWindows1252(view_.partCaption[at]));
            // A partTop of 0 means the regular row, for example 270 + 270 * 2 = 810 for part 2;
            // another value is the top in twips.
            ctlPart[at]->move(ctlPart[at]->x(), Px(view_.partTop[at] ? view_.partTop[at] : 270 + 270 * i));
        }
        ctlPart[at]->setVisible(view_.partVisible[at]);
    }
    // The part buttons are one exclusive group: none checked needs the group released.
    if (auto* group = ctlPart[0]->group()) {
        group->setExclusive(false);
        for (int i = 0; i < 16; ++i) ctlPart[static_cast<std::size_t>(i)]->setChecked(view_.partSelected[static_cast<std::size_t>(i)]);
        group->setExclusive(true);
    }
    ctlPart[16]->setAutoExclusive(false);
    // This button is not in partGroup, so choosing another part does not uncheck it by itself;
    // partSelected[16] does so here.
    ctlPart[16]->setChecked(view_.partSelected[16]);
    FrmParts->resize(FrmParts->width(), Px(view_.frmPartsHeight));
    for (int i = 0; i < 8; ++i) {
        const auto at = static_cast<std::size_t>(i);
        ctlHarm[at]->setText(FromWindows1252(view_.harmCaption[at]));
        ctlHarm[at]->setVisible(view_.harmVisible[at]);
        ctlHarm[at]->setEnabled(view_.harmEnabled[at]);
        ctlTrack[at]->setText(FromWindows1252(view_.trackCaption[at]));
        ctlTrack[at]->setVisible(view_.trackVisible[at]);
        ctlTrack[at]->setEnabled(view_.trackEnabled[at]);
        ctlTrack[at]->setChecked(view_.trackChecked[at]);
    }
    // Released as above: when no pattern is selected, an exclusive group would keep the old one
    // checked.
    if (auto* group = ctlHarm[0]->group()) {
        group->setExclusive(false);
        for (int i = 0; i < 8; ++i) ctlHarm[static_cast<std::size_t>(i)]->setChecked(view_.harmSelected[static_cast<std::size_t>(i)]);
        group->setExclusive(true);
    }
    FrmHarm->resize(FrmHarm->width(), Px(view_.frmHarmHeight));
    FrmTracks->resize(FrmTracks->width(), Px(view_.frmTracksHeight));
    FrmStyle->setVisible(view_.frmStyleVisible);
    for (int i = 0; i < 2; ++i) {
        ctlStyle[static_cast<std::size_t>(i)]->setText(FromWindows1252(view_.styleCaption[static_cast<std::size_t>(i)]));
        ctlStyle[static_cast<std::size_t>(i)]->setEnabled(view_.styleEnabled[static_cast<std::size_t>(i)]);
        ctlStyle[static_cast<std::size_t>(i)]->setChecked(view_.styleSelected[static_cast<std::size_t>(i)]);
    }
    FrmBank->setVisible(view_.frmBankVisible);
    for (int i = 0; i < 3; ++i) {
        ctlBank[static_cast<std::size_t>(i)]->setVisible(view_.bankVisible[static_cast<std::size_t>(i)]);
        ctlBank[static_cast<std::size_t>(i)]->setChecked(view_.bankSelected[static_cast<std::size_t>(i)]);
    }
    FrmAdvanced->setVisible(view_.frmAdvancedVisible);
    ctlAdvanced->setChecked(view_.advancedChecked);
    FrmKey->setVisible(view_.frmKeyVisible);
    // The index goes first because setting it puts that entry's text into the edit field; keyText,
    // written after it, has the last word.
    CmbKey->setCurrentIndex(view_.keySelection);
    CmbKey->setEditText(QString::fromStdString(view_.keyText));
    // While the user is typing, the box keeps its text, or any refresh would overwrite a
    // half-typed tempo.
    if (!ctlTempo->hasFocus()) ctlTempo->setText(QString::fromStdString(view_.tempoText));
    ctlTempo->setEnabled(view_.tempoEnabled);
    btPlay->setEnabled(view_.btPlayEnabled);
    btStop->setEnabled(view_.btStopEnabled);
    // Must follow the captions and precede the size below, which depends on where the Exit button
    // ends up.
    FitCaptions(this);
    // A width of 0 leaves the size alone. At 15 twips per pixel an unmoved Exit button ends at 344
    // + 63 = 407, and the margin of 14 makes the window at least 421 wide.
    if (view_.widthTwips > 0) {
        // The designed width, or more when a caption moved the Exit button to the right.
        const QSize wanted(std::max(Px(view_.widthTwips), ctlExit->geometry().right() + 1 + Px(210)),
                           Px(view_.heightTwips));
        // Inside its frame the window's size is the frame's: the frame grows or shrinks with it.
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (frame != nullptr && frame->isVisible()) {
            // Adding the difference keeps the frame's borders and title bar: a window 21 pixels
            // too narrow makes the frame 21 wider.
            if (size() != wanted) frame->resize(frame->size() + (wanted - size()));
        } else {
            resize(wanted);
        }
    }
    showing_ = false;
}

// Runs at each timer tick. Bank 0 plays the source and is counted in its time signature, the
// others in the destination's. A PlayPart of -1 passes 0 bars, so no single part is counted.
void F_Playstyle::ShowPosition() {
    // The controller's last position of this pass; nothing while nothing plays.
    const TimeSignature& signature = PlayBank == 0 ? SourceTimeSignature : DestinationTimeSignature;
    // A single part counts its bars within itself and says when the play file repeats it.
    const int partBars = PlayPart == -1 ? 0 : PlayPartBars;
    const QString caption =
        IsPlaying ? FromWindows1252(PlayPositionCaption(F_MCIControl.LastPosition, BarTicks, signature.Denominator,
                                                        partBars, MidifileLength))
                  : QString();
    // Compared first, so a tick that changes nothing does not cause a repaint.
    if (LbPosition->text() != caption) LbPosition->setText(caption);
}

void F_Playstyle::ShowPartColours() {
    for (int i = 0; i < 17; ++i) {
        const std::uint32_t colour = PlayPartColours[static_cast<std::size_t>(i)];
        // The empty style sheet matters: it takes an earlier blue away and restores the normal
        // text colour.
        ctlPart[static_cast<std::size_t>(i)]->setStyleSheet(colour == kPartColourBlue ? "color: rgb(0, 0, 255);" : "");
    }
}

bool F_Playstyle::eventFilter(QObject* watched, QEvent* event) {
    // Only at the key's first receiver: a key a control ignores travels on to its parents.
    const QWidget* first = focusWidget() != nullptr ? focusWidget() : this;
    if (event->type() == QEvent::KeyPress && watched == first) HandleKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);   // the key goes on to its control
}

// Keys typed in the tempo box are left to it, or its digits would act as shortcuts and a 0 would
// stop playback. Elsewhere Return plays unless something is playing already, and 0 stops, even in
// the key box.
void F_Playstyle::HandleKey(QKeyEvent* event) {
    if (focusWidget() == ctlTempo) return;
    const QString text = event->text();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!IsPlaying) btPlay_Click();
        return;
    }
    // Arrow and function keys give no text and end here.
    if (text.size() != 1) return;
    const char c = text.at(0).toLatin1();
    if (c == '0') {
        btStop_Click();
        return;
    }
    // The focus may be reported for the box or for its inner edit field, so both count. The
    // handler is told, as the same letter can be a key name being typed.
    const bool keyBoxActive = focusWidget() == CmbKey || focusWidget() == CmbKey->lineEdit();
    Run([&] { PlayStyleKeyPress(view_, c, false, keyBoxActive); });
}

}  // namespace qv
