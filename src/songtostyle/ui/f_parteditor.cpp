/*
 * Builds the modal part editor, fills it from the part table and turns each change of a control
 * into a call of model_. A handler mostly reads its control, calls the matching model_ method and
 * gives the returned PartEditorEffects to Apply, which updates the part, redraws, renews the
 * playing data and sets the focus in that order. Start, length and part type go through the
 * converter window's own controls and handlers instead. The part on show is the global
 * StsCurrentPart, which ShowPartEditor must set before Load reads it. Lock raises the model's two
 * event flags while code rather than the user is at work on the controls.
 */
#include "songtostyle/ui/f_parteditor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "frame/main_window_layout.h"
#include "frame/settings_store.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_extract.h"
#include "songtostyle/sts_parts.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/program_state.h"
#include "state/song_to_style_state.h"

namespace qv {

namespace {

// Becomes null by itself when the dialog is destroyed, so Open returns null while no editor
// exists.
QPointer<F_StSPartEditor> theEditor;

// Positions and sizes are given in twips and turned into pixels here; the integer division drops
// any fraction.
int Px(int twips) { return twips / kTwipsPerPixel; }
void Place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(Px(left), Px(top), Px(width), Px(height)); }

QString Text(const std::string& bytes) { return FromWindows1252(bytes); }
std::string Bytes(const QString& text) { return ToWindows1252(text); }

// An empty entry gives the built-in English caption instead. The number is used as an index
// without a test, so it has to lie inside ProgramTexts.
QString ProgramText(int n, const char* fallback) {
    const std::string& t = ProgramTexts[static_cast<std::size_t>(n)];
    return t.empty() ? QString::fromLatin1(fallback) : Text(t);
}

// A caption that does not fit grows its control to the right.
void Fit(QWidget* w) {
    // Never shrinks: a control widened for a long caption keeps that width until it is placed
    // again.
    const int wanted = w->sizeHint().width();
    if (wanted > w->width()) w->resize(wanted, w->height());
}

// The entries keep the order of the table, because the handlers and the redraw code work with the
// index in the list and not with the ticks stored beside it.
template <std::size_t N>
void FillTicks(QComboBox* box, const std::array<TickEntry, N>& entries) {
    box->clear();
    for (const TickEntry& e : entries) box->addItem(QString::fromLatin1(e.text), e.ticks);
}

// The enum value itself is the list index, so SignBox has to keep the order of the "+" and "-"
// entries.
void ShowSign(QComboBox* box, SignBox sign) { box->setCurrentIndex(static_cast<int>(sign)); }
// Every index other than 0 and 1 counts as Blank, including the -1 of a box without a selection.
SignBox ShownSign(const QComboBox* box) {
    const int i = box->currentIndex();
    return i == 1 ? SignBox::Minus : i == 0 ? SignBox::Plus : SignBox::Blank;
}

// Keeps a flag set while it lives and puts the old value back.
class Lock {
public:
    // The old value is kept, rather than assuming false, so that locks can nest: when an inner one
    // ends, the flag stays set for the outer one.
    explicit Lock(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~Lock() { flag_ = old_; }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    // A reference, so the flag has to outlive the Lock.
    bool& flag_;
    bool old_;
};

// The part frame starts at 60 and is 1960 high, so it ends at 2020, 80 twips above the track
// frame.
constexpr int kTrackTop = 2100;
constexpr int kFrameWidth = 9240;

}  // namespace

// Acts on release, and only with the pointer still over the label, so a press can be called off by
// moving away, as on a button. A label without an onClick ignores the click.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
}

