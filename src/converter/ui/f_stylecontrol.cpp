#include "converter/ui/f_stylecontrol.h"

#include "common/strings.h"

#include <QMdiArea>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QThread>
#include <algorithm>

#include "common/error_log.h"
#include "common/message_box.h"
#include "model/style_fingerprint.h"
#include "common/model_captions.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "convert/convert_state.h"
#include "convert/dispatchers.h"
#include "frame/bank_slot_work.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/refmap_autoload.h"
#include "frame/startup.h"
#include "convert/parameter_texts.h"
#include "converter/ui/f_styleconverter.h"
#include "editor/ui/f_styleeditor.h"
#include "playback/play_style.h"
#include "playback/playback_state.h"
#include "playback/ui/f_playstyle.h"
#include "state/yamaha_state.h"
#include "frame/main_window_layout.h"
#include "frame/settings_store.h"
#include "frame/ui/quintaverde_main.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_bank.h"
#include "platform/qt_feedback.h"
#include "platform/windows1252.h"
#include "state/wersi_state.h"

namespace qv {

namespace {

F_StyleControl* thePanel = nullptr;

int Px(int twips) { return twips / 15; }

// The question before a device's empty style replaces a style loaded or saved, and the
// status line's word after the reload.
constexpr int kDeviceReplacesStyleQuestion = 2;
constexpr int kQuestionIcon = 32;
constexpr int kEmptyStyleStartedText = 233;

// Waits while windows go on painting; no input reaches them meanwhile.
void PauseKeepingPaint(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        YieldKeepingObjects(20);
        QThread::msleep(10);
    }
}

// The main window's mode line names the device chosen; the keyboard picture is drawn anew.
void ShowModeLine(std::uint8_t model) {
    CallHook(Hooks().SetModeLabel, "SetModeLabel", ModeLabelCaption(model), ModeLabelPointSize(model));
    // The window's title names the device the mode line names.
    QuintaverdeMain.Caption = ProgramCaption(MakerWordOf(model));
    if (Hooks().MenuChanged) Hooks().MenuChanged();
}

void RedrawKeyboard(const QWidget* panel) {
    const QWidget* area = panel->parentWidget();
    if (area == nullptr) return;
    if (auto* background = area->findChild<QWidget*>("Background", Qt::FindDirectChildrenOnly))
        if (auto* keyboard = background->findChild<QWidget*>("PicKeyboard")) keyboard->update();
}

// The reference map remembered for the model (or its default map) replaces the current one.
void LoadModelMap(std::uint8_t model) { AutoLoadReferenceMap(model); }

// The status line says which device's empty style the reload started.
void ShowEmptyStyleStarted(const std::string& device) {
    std::string text = ProgramTextField(kEmptyStyleStartedText, 0, "The empty style for the %1 was started.");
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, TrimBlanks(device));
    ShowStatus(101, text);
}

}  // namespace

F_StyleControl::F_StyleControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("F_StyleControl"));
    setWindowTitle(QStringLiteral("Style"));
    FileNameLabel = new QLabel(QStringLiteral("Style"), this);
    FileName = new QLineEdit(this);
    FileName->setAlignment(Qt::AlignCenter);
    Label3 = new QLabel(QStringLiteral("Tempo"), this);
    Tempo = new QLineEdit(QStringLiteral("120"), this);
    Tempo->setAlignment(Qt::AlignCenter);
    CmbLabel = new QLabel(this);
    CmbModel = new QComboBox(this);
    CmbModel->setEditable(true);
    CmbStyleSelect = new QComboBox(this);
    CmbStyleSelect->setEditable(true);
    LbUserStyleNr = new QLabel(this);
    PlaceControls();
    CmbLabel->hide();
    CmbModel->hide();
    CmbStyleSelect->hide();
    connect(FileName, &QLineEdit::editingFinished, this, [this] { FileNameValidate(); });
    connect(Tempo, &QLineEdit::editingFinished, this, [this] { TempoValidate(); });
    // A device choice loads a template or runs start-up again (menus rebuilt, windows
    // closed): it runs once the list has finished handling the choice.
    connect(CmbModel, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CmbModelClick(); },
            Qt::QueuedConnection);
    connect(CmbStyleSelect, QOverload<int>::of(&QComboBox::activated), this, [this](int) { CmbStyleSelectClick(); });
    thePanel = this;
}

F_StyleControl::~F_StyleControl() {
    if (thePanel == this) thePanel = nullptr;
}

