/*
 * Builds the import and export window, keeps its controls in step with the program's stored
 * options and starts imports, exports and the playing of single parts. The constructor creates the
 * controls, loads the options into them and connects the signals last; from then on a click stores
 * its option and an Update method adjusts the controls that depend on it. Part and chord-group
 * ticks are kept in ImportExportWindow, where the track preview and the import hook read the chord
 * groups too. mLastPlayButton and IsPlaying decide whether a play button stops, repeats or builds
 * a new file. InstallImportExportModule hooks the window, the chord-group test and the preview
 * dialog into the program.
 */
#include "importexport/ui/f_importexport.h"
#include <QAbstractButton>
#include <functional>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

#include "common/strings.h"
#include "common/ui/fit_captions.h"
#include "converter/ui/f_stylecontrol.h"
#include "convert/convert_state.h"
#include "frame/main_window_layout.h"
#include "frame/menu_state.h"
#include "frame/ui/quintaverde_main.h"
#include "importexport/importexport.h"
#include "importexport/ui/f_previewtracks.h"
#include "importexport/window_rules.h"
#include "midifile/smf_writer.h"
#include "model/buffers.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "playback/ui/f_playstyle.h"
#include "state/converter_window_state.h"
#include "state/import_export_state.h"
#include "state/korg_state.h"
#include "state/playback_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Whole pixels only: the division drops the remainder, so a length under one pixel becomes 0.
int Px(int twips) { return twips / kTwipsPerPixel; }

// A right-pointing triangle while idle and a filled square while the part plays.
const QString kIdleGlyph = QString(QChar(0x25B6));
const QString kPlayingGlyph = QString(QChar(0x25A0));

// A QPointer turns null by itself when the window is destroyed, so Open() cannot hand out a
// dangling pointer.
QPointer<F_ImportExport> theWindow;

// Takes the position relative to the parent widget, with all four values in twips.
void Place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(Px(left), Px(top), Px(width), Px(height)); }

QCheckBox* Box(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    Place(box, left, top, width, height);
    return box;
}

QGroupBox* Frame(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* frame = new QGroupBox(QString::fromLatin1(caption), parent);
    Place(frame, left, top, width, height);
    return frame;
}

// Works on a copy of the widget's own font, so family and size stay as they are.
void SetBold(QWidget* w) {
    QFont font = w->font();
    font.setBold(true);
    w->setFont(font);
}

}  // namespace