// Creates the controls and connects them; the values follow in Load. The boxes are connected
// through activated, clicked and editingFinished, which Qt does not send when code sets an index,
// a tick or a text, so filling the controls later calls none of these handlers.
F_StSPartEditor::F_StSPartEditor(F_SongtoStyleConverter& converter) : QDialog(&converter), converter_(converter) {
    theEditor = this;
    setObjectName("F_StSPartEditor");
    setWindowTitle("Part Editor");
    setModal(true);
    // No close box: the window closes with Exit.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(back);

    // ---- part area
    FrmPartParas = new QGroupBox(this);
    Place(FrmPartParas, 60, 60, kFrameWidth, 1960);
    LbPartName = new QLabel(FrmPartParas);
    LbPartName->setObjectName("LbPartName");
    QFont bold = LbPartName->font();
    bold.setBold(true);
    LbPartName->setFont(bold);
    LbPartName->setAlignment(Qt::AlignCenter);
    Place(LbPartName, 120, 300, kFrameWidth - 240, 300);

    // A label of 285 twips set 30 lower ends level with the 315-twip boxes beside it.
    auto label = [](QWidget* parent, const char* caption, int left, int top, int width) {
        auto* l = new QLabel(QString::fromLatin1(caption), parent);
        Place(l, left, top + 30, width, 285);
        return l;
    };
    auto edit = [](QWidget* parent, const char* name, int left, int top, int width) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setAlignment(Qt::AlignCenter);
        Place(e, left, top, width, 315);
        return e;
    };
    auto combo = [](QWidget* parent, const char* name, int left, int top, int width) {
        auto* c = new QComboBox(parent);
        c->setObjectName(name);
        Place(c, left, top, width, 315);
        return c;
    };
    Label1 = label(FrmPartParas, "Start", 120, 640, 600);
    ctlPartStart = edit(FrmPartParas, "ctlPartStart", 720, 640, 600);
    Label2 = label(FrmPartParas, "Length", 1440, 640, 1000);
    ctlPartLen = edit(FrmPartParas, "ctlPartLen", 2460, 640, 600);
    Label3 = label(FrmPartParas, "Part Type", 3180, 640, 1100);
    CmbPartType = combo(FrmPartParas, "CmbPartType", 4300, 640, 1400);
    for (const char* name : kStsPartTypeNames) CmbPartType->addItem(QString::fromLatin1(name));
    Label5 = label(FrmPartParas, "Preference", 5820, 640, 1200);
    CmbPreference = combo(FrmPartParas, "CmbPreference", 7020, 640, 2100);
    for (const char* name : kStsConfigurationNames) CmbPreference->addItem(QString::fromLatin1(name));

    Label7 = label(FrmPartParas, "Quant.", 120, 1060, 600);
    CmbPartQuantize = combo(FrmPartParas, "CmbPartQuantize", 720, 1060, 1000);
    FillTicks(CmbPartQuantize, kStsQuantizeEntries);
    Label8 = label(FrmPartParas, "Shift", 1840, 1060, 700);
    CmbPartShiftPM = combo(FrmPartParas, "CmbPartShiftPM", 2560, 1060, 600);
    // "+" must stay entry 0 and "-" entry 1, as ShowSign and ShownSign go by these positions.
    CmbPartShiftPM->addItems({"+", "-"});
    // Left empty like the end cut box below; ShowPart fills both.
    CmbPartShift = combo(FrmPartParas, "CmbPartShift", 3180, 1060, 900);
    Label9 = label(FrmPartParas, "End cut", 4200, 1060, 900);
    CmbPartEndCut = combo(FrmPartParas, "CmbPartEndCut", 5120, 1060, 1100);
    Label4 = label(FrmPartParas, "Tracks", 6340, 1060, 900);
    ctlDefaultTracks = edit(FrmPartParas, "ctlDefaultTracks", 7260, 1060, 500);
    ctlFade = new QCheckBox("Fade", FrmPartParas);
    ctlFade->setObjectName("ctlFade");
    Place(ctlFade, 7880, 1060, 1300, 315);

    LbPartTransHarm[0] = label(FrmPartParas, "Harm.", 120, 1480, 900);
    LbPartTransHarm[1] = label(FrmPartParas, "Gen. Part Transpose", 2100, 1480, 2100);
    // Index 0 shows the value under the changing heading, index 1 the general part transposition.
    // The click lambda takes i by value because it runs long after the loop has ended.
    for (int i = 0; i < 2; ++i) {
        auto* c = new ClickLabel(FrmPartParas);
        c->setObjectName(QString("CtlPartTransHarm_%1").arg(i));
        c->setAlignment(Qt::AlignCenter);
        c->setFrameStyle(QFrame::Box | QFrame::Plain);
        c->setAutoFillBackground(true);
        QPalette pal = c->palette();
        pal.setColor(QPalette::Window, i == 0 ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xFF));
        c->setPalette(pal);
        c->setCursor(Qt::PointingHandCursor);
        c->onClick = [this, i] { CtlPartTransHarm_Click(i); };
        CtlPartTransHarm[static_cast<std::size_t>(i)] = c;
    }
    Place(CtlPartTransHarm[0], 1080, 1460, 700, 315);
    Place(CtlPartTransHarm[1], 4260, 1460, 700, 315);
    ctlAutoConfig = new QCheckBox(FrmPartParas);
    ctlAutoConfig->setObjectName("ctlAutoConfig");
    Place(ctlAutoConfig, 5200, 1460, 3900, 315);

    // ---- track area
    FrmTrackParas = new QGroupBox(this);
    ctlSolo = new QCheckBox("&Solo", FrmTrackParas);
    ctlSolo->setObjectName("ctlSolo");
    Place(ctlSolo, 60, 240, 700, 285);
    auto heading = [](QWidget* parent, const char* caption, int left, int width) {
        auto* l = new QLabel(QString::fromLatin1(caption), parent);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        l->setWordWrap(true);
        QFont small = l->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        l->setFont(small);
        Place(l, left, 120, width, 420);
        return l;
    };
    Label14 = heading(FrmTrackParas, "Source track", 585, 1920);
    LbOctave = heading(FrmTrackParas, "Octave", 2550, 645);
    LbTrackTransHarm = heading(FrmTrackParas, "Harm.", 3180, 600);
    Label11 = heading(FrmTrackParas, "Quant.", 3780, 855);
    LbTrackShift = heading(FrmTrackParas, "Shift", 4650, 1155);
    Label12 = heading(FrmTrackParas, "End cut", 5820, 945);
    Label13 = heading(FrmTrackParas, "Key window", 6780, 945);
    LbNoteOn1 = heading(FrmTrackParas, "Root on 1", 7760, 700);
    LbEarlierNotes = heading(FrmTrackParas, "Earlier notes", 8460, 760);
    // Builds every possible row at once; RedrawRows later shows as many as the part has style
    // tracks. Row r starts at 555 + 330 r twips, so row 2 lies at 1215.
    for (int r = 0; r < kPartEditorRows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        const int top = 555 + 330 * r;
        auto* name = new ClickLabel(QString::fromLatin1(kStsRowNames[k]), FrmTrackParas);
        name->setObjectName(QString("LbTrackName_%1").arg(r));
        name->setAlignment(Qt::AlignCenter);
        QFont narrow = name->font();
        narrow.setPointSizeF(narrow.pointSizeF() * 0.85);
        name->setFont(narrow);
        name->setCursor(Qt::PointingHandCursor);
        name->setToolTip("Click: mute or hear this track");
        name->onClick = [this, r] { LbTrackName_Click(r); };
        Place(name, 30, top, 525, 285);
        LbTrackName[k] = name;
        auto* sound = new ClickLabel(FrmTrackParas);
        sound->setObjectName(QString("LbTrackSound_%1").arg(r));
        sound->setAutoFillBackground(true);
        QPalette white = sound->palette();
        white.setColor(QPalette::Window, Qt::white);
        sound->setPalette(white);
        sound->setCursor(Qt::PointingHandCursor);
        sound->onClick = [this, r] { LbTrackSound_Click(r); };
        Place(sound, 585, top, 1920, 285);
        LbTrackSound[k] = sound;
        CmbTrackOctave[k] = combo(FrmTrackParas, "CmbTrackOctave", 2550, top, 645);
        CmbTrackOctave[k]->setObjectName(QString("CmbTrackOctave_%1").arg(r));
        for (const char* o : kStsOctaveEntries) CmbTrackOctave[k]->addItem(QString::fromLatin1(o));
        auto* trans = new ClickLabel(FrmTrackParas);
        trans->setObjectName(QString("CtlTrackTransHarm_%1").arg(r));
        trans->setAlignment(Qt::AlignCenter);
        trans->setAutoFillBackground(true);
        trans->setPalette(white);
        trans->setFrameStyle(QFrame::Box | QFrame::Plain);
        trans->setCursor(Qt::PointingHandCursor);
        trans->onClick = [this, r] { CtlTrackTransHarm_Click(r); };
        Place(trans, 3225, top, 540, 285);
        CtlTrackTransHarm[k] = trans;
        CmbTrackQuantize[k] = combo(FrmTrackParas, "", 3780, top, 855);
        CmbTrackQuantize[k]->setObjectName(QString("CmbTrackQuantize_%1").arg(r));
        FillTicks(CmbTrackQuantize[k], kStsQuantizeEntries);
        CmbTrackShiftPM[k] = combo(FrmTrackParas, "", 4650, top, 525);
        CmbTrackShiftPM[k]->setObjectName(QString("CmbTrackShiftPM_%1").arg(r));
        CmbTrackShiftPM[k]->addItems({"+", "-"});
        // The shift and end cut boxes of a row stay empty here; WriteTrackParas fills them at its
        // first call.
        CmbTrackShift[k] = combo(FrmTrackParas, "", 5130, top, 675);
        CmbTrackShift[k]->setObjectName(QString("CmbTrackShift_%1").arg(r));
        CmbTrackEndCut[k] = combo(FrmTrackParas, "", 5820, top, 945);
        CmbTrackEndCut[k]->setObjectName(QString("CmbTrackEndCut_%1").arg(r));
        ctlKeyWindowLo[k] = edit(FrmTrackParas, "", 6780, top, 465);
        ctlKeyWindowLo[k]->setObjectName(QString("ctlKeyWindowLo_%1").arg(r));
        ctlKeyWindowHi[k] = edit(FrmTrackParas, "", 7260, top, 465);
        ctlKeyWindowHi[k]->setObjectName(QString("ctlKeyWindowHi_%1").arg(r));
        ctlNoteOn1[k] = new QCheckBox(FrmTrackParas);
        ctlNoteOn1[k]->setObjectName(QString("ctlNoteOn1_%1").arg(r));
        Place(ctlNoteOn1[k], 8010, top, 300, 285);
        ctlEarlierNotes[k] = new QCheckBox(FrmTrackParas);
        ctlEarlierNotes[k]->setObjectName(QString("ctlEarlierNotes_%1").arg(r));
        Place(ctlEarlierNotes[k], 8740, top, 300, 285);

        connect(CmbTrackOctave[k], QOverload<int>::of(&QComboBox::activated), this, [this, r] { CmbTrackOctave_Click(r); });
        connect(CmbTrackQuantize[k], QOverload<int>::of(&QComboBox::activated), this, [this, r] { CmbTrackQuantize_Click(r); });
        connect(CmbTrackShiftPM[k], QOverload<int>::of(&QComboBox::activated), this, [this, r] { CmbTrackShiftPM_Click(r); });
        connect(CmbTrackShift[k], QOverload<int>::of(&QComboBox::activated), this, [this, r] { CmbTrackShift_Click(r); });
        connect(CmbTrackEndCut[k], QOverload<int>::of(&QComboBox::activated), this, [this, r] { CmbTrackEndCut_Click(r); });
        // The signal comes with Enter as well as when the box loses the focus, so the handler can
        // also run on a text that was not changed.
        connect(ctlKeyWindowLo[k], &QLineEdit::editingFinished, this, [this, r] { ctlKeyWindowLo_Validate(r); });
        connect(ctlKeyWindowHi[k], &QLineEdit::editingFinished, this, [this, r] { ctlKeyWindowHi_Validate(r); });
        connect(ctlNoteOn1[k], &QCheckBox::clicked, this, [this, r] { ctlNoteOn1_Click(r); });
        connect(ctlEarlierNotes[k], &QCheckBox::clicked, this, [this, r] { ctlEarlierNotes_Click(r); });
    }

    // ---- playing and exit
    FrmControl = new QGroupBox("Control Bar", this);
    btPlay = new QPushButton(QString(QChar(0x25B6)), FrmControl);
    btPlay->setObjectName("btPlay");
    Place(btPlay, 120, 240, 500, 315);
    btStop = new QPushButton(QString(QChar(0x25A0)), FrmControl);
    btStop->setObjectName("btStop");
    Place(btStop, 660, 240, 500, 315);
    // The filter lets eventFilter see the keys before the buttons do; a focused push button would
    // otherwise take the blank as a click of its own.
    btPlay->installEventFilter(this);
    btStop->installEventFilter(this);
    FrmPlayRef = new QGroupBox(" Ref. Note ", this);
    ctlPlayC = new QCheckBox("Play &C", FrmPlayRef);
    ctlPlayC->setObjectName("ctlPlayC");
    Place(ctlPlayC, 120, 240, 1100, 315);
    const char* refs[3] = {"single", "major", "minor"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(refs[i]), FrmPlayRef);
        option->setObjectName(QString("RefOption_%1").arg(i));
        Place(option, 1260 + 1000 * i, 240, 980, 315);
        connect(option, &QRadioButton::clicked, this, [this, i] { RefOption_Click(i); });
        RefOption[static_cast<std::size_t>(i)] = option;
    }
    // The choice is kept in the global StsPartEditor, so it lasts from one opening of the dialog
    // to the next. Major is taken when neither the first nor the third flag is set.
    RefOption[StsPartEditor.RefOption[0] ? 0 : StsPartEditor.RefOption[2] ? 2 : 1]->setChecked(true);
    Label10 = new QLabel("Vel.", FrmPlayRef);
    Place(Label10, 4320, 270, 450, 285);
    ctlPlayVelo = edit(FrmPlayRef, "ctlPlayVelo", 4800, 240, 500);
    // The button gets its caption in AdaptPartEditorToLanguage and its place in InitPartEditor.
    btExit = new QPushButton(this);
    btExit->setObjectName("btExit");
    LbChord = new QLabel(this);
    LbChord->setObjectName("LbChord");
    QFont chordFont = LbChord->font();
    chordFont.setBold(true);
    LbChord->setFont(chordFont);

    // ---- part-level handlers
    connect(ctlPartStart, &QLineEdit::editingFinished, this, [this] { ctlPartStart_Validate(); });
    connect(ctlPartLen, &QLineEdit::editingFinished, this, [this] { ctlPartLen_Validate(); });
    connect(ctlDefaultTracks, &QLineEdit::editingFinished, this, [this] { ctlDefaultTracks_Validate(); });
    connect(CmbPartType, QOverload<int>::of(&QComboBox::activated), this, [this] { CmbPartType_Click(); });
    connect(CmbPreference, QOverload<int>::of(&QComboBox::activated), this, [this] { CmbPreference_Click(); });
    connect(CmbPartQuantize, QOverload<int>::of(&QComboBox::activated), this, [this] { CmbPartQuantize_Click(); });
    connect(CmbPartEndCut, QOverload<int>::of(&QComboBox::activated), this, [this] { CmbPartEndCut_Click(); });
    connect(CmbPartShift, QOverload<int>::of(&QComboBox::activated), this, [this] { CmbPartShift_Click(); });
    connect(CmbPartShiftPM, QOverload<int>::of(&QComboBox::activated), this, [this] { CmbPartShiftPM_Click(); });
    connect(ctlFade, &QCheckBox::clicked, this, [this] { ctlFade_Click(); });
    connect(ctlAutoConfig, &QCheckBox::clicked, this, [this] { ctlAutoConfig_Click(); });
    connect(ctlSolo, &QCheckBox::clicked, this, [this] { ctlSolo_Click(); });
    connect(ctlPlayC, &QCheckBox::clicked, this, [this] { ctlPlayC_Click(); });
    connect(ctlPlayVelo, &QLineEdit::editingFinished, this, [this] { ctlPlayVelo_Validate(); });
    connect(btPlay, &QPushButton::clicked, this, [this] { btPlay_Click(); });
    connect(btStop, &QPushButton::clicked, this, [this] { btStop_Click(); });
    connect(btExit, &QPushButton::clicked, this, [this] { btExit_Click(); });

    // The play timer keeps the chord of the beat in SongToStylePlay; the label follows it.
    chordTimer_ = new QTimer(this);
    connect(chordTimer_, &QTimer::timeout, this, [this] {
        if (SongToStylePlay.mPartEditVisible) LbChord->setText(Text(SongToStylePlay.LbChord));
    });
    // One look every 100 ms, so the label can trail the chord by about a tenth of a second.
    chordTimer_->start(100);
}

