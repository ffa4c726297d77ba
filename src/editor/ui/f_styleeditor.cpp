#include "editor/ui/f_styleeditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/message_box.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/parameter_texts.h"
#include "convert/track_names.h"
#include "editor/editor_grid.h"
#include "editor/track_parameters.h"
#include "converter/ui/f_stylecontrol.h"
#include "editor/ui/f_soundselect.h"
#include "frame/frame_hooks.h"
#include "frame/language_select.h"
#include "frame/main_window_layout.h"
#include "frame/settings_store.h"
#include "frame/ui/quintaverde_main.h"
#include "makers/korg/korg.h"
#include "makers/yamaha/sff_write.h"
#include "midifile/smf_writer.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/part_reshape.h"
#include "platform/windows1252.h"
#include "playback/mci_control.h"
#include "playback/play_style.h"
#include "playback/ui/f_playstyle.h"
#include "refmap/refmap_apply.h"
#include "state/converter_window_state.h"
#include "state/edit_track_table.h"
#include "state/playback_state.h"
#include "state/program_state.h"
#include "state/refmap_state.h"
#include "state/korg_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

constexpr int kTwips = 15;
int Px(int twips) { return twips / kTwips; }
const QString kIdleGlyph = QStringLiteral("\u25B6");
const QString kPlayingGlyph = QStringLiteral("\u25A0");

QPointer<F_StyleEditor> gOpen;

QString Text(const std::string& bytes) { return FromWindows1252(bytes); }