// The order matters: BuildPartList has to fill the part and chord-group boxes before
// UpdateDirection and UpdateOneAll touch them, and the captions must be final before FitCaptions
// measures them.
F_ImportExport::F_ImportExport(QWidget* parent) : QWidget(parent) {
    setObjectName("F_ImportExport");
    setWindowTitle("Import Export Module");
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(back);
    resize(Px(9195), Px(6645));

    LbStyleEditor = new QLabel("Import && Export", this);
    LbStyleEditor->setTextFormat(Qt::PlainText);
    LbStyleEditor->setText("Import & Export");
    QFont title("Arial");
    title.setPointSizeF(14.25);
    title.setBold(true);
    title.setItalic(true);
    LbStyleEditor->setFont(title);
    Place(LbStyleEditor, 120, 90, 2385, 375);
    RectLeftBlock = new QFrame(this);
    RectLeftBlock->setFrameShape(QFrame::Box);
    Place(RectLeftBlock, 60, 540, 2775, 6045);
    // Put at the bottom of the stacking order, so the outline does not lie over the controls
    // inside it.
    RectLeftBlock->lower();

    // Radio buttons exclude each other within one parent. Direction and mode therefore need a
    // group box each, or choosing "Export" would clear the choice of one or all parts.
    Frame2 = Frame(this, "", 120, 540, 2655, 1125);
    OptImpExpMode[0] = new QRadioButton("Import from Sequencer", Frame2);
    Place(OptImpExpMode[0], 180, 210, 2415, 405);
    OptImpExpMode[1] = new QRadioButton("Export to Sequencer", Frame2);
    Place(OptImpExpMode[1], 180, 600, 2355, 465);
    for (QRadioButton* b : OptImpExpMode) SetBold(b);
    Frame1 = Frame(this, "Mode", 120, 1740, 2655, 1335);
    OptOneAll[0] = new QRadioButton("Single style part as midifile", Frame1);
    Place(OptOneAll[0], 180, 330, 2415, 405);
    OptOneAll[1] = new QRadioButton("All style parts in one midifile", Frame1);
    Place(OptOneAll[1], 180, 750, 2355, 465);

    FrmExportOptions = Frame(this, "Export Options", 120, 3180, 2655, 3315);
    Label2 = new QLabel("Create Text Events for", FrmExportOptions);
    Place(Label2, 150, 300, 1815, 285);
    ChkPartName = Box(FrmExportOptions, "PartName", 150, 570, 1785, 240);
    ChkSoundName = Box(FrmExportOptions, "Sound Name", 150, 810, 1785, 240);
    ChkPartLength = Box(FrmExportOptions, "Part Length", 150, 1050, 1815, 240);
    ChkSaveAsGm = Box(FrmExportOptions, "Save as GM/GS", 150, 1380, 2415, 240);
    ChkEmptyBars = Box(FrmExportOptions, "Insert empty bar between Parts", 150, 1650, 2415, 525);
    ChkSaveAsSounding = Box(FrmExportOptions, "Save like sounding\n(interval alterations not\nreversible for re-import)",
                            150, 2160, 2415, 720);
    ChkShortFileNames = Box(FrmExportOptions, "Short File Names (8+3)", 150, 2940, 2415, 240);

    FrmImportOptions = Frame(this, "Import Options", 3360, 3180, 2655, 3315);
    ChkPreviewTracks = Box(FrmImportOptions, "Preview Tracks ", 150, 510, 2415, 240);
    ChkLoadGm = Box(FrmImportOptions, "Remap from GM/GS ", 150, 810, 2415, 240);
    ChkGetTempo = Box(FrmImportOptions, "Get tempo from midifile", 150, 1140, 2415, 240);
    LbRecognizeParts = new QLabel("Recognize parts by", FrmImportOptions);
    Place(LbRecognizeParts, 150, 1560, 2385, 315);
    CmbRecognizeParts = new QComboBox(FrmImportOptions);
    for (const char* mode : {"Control 31", "Bank Select MSB (Control 0)", "Note C-2 (no. 0)", "Empty Bar"})
        CmbRecognizeParts->addItem(QString::fromLatin1(mode));
    Place(CmbRecognizeParts, 180, 1860, 2265, 315);
    LbRecognizePartsInfo = new QLabel(
        "Parts in the midifile need to be in the same order like in Quintaverde 2000 (see part table above); create a "
        "track \"PartInfo\" and insert the marker events there!",
        FrmImportOptions);
    LbRecognizePartsInfo->setWordWrap(true);
    QFont small = LbRecognizePartsInfo->font();
    small.setPointSizeF(6.75);
    LbRecognizePartsInfo->setFont(small);
    Place(LbRecognizePartsInfo, 180, 2190, 2325, 1005);
    // Hidden until UpdateOneAll finds that all parts go through one file.
    LbRecognizePartsInfo->hide();

    FrmParts = Frame(this, "Style Parts", 3240, 540, 4395, 5955);
    CmbSrcBank = new QComboBox(FrmParts);
    Place(CmbSrcBank, 150, 270, 1815, 345);
    // Activate fills this list and shows it only when there are entries for it.
    CmbSrcBank->hide();
    Label1 = new QLabel("File Name ... .mid", FrmParts);
    Place(Label1, 150, 690, 1455, 195);
    FrmTrackGroups = Frame(FrmParts, "Track Groups", 2580, 2100, 1335, 1095);

    btDoImpExp = new QPushButton("> Export", this);
    SetBold(btDoImpExp);
    btDoImpExp->setDefault(true);
    Place(btDoImpExp, 7860, 5280, 1185, 465);
    btOkay = new QPushButton("Okay", this);
    Place(btOkay, 7860, 6060, 1185, 465);

    // ---- Loading.
    mLastPlayButton = -1;
    BuildPartList();
    OptImpExpMode[ExpImpMode == 0 ? 0 : 1]->setChecked(true);
    OptOneAll[ExpAllParts != kFalse ? 1 : 0]->setChecked(true);
    // Both option frames share one place; UpdateDirection shows the one that fits the direction.
    FrmImportOptions->move(FrmExportOptions->pos());
    ChkPartName->setChecked(ExpAddPartName != kFalse);
    ChkSoundName->setChecked(ExpAddSoundName != kFalse);
    ChkPartLength->setChecked(ExpAddPartLength != kFalse);
    ChkEmptyBars->setChecked(ExpCreateEmptyBars != kFalse);
    ChkSaveAsGm->setChecked(ExpSaveAsGm != kFalse);
    ChkSaveAsSounding->setChecked(ExpSaveAsSounding != kFalse);
    ChkShortFileNames->setChecked(ExpShortFileNames != kFalse);
    ChkSaveAsSounding->setEnabled(SoundingAllowed());
    // The GM box is locked in just one case: the sounding option is allowed but not ticked.
    // UpdateSounding applies the same rule after a click.
    ChkSaveAsGm->setEnabled(!SoundingAllowed() || ExpSaveAsSounding != kFalse);
    ChkPreviewTracks->setChecked(ExpPreviewTracks != kFalse);
    ChkLoadGm->setChecked(ExpLoadGm != kFalse);
    ChkGetTempo->setChecked(ExpGetTempo != kFalse);
    // The list has entries 0 to 3, so a stored mode above that selects the last one.
    CmbRecognizeParts->setCurrentIndex(std::min<int>(ExpPartRecognizeMode, 3));
    // Passing 0 or 1 also brings a stored mode outside that range to export, which UpdateDirection
    // needs because it compares with exactly 0 and 1.
    UpdateDirection(ExpImpMode == 0 ? 0 : 1);
    UpdateOneAll();
    ImportExportWindow.SaveAsGmEnabled = ChkSaveAsGm->isEnabled();

    // ---- What the user does.
    for (int k = 0; k < 2; ++k) {
        // The handlers use clicked, which setChecked does not send, so loading the options or
        // redrawing a box never runs them.
        connect(OptImpExpMode[static_cast<std::size_t>(k)], &QRadioButton::clicked, this, [this, k] {
            UpdateDirection(k);
        });
        connect(OptOneAll[static_cast<std::size_t>(k)], &QRadioButton::clicked, this, [this] {
            // Both buttons share this handler: the state of the second one alone tells whether all
            // parts are meant.
            StoreOptionFlag("ExpAllParts", ExpAllParts, OptOneAll[1]->isChecked());
            UpdateOneAll();
        });
    }
    // The captured reference binds to the option variable itself, not to the helper's parameter,
    // so it remains usable after the helper has returned.
    auto option = [this](QCheckBox* box, const char* key, std::int16_t& flag) {
        connect(box, &QCheckBox::clicked, this, [key, &flag](bool on) { StoreOptionFlag(key, flag, on); });
    };
    option(ChkPartName, "ExpAddPartName", ExpAddPartName);
    option(ChkSoundName, "ExpAddSoundName", ExpAddSoundName);
    option(ChkPartLength, "ExpAddPartLength", ExpAddPartLength);
    option(ChkSaveAsGm, "ExpSaveAsGm", ExpSaveAsGm);
    option(ChkEmptyBars, "ExpCreateEmptyBars", ExpCreateEmptyBars);
    option(ChkShortFileNames, "ExpShortFileNames", ExpShortFileNames);
    option(ChkPreviewTracks, "ExpPreviewTracks", ExpPreviewTracks);
    option(ChkLoadGm, "ExpLoadGm", ExpLoadGm);
    option(ChkGetTempo, "ExpGetTempo", ExpGetTempo);
    // Not made with the option helper, because this choice also decides the chord-group layout and
    // whether the GM box can be used.
    connect(ChkSaveAsSounding, &QCheckBox::clicked, this, [this](bool on) {
        StoreOptionFlag("ExpSaveAsSounding", ExpSaveAsSounding, on);
        UpdateSounding();
    });
    // A mode chosen from the list counts at once (the list takes no typed text).
    connect(CmbRecognizeParts, qOverload<int>(&QComboBox::activated), this, [](int index) {
        if (index >= 0) StoreOptionNumber("ExpPartRecognizeMode", ExpPartRecognizeMode, index);
    });
    connect(CmbSrcBank, qOverload<int>(&QComboBox::activated), this, [this](int index) { BankChosen(index); });
    // The main button's work converts and yields: it runs once the click is done.
    connect(btDoImpExp, &QPushButton::clicked, this, [this] {
        // With this window as the timer's context, the call is dropped if the window is destroyed
        // before it comes due.
        QTimer::singleShot(0, this, [this] { btDoImpExp_Click(); });
    });
    connect(btOkay, &QPushButton::clicked, this, [this] { btOkay_Click(); });

    // Translated captions may be longer than the built-in ones, so they go in before the controls
    // are fitted to their texts.
    TakeLanguageCaptions();
    // The window sees every key of its controls first.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    FitCaptions(this);
    // The box around the left column holds its frames as widened for their captions.
    int right = RectLeftBlock->geometry().right();
    for (const QWidget* frame : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame1),
                                 static_cast<QWidget*>(FrmExportOptions), static_cast<QWidget*>(FrmImportOptions)})
        right = std::max(right, frame->geometry().right() + Px(60));
    // QRect::right() is the last column inside the rectangle, hence the + 1: from x = 4 to right =
    // 188 the width is 185.
    RectLeftBlock->resize(right - RectLeftBlock->x() + 1, RectLeftBlock->height());
    theWindow = this;
}