// Covers a dialog that is destroyed without being closed first; after a normal close the unloaded_
// flag turns the call into nothing.
F_StSPartEditor::~F_StSPartEditor() { Unload(); }

F_StSPartEditor* F_StSPartEditor::Open() { return theEditor.data(); }

// Falls back to part 0 when StsCurrentPart names no style part, as with the -1 that Apply sets for
// a moment. The result can therefore index the converter's per-part controls without a further
// test.
int F_StSPartEditor::Part() const { return StsCurrentPart >= 0 && StsCurrentPart < kStsStylePartCount ? StsCurrentPart : 0; }

// Prepares the editor for one showing and has to run before exec. Clearing unloaded_ arms the
// clean-up in Unload again, and setting mPartEditVisible lets the timer copy chords into the
// label. The captions come before InitPartEditor because that function fits the Exit button to its
// text.
void F_StSPartEditor::Load() {
    SongToStylePlay.mPartEditVisible = true;
    unloaded_ = false;
    AdaptPartEditorToLanguage();
    // Held while the controls get their first values, so a handler that tests mLockEvents, such as
    // btStop_Click, does nothing in the meantime.
    Lock lock(model_.mLockEvents);
    InitPartEditor(StsCurrentPart);
}

// Text 123 serves both shift captions and 124 both end cut captions, so one changed text shows in
// the part area and in the track area. The widening comes last because it measures the captions
// just set.
void F_StSPartEditor::AdaptPartEditorToLanguage() {
    Label2->setText(ProgramText(115, "Length"));
    Label3->setText(ProgramText(117, "Part Type"));
    Label5->setText(ProgramText(118, "Preference"));
    Label4->setText(ProgramText(119, "Tracks"));
    ctlAutoConfig->setText(ProgramText(120, "Automatic configuration"));
    Label8->setText(ProgramText(123, "Shift"));
    LbTrackShift->setText(ProgramText(123, "Shift"));
    Label9->setText(ProgramText(124, "End cut"));
    Label12->setText(ProgramText(124, "End cut"));
    FrmPartParas->setTitle(ProgramText(125, "Part parameters"));
    FrmTrackParas->setTitle(ProgramText(126, "Track parameters"));
    Label14->setText(ProgramText(127, "Source track"));
    LbOctave->setText(ProgramText(128, "Octave"));
    Label13->setText(ProgramText(129, "Key window"));
    LbNoteOn1->setText(ProgramText(130, "Root on 1"));
    LbEarlierNotes->setText(ProgramText(131, "Earlier notes"));
    btExit->setText(ProgramText(104, "Exit"));
    // The column headings are not in this list: they wrap inside their fixed width instead of
    // growing into the next column.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, Label4, Label5, Label7, Label8, Label9, ctlFade,
                                                      LbPartTransHarm[1], ctlAutoConfig, ctlPlayC, btExit})
        Fit(w);
}