QString ColourName(std::uint32_t bgr) {
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

std::string Program(int n) {
    return n >= 0 && n < static_cast<int>(ProgramTexts.size()) ? ProgramTexts[static_cast<std::size_t>(n)] : std::string();
}
std::string Message(int n) {
    return n >= 0 && n < static_cast<int>(MessageTexts.size()) ? MessageTexts[static_cast<std::size_t>(n)] : std::string();
}

// The captions of the editor's own controls come from program text record 224 (boxes,
// pages, rows and labels) and 225 (the link box and the maker page's check boxes), one field
// each; English where the language file gives none.
constexpr int kEditorCaptions = 224;
constexpr int kEditorChecks = 225;
QString Caption(int record, int field, const char* english) { return Text(ProgramTextField(record, field, english)); }

// A caption in a room of fixed width: shown whole where it fits, else cut with "..." and given
// whole in the tooltip.
void SetFittingText(QLabel* label, const QString& text) {
    const QFontMetrics metrics(label->font());
    const int room = label->contentsRect().width();
    const bool fits = metrics.horizontalAdvance(text) <= room;
    label->setText(fits ? text : metrics.elidedText(text, Qt::ElideRight, room));
    label->setToolTip(fits ? QString() : text);
}

// The edit mark's height: a line of its font inside the box line, so that the marks above a
// capital (the dots of an "Ä") stay inside the box; at least the designed 210 twips.
int EditMarkHeight(const QLabel& mark) {
    const QFontMetrics metrics(mark.font());
    // The line is centred in the box: ink that rises above the font's ascent (or falls below
    // its descent) needs that much room on both sides.
    const QRect ink = metrics.tightBoundingRect(mark.text());
    const int over = std::max({0, -ink.top() - metrics.ascent(), ink.bottom() + 1 - metrics.descent()});
    return std::max(Px(210), metrics.height() + 2 * over + 2 * mark.frameWidth());
}

// The key box of an SFF part column, right of its chord-group headings (twips from a heading's left).
constexpr int kSffKeyBoxLeft = 930;
constexpr int kSffKeyBoxWidth = 640;

// The room a part frame's title has: the frame's width less the title's indent on each side.
constexpr int kFrameTitleMargins = 8;

// The title of a part's frame: the part's name (the short name of the part list when `brief`)
// where the frame holds it, else the name cut; the tooltip then gives the name whole. True when
// the part's name showed whole.
bool SetPartTitle(QGroupBox* frame, int model, int stylePart, bool brief) {
    const QString full = Text(GetDestinationPartName(model, static_cast<std::uint8_t>(stylePart), false));
    const QFontMetrics metrics(frame->font());
    const int room = frame->width() - kFrameTitleMargins;
    QString shown = brief ? Text(GetDestinationPartName(model, static_cast<std::uint8_t>(stylePart), true)).trimmed() : full;
    if (metrics.horizontalAdvance(shown) > room) shown = metrics.elidedText(brief ? shown : full, Qt::ElideRight, room);
    frame->setTitle(shown);
    frame->setToolTip(shown == full ? QString() : full);
    return metrics.horizontalAdvance(full) <= room;
}

// The part frames' titles: the parts' names where every frame holds its own, else the short
// names of the part list in every frame, so that the columns side by side read alike.
void SetPartTitles(const std::vector<std::pair<QGroupBox*, int>>& frames, int model) {
    bool whole = true;
    for (const auto& [frame, part] : frames) whole = SetPartTitle(frame, model, part, false) && whole;
    if (!whole)
        for (const auto& [frame, part] : frames) SetPartTitle(frame, model, part, true);
}

// Gives a label, button or box its caption and remembers where it comes from, so that a
// change of language captions it anew (CaptionAgain).
template <class W>
W* Captioned(W* widget, int field, const char* english) {
    widget->setProperty("captionField", field);
    widget->setProperty("captionEnglish", QByteArray(english));
    if constexpr (std::is_base_of_v<QGroupBox, W>) widget->setTitle(Caption(kEditorCaptions, field, english));
    else widget->setText(Caption(kEditorCaptions, field, english));
    return widget;
}

void CaptionAgain(QWidget* widget) {
    const QVariant field = widget->property("captionField");
    if (!field.isValid()) return;
    const QByteArray english = widget->property("captionEnglish").toByteArray();
    const QString text = Caption(kEditorCaptions, field.toInt(), english.constData());
    if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
}

// Each label of a parameter page as wide as its caption: the field of its row gives up the
// room and keeps its right edge, so that the row stays inside its page.
void FitRowCaptions(QWidget* page) {
    constexpr int kGap = 3;
    constexpr int kNarrowestField = 30;
    for (QObject* object : page->children()) {
        auto* label = qobject_cast<QLabel*>(object);
        if (label == nullptr || label->text().isEmpty()) continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth();
        if (needed <= label->width()) continue;
        const QRect row = label->geometry();
        label->resize(needed, row.height());
        for (QObject* other : page->children()) {
            auto* field = qobject_cast<QWidget*>(other);
            if (field == nullptr || field == label || qobject_cast<QLabel*>(field) != nullptr) continue;
            const QRect at = field->geometry();
            if (at.left() <= row.left() || at.bottom() < row.top() || at.top() > row.bottom()) continue;
            const int left = std::max(at.left(), label->geometry().right() + kGap);
            if (at.right() - left + 1 >= kNarrowestField) field->setGeometry(left, at.top(), at.right() - left + 1, at.height());
        }
    }
}

std::string CleanName(std::string name) {
    std::replace(name.begin(), name.end(), '\0', ' ');
    return name;
}

// The name in the caption: the style in memory, for a Korg model the bank style chosen.
std::string CaptionStyleName() {
    const std::string model = DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string();
    if (model.find("Korg") != std::string::npos)
        return BankStyleNames[static_cast<std::size_t>(std::clamp<int>(SelectedStyleIndex, 0, 96))];
    return StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
}

// The sound line of a record's sound, or empty.
std::string SoundLineOf(int part, int slot) {
    if (!EditTrackTable.Contains(part, slot)) return {};
    const std::int32_t i = EditTrackTable(part, slot).SoundIndex;
    if (!EditTrackTable(part, slot).SoundFound || i < 0 || static_cast<std::size_t>(i) >= SoundList.size()) return {};
    return SoundList[static_cast<std::size_t>(i)];
}

// A sound that no list of the device holds is shown by the track's own numbers, program,
// bank LSB and MSB, as the list lines give them ("---" = not set); never by another sound's name.
constexpr const char* kSoundNotListed = "Not in the sound list";
bool SoundIsUnlisted(int part, int slot) {
    return EditTrackTable.Contains(part, slot) && !EditTrackTable(part, slot).SoundFound;
}
QString UnlistedSoundNumbers(int part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return QString();
    const TrackHeader& h = StyleHeaders(part, slot);
    const auto field = [](int v) { return v < 0 || v > 999 ? QStringLiteral("---") : QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
    return field(h.Sound) + QLatin1Char('-') + field(h.BankSelectLsb) + QLatin1Char('-') + field(h.BankSelectMsb);
}

// The grid frame's least size, and the width of the track-name column at the tracks level.
constexpr int kGridMinWidth = 8300;
constexpr int kGridMinHeight = 6900;
constexpr int kTrackNameWidth = 480;

// The short channel names of an SFF track by the low bits of its destination channel.

std::int16_t RecordValue(const EditTrackRecord& r, const std::string& tag) {
    if (tag == "Volume") return r.Volume;
    if (tag == "Pan" || tag == "Release") return r.Pan;
    if (tag == "Expression") return r.Expression;
    if (tag == "Reverb") return r.Reverb;
    if (tag == "Chorus") return r.Chorus;
    if (tag == "Brightness") return r.Brightness;
    if (tag == "Resonance") return r.Resonance;
    if (tag == "Dig.Effect") return r.DigEffect;
    if (tag == "Lo Limit") return r.LoLimitKey;
    return -1;
}

// The text a box of the maker's page shows for the record's value: a note for the Kawai low
// limit; a level, or "--" where none in 0 to 127 is set.
QString BoxText(const EditTrackRecord& r, const std::string& tag) {
    const std::int16_t v = RecordValue(r, tag);
    if (tag == "Lo Limit") return Text(NoteText(v));
    return v < 0 || v > 127 ? QStringLiteral("--") : QString::number(v);
}

// The message that a level box refuses what was typed into it.
constexpr int kLevelTextRefused = 193;
// The property of a level box that holds the text it shows again after a refusal.
constexpr const char* kKeptAfterRefusal = "keptAfterRefusal";

const std::array<std::pair<const char*, int>, 11> kQuantise = {{{"", 0}, {"1/64T", 8}, {"1/64", 12}, {"1/32T", 16},
    {"1/32", 24}, {"1/16T", 32}, {"1/16", 48}, {"1/8T", 64}, {"1/8", 96}, {"1/4T", 128}, {"1/4", 192}}};
const std::array<std::pair<const char*, int>, 15> kShift = {{{"+1/2", 384}, {"+1/4", 192}, {"+1/8", 96}, {"+1/16", 48},
    {"+1/32", 24}, {"+1/64", 12}, {"+1/96", 8}, {"0", 0}, {"-1/96", -8}, {"-1/64", -12}, {"-1/32", -24},
    {"-1/16", -48}, {"-1/8", -96}, {"-1/4", -192}, {"-1/2", -384}}};

}  // namespace

int F_StyleEditor::PauseStepMilliseconds = 20;

// ------------------------------------------------------------------ grid controls

PatternLabel::PatternLabel(F_StyleEditor* editor, int index, QWidget* parent) : QLabel(parent), editor_(editor), index_(index) {
    setObjectName(QStringLiteral("LbPattern_%1").arg(index));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
}

void PatternLabel::mousePressEvent(QMouseEvent* event) {
    editor_->PatternPressed(index_, event->position().toPoint() * kTwips, event->button());
}
void PatternLabel::mouseMoveEvent(QMouseEvent* event) {
    editor_->PatternMoved(index_, event->position().toPoint() * kTwips);
    editor_->PatternDraggedTo(event->globalPosition().toPoint());
}
void PatternLabel::mouseReleaseEvent(QMouseEvent* event) {
    editor_->PatternReleased(index_, event->globalPosition().toPoint());
}

PartFrame::PartFrame(F_StyleEditor* editor, int index, QWidget* parent) : QGroupBox(parent), editor_(editor), index_(index) {
    setObjectName(QStringLiteral("FrmStylePart_%1").arg(index));
}
void PartFrame::mousePressEvent(QMouseEvent*) { editor_->FramePressed(index_); }
void PartFrame::mouseReleaseEvent(QMouseEvent* event) { editor_->FrameReleased(index_, event->globalPosition().toPoint()); }

// ------------------------------------------------------------------ the window

F_StyleEditor* F_StyleEditor::Open() { return gOpen.data(); }

F_StyleEditor::F_StyleEditor(QWidget* parent) : QWidget(parent) {
    gOpen = this;
    setObjectName(QStringLiteral("F_StyleEditor"));
    setWindowTitle(QStringLiteral("Style Editor"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(pal);
    resize(Px(10905), Px(7545));
    // Everything stands on a page that scrolls where the screen is smaller than the window.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("EditorScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("EditorPage"));
    page_->resize(size());
    scroll_->setWidget(page_);
    scroll_->setGeometry(rect());
    BuildFixedControls();
    // Loading: the level and action shown, the part groups, the table, the link box.
    StyleEditorWindow.mLastPlayIndex = -1;
    const int level = StyleEditLevel == 1 ? 1 : 2;
    OptLevel[static_cast<std::size_t>(level - 1)]->setChecked(true);
    const int action = std::min<int>(EditActionPerLevel[static_cast<std::size_t>(level)], 2);
    Action[static_cast<std::size_t>(action)]->setChecked(true);
    partGroups_ = PartGroupsFor(DestinationModel, SmallScreen != 0, MainParts[3], DestinationPartCount);
    GetTrackParameters();
    setWindowTitle(Text(StyleEditorCaption(CleanName(CaptionStyleName()))));
    {
        const QSignalBlocker block(ctlLinkPatterns);
        ctlLinkPatterns->setChecked(LinkPatternsOption != 0);
    }
}

F_StyleEditor::~F_StyleEditor() {
    Unload();
    if (gOpen == this) gOpen = nullptr;
}

void F_StyleEditor::BuildFixedControls() {
    LbStyleEditor = new QLabel(QStringLiteral("Style Editor"), page_);
    QFont title(QStringLiteral("Arial"));
    title.setPointSizeF(14.25);
    title.setBold(true);
    title.setItalic(true);
    LbStyleEditor->setFont(title);
    LbStyleEditor->setGeometry(Px(120), Px(90), Px(2385), Px(375));

    CmbSrcBank = new QComboBox(page_);
    CmbSrcBank->setObjectName(QStringLiteral("CmbSrcBank"));
    CmbSrcBank->setGeometry(Px(30), Px(450), Px(2200), Px(345));
    CmbSrcBank->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CmbSrcBank->hide();
    connect(CmbSrcBank, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Reading another Korg bank style rebuilds the grid: not on the stack of the box.
        QTimer::singleShot(0, this, [this, index] { CmbSrcBank_Click(index); });
    });

    FrmLevel = Captioned(new QGroupBox(page_), 0, "Level");
    FrmLevel->setGeometry(Px(120), Px(840), Px(2300), Px(735));
    for (int i = 0; i < 2; ++i) {
        OptLevel[static_cast<std::size_t>(i)] = Captioned(new QRadioButton(FrmLevel), 1 + i, i == 0 ? "Parts" : "Tracks");
        OptLevel[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("OptLevel_%1").arg(i));
        OptLevel[static_cast<std::size_t>(i)]->setGeometry(Px(180), Px(200 + 240 * i), Px(1800), Px(240));
        connect(OptLevel[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !building_) OptLevel_Click(i);
        });
    }

    FrmTrackParas = Captioned(new QGroupBox(page_), 3, "Track Parameters");
    FrmTrackParas->setGeometry(Px(60), Px(1650), Px(2360), Px(3150));
    LbTrackSound = new QLabel(FrmTrackParas);
    LbTrackSound->setObjectName(QStringLiteral("LbTrackSound"));
    LbTrackSound->setGeometry(Px(60), Px(240), Px(2240), Px(255));
    LbTrackSound->setStyleSheet(QStringLiteral("QLabel { color: #0000C0; text-decoration: underline; }"));
    LbTrackSound->setCursor(Qt::PointingHandCursor);
    LbTrackSound->installEventFilter(this);
    ParaTab = new QTabWidget(FrmTrackParas);
    ParaTab->setGeometry(Px(30), Px(500), Px(2300), Px(2600));
    // The box is narrow: page captions in a small font, so that three tabs fit side by side
    // without scroll arrows.
    {
        QFont small = ParaTab->tabBar()->font();
        small.setPointSizeF(std::min(small.pointSizeF() > 0 ? small.pointSizeF() : 9.0, 7.5));
        ParaTab->tabBar()->setFont(small);
        ParaTab->setUsesScrollButtons(false);
        ParaTab->setElideMode(Qt::ElideNone);
    }
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    ParaTab->addTab(page0, Caption(kEditorCaptions, 4, "Play"));
    ParaTab->addTab(page1, Caption(kEditorCaptions, 5, "Sound"));
    const auto row = [](QWidget* page, int caption, const char* english, int r, QWidget* field) {
        auto* label = caption < 0 ? new QLabel(QString::fromLatin1(english), page) : Captioned(new QLabel(page), caption, english);
        label->setGeometry(Px(60), Px(60 + 255 * r), Px(1100), Px(240));
        field->setParent(page);
        field->setGeometry(Px(1150), Px(45 + 255 * r), Px(1000), Px(255));
        return label;
    };
    Tab0Para[0] = new QLineEdit;
    Tab0Para[0]->setObjectName(QStringLiteral("Tab0Para_0"));
    Tab0Para[0]->setProperty("paraTag", QStringLiteral("VeloOffset"));
    row(page0, 6, "Velocity", 0, Tab0Para[0]);
    for (int i = 0; i < 3; ++i) {
        Tab0Combo[static_cast<std::size_t>(i)] = new QComboBox;
        Tab0Combo[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Tab0Combo_%1").arg(i));
    }
    for (const char* o : {"+3", "+2", "+1", "0", "-1", "-2", "-3"}) Tab0Combo[0]->addItem(QString::fromLatin1(o));
    for (const auto& [t, v] : kQuantise) Tab0Combo[1]->addItem(QString::fromLatin1(t), v);
    for (const auto& [t, v] : kShift) Tab0Combo[2]->addItem(QString::fromLatin1(t), v);
    row(page0, 7, "Octave", 1, Tab0Combo[0]);
    row(page0, 8, "Quant.", 2, Tab0Combo[1]);
    row(page0, 9, "Shift", 3, Tab0Combo[2]);
    Tab0Para[4] = new QLineEdit;
    Tab0Para[4]->setObjectName(QStringLiteral("Tab0Para_4"));
    Tab0Para[4]->setProperty("paraTag", QStringLiteral("HiLimit"));
    Tab0Para[5] = new QLineEdit;
    Tab0Para[5]->setObjectName(QStringLiteral("Tab0Para_5"));
    Tab0Para[5]->setProperty("paraTag", QStringLiteral("LoLimit"));
    row(page0, 10, "Hi Limit", 4, Tab0Para[4]);
    row(page0, 11, "Lo Limit", 5, Tab0Para[5]);
    connect(Tab0Combo[0], qOverload<int>(&QComboBox::activated), this, [this](int) {
        WriteEditParameter("Octave", Tab0Combo[0]->currentText().toStdString(), StyleConverterWindow.mToConvertBank);
        StyleEditorWindow.mLastPlayIndex = -1;
    });
    connect(Tab0Combo[1], qOverload<int>(&QComboBox::activated), this, [this](int) {
        WriteEditParameter("Quantize", std::to_string(Tab0Combo[1]->currentData().toInt()), StyleConverterWindow.mToConvertBank);
        StyleEditorWindow.mLastPlayIndex = -1;
    });
    connect(Tab0Combo[2], qOverload<int>(&QComboBox::activated), this, [this](int) {
        WriteEditParameter("Shift", std::to_string(Tab0Combo[2]->currentData().toInt()), StyleConverterWindow.mToConvertBank);
        StyleEditorWindow.mLastPlayIndex = -1;
    });
    for (QLineEdit* box : {Tab0Para[0], Tab0Para[4], Tab0Para[5]})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { WriteParameterFromBox(box); });
    for (int i = 0; i < 8; ++i) {
        Tab1Para[static_cast<std::size_t>(i)] = new QLineEdit;
        Tab1Para[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Tab1Para_%1").arg(i));
        Tab1LbPara[static_cast<std::size_t>(i)] = row(page1, -1, "", i, Tab1Para[static_cast<std::size_t>(i)]);
        QLineEdit* box = Tab1Para[static_cast<std::size_t>(i)];
        connect(box, &QLineEdit::editingFinished, this, [this, box] { WriteParameterFromBox(box); });
    }
    for (int i = 0; i < 3; ++i) {
        Tab1Check[static_cast<std::size_t>(i)] = new QCheckBox(page1);
        Tab1Check[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Tab1Check_%1").arg(i));
        Tab1Check[static_cast<std::size_t>(i)]->setGeometry(Px(60), Px(45 + 255 * 8), Px(1500), Px(255));
        Tab1Check[static_cast<std::size_t>(i)]->hide();
    }
    // The wrap key of the Technics and Kawai pages, below the maker's text boxes.
    Tab1Combo[0] = new QComboBox;
    Tab1Combo[0]->setObjectName(QStringLiteral("Tab1Combo_0"));
    for (const std::string& n : NoteNames) Tab1Combo[0]->addItem(Text(n));
    Tab1Combo[0]->setProperty("paraTag", QStringLiteral("Wrap Key"));
    Tab1LbWrap = row(page1, 12, "Wrap Key", 4, Tab1Combo[0]);
    // The Kawai accompaniment page: wrap key, turn, accompaniment mode and low limit.
    AccPage = new QWidget;
    ParaTab->addTab(AccPage, QStringLiteral("Acc"));
    const std::array<const char*, 3> accCaptions = {"WrapKey", "Turn", "Acc Mode"};
    const std::array<const char*, 3> accTags = {"Wrap Key", "Turn", "Acc Mode"};
    for (int r = 0; r < 3; ++r) {
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("Tab1Combo_%1").arg(1 + r));
        combo->setProperty("paraTag", QString::fromLatin1(accTags[static_cast<std::size_t>(r)]));
        row(AccPage, -1, accCaptions[static_cast<std::size_t>(r)], r, combo);
        Tab1Combo[static_cast<std::size_t>(1 + r)] = combo;
    }
    for (const std::string& n : NoteNames) Tab1Combo[1]->addItem(Text(n));
    for (const char* t : {"Low", "Mid", "High"}) Tab1Combo[2]->addItem(QString::fromLatin1(t));
    for (const char* t : {"chord cl", "chord op", "scale ch", "scale ph"}) Tab1Combo[3]->addItem(QString::fromLatin1(t));
    // The SFF channel page.
    auto* page2 = new QWidget;
    ParaTab->addTab(page2, QStringLiteral("Sff"));
    const std::array<const char*, 6> sffTags = {"Root Key", "Chord", "NTR", "NTT", "Hi Key", "RTR"};
    for (int r = 0; r < 6; ++r) {
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("Tab1Combo_%1").arg(8 + r));
        combo->setProperty("paraTag", QString::fromLatin1(sffTags[static_cast<std::size_t>(r)]));
        sffRowLabels_[static_cast<std::size_t>(r)] = row(page2, -1, sffTags[static_cast<std::size_t>(r)], r, combo);
        Tab1Combo[static_cast<std::size_t>(8 + r)] = combo;
    }
    for (int k : {8, 12})
        for (const std::string& n : NoteNames) Tab1Combo[static_cast<std::size_t>(k)]->addItem(Text(n));
    for (const std::string& n : SffChordTypeNames) Tab1Combo[9]->addItem(Text(n));
    for (const char* t : {"Rt Trans", "Rt Fix"}) Tab1Combo[10]->addItem(QString::fromLatin1(t));
    for (const char* t : {"Bypass", "Melody", "Chord", "Bass", "Mel. Min", "Harm.Min"}) Tab1Combo[11]->addItem(QString::fromLatin1(t));
    for (const char* t : {"Stop", "PitchShift", "P.Sh > Rt", "Retrigger", "Retr > Rt"}) Tab1Combo[13]->addItem(QString::fromLatin1(t));
    for (QComboBox* combo : Tab1Combo) {
        if (combo == nullptr) continue;
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo](int index) {
            // Only a user's choice writes: the list index is the value of every one of them.
            WriteEditParameter(combo->property("paraTag").toString().toStdString(), std::to_string(index),
                               StyleConverterWindow.mToConvertBank);
            StyleEditorWindow.mLastPlayIndex = -1;
        });
    }
    // The bass flag of a TYROS channel, in the free line below NTT.
    Tab1Check[2]->setParent(page2);
    Tab1Check[2]->setText(Caption(kEditorChecks, 9, "Bass"));
    Tab1Check[2]->setProperty("paraTag", QStringLiteral("BassFlag"));
    Tab1Check[2]->hide();
    connect(Tab1Check[2], &QCheckBox::clicked, this, [this](bool on) {
        if (!model_.IsAnythingSelected()) return;
        // The flag travels as NTT 128 + on; the notes play the same, so the play file stays.
        WriteEditParameter("NTT", on ? "129" : "128", StyleConverterWindow.mToConvertBank);
    });
    Tab1Check[1]->setText(Caption(kEditorChecks, 8, "Maps"));
    connect(Tab1Check[1], &QCheckBox::clicked, this, [this](bool on) {
        if (DestinationModel == 33 && FrmXGMaps != nullptr) FrmXGMaps->setVisible(on && StyleEditLevel == 2);
        if (DestinationModel == 37 || DestinationModel == 38) {
            WriteEditParameter("Reverb", on ? "1" : "0", StyleConverterWindow.mToConvertBank);
            StyleEditorWindow.mLastPlayIndex = -1;
        }
    });
    // Technics: the digital effect; Kawai Z 1000: the chorus, kept in the same place.
    connect(Tab1Check[0], &QCheckBox::clicked, this, [this](bool on) {
        if (!model_.IsAnythingSelected()) return;
        WriteEditParameter("Dig. Effect", on ? "1" : "0", StyleConverterWindow.mToConvertBank);
        StyleEditorWindow.mLastPlayIndex = -1;
    });

    FrmPartSelect = Captioned(new QGroupBox(page_), 13, " Part Select");
    FrmPartSelect->setGeometry(Px(60), Px(5400), Px(2360), Px(1600));
    LbEdit = Captioned(new QLabel(FrmPartSelect), 14, " Edit");
    LbEdit->setObjectName(QStringLiteral("LbEdit"));
    LbEdit->setGeometry(Px(1800), Px(0), Px(500), Px(210));
    LbEdit->setFrameShape(QFrame::Box);
    LbEdit->setStyleSheet(QStringLiteral("QLabel { color: #0000FF; background: #E0E0E0; }"));
    LbEdit->setToolTip(Caption(kEditorCaptions, 16, "Edit the selected tracks in every part"));
    LbEdit->setCursor(Qt::PointingHandCursor);
    LbEdit->installEventFilter(this);

    FrmParts = new QGroupBox(Text(Program(176).empty() ? "Style Parts" : Program(176)), page_);
    FrmParts->setGeometry(Px(2500), Px(30), Px(8300), Px(6900));
    ctlLinkPatterns = new QCheckBox(Caption(kEditorChecks, 0, "Link Patterns"), FrmParts);
    ctlLinkPatterns->setObjectName(QStringLiteral("ctlLinkPatterns"));
    ctlLinkPatterns->setGeometry(Px(2370), Px(0), Px(2800), Px(255));
    connect(ctlLinkPatterns, &QCheckBox::toggled, this, [this](bool on) {
        // Every change of the box's value, by the user or by the set-up, stores the option.
        LinkPatternsOption = on ? -1 : 0;
        SaveSetting("Options", "LinkPatterns", on ? "True" : "False");
        // The user's tick links the next selection at once (the set-up sets the model itself).
        if (ctlLinkPatterns->isVisible()) model_.linkPatterns = on;
        DeselectAll();
    });

    FrmAction = new QFrame(page_);
    FrmAction->setGeometry(Px(2500), Px(7000), Px(7300), Px(405));
    for (int i = 0; i < 3; ++i) {
        Action[static_cast<std::size_t>(i)] = new QRadioButton(FrmAction);
        Action[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("Action_%1").arg(i));
        Action[static_cast<std::size_t>(i)]->setGeometry(Px(150 + 1100 * i), Px(90), Px(1050), Px(255));
        connect(Action[static_cast<std::size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !building_) Action_Click(i);
        });
    }
    Action[0]->setText(QStringLiteral("Copy"));
    Action[1]->setText(QStringLiteral("Swap"));
    btDelete = new QPushButton(QStringLiteral("Delete"), FrmAction);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btDelete->setGeometry(Px(2670), Px(60), Px(1000), Px(300));
    btDelete->setEnabled(false);
    connect(btDelete, &QPushButton::clicked, this, [this] { btDelete_Click(); });
    LbInfo = new QLabel(FrmAction);
    LbInfo->setObjectName(QStringLiteral("LbInfo"));
    LbInfo->setGeometry(Px(3800), Px(90), Px(3400), Px(255));
    LbInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    btExit = new QPushButton(QStringLiteral("Exit"), page_);
    btExit->setObjectName(QStringLiteral("btExit"));
    btExit->setGeometry(Px(9810), Px(7050), Px(1005), Px(345));
    connect(btExit, &QPushButton::clicked, this, [this] {
        EndDrag();
        // Closing rebuilds nothing on the stack of this handler: it runs queued.
        QTimer::singleShot(0, this, [this] {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
            else close();
        });
    });

    FrmXGMaps = Captioned(new QGroupBox(FrmParts), 18, "Chord Map / Key Map");
    FrmXGMaps->setObjectName(QStringLiteral("FrmXGMaps"));
    FrmXGMaps->hide();
    FrmXGMaps->setGeometry(Px(120), Px(5160), Px(8220), Px(1425));
    const std::array<const char*, 3> groupCaptions = {"Major ", "Minor", "7th"};
    for (int g = 0; g < 3; ++g) {
        auto* box = Captioned(new QCheckBox(FrmXGMaps), 19 + g, groupCaptions[static_cast<std::size_t>(g)]);
        box->setObjectName(QStringLiteral("ctlGroup_%1").arg(g));
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        box->setGeometry(Px(60 + 1100 * g), Px(1180), Px(1000), Px(225));
        connect(box, &QCheckBox::clicked, this, [this, box, g] {
            // Grey counts as no choice; ticked or not sets the group's bits of the track shown.
            if (box->checkState() == Qt::PartiallyChecked) return;
            const PatternAddress a = DecodePattern(model_.Shape(), shownTrackIndex_);
            if (shownTrackIndex_ < 0 || !EditTrackTable.Contains(a.stylePart, a.slot)) return;
            EditTrackRecord& r = EditTrackTable(a.stylePart, a.slot);
            const ChordGroupMask mask = ChordGroupMaskOf(g);
            const bool on = box->checkState() == Qt::Checked;
            r.ChordMuteLow = on ? (r.ChordMuteLow | mask.low) : (r.ChordMuteLow & ~mask.low);
            r.ChordMuteHigh = static_cast<std::int16_t>(on ? (r.ChordMuteHigh | mask.high) : (r.ChordMuteHigh & ~mask.high));
            UpdateEditParameters(shownTrackIndex_);
            std::array<bool, 35> chords{};
            std::array<bool, 12> keys{};
            for (std::size_t i = 0; i < 35; ++i) chords[i] = ctlChord[i]->isChecked();
            for (std::size_t k = 0; k < 12; ++k) keys[k] = ctlKey[k]->isChecked();
            WriteEditParameter("Maps", GetMapBits(chords, keys), StyleConverterWindow.mToConvertBank);
            StyleEditorWindow.mLastPlayIndex = -1;
        });
        ctlGroup[static_cast<std::size_t>(g)] = box;
    }
    for (int i = 0; i < 35; ++i) {
        auto* box = new QCheckBox(FrmXGMaps);
        box->setObjectName(QStringLiteral("ctlChord_%1").arg(i));
        if (static_cast<std::size_t>(i) < SffChordTypeNames.size()) box->setText(Text(SffChordTypeNames[static_cast<std::size_t>(i)]));
        box->setGeometry(Px((i / 5) * 920 + 60), Px(240 + (i % 5) * 210), Px(900), Px(210));
        ctlChord[static_cast<std::size_t>(i)] = box;
    }
    for (int k = 0; k < 12; ++k) {
        auto* box = new QCheckBox(Text(NoteNames[static_cast<std::size_t>(k)]), FrmXGMaps);
        box->setObjectName(QStringLiteral("ctlKey_%1").arg(k));
        box->setGeometry(Px(6600 + (k / 4) * 540), Px(240 + (k % 4) * 240), Px(540), Px(240));
        ctlKey[static_cast<std::size_t>(k)] = box;
    }
    const auto mapsChanged = [this] {
        std::array<bool, 35> chords{};
        std::array<bool, 12> keys{};
        for (std::size_t i = 0; i < 35; ++i) chords[i] = ctlChord[i]->isChecked();
        for (std::size_t k = 0; k < 12; ++k) keys[k] = ctlKey[k]->isChecked();
        WriteEditParameter("Maps", GetMapBits(chords, keys), StyleConverterWindow.mToConvertBank);
        StyleEditorWindow.mLastPlayIndex = -1;
    };
    for (QCheckBox* box : ctlChord)
        connect(box, &QCheckBox::clicked, this, [this, mapsChanged] {
            mapsChanged();
            for (QCheckBox* group : ctlGroup) group->setCheckState(Qt::PartiallyChecked);
        });
    for (QCheckBox* box : ctlKey) connect(box, &QCheckBox::clicked, this, mapsChanged);
}

