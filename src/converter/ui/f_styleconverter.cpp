#include "converter/ui/f_styleconverter.h"

#include <functional>

#include "common/strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QAbstractItemView>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/error_log.h"
#include "model/style_fingerprint.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/popup.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "common/ui/fit_captions.h"
#include "common/ui/status_caption.h"
#include "convert/convert_state.h"
#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "convert/source_import.h"
#include "convert/name_cleaning.h"
#include "convert/part_assignment.h"
#include "convert/part_names.h"
#include "convert/pipeline.h"
#include "platform/install_qt_platform.h"
#include "convert/track_lookup.h"
#include "frame/bank_slot_work.h"
#include "converter/converter.h"
#include "converter/ui/f_moreoptions.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/menu_state.h"
#include "state/gem_state.h"
#include "frame/settings_store.h"
#include "frame/ui/quintaverde_main.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_writer.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "midifile/smf_reader.h"
#include "common/part_names.h"
#include "state/gem_state.h"
#include "platform/install_qt_platform.h"
#include "platform/qt_feedback.h"
#include "platform/windows1252.h"
#include "frame/main_window_layout.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"
#include "playback/play_style.h"
#include "playback/ui/f_playstyle.h"

namespace qv {

namespace {

// The converter window while it exists (there is at most one).
QPointer<F_StyleConverter> theConverter;

// The file the source style in the import buffer was read from, as the user chose it: the
// conversion's log lines name it (CurrentFileName names the file saved last by then).
std::string sourceFile;

// What the source name box shows while no source style is loaded, in the language chosen.
std::string NoStyleCaption() { return ProgramTexts[238].empty() ? std::string("< No Style >") : ProgramTexts[238]; }

// The message that a Yamaha file was read with the main variations it holds, not as chosen.
constexpr int kLayoutReadAsFileHoldsIt = 13;

constexpr int kTwips = 15;
int Px(int twips) { return twips / kTwips; }
QRect TwipRect(int left, int top, int width, int height) { return QRect(Px(left), Px(top), Px(width), Px(height)); }

const std::string& NameOf(int model) {
    static const std::string kEmpty;
    return model >= 0 && static_cast<std::size_t>(model) < ModelNames.size() ? ModelNames[model] : kEmpty;
}

std::string Text(const QLineEdit* box) { return ToWindows1252(box->text()); }
void SetText(QLineEdit* box, const std::string& text) { box->setText(FromWindows1252(text)); }

QString ColourSheet(std::uint32_t rgb) {
    return QStringLiteral("background-color: #%1%2%3;")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// The caption above the source parts: the model's name, and for an SFF source its variation
// count in the language loaded.
std::string SourceLabelCaption(int model) {
    std::string caption = NameOf(model);
    if (caption.find("Yamaha Style File Format") != std::string::npos)
        caption += " ( " + std::to_string(SourceHas4Variations ? 4 : 2) + " " + ProgramTextField(111, 0, "Variations") + " )";
    else if (caption.find("Freestyle") != std::string::npos)
        caption += std::string("\r\n( ") + (FreestyleNewFormat ? "New " : "Old ") + " Format )";
    return caption;
}

// The program window's width before the converter widened it (a dynamic property of that window).
constexpr const char* kWidthBeforeConverter = "qvWidthBeforeConverter";

bool IsKorgDestination() { return UpperAscii(NameOf(DestinationModel)).find("KORG") != std::string::npos; }

constexpr int kStyleButtonIdle = 0;
// The play and stop symbols; a letter there would read as "remove this part".
const QString kIdleGlyph = QString(QChar(0x25B6));
const QString kPlayingGlyph = QString(QChar(0x25A0));

}  // namespace

// ---- Part labels

class PartLabel : public QLabel {
public:
    PartLabel(QWidget* parent, std::function<void()> press) : QLabel(parent), press_(std::move(press)) {
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        setAcceptDrops(true);
    }
    std::uint32_t colour = 0;
    bool bordered = false;
    bool transparent = false;
    void SetBorder(bool on) {
        bordered = on;
        Restyle();
    }
    void SetTransparent(bool on) {
        transparent = on;
        Restyle();
    }
    void SetColour(std::uint32_t rgb) {
        colour = rgb;
        Restyle();
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (press_) press_();
    }
    // Dropped onto another part label: that label is pressed.
    void mouseReleaseEvent(QMouseEvent* event) override {
        auto* target = dynamic_cast<PartLabel*>(QApplication::widgetAt(event->globalPosition().toPoint()));
        if (target != nullptr && target != this && target->press_) target->press_();
    }

private:
    void Restyle() {
        QString sheet = transparent ? QStringLiteral("background: transparent;") : ColourSheet(colour);
        if (bordered) sheet += QStringLiteral("border: 1px solid black;");
        setStyleSheet(sheet);
    }
    std::function<void()> press_;
};

std::function<int(const std::vector<FormatChoice>&)> F_StyleConverter::PopupChooser;
int F_StyleConverter::AssignPauseMs = 1200;

F_StyleConverter::F_StyleConverter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("F_StyleConverter"));
    setWindowTitle(QStringLiteral("Style Converter"));
    setFixedSize(Px(10935), Px(7620));
    setStyleSheet(QStringLiteral("F_StyleConverter { background-color: #E0E0E0; }"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);

    Label3 = new QLabel(QStringLiteral("Style Converter"), this);
    Label3->setGeometry(TwipRect(120, 90, 2385, 375));
    const auto display = [this](int l, int t, int w, bool enabled) {
        auto* box = new QLineEdit(this);
        box->setGeometry(TwipRect(l, t, w, 270));
        box->setAlignment(Qt::AlignCenter);
        box->setEnabled(enabled);
        return box;
    };
    CtlSrcStyleName = display(3210, 150, 1785, false);
    CtlSrcTempo = display(5610, 150, 525, false);
    ctlStyleName = display(7725, 150, 1785, true);
    ctlTempo = display(10125, 150, 525, true);
    srcTempoLabel_ = new QLabel(QStringLiteral("Tempo"), this);
    srcTempoLabel_->setGeometry(TwipRect(5055, 180, 615, 225));
    dstTempoLabel_ = new QLabel(QStringLiteral("Tempo"), this);
    dstTempoLabel_->setGeometry(TwipRect(9570, 180, 615, 225));
    connect(ctlStyleName, &QLineEdit::editingFinished, this, [this] { StyleNameValidate(); });
    connect(ctlTempo, &QLineEdit::editingFinished, this, [this] { TempoValidate(); });

    CompanyFrame = new QGroupBox(QStringLiteral("Source Formats"), this);
    CompanyFrame->setGeometry(TwipRect(60, 570, 2925, 3705));
    static const char* kMakers[] = {"&Technics", "Ro&land", "&Korg", "&Solton /Ketron",
                                    "&Wersi", "&Yamaha", "&Generalmusic", "K&awai"};
    for (int i = 0; i < 8; ++i) {
        btSourceFormat[i] = new QPushButton(QString::fromLatin1(kMakers[i]), CompanyFrame);
        btSourceFormat[i]->setGeometry(TwipRect(60, 300 + 420 * i, 1545, 375));
        connect(btSourceFormat[i], &QPushButton::clicked, this, [this, i] { SourceFormatClick(i); });
    }
    SrcGroupFrame = new QGroupBox(QStringLiteral("Group"), CompanyFrame);
    // Below the Load button, which would cover the frame's title at its design place.
    SrcGroupFrame->setGeometry(TwipRect(1650, 1410, 1215, 1785));
    SrcGroup[0] = new QRadioButton(QStringLiteral("Keyboards"), SrcGroupFrame);
    SrcGroup[0]->setGeometry(TwipRect(90, 750, 1095, 195));
    SrcGroup[1] = new QRadioButton(QStringLiteral("Software\nArranger"), SrcGroupFrame);   // two lines, as designed
    SrcGroup[1]->setGeometry(TwipRect(60, 1410, 945, 345));
    SrcGroup[0]->setChecked(true);
    // The small captions of the design: the group choice, the GEM area choice, the map box
    // and the further-options button.
    QFont small = font();
    small.setPointSizeF(7);
    for (QWidget* control : {static_cast<QWidget*>(SrcGroup[0]), static_cast<QWidget*>(SrcGroup[1])}) control->setFont(small);
    for (int i = 0; i < 2; ++i)
        connect(SrcGroup[i], &QRadioButton::clicked, this, [this, i] { SrcGroupClick(i); });
    btLoad = new QPushButton(QStringLiteral("Load"), CompanyFrame);
    btLoad->setGeometry(TwipRect(2355, 810, 555, 555));
    connect(btLoad, &QPushButton::clicked, this, [this] { LoadClick(); });
    btSave = new QPushButton(QStringLiteral("Save"), this);
    btSave->setGeometry(TwipRect(10230, 810, 555, 555));
    connect(btSave, &QPushButton::clicked, this, [this] { SaveClick(); });

    SrcFrame = new QGroupBox(QStringLiteral("Style Parts"), this);
    SrcFrame->setGeometry(TwipRect(3030, 570, 3285, 6645));
    SrcLabel = new QLabel(QStringLiteral("Source"), SrcFrame);
    SrcLabel->setGeometry(TwipRect(120, 180, 2445, 495));
    SrcLabel->setWordWrap(true);
    SrcLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);   // above the bank box, not behind it
    SrcLabel->setAutoFillBackground(true);   // it stands on the frame's top line: the line stops behind it
    CmbSrcBank = new QComboBox(SrcFrame);
    CmbSrcBank->setGeometry(TwipRect(60, 450, 2175, 345));
    CmbSrcBank->hide();
    connect(CmbSrcBank, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CmbSrcBankClick(); });
    WsOption[0] = new QRadioButton(QStringLiteral("Style "), SrcFrame);
    WsOption[0]->setGeometry(TwipRect(1920, 390, 675, 255));
    WsOption[1] = new QRadioButton(QStringLiteral("Global "), SrcFrame);
    WsOption[1]->setGeometry(TwipRect(1920, 600, 735, 225));
    WsOption[0]->hide();
    WsOption[1]->hide();
    WsOption[0]->setFont(small);
    WsOption[1]->setFont(small);
    // A GEM WS file lists its styles by the names of the style area or of the global area.
    WsOption[0]->setChecked(true);
    WsOption[1]->setEnabled(false);
    for (int k = 0; k < 2; ++k)
        connect(WsOption[static_cast<std::size_t>(k)], &QRadioButton::clicked, this, [this, k] { WsOptionClick(k); });
    SingleParts = new QCheckBox(SrcFrame);
    SingleParts->setGeometry(TwipRect(2850, 210, 255, 225));
    SingleParts->setChecked(true);
    connect(SingleParts, &QCheckBox::clicked, this, [this] { SinglePartsClick(); });
    for (int r = 0; r < 16; ++r) {
        SrcPart[r] = new PartLabel(SrcFrame, [this, r] {
            SrcPartMouseDown(r);
            SrcPartClick(r);
        });
        SrcPart[r]->setGeometry(TwipRect(90, 840 + 360 * r, 2850, 285));
        btPlay[r] = new QPushButton(kIdleGlyph, SrcFrame);
        btPlay[r]->setGeometry(TwipRect(2970, 840 + 360 * r, 255, 285));
        btPlay[r]->hide();
        DstPart[r] = new PartLabel(nullptr, [this, r] { DstPartMouseDown(r); });
    }
    DestFrame = new QGroupBox(QStringLiteral("Style Parts"), this);
    DestFrame->setGeometry(TwipRect(7590, 570, 3300, 6645));
    DestLabel = new QLabel(QStringLiteral("Destination"), DestFrame);
    DestLabel->setGeometry(TwipRect(240, 180, 2265, 615));
    // A long title (Wersi Pegasus 2, Genesys) takes a second line rather than growing under
    // the Save button.
    DestLabel->setWordWrap(true);
    DestLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DestLabel->setAutoFillBackground(true);   // as the source's label
    CmbDstBank = new QComboBox(DestFrame);
    CmbDstBank->setGeometry(TwipRect(75, 450, 2175, 345));
    connect(CmbDstBank, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CmbDstBankClick(); });
    ctlRefMap = new QCheckBox(QStringLiteral("Use Ref Map"), DestFrame);
    ctlRefMap->setGeometry(TwipRect(1890, 0, 1125, 165));
    ctlRefMap->setFont(small);
    connect(ctlRefMap, &QCheckBox::clicked, this, [this] { RefMapClick(); });
    for (int r = 0; r < 16; ++r) {
        DstPart[r]->setParent(DestFrame);
        DstPart[r]->setGeometry(TwipRect(105, 840 + 360 * r, 2850, 285));
        btPlay[16 + r] = new QPushButton(kIdleGlyph, DestFrame);
        btPlay[16 + r]->setGeometry(TwipRect(2985, 840 + 360 * r, 255, 285));
    }
    for (int i = 0; i < 32; ++i)
        connect(btPlay[i], &QPushButton::pressed, this, [this, i] { PlayMouseDown(i); });
    // The save button sits over the destination frame's corner: it must stay above it.
    btSave->raise();
    const auto ledRow = [](QGroupBox* side, QFrame*& rectangle, std::array<QFrame*, 8>& leds) {
        rectangle = new QFrame(side);
        rectangle->setGeometry(TwipRect(1350, 0, 1905, 195));
        rectangle->setFrameShape(QFrame::Box);
        rectangle->hide();
        for (int n = 0; n < 8; ++n) {
            leds[n] = new QFrame(side);
            leds[n]->setGeometry(TwipRect(1380 + 240 * n, 30, 165, 135));
            leds[n]->setProperty("lit", false);
            leds[n]->hide();
        }
    };
    ledRow(SrcFrame, SrcLEDRectangle, SrcLED);
    ledRow(DestFrame, DstLedRectangle, DstLED);

    Frame1 = new QGroupBox(this);
    Frame1->setGeometry(TwipRect(6330, -75, 1245, 1380));
    btConvert = new QPushButton(QStringLiteral("&Convert >"), Frame1);
    btConvert->setGeometry(TwipRect(60, 150, 1125, 420));
    connect(btConvert, &QPushButton::pressed, this, [this] { ConvertMouseDown(); });
    connect(btConvert, &QPushButton::clicked, this, [this] { ConvertClick(); });
    // A play symbol: the design's symbol font is not on every desktop.
    btPlayStyle = new QPushButton(QString(QChar(0x25B6)), Frame1);
    btPlayStyle->setGeometry(TwipRect(60, 660, 285, 255));
    btPlayStyle->setToolTip(QStringLiteral("Play Style"));
    connect(btPlayStyle, &QPushButton::clicked, this, [this] { PlayStyleClick(); });
    btReset = new QPushButton(QStringLiteral("&Reset"), Frame1);
    btReset->setGeometry(TwipRect(300, 975, 645, 255));
    connect(btReset, &QPushButton::clicked, this, [this] { ResetClick(); });
    LabelAutoPartAssign = new QLabel(QStringLiteral(" Automatic  > Part > Assign"), this);
    LabelAutoPartAssign->setGeometry(TwipRect(6420, 2460, 1095, 735));
    LabelAutoPartAssign->setWordWrap(true);
    LabelAutoPartAssign->hide();

    OptionsFrame = new QGroupBox(QStringLiteral("Options"), this);
    OptionsFrame->setGeometry(TwipRect(120, 4380, 2805, 2835));
    btMoreOptions = new QPushButton(QStringLiteral("Weitere Optionen"), OptionsFrame);
    btMoreOptions->setGeometry(TwipRect(1500, 0, 1275, 255));
    btMoreOptions->setFont(small);
    connect(btMoreOptions, &QPushButton::clicked, this, [this] {
        auto* more = new F_MoreOptions(window());
        more->setAttribute(Qt::WA_DeleteOnClose);
        more->setWindowFlag(Qt::Window);
        more->show();
    });
    for (int i = 0; i < 9; ++i) {
        Options[i] = new QCheckBox(QStringLiteral("Check1"), OptionsFrame);
        Options[i]->setGeometry(TwipRect(60, 300 + 270 * i, 2625, 225));
        connect(Options[i], &QCheckBox::toggled, this, [this, i](bool) { OptionClick(i); });
    }
    FrmPartNameDisplayMode = new QGroupBox(QStringLiteral("Display Mode"), this);
    FrmPartNameDisplayMode->setGeometry(TwipRect(7590, 5070, 3270, 885));
    ctlPartNameOption[0] = new QRadioButton(QStringLiteral("Part Name"), FrmPartNameDisplayMode);
    ctlPartNameOption[0]->setGeometry(TwipRect(60, 270, 1395, 255));
    ctlPartNameOption[1] = new QRadioButton(QStringLiteral("Composer Name"), FrmPartNameDisplayMode);
    ctlPartNameOption[1]->setGeometry(TwipRect(60, 540, 1575, 255));
    ctlPartNameOption[0]->setChecked(true);
    for (int i = 0; i < 2; ++i)
        connect(ctlPartNameOption[i], &QRadioButton::toggled, this, [this](bool) { PartNameOptionClick(); });
    StatusInfo = new QLabel(this);
    StatusInfo->setGeometry(TwipRect(90, 7260, 9210, 285));
    StatusInfo->setFrameShape(QFrame::Box);
    // The status line of the converter page follows the status services.
    if (QtFeedback* feedback = InstalledQtFeedback())
        statusListener_ = feedback->AddStatusListener(2, [this](int, const std::string& caption) {
            ShowStatusCaption(StatusInfo, caption);
        });
    btExit = new QPushButton(QStringLiteral("Exit"), this);
    btExit->setGeometry(TwipRect(9840, 7260, 1005, 315));
    connect(btExit, &QPushButton::clicked, this, [this] { ExitClick(); });

    // The frame and the engine reach the open converter through the hooks that
    // InstallStyleConverterModule installs.
    theConverter = this;
    TakeDesignLayout();

    // Load event.
    if (SourceModel == 39) SourceModel = DestinationModel;
    // The style in memory came from start-up or a load on another page: its name fills the box.
    if (DestinationModel == 33 && (StyleSlotNames.empty() || TrimBlanks(StyleSlotNames[0]).empty())) {
        if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
        StyleSlotNames[0] = TrimBlanks(StyleName);
    }
    ctlRefMap->setChecked(ApplyRefForStyleConvert != 0);
    const std::string map = Engine.CurrentMapName ? Engine.CurrentMapName() : std::string();
    ctlRefMap->setVisible(!map.empty());
    ctlRefMap->setToolTip(FromWindows1252("Map: " + map));
    InitConverterWindow(SourceModel, DestinationModel);
}