// A text missing from the language file leaves the built-in caption in place, so a partly
// translated file gives a mixed but complete window.
void F_ImportExport::TakeLanguageCaptions() {
    // The fixed captions in the language loaded, where its file has them ("|" breaks a line).
    const auto take = [](int n, const std::function<void(const QString&)>& set) {
        const std::string& t = ProgramTexts[static_cast<std::size_t>(n)];
        if (!t.empty()) set(FromWindows1252(t).replace(QLatin1Char('|'), QLatin1Char('\n')));
    };
    const auto button = [&take](int n, QAbstractButton* b) { take(n, [b](const QString& t) { b->setText(t); }); };
    const auto frame = [&take](int n, QGroupBox* f) { take(n, [f](const QString& t) { f->setTitle(t); }); };
    const auto label = [&take](int n, QLabel* l) { take(n, [l](const QString& t) { l->setText(t); }); };
    button(199, OptImpExpMode[0]);
    button(200, OptImpExpMode[1]);
    frame(201, Frame1);
    button(202, OptOneAll[0]);
    button(203, OptOneAll[1]);
    frame(204, FrmExportOptions);
    label(205, Label2);
    button(206, ChkPartName);
    button(207, ChkSoundName);
    button(208, ChkPartLength);
    button(209, ChkSaveAsGm);
    button(210, ChkEmptyBars);
    button(211, ChkSaveAsSounding);
    button(212, ChkShortFileNames);
    frame(213, FrmImportOptions);
    button(214, ChkPreviewTracks);
    button(215, ChkLoadGm);
    button(216, ChkGetTempo);
    label(217, LbRecognizeParts);
    // Only the fourth mode, "Empty Bar", has a text of its own; the other three entries keep their
    // built-in wording.
    take(218, [this](const QString& t) { CmbRecognizeParts->setItemText(3, t); });
    label(219, LbRecognizePartsInfo);
    frame(176, FrmParts);
    label(220, Label1);
    frame(221, FrmTrackGroups);
    take(222, [this](const QString& t) { setWindowTitle(t); });
    button(232, btOkay);
}