void F_StyleEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (activated_) return;
    activated_ = true;
    CurrentPage = 4;
    KorgSlotModified = true;
    InitStyleEditor();
    OptCurrPart_Click(StyleEditorWindow.mCurrPart);
    // The module bar gives a new window its designed size once it shows: the window grows
    // to its grid afterwards.
    QTimer::singleShot(0, this, [this] { GrowToFit(); });
    // The module bar puts the window back in its place at every click, and the main window
    // may change size: the window keeps to the area after either.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->installEventFilter(this);
        if (frame->mdiArea() != nullptr) frame->mdiArea()->viewport()->installEventFilter(this);
    }
}

void F_StyleEditor::AdaptStyleEditorToLanguage() {
    const auto set = [](auto* control, int text) {
        const std::string t = Program(text);
        if (control != nullptr && !t.empty()) control->setText(Text(t));
    };
    set(btExit, 104);
    set(Action[0], 165);
    set(Action[1], 166);
    set(btDelete, 167);
    if (FrmParts != nullptr && !Program(176).empty()) FrmParts->setTitle(Text(Program(176)));
    for (QWidget* widget : page_->findChildren<QWidget*>()) CaptionAgain(widget);
    // The edit mark is as wide as its caption; the part list's box holds it (BuildPartList).
    if (LbEdit != nullptr)
        LbEdit->resize(std::max(Px(500), LbEdit->fontMetrics().horizontalAdvance(LbEdit->text()) + 8), EditMarkHeight(*LbEdit));
    if (ParaTab != nullptr) {
        ParaTab->setTabText(0, Caption(kEditorCaptions, 4, "Play"));
        ParaTab->setTabText(1, Caption(kEditorCaptions, 5, "Sound"));
        for (int k = 0; k < ParaTab->count(); ++k) FitRowCaptions(ParaTab->widget(k));
    }
    // Every part box's length caption, English where the language file gives none.
    if (StyleEditLevel == 1)
        for (QLabel* length : LbPartLen)
            if (length != nullptr) length->setText(Text(Program(115).empty() ? "Length" : Program(115)));
    setWindowTitle(Text(StyleEditorCaption(CleanName(CaptionStyleName()))));
    PlaceActionRow();
}

void F_StyleEditor::ChangeLanguage() {
    AdaptStyleEditorToLanguage();
    QTimer::singleShot(0, this, [this] {
        BuildGrid();
        ShowMarks();
    });
}

void F_StyleEditor::PlaceActionRow() {
    // The action buttons take the width their captions need in the current language; the
    // third one is a bare mark in front of the delete button. The info text keeps what
    // room is left up to the row's right end.
    const int gap = Px(50);
    int x = Px(150);
    for (QRadioButton* action : Action) {
        const int width = action->text().isEmpty() ? action->sizeHint().width() : std::max(Px(1050), action->sizeHint().width());
        action->setGeometry(x, action->y(), width, action->height());
        x += width + gap;
    }
    const int deleteWidth = std::max(Px(1000), btDelete->sizeHint().width());
    btDelete->setGeometry(std::max(Px(2670), x - gap + Px(20)), btDelete->y(), deleteWidth, btDelete->height());
    const int infoLeft = std::max(Px(3800), btDelete->geometry().right() + gap);
    const int infoRight = Px(7200);
    LbInfo->setGeometry(infoLeft, LbInfo->y(), std::max(0, infoRight - infoLeft), LbInfo->height());
}

void F_StyleEditor::ClearGrid() {
    for (PartFrame* f : FrmStylePart) delete f;
    FrmStylePart.clear();
    for (QLabel* l : LbTrackName) delete l;
    LbTrackName.clear();
    LbPattern.clear();
    btPlay.clear();
    LbPartLen.clear();
    ctlPartLen.clear();
    ctlPartName.clear();
    CmbKey.clear();
}

void F_StyleEditor::InitStyleEditor() {
    building_ = true;
    AdaptStyleEditorToLanguage();
    const std::uint8_t model = DestinationModel;
    const bool tracks = StyleEditLevel != 1;
    FrmPartSelect->setVisible(tracks);
    FrmTrackParas->setVisible(tracks);
    if (model == 33) partGroups_ = PartGroupsFor(model, SmallScreen != 0, MainParts[3], DestinationPartCount);
    // The link box: shown at track level for models above 5. A Technics destination links
    // always; its box is ticked without touching the stored option.
    ctlLinkPatterns->setVisible(tracks && model > 5);
    if (model <= 5) {
        const QSignalBlocker block(ctlLinkPatterns);
        ctlLinkPatterns->setChecked(true);
    } else {
        ctlLinkPatterns->setChecked(LinkPatternsOption != 0);
    }
    const std::string modelName = model < ModelNames.size() ? ModelNames[model] : std::string();
    if (modelName.find("Korg") != std::string::npos) ctlLinkPatterns->setText(Caption(kEditorChecks, 1, "Link Chord Variations"));
    else if (modelName.find("Yamaha") != std::string::npos) ctlLinkPatterns->setText(Caption(kEditorChecks, 2, "Link tracks of same type"));
    else ctlLinkPatterns->setText(Caption(kEditorChecks, 3, "Link Maj - Min - 7th"));
    // Kawai styles link major and minor on the intro and ending pages only.
    if (tracks && (model == 37 || model == 38)) {
        ctlLinkPatterns->setText(Caption(kEditorChecks, 4, "Link Major && Minor"));
        ctlLinkPatterns->setVisible(KawaiLinkBoxShown(model, StyleEditorWindow.mPartOffset));
    }
    ctlLinkPatterns->adjustSize();
    // The source bank box: Technics memory banks, the bank styles of a Korg bank.
    const bool korg = model >= 11 && model <= 13;
    const bool banks = (model >= 2 && model <= 5) || korg;
    CmbSrcBank->setVisible(banks);
    if (banks) {
        const QSignalBlocker block(CmbSrcBank);
        CmbSrcBank->clear();
        const std::vector<std::string> entries = SourceBankEntries(model, BankStyleCount, BankStyleNames, KorgDeviceName);
        for (std::size_t i = 0; i < entries.size(); ++i) CmbSrcBank->addItem(Text(entries[i]), static_cast<int>(i));
        const int selected = korg ? SelectedStyleIndex : StyleConverterWindow.mToConvertBank;
        CmbSrcBank->setCurrentIndex(std::clamp<int>(selected, 0, CmbSrcBank->count() - 1));
        // A Korg style is chosen from the bank read last; before a bank was read the panel
        // lists no styles and the box only shows where the style will go.
        const F_StyleControl* panel = StylePanel();
        const bool choosable = !korg || (panel != nullptr && panel->CmbStyleSelect->count() > 0);
        CmbSrcBank->setEnabled(choosable);
        CmbSrcBank->setToolTip(choosable ? QString() : Caption(kEditorCaptions, 17, "Load a Korg bank to choose among its styles"));
        // Wide enough for the longest style name of the bank.
        CmbSrcBank->resize(std::max(Px(2200), CmbSrcBank->sizeHint().width()), CmbSrcBank->height());
    }
    // The grid stands right of the left column, which a long style name may widen.
    const int columnRight = std::max(FrmTrackParas->geometry().right(), banks ? CmbSrcBank->geometry().right() : 0);
    FrmParts->move(std::max(Px(2500), columnRight + Px(90)), FrmParts->y());
    // The left column moves up where no bank box stands, and to the top for SFF styles.
    const int levelTop = banks ? 840 : model == 33 ? 60 : 480;
    LbStyleEditor->setVisible(model != 33);
    FrmLevel->move(FrmLevel->x(), Px(levelTop));
    FrmTrackParas->move(FrmTrackParas->x(), Px(levelTop + 810));
    FrmPartSelect->move(FrmPartSelect->x(), FrmTrackParas->geometry().bottom() + Px(90));
    const int level = tracks ? 2 : 1;
    const int action = std::min<int>(EditActionPerLevel[static_cast<std::size_t>(level)], 2);
    Action[static_cast<std::size_t>(action)]->setChecked(true);
    OptLevel[static_cast<std::size_t>(level - 1)]->setChecked(true);
    btDelete->setEnabled(action == 2);
    if (tracks) {
        const TrackPage page = TrackPageFor(model, ChordGroups, TracksPerChord, StyleEditorWindow.mPartOffset, SmallScreen != 0);
        shownParts_ = std::min(page.shownParts, std::max(1, DestinationPartCount - static_cast<int>(StyleEditorWindow.mPartOffset)));
    }
    EditorShape shape = CurrentEditorShape(shownParts_);
    model_.SetShape(shape);
    model_.SetPartGroups(partGroups_);
    model_.linkPatterns = ctlLinkPatterns->isVisible() ? ctlLinkPatterns->isChecked() : (model <= 5);
    model_.currentPart = StyleEditorWindow.mCurrPart;
    BuildGrid();
    if (tracks) BuildPartList();
    FrmXGMaps->setVisible(false);
    Tab1Check[1]->setVisible(model == 33 || model == 37);
    const bool technics = model <= 5;
    const bool kawai = model == 37 || model == 38;
    Tab1Combo[0]->setVisible(technics);
    Tab1LbWrap->setVisible(technics);
    // A tab is shown or hidden only when that changes: on a hidden tab bar a call that changes
    // nothing drops the bar's pending relayout, and the tabs would keep their old places.
    const auto showTab = [this](QWidget* page, bool on) {
        const int index = ParaTab->indexOf(page);
        if (ParaTab->isTabVisible(index) != on) ParaTab->setTabVisible(index, on);
    };
    showTab(AccPage, kawai);
    showTab(Tab1Combo[8]->parentWidget(), model == 33);
    // The check boxes of the maker page: Technics digital effect; Kawai Z 1000 chorus and reverb.
    Tab1Check[0]->setText(technics ? Caption(kEditorChecks, 5, "Dig. Effect") : Caption(kEditorChecks, 6, "Chorus"));
    Tab1Check[0]->setGeometry(Tab1Check[0]->x(), Tab1LbWrap->y() + Px(300), Tab1Check[0]->width(), Tab1Check[0]->height());
    Tab1Check[0]->setVisible(technics || model == 37);
    if (model == 37) {
        Tab1Check[1]->setText(Caption(kEditorChecks, 7, "Reverb"));
        Tab1Check[1]->setGeometry(Tab1Check[1]->x(), Tab1Check[0]->y() + Px(300), Tab1Check[1]->width(), Tab1Check[1]->height());
    } else if (model == 33) {
        Tab1Check[1]->setText(Caption(kEditorChecks, 8, "Maps"));
        Tab1Check[1]->setGeometry(Tab1Check[1]->x(), Px(45 + 255 * 8), Tab1Check[1]->width(), Tab1Check[1]->height());
    }
    // The SFF channel rows: a TYROS leaves a free line below NTT for its bass flag.
    const bool tyros = model == 33 && SffDeviceModel == "TYROS";
    for (int r = 0; r < 6; ++r) {
        const int line = r + (tyros && r >= 4 ? 1 : 0);
        sffRowLabels_[static_cast<std::size_t>(r)]->move(sffRowLabels_[static_cast<std::size_t>(r)]->x(), Px(60 + 255 * line));
        QComboBox* combo = Tab1Combo[static_cast<std::size_t>(8 + r)];
        combo->move(combo->x(), Px(45 + 255 * line));
    }
    Tab1Check[2]->setGeometry(Px(435), Tab1Combo[11]->y() + Px(255), Px(1500), Px(255));
    Tab1Check[2]->setVisible(tyros);
    // The Kawai low limit stands on the accompaniment page; elsewhere box 4 is a row of the
    // maker page.
    QWidget* loLimitPage = kawai ? AccPage : Tab1Para[0]->parentWidget();
    if (Tab1Para[4]->parentWidget() != loLimitPage) {
        Tab1Para[4]->setParent(loLimitPage);
        Tab1LbPara[4]->setParent(loLimitPage);
    }
    Tab1LbPara[4]->move(Tab1LbPara[4]->x(), Px(60 + 255 * (kawai ? 3 : 4)));
    Tab1Para[4]->move(Tab1Para[4]->x(), Px(45 + 255 * (kawai ? 3 : 4)));
    for (QLineEdit* box : {Tab0Para[4], Tab0Para[5]}) box->setEnabled(model == 33);
    std::vector<EditorLevelBox> boxes = EditorLevelBoxes(model);
    if (kawai) {
        boxes.resize(4, EditorLevelBox{"", ""});
        boxes.push_back({"Lo Limit", "Lo Limit"});
    }
    for (std::size_t i = 0; i < Tab1Para.size(); ++i) {
        const bool used = i < boxes.size() && boxes[i].tag[0] != '\0';
        Tab1Para[i]->setVisible(used);
        Tab1LbPara[i]->setVisible(used);
        if (used) {
            Tab1LbPara[i]->setText(QString::fromLatin1(boxes[i].caption));
            Tab1Para[i]->setProperty("paraTag", QString::fromLatin1(boxes[i].tag));
        }
    }
    for (int k = 0; k < ParaTab->count(); ++k) FitRowCaptions(ParaTab->widget(k));
    building_ = false;
    ShowMarks();
    EnableParaBoxes(model_.IsAnythingSelected());
}