QString F_StyleConverter::IdlePlayGlyph() { return kIdleGlyph; }
QString F_StyleConverter::PlayingPlayGlyph() { return kPlayingGlyph; }

F_StyleConverter::~F_StyleConverter() {
    if (theConverter == this) theConverter = nullptr;
    if (statusListener_ != 0)
        if (QtFeedback* feedback = InstalledQtFeedback()) feedback->RemoveStatusListener(statusListener_);
}

void F_StyleConverter::TakeOverEdits() {
    StyleNameValidate();
    TempoValidate();
}

void F_StyleConverter::RefreshAfterLoad() {
    ShowDestinationName();
    SetText(ctlTempo, std::to_string(DestinationTempo));
    UpdateDestination(DestinationModel, PartNamesOption != 0);
}

void F_StyleConverter::ShowStyleInfoFields() {
    SetText(ctlStyleName, ConverterDestination.ctlStyleName);
    SetText(ctlTempo, ConverterDestination.ctlTempo);
    StyleConverterWindow.ctlTempo = ConverterDestination.ctlTempo;
}

void F_StyleConverter::ShowSourceNameAndTempo(const std::string& name, std::int16_t tempo) {
    SetText(CtlSrcStyleName, name);
    showsNoSource_ = false;
    SetText(CtlSrcTempo, std::to_string(tempo));
    StyleConverterWindow.CtlSrcTempo = std::to_string(tempo);
}

void F_StyleConverter::ShowNamesAndTempo(const std::string& name, std::int16_t tempo) {
    ShowSourceNameAndTempo(name, tempo);
    SetText(ctlStyleName, name);
    SetText(ctlTempo, std::to_string(tempo));
    StyleConverterWindow.ctlTempo = std::to_string(tempo);
}

void F_StyleConverter::ShowTempi() {
    SetText(CtlSrcTempo, StyleConverterWindow.CtlSrcTempo);
    SetText(ctlTempo, StyleConverterWindow.ctlTempo);
}

void F_StyleConverter::SetBankBox(bool source, int bank) {
    QComboBox* box = source ? CmbSrcBank : CmbDstBank;
    if (bank < 0 || bank >= box->count()) return;
    StyleConverterWindow.mFromOptionClick = true;
    {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(bank);
    }
    if (source) CmbSrcBankClick();
    else CmbDstBankClick();
}

F_StyleConverter* OpenStyleConverter() { return theConverter; }

namespace {

// A chosen source file that is empty or cannot be opened is named as such for every maker,
// before a reader takes its zero length for a missing file. Anything else is left to the
// maker's reader.
bool SourceFileUsable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return true;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size == 0) {
        ShowMessage(48, MessageTexts[200] + "\r\n" + GetFileName(path), 1, 0);
        return false;
    }
    if (ec || !std::ifstream(path, std::ios::binary)) {
        ShowMessage(48, MessageTexts[0] + path + MessageTexts[168], 1, 0);
        return false;
    }
    return true;
}

}  // namespace