// Lays the window out for the number of rows and then fills it. A part outside the style parts
// returns at once, with the controls neither placed nor filled.
void F_StSPartEditor::InitPartEditor(int part) {
    if (part < 0 || part >= kStsStylePartCount) return;
    // At least one row and at most as many as the constructor built. The frames below the rows are
    // placed here and not in the constructor, because their tops depend on this number.
    const int n = std::clamp<int>(StsWindow.mMaxStsTracks, 1, kPartEditorRows);
    const PartEditorGeometry g = PartEditorLayout(n, kTrackTop);
    Place(FrmTrackParas, 60, kTrackTop, kFrameWidth, g.trackFrameHeight);
    Place(FrmControl, 60, g.controlTop, 1300, 660);
    Place(FrmPlayRef, 1440, g.controlTop, 5460, 660);
    Place(LbChord, 7000, g.chordTop, 900, 315);
    Place(btExit, 7900, g.exitTop, 1400, 420);
    // Placing the button has just reset its width, so the caption has to be fitted again.
    Fit(btExit);
    setFixedSize(Px(kFrameWidth + 300), Px(g.windowHeight - 300));
    move(Px(200), Px(500));

    model_.Open(IsPlaying);
    if (!model_.soloTicked) ctlSolo->setChecked(false);
    ctlAutoConfig->setChecked(StsWindow.mAutoConfig);
    ShowPart();
    RedrawRows();
    ctlPlayVelo->setText(QString::number(StsPlayVelocity));
    ctlPlayC->setChecked(false);
}