void F_StyleEditor::EnableParaBoxes(bool on) {
    for (QLineEdit* box : Tab0Para)
        if (box != nullptr) box->setEnabled(on && (box != Tab0Para[4] && box != Tab0Para[5] ? true : DestinationModel == 33));
    for (QComboBox* box : Tab0Combo) box->setEnabled(on);
    for (QComboBox* box : Tab1Combo)
        if (box != nullptr) box->setEnabled(on);
    for (QLineEdit* box : Tab1Para) box->setEnabled(on);
    for (QCheckBox* box : Tab1Check) box->setEnabled(on || (box == Tab1Check[1] && DestinationModel == 33));
    LbTrackSound->setEnabled(on);
}

void F_StyleEditor::BuildGrid() {
    ClearGrid();
    const EditorShape& s = model_.Shape();
    const int cg = s.chordGroups;
    const bool ss = SmallScreen != 0;
    const bool technics = s.model <= 5;
    // The frames stand below the link box at the top of the grid frame.
    const int gridTop = Px(90);
    int maxBottom = 0, maxRight = 0;
    std::vector<std::pair<QGroupBox*, int>> titled;   // the part frames and their style parts
    const auto frameStyle = [](const std::string& caption) {
        return QStringLiteral("QGroupBox { background: %1; } QGroupBox::title { color: blue; }")
            .arg(ColourName(GetStylePartColor(caption)));
    };
    // Technics parts carry a name, kept in the style's parameter table; the field stands at
    // the top of the part's frame at both levels.
    const auto addPartName = [this](PartFrame* frame, int column, int stylePart, int frameWidth) {
        auto* name = new QLineEdit(frame);
        name->setObjectName(QStringLiteral("ctlPartName_%1").arg(column));
        name->setGeometry(Px(90), Px(210), Px(frameWidth - 210), Px(240));
        name->setFrame(false);
        name->setAlignment(Qt::AlignCenter);
        name->setText(Text(ReadParaTableText(static_cast<std::uint8_t>(stylePart), 64, StyleNameLength)).trimmed());
        // Space and 0 typed into the name stop a playing pattern as well.
        name->installEventFilter(this);
        connect(name, &QLineEdit::editingFinished, this, [name, stylePart] {
            WriteParaTableText(ToWindows1252(name->text()), static_cast<std::uint8_t>(stylePart), 64, StyleNameLength);
        });
        ctlPartName.push_back(name);
    };
    if (s.level == 1) {
        const std::vector<PartFramePlace> places = Level1Layout(s, ss);
        LbPattern.assign(static_cast<std::size_t>(s.partCount * cg), nullptr);
        btPlay.assign(static_cast<std::size_t>(s.partCount * cg), nullptr);
        const int rowH = Px(ss ? 240 : 255);
        for (int i = 0; i < s.partCount; ++i) {
            const PartFramePlace& place = places[static_cast<std::size_t>(i)];
            const int stylePart = s.StylePart(i);
            auto* frame = new PartFrame(this, i, FrmParts);
            const std::string caption = GetDestinationPartName(s.model, static_cast<std::uint8_t>(stylePart), false);
            frame->setGeometry(Px(place.frame.left), gridTop + Px(place.frame.top), Px(place.frame.width), Px(place.frame.height));
            titled.emplace_back(frame, stylePart);
            frame->setStyleSheet(frameStyle(caption));
            frame->setEnabled(model_.FrameHasData(i) || mDragging);
            FrmStylePart.push_back(frame);
            const int lenTop = technics ? 495 : 240;
            auto* lenCaption = new QLabel(Text(Program(115).empty() ? "Length" : Program(115)), frame);
            lenCaption->setGeometry(Px(120), Px(lenTop), Px(ss ? 900 : 1080), Px(225));
            LbPartLen.push_back(lenCaption);
            auto* len = new QLineEdit(frame);
            len->setObjectName(QStringLiteral("ctlPartLen_%1").arg(i));
            len->setGeometry(Px(ss ? 1050 : 1230), Px(lenTop - 15), Px(500), Px(255));
            len->setFrame(false);
            len->setAlignment(Qt::AlignCenter);
            len->setText(QString::number(StyleHeaders.Contains(stylePart, 0) ? StyleHeaders(stylePart, 0).LengthBars : 0));
            connect(len, &QLineEdit::editingFinished, this, [this, i] { ctlPartLen_Validate(i); });
            ctlPartLen.push_back(len);
            if (technics) addPartName(frame, i, stylePart, place.frame.width);
            const int labelW = ss ? 1140 : 1500;
            for (int g = 0; g < place.shownRows && g < cg; ++g) {
                const int index = i * cg + g;
                auto* label = new PatternLabel(this, index, frame);
                label->setText(Text(GetChordTypeCaption(s.model, static_cast<std::uint8_t>(g))));
                const int ly = Px(Level1LabelTop(s, g, ss));
                label->setGeometry(Px(90), ly, Px(labelW), rowH - 2);
                const bool data = model_.LabelHasData(index);
                label->setEnabled(data || mDragging);
                label->setFrameShape(data ? QFrame::Box : QFrame::NoFrame);
                LbPattern[static_cast<std::size_t>(index)] = label;
                auto* play = new QPushButton(kIdleGlyph, frame);
                play->setObjectName(QStringLiteral("btPlay_%1").arg(index));
                play->setGeometry(Px(90 + labelW + 30), ly, Px(300), rowH - 2);
                play->setEnabled(data);
                connect(play, &QPushButton::pressed, this, [this, index] { btPlay_MouseDown(index); });
                btPlay[static_cast<std::size_t>(index)] = play;
            }
            frame->setVisible(place.visible);
            if (!place.visible) continue;
            maxBottom = std::max(maxBottom, frame->geometry().bottom());
            maxRight = std::max(maxRight, frame->geometry().right());
        }
    } else {
        const int b = s.LabelsPerColumn();
        const TrackPage page = TrackPageFor(s.model, cg, s.tracksPerChord, s.partOffset, ss);
        const std::vector<TrackColumnPlace> columns = Level2Layout(s, page.rows, ss);
        // The track names stand in a narrow column left of the part columns.
        const int namesW = Px(kTrackNameWidth);
        LbPattern.assign(static_cast<std::size_t>(s.shownParts * b), nullptr);
        btPlay.assign(static_cast<std::size_t>(100 + s.shownParts * cg + 3), nullptr);
        for (int i = 0; i < s.shownParts && i < static_cast<int>(columns.size()); ++i) {
            const int partInBank = s.partOffset + i;
            if (partInBank >= s.partCount) break;
            const TrackColumnPlace& column = columns[static_cast<std::size_t>(i)];
            const int stylePart = s.StylePart(partInBank);
            auto* frame = new PartFrame(this, i, FrmParts);
            const std::string caption = GetDestinationPartName(s.model, static_cast<std::uint8_t>(stylePart), false);
            frame->setStyleSheet(frameStyle(caption));
            frame->setGeometry(namesW + Px(column.frame.left), gridTop + Px(column.frame.top), Px(column.frame.width),
                               Px(column.frame.height));
            titled.emplace_back(frame, stylePart);
            if (technics) addPartName(frame, i, stylePart, column.frame.width);
            const int headings = s.model == 33 ? 3 : 1;
            for (int g = 0; g < column.groups; ++g) {
                for (int a = 0; a < headings; ++a) {
                    const GridRect h = Level2Heading(s, g, a, column.tracksPerGroup, ss);
                    auto* heading = new QLabel(frame);
                    heading->setObjectName(QStringLiteral("LbPartLen_%1").arg(i * cg + g + a));
                    // The heading's text starts right of its play button; an SFF heading
                    // reaches to the key box beside the second and third.
                    const int headingLeft = std::max(h.left, h.left - (s.model == 33 ? 330 : 210) + 255 + 30);
                    const int headingWidth = s.model == 33 ? h.left + kSffKeyBoxLeft - 30 - headingLeft : h.width;
                    heading->setGeometry(Px(headingLeft), Px(h.top), Px(headingWidth), Px(h.height));
                    SetFittingText(heading, Text(GetChordTypeCaption(s.model, static_cast<std::uint8_t>(g + a))));
                    heading->setStyleSheet(QStringLiteral("QLabel { color: #8040FF; }"));
                    heading->setEnabled(ChordGroupHasData(StyleData, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(stylePart)));
                    LbPartLen.push_back(heading);
                    const int playIndex = 100 + i * cg + g + a;
                    auto* groupPlay = new QPushButton(kIdleGlyph, frame);
                    groupPlay->setObjectName(QStringLiteral("btPlay_%1").arg(playIndex));
                    groupPlay->setGeometry(Px(h.left - (s.model == 33 ? 330 : 210)), Px(h.top), Px(255), Px(225));
                    groupPlay->setEnabled(heading->isEnabled());
                    connect(groupPlay, &QPushButton::pressed, this, [this, playIndex] { btPlay_MouseDown(playIndex); });
                    if (a < cg && static_cast<std::size_t>(playIndex) < btPlay.size())
                        btPlay[static_cast<std::size_t>(playIndex)] = groupPlay;
                    if (s.model == 33 && g == 0 && a == 0) {
                        // The key the chord-group buttons play the part in.
                        // It stands above the key box, from the end of the first heading's
                        // text to the box's right edge.
                        auto* keyLabel = new QLabel(frame);
                        keyLabel->setObjectName(QStringLiteral("LbKey_%1").arg(i));
                        const int textEnd = heading->x() + heading->fontMetrics().horizontalAdvance(heading->text());
                        const int keyRight = Px(h.left + kSffKeyBoxLeft + kSffKeyBoxWidth);
                        const int keyLeft = std::min(textEnd + Px(60), Px(h.left + kSffKeyBoxLeft));
                        heading->resize(textEnd - heading->x(), heading->height());
                        keyLabel->setGeometry(keyLeft, Px(h.top), keyRight - keyLeft, Px(240));
                        keyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                        SetFittingText(keyLabel, Caption(kEditorCaptions, 15, "Key"));
                        auto* key = new QComboBox(frame);
                        key->setObjectName(QStringLiteral("CmbKey_%1").arg(i));
                        for (const char* name : kKeyNames) key->addItem(QString::fromLatin1(name));
                        key->setCurrentIndex(std::clamp<int>(PlayKey, 0, 11));
                        key->setGeometry(Px(h.left + kSffKeyBoxLeft), Px(h.top + 240), Px(kSffKeyBoxWidth), Px(285));
                        connect(key, qOverload<int>(&QComboBox::activated), this, [this](int index) { CmbKey_Click(index); });
                        key->installEventFilter(this);
                        CmbKey.push_back(key);
                    }
                }
                for (int t = 0; t < column.tracksPerGroup; ++t) {
                    const int slot = s.model == 33 ? t : g * s.tracksPerChord + t;
                    if (slot >= b) break;
                    const int index = i * b + slot;
                    auto* label = new PatternLabel(this, index, frame);
                    const bool data = model_.LabelHasData(index);
                    QString text;
                    QString tip;
                    const std::string line = SoundLineOf(stylePart, slot);
                    if (data && !line.empty()) {
                        text = Text(SoundLineName(line));
                        std::string number = SoundLineNumberField(line);
                        for (std::size_t at = number.find("255"); at != std::string::npos; at = number.find("255", at + 3)) number.replace(at, 3, "000");
                        // The column is narrow: the tool tip names the whole sound.
                        tip = Text(number) + QLatin1Char(' ') + Text(SoundLineName(line)).trimmed();
                        if (s.model == 33 && EditTrackTable.Contains(stylePart, slot))
                            text = QString::fromLatin1(SffChannelCode(EditTrackTable(stylePart, slot).DestChannel).c_str()) + QLatin1Char(' ') + text;
                    } else if (data && SoundIsUnlisted(stylePart, slot)) {
                        text = QStringLiteral("? ") + UnlistedSoundNumbers(stylePart, slot);
                        tip = UnlistedSoundNumbers(stylePart, slot) + QLatin1Char(' ') + QString::fromLatin1(kSoundNotListed);
                        if (s.model == 33)
                            text = QString::fromLatin1(SffChannelCode(EditTrackTable(stylePart, slot).DestChannel).c_str()) + QLatin1Char(' ') + text;
                    } else {
                        text = Text(GetTrackName(s.model, static_cast<std::uint8_t>(s.model == 33 ? (slot & 7) : t)));
                    }
                    label->setText(text);
                    label->setToolTip(tip);
                    const GridRect r = Level2Label(s, g, t, column.tracksPerGroup, data, ss);
                    label->setGeometry(Px(r.left), Px(r.top), Px(r.width), Px(r.height) - 2);
                    label->setEnabled(data || mDragging);
                    label->setFrameShape(data ? QFrame::Box : QFrame::NoFrame);
                    label->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                                             .arg(ColourName(GetStyleTrackColor(GetTrackName(s.model, static_cast<std::uint8_t>(t))))));
                    LbPattern[static_cast<std::size_t>(index)] = label;
                    auto* play = new QPushButton(kIdleGlyph, frame);
                    play->setObjectName(QStringLiteral("btPlay_%1").arg(index));
                    const GridRect at = Level2Label(s, g, t, column.tracksPerGroup, true, ss);
                    play->setGeometry(Px(at.Right() + 30), Px(at.top), Px(270), Px(at.height) - 2);
                    play->setEnabled(data);
                    connect(play, &QPushButton::pressed, this, [this, index] { btPlay_MouseDown(index); });
                    if (static_cast<std::size_t>(index) < btPlay.size()) btPlay[static_cast<std::size_t>(index)] = play;
                }
            }
            frame->show();
            FrmStylePart.push_back(frame);
            maxBottom = std::max(maxBottom, frame->geometry().bottom());
            maxRight = std::max(maxRight, frame->geometry().right());
        }
        // The names of the track rows, level with the labels of the first column.
        if (!columns.empty()) {
            for (const TrackNameLabel& n : TrackNameColumn(s, columns[0].lines, ss)) {
                auto* name = new QLabel(Text(n.caption), FrmParts);
                name->setObjectName(QStringLiteral("LbTrackName_%1").arg(n.element));
                QFont f = name->font();
                f.setPointSize(n.fontSize);
                name->setFont(f);
                name->setGeometry(Px(60), gridTop + Px(columns[0].frame.top + n.top - 30), namesW - Px(60), Px(225));
                name->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(ColourName(GetStyleTrackColor(n.caption))));
                name->show();
                LbTrackName.push_back(name);
            }
        }
    }
    SetPartTitles(titled, s.model);
    // The grid grows its frame so that every part shows; the window follows (GrowToFit).
    FrmParts->resize(std::max(Px(kGridMinWidth), maxRight + Px(120)), std::max(Px(kGridMinHeight), maxBottom + Px(120)));
    FrmAction->move(FrmParts->x(), FrmParts->geometry().bottom() + Px(60));
    btExit->move(FrmParts->geometry().right() - btExit->width(), FrmAction->y());
    GrowToFit();
}