void F_StyleConverter::InitConverterWindow(std::uint8_t s, std::uint8_t d) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (SmallScreen) setGeometry(0, 0, Px(9375), Px(6450));
    else move(Px(ConverterWindowLeft), Px(ConverterWindowTop));
    PlayPart = -1;
    ConverterKnDestination = DestinationModel < 6;
    FrmPartNameDisplayMode->setVisible(ConverterKnDestination);
    settingOptions_ = true;
    Options[0]->setChecked(StoredOptionValue(GetSetting("Options", "ImmediateConvert"), false));
    settingOptions_ = false;
    w.mImmediateConvert = Options[0]->isChecked();
    w.mStyleLoaded = false;
    StyleName.clear();
    if (SourcePartCount == 0) InitSourceParas(s);
    if (d > 1 && NameOf(d).find("Technics") != std::string::npos) {
        CmbDstBank->clear();
        CmbDstBank->show();
        CmbDstBank->setEnabled(true);
        CmbDstBank->addItem(QStringLiteral(" Memory A"), 0);
        CmbDstBank->addItem(QStringLiteral(" Memory B"), 1);
        if (d > 2) CmbDstBank->addItem(QStringLiteral(" Memory C"), 2);
        CmbDstBank->setCurrentIndex(std::min<int>(w.mToConvertBank, CmbDstBank->count() - 1));
    } else {
        CmbDstBank->hide();
    }
    SingleParts->show();
    SingleParts->setChecked(w.mGraphicAssign);
    ShowDestinationName();
    SetText(ctlTempo, std::to_string(DestinationTempo));
    w.ctlTempo = Text(ctlTempo);
    SetText(CtlSrcStyleName, NoStyleCaption());
    showsNoSource_ = true;
    SetText(CtlSrcTempo, "120");
    w.CtlSrcTempo = "120";
    UpdateDestination(d, d < 6);
    if (DestinationModel < 6) ctlPartNameOption[1]->setChecked(true);
    if (s == 33) SffSourceNaming = true;
    if (s == d) ShowLines(false);
    AdaptStyleConverterToLanguage();
    UpdateSource(s, false, false);
    SffSourceNaming = false;
    SrcGroup[w.mSrcGroup == 0 ? 0 : 1]->setChecked(true);
    SrcGroupClick(w.mSrcGroup);
    HighlightSource = -1;
    w.mLastPlayIndex = -1;
    DrawAssignments();
}

void F_StyleConverter::TakeDesignLayout() {
    designWidth_ = width();
    designSpans_.clear();
    for (QWidget* control : findChildren<QWidget*>()) {
        if (control->isWindow()) continue;
        designSpans_.push_back({control, control->x(), control->width(), control->minimumWidth(), control->maximumWidth(),
                                control->height()});
    }
}

void F_StyleConverter::RestoreDesignWidths() {
    // Only what fitting captions changes goes back: the places and widths across, and the
    // height of a word-wrapped label. The source bank box and the lamp frames take their
    // widths from the model and the playing part, not from captions.
    for (const DesignSpan& span : designSpans_) {
        QWidget* control = span.control.data();
        if (control == nullptr) continue;
        const bool ownWidth = control == CmbSrcBank || control == SrcLEDRectangle || control == DstLedRectangle;
        const int width = ownWidth ? control->width() : span.width;
        const auto* label = qobject_cast<QLabel*>(control);
        const int height = label != nullptr && label->wordWrap() ? span.height : control->height();
        if (!ownWidth) {
            control->setMinimumWidth(span.minimumWidth);
            control->setMaximumWidth(span.maximumWidth);
        }
        control->setGeometry(span.x, control->y(), width, height);
    }
    if (minimumWidth() == maximumWidth()) setFixedWidth(designWidth_);
    else resize(designWidth_, height());
    if (SourceModel >= 11 && SourceModel <= 13 && CmbSrcBank->isVisibleTo(this)) FitSourceBankBox(2175);
}

void F_StyleConverter::AdaptStyleConverterToLanguage() {
    // The captions of the language now loaded are fitted from the designed layout, so that a
    // shorter language gives back the room a longer one took.
    RestoreDesignWidths();
    const auto text = [](int n) { return FromWindows1252(ProgramTexts[static_cast<std::size_t>(n)]); };
    if (!ProgramTexts[98].empty()) CompanyFrame->setTitle(text(98));
    if (!ProgramTexts[99].empty()) SrcGroupFrame->setTitle(text(99));
    if (!ProgramTexts[100].empty()) OptionsFrame->setTitle(text(100));
    if (!ProgramTexts[101].empty()) btMoreOptions->setText(text(101));
    if (!ProgramTexts[102].empty()) LabelAutoPartAssign->setText(text(102));
    if (!ProgramTexts[103].empty()) FrmPartNameDisplayMode->setTitle(text(103));
    if (!ProgramTexts[104].empty()) btExit->setText(text(104));
    // The other fixed captions, where the language file has them.
    const auto take = [&text](int n, const std::function<void(const QString&)>& set) {
        if (!ProgramTexts[static_cast<std::size_t>(n)].empty()) set(text(n).replace(QLatin1Char('|'), QLatin1Char('\n')));
    };
    take(168, [this](const QString& t) {
        Label3->setText(t);
        setWindowTitle(t);
    });
    take(175, [this](const QString& t) {
        srcTempoLabel_->setText(t);
        dstTempoLabel_->setText(t);
    });
    take(176, [this](const QString& t) {
        SrcFrame->setTitle(t);
        DestFrame->setTitle(t);
    });
    take(179, [this](const QString& t) { ctlRefMap->setText(t); });
    take(116, [this](const QString& t) { ctlPartNameOption[0]->setText(t); });
    take(180, [this](const QString& t) { ctlPartNameOption[1]->setText(t); });
    take(181, [this](const QString& t) { btLoad->setText(t); });
    take(182, [this](const QString& t) { btSave->setText(t); });
    take(183, [this](const QString& t) { SrcGroup[0]->setText(t); });
    take(184, [this](const QString& t) { SrcGroup[1]->setText(t); });
    take(173, [this](const QString& t) { btPlayStyle->setToolTip(t); });
    take(185, [this](const QString& t) { btConvert->setText(t); });
    take(186, [this](const QString& t) { btReset->setText(t); });
    if (sourceShown_ >= 0) SrcLabel->setText(FromWindows1252(SourceLabelCaption(sourceShown_)));
    if (showsNoSource_) SetText(CtlSrcStyleName, NoStyleCaption());
    FitCaptions(this);
    PlaceNameRow();
    // The module frame gives back what the window no longer needs.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame != nullptr && !frame->isMaximized()) {
        const int spare = frame->contentsRect().width() - width();
        if (spare > 0) frame->resize(frame->width() - spare, frame->height());
        // The program's window, widened for a longer language, gives the room back as well.
        GiveBackMainWidth();
    }
    SetMenuForPage("styleconvert");
}

void F_StyleConverter::PlaceNameRow() {
    const int gap = Px(60);
    const int y = CtlSrcStyleName->y();
    const int height = CtlSrcStyleName->height();
    // The title keeps its text; the source boxes follow it up to the Convert frame.
    const int title = Label3->fontMetrics().horizontalAdvance(Label3->text()) + gap;
    Label3->resize(std::max(title, CaptionWidthNeeded(Label3)), Label3->height());
    const auto placeRow = [&](int left, int right, QLineEdit* name, QLabel* caption, QLineEdit* tempo) {
        tempo->move(right - tempo->width(), y);
        caption->resize(std::max(caption->width(), CaptionWidthNeeded(caption)), caption->height());
        caption->move(tempo->x() - gap / 2 - caption->width(), caption->y());
        name->setGeometry(left, y, std::max(Px(1785), caption->x() - gap - left), height);
    };
    placeRow(Label3->geometry().right() + gap, Frame1->geometry().left() - gap, CtlSrcStyleName, srcTempoLabel_,
             CtlSrcTempo);
    placeRow(Frame1->geometry().right() + gap, width() - gap, ctlStyleName, dstTempoLabel_, ctlTempo);
}

void F_StyleConverter::FitSourceBankBox(int designWidthTwips) {
    // A PA80 entry is the longest a Korg bank lists: "U1-01 " and 16 characters of name.
    const QFontMetrics metrics(CmbSrcBank->font());
    QStyleOptionComboBox option;
    option.initFrom(CmbSrcBank);
    option.editable = CmbSrcBank->isEditable();
    option.frame = CmbSrcBank->hasFrame();
    const QRect field =
        CmbSrcBank->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, CmbSrcBank);
    const int needed = metrics.horizontalAdvance(QStringLiteral("U1-01 ") + LongestNameSample(16)) + 8 +
                       (CmbSrcBank->width() - field.width());
    const int room = SrcFrame->width() - CmbSrcBank->x() - Px(60);
    CmbSrcBank->resize(std::clamp(needed, Px(designWidthTwips), std::max(room, Px(designWidthTwips))), CmbSrcBank->height());
    CmbSrcBank->view()->setMinimumWidth(CmbSrcBank->width());
}

// ---- Source and destination columns

void F_StyleConverter::UpdateSource(std::uint8_t Expected, bool NameVar, bool NoInitialize) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (!NoInitialize) {
        InitSourceParas(Expected);
        w.mFromConvertBank = 0;
    }
    const bool graphic = w.mGraphicAssign;
    const int n = std::min<int>(graphic ? SourcePartCount : DestinationPartCount, 16);
    const bool sameForPlay = SameCompany(Expected, DestinationModel);
    for (int r = 0; r < 16; ++r) {
        SrcPart[r]->setVisible(r < n);
        SrcPart[r]->move(Px(90), Px(840 + 360 * r));
        btPlay[r]->setVisible(w.mStyleLoaded && !sameForPlay && r < n);
        btPlay[r]->move(Px(2970), SrcPart[r]->y());
    }
    if (DestinationModel == 21 && !graphic) {
        SrcPart[5]->hide();
        btPlay[5]->hide();
        SrcPart[6]->move(SrcPart[5]->pos());
        btPlay[6]->move(Px(2970), SrcPart[5]->y());
    }
    for (int r = 0; r < 16; ++r)
        if (PartAssignment[r] == 99 && !SameCompany(SourceModel, DestinationModel)) HighlightAssignment(r, false);
    int bottom = graphic ? 840 + 360 * std::max(0, SourcePartCount - 1) + 285
                         : 840 + 360 * std::max(0, DestinationPartCount - 1 - (DestinationModel == 21 ? 1 : 0)) + 285;
    bottom += 95;
    if (SmallScreen && SourcePartCount == 16) bottom -= 30;
    SrcFrame->resize(SrcFrame->width(), Px(bottom));

    sourceShown_ = Expected;
    SrcLabel->setText(FromWindows1252(SourceLabelCaption(Expected)));

    if (graphic && Expected > 1 && NameOf(Expected).find("Technics") != std::string::npos) {
        CmbSrcBank->clear();
        CmbSrcBank->show();
        CmbSrcBank->setEnabled(true);
        CmbSrcBank->addItem(QStringLiteral(" Memory A"), 0);
        CmbSrcBank->addItem(QStringLiteral(" Memory B"), 1);
        if (Expected > 2) CmbSrcBank->addItem(QStringLiteral(" Memory C"), 2);
        CmbSrcBank->setCurrentIndex(std::min<int>(w.mFromConvertBank, CmbSrcBank->count() - 1));
        CmbSrcBank->resize(Px(2175), CmbSrcBank->height());
    } else if (Expected >= 11 && Expected <= 14) {
        if (!NoInitialize) CmbSrcBank->clear();
        CmbSrcBank->setEnabled(true);
        CmbSrcBank->show();
        if (Expected == 14) CmbSrcBank->resize(Px(1725), CmbSrcBank->height());
        else FitSourceBankBox(2175);
    } else {
        CmbSrcBank->hide();
    }
    WsOption[0]->setVisible(Expected == 14);
    WsOption[1]->setVisible(Expected == 14);
    FitCaptions(this);

    for (int r = 0; r < n; ++r) {
        const int code = graphic ? w.mFromConvertBank * SourcePartCount + r : PartAssignment[r];
        std::string text;
        if (code >= 99) text.clear();
        else if (ComposerNames[static_cast<std::size_t>(r)].empty() || Expected > 5)
            text = GetPartName(Expected, static_cast<std::uint8_t>(code), NameVar);
        else
            text = GetPartName(Expected, static_cast<std::uint8_t>(code), true) + " " +
                   TrimBlanks(ComposerNames[static_cast<std::size_t>(std::min(code, 30))]);
        SrcPart[r]->setText(FromWindows1252(text));
        SrcPart[r]->SetColour(SourcePartColour(text));
    }
    UpdateConvertOptions(Expected, DestinationModel);
}