QString LongestNameSample(int characters) {
    QString name;
    for (int i = 0; i < characters; ++i) name += QLatin1Char(static_cast<char>('A' + i % 26));
    return name;
}

int LineEditWidthFor(const QLineEdit* box, int textAdvance) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins margins = box->textMargins();
    // Qt keeps 2 pixels on each side of the text and a pixel for the cursor.
    return textAdvance + 2 * frame + margins.left() + margins.right() + 4 + 1;
}

void F_StyleControl::PlaceControls() {
    FileNameLabel->setGeometry(Px(60), Px(60), Px(1100), Px(225));
    // The name box shows the longest name a destination holds.
    const int nameWidth =
        LineEditWidthFor(FileName, FileName->fontMetrics().horizontalAdvance(LongestNameSample(kLongestStyleName)));
    FileName->setMinimumWidth(nameWidth);
    FileName->setGeometry(Px(60), Px(300), std::max(Px(2235), nameWidth), Px(285));
    Label3->setGeometry(Px(60), Px(660), Px(1100), Px(225));
    Tempo->setGeometry(Px(1230), Px(630), Px(1695), Px(285));
    CmbLabel->setGeometry(Px(60), Px(1000), Px(2235), Px(225));
    CmbModel->setGeometry(Px(60), Px(1240), Px(2235), Px(315));
    CmbStyleSelect->setGeometry(Px(60), Px(1620), Px(2235), Px(315));
    LbUserStyleNr->setGeometry(Px(60), Px(1980), Px(2235), Px(225));
}

void F_StyleControl::ShowStyleInfoFields() {
    SetCaption(StyleControl.Caption);
    FileName->setText(FromWindows1252(StyleControl.FileName));
    Tempo->setText(FromWindows1252(StyleControl.Tempo));
}

void F_StyleControl::ShowDeviceList(const std::vector<std::string>& devices, const std::string& selected) {
    CmbLabel->setText(FromWindows1252(ProgramTexts[108]));
    CmbLabel->show();
    // The list is filled anew only when it changed: a choice in it loads the template,
    // which shows the list again while the choice is being handled.
    QStringList entries;
    for (const std::string& device : devices) entries << FromWindows1252(device);
    QStringList shown;
    for (int i = 0; i < CmbModel->count(); ++i) shown << CmbModel->itemText(i);
    const QSignalBlocker quiet(CmbModel);
    if (shown != entries) {
        CmbModel->clear();
        CmbModel->addItems(entries);
    }
    const int at = CmbModel->findText(FromWindows1252(selected));
    if (at >= 0) CmbModel->setCurrentIndex(at);
    else CmbModel->setEditText(FromWindows1252(selected));
    // The SFF list stands below its label, clear of the tempo row.
    CmbLabel->setGeometry(Px(60), Px(1000), Px(2235), Px(225));
    CmbModel->setGeometry(Px(60), Px(1240), Px(2235), Px(315));
    CmbModel->show();
    resize(std::max(width(), CmbModel->geometry().right() + Px(60)), std::max(height(), Px(1680)));
}

void F_StyleControl::ShowOasModeBox(int mode) {
    const QSignalBlocker quiet(CmbModel);
    // Only the two sets can be chosen: no text of the user's own.
    CmbModel->setEditable(false);
    CmbModel->clear();
    CmbModel->addItems({QStringLiteral("  XG"), QStringLiteral("  Wersi")});
    CmbModel->setCurrentIndex(std::clamp(mode, 0, 1));
    CmbModel->setGeometry(Px(1210), Px(1240), Px(1730), Px(315));
    CmbLabel->setGeometry(Px(60), Px(1280), Px(1100), Px(225));
    CmbLabel->show();
    CmbModel->show();
    resize(std::max(width(), CmbModel->geometry().right() + Px(60)), std::max(height(), Px(1650)));
}

void F_StyleControl::SetCaption(const std::string& caption) {
    FileNameLabel->setText(FromWindows1252(caption));
    // A long caption (the SFF file type) is shown whole.
    FileNameLabel->resize(std::max(Px(1100), FileNameLabel->sizeHint().width()), FileNameLabel->height());
    if (FileNameLabel->geometry().right() + Px(60) > width())
        resize(FileNameLabel->geometry().right() + Px(60), height());
}

void F_StyleControl::ResetForModelChange() {
    const QSignalBlocker quiet(CmbModel);
    CmbModel->clear();
    CmbModel->setEditable(true);
    CmbStyleSelect->hide();
    // A loader of the old model may have moved the lists and boxes (the Kawai CP list sits
    // higher up, in a smaller font); the new model starts from the panel as designed and
    // its own loader shows what it needs.
    CmbModel->hide();
    CmbLabel->hide();
    PlaceControls();
}