void F_StyleEditor::GrowToFit() {
    int right = 0, bottom = 0;
    for (QWidget* w : {static_cast<QWidget*>(FrmParts), static_cast<QWidget*>(FrmAction), static_cast<QWidget*>(btExit),
                       static_cast<QWidget*>(FrmTrackParas), static_cast<QWidget*>(FrmPartSelect)}) {
        if (w->isHidden()) continue;
        right = std::max(right, w->geometry().right());
        bottom = std::max(bottom, w->geometry().bottom());
    }
    const QSize page(std::max(page_->width(), right + Px(120)), std::max(page_->height(), bottom + Px(120)));
    page_->resize(page);
    // The window shows the whole page where there is room for it, and scrolls beyond.
    QSize room(1024, 768);
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame != nullptr && frame->mdiArea() != nullptr) {
        const QSize area = frame->mdiArea()->viewport()->size();
        const QSize decoration = frame->size() - size();
        if (area.width() > 200 && area.height() > 200) room = area - decoration;
    }
    const PixelSize fit = EditorWindowSize({page.width(), page.height()}, {room.width(), room.height()},
                                           style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const QSize wanted(fit.width, fit.height);
    const QSize before = size();
    if (wanted != before) {
        resize(wanted);
        // The frame around the window changes by as much as the window did.
        if (frame != nullptr) frame->resize(frame->size() + (size() - before));
    }
    KeepInsideArea();
}

void F_StyleEditor::KeepInsideArea() {
    // The frame stands where it was put, unless its right or bottom edge, close box
    // included, would pass the area's: then it moves back in as far as needed.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame == nullptr || frame->mdiArea() == nullptr || frame->isMaximized() || frame->isMinimized()) return;
    const QSize area = frame->mdiArea()->viewport()->size();
    if (area.width() <= 200 || area.height() <= 200) return;
    const QPoint at(std::max(0, std::min(frame->x(), area.width() - frame->width())),
                    std::max(0, std::min(frame->y(), area.height() - frame->height())));
    if (at != frame->pos()) frame->move(at);
}

void F_StyleEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (scroll_ != nullptr) scroll_->setGeometry(rect());
}

void F_StyleEditor::BuildPartList() {
    for (QLabel* l : LbStylePart) delete l;
    for (QRadioButton* b : OptCurrPart) delete b;
    for (QCheckBox* b : OptEditPart) delete b;
    LbStylePart.clear();
    OptCurrPart.clear();
    OptEditPart.clear();
    const int count = DestinationPartCount;
    const int bank = DestinationModel < 6 ? StyleConverterWindow.mToConvertBank : 0;
    // A row is as tall as its text needs, at least the designed 195 twips.
    const int rowH = std::max(Px(195), QFontMetrics(FrmPartSelect->font()).height());
    // The first row starts below the edit mark, which is as tall as its font needs.
    const int firstRow = std::max(Px(225), EditMarkHeight(*LbEdit) + Px(15));
    int rows = 0;
    for (int i = 0; i < count; ++i)
        if (PartListHasRow(DestinationModel, i)) ++rows;
    // The room below the last row gives way to the taller mark, so that the box keeps its
    // designed height where it can (the window then needs no scrolling for it).
    const int below = std::max(Px(60), Px(120) - (firstRow - Px(225)));
    FrmPartSelect->resize(FrmPartSelect->width(), firstRow + rows * rowH + below);
    FrmPartSelect->move(FrmPartSelect->x(), FrmTrackParas->geometry().bottom() + Px(90));
    const std::string modelName = DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string();
    const bool shortNames = PartListAbbreviates(modelName);
    std::vector<QString> captions;
    // The names stand whole: the name column widens for the longest, the Edit column moves
    // right with it and the grid keeps clear of the frame.
    const QFontMetrics nameMetrics(FrmPartSelect->font());
    int nameWidth = Px(1500);
    for (int i = 0; i < count; ++i) {
        std::string caption = GetDestinationPartName(DestinationModel, static_cast<std::uint8_t>(bank * count + i), shortNames);
        if (caption.find("Bank") != std::string::npos && caption.size() > 7) caption = TrimBlanks(caption.substr(7));
        captions.push_back(Text(caption));
        nameWidth = std::max(nameWidth, nameMetrics.horizontalAdvance(captions.back()) + Px(60));
    }
    const int editLeft = Px(400) + nameWidth;
    LbEdit->move(editLeft - Px(100), LbEdit->y());
    FrmPartSelect->resize(std::max({Px(2360), editLeft + Px(460), LbEdit->geometry().right() + 1 + Px(40)}), FrmPartSelect->height());
    if (FrmParts->x() < FrmPartSelect->geometry().right() + Px(90)) FrmParts->move(FrmPartSelect->geometry().right() + Px(90), FrmParts->y());
    int skipped = 0;
    for (int i = 0; i < count; ++i) {
        // A part without a row keeps hidden controls (on the row before), so that every part
        // has its elements.
        const bool hasRow = PartListHasRow(DestinationModel, i);
        if (!hasRow) ++skipped;
        const int rowTop = firstRow + rowH * std::max(0, i - skipped);
        const int part = bank * count + i;
        auto* label = new QLabel(captions[static_cast<std::size_t>(i)], FrmPartSelect);
        label->setObjectName(QStringLiteral("LbStylePart_%1").arg(i));
        label->setGeometry(Px(300), rowTop, nameWidth, rowH);
        label->setAutoFillBackground(true);
        // The colour follows the part's full name: the short one may have lost the word that
        // tells its kind ("A En1").
        const std::string fullName = GetDestinationPartName(DestinationModel, static_cast<std::uint8_t>(part), false);
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; }").arg(ColourName(GetStylePartColor(fullName))));
        label->setEnabled(StylePartHasData(static_cast<std::uint8_t>(part)));
        label->installEventFilter(this);
        label->setVisible(hasRow);
        LbStylePart.push_back(label);
        auto* current = new QRadioButton(FrmPartSelect);
        current->setObjectName(QStringLiteral("OptCurrPart_%1").arg(i));
        current->setGeometry(Px(30), rowTop, Px(260), rowH);
        current->setVisible(hasRow && (i == 0 || !SameGroup(partGroups_, i, i - 1)));
        current->setChecked(i == StyleEditorWindow.mCurrPart);
        connect(current, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !building_) QTimer::singleShot(0, this, [this, i] { OptCurrPart_Click(i); });
        });
        OptCurrPart.push_back(current);
        auto* edit = new QCheckBox(FrmPartSelect);
        edit->setObjectName(QStringLiteral("OptEditPart_%1").arg(i));
        edit->setGeometry(editLeft, rowTop, Px(300), rowH);
        edit->setAutoFillBackground(true);
        edit->setVisible(hasRow);
        edit->setEnabled(hasRow);
        // Only a user's click acts; the window sets the boxes from the selection quietly.
        connect(edit, &QCheckBox::clicked, this, [this, i](bool) { OptEditPart_Click(i); });
        OptEditPart.push_back(edit);
    }
    GrowToFit();
}