void F_StyleConverter::UpdateDestination(std::uint8_t VersionId, bool NameVar) {
    const int count = std::min<int>(DestinationPartCount, 16);
    for (int r = count; r < 16; ++r) {
        DstPart[r]->hide();
        btPlay[16 + r]->hide();
        LineVisible[static_cast<std::size_t>(r)] = false;
    }
    DestLabel->setText(FromWindows1252(NameOf(VersionId)));
    for (int r = 0; r < count; ++r) {
        const int code = StyleConverterWindow.mToConvertBank * DestinationPartCount + r;
        DstPart[r]->show();
        if (DestinationModel == 21 && (r == 5 || r == 7)) {
            DstPart[r]->hide();
            btPlay[16 + r]->hide();
        }
        std::string caption = GetDestinationPartName(VersionId, static_cast<std::uint8_t>(code), NameVar);
        std::int16_t bars = 0;
        GetPartLengthTicks(DestinationModel, static_cast<std::uint8_t>(code), 0, bars);
        btPlay[16 + r]->setToolTip(FromWindows1252(PartBarsTip(bars)));
        DstPart[r]->SetColour(DestinationPartColour(caption));
        if (DestinationModel < 6 && NameVar) {
            caption = GetPartName(VersionId, static_cast<std::uint8_t>(code), true) + " " +
                      ReadParaTableText(static_cast<std::uint8_t>(std::min(code, 255)), 64, StyleNameLength);
        } else if (DestinationModel == 21 && r == 6) {
            DstPart[7]->move(DstPart[6]->pos());
            btPlay[23]->move(btPlay[22]->pos());
            DstPart[6]->move(DstPart[5]->pos());
            btPlay[22]->move(btPlay[21]->pos());
        }
        DstPart[r]->setText(FromWindows1252(caption));
    }
    if (count < 16) {
        int height = 840 + 360 * count + 50;
        if (DestinationModel == 21) height -= 285 * 5 / 2;
        DestFrame->resize(DestFrame->width(), Px(height));
    }
    update();
}

void F_StyleConverter::SrcGroupClick(int index) {
    StyleConverterWindowState& w = StyleConverterWindow;
    w.mSrcGroup = static_cast<std::uint8_t>(index == 0 ? 0 : 1);
    SrcGroup[w.mSrcGroup]->setChecked(true);
    for (int i = 3; i < 8; ++i) btSourceFormat[i]->setVisible(w.mSrcGroup == 0);
    btSourceFormat[0]->setText(w.mSrcGroup == 0 ? QStringLiteral("&Technics") : QStringLiteral("&KRO"));
    btSourceFormat[1]->setText(w.mSrcGroup == 0 ? QStringLiteral("Ro&land") : QStringLiteral("&Freestyle"));
    btSourceFormat[2]->setText(w.mSrcGroup == 0 ? QStringLiteral("&Korg") : QStringLiteral("&Steinberg"));
    FitCaptions(this);
}

// ---- Conversion options

void F_StyleConverter::UpdateConvertOptions(std::uint8_t S, std::uint8_t D) {
    OptionsFrame->setVisible(S != D);
    if (S == D) return;
    const bool same = SameCompany(S, D);
    btMoreOptions->setVisible(((D >= 6 && D <= 10) || D == 33) && !same);
    int top = 300;
    int last = 0;
    settingOptions_ = true;
    for (int i = 0; i < 9; ++i) {
        Options[i]->setEnabled(true);
        const ConvertOptionRow row = OptionRowFor(i, S, D);
        if (!row.shown) {
            Options[i]->hide();
            continue;
        }
        Options[i]->setProperty("Tag", QString::fromStdString(row.key));
        if (i == 0) Options[i]->setEnabled(!same);
        Options[i]->show();
        last = i;
        const std::string caption =
            row.programText != 0 ? ProgramTexts[static_cast<std::size_t>(row.programText)] : row.literal;
        const int widthPx = QFontMetrics(Options[i]->font()).horizontalAdvance(FromWindows1252(caption));
        const int height = widthPx < (SmallScreen ? 190 : 210) ? 225 : 435;
        Options[i]->setGeometry(Px(60), Px(top), Px(2625), Px(height));
        top += height + 45 - ((D == 11 || D == 12) ? 20 : 0);
        Options[i]->setText(FromWindows1252(caption));
        // An option never stored shows its built-in default.
        const bool value = StoredOptionValue(GetSetting("Options", UpperAscii(row.key)), row.defaultValue);
        Options[i]->setChecked(value);
        if (row.flag != nullptr) *row.flag = value ? kTrue : kFalse;
        else StyleConverterWindow.mImmediateConvert = value;
    }
    settingOptions_ = false;
    const QRect lastBox = Options[last]->geometry();
    OptionsFrame->resize(OptionsFrame->width(), lastBox.bottom() + 1 + Px(105));
    CompanyFrame->resize(CompanyFrame->width(), std::max(1, OptionsFrame->y() + OptionsFrame->height() - Px(510)));
    FitCaptions(this);
}

void F_StyleConverter::OptionClick(int index) {
    if (settingOptions_) return;
    const std::string tag = Options[index]->property("Tag").toString().toStdString();
    const ConvertOptionRow row = OptionRowForKey(tag);
    if (!row.shown) return;
    const bool on = Options[index]->isChecked();
    if (row.flag != nullptr) *row.flag = on ? kTrue : kFalse;
    else {
        StyleConverterWindow.mImmediateConvert = on;
        KorgImportBusy = false;
    }
    SaveSetting("Options", tag, on ? "True" : "False");
    const std::string upper = UpperAscii(tag);
    if ((upper == "EASYSTYLE" || upper == "GET7THFROMMAJOR") && EasyStyle && Get7thFromMajor) {
        SaveSetting("Options", upper == "EASYSTYLE" ? "Get7thFromMajor" : "EasyStyle", "False");
        UpdateConvertOptions(SourceModel, DestinationModel);
    }
}

void F_StyleConverter::PartNameOptionClick() {
    const std::int16_t composer = ctlPartNameOption[1]->isChecked() ? kTrue : kFalse;
    if (composer == PartNamesOption) return;
    PartNamesOption = composer;
    UpdateDestination(DestinationModel, PartNamesOption != 0);
}

void F_StyleConverter::RefMapClick() {
    SaveSetting("Options", "ApplyRefForStyleConvert", ctlRefMap->isChecked() ? "True" : "False");
    ApplyRefForStyleConvert = ctlRefMap->isChecked() ? kTrue : kFalse;
}

// ---- Assignment lines

LineFrames F_StyleConverter::Frames() const {
    LineFrames f;
    f.srcTop = SrcFrame->y() * kTwips;
    f.srcLeft = SrcFrame->x() * kTwips;
    f.dstTop = DestFrame->y() * kTwips;
    f.dstLeft = DestFrame->x() * kTwips;
    f.srcPartWidth = SrcPart[0]->width() * kTwips;
    for (int r = 0; r < 16; ++r) {
        f.srcPartTop[r] = SrcPart[r]->y() * kTwips;
        f.dstPartTop[r] = DstPart[r]->y() * kTwips;
    }
    return f;
}

void F_StyleConverter::DrawAssignments() {
    Lines = ComputeAssignmentLines(Frames(), PartAssignment.data(), SourcePartCount, DestinationPartCount,
                                   StyleConverterWindow.mGraphicAssign);
    for (std::size_t r = 0; r < Lines.size() && r < 16; ++r) {
        LineVisible[r] = PartAssignment[r] < 99;
        if (LineWidth[r] == 0) LineWidth[r] = 1;
    }
    update();
}

void F_StyleConverter::ShowLines(bool Show) {
    LinesShown = Show;
    SingleParts->setVisible(Show);
    btReset->setVisible(Show);
    btConvert->setVisible(Show);
    LabelAutoPartAssign->setVisible(!Show);
    update();
}

void F_StyleConverter::HighlightAssignment(int row, bool on) {
    if (row < 0 || row > 15) return;
    LineWidth[static_cast<std::size_t>(row)] = on ? 2 : 1;
    const bool graphic = StyleConverterWindow.mGraphicAssign;
    const int k = graphic ? PartAssignment[static_cast<std::size_t>(row)] : row;
    const int m = graphic ? SourcePartCount : DestinationPartCount;
    if (m > 0) {
        PartLabel* source = SrcPart[static_cast<std::size_t>((k % m) % 16)];
        source->SetTransparent(on);
        source->SetBorder(on);
    }
    DstPart[static_cast<std::size_t>(row)]->SetTransparent(on);
    DstPart[static_cast<std::size_t>(row)]->SetBorder(on);
    LineVisible[static_cast<std::size_t>(row)] = PartAssignment[static_cast<std::size_t>(row)] < 99;
    update();
}

void F_StyleConverter::PauseKeepingPaint(int ms) {
    // The highlight must stay visible for the pause; windows go on painting meanwhile,
    // but no input reaches them.
    repaint();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        YieldKeepingObjects(20);
        QThread::msleep(10);
    }
}

void F_StyleConverter::CompleteAssignment(int row, PartLabel* pressed) {
    SetMousePointer(0);
    pressed->SetBorder(true);
    DrawAssignments();
    HighlightAssignment(row, true);
    PauseKeepingPaint(AssignPauseMs);
    HighlightAssignment(row, false);
    pressed->SetBorder(false);
    DragPending = false;
}

void F_StyleConverter::SinglePartsClick() {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (DragPending) {
        DragPending = false;
        SetMousePointer(0);
        (DragFromDestination == 1 ? DstPart : SrcPart)[DragStartIndex % 16]->SetBorder(false);
    }
    w.mGraphicAssign = SingleParts->isChecked();
    CmbSrcBank->setVisible(w.mGraphicAssign && CmbSrcBank->count() > 0);
    DrawAssignments();
    UpdateSource(SourceModel, false, true);
}

void F_StyleConverter::SrcPartMouseDown(int i) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (!w.mGraphicAssign || !LinesShown) return;
    if (SourceModel < 6 && DestinationModel < 6) return;
    if (DragPending) {
        if (DragFromDestination == 1) {
            PartAssignment[DragStartIndex] = static_cast<std::uint8_t>(w.mFromConvertBank * SourcePartCount + i);
            DstPart[DragStartIndex]->SetBorder(false);
            CompleteAssignment(DragStartIndex, SrcPart[static_cast<std::size_t>(i)]);
        }
        return;
    }
    SrcPart[static_cast<std::size_t>(i)]->SetBorder(true);
    DragPending = true;
    DragFromDestination = 0;
    DragStartIndex = static_cast<std::uint8_t>(i);
    SetMousePointer(14);
}

bool F_StyleConverter::TechnicsComposerCaption(int row) const {
    return ToWindows1252(DstPart[static_cast<std::size_t>(row)]->text()) !=
           GetPartName(DestinationModel, static_cast<std::uint8_t>(row));
}