F_ImportExport::~F_ImportExport() {
    // Cleared only if this window is still the registered one, so a window opened in the meantime
    // stays reachable.
    if (theWindow == this) theWindow = nullptr;
}

F_ImportExport* F_ImportExport::Open() { return theWindow; }

// Creates one row per part (box, code, play button) and one more box at index n for all parts,
// which is why ChkStylePart is one longer than btPlay and ctlMidiPartName. It then sizes the
// frames and the window to hold them, and calls the Show methods last because they need the
// finished lists.
void F_ImportExport::BuildPartList() {
    const int n = DestinationPartCount;
    const bool narrow = NarrowPartList();
    ImportExportWindow.PartBoxValues.assign(static_cast<std::size_t>(n), 0);
    ImportExportWindow.PartCodes.assign(static_cast<std::size_t>(n), std::string());
    for (int i = 0; i <= n; ++i) {
        auto* box = new QCheckBox(FrmParts);
        const int top = PartBoxTop(i, n);
        Place(box, 1200, top, narrow ? 1500 : 2565, 240);
        box->setVisible(PartBoxShown(i));
        ChkStylePart.push_back(box);
        // The click is turned into 0 or 1 and passed to ClickPartBox, after which ShowPartValues
        // redraws the boxes from the stored values. A half-ticked box moves on to ticked when
        // clicked and so gives 1. The lock keeps a further click from being handled inside this
        // one.
        connect(box, &QCheckBox::clicked, this, [this, i] {
            if (mLockPartEvents) return;
            mLockPartEvents = true;
            ClickPartBox(i, ChkStylePart[static_cast<std::size_t>(i)]->checkState() == Qt::Unchecked ? 0 : 1, allPartsBox_);
            ShowPartValues();
            mLockPartEvents = false;
        });
        if (i == n) break;
        // Only the first 17 parts have a remembered selection; later ones start unticked.
        const bool ticked = i < 17 && ImportExportPartSelected[static_cast<std::size_t>(i)];
        ImportExportWindow.PartBoxValues[static_cast<std::size_t>(i)] = ticked ? 1 : 0;
        auto* code = new QLineEdit(FrmParts);
        code->setReadOnly(true);
        code->setFrame(false);
        code->setAlignment(Qt::AlignCenter);
        Place(code, 150, top, 705, 255);
        code->setVisible(PartBoxShown(i));
        ctlMidiPartName.push_back(code);
        auto* play = new QPushButton(kIdleGlyph, FrmParts);
        play->setObjectName(QString("btPlay_%1").arg(i));
        Place(play, 870, top, 300, 255);
        play->setVisible(PartBoxShown(i));
        btPlay.push_back(play);
        // Reacts to the press rather than the release, so playing starts as soon as the button
        // goes down.
        connect(play, &QPushButton::pressed, this, [this, i] { btPlay_MouseDown(i); });
    }
    ShowPartNames();
    // A line of its font high (the designed 195 twips cut the text), above the first box.
    const int labelHeight = std::max(Label1->height(), Label1->fontMetrics().height());
    // The higher of two positions is taken: the designed distance of 270 twips, or one label
    // height and a pixel above the first box. A large font therefore moves the label up instead of
    // over the box.
    const int labelTop = std::min(ChkStylePart[0]->y() - Px(270), ChkStylePart[0]->y() - labelHeight - 1);
    Label1->setGeometry(Label1->x(), labelTop, Label1->width(), labelHeight);

    // The track-groups frame beside or below the part list.
    if (!narrow) {
        const int top = PartBoxTop(n, n) + 600 - (DestinationModel == 20 ? 270 : 0);
        FrmTrackGroups->move(Px(2580), Px(top));
    } else {
        FrmTrackGroups->move(Px(3000), Px(2500));
    }
    // At least three boxes are made even for fewer chord groups; ShowChordGroups hides those the
    // layout does not show.
    const int g = std::max<int>(ChordGroups, 3);
    for (int j = 0; j < g; ++j) {
        auto* box = Box(FrmTrackGroups, "Harm Patt", 120, 240 + 270 * j, 1125, 270);
        box->setChecked(true);
        ChkPattern.push_back(box);
        connect(box, &QCheckBox::clicked, this, [this] { PatternChanged(); });
    }
    // The frame of the part list holds every box.
    const int bottom = FrmTrackGroups->y() + Px(ChordGroups * 270 + 400) + Px(120);
    const int lastBox = ChkStylePart.back()->y() + ChkStylePart.back()->height() + Px(120);
    FrmParts->resize(FrmParts->width(), std::max({FrmParts->height(), bottom, lastBox}));
    // The window only grows here; a short part list leaves the designed height.
    if (FrmParts->y() + FrmParts->height() + Px(90) > height()) resize(width(), FrmParts->y() + FrmParts->height() + Px(90));
    ShowChordGroups();
    ShowPartValues();
}