void F_StyleControl::CmbModelClick() {
    const std::string entry = ToWindows1252(CmbModel->currentText());
    // The choices that load the model's empty template (or start the model afresh) replace
    // the style in memory: changes there that are not saved are asked about first, and
    // Cancel leaves the box on the device in force.
    const bool replaces = DestinationModel == 33 || (DestinationModel == 12 && entry != KorgDeviceName) ||
                          (DestinationModel == 38 && entry != KawaiDeviceName) ||
                          (DestinationModel == 22 && !TemplateLoad && CmbModel->currentIndex() >= 0 &&
                           CmbModel->currentIndex() <= 1 && CmbModel->currentIndex() != OasMode);
    // A style loaded or saved, without changes, is not lost by the reload, but it leaves the
    // screen: the question names it and the device whose empty style takes its place.
    // (A style with changes has had its own question.)
    const bool templateReload = DestinationModel == 33 || DestinationModel == 12 || DestinationModel == 38;
    const bool changed = StyleChangedSinceKept();
    const auto keepLoadedStyle = [&] {
        if (!templateReload || changed || StyleIsTheEmptyTemplate()) return false;
        std::string shown = DestinationModel == 12 && !KorgBankName.empty() ? KorgBankName : ToWindows1252(FileName->text());
        shown = TrimBlanks(shown);
        const std::string& device =
            DestinationModel == 33 ? SffDeviceModel : DestinationModel == 12 ? KorgDeviceName : KawaiDeviceName;
        return ShowMessage(kQuestionIcon, FilledMessageText(kDeviceReplacesStyleQuestion, {shown, TrimBlanks(entry), TrimBlanks(device)}),
                           0, 1) == 2;
    };
    if (replaces && (!MayReplaceStyleInMemory(kReplaceStyleQuestion) || keepLoadedStyle())) {
        const QSignalBlocker quiet(CmbModel);
        if (DestinationModel == 22) {
            CmbModel->setCurrentIndex(OasMode);
        } else {
            const std::string& device =
                DestinationModel == 33 ? SffDeviceModel : DestinationModel == 12 ? KorgDeviceName : KawaiDeviceName;
            const int at = CmbModel->findText(FromWindows1252(device));
            if (at >= 0) CmbModel->setCurrentIndex(at);
            else CmbModel->setEditText(FromWindows1252(device));
        }
        return;
    }
    switch (DestinationModel) {
    case 33: {
        SffDeviceModel = entry;
        SetMousePointer(11);
        SaveSetting("Common", "SFFDeviceName", SffDeviceModel);
        TemplateLoad = kTrue;
        LoadStyle();
        std::uint8_t model = 33;
        LoadModelPicture(model);
        ShowModeLine(33);
        RedrawKeyboard(this);
        LoadModelMap(33);
        std::string upper = SffDeviceModel;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        LongFileNames = IsExtendedSffModel(upper) ? kTrue : kFalse;
        PauseKeepingPaint(400);
        ShowEmptyStyleStarted(SffDeviceModel);
        SetMousePointer(0);
        TemplateLoad = kFalse;
        break;
    }
    case 11:
        KorgDeviceName = entry;
        SaveSetting("Common", "KorgDeviceName", KorgDeviceName);
        ShowModeLine(11);
        LoadModelMap(11);
        break;
    case 12:
        if (entry != KorgDeviceName) {
            SetMousePointer(11);
            KorgDeviceName = entry;
            SaveSetting("Common", "KorgDeviceName", KorgDeviceName);
            TemplateLoad = kTrue;
            ShowModeLine(12);
            std::uint8_t model = 12;
            LoadModelPicture(model);
            KorgI30UserBank = kFalse;
            KorgI40UserBank = kFalse;
            LoadStyle();
            LoadModelMap(12);
            ShowEmptyStyleStarted(KorgDeviceName);
            TemplateLoad = kFalse;
            SetMousePointer(0);
        }
        break;
    case 38:
        if (entry != KawaiDeviceName) {
            SetMousePointer(11);
            KawaiDeviceName = entry;
            SaveSetting("Common", "KawaiDeviceName", KawaiDeviceName);
            TemplateLoad = kTrue;
            ShowModeLine(38);
            std::uint8_t model = 38;
            LoadModelPicture(model);
            LoadStyle();
            LoadModelMap(38);
            ShowEmptyStyleStarted(KawaiDeviceName);
            TemplateLoad = kFalse;
            SetMousePointer(0);
        }
        break;
    case 22:
        if (!TemplateLoad && CmbModel->currentIndex() >= 0 && CmbModel->currentIndex() <= 1 &&
            CmbModel->currentIndex() != OasMode) {
            OasMode = static_cast<std::uint8_t>(CmbModel->currentIndex());
            SaveSetting("Common", "OasMode", std::to_string(OasMode));
            CallHook(Hooks().InitProgram, "InitProgram");
        }
        break;
    default:
        break;
    }
    KorgI30UserBank = kFalse;
    KorgI40UserBank = kFalse;
    if (replaces) ShowSaveMadeByQuestion();
}