void F_StyleConverter::DstPartMouseDown(int i) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (NameOf(SourceModel).substr(0, 4) == NameOf(DestinationModel).substr(0, 4)) return;
    if (DestinationModel < 6 && TechnicsComposerCaption(i)) {
        if (ShowMessage(32, MessageTexts[167], 1, 4) != 6) {
            DragPending = false;
            SetMousePointer(0);
            SrcPart[DragStartIndex % 16]->SetBorder(false);
            return;
        }
        UpdateDestination(DestinationModel, false);
        ctlPartNameOption[0]->setChecked(true);
    }
    if (DragPending) {
        if (DragFromDestination == 0) {
            PartAssignment[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(DragStartIndex + w.mFromConvertBank * SourcePartCount);
            SrcPart[DragStartIndex % 16]->SetBorder(false);
            CompleteAssignment(i, DstPart[static_cast<std::size_t>(i)]);
        }
        return;
    }
    if (!w.mGraphicAssign) return;
    DstPart[static_cast<std::size_t>(i)]->SetBorder(true);
    DragPending = true;
    DragFromDestination = 1;
    DragStartIndex = static_cast<std::uint8_t>(i);
    SetMousePointer(14);
}

void F_StyleConverter::SrcPartClick(int i) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (NameOf(SourceModel).substr(0, 4) == NameOf(DestinationModel).substr(0, 4)) return;
    if (SingleParts->isVisible()) SingleParts->setFocus();
    if (w.mGraphicAssign) return;
    if (SourceModel < 6 && TechnicsComposerCaption(i)) {
        if (ShowMessage(32, MessageTexts[167], 1, 4) != 6) {
            SetMousePointer(0);
            return;
        }
        UpdateDestination(DestinationModel, false);
        ctlPartNameOption[0]->setChecked(true);
    }
    HighlightAssignment(i, true);
    const int left = (SrcFrame->x() + SrcPart[static_cast<std::size_t>(i)]->x()) * kTwips;
    const int top = (SrcFrame->y() + SrcPart[static_cast<std::size_t>(i)]->y()) * kTwips + 150;
    const std::int16_t choice = ShowPopup("Style Parts", left, top, PartAssignment[static_cast<std::size_t>(i)]);
    HighlightAssignment(i, false);
    if (choice < 0) return;
    if (w.mLastPlayIndex < 16) w.mLastPlayIndex = -1;
    PartAssignment[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(choice >= 99 || choice > 255 ? 99 : choice);
    UpdateSource(SourceModel, PartNamesOption != 0, true);
    DrawAssignments();
}

void F_StyleConverter::BackgroundMouseDown(int x, int y) {
    if (!StyleConverterWindow.mGraphicAssign) return;
    HighlightSource = static_cast<std::int16_t>(HitAssignmentLine(Lines, PartAssignment.data(), x, y, HighlightSource));
    if (HighlightSource == -1) return;
    for (int l = 0; l < DestinationPartCount && l < 16; ++l)
        if (PartAssignment[static_cast<std::size_t>(l)] == HighlightSource) HighlightAssignment(l, true);
}

void F_StyleConverter::BackgroundMouseUp() {
    if (HighlightSource == -1) return;
    for (int r = 0; r < DestinationPartCount && r < 16; ++r) HighlightAssignment(r, false);
    HighlightSource = -1;
}

// ---- Loading a source

struct F_StyleConverter::SourceSide {
    std::uint8_t model = 0;
    bool has4Variations = false;
    bool freestyleNewFormat = false;
    StyleConverterWindowState window;
    bool linesShown = true;
    std::array<std::string, 31> composerNames;
    std::array<std::uint8_t, kPartAssignmentSize> assignment{};
    PartRoleList mains{}, intros{}, fills{}, endings{};
    std::array<std::uint8_t, 4> roleCounts{};
    std::uint8_t partCount = 0;
    std::uint8_t chordGroups = 0;
    std::uint8_t tracksPerChord = 0;
    std::array<std::uint8_t, 10> trackTypes{};
    std::string marker;
    TimeSignature timeSignature{};
    std::vector<std::pair<QString, QVariant>> bankEntries;
    int bankIndex = -1;
    bool bankShown = false;
    bool bankEnabled = false;
    std::array<bool, 2> wsChecked{};
    std::array<bool, 2> wsEnabled{};
    QString name;
    QString tempo;
    bool showsNoSource = false;
    std::array<bool, 16> playShown{};
};

std::unique_ptr<F_StyleConverter::SourceSide> F_StyleConverter::TakeSourceSide() const {
    auto side = std::make_unique<SourceSide>();
    side->model = SourceModel;
    side->has4Variations = SourceHas4Variations;
    side->freestyleNewFormat = FreestyleNewFormat;
    side->window = StyleConverterWindow;
    side->linesShown = LinesShown;
    side->composerNames = ComposerNames;
    side->assignment = PartAssignment;
    side->mains = SourceMainParts;
    side->intros = SourceIntroParts;
    side->fills = SourceFillParts;
    side->endings = SourceEndingParts;
    side->roleCounts = SourcePartRoleCounts;
    side->partCount = SourcePartCount;
    side->chordGroups = ImpChordGroups;
    side->tracksPerChord = ImpTracksPerChord;
    side->trackTypes = SourceTrackTypes;
    side->marker = FileNameMarker;
    side->timeSignature = SourceTimeSignature;
    for (int i = 0; i < CmbSrcBank->count(); ++i) side->bankEntries.emplace_back(CmbSrcBank->itemText(i), CmbSrcBank->itemData(i));
    side->bankIndex = CmbSrcBank->currentIndex();
    side->bankShown = !CmbSrcBank->isHidden();
    side->bankEnabled = CmbSrcBank->isEnabled();
    for (std::size_t k = 0; k < 2; ++k) {
        side->wsChecked[k] = WsOption[k]->isChecked();
        side->wsEnabled[k] = WsOption[k]->isEnabled();
    }
    side->name = CtlSrcStyleName->text();
    side->tempo = CtlSrcTempo->text();
    side->showsNoSource = showsNoSource_;
    for (std::size_t r = 0; r < 16; ++r) side->playShown[r] = !btPlay[r]->isHidden();
    return side;
}

void F_StyleConverter::RestoreSourceSide(const SourceSide& before) {
    StyleConverterWindowState& w = StyleConverterWindow;
    SourceModel = before.model;
    SourceHas4Variations = before.has4Variations;
    FreestyleNewFormat = before.freestyleNewFormat;
    // Only what the source side stands for; the modes and the destination bank stay.
    w.mGraphicAssign = before.window.mGraphicAssign;
    w.mStyleLoaded = before.window.mStyleLoaded;
    w.mFromConvertBank = before.window.mFromConvertBank;
    w.mLastPlayIndex = before.window.mLastPlayIndex;
    w.mWsShowGlobals = before.window.mWsShowGlobals;
    w.CtlSrcTempo = before.window.CtlSrcTempo;
    ComposerNames = before.composerNames;
    PartAssignment = before.assignment;
    SourceMainParts = before.mains;
    SourceIntroParts = before.intros;
    SourceFillParts = before.fills;
    SourceEndingParts = before.endings;
    SourcePartRoleCounts = before.roleCounts;
    SourcePartCount = before.partCount;
    ImpChordGroups = before.chordGroups;
    ImpTracksPerChord = before.tracksPerChord;
    SourceTrackTypes = before.trackTypes;
    SourceTimeSignature = before.timeSignature;
    if (SourceModel == 33) SffSourceNaming = true;
    UpdateSource(SourceModel, false, true);
    SffSourceNaming = false;
    FileNameMarker = before.marker;
    {
        const QSignalBlocker quiet(CmbSrcBank);
        CmbSrcBank->clear();
        for (const auto& [text, data] : before.bankEntries) CmbSrcBank->addItem(text, data);
        CmbSrcBank->setCurrentIndex(before.bankIndex);
        CmbSrcBank->setEnabled(before.bankEnabled);
        CmbSrcBank->setVisible(before.bankShown);
    }
    for (std::size_t k = 0; k < 2; ++k) {
        WsOption[k]->setEnabled(before.wsEnabled[k]);
        if (before.wsChecked[k]) WsOption[k]->setChecked(true);
    }
    ShowLines(before.linesShown);
    DrawAssignments();
    CtlSrcStyleName->setText(before.name);
    CtlSrcTempo->setText(before.tempo);
    showsNoSource_ = before.showsNoSource;
    for (std::size_t r = 0; r < 16; ++r) btPlay[r]->setVisible(before.playShown[r]);
    update();
}

void F_StyleConverter::SourceFormatClick(int index) {
    const int group = StyleConverterWindow.mSrcGroup;
    // The source side before the choice below changes any of it.
    const std::unique_ptr<SourceSide> before = TakeSourceSide();
    int code = DirectFormatCode(index, group);
    if (code < 0) {
        const std::vector<FormatChoice> choices = SourceFormatChoices(index, group);
        PopupResult = -1;
        if (PopupChooser) code = PopupChooser(choices);
        else {
            QMenu menu(this);
            // The menu's title and its way out in the language loaded.
            const auto text = [](std::size_t n, const char* english) {
                return ProgramTexts[n].empty() ? QString::fromLatin1(english) : FromWindows1252(ProgramTexts[n]);
            };
            menu.addAction(text(190, "Style Data Format"))->setEnabled(false);
            menu.addSeparator();
            for (const FormatChoice& c : choices) {
                if (!c.visible) {
                    // The destination's own model is not a source here: the entry says where
                    // its files are loaded instead.
                    if (c.code >= 0 && c.code % 100 == DestinationModel)
                        menu.addAction(FromWindows1252(c.caption + DestinationOwnEntryNote(ToWindows1252(btExit->text()))))
                            ->setEnabled(false);
                    continue;
                }
                QAction* action = menu.addAction(c.code == -1 ? text(191, "    E&XIT >>") : FromWindows1252(c.caption));
                action->setData(c.code);
                action->setCheckable(true);
                action->setChecked(c.checked);
            }
            const QPoint at = btSourceFormat[index]->mapToGlobal(QPoint(btSourceFormat[index]->width() + 3, 0));
            QAction* chosen = menu.exec(at);
            code = chosen != nullptr ? chosen->data().toInt() : -1;
        }
        PopupResult = static_cast<std::int16_t>(code);
        if (code >= 0 && code % 100 == 33) {
            SourceHas4Variations = code > 100;
            code = 33;
            SourceModel = 0;
        } else if (code >= 0 && code % 100 == 30) {
            FreestyleNewFormat = code > 100;
            code = 30;
            SourceModel = 0;
        }
    }
    ChooseSource(code, *before);
}

void F_StyleConverter::ChooseSourceModel(int code) { ChooseSource(code, *TakeSourceSide()); }

void F_StyleConverter::ChooseSource(int code, const SourceSide& before) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (code < 0) return;
    // A source read by the destination's own loader replaces the style in memory: the
    // question about its changes comes before the source side shows the new model, so that
    // a Cancel leaves the side with the source loaded before, ready to convert.
    bool asked = false;
    const std::uint8_t chosen = static_cast<std::uint8_t>(code % 100);
    const LoadChoice choice = ChooseLoadEntry(chosen, DestinationModel, SourceHas4Variations, DestHas4Variations, KorgDeviceName);
    if (choice.entry == LoadEntry::Native && HasModule(MakerOf(DestinationModel))) {
        if (!MayReplaceStyleInMemory(kReplaceStyleQuestion)) {
            SourceModel = before.model;
            SourceHas4Variations = before.has4Variations;
            FreestyleNewFormat = before.freestyleNewFormat;
            return;
        }
        asked = true;
    }
    if (code == SourceModel) {
        w.mStyleLoaded = false;
        LoadSource(asked, &before);
        return;
    }
    w.mStyleLoaded = false;
    SourceModel = static_cast<std::uint8_t>(code % 100);
    if (SameCompany(SourceModel, DestinationModel)) {
        w.mGraphicAssign = true;
        ShowLines(false);
    } else {
        ShowLines(true);
        w.mGraphicAssign = SingleParts->isChecked();
    }
    for (int k = 0; k < 30; ++k) ComposerNames[static_cast<std::size_t>(k)].clear();
    InitSourceParas(SourceModel);
    AssignParts();
    if (SourceModel == 33) SffSourceNaming = true;
    UpdateSource(SourceModel);
    SffSourceNaming = false;
    DrawAssignments();
    LoadSource(asked, &before);
}