bool F_StyleEditor::eventFilter(QObject* watched, QEvent* event) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // A move the user drags is left alone; the checks run once the move is done.
        if (watched == frame && event->type() == QEvent::Move && QGuiApplication::mouseButtons() == Qt::NoButton)
            QTimer::singleShot(0, this, [this] { KeepInsideArea(); });
        if (frame->mdiArea() != nullptr && watched == frame->mdiArea()->viewport() && event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { GrowToFit(); });
    }
    if (event->type() == QEvent::KeyPress && IsPlaying && watched->objectName().startsWith(QLatin1String("ctlPartName"))) {
        // The window sees the key first: playback stops, and the name takes the character.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_0) {
            MidiStop();
            IsPlaying = false;
            SetPlayCaptions(-1);
        }
    }
    if (event->type() == QEvent::KeyPress && !CmbKey.empty()) {
        // A note letter typed into a key box chooses the key in every key box.
        const auto* press = static_cast<QKeyEvent*>(event);
        if (std::find(CmbKey.begin(), CmbKey.end(), watched) != CmbKey.end() && press->text().size() == 1) {
            const int key = KeyForTypedLetter(press->text().at(0).toLatin1(), PlayKey);
            if (key >= 0) {
                CmbKey[0]->setCurrentIndex(key);
                CmbKey_Click(key);
                return true;
            }
            return press->text().at(0).isLetter();   // other letters choose nothing
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == LbTrackSound) {
            LbTrackSound_Click();
            return true;
        }
        if (watched == LbEdit) {
            LbEdit_Click();
            return true;
        }
        for (std::size_t i = 0; i < LbStylePart.size(); ++i)
            if (watched == LbStylePart[i]) {
                // A part-list label makes the first part of its group current.
                const int first = FirstPartOfGroup(partGroups_, static_cast<int>(i));
                QTimer::singleShot(0, this, [this, first] { OptCurrPart_Click(first); });
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void F_StyleEditor::ShowMarks() {
    const EditorShape& s = model_.Shape();
    const bool roland = s.model >= 6 && s.model <= 10;
    const std::string modelName = s.model < ModelNames.size() ? ModelNames[s.model] : std::string();
    const bool small = modelName.find("Roland") != std::string::npos || modelName.find("Technics") != std::string::npos;
    (void)roland;
    for (PartFrame* frame : FrmStylePart) {
        const bool on = model_.IsSelected(GridKind::Frame, frame->Index());
        QFont f = frame->font();
        f.setBold(on);
        if (s.level == 1) f.setPointSize(on ? (small ? 7 : 10) : 8);
        frame->setFont(f);
        frame->setProperty("selected", on);
    }
    for (PatternLabel* label : LbPattern) {
        if (label == nullptr) continue;
        const bool on = model_.IsSelected(GridKind::Label, label->Index());
        QFont f = label->font();
        f.setBold(on);
        if (s.level == 1) {
            f.setPointSize(on ? 10 : 8);
            label->setStyleSheet(on ? QStringLiteral("QLabel { color: red; }") : QString());
        }
        const bool target = mDragging && label->Index() == mDropTarget;
        label->setAutoFillBackground(target);
        if (target) {
            QPalette p = label->palette();
            p.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
            label->setPalette(p);
        }
        label->setFont(f);
    }
    ShowEditBoxes();
}

void F_StyleEditor::ShowEditBoxes() {
    const std::vector<bool> ticks = model_.EditPartTicks();
    for (std::size_t i = 0; i < OptEditPart.size(); ++i) {
        const QSignalBlocker block(OptEditPart[i]);
        const bool on = i < ticks.size() && ticks[i];
        OptEditPart[i]->setChecked(on);
        // A ticked box is blue; an unticked one takes its part label's colour.
        const QColor back = on ? QColor(0, 0, 255)
                               : (i < LbStylePart.size() ? LbStylePart[i]->palette().color(QPalette::Window) : palette().color(QPalette::Window));
        QPalette p = OptEditPart[i]->palette();
        p.setColor(QPalette::Window, back);
        OptEditPart[i]->setPalette(p);
    }
}

void F_StyleEditor::OptEditPart_Click(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= OptEditPart.size()) return;
    const bool on = OptEditPart[static_cast<std::size_t>(index)]->isChecked();
    const StyleEditorModel::EditTick result =
        model_.TickEditPart(index, on, [](int channel) { return MarkSffChannelTracks(static_cast<std::uint8_t>(channel)); });
    if (result == StyleEditorModel::EditTick::Refused) {
        // The box goes back; the reason is told once until the current part changes.
        if (model_.IsAnythingSelected() && !mInternalChange && DestinationModel == 33)
            ShowMessage(64, Message(190), 0, 0);
        OptLevel[StyleEditLevel == 1 ? 0 : 1]->setFocus();
        mInternalChange = true;
    }
    if (!model_.IsAnythingSelected()) ClearTrackParas();
    ShowMarks();
}

void F_StyleEditor::LbEdit_Click() {
    // Every enabled Edit box is ticked: the selected tracks are edited in every part.
    for (std::size_t k = 0; k < OptEditPart.size(); ++k) {
        QCheckBox* box = OptEditPart[k];
        if (!box->isEnabled() || box->isChecked()) continue;
        if (model_.TickEditPart(static_cast<int>(k), true,
                                [](int channel) { return MarkSffChannelTracks(static_cast<std::uint8_t>(channel)); }) ==
            StyleEditorModel::EditTick::Refused)
            break;
    }
    ShowMarks();
}

void F_StyleEditor::PatternDraggedTo(const QPoint& globalPos) {
    if (!mDragging || StyleEditLevel == 1 || mDragKind != GridKind::Label) return;
    QWidget* hit = GridControlAt(globalPos);
    for (std::size_t i = 0; i < LbStylePart.size(); ++i)
        if (hit == LbStylePart[i]) LbStylePart_DragOver(static_cast<int>(i));
}

void F_StyleEditor::LbStylePart_DragOver(int index) {
    if (index < 0 || index >= DestinationPartCount || mSwitchPending) return;
    if (SameGroup(partGroups_, index, StyleEditorWindow.mPartOffset)) return;
    // The grid is rebuilt after the mouse handler of the dragged label has returned.
    mSwitchPending = true;
    QTimer::singleShot(0, this, [this, index] {
        mSwitchPending = false;
        if (!mDragging) return;
        mDragPartSwitch = true;
        OptCurrPart_Click(FirstPartOfGroup(partGroups_, index));
        mDragPartSwitch = false;
        mDragKind = GridKind::Label;
        for (PartFrame* frame : FrmStylePart) frame->setEnabled(true);
        for (PatternLabel* label : LbPattern)
            if (label != nullptr) label->setEnabled(true);
    });
}

void F_StyleEditor::CmbSrcBank_Click(int index) {
    if (index < 0) return;
    const std::uint8_t model = DestinationModel;
    if (model < 6) {
        if (index == StyleConverterWindow.mToConvertBank) return;
        StyleConverterWindow.mToConvertBank = static_cast<std::uint8_t>(index);
        StyleEditorWindow.mLastPlayIndex = -1;
        InitStyleEditor();
        ClearTrackParas();
        return;
    }
    if (model < 11 || model > 13 || index == SelectedStyleIndex) return;
    // Another bank style of the Korg bank: the style panel stores the slot left and reads
    // the chosen one into memory; the editor then shows it.
    EndDrag();
    if (F_StyleControl* panel = StylePanel(); panel != nullptr && index < panel->CmbStyleSelect->count()) {
        panel->CmbStyleSelect->setCurrentIndex(index);
        panel->CmbStyleSelectClick();
    }
    if (SelectedStyleIndex != index) {
        // The slot could not be read: the box shows the style still in memory.
        const QSignalBlocker block(CmbSrcBank);
        CmbSrcBank->setCurrentIndex(std::clamp<int>(SelectedStyleIndex, 0, CmbSrcBank->count() - 1));
        return;
    }
    setWindowTitle(Text(StyleEditorCaption(CleanName(BankStyleNames[static_cast<std::size_t>(index)]))));
    ClearTrackParas();
    StyleEditorWindow.mLastPlayIndex = -1;
    GetTrackParameters();
    InitStyleEditor();
}

void F_StyleEditor::DeselectAll() {
    model_.DeselectAll();
    ShowMarks();
    EnableParaBoxes(false);
}

void F_StyleEditor::EndDrag() {
    if (!mDragging && !mDragArmed) return;
    const bool wasDragging = mDragging;
    mDragging = false;
    mDragArmed = false;
    mDropTarget = -1;
    if (wasDragging) {
        for (PartFrame* frame : FrmStylePart) frame->setEnabled(model_.FrameHasData(frame->Index()));
        for (PatternLabel* label : LbPattern)
            if (label != nullptr) label->setEnabled(model_.LabelHasData(label->Index()));
        DeselectAll();
    }
}

void F_StyleEditor::ClearTrackParas() {
    LbTrackSound->clear();
    LbTrackSound->setToolTip(QString());
    LbTrackSound->setProperty("soundIndex", -1);
    for (QLineEdit* box : Tab0Para)
        if (box != nullptr) box->clear();
    for (QComboBox* box : Tab0Combo) box->setCurrentIndex(-1);
    for (QComboBox* box : Tab1Combo)
        if (box != nullptr) box->setCurrentIndex(-1);
    for (QLineEdit* box : Tab1Para) {
        box->clear();
        box->setProperty(kKeptAfterRefusal, QVariant());
    }
    for (QCheckBox* box : ctlChord) box->setChecked(false);
    for (QCheckBox* box : ctlKey) box->setChecked(false);
    // The group boxes go back to grey (no choice) and wait for the next track.
    for (QCheckBox* box : ctlGroup) {
        box->setCheckState(Qt::PartiallyChecked);
        box->setEnabled(false);
    }
    {
        const QSignalBlocker quiet(Tab1Check[2]);
        Tab1Check[2]->setChecked(false);
    }
    for (int p = 0; p < EditTrackTable.PartCount(); ++p)
        for (int s = 0; s < EditTrackTable.SlotCount(); ++s) EditTrackTable(p, s).Selected = false;
    model_.DeselectAll();
    ShowMarks();
    EnableParaBoxes(false);
    shownTrackIndex_ = -1;
}

void F_StyleEditor::UpdateEditParameters(int index) {
    const PatternAddress a = DecodePattern(model_.Shape(), index);
    if (!EditTrackTable.Contains(a.stylePart, a.slot)) return;
    shownTrackIndex_ = index;
    EnableParaBoxes(true);
    const EditTrackRecord& r = EditTrackTable(a.stylePart, a.slot);
    const std::string line = r.SoundIndex >= 0 && static_cast<std::size_t>(r.SoundIndex) < SoundList.size()
                                 ? SoundList[static_cast<std::size_t>(r.SoundIndex)]
                                 : std::string();
    if (!r.SoundFound) {
        LbTrackSound->setText(QString::fromLatin1(kSoundNotListed));
        LbTrackSound->setToolTip(UnlistedSoundNumbers(a.stylePart, a.slot));
        LbTrackSound->setProperty("soundIndex", -1);
    } else {
        LbTrackSound->setText(Text(SoundLineName(line)));
        LbTrackSound->setToolTip(Text(SoundLineNumberField(line)));
        LbTrackSound->setProperty("soundIndex", r.SoundIndex);
    }
    Tab0Para[0]->setText(QString::number(r.VelocityOffset));
    Tab0Combo[0]->setCurrentText(r.Octave > 0 ? QStringLiteral("+%1").arg(r.Octave) : QString::number(r.Octave));
    const int q = Tab0Combo[1]->findData(r.Quantise);
    Tab0Combo[1]->setCurrentIndex(q < 0 ? 0 : q);
    const int sh = Tab0Combo[2]->findData(r.Shift);
    Tab0Combo[2]->setCurrentIndex(sh < 0 ? 0 : sh);
    if (DestinationModel == 33) {
        Tab0Para[4]->setText(Text(NoteText(r.HiLimit)));
        Tab0Para[5]->setText(Text(NoteText(r.LoLimit)));
        for (int i = 0; i < 35; ++i) {
            const bool on = i < 24 ? ((static_cast<std::uint32_t>(r.ChordMuteLow) >> i) & 1u) != 0
                                   : ((static_cast<std::uint16_t>(r.ChordMuteHigh) >> (i - 24)) & 1u) != 0;
            ctlChord[static_cast<std::size_t>(i)]->setChecked(on);
        }
        for (int k = 0; k < 12; ++k) ctlKey[static_cast<std::size_t>(k)]->setChecked(((static_cast<std::uint16_t>(r.KeyMute) >> k) & 1u) != 0);
        for (QCheckBox* group : ctlGroup) group->setEnabled(true);
    }
    // A key byte from a file may lie outside the lists: the combo then shows nothing.
    const auto show = [](QComboBox* combo, int index) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    };
    show(Tab1Combo[0], r.WrapKey);
    show(Tab1Combo[1], r.WrapKey);
    show(Tab1Combo[2], r.Turn);
    show(Tab1Combo[3], r.AccMode);
    {
        const QSignalBlocker quiet0(Tab1Check[0]);
        const QSignalBlocker quiet1(Tab1Check[1]);
        const QSignalBlocker quiet2(Tab1Check[2]);
        if (DestinationModel == 33) Tab1Check[2]->setChecked((r.Ntt & 128) != 0);
        if (DestinationModel <= 5 || DestinationModel == 37) Tab1Check[0]->setChecked(r.Chorus > 0);
        if (DestinationModel == 37) Tab1Check[1]->setChecked(r.Reverb > 0);
    }
    if (DestinationModel == 33) {
        show(Tab1Combo[8], r.RootKey);
        show(Tab1Combo[9], r.SourceChord);
        show(Tab1Combo[10], r.Ntr);
        show(Tab1Combo[11], r.Ntt & 15);
        show(Tab1Combo[12], r.WrapKey);
        show(Tab1Combo[13], r.Rtr);
    }
    for (QLineEdit* box : Tab1Para) {
        if (!box->isVisibleTo(this) && box->property("paraTag").toString().isEmpty()) continue;
        const std::string tag = box->property("paraTag").toString().toStdString();
        box->setText(BoxText(r, tag));
        box->setProperty(kKeptAfterRefusal, QVariant());
    }
}

void F_StyleEditor::WriteParameterFromBox(QLineEdit* box) {
    if (box == nullptr || building_) return;
    const std::string tag = box->property("paraTag").toString().toStdString();
    if (tag.empty() || !model_.IsAnythingSelected()) return;
    // The value a refused text left in the box is the track's own: the box's losing the focus
    // afterwards writes nothing (a Roland expression would set the volume with it).
    const QString kept = box->property(kKeptAfterRefusal).toString();
    box->setProperty(kKeptAfterRefusal, QVariant());
    if (!kept.isNull() && !box->isModified() && box->text() == kept) return;
    std::string text = box->text().toStdString();
    long long value = -1;
    if (tag == "VeloOffset") {
        // A MegaVoice sound plays other noises at other velocities: the user is asked first.
        if (text != "0" && DestinationModel == 33 && MegaVoiceWarning != 0 && LbTrackSound->toolTip().endsWith(QStringLiteral("008"))) {
            const std::int16_t answer = ShowMessage(48,
                                                    "The selected track/s make/s use of a MegaVoice! ||"
                                                    "Do you really want to change the velocity values? You may get strange results!",
                                                    2, 4, std::string(), false, true);
            if (answer != 6) {
                box->setText(QStringLiteral("0"));
                return;
            }
        }
        const std::optional<double> v = ParseValueText("Numeric", text, -100, 100);
        value = v && *v != -1 ? static_cast<long long>(*v) : 0;
        box->setText(QString::number(value));
    } else if (tag == "HiLimit" || tag == "LoLimit" || tag == "Lo Limit") {
        const std::optional<double> v = ParseValueText("NoteNr", text);
        if (!v || *v < 0) return;
        value = static_cast<long long>(*v);
        box->setText(Text(NoteText(static_cast<int>(value))));
    } else {
        const std::optional<LevelBoxRange> range = EditorLevelBoxRange(DestinationModel, tag);
        if (!range) return;
        const std::optional<std::int16_t> level = ReadLevelBoxText(*range, text);
        if (!level) {
            RefuseLevelText(box, *range, box->text());
            return;
        }
        value = *level;
        box->setText(value == -1 ? QStringLiteral("--") : QString::number(value));
    }
    std::vector<PartSlot> sharedWith;
    WriteEditParameter(tag, std::to_string(value), StyleConverterWindow.mToConvertBank, &sharedWith);
    StyleEditorWindow.mLastPlayIndex = -1;
    // Tracks the user did not select took the level too, as the destination's file keeps it:
    // the user is told once for the edit, and only where they sound different now. Like a
    // refusal, the message waits until the box's handler has returned.
    const std::optional<TrackLevel> level = EditorParameterLevel(tag);
    if (sharedWith.empty() || !level) return;
    const std::string told = SharedLevelMessage(DestinationModel, *level, ToWindows1252(LevelBoxCaption(box)), sharedWith);
    QTimer::singleShot(0, this, [told] { ShowMessage(64, told, 0, 0); });
}