// Fills the part area from a fresh PartEditorPart view, so the stored values replace whatever the
// boxes showed. The handlers of the part type and of the two part labels end with this call, which
// also puts a box right when the choice was not taken over.
void F_StSPartEditor::ShowPart() {
    const int p = Part();
    const PartEditorPartView v = PartEditorPart(p);
    LbPartName->setText(Text(v.name));
    ctlFade->setVisible(v.fadeShown);
    // The caption is set before Fit measures it, since the two fade texts can differ in width.
    ctlFade->setText(ProgramText(v.fadeText, v.fadeText == 121 ? "Fade in" : "Fade out"));
    ctlFade->setChecked(v.fadeTicked);
    Fit(ctlFade);
    LbPartTransHarm[0]->setText(QString::fromLatin1(v.heading.c_str()));
    LbTrackTransHarm->setText(QString::fromLatin1(v.heading.c_str()));
    LbPartTransHarm[0]->setVisible(v.transHarm0Visible);
    CtlPartTransHarm[0]->setVisible(v.transHarm0Visible);
    CtlPartTransHarm[0]->setText(QString::fromLatin1(v.transHarm0.c_str()));
    CtlPartTransHarm[1]->setText(QString::fromLatin1(v.transHarm1.c_str()));
    ctlPartStart->setText(QString::fromStdString(v.start));
    ctlPartLen->setText(QString::fromStdString(v.length));
    CmbPartType->setCurrentIndex(v.typeIndex);
    CmbPreference->setCurrentIndex(v.preferenceIndex);
    ctlDefaultTracks->setText(QString::fromStdString(v.trackCount));
    // Refilling a box drops its selection, so the indexes have to be set after these two lines.
    FillTicks(CmbPartShift, kStsShiftEntries);
    FillTicks(CmbPartEndCut, kStsEndCutEntries);
    ShowSign(CmbPartShiftPM, v.shiftSign);
    CmbPartShift->setCurrentIndex(v.shiftIndex);
    CmbPartEndCut->setCurrentIndex(v.endCutIndex);
    CmbPartQuantize->setCurrentIndex(v.quantizeIndex);
}

// Decides what a row shows from the type of its source track. A drum row loses octave,
// transposition and key window; a bass row alone gets the root box; a row without a source keeps
// octave and transposition but has no key window.
void F_StSPartEditor::ShowHideTrack(int part, int row, bool show) {
    if (row < 0 || row >= kPartEditorRows) return;
    const auto k = static_cast<std::size_t>(row);
    const PartEditorRowView v = PartEditorRow(part, row);
    // A negative songTrack means the row has no source. The conditions below test this first, so
    // SongTrackType is never asked about such a number.
    const bool typed = v.songTrack >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{LbTrackName[k], LbTrackSound[k], CmbTrackQuantize[k], CmbTrackShiftPM[k],
                                                      CmbTrackShift[k], CmbTrackEndCut[k]})
        w->setVisible(show);
    const bool melodic = !typed || SongTrackType(v.songTrack) != kStsDrums;
    CmbTrackOctave[k]->setVisible(show && melodic);
    CtlTrackTransHarm[k]->setVisible(show && melodic);
    ctlKeyWindowLo[k]->setVisible(show && typed && melodic);
    ctlKeyWindowHi[k]->setVisible(show && typed && melodic);
    ctlNoteOn1[k]->setVisible(show && typed && SongTrackType(v.songTrack) == kStsBass);
    // The comparison takes in bass and the types numbered above it, so it depends on the order of
    // the type constants.
    ctlEarlierNotes[k]->setVisible(show && typed && SongTrackType(v.songTrack) >= kStsBass);
}

// Fills one row from its view. RedrawRows calls it right after ShowHideTrack, and that order
// matters for the four controls at the end.
void F_StSPartEditor::WriteTrackParas(int part, int row) {
    if (row < 0 || row >= kPartEditorRows) return;
    const auto k = static_cast<std::size_t>(row);
    const PartEditorRowView v = PartEditorRow(part, row);
    ClickLabel* name = LbTrackName[k];
    // A raised name stands for a track that is heard, a flat one for a muted track.
    name->setFrameStyle(v.muted ? QFrame::NoFrame : (QFrame::Panel | QFrame::Raised));
    // Without a colour in the view the name keeps the one it had.
    if (v.nameColour) {
        QPalette pal = name->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgb(static_cast<QRgb>(*v.nameColour)));
        name->setPalette(pal);
    }
    LbTrackSound[k]->setText(Text(v.source));
    CtlTrackTransHarm[k]->setText(QString::fromLatin1(v.transHarm.c_str()));
    CmbTrackOctave[k]->setCurrentIndex(v.octaveIndex);
    CmbTrackQuantize[k]->setCurrentIndex(v.quantizeIndex);
    // The boxes are empty at the first call and are filled then; later redraws find the full
    // number of entries and skip the work.
    if (CmbTrackShift[k]->count() != static_cast<int>(kStsShiftEntries.size())) FillTicks(CmbTrackShift[k], kStsShiftEntries);
    if (CmbTrackEndCut[k]->count() != static_cast<int>(kStsEndCutEntries.size())) FillTicks(CmbTrackEndCut[k], kStsEndCutEntries);
    ShowSign(CmbTrackShiftPM[k], v.shiftSign);
    CmbTrackShift[k]->setCurrentIndex(v.shiftIndex);
    CmbTrackEndCut[k]->setCurrentIndex(v.endCutIndex);
    ctlKeyWindowLo[k]->setText(QString::fromStdString(v.keyLow));
    ctlKeyWindowHi[k]->setText(QString::fromStdString(v.keyHigh));
    ctlNoteOn1[k]->setChecked(v.noteOn1);
    ctlEarlierNotes[k]->setChecked(v.earlier);
    // These lines have the last word on the key window, root and earlier-notes controls: they
    // replace the visibility that ShowHideTrack gave them just before.
    ctlKeyWindowLo[k]->setVisible(v.keyWindowVisible);
    ctlKeyWindowHi[k]->setVisible(v.keyWindowVisible);
    ctlNoteOn1[k]->setVisible(v.noteOn1Visible);
    ctlEarlierNotes[k]->setVisible(v.earlierVisible);
}