void F_StyleConverter::LoadClick() { LoadSource(false, nullptr); }

void F_StyleConverter::LoadSource(bool asked, const SourceSide* before) {
    const std::uint8_t s = SourceModel;
    const std::uint8_t d = DestinationModel;
    if (s != d) PartNamesOption = kFalse;
    const bool same = SameCompany(s, d);
    const LoadChoice choice = ChooseLoadEntry(s, d, SourceHas4Variations, DestHas4Variations, KorgDeviceName);
    if (choice.statusWithName) ShowStatus(101, ProgramTexts[138] + NameOf(s));
    else if (choice.statusEmpty) ShowStatus(101, "");
    int result = 0;
    // The import buffer was handed to an importer with a file chosen: whatever it held before
    // may be gone, even when the file was not taken.
    bool fileChosen = false;
    const MakerId maker = MakerOf(choice.entry == LoadEntry::Native ? d : s);
    switch (choice.entry) {
    case LoadEntry::Refused:
        ShowMessage(48, MessageTexts[166], 1, 0);
        break;
    case LoadEntry::None:
        break;
    case LoadEntry::Native:
    case LoadEntry::Import:
        if (!HasModule(maker)) {
            // A maker whose module is not built into the program: say so and load nothing.
            ShowMessage(48, NameOf(choice.entry == LoadEntry::Native ? d : s) + ": this format is not available.", 1, 0);
            break;
        }
        if (choice.entry == LoadEntry::Native) {
            // The file goes straight into the style memory: changes there that are not saved
            // are asked about first.
            if (!asked && !MayReplaceStyleInMemory(kReplaceStyleQuestion)) break;
            asked = true;
            if (choice.setI30UserBank) KorgI30UserBank = kTrue, KorgI40UserBank = kFalse;
            if (choice.setI40UserBank) KorgI40UserBank = kTrue, KorgI30UserBank = kFalse;
            if (d == 33) SffSourceNaming = true;
            // No import: nothing an earlier one left out belongs to this source.
            NotesRemovedOnImport.Clear();
            result = MakerFor(d).LoadStyle(d) ? -1 : 0;
            if (d == 33 && result != 0 && SffHasFourVariations(MidiMetaEvents) != SourceHas4Variations) {
                // The file has the other layout than the one chosen: read as chosen, parts of
                // it would be lost or copies of others. It is read again, from the bytes
                // already in memory, as the layout it has, and the user is told so.
                const bool chosenFour = SourceHas4Variations;
                SourceHas4Variations = SffHasFourVariations(MidiMetaEvents);
                result = LoadSffFromFileBuffer(CurrentFileName) != 0 ? -1 : 0;
                if (result != 0)
                    layoutNote_ = FilledMessageText(kLayoutReadAsFileHoldsIt, {OwnFileName(CurrentFileName),
                                                                                SourceHas4Variations ? "4" : "2",
                                                                                chosenFour ? "4" : "2"});
            }
            SffSourceNaming = false;
            if (result != 0 && choice.copyTimeSignature) SourceTimeSignature = DestinationTimeSignature;
        } else {
            // Not before the file is chosen: a source the module cannot read yet says so first.
            if (TellNotAvailableYet(MakerStep::ImportStyle, s)) break;
            // The remembered folder as a folder (with its slash), not as a name in its parent.
            std::string folder = GetModelPath(s, std::string());
            std::string pattern = choice.pattern;
            // A Technics source is a KN composer file; the dialog says which model it loads.
            if (pattern.empty() && s <= 5) pattern = ".CMP";
            std::string title = ProgramTexts[138] + NameOf(s);
            std::string path;
            if (s >= 17 && s <= 19 && GemHooks.SelectWkStyle) {
                // A WK4, WK6/8 or Genesys style is a position of a block: the WK file selector.
                WkSelectorSaveMode = false;
                path = GemHooks.SelectWkStyle(folder, false);
            } else {
                path = SelectFile(folder, pattern, title);
            }
            const bool korgList = s >= 11 && s <= 13;
            const std::vector<std::string> before = korgList ? MakerFor(s).SourceStyleEntries(s) : std::vector<std::string>();
            fileChosen = !path.empty();
            const bool usable = !path.empty() && SourceFileUsable(path);
            // An SFF file of the other layout than the one chosen is read as it is: the user is
            // told, as on a load.
            const bool chosenFour = SourceHas4Variations;
            if (usable) result = ImportSourceStyle(s, path) ? -1 : 0;
            if (result != 0) sourceFile = path;
            if (result != 0 && SourceHas4Variations != chosenFour)
                ShowMessage(64, FilledMessageText(kLayoutReadAsFileHoldsIt, {OwnFileName(path), SourceHas4Variations ? "4" : "2",
                                                                             chosenFour ? "4" : "2"}),
                            1, 0);
            // A chosen file that was not taken leaves no source at all: no entries and no name
            // of the file before, whatever the maker's reader kept. (A bank that was listed
            // but whose first entry holds no style was taken.)
            const bool listed = korgList && usable && MakerFor(s).SourceStyleEntries(s) != before;
            const bool refused = !path.empty() && result == 0 && !listed;
            if (refused) StyleConverterWindow.mStyleLoaded = false;
            if (s == 14 && !path.empty()) {
                // A new WS file is listed by its style names first; the global names only
                // exist in a file of the whole memory. A file not read lists nothing.
                StyleConverterWindow.mWsShowGlobals = false;
                WsOption[0]->setChecked(true);
                WsOption[1]->setEnabled(result != 0 && WsStyleBase > 100);
                FillSourceBank(result != 0 ? MakerFor(s).SourceStyleEntries(s) : std::vector<std::string>());
            }
            if (s >= 11 && s <= 13 && !refused) FillSourceBank(MakerFor(s).SourceStyleEntries(s));
            if (refused && s >= 11 && s <= 13) FillSourceBank({});
            if (s == 33) SffSourceNaming = false;
            if (choice.copyTimeSignature) SourceTimeSignature = DestinationTimeSignature;
            // Nothing was imported (the dialog cancelled, the file refused): the line that
            // announced the import goes.
            if (result == 0) ShowStatus(-1);
        }
        if (s == 12) FileNameMarker = KorgMFile ? "*i40" : "*i30";
        break;
    }
    AfterLoad(result, same, choice.entry == LoadEntry::Native);
    // A source button whose load read nothing (a question or a file dialog cancelled, a
    // native load that failed) leaves the source loaded before where it was: its layout,
    // name, tempo and Convert are shown again.
    if (before != nullptr && result == 0 && !fileChosen && before->window.mStyleLoaded) RestoreSourceSide(*before);
    // The load cleared or wrote the status line: a save its question made is named there.
    if (asked) ShowSaveMadeByQuestion();
}

void F_StyleConverter::AfterLoad(int result, bool same, bool native) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (native && ApplyRefForStyleConvert && Engine.CurrentMapName && !Engine.CurrentMapName().empty() &&
        Engine.ApplyReferenceMap)
        Engine.ApplyReferenceMap(std::string());
    if (native && result != 0) {
        // The style in memory is the file as read (with the map applied): nothing to save yet.
        KeepStyleFingerprint();
        // Taken in through the converter, the style is a source for a new style: its first
        // save proposes the user's folder, not the folder of the file read.
        StyleConvertedSinceLoad = true;
    }
    if (result == -1) {
        for (int r = 0; r < SourcePartCount && r < 16; ++r) btPlay[r]->setVisible(!same && SrcPart[r]->isVisible());
        if (F_Playstyle* playStyle = F_Playstyle::Open()) playStyle->SourceLoaded(same);
        PlayFileName.clear();
        if (IsPlaying) MidiStop();
    }
    // A source file that was not taken leaves no source: the panel no longer shows the name and
    // play buttons of the one before, which Convert would refuse.
    if (result == 0 && !native && !w.mStyleLoaded) {
        SetText(CtlSrcStyleName, "");
        showsNoSource_ = false;
        SetText(CtlSrcTempo, "120");
        w.CtlSrcTempo = "120";
        // The part labels of a Technics source carry the composer names of the file before.
        for (int k = 0; k < 30; ++k) ComposerNames[static_cast<std::size_t>(k)].clear();
        UpdateSource(SourceModel, false, true);
        for (int r = 0; r < 16; ++r) btPlay[r]->setVisible(false);
    }
    if (result != 0) {
        PreviousStyleName = StyleName;
        w.mStyleLoaded = true;
        w.mLastPlayIndex = -1;
        SetText(CtlSrcStyleName, TrimBlanks(StyleName));
        showsNoSource_ = false;
        // A native load read the style into memory with its tempo; SourceTempo still holds
        // the tempo of the source imported before.
        const int tempo = native ? DestinationTempo : SourceTempo;
        SetText(CtlSrcTempo, std::to_string(tempo > 0 ? tempo : 120));
        w.CtlSrcTempo = Text(CtlSrcTempo);
        // The native load went into the style memory: show it on the destination side.
        if (native) Hooks().RefreshConverterAfterLoad ? Hooks().RefreshConverterAfterLoad() : void();
        if (!same && !native) {
            if (ReassignEmptyParts([](std::uint8_t part) { return ImpPartHasData(part); })) DrawAssignments();
            UpdateSource(SourceModel, false, true);
        }
        w.mFromOptionClick = false;
        // A native load never converts: the import buffer holds nothing of the style just read.
        if (w.mImmediateConvert && !same && !native) ConvertClick();
        if (native) AskSaveAfterLoad(SourceModel, DestinationModel);
    }
    KorgI30UserBank = kFalse;
    KorgI40UserBank = kFalse;
}

void F_StyleConverter::AskSaveAfterLoad(std::uint8_t s, std::uint8_t d) {
    // A note on how the file was read comes first, in the same box.
    const std::string note = layoutNote_.empty() ? std::string() : layoutNote_ + "||";
    layoutNote_.clear();
    // No offer to save what the destination cannot write yet.
    if (!MakerFor(d).NotAvailableYet(MakerStep::SaveStyle, d).empty()) {
        if (!note.empty()) ShowMessage(64, note.substr(0, note.size() - 2), 1, 0);
        return;
    }
    MessageBoxSilent = kTrue;
    const std::int16_t answer = ShowMessage(32, note + SaveQuestionAfterLoad(s, d), 1, 4);
    bool saved = false;
    if (answer == 6) {
        if (d != 11 && d != 12) MessageBoxSilent = kFalse;
        saved = SaveStyleAndNameTheFile();
    }
    MessageBoxSilent = kFalse;
    // What the load made is in no file of this model (a Korg bank with a group taken in is
    // the bank before with that group replaced): not saved now, it is work not saved, which
    // a change of model, a load, a conversion or quitting asks about.
    if (!saved) ForgetStyleFingerprint();
}