void F_StyleControl::CmbStyleSelectClick() {
    const int s = CmbStyleSelect->currentIndex();
    if (TemplateLoad || s < 0 || s == SelectedStyleIndex || s > 96) return;
    const bool iSeries = IsKorgIModel(DestinationModel);
    const bool pa80 = DestinationModel == kKorgPa80Model;
    // The style in memory is one slot of the bank: reading another one changes nothing of
    // the bank. A bank saved stays saved, and one with changes not saved stays changed.
    const bool unsaved = StyleChangedSinceKept();
    // Whether the slot left holds work not saved, for a conversion into it later.
    if (iSeries || pa80) NoteBankSlotLeft(SelectedStyleIndex);
    // The i-series or PA80 slot being left is stored first; a slot that cannot be stored is
    // kept selected (the writer has said why).
    if ((iSeries || pa80) && KorgSlotModified && !StoreKorgSlot(SelectedStyleIndex)) {
        const QSignalBlocker quiet(CmbStyleSelect);
        CmbStyleSelect->setCurrentIndex(SelectedStyleIndex);
        return;
    }
    if (iSeries && !KorgSlotModified) StoreKorgSlot(SelectedStyleIndex);
    if (iSeries) {
        // The selection moves only when the chosen slot could be read; otherwise the slot
        // left stays the style in memory.
        SetMousePointer(11);
        const bool read = ReadKorgSlot(s);
        SetMousePointer(0);
        if (!read) {
            ReadKorgSlot(SelectedStyleIndex);
            const QSignalBlocker quiet(CmbStyleSelect);
            CmbStyleSelect->setCurrentIndex(SelectedStyleIndex);
            ShowStyleInfo();
            return;
        }
    }
    if (pa80) {
        // The PA80 reader takes the slot's list name from SelectedStyleIndex; a slot the
        // unpacker could not unpack leaves the style left in memory, and selected.
        const std::int16_t left = SelectedStyleIndex;
        SelectedStyleIndex = static_cast<std::int16_t>(s);
        SetMousePointer(11);
        const bool read = ReadPa80Slot(s);
        SetMousePointer(0);
        if (!read) {
            SelectedStyleIndex = left;
            const QSignalBlocker quiet(CmbStyleSelect);
            CmbStyleSelect->setCurrentIndex(SelectedStyleIndex);
            ShowStyleInfo();
            return;
        }
    }
    SelectedStyleIndex = static_cast<std::int16_t>(s);
    FileName->setText(FromWindows1252(TrimBlanks(BankStyleNames[static_cast<std::size_t>(s)])));
    LbUserStyleNr->setText(FromWindows1252(UserStyleLabel(DestinationModel, s)));
    if (iSeries) {
        StyleName = BankStyleNames[static_cast<std::size_t>(s)];
        DestinationStyleName = TrimBlanks(StyleName);
        if (Hooks().RefreshConverterAfterLoad) Hooks().RefreshConverterAfterLoad();
    }
    if (pa80) {
        DestinationStyleName = TrimBlanks(StyleName);
        if (Hooks().RefreshConverterAfterLoad) Hooks().RefreshConverterAfterLoad();
    }
    ShowStyleInfo();
    // The style editor shows the slot chosen.
    if (F_StyleEditor* editor = F_StyleEditor::Open(); editor != nullptr && CurrentPage == 4) {
        if (s < editor->CmbSrcBank->count()) {
            const QSignalBlocker quiet(editor->CmbSrcBank);
            editor->CmbSrcBank->setCurrentIndex(s);
        }
        editor->InitStyleEditor();
    }
    if (iSeries || pa80) {
        if (unsaved) ForgetStyleFingerprint();
        else KeepStyleFingerprint();
        NoteBankSlotShown(s);
    }
    StyleConverterWindow.mLastPlayIndex = -1;
    if (F_StyleConverter* converter = OpenStyleConverter(); converter != nullptr && CurrentPage == 2) {
        converter->ctlStyleName->setText(FromWindows1252(StyleName));
        converter->ctlTempo->setText(QString::number(DestinationTempo));
        StyleConverterWindow.ctlTempo = std::to_string(DestinationTempo);
    }
    // The play-style window plays the slot chosen at its tempo.
    if (F_Playstyle* playStyle = F_Playstyle::Open(); playStyle != nullptr && PlayStyleWindowOpen) {
        playStyle->TakeTempo(std::to_string(DestinationTempo), IsPlaying);
    }
}