// Runs at the start and again after a change of bank, because captions and codes depend on the
// bank. The codes are also kept in PartCodes, so what is shown and what is stored agree.
void F_ImportExport::ShowPartNames() {
    const int n = DestinationPartCount;
    for (int i = 0; i <= n && i < static_cast<int>(ChkStylePart.size()); ++i) {
        const std::string& all = ProgramTexts[223];
        ChkStylePart[static_cast<std::size_t>(i)]->setText(FromWindows1252(i == n && !all.empty() ? all : PartBoxCaption(i)));
        if (i < n) {
            const std::string code = PartCodeOf(i);
            ImportExportWindow.PartCodes[static_cast<std::size_t>(i)] = code;
            ctlMidiPartName[static_cast<std::size_t>(i)]->setText(FromWindows1252(code));
        }
    }
}

// Draws the part boxes from PartBoxValues: 0 is clear, 1 ticked and 2 half ticked. The stored
// values lead and the widgets follow, so code that changes a value has to call this afterwards.
void F_ImportExport::ShowPartValues() {
    const int n = DestinationPartCount;
    const bool all = ExpAllParts != kFalse;
    for (int i = 0; i < n && i < static_cast<int>(ChkStylePart.size()); ++i) {
        QCheckBox* box = ChkStylePart[static_cast<std::size_t>(i)];
        const std::uint8_t v = ImportExportWindow.PartBoxValues[static_cast<std::size_t>(i)];
        // Three states are allowed only while the value is 2; otherwise a click on an ordinary box
        // would stop at the half tick.
        box->setTristate(v == 2);
        box->setCheckState(v == 2 ? Qt::PartiallyChecked : v == 1 ? Qt::Checked : Qt::Unchecked);
        box->setEnabled(!all);
        ctlMidiPartName[static_cast<std::size_t>(i)]->setEnabled(!all);
    }
    if (static_cast<int>(ChkStylePart.size()) > n) {
        QCheckBox* allBox = ChkStylePart[static_cast<std::size_t>(n)];
        allBox->setChecked(allPartsBox_ != 0);
        allBox->setEnabled(!all);
    }
    // Asked again after each redraw, since the part ticks may just have changed.
    btDoImpExp->setEnabled(DoImpExpEnabled());
}