void F_StyleConverter::CmbDstBankClick() {
    StyleConverterWindowState& w = StyleConverterWindow;
    const int selection = CmbDstBank->currentIndex();
    if (selection < 0 || selection == w.mToConvertBank) return;
    w.mToConvertBank = static_cast<std::uint8_t>(selection);
    PartNamesOption = ctlPartNameOption[1]->isChecked() ? kTrue : kFalse;
    UpdateDestination(DestinationModel, PartNamesOption != 0);
    if (w.mLastPlayIndex > 15) w.mLastPlayIndex = -1;
}

void F_StyleConverter::CmbSrcBankClick() {
    StyleConverterWindowState& w = StyleConverterWindow;
    const std::uint8_t s = SourceModel;
    const int selection = CmbSrcBank->currentIndex();
    if (selection < 0) return;
    // A Korg bank entry counts as chosen from an option: the play-style window does not
    // start it by itself.
    bool fromOption = w.mFromOptionClick;
    if (s <= 5) {
        if (selection != w.mFromConvertBank) {
            w.mFromConvertBank = static_cast<std::uint8_t>(selection);
            w.mLastPlayIndex = -1;
            UpdateSource(s, false, true);
            if (F_Playstyle* playStyle = F_Playstyle::Open()) {
                playStyle->ChooseBank(w.mFromConvertBank);
                w.mFromOptionClick = true;
            }
        }
        fromOption = w.mFromOptionClick;
    } else if (s >= 11 && s <= 14) {
        // One style of the listed Korg bank or GEM WS file, by its entry.
        w.mLastPlayIndex = -1;
        const bool loaded = ImportSourceStyleNumber(s, CmbSrcBank->itemData(selection).toInt());
        w.mStyleLoaded = loaded;
        if (loaded) AfterLoad(-1, SameCompany(s, DestinationModel), false);
        fromOption = s != 14 || fromOption;
    } else {
        return;
    }
    if (F_Playstyle* playStyle = F_Playstyle::Open()) {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(playStyle->parentWidget())) frame->raise();
        else playStyle->raise();
        // The source that plays there is the one just chosen.
        if (IsPlaying && PlayBank == 0 && !fromOption) {
            PlayFileName.clear();
            MidiStop();
            IsPlaying = false;
            playStyle->btPlay_Click();
        }
    }
}

void F_StyleConverter::WsOptionClick(int index) {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (SourceModel != 14 || (index == 1) == w.mWsShowGlobals) return;
    if (index == 1 && WsStyleBase <= 100) return;
    w.mWsShowGlobals = index == 1;
    WsOption[static_cast<std::size_t>(index)]->setChecked(true);
    // The same styles under their other names: the chosen one stays chosen.
    const int selection = CmbSrcBank->currentIndex();
    FillSourceBank(MakerFor(SourceModel).SourceStyleEntries(SourceModel));
    if (selection >= 0 && selection < CmbSrcBank->count()) {
        const QSignalBlocker quiet(CmbSrcBank);
        CmbSrcBank->setCurrentIndex(selection);
    }
}

void F_StyleConverter::FillSourceBank(const std::vector<std::string>& entries) {
    const QSignalBlocker quiet(CmbSrcBank);
    CmbSrcBank->clear();
    for (std::size_t i = 0; i < entries.size(); ++i) CmbSrcBank->addItem(FromWindows1252(entries[i]), static_cast<int>(i));
    if (!entries.empty()) CmbSrcBank->setCurrentIndex(0);
    CmbSrcBank->setVisible(!entries.empty());
}

// ---- Converting and saving

void F_StyleConverter::ConvertMouseDown() { StyleConverterWindow.mFromOptionClick = false; }

void F_StyleConverter::ConvertClick() {
    StyleConverterWindowState& w = StyleConverterWindow;
    if (w.mFromOptionClick) {
        w.mFromOptionClick = false;
        return;
    }
    if (UpperAscii(NameOf(SourceModel)).find("KORG") != std::string::npos) {
        if (SkipNextConvert) {
            SkipNextConvert = false;
            return;
        }
        if (KorgImportBusy) {
            KorgImportBusy = false;
            SkipNextConvert = true;
        } else {
            SkipNextConvert = false;
        }
    }
    if (!w.mStyleLoaded) {
        ShowMessage(48, MessageTexts[150], 1, 0);
        return;
    }
    // A file of the destination's own maker that its loader took straight into the style
    // memory (a KN composer of another KN model, converted by the KN loader) is the style
    // already: the import buffer holds nothing, and a conversion would overwrite the loaded
    // parts with its empty parts.
    if (ChooseLoadEntry(SourceModel, DestinationModel, SourceHas4Variations, DestHas4Variations, KorgDeviceName).entry ==
        LoadEntry::Native) {
        LogError("Convert: the source was loaded into the style memory; nothing to convert");
        return;
    }
    // The conversion replaces the style in memory (of a Korg bank, the slot chosen): work
    // there that is not saved is asked about first, as before a load.
    const bool bank = DestinationModel >= 11 && DestinationModel <= 13;
    const bool asked = bank ? BankSlotHoldsUnsavedWork(SelectedStyleIndex) : StyleChangedSinceKept();
    if (asked && !MayReplaceStyleInMemory(kReplaceStyleQuestion)) return;
    // A destination with fewer main variations than the source leaves some out: the user
    // hears which before it happens.
    if (const std::vector<std::uint8_t> left = SameCompany(SourceModel, DestinationModel)
                                                   ? std::vector<std::uint8_t>()
                                                   : MainsLeftOut([](std::uint8_t part) { return ImpPartHasData(part); },
                                                                  [](std::uint8_t a, std::uint8_t b) {
                                                                      for (int slot = 0; slot <= ImpHeaders.LastSlot(); ++slot)
                                                                          if (!TracksAreEqual(ImpData, a, slot, b, slot)) return false;
                                                                      return true;
                                                                  });
        !left.empty()) {
        std::vector<std::string> names;
        for (std::uint8_t part : left) names.push_back(GetPartName(SourceModel, part));
        if (ShowMessage(48, MainsLeftOutQuestion(names, PartRoleCounts[0]), 1, 1) != 1) return;
    }
    StyleName = PreviousStyleName;
    std::uint8_t s = SourceModel;
    std::uint8_t d = DestinationModel;
    // The conversion has told the user when the destination cannot take it: nothing to show.
    const bool converted = ConvertStyle(s, d, sourceFile);
    // The conversion cleared the status line: a save the question made is named there.
    if (asked) ShowSaveMadeByQuestion();
    if (!converted && !MakerFor(d).NotAvailableYet(MakerStep::ConvertInto, d).empty()) return;
    ConvertedFromOtherMaker = DestinationModel < 6 && SourceModel >= 6;
    UpdateDestination(DestinationModel, DestinationModel < 6);
    SetText(ctlTempo, std::to_string(SourceTempo));
    w.ctlTempo = Text(ctlTempo);
    DestinationTempo = SourceTempo;
    if (MarkFileName && StyleName.find(FileNameMarker) == std::string::npos)
        StyleName = MarkedStyleName(StyleName, FileNameMarker, StyleNameLength);
    SetText(ctlStyleName, StyleName);
    if (DestinationModel < 11 || DestinationModel > 13) {
        if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
        StyleSlotNames[0] = StyleName;
    } else {
        // A Korg bank slot takes the marked name too, and the style panel's slot list shows it.
        const int slot = std::clamp<int>(SelectedStyleIndex, 0, static_cast<int>(BankStyleNames.size()) - 1);
        BankStyleNames[static_cast<std::size_t>(slot)] = StyleName;
        if (StylePanel() != nullptr && slot < StylePanel()->CmbStyleSelect->count())
            StylePanel()->CmbStyleSelect->setItemText(slot, FromWindows1252(KorgSlotEntry(DestinationModel, slot, StyleName)));
    }
    if (!w.mImmediateConvert) {
        // The conversion itself beeps when it was not started right after a load.
        SetMousePointer(0);
        return;
    }
    bool korgSlotButtons = false;
    const std::string question = SaveQuestionAfterConvert(SourceModel, DestinationModel, korgSlotButtons);
    if (!korgSlotButtons) {
        if (ShowMessage(32, question, 1, 4) == 6) SaveStyleAndNameTheFile();
    } else {
        const std::int16_t answer = ShowMessage(32, question, 1, MessageTexts[164]);
        if (answer == 1) SaveStyleAndNameTheFile();
        else if (answer == 2 && StylePanel() != nullptr) {
            // Another slot first: the user picks it in the style panel.
            StylePanel()->raise();
            StylePanel()->CmbStyleSelect->setFocus();
        }
    }
    w.mFromOptionClick = true;
}

void F_StyleConverter::SaveClick() {
    std::string key = "sav_kn";
    DoFileCommand(key);
    // The save may have shortened or cleaned the name for the file.
    ShowDestinationName();
}

void F_StyleConverter::ShowDestinationName() {
    SetText(ctlStyleName, IsKorgDestination() ? BankStyleNames[std::clamp<int>(SelectedStyleIndex, 0, 96)]
                                              : (StyleSlotNames.empty() ? std::string() : StyleSlotNames[0]));
}

void F_StyleConverter::StyleNameValidate() {
    const std::string text = Text(ctlStyleName);
    const int length = StyleNameLength;
    if (DestinationModel < 11 || DestinationModel > 13) {
        if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
        StyleSlotNames[0] = LimitStyleName(text, StyleNameLength);
        SetText(ctlStyleName, StyleSlotNames[0]);
        if (DestinationModel > 5 && DestinationModel != 33)
            WriteParaTableText(StyleSlotNames[0] + std::string(8, ' '), 0, StyleNameRow, length);
        StyleName = StyleSlotNames[0];
    } else {
        if (TrimBlanks(text) != TrimBlanks(StyleName)) KorgSlotModified = true;
        StyleName = LimitStyleName(text, StyleNameLength);
        SetText(ctlStyleName, StyleName);
        const int slot = std::clamp<int>(SelectedStyleIndex, 0, 96);
        BankStyleNames[static_cast<std::size_t>(slot)] = StyleName;
        // The style panel lists the slot under its new name.
        if (F_StyleControl* panel = StylePanel(); panel != nullptr && slot < panel->CmbStyleSelect->count()) {
            const QSignalBlocker quiet(panel->CmbStyleSelect);
            panel->CmbStyleSelect->setItemText(slot, FromWindows1252(KorgSlotEntry(DestinationModel, slot, StyleName)));
        }
        if (DestinationModel != 13)
            WriteParaTableText(StyleName + std::string(8, ' '), 0, StyleNameRow, length);
    }
    ShowStyleInfo();
}

void F_StyleConverter::TempoValidate() {
    const int tempo = ParseTempoText(Text(ctlTempo));
    SetText(ctlTempo, std::to_string(tempo));
    StyleConverterWindow.ctlTempo = Text(ctlTempo);
    DestinationTempo = static_cast<std::int16_t>(tempo);
    if (StyleConverterWindow.mLastPlayIndex > 15) StyleConverterWindow.mLastPlayIndex = 32;
    ShowStyleInfo();
    if (F_Playstyle* playStyle = F_Playstyle::Open(); playStyle != nullptr && PlayStyleWindowOpen && PlayBank == 1)
        playStyle->TakeTempo(Text(ctlTempo));
}