void F_StyleControl::FileNameValidate() {
    if (TemplateLoad) return;
    const std::string text = ToWindows1252(FileName->text());
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    if (DestinationModel >= 11 && DestinationModel <= 13) {
        // A renamed slot must be saved: compare the typed name with the name it replaces
        // (comparing only with its shortened self would miss every plain rename).
        if (TrimBlanks(text) != TrimBlanks(StyleName) || LimitStyleName(TrimBlanks(text), StyleNameLength) != TrimBlanks(text))
            KorgSlotModified = true;
        StyleName = text;
        WriteParaTableText(StyleName + std::string(10, ' '), 0, StyleNameRow, StyleNameLength);
        const int slot = std::clamp<int>(SelectedStyleIndex, 0, 96);
        BankStyleNames[static_cast<std::size_t>(slot)] = StyleName;
        if (slot < CmbStyleSelect->count())
            CmbStyleSelect->setItemText(slot, FromWindows1252(KorgSlotEntry(DestinationModel, slot, StyleName)));
    } else {
        StyleSlotNames[0] = LimitStyleName(text, StyleNameLength);
        FileName->setText(FromWindows1252(StyleSlotNames[0]));
        // Generalmusic WK and Genesys banks carry the name in their bank blocks, which the
        // bank writer fills from the slot name (GemBankNameField).
        if (DestinationModel < 17 || DestinationModel > 19) {
            StyleName = StyleSlotNames[0];
            if (DestinationModel != 33 && DestinationModel >= 6)
                WriteParaTableText(StyleSlotNames[0] + std::string(8, ' '), 0, StyleNameRow, StyleNameLength);
        }
    }
    ShowStyleInfo();
}

void F_StyleControl::TempoValidate() {
    const int tempo = ParseTempoText(ToWindows1252(Tempo->text()));
    Tempo->setText(QString::number(tempo));
    if (tempo != DestinationTempo) KorgSlotModified = true;
    DestinationTempo = static_cast<std::int16_t>(tempo);
    ShowStyleInfo();
    StyleConverterWindow.mLastPlayIndex = -1;
    if (F_Playstyle* playStyle = F_Playstyle::Open(); playStyle != nullptr && PlayStyleWindowOpen && PlayBank == 1)
        playStyle->TakeTempo(Tempo->text().toStdString());
}

F_StyleControl* StylePanel() { return thePanel; }

void InstallStylePanel(ui::QuintaverdeMain& main) {
    // The panel lies on the work area, below the menu bar: above the background page and
    // behind the module windows.
    QWidget* area = main.MdiArea != nullptr ? main.MdiArea->viewport() : static_cast<QWidget*>(&main);
    auto* panel = new F_StyleControl(area);
    panel->hide();
    Hooks().PlaceStylePanel = [panel](int leftTwips, int heightTwips) {
        panel->move(Px(leftTwips), panel->y());
        if (heightTwips > 0) panel->resize(panel->width(), Px(heightTwips));
    };
    Hooks().ShowStylePanel = [panel, area] {
        // Wide enough for every control start-up and the loaders placed.
        QRect used;
        for (const QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden()) used |= child->geometry();
        if (used.right() + Px(60) > panel->width()) panel->resize(used.right() + Px(60), panel->height());
        panel->show();
        panel->lower();
        if (auto* background = area->findChild<QWidget*>("Background", Qt::FindDirectChildrenOnly))
            background->lower();
    };
    WersiHooks.ShowOasModeBox = [](std::uint8_t mode) {
        if (F_StyleControl* shown = StylePanel()) shown->ShowOasModeBox(mode);
    };
    Hooks().TakeOverPanelEdits = [panel] {
        panel->FileNameValidate();
        panel->TempoValidate();
    };
}

}  // namespace qv