// Every redraw shows each row as its current source needs: a new source of another type
// shows or hides its octave, transposition and key window at once.
void F_StSPartEditor::RedrawRows() {
    const int p = Part();
    Lock lock(model_.mLockTrackEvents);
    // With a count of 3, rows 0 to 2 are shown and the others hidden. The loop still runs over all
    // rows, so that rows left over from a larger count disappear.
    const int count = PartStyleTrackCount(p);
    for (int r = 0; r < kPartEditorRows; ++r) {
        ShowHideTrack(p, r, r < count);
        WriteTrackParas(p, r);
    }
}

// The focus goes to one of the play buttons in either case, because eventFilter acts on keys only
// when one of those two receives them.
void F_StSPartEditor::FocusRule() {
    if (IsPlaying) btStop->setFocus();
    else btPlay->setFocus();
}

// Carries out what a model_ method asked for. The part is updated first, so that the redraw and
// the playing data that follow work with its new state; the focus comes last, after any restart of
// playback has settled which button it belongs to.
void F_StSPartEditor::Apply(const PartEditorEffects& e) {
    const int p = Part();
    if (e.update) {
        UpdatePart(p, e.configuration);
        // A part that plays is played again with its new data.
        if (IsPlaying && StsWindow.mPartPlay) {
            // With -1 here, the click handler cannot find p to be the part already selected.
            // Part() gives 0 while this holds, which is why p was taken at the top of the
            // function.
            StsCurrentPart = -1;
            converter_.btStylePart_Click(p);
        }
    }
    if (e.redrawRows) RedrawRows();
    if (e.selArea) {
        converter_.Picevents->selectedPart = p;
        converter_.Picevents->update();
    }
    if (e.newMidifile) NewMidifile();
    if (e.focus) FocusRule();
}

// Shows the entries as a menu and returns the number in the chosen entry's Tag. When the menu is
// closed without a choice the result is preset, so preset has to differ from every Tag in the
// list.
int F_StSPartEditor::ShowPopup(const std::vector<MenuItem>& entries, QPoint at, int preset) {
    PopupResult = static_cast<std::int16_t>(preset);
    QMenu menu(this);
    menu.setObjectName("PartEditorPopup");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuItem& item = entries[i];
        if (item.Caption == "-") {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(Text(item.Caption));
        a->setData(QString::fromStdString(item.Tag));
        // Qt shows a tick only on a checkable action, so an entry is made checkable when it has
        // one.
        a->setCheckable(item.Checked);
        a->setChecked(item.Checked);
        // The title names the popup; choosing it is no choice.
        a->setEnabled(item.Enabled && i > 0);
    }
    QuintaverdeMain.PopUpEntry = entries;
    // Blocks until the menu is closed and gives null when nothing was chosen; PopupResult then
    // still holds preset.
    QAction* chosen = menu.exec(at);
    if (chosen != nullptr) PopupResult = static_cast<std::int16_t>(ValText(Bytes(chosen->data().toString())));
    return PopupResult;
}

// A negative nr means the part and any other nr a track row. Both part labels pass -1, so their
// menu opens beside the transposition label whichever of the two was clicked. A dismissed menu
// gives kTransHarmNoChoice.
int F_StSPartEditor::TransHarmPopUp(int mode, int nr, bool forceTranspose) {
    QPoint at;
    if (nr < 0) {
        at = CtlPartTransHarm[1]->mapToGlobal(QPoint(Px(500), -Px(300)));
    } else {
        const auto k = static_cast<std::size_t>(std::clamp(nr, 0, kPartEditorRows - 1));
        at = CtlTrackTransHarm[k]->mapToGlobal(QPoint(Px(1000), -Px(300)));
    }
    return ShowPopup(TransHarmPopupEntries(mode, forceTranspose), at, kTransHarmNoChoice);
}

// ---------------------------------------------------------------- part area

void F_StSPartEditor::ctlPartStart_Validate() {
    const int p = Part();
    // The text goes through the converter's own start box and its handler, so a start bar typed
    // here is treated exactly like one typed there.
    converter_.Start[static_cast<std::size_t>(p)]->setText(ctlPartStart->text());
    converter_.Start_Validate(p);
    // Bars are stored from 0 and shown from 1, so a stored 4 appears as 5. Reading the value back
    // shows what was really kept, whatever was typed.
    ctlPartStart->setText(QString::number(PartWord(p, kStsStartBar) + 1));
    RedrawRows();
    FocusRule();
    converter_.Picevents->selectedPart = p;
    converter_.update();
    converter_.Picevents->update();
}

// Takes the same way through the converter as the start bar. The length is shown as it is stored,
// so nothing is added when it is read back.
void F_StSPartEditor::ctlPartLen_Validate() {
    const int p = Part();
    converter_.PartLen[static_cast<std::size_t>(p)]->setText(ctlPartLen->text());
    converter_.PartLen_Validate(p);
    ctlPartLen->setText(QString::number(PartByte(p, kStsLengthBars)));
    RedrawRows();
    FocusRule();
    converter_.Picevents->selectedPart = p;
    converter_.update();
    converter_.Picevents->update();
}

void F_StSPartEditor::CmbPartType_Click() {
    if (model_.mLockEvents) return;
    const int p = Part();
    QComboBox* box = converter_.CmbType[static_cast<std::size_t>(p)];
    // The converter's box has to show the new choice before its handler runs, because the handler
    // is given the part number and not the type.
    box->setCurrentIndex(CmbPartType->currentIndex());
    converter_.CmbType_Click(p);
    Apply(model_.PartTypeChanged());
    ShowPart();
}