void F_StyleConverter::SrcTempoValidate() {
    StyleConverterWindow.CtlSrcTempo = Text(CtlSrcTempo);
    if (StyleConverterWindow.mLastPlayIndex < 16) StyleConverterWindow.mLastPlayIndex = -1;
}

// ---- Playing parts

bool F_StyleConverter::PlayFile() {
    // The controller loops the part, lights the lamps and starts at its From position.
    return !PlayFileName.empty() && F_MCIControl.midi_play(PlayFileName);
}

void F_StyleConverter::ShowPlayDisplay() {
    const auto showRow = [](const LedRow& row, QFrame* rectangle, std::array<QFrame*, 8>& leds, bool source) {
        rectangle->setVisible(row.frameVisible);
        rectangle->resize(std::max(1, Px(row.frameWidthTwips)), rectangle->height());
        for (std::size_t n = 0; n < 8; ++n) {
            // A lit lamp is filled (the first of the source row red, the rest green); an
            // unlit one shows its outline only.
            const QString fill = !row.lit[n] ? QStringLiteral("transparent")
                                 : (source && n == 0) ? QStringLiteral("#FF0000")
                                                      : QStringLiteral("#00C000");
            leds[n]->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black; border-radius: 4px;").arg(fill));
            leds[n]->setProperty("lit", row.lit[n]);
            leds[n]->setVisible(row.visible[n]);
            leds[n]->raise();
        }
    };
    showRow(ConverterPlay.source, SrcLEDRectangle, SrcLED, true);
    showRow(ConverterPlay.destination, DstLedRectangle, DstLED, false);
    StatusInfo->setStyleSheet(ConverterPlay.statusInfoBlack ? QString() : QStringLiteral("color: red;"));
    StatusInfo->setText(FromWindows1252(ConverterPlay.statusInfoCaption));
    const std::string map = Engine.CurrentMapName ? Engine.CurrentMapName() : std::string();
    ctlRefMap->setVisible(ConverterPlay.ctlRefMapVisible && !map.empty());
}

void F_StyleConverter::PlayStyleClick() {
    // Shown beside the converter, or brought to the front when it is open already.
    if (auto* main = qobject_cast<ui::QuintaverdeMain*>(window()))
        main->ShowModuleWindow(static_cast<int>(ModuleWindow::PlayStyle));
}

void F_StyleConverter::ExitClick() {
    // The module's frame closes with it; closing runs QueryUnload and Unload.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

void F_StyleConverter::SetPlayCaptions(int playing) {
    for (int k = 0; k < 32; ++k)
        if (btPlay[k]->text() != kIdleGlyph) btPlay[k]->setText(kIdleGlyph);
    if (playing >= 0 && playing < 32) btPlay[playing]->setText(kPlayingGlyph);
}

void F_StyleConverter::PlayMouseDown(int index) {
    StyleConverterWindowState& w = StyleConverterWindow;
    int i = index;
    if (i == w.mLastPlayIndex) {
        if (IsPlaying) {
            MidiStop();
            SetPlayCaptions(-1);
            IsPlaying = false;
        } else {
            IsPlaying = PlayFile();
            if (i >= 0 && i < 32) btPlay[i]->setText(kPlayingGlyph);
        }
        return;
    }
    if (SourcePartCount == 0) SourcePartCount = DestinationPartCount;
    if (!w.mGraphicAssign && i < 16) i = PartAssignment[static_cast<std::size_t>(i)];
    // A row that no source part feeds (99) has nothing to play: nothing changes.
    if (i >= 32) return;
    if (IsPlaying) MidiStop();
    w.mLastPlayIndex = static_cast<std::int16_t>(i);
    PlayPart = static_cast<std::int16_t>(i % 16);
    PlayBank = static_cast<std::int16_t>(i / 16);
    if (F_Playstyle* playStyle = F_Playstyle::Open(); playStyle != nullptr && PlayStyleWindowOpen)
        playStyle->ShowPartPlaying();
    const bool destination = i > 15;
    const int part = i % 16 + (destination ? w.mToConvertBank * DestinationPartCount : w.mFromConvertBank * SourcePartCount);
    CreateMidifile(destination ? DestinationModel : SourceModel, "", static_cast<std::int16_t>(part), kPlayPart);
    IsPlaying = PlayFile();
    SetPlayCaptions(i);
}

void F_StyleConverter::ResetClick() {
    AssignParts();
    if (StyleConverterWindow.mGraphicAssign) DrawAssignments();
    else UpdateSource(SourceModel);
}

// ---- Keys, mouse, painting, closing

void F_StyleConverter::KeyPress(int key) {
    if (key == 27) {
        if (DragPending) {
            DragPending = false;
            SetMousePointer(0);
            (DragFromDestination == 1 ? DstPart : SrcPart)[DragStartIndex % 16]->SetBorder(false);
        }
    } else if (key == 13 || key == 48 || key == 32) {
        if (IsPlaying) {
            MidiStop();
            IsPlaying = false;
            SetPlayCaptions(-1);
        } else {
            const QWidget* focused = QApplication::focusWidget();
            const bool onPlay = std::find(btPlay.begin(), btPlay.end(), focused) != btPlay.end();
            if (onPlay && StyleConverterWindow.mLastPlayIndex >= 0) PlayMouseDown(StyleConverterWindow.mLastPlayIndex);
        }
    }
}

void F_StyleConverter::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape) KeyPress(27);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) KeyPress(13);
    else if (!text.isEmpty()) KeyPress(text.at(0).unicode());
    QWidget::keyPressEvent(event);
}

void F_StyleConverter::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    BackgroundMouseDown(p.x() * kTwips, p.y() * kTwips);
}

void F_StyleConverter::mouseReleaseEvent(QMouseEvent*) { BackgroundMouseUp(); }

void F_StyleConverter::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The part columns move when their captions are fitted anew (a language switched while the
    // window is open): the lines follow them to where they are now.
    Lines = ComputeAssignmentLines(Frames(), PartAssignment.data(), SourcePartCount, DestinationPartCount,
                                   StyleConverterWindow.mGraphicAssign);
    if (!LinesShown) return;
    QPainter painter(this);
    const auto line = [&painter](const LineSegment& s) {
        painter.drawLine(Px(s.x1), Px(s.y1), Px(s.x2), Px(s.y2));
    };
    for (std::size_t r = 0; r < Lines.size() && r < 16; ++r) {
        if (!LineVisible[r]) continue;
        painter.setPen(QPen(Qt::black, std::max(1, LineWidth[r])));
        line(Lines[r].src);
        line(Lines[r].mid);
        line(Lines[r].dst);
        painter.setPen(QPen(Qt::black, 2));
        line(Lines[r].arrowDown);
        line(Lines[r].arrowUp);
    }
}

void F_StyleConverter::QueryUnload() {
    DestinationTempo = static_cast<std::int16_t>(ParseTempoText(Text(ctlTempo)));
    if (!IsKorgDestination()) {
        if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
        StyleSlotNames[0] = Text(ctlStyleName);
    } else {
        StyleName = Text(ctlStyleName);
    }
    ShowStyleInfo();
    ConverterWindowLeft = x() * kTwips;
    ConverterWindowTop = y() * kTwips;
}

void F_StyleConverter::closeEvent(QCloseEvent* event) {
    QueryUnload();
    // The play-style window opened beside the converter goes with it.
    if (auto* main = qobject_cast<ui::QuintaverdeMain*>(window()))
        if (QMdiSubWindow* playStyle = main->ModuleWindow(static_cast<int>(ModuleWindow::PlayStyle))) playStyle->close();
    CurrentPage = 1;
    SetMenuForPage("MainPage");
    QWidget::closeEvent(event);
}

void F_StyleConverter::showEvent(QShowEvent* event) {
    CurrentPage = 2;
    QWidget::showEvent(event);
    // Once the frame has been sized and placed for the opening.
    // A window widened for a longer language while it was open gives the room back when it
    // opens in a shorter one.
    QTimer::singleShot(0, this, [this] {
        KeepFrameAround();
        GiveBackMainWidth();
    });
}

void F_StyleConverter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KeepFrameAround();
}

void F_StyleConverter::KeepFrameAround() {
    // The window grows when its captions need room (other source models, other languages):
    // the module frame around it grows along, or the new part would be cut off.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame == nullptr || frame->isMaximized()) return;
    const QSize lacking = (size() - frame->contentsRect().size()).expandedTo(QSize(0, 0));
    if (!lacking.isNull()) frame->resize(frame->size() + lacking);
    // A frame reaching past the right of the work area moves left, as far as its left edge
    // allows; what is still over widens the program's window, within the screen.
    const QWidget* area = frame->parentWidget();
    if (area == nullptr) return;
    int over = frame->geometry().right() - (area->width() - 1);
    if (over <= 0) return;
    const int left = std::max(0, frame->x() - over);
    over -= frame->x() - left;
    frame->move(left, frame->y());
    QWidget* top = window();
    if (over <= 0 || top == this || top->isMaximized() || top->isFullScreen()) return;
    if (const QScreen* screen = top->screen())
        over = std::min(over, screen->availableGeometry().right() - top->frameGeometry().right());
    if (over <= 0) return;
    // The width the program's window had before: it goes back to it once the window needs no more.
    if (!top->property(kWidthBeforeConverter).isValid()) top->setProperty(kWidthBeforeConverter, top->width());
    top->resize(top->width() + over, top->height());
}

void F_StyleConverter::GiveBackMainWidth() {
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* top = window();
    if (frame == nullptr || frame->isMaximized() || top == this || top->isMaximized() || top->isFullScreen()) return;
    const QVariant before = top->property(kWidthBeforeConverter);
    const QWidget* area = frame->parentWidget();
    if (!before.isValid() || area == nullptr) return;
    // The room the frame leaves on its right, and what it can give by moving left.
    const int spare = (area->width() - 1) - frame->geometry().right() + frame->x();
    if (spare <= 0) return;
    const int width = std::max(before.toInt(), top->width() - spare);
    const int shrink = top->width() - width;
    if (shrink > 0) {
        const int overAfter = frame->geometry().right() - (area->width() - 1 - shrink);
        if (overAfter > 0) frame->move(frame->x() - overAfter, frame->y());
        top->resize(width, top->height());
    }
    if (width <= before.toInt()) top->setProperty(kWidthBeforeConverter, QVariant());
}

void InstallStyleConverterModule(ui::QuintaverdeMain& main) {
    main.SetModuleWindowFactory(static_cast<int>(ModuleWindow::StyleConverter),
                                [] { return new F_StyleConverter(); });
    InstallStyleConverterHooks();
}

void InstallStyleConverterHooks() {
    // What the frame and the engine ask of the converter; with the converter closed there
    // is nothing to take over or to show.
    Hooks().TakeOverConverterEdits = [] {
        if (F_StyleConverter* converter = OpenStyleConverter()) converter->TakeOverEdits();
    };
    Hooks().RefreshConverterAfterLoad = [] {
        if (F_StyleConverter* converter = OpenStyleConverter()) converter->RefreshAfterLoad();
    };
    Engine.ForgetConverterSource = [] {
        StyleConverterWindow.mStyleLoaded = false;
        StyleConverterWindow.mLastPlayIndex = -1;
    };
}

}  // namespace qv