QString F_StyleEditor::LevelBoxCaption(const QLineEdit* box) const {
    for (std::size_t i = 0; i < Tab1Para.size(); ++i)
        if (Tab1Para[i] == box) return Tab1LbPara[i]->text();
    return box->property("paraTag").toString();
}

void F_StyleEditor::RefuseLevelText(QLineEdit* box, const LevelBoxRange& range, const QString& typed) {
    // The box shows the value of the track shown again; nothing was written.
    QString kept = QStringLiteral("--");
    if (shownTrackIndex_ >= 0) {
        const PatternAddress a = DecodePattern(model_.Shape(), shownTrackIndex_);
        if (EditTrackTable.Contains(a.stylePart, a.slot))
            kept = BoxText(EditTrackTable(a.stylePart, a.slot), box->property("paraTag").toString().toStdString());
    }
    box->setText(kept);
    box->setProperty(kKeptAfterRefusal, kept);
    const QString caption = LevelBoxCaption(box);
    const std::string text = FilledMessageText(kLevelTextRefused, {ToWindows1252(caption), "0", std::to_string(range.highest),
                                                                   ToWindows1252(typed.trimmed()), ToWindows1252(kept)});
    // The message waits until the box's handler has returned: the box may have lost the focus
    // to a button whose press is under way, and a modal box would take its release.
    if (refusalPending_) return;
    refusalPending_ = true;
    QTimer::singleShot(0, this, [this, text] {
        ShowMessage(48, text, 0, 0);
        refusalPending_ = false;
    });
}

void F_StyleEditor::LbTrackSound_Click() {
    if (LbTrackSound->text().isEmpty() || !model_.IsAnythingSelected()) return;
    PopupResult = static_cast<std::int16_t>(LbTrackSound->property("soundIndex").toInt());
    {
        F_SoundSelect dialog(this);
        dialog.exec();
    }
    if (PopupResult < 0 || static_cast<std::size_t>(PopupResult) >= SoundList.size()) return;
    // Rhythm tracks keep their kits: the device plays their channels as drum channels, so any
    // other sound would be lost in the saved file. The user is told, the other tracks take it.
    std::vector<EditTrackRecord*> kitOnly;
    int others = 0;
    for (int p = 0; p < EditTrackTable.PartCount(); ++p)
        for (int t = 0; t < EditTrackTable.SlotCount(); ++t) {
            EditTrackRecord& r = EditTrackTable(p, t);
            if (!r.Selected) continue;
            if (SoundFitsTrack(DestinationModel, r, PopupResult)) ++others;
            else kitOnly.push_back(&r);
        }
    if (!kitOnly.empty()) {
        ShowMessage(48,
                    "Rhythm tracks (channels 9 and 10) play drum kits only.||"
                    "They keep their kits; choose a sound of the groups \"Drum Kits\" for them.",
                    0, 0);
        if (others == 0) return;
        for (EditTrackRecord* r : kitOnly) r->Selected = false;
    }
    const std::string line = SoundList[static_cast<std::size_t>(PopupResult)];
    LbTrackSound->setText(Text(SoundLineName(line)));
    LbTrackSound->setToolTip(Text(SoundLineNumberField(line)));
    LbTrackSound->setProperty("soundIndex", static_cast<int>(PopupResult));
    WriteEditParameter("Sound", std::to_string(PopupResult), StyleConverterWindow.mToConvertBank);
    for (EditTrackRecord* r : kitOnly) r->Selected = true;
    StyleEditorWindow.mLastPlayIndex = -1;
    // The labels of the shown tracks name their new sound; the marks stay.
    QTimer::singleShot(0, this, [this] {
        BuildGrid();
        ShowMarks();
    });
}

void F_StyleEditor::OptLevel_Click(int index) {
    if (index + 1 == StyleEditLevel) return;
    DeselectAll();
    StyleEditLevel = static_cast<std::uint8_t>(index + 1);
    for (std::size_t k = 0; k < 16; ++k) PlayTrackMutes[k] = 0;
    InitStyleEditor();
}

void F_StyleEditor::Action_Click(int index) {
    const int level = StyleEditLevel == 1 ? 1 : 2;
    if (EditActionPerLevel[static_cast<std::size_t>(level)] == index) return;
    EditActionPerLevel[static_cast<std::size_t>(level)] = static_cast<std::uint8_t>(index);
    DeselectAll();
    model_.shiftDown = false;
    btDelete->setEnabled(index == 2);
}

void F_StyleEditor::OptCurrPart_Click(int index) {
    if (index < 0 || index >= DestinationPartCount) return;
    mInternalChange = false;
    const int first = FirstPartOfGroup(partGroups_, index);
    StyleEditorWindow.mCurrPart = static_cast<std::uint8_t>(index);
    if (first != StyleEditorWindow.mPartOffset || FrmStylePart.empty()) {
        StyleEditorWindow.mLastPlayIndex = 99;
        for (std::size_t k = 0; k < 16; ++k) PlayTrackMutes[k] = 0;
        StyleEditorWindow.mPartOffset = static_cast<std::uint8_t>(first);
        InitStyleEditor();
    }
    ClearTrackParas();
    if (static_cast<std::size_t>(index) < OptCurrPart.size()) {
        const QSignalBlocker block(OptCurrPart[static_cast<std::size_t>(index)]);
        OptCurrPart[static_cast<std::size_t>(index)]->setChecked(true);
    }
}

void F_StyleEditor::LbPattern_Click(int index) {
    if (StyleEditLevel == 1 && DestinationModel <= 5) return;
    mClickSelected = model_.SelectControl(GridKind::Label, index, true);
    if (StyleEditLevel != 1) {
        if (mClickSelected) UpdateEditParameters(index);
        if (!model_.IsAnythingSelected()) ClearTrackParas();
    }
    ShowMarks();
}

void F_StyleEditor::PatternPressed(int index, const QPoint& twipsPos, Qt::MouseButton button) {
    const int level = StyleEditLevel == 1 ? 1 : 2;
    const int action = EditActionPerLevel[static_cast<std::size_t>(level)];
    mDragArmed = false;
    mMenuPress = false;
    if (button == Qt::RightButton && DestinationModel == 33 && level == 2) {
        mMenuPress = true;
        TrackCategoryMenu(index);
        return;
    }
    if (level == 1 && action < 2 && DestinationModel > 5 && DestinationModel != 33) {
        mDragging = true;
        mDragKind = GridKind::Label;
        mDragSource = index;
        mDragSourceOffset = StyleEditorWindow.mPartOffset;
        mDropTarget = -1;
        for (PatternLabel* label : LbPattern)
            if (label != nullptr) label->setEnabled(true);
        mClickSelected = model_.SelectControl(GridKind::Label, index, true);
        ShowMarks();
        return;
    }
    if (level == 2 && action < 2) {
        mMouseDown = twipsPos;
        mMouseDownTime = QDateTime::currentMSecsSinceEpoch();
        mDragArmed = true;
        mDragSource = index;
    }
}

void F_StyleEditor::PatternMoved(int index, const QPoint& twipsPos) {
    if (StyleEditLevel == 1 || mDragging || !mDragArmed) return;
    if (QDateTime::currentMSecsSinceEpoch() - mMouseDownTime <= 200) return;
    // A move of 35 twips either way starts the drag: a copy along one row of tracks (to the
    // same slot of the next part) moves the pointer sideways only.
    if (std::abs(mMouseDown.x() - twipsPos.x()) < 35 && std::abs(mMouseDown.y() - twipsPos.y()) < 35) return;
    mDragging = true;
    mDragArmed = false;
    mDragKind = GridKind::Label;
    mDragSource = index;
    mDragSourceOffset = StyleEditorWindow.mPartOffset;
    mDropTarget = -1;
    mClickSelected = model_.SelectControl(GridKind::Label, index, true);
    for (PartFrame* frame : FrmStylePart) frame->setEnabled(true);
    for (PatternLabel* label : LbPattern)
        if (label != nullptr) label->setEnabled(true);
    ShowMarks();
}

QWidget* F_StyleEditor::GridControlAt(const QPoint& globalPos) const {
    QWidget* hit = QApplication::widgetAt(globalPos);
    if (hit == nullptr) {
        // Off-screen platforms know no widget under a point: the window finds it itself, on
        // its page, so that a part scrolled out of sight is found too.
        hit = page_->childAt(page_->mapFromGlobal(globalPos));
    }
    return hit;
}

void F_StyleEditor::PatternReleased(int index, const QPoint& globalPos) {
    if (mMenuPress) {
        mMenuPress = false;
        return;
    }
    if (!mDragging) {
        const bool armed = mDragArmed;
        mDragArmed = false;
        // A press and release without a drag is a click.
        if (armed || StyleEditLevel != 1 || EditActionPerLevel[1] == 2 || DestinationModel <= 5 || DestinationModel == 33)
            LbPattern_Click(index);
        return;
    }
    QWidget* target = GridControlAt(globalPos);
    // After a drag switched the part group the dragged label is gone from the grid.
    const bool samePage = mDragSourceOffset == StyleEditorWindow.mPartOffset;
    const QWidget* source = samePage && mDragSource >= 0 && static_cast<std::size_t>(mDragSource) < LbPattern.size()
                                ? LbPattern[static_cast<std::size_t>(mDragSource)]
                                : nullptr;
    if (target == nullptr || (target == source && source != nullptr)) {
        // Released over the dragged label: a click at level 1, nothing at level 2.
        mDragging = false;
        if (StyleEditLevel != 1) {
            for (PatternLabel* label : LbPattern)
                if (label != nullptr) label->setEnabled(model_.LabelHasData(label->Index()));
        }
        ShowMarks();
        if (StyleEditLevel != 1 && mClickSelected) UpdateEditParameters(index);
        return;
    }
    DropOn(target);
}

void F_StyleEditor::TrackCategoryMenu(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= LbPattern.size() || LbPattern[static_cast<std::size_t>(index)] == nullptr)
        return;
    PatternLabel* clicked = LbPattern[static_cast<std::size_t>(index)];
    const EditorShape& s = model_.Shape();
    const PatternAddress a = DecodePattern(s, index);
    const int channel = EditTrackTable.Contains(a.stylePart, a.slot) ? EditTrackTable(a.stylePart, a.slot).DestChannel : -1;
    const std::vector<TrackCategoryEntry> entries = TrackCategoryEntries(channel);
    QuintaverdeMain.PopUpEntry.clear();
    for (const TrackCategoryEntry& e : entries)
        QuintaverdeMain.PopUpEntry.push_back(MenuItem{e.caption, std::to_string(e.tag), e.checked, true, true});
    PopupResult = -1;
    if (!model_.IsSelected(GridKind::Label, index)) LbPattern_Click(index);
    // The selected tracks of the shown columns stand out while the menu is up.
    const auto highlight = [this](bool on) {
        const int b = model_.Shape().LabelsPerColumn();
        for (PatternLabel* label : LbPattern) {
            if (label == nullptr || label->Index() >= shownParts_ * b || label->Index() % b >= 16) continue;
            const bool lit = on && model_.IsSelected(GridKind::Label, label->Index());
            label->setAutoFillBackground(lit);
            if (lit) {
                QPalette p = label->palette();
                p.setColor(QPalette::Window, palette().color(QPalette::Highlight).lighter(160));
                label->setPalette(p);
            }
        }
    };
    highlight(true);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TrackCategoryMenu"));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TrackCategoryEntry& e = entries[i];
        if (e.caption == "-") {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(Text(e.caption));
        action->setData(e.tag);
        action->setCheckable(true);
        action->setChecked(e.checked);
    }
    // The menu stands left of the part column, the clicked track's entry near the label.
    const QWidget* frame = clicked->parentWidget();
    const QPoint labelTop = clicked->mapTo(page_, QPoint(0, 0));
    const int x = (frame != nullptr ? frame->mapTo(page_, QPoint(0, 0)).x() : labelTop.x()) - Px(1500);
    const int y = labelTop.y() + Px(270) - Px(255 * (std::max(channel, 8) - 8));
    QAction* chosen = menu.exec(page_->mapToGlobal(QPoint(std::max(0, x), std::max(0, y))));
    if (chosen != nullptr) PopupResult = static_cast<std::int16_t>(chosen->data().toInt());
    if (PopupResult >= 0 && PopupResult != channel && ShowMessage(32, Message(189), 0, 4) == 6) {
        MoveSelectedTracksToChannel(DestinationPartCount, PopupResult);
        highlight(false);
        StyleEditorWindow.mLastPlayIndex = -1;
        RebuildLater();
    }
    highlight(false);
}

void F_StyleEditor::FramePressed(int index) {
    if (StyleEditLevel != 1) return;
    if (EditActionPerLevel[1] < 2) {
        mDragging = true;
        mDragKind = GridKind::Frame;
        mDropTarget = -1;
        mDragSource = index;
        mDragSourceOffset = StyleEditorWindow.mPartOffset;
        for (PartFrame* frame : FrmStylePart) frame->setEnabled(true);
    }
    mClickSelected = model_.SelectControl(GridKind::Frame, index, true);
    ShowMarks();
}

void F_StyleEditor::FrameReleased(int index, const QPoint& globalPos) {
    if (!mDragging) return;
    QWidget* target = GridControlAt(globalPos);
    if (target == nullptr || target == FrmStylePart[static_cast<std::size_t>(index)]) {
        mDragging = false;
        for (PartFrame* frame : FrmStylePart) frame->setEnabled(model_.FrameHasData(frame->Index()));
        return;
    }
    DropOn(target);
}