void F_ImportExport::ShowChordGroups() {
    const ChordGroupBoxes layout = ChordGroupLayout();
    for (std::size_t j = 0; j < ChkPattern.size() && j < layout.captions.size(); ++j) {
        ChkPattern[j]->setText(FromWindows1252(layout.captions[j]));
        ChkPattern[j]->setVisible(layout.shown[j]);
    }
    FrmTrackGroups->resize(FrmTrackGroups->width(), Px(layout.frameHeight));
    // A negative frameVisible leaves the frame as it is, 0 hides it and 1 shows it.
    if (layout.frameVisible >= 0) FrmTrackGroups->setVisible(layout.frameVisible == 1);
    // The layout sets captions and visibility but no ticks, so a hidden box still counts with the
    // tick it has.
    PatternChanged();
}

// Copies the ticks to ImportExportWindow, where code outside the window reads them. At most nine
// boxes are taken over, and PatternBoxes says how many entries of PatternTicked are valid.
void F_ImportExport::PatternChanged() {
    ImportExportWindow.PatternBoxes = static_cast<int>(std::min<std::size_t>(ChkPattern.size(), 9));
    for (int j = 0; j < ImportExportWindow.PatternBoxes; ++j)
        ImportExportWindow.PatternTicked[static_cast<std::size_t>(j)] = ChkPattern[static_cast<std::size_t>(j)]->isChecked();
}

void F_ImportExport::UpdateDirection(int mode) {
    // Stored first, because the lines below read the direction back from ExpImpMode.
    StoreOptionNumber("ExpImpMode", ExpImpMode, mode);
    FrmExportOptions->setVisible(ExpImpMode == 1);
    FrmImportOptions->setVisible(ExpImpMode == 0);
    btDoImpExp->setText(ExpImpMode == 0 ? "> Import" : "> Export");
    ShowChordGroups();
}

// Empty bars and the recognition of parts make sense only with several parts in one file, while
// the tempo can be taken over only with a single part. The part boxes are redrawn under the lock,
// so no click is handled halfway.
void F_ImportExport::UpdateOneAll() {
    const bool all = ExpAllParts != kFalse;
    ChkEmptyBars->setEnabled(all);
    ChkGetTempo->setEnabled(!all);
    CmbRecognizeParts->setEnabled(all);
    LbRecognizeParts->setEnabled(all);
    LbRecognizePartsInfo->setVisible(all);
    mLockPartEvents = true;
    ChooseOneOrAll(all, allPartsBox_);
    ShowPartValues();
    mLockPartEvents = false;
}

void F_ImportExport::UpdateSounding() {
    ShowChordGroups();
    ChkSaveAsGm->setEnabled(ExpSaveAsSounding != kFalse || !SoundingAllowed());
    ImportExportWindow.SaveAsGmEnabled = ChkSaveAsGm->isEnabled();
}