void F_StSPartEditor::CmbPreference_Click() { Apply(model_.Preference(CmbPreference->currentIndex())); }

void F_StSPartEditor::ctlDefaultTracks_Validate() {
    const PartEditorEffects e = model_.TrackCount(Bytes(ctlDefaultTracks->text()));
    // A text in e.box replaces the typed one before Apply can move the focus, so an
    // editingFinished sent by that move already finds the corrected text.
    if (e.box) ctlDefaultTracks->setText(QString::fromStdString(*e.box));
    Apply(e);
}

void F_StSPartEditor::CmbPartQuantize_Click() { Apply(model_.PartQuantize(CmbPartQuantize->currentIndex())); }

void F_StSPartEditor::CmbPartEndCut_Click() { Apply(model_.PartEndCut(CmbPartEndCut->currentIndex())); }

void F_StSPartEditor::CmbPartShift_Click() {
    const PartEditorEffects e = model_.PartShift(CmbPartShift->currentIndex(), ShownSign(CmbPartShiftPM));
    // Choosing an amount can change the sign as well. The new sign is shown under the lock, which
    // ends before Apply runs.
    if (e.signBox) {
        Lock lock(model_.mLockEvents);
        ShowSign(CmbPartShiftPM, *e.signBox);
    }
    Apply(e);
}

void F_StSPartEditor::CmbPartShiftPM_Click() { Apply(model_.PartShiftSign(ShownSign(CmbPartShiftPM))); }

void F_StSPartEditor::ctlFade_Click() { Apply(model_.Fade(ctlFade->isChecked())); }

void F_StSPartEditor::CtlPartTransHarm_Click(int index) {
    if (model_.mLockEvents) return;
    const int p = Part();
    // Index 1 sets forceTranspose; index 0 leaves the kind of entries to the part type. The result
    // goes to the model even when the menu was dismissed, so PartTransHarm has to know
    // kTransHarmNoChoice.
    const int result = TransHarmPopUp(PartByte(p, kStsPartType), -1, index == 1);
    Apply(model_.PartTransHarm(index, result));
    ShowPart();
}

void F_StSPartEditor::ctlAutoConfig_Click() { Apply(model_.AutoConfig(ctlAutoConfig->isChecked())); }

// ---------------------------------------------------------------- track rows

void F_StSPartEditor::LbTrackName_Click(int row) { Apply(model_.MuteClick(row)); }

// Lets the user pick the source track of a row from a popup. As a new source can be of another
// type, the row's controls have to follow, which happens through the effects given to Apply.
void F_StSPartEditor::LbTrackSound_Click(int row) {
    if (row < 0 || row >= kPartEditorRows) return;
    const auto k = static_cast<std::size_t>(row);
    const int p = Part();
    // The label looks pressed for a moment.
    LbTrackSound[k]->setFrameStyle(QFrame::Box | QFrame::Plain);
    // repaint draws at once, whereas update would only queue the drawing and the frame might be
    // gone again before it was seen.
    LbTrackSound[k]->repaint();
    Wait(15);
    LbTrackSound[k]->setFrameStyle(QFrame::NoFrame);
    // The menu opens at the label's right edge and above it: with a height of 285 twips the offset
    // is -600 + 285, so 315 above the label's top.
    const QPoint at = LbTrackSound[k]->mapToGlobal(QPoint(LbTrackSound[k]->width(), -Px(600) + LbTrackSound[k]->height()));
    const int result = ShowPopup(SourcePopupEntries(p, row), at, kSourcePopupNoChoice);
    PartEditorEffects e;
    {
        // The inner block ends the lock before Apply, so the redraw and a possible restart of
        // playback do not run under it.
        Lock lock(model_.mLockTrackEvents);
        e = model_.SourceChosen(row, result);
    }
    Apply(e);
    converter_.update();
}

void F_StSPartEditor::CmbTrackEndCut_Click(int row) {
    Apply(model_.TrackEndCut(row, CmbTrackEndCut[static_cast<std::size_t>(row)]->currentIndex()));
}
void F_StSPartEditor::CmbTrackOctave_Click(int row) {
    Apply(model_.TrackOctave(row, CmbTrackOctave[static_cast<std::size_t>(row)]->currentIndex()));
}
void F_StSPartEditor::CmbTrackQuantize_Click(int row) {
    Apply(model_.TrackQuantize(row, CmbTrackQuantize[static_cast<std::size_t>(row)]->currentIndex()));
}

// Works as the part's shift does, but holds mLockTrackEvents, the flag for the rows, while it sets
// the sign.
void F_StSPartEditor::CmbTrackShift_Click(int row) {
    const auto k = static_cast<std::size_t>(row);
    const PartEditorEffects e = model_.TrackShift(row, CmbTrackShift[k]->currentIndex(), ShownSign(CmbTrackShiftPM[k]));
    if (e.signBox) {
        Lock lock(model_.mLockTrackEvents);
        ShowSign(CmbTrackShiftPM[k], *e.signBox);
    }
    Apply(e);
}

void F_StSPartEditor::CmbTrackShiftPM_Click(int row) {
    Apply(model_.TrackShiftSign(row, ShownSign(CmbTrackShiftPM[static_cast<std::size_t>(row)])));
}

// Each end of the key window is passed on separately and as typed; a text in e.box then replaces
// the typed one, as in ctlDefaultTracks_Validate.
void F_StSPartEditor::ctlKeyWindowLo_Validate(int row) {
    const PartEditorEffects e = model_.KeyLow(row, Bytes(ctlKeyWindowLo[static_cast<std::size_t>(row)]->text()));
    if (e.box) ctlKeyWindowLo[static_cast<std::size_t>(row)]->setText(QString::fromStdString(*e.box));
    Apply(e);
}

void F_StSPartEditor::ctlKeyWindowHi_Validate(int row) {
    const PartEditorEffects e = model_.KeyHigh(row, Bytes(ctlKeyWindowHi[static_cast<std::size_t>(row)]->text()));
    if (e.box) ctlKeyWindowHi[static_cast<std::size_t>(row)]->setText(QString::fromStdString(*e.box));
    Apply(e);
}