void F_StyleEditor::DropOn(QWidget* target) {
    // The part frame or pattern label under the drop point.
    PatternLabel* label = nullptr;
    PartFrame* frame = nullptr;
    for (QWidget* w = target; w != nullptr && w != this; w = w->parentWidget()) {
        if (label == nullptr && frame == nullptr) label = qobject_cast<PatternLabel*>(w);
        if (frame == nullptr) frame = qobject_cast<PartFrame*>(w);
    }
    const int level = StyleEditLevel == 1 ? 1 : 2;
    const auto action = static_cast<EditAction>(std::min<int>(EditActionPerLevel[static_cast<std::size_t>(level)], 2));
    bool changed = false;
    QString info;
    if (mDragKind == GridKind::Frame) {
        if (frame != nullptr && frame->Index() != mDragSource && level == 1 && action != EditAction::Delete) {
            const QFont bold = [frame] { QFont f = frame->font(); f.setBold(true); return f; }();
            frame->setFont(bold);
            info = Text(Program(action == EditAction::Copy ? 157 : 158));
            LbInfo->setText(info);
            LbInfo->repaint();
            changed = model_.DropPart(mDragSource, frame->Index(), action);
            if (changed) Pause(80);
        }
    } else if (label != nullptr) {
        mDropTarget = label->Index();
        info = Text(Program(level == 1 ? (action == EditAction::Copy ? 161 : 162) : (action == EditAction::Copy ? 163 : 164)));
        LbInfo->setText(info);
        LbInfo->repaint();
        changed = model_.DropPattern(mDragSource, mDragSourceOffset, label->Index(), action,
                                     [this](bool copy) { return AskLink(copy); });
        if (changed) Pause(50);
    }
    LbInfo->clear();
    StyleEditorWindow.mLastPlayIndex = -1;
    EndDrag();
    mDragging = false;
    if (changed) RebuildLater();
}

void F_StyleEditor::RebuildLater() {
    // The grid's controls are rebuilt after the handler that changed the style has
    // returned: the control whose event runs may be one of them.
    QTimer::singleShot(0, this, [this] {
        InitStyleEditor();
        DeselectAll();
    });
}

LinkAnswer F_StyleEditor::AskLink(bool copy) {
    const std::int16_t answer = ShowMessage(32, Message(copy ? 187 : 188), 2, 3);
    if (answer == 6) return LinkAnswer::Yes;
    if (answer == 7) return LinkAnswer::No;
    return LinkAnswer::Cancel;
}

void F_StyleEditor::Pause(int count) {
    // A blocking pause that keeps the window painted: no user input is taken meanwhile.
    if (PauseStepMilliseconds <= 0 || count <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(count * PauseStepMilliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void F_StyleEditor::btDelete_Click() {
    if (StyleEditLevel == 1) StEdit_ClearParts();
    else StEdit_ClearTracks();
}

void F_StyleEditor::StEdit_ClearParts() {
    const std::vector<std::string> lines = model_.ClearPartsQuestionLines();
    if (lines.empty()) return;
    std::string text = Message(184) + "||";
    for (const std::string& line : lines) text += line + "|";
    text += "|" + Message(185);
    if (ShowMessage(48, text, 0, 4) != 6) return;
    LbInfo->setText(Text(Program(model_.SelectKind() == GridKind::Frame ? 159 : 160)));
    LbInfo->repaint();
    model_.ClearParts();
    Pause(50);
    LbInfo->clear();
    DeselectAll();
    RebuildLater();
}

void F_StyleEditor::StEdit_ClearTracks() {
    if (!model_.IsAnythingSelected()) return;
    const std::vector<std::string> lines = model_.ClearTracksQuestionLines();
    std::string text = Message(186) + "||";
    for (const std::string& line : lines) text += line + "|";
    text += "|" + Message(185);
    if (ShowMessage(48, text, 0, 4) != 6) return;
    LbInfo->setText(Text(Program(160)));
    LbInfo->repaint();
    model_.ClearTracks();
    Pause(50);
    LbInfo->clear();
    DeselectAll();
    ClearTrackParas();
    RebuildLater();
}

void F_StyleEditor::ctlPartLen_Validate(int index) {
    if (static_cast<std::size_t>(index) >= ctlPartLen.size()) return;
    QLineEdit* field = ctlPartLen[static_cast<std::size_t>(index)];
    const EditorShape& s = model_.Shape();
    const int part = s.StylePart(index);
    if (!StyleHeaders.Contains(part, 0)) return;
    const int current = StyleHeaders(part, 0).LengthBars;
    const std::optional<double> parsed = ParseValueText("Numeric", field->text().toStdString(), 1, 128);
    const int wanted = parsed && *parsed >= 1 ? static_cast<int>(*parsed) : current;
    field->setText(QString::number(wanted));
    if (wanted == current) return;
    const int firstMain = MainParts[1];
    const bool main = index >= firstMain && index < firstMain + PartRoleCounts[0];
    const auto oldBars = static_cast<std::uint8_t>(std::clamp(current, 0, 255));
    const auto newBars = static_cast<std::uint8_t>(wanted);
    if (wanted > current) {
        RepeatPartToLength(static_cast<std::uint8_t>(part), oldBars, newBars);
    } else if (main) {
        TrimPartEnd(static_cast<std::uint8_t>(part), oldBars, newBars);
    } else {
        const std::int16_t answer = ShowMessage(32, Message(182), 1, Message(183));
        if (answer == 1) TrimPartStart(static_cast<std::uint8_t>(part), oldBars, newBars);
        else if (answer == 2) TrimPartEnd(static_cast<std::uint8_t>(part), oldBars, newBars);
        else {
            field->setText(QString::number(current));
            return;
        }
    }
    PlayPart = static_cast<std::int16_t>(index);
    StyleEditorWindow.mLastPlayIndex = -1;
    // The play file follows the new length (and a running playback restarts with it).
    NewMidifile();
}

void F_StyleEditor::SetPlayCaptions(int playing) {
    for (std::size_t i = 0; i < btPlay.size(); ++i)
        if (btPlay[i] != nullptr) btPlay[i]->setText(static_cast<int>(i) == playing ? kPlayingGlyph : kIdleGlyph);
    for (PatternLabel* label : LbPattern) {
        if (label == nullptr) continue;
        QFont f = label->font();
        f.setItalic(label->Index() == playing && playing < 100);
        label->setFont(f);
    }
}

void F_StyleEditor::btPlay_MouseDown(int index) {
    StyleEditorWindowState& w = StyleEditorWindow;
    if (index == w.mLastPlayIndex) {
        if (IsPlaying) {
            MidiStop();
            IsPlaying = false;
            SetPlayCaptions(-1);
        } else {
            IsPlaying = !PlayFileName.empty() && F_MCIControl.midi_play(PlayFileName);
            if (IsPlaying) SetPlayCaptions(index);
        }
        return;
    }
    w.mLastPlayIndex = static_cast<std::int16_t>(index);
    StyleConverterWindow.mLastPlayIndex = PlayPart;
    const EditorShape& s = model_.Shape();
    const PlayAddress a = DecodePlayButton(s, index);
    PlayPart = static_cast<std::int16_t>(a.partInBank);
    PlayChordType = static_cast<std::int16_t>(a.chordGroup);
    if (s.level == 2) {
        const std::vector<bool> mutes = PlayButtonMutes(s, index);
        for (std::size_t k = 0; k < 16; ++k) PlayTrackMutes[k] = mutes[k] ? -1 : 0;
    }
    PlayBank = 0;
    // An open Play Style window follows the part played here: its part button and the
    // track boxes of that part.
    if (PlayStyleWindowOpen && PlayPart >= 0 && PlayPart <= 15)
        if (F_Playstyle* playStyle = F_Playstyle::Open()) playStyle->ChoosePart(PlayPart);
    if (IsPlaying) {
        MidiStop();
        IsPlaying = false;
        SetPlayCaptions(-1);
    }
    const int part = s.level == 1 ? (index / s.chordGroups) % 16 : a.partInBank;
    CreateMidifile(DestinationModel, "", static_cast<std::int16_t>(s.StylePart(part)), 2);
    IsPlaying = !PlayFileName.empty() && F_MCIControl.midi_play(PlayFileName);
    if (IsPlaying) SetPlayCaptions(index);
}

void F_StyleEditor::CmbKey_Click(int index) {
    if (index < 0 || index > 11 || index == PlayKey) return;
    PlayKey = static_cast<std::int16_t>(index);
    // The next press of any play button renders anew in the new key.
    StyleEditorWindow.mLastPlayIndex = 99;
    for (QComboBox* key : CmbKey) {
        const QSignalBlocker block(key);
        key->setCurrentIndex(index);
    }
}

void F_StyleEditor::RefreshAfterLoad() {
    model_.DeselectAll();
    GetTrackParameters();
    partGroups_ = PartGroupsFor(DestinationModel, SmallScreen != 0, MainParts[3], DestinationPartCount);
    InitStyleEditor();
    ClearTrackParas();
    setWindowTitle(Text(StyleEditorCaption(CleanName(CaptionStyleName()))));
}

void F_StyleEditor::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ShiftModifier) model_.shiftDown = true;
    if (event->key() == Qt::Key_Shift) model_.shiftDown = true;
    if (event->key() == Qt::Key_Delete) {
        QWidget* focus = QApplication::focusWidget();
        const bool inPara = focus != nullptr && focus->objectName().contains(QStringLiteral("Tab"));
        if (StyleEditLevel == 1) StEdit_ClearParts();
        else if (!inPara) StEdit_ClearTracks();
        return;
    }
    if (event->key() == Qt::Key_Escape && (StyleEditLevel == 2 || mClickSelected)) {
        DeselectAll();
        if (StyleEditLevel == 2) ClearTrackParas();
        EndDrag();
        mDragSource = -1;
        return;
    }
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_0 || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        // Space, 0 and Enter stop what plays, or replay the last pattern from a play button;
        // the chord and key maps and the length fields keep these keys for themselves.
        QWidget* focus = QApplication::focusWidget();
        const QString name = focus != nullptr ? focus->objectName().section(QLatin1Char('_'), 0, 0) : QString();
        if (name == QLatin1String("ctlChord") || name == QLatin1String("ctlKey") || name == QLatin1String("ctlPartLen")) return;
        if (!name.contains(QLatin1String("Tab")) && IsPlaying) {
            MidiStop();
            IsPlaying = false;
            SetPlayCaptions(-1);
            return;
        }
        if (name == QLatin1String("btPlay")) {
            btPlay_MouseDown(StyleEditorWindow.mLastPlayIndex);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void F_StyleEditor::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift) model_.shiftDown = false;
    QWidget::keyReleaseEvent(event);
}

void F_StyleEditor::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    if (IsPlaying) {
        MidiStop();
        IsPlaying = false;
    }
    // The edits are baked into the notes only for the style the table was made for: a
    // model change that closes the editor leaves the new model's style alone.
    FixPlaybackParametersOfTable();
    if (!ReferenceMapWindow.mCurrentMapName.empty() && ApplyRefForStyleEdit != 0) ApplyReferenceMap();
    // Another module window opened first and closes this one: its page stays.
    if (CurrentPage == 4) CurrentPage = 1;
    for (std::size_t k = 0; k < 16; ++k) PlayTrackMutes[k] = 0;
}

void F_StyleEditor::closeEvent(QCloseEvent* event) {
    EndDrag();
    // The Play Style window goes with the editor.
    if (F_Playstyle* playStyle = F_Playstyle::Open()) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(playStyle->parentWidget())) frame->close();
        else playStyle->close();
    }
    Unload();
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------------ joining the program

void InstallStyleEditorModule(ui::QuintaverdeMain& main) {
    main.SetModuleWindowFactory(static_cast<int>(ModuleWindow::StyleEditor), [] { return new F_StyleEditor(); });
    Hooks().RefreshEditorAfterLoad = [] {
        if (F_StyleEditor* editor = F_StyleEditor::Open()) editor->RefreshAfterLoad();
    };
    Hooks().TakeOverEditorEdits = [] {
        if (F_StyleEditor::Open() != nullptr) FixPlaybackParametersOfTable();
        if (F_StyleEditor* editor = F_StyleEditor::Open()) editor->ClearTrackParas();
    };
    Engine.InitStyleEditor = [] {
        if (F_StyleEditor* editor = F_StyleEditor::Open()) editor->InitStyleEditor();
    };
    SffEditor.TransferCasmToEditTrack = [](std::uint8_t part, std::uint8_t track) { TransferCasmToEditTrack(part, track); };
    SffEditor.WriteEditorSound = [](std::uint8_t model, std::uint8_t part, std::uint8_t track) { WriteEditorSound(model, part, track); };
    SffEditor.InitStyleEditor = [] {
        if (F_StyleEditor* editor = F_StyleEditor::Open()) editor->InitStyleEditor();
    };
    Hooks().ShowPartLengths = [&main] {
        // The part lengths are typed at the parts level of the editor.
        if (F_StyleEditor* editor = F_StyleEditor::Open()) editor->OptLevel[0]->setChecked(true);
        else StyleEditLevel = 1;
        const int index = static_cast<int>(ModuleWindow::StyleEditor);
        main.ModuleSelectClick(index);
        // The focus goes to the length box once the menu that ran the command has closed.
        QTimer::singleShot(0, &main, [&main, index] {
            F_StyleEditor* editor = F_StyleEditor::Open();
            if (editor == nullptr || editor->ctlPartLen.empty()) return;
            if (QMdiSubWindow* frame = main.ModuleWindow(index)) main.MdiArea->setActiveSubWindow(frame);
            const std::size_t part = std::min<std::size_t>(StyleEditorWindow.mCurrPart, editor->ctlPartLen.size() - 1);
            editor->ctlPartLen[part]->setFocus();
            editor->ctlPartLen[part]->selectAll();
        });
    };
    LanguageChange.adaptStyleEditor = [] {
        if (F_StyleEditor* editor = F_StyleEditor::Open()) editor->ChangeLanguage();
    };
}

}  // namespace qv