// For models below 6 the list holds banks, and the choice changes only the bank number and the
// part names. For models 11 to 13 it holds style slots, and the choice loads another style through
// the style panel. Other models ignore it.
void F_ImportExport::BankChosen(int index) {
    if (index < 0) return;
    if (DestinationModel < 6) {
        if (index == StyleConverterWindow.mToConvertBank) return;
        StyleConverterWindow.mToConvertBank = static_cast<std::uint8_t>(index);
        // Forgotten so that the next press builds a file from the new bank; otherwise the same
        // button would repeat the part of the old one.
        mLastPlayButton = -1;
        ShowPartNames();
    } else if (DestinationModel >= 11 && DestinationModel <= 13 && index != SelectedStyleIndex) {
        // The style panel's slot list makes the chosen style of the bank the style in memory;
        // when that slot cannot be read, the list stays on the style in memory.
        mLastPlayButton = -1;
        if (StylePanel() != nullptr && index < StylePanel()->CmbStyleSelect->count()) {
            StylePanel()->CmbStyleSelect->setCurrentIndex(index);
            StylePanel()->CmbStyleSelectClick();
        }
        if (SelectedStyleIndex != index) {
            const QSignalBlocker quiet(CmbSrcBank);
            // The clamp keeps the index within the list: a SelectedStyleIndex of -1 selects entry
            // 0.
            CmbSrcBank->setCurrentIndex(std::clamp<int>(SelectedStyleIndex, 0, CmbSrcBank->count() - 1));
            return;
        }
        std::string name = BankStyleNames[static_cast<std::size_t>(index)];
        // Zero bytes in the stored name become blanks, which TrimBlanks can then take off the
        // ends.
        std::replace(name.begin(), name.end(), '\0', ' ');
        const std::string title = ProgramTexts.size() > 222 && !ProgramTexts[222].empty() ? ProgramTexts[222] : "Import Export Module";
        setWindowTitle(FromWindows1252(title + " - Style:   < " + TrimBlanks(name) + " >"));
    }
}

// Runs when the window is shown and each time its frame is activated, so the bank list is refilled
// with the current entries. Refilling sends no activated signal and is therefore not taken for a
// choice in BankChosen.
void F_ImportExport::Activate() {
    CmbSrcBank->clear();
    const std::vector<std::string> entries = BankListEntries();
    for (const std::string& entry : entries) CmbSrcBank->addItem(FromWindows1252(entry));
    if (!entries.empty()) {
        const int selected = DestinationModel < 6 ? StyleConverterWindow.mToConvertBank : SelectedStyleIndex;
        CmbSrcBank->setCurrentIndex(std::clamp(selected, 0, static_cast<int>(entries.size()) - 1));
    }
    CmbSrcBank->setVisible(!entries.empty());
    const ChordGroupBoxes layout = ChordGroupLayout();
    if (layout.frameVisible >= 0) FrmTrackGroups->setVisible(layout.frameVisible == 1);
    // Marks this window's page as the current one; closeEvent goes back to page 1 only while this
    // value still stands.
    CurrentPage = 10;
}

// An open play-style window follows the part this window plays and the parts an import
// changed: its part button and its track and chord-group boxes.
void F_ImportExport::UpdatePlayStyleWindow() {
    if (!PlayStyleWindowOpen) return;
    if (F_Playstyle* window = F_Playstyle::Open()) window->UpdatePlayStyle(DestinationModel);
}

// Gives the square to the button with this index and the triangle to the rest; -1 matches no
// button and resets them all.
void F_ImportExport::SetPlayCaptions(int playing) {
    for (std::size_t k = 0; k < btPlay.size(); ++k)
        btPlay[k]->setText(static_cast<int>(k) == playing ? kPlayingGlyph : kIdleGlyph);
}

// A second press on the same button stops the part, and a third plays the existing file again
// without converting. Another button builds a new file. Code that changes the style data therefore
// has to set mLastPlayButton to -1, or the old file would be heard.
void F_ImportExport::btPlay_MouseDown(int index) {
    if (index == mLastPlayButton) {
        if (IsPlaying) {
            MidiStop();
            IsPlaying = false;
            SetPlayCaptions(-1);
        } else {
            IsPlaying = !PlayFileName.empty() && F_MCIControl.midi_play(PlayFileName);
            SetPlayCaptions(IsPlaying ? index : -1);
        }
        return;
    }
    mLastPlayButton = index;
    // The part played before is saved here, before PlayPart is overwritten on the next line.
    StyleConverterWindow.mLastPlayIndex = PlayPart;
    PlayPart = static_cast<std::int16_t>(index);
    PlayChordType = 0;
    PlayTrackMutes.fill(kFalse);
    PlayBank = 0;
    // Called after the part, mutes and bank are set, so an open play-style window shows the new
    // state.
    UpdatePlayStyleWindow();
    if (IsPlaying) MidiStop();
    SetPlayCaptions(-1);
    // Parts are numbered through the banks: with 12 parts per bank, part 3 of bank 2 is 12 * 2 + 3
    // = 27.
    const int part = DestinationPartCount * StyleConverterWindow.mToConvertBank + PlayPart;
    CreateMidifile(DestinationModel, "", static_cast<std::int16_t>(part), kPlayPart);
    // PlayFileName is read only after CreateMidifile has run. If it is empty, midi_play is not
    // called, IsPlaying becomes false and the captions stay idle.
    IsPlaying = !PlayFileName.empty() && F_MCIControl.midi_play(PlayFileName);
    SetPlayCaptions(IsPlaying ? index : -1);
}