void F_StSPartEditor::ctlNoteOn1_Click(int row) {
    Apply(model_.NoteOn1(row, ctlNoteOn1[static_cast<std::size_t>(row)]->isChecked()));
}
void F_StSPartEditor::ctlEarlierNotes_Click(int row) {
    Apply(model_.EarlierNotes(row, ctlEarlierNotes[static_cast<std::size_t>(row)]->isChecked()));
}

void F_StSPartEditor::CtlTrackTransHarm_Click(int row) {
    // A row without a source track has no settings of its own to change, so no menu opens.
    if (PartEditorRow(Part(), row).songTrack < 0) return;
    const int result = TransHarmPopUp(PartByte(Part(), kStsPartType), row);
    Apply(model_.TrackTransHarm(row, result));
}

// ---------------------------------------------------------------- playing

void F_StSPartEditor::btPlay_Click() {
    if (IsPlaying) return;
    // btStop_Click returns at once while this flag is set, so a stop from this window cannot cut
    // into the start. The lock lasts to the end of the function, both waits included.
    Lock lock(model_.mLockEvents);
    IsPlaying = false;
    btPlay->setEnabled(false);
    Wait(20);
    btPlay->setEnabled(true);
    converter_.btStylePart_Click(Part());
    Wait(20);
    btPlay->setEnabled(true);
    // The next key press should stop the part, so the focus moves on to Stop.
    btStop->setFocus();
}

void F_StSPartEditor::btStop_Click() {
    if (model_.mLockEvents) return;
    // Stop never starts anything: whatever plays is stopped.
    converter_.btStop_Click();
    btPlay->setEnabled(false);
    Wait(20);
    btPlay->setEnabled(true);
    // Qt gives no focus to a disabled widget, so the button has to be enabled again first.
    btPlay->setFocus();
}

// close leads to closeEvent, which cleans up through Unload; the exec call in ShowPartEditor then
// returns.
void F_StSPartEditor::btExit_Click() { close(); }

void F_StSPartEditor::ctlPlayC_Click() { Apply(model_.PlayInC(ctlPlayC->isChecked())); }

void F_StSPartEditor::ctlPlayVelo_Validate() {
    const PartEditorEffects e = model_.Velocity(Bytes(ctlPlayVelo->text()));
    if (e.box) ctlPlayVelo->setText(QString::fromStdString(*e.box));
    Apply(e);
}

void F_StSPartEditor::ctlSolo_Click() { Apply(model_.Solo(ctlSolo->isChecked())); }

void F_StSPartEditor::RefOption_Click(int index) {
    // Leaves exactly one flag set: index 2 gives false, false, true. The constructor reads these
    // flags when the editor is opened again.
    for (int i = 0; i < 3; ++i) StsPartEditor.RefOption[static_cast<std::size_t>(i)] = i == index;
    // While StsPlayInC is 0 the choice is merely stored; otherwise new playing data is made at
    // once.
    if (StsPlayInC == 0) return;
    PartEditorEffects e;
    e.newMidifile = e.focus = true;
    Apply(e);
}

// ---------------------------------------------------------------- window events

bool F_StSPartEditor::eventFilter(QObject* watched, QEvent* event) {
    // On the play buttons, Enter plays, "0" stops and the blank toggles.
    if ((watched == btPlay || watched == btStop) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main Enter key and Key_Enter the one on the keypad. Returning true
        // ends the handling here, so the button itself does not see the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btPlay_Click();
            return true;
        }
        if (key == Qt::Key_0) {
            btStop_Click();
            return true;
        }
        if (key == Qt::Key_Space) {
            if (IsPlaying) btStop_Click();
            else btPlay_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sets the focus as the window appears, so the play keys work without a click first.
void F_StSPartEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FocusRule();
}

// closeEvent, reject and the destructor all lead here, and the flag lets just the first of them
// through after each Load, so model_.Close() runs once. Clearing mPartEditVisible also stops the
// timer from changing the chord label.
void F_StSPartEditor::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    SongToStylePlay.mPartEditVisible = false;
    model_.Close();
}

// QDialog's own closeEvent calls reject on a visible dialog, so Unload is reached a second time
// and returns at its flag.
void F_StSPartEditor::closeEvent(QCloseEvent* event) {
    Unload();
    QDialog::closeEvent(event);
}

// Escape leaves the editor as Exit does: every change is already stored.
void F_StSPartEditor::reject() {
    Unload();
    QDialog::reject();
}

// Makes part the current one, runs the editor and returns when it is closed. The dialog is a local
// object, so it and its timer are gone by then. A part outside the style parts changes nothing.
void ShowPartEditor(F_SongtoStyleConverter& converter, int part) {
    if (part < 0 || part >= kStsStylePartCount) return;
    for (int i = 0; i < kStsStylePartCount; ++i) {
        QFont f = converter.btStylePart[static_cast<std::size_t>(i)]->font();
        // Takes the underline off the other buttons in the same pass, so exactly one part is
        // marked.
        f.setUnderline(i == part);
        converter.btStylePart[static_cast<std::size_t>(i)]->setFont(f);
    }
    // Has to be read before StsCurrentPart is overwritten. New playing data is made only for a
    // different part, and after the assignment, so that the new part is already current.
    const bool changed = StsCurrentPart != part;
    StsCurrentPart = static_cast<std::int16_t>(part);
    // SongToStylePlay holds its own copy of the current part, which has to be kept in step with
    // the global one.
    SongToStylePlay.StsCurrentPart = StsCurrentPart;
    if (changed) NewMidifile();
    StsWindow.mLastPlayPart = static_cast<std::int16_t>(part);
    converter.Picevents->selectedPart = part;
    converter.Picevents->update();
    F_StSPartEditor editor(converter);
    editor.Load();
    editor.exec();
    // The editor writes its changes to the part table as they are made, so the converter's
    // controls are brought up to date with it afterwards.
    converter.SetAllPartParas();
    converter.Picevents->update();
}

}  // namespace qv