void F_ImportExport::btDoImpExp_Click() {
    // The click arrives here through a timer, and the button may have been disabled in between.
    if (!btDoImpExp->isEnabled()) return;
    if (ExpImpMode == 1) {
        ExportStyleParts();
    } else {
        if (ImportStyleParts()) UpdatePlayStyleWindow();
        // Reset whatever the import returned, so the next press on a play button converts the part
        // anew instead of repeating the file made before.
        mLastPlayButton = -1;
    }
}

void F_ImportExport::btOkay_Click() {
    if (IsPlaying) {
        MidiStop();
        IsPlaying = false;
    }
    // Inside the main window the parent is the MDI frame. Closing the frame also closes this
    // widget, so closeEvent runs either way.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

// Sees the keys of the window's controls before they do. While a part plays, Space, 0, Return and
// Enter stop it and go no further, so Space does not also toggle the box that has the focus. When
// nothing plays, they repeat the last part, but only with the focus on a play button; otherwise
// the control gets the key as usual.
bool F_ImportExport::eventFilter(QObject* watched, QEvent* event) {
    // The frame's activation is only noted here and then passed on, so the frame still handles it.
    if (event->type() == QEvent::WindowActivate && watched == parentWidget()) Activate();
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Space && key != Qt::Key_0 && key != Qt::Key_Return && key != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    if (IsPlaying) {
        MidiStop();
        IsPlaying = false;
        SetPlayCaptions(-1);
        return true;
    }
    const bool onPlay = std::find(btPlay.begin(), btPlay.end(), watched) != btPlay.end();
    if (onPlay && mLastPlayButton >= 0) {
        // Repeats the part played last, even if the focus is on the play button of another part.
        btPlay_MouseDown(mLastPlayButton);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void F_ImportExport::closeEvent(QCloseEvent* event) {
    // The flag lets the clean-up run once, even if a further close event arrives.
    if (!closed_) {
        closed_ = true;
        if (IsPlaying) {
            MidiStop();
            IsPlaying = false;
        }
        // If another window has made its own page current meanwhile, its page and menu are left
        // alone.
        if (CurrentPage == 10) {
            CurrentPage = 1;
            SetMenuForPage("MainPage");
        }
    }
    QWidget::closeEvent(event);
}

void F_ImportExport::showEvent(QShowEvent* event) {
    // The factory creates the window without a parent, so the frame is known only once it is
    // shown. Installing the same filter again on a later show does not make it run twice.
    if (QWidget* frame = parentWidget()) frame->installEventFilter(this);
    Activate();
    QWidget::showEvent(event);
}

void InstallImportExportModule(ui::QuintaverdeMain& main) {
    main.SetModuleWindowFactory(static_cast<int>(ModuleWindow::ImportExport), [] { return new F_ImportExport(); });
    // The copy of imported parts takes the chord groups ticked in the window; a group
    // without a box is taken.
    ConversionNeighbours.ImportPatternChecked = [](std::uint8_t chordGroup) {
        if (chordGroup >= ImportExportWindow.PatternBoxes || chordGroup >= 9) return true;
        return ImportExportWindow.PatternTicked[chordGroup];
    };
    ui::QuintaverdeMain* owner = &main;
    // The pointer is kept beyond this function, so the main window has to exist whenever
    // PreviewTracks is called.
    ImportExportCalls.PreviewTracks = [owner] {
        F_PreviewTracks dialog(owner);
        // Returns only when the dialog has been closed, so the choices made in it are in
        // ImportTrackMap before the caller goes on.
        dialog.exec();
    };
}

}  // namespace qv
