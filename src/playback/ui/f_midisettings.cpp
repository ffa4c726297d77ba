/*
 * Builds the MIDI settings dialog and keeps its widgets in step with view_. A click on an option
 * goes to a MidiSettings function that works on view_, and ShowView then copies view_ back, so the
 * widgets show what that function left there. The device list has its own path: FillOutDeviceList
 * refreshes it from the constructor and again at every paint.
 */
#include "playback/ui/f_midisettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/windows1252.h"

namespace qv {

F_MidiSettings::F_MidiSettings(QWidget* parent) : QDialog(parent) {
    setObjectName("F_MidiSettings");
    setWindowTitle("Midi Settings");
    // Wide enough that the wrapped explanations leave the dialog short enough for small screens.
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);

    FrmOutDevices = new QGroupBox("Midi Output for Playback", this);
    auto* devices = new QVBoxLayout(FrmOutDevices);
    auto* currentRow = new QHBoxLayout;
    LbCurrentOutDevice = new QLabel(FrmOutDevices);
    LbCurrentOutDevice->setFrameShape(QFrame::Box);
    btSetMidiOut = new QPushButton("...", FrmOutDevices);
    btSetMidiOut->setFixedWidth(30);
    currentRow->addWidget(LbCurrentOutDevice, 1);
    currentRow->addWidget(btSetMidiOut);
    devices->addLayout(currentRow);
    OutDeviceList = new QListWidget(FrmOutDevices);
    // Disabled, so the user cannot change the marks; FillOutDeviceList sets them from code.
    // Multiple selection lets several rows stay marked, where single selection would drop the
    // earlier one.
    OutDeviceList->setEnabled(false);
    OutDeviceList->setMaximumHeight(80);
    OutDeviceList->setSelectionMode(QAbstractItemView::MultiSelection);
    devices->addWidget(OutDeviceList);
    layout->addWidget(FrmOutDevices);

    FrmMidiOptions = new QGroupBox(this);
    auto* options = new QVBoxLayout(FrmMidiOptions);
    ctlMidiOption[0] = new QCheckBox("Reset on Stop", FrmMidiOptions);
    options->addWidget(ctlMidiOption[0]);
    auto* resetText = new QLabel("Send \"All Notes Off\" messages and reset controls on playback stop - may cause "
                                 "delays with some devices", FrmMidiOptions);
    resetText->setWordWrap(true);
    options->addWidget(resetText);
    layout->addWidget(FrmMidiOptions);

    FrmMapping = new QGroupBox("Mapping (Prog Change && Drum Notes)", this);
    auto* mapping = new QVBoxLayout(FrmMapping);
    // Created without a caption, which ShowView takes from view_. Both mapping buttons have
    // FrmMapping as parent, so Qt unchecks one when the other is checked, without a button group.
    ctlMapOption[0] = new QRadioButton(FrmMapping);
    mapping->addWidget(ctlMapOption[0]);
    auto* deviceText = new QLabel("Original sound and drum mapping; regularly used with instrument being connected to midi out",
                                  FrmMapping);
    deviceText->setWordWrap(true);
    mapping->addWidget(deviceText);
    ctlMapOption[1] = new QRadioButton("GM/GS (Sound Card) ", FrmMapping);
    mapping->addWidget(ctlMapOption[1]);
    auto* gmText = new QLabel("Sounds and drums remapped to GM/GS; regularly used for playback with PC sound card", FrmMapping);
    gmText->setWordWrap(true);
    mapping->addWidget(gmText);
    auto* gmFrame = new QGroupBox("Options for GM/GS playback", FrmMapping);
    auto* gm = new QVBoxLayout(gmFrame);
    const char* gmCaptions[] = {"Send Bank Select for drum tracks", "Send Bank Select for bass && acc tracks",
                                "Use XG Bank Selects", "Do not play SFX having bank no. > 0"};
    for (int i = 0; i < 4; ++i) {
        // "&&" shows one ampersand; Qt check boxes take the same escape.
        ctlGmPlaybackOptions[static_cast<std::size_t>(i)] = new QCheckBox(QString::fromLatin1(gmCaptions[i]), gmFrame);
        gm->addWidget(ctlGmPlaybackOptions[static_cast<std::size_t>(i)]);
    }
    mapping->addWidget(gmFrame);
    layout->addWidget(FrmMapping);

    btExit = new QPushButton("Exit", this);
    btExit->setDefault(true);
    layout->addWidget(btExit, 0, Qt::AlignRight);

    // No ShowView here: the label's device name is renewed by FillOutDeviceList at the next paint.
    connect(btSetMidiOut, &QPushButton::clicked, this, [] { MidiSettingsSetMidiOutClick(); });
    // The signal is clicked, not toggled: setChecked in ShowView does not emit it, so the handler
    // cannot start itself again.
    connect(ctlMidiOption[0], &QCheckBox::clicked, this, [this](bool checked) {
        MidiSettingsMidiOptionClick(view_, 0, checked);
        ShowView();
    });
    for (int i = 0; i < 4; ++i)
        connect(ctlGmPlaybackOptions[static_cast<std::size_t>(i)], &QCheckBox::clicked, this, [this, i](bool checked) {
            MidiSettingsGmOptionClick(view_, i, checked);
            ShowView();
        });
    for (int i = 0; i < 2; ++i)
        connect(ctlMapOption[static_cast<std::size_t>(i)], &QRadioButton::clicked, this, [this, i] {
            MidiSettingsMapOptionClick(view_, i);
            ShowView();
        });
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);

    // The view is loaded before anything shows it, and the size is worked out last because
    // captions and device names feed the size hints.
    MidiSettingsLoad(view_);
    ShowView();
    FillOutDeviceList();
    // The wrapped explanations make the height depend on the width: the dialog opens as
    // tall as its width needs, and never shorter, or the option buttons would be squeezed
    // to slivers that a click misses.
    const int width = std::max(minimumWidth(), sizeHint().width());
    // With a size hint 450 wide, width is 480 and the height is the one the labels need when
    // wrapped at 480.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : sizeHint().height();
    resize(width, height);
    setMinimumHeight(height);
}

void F_MidiSettings::ShowView() {
    showing_ = true;
    ctlMidiOption[0]->setChecked(view_.ctlMidiOption0);
    ctlMapOption[0]->setText(FromWindows1252(view_.ctlMapOption0Caption));
    // Qt ignores unchecking the checked button of an exclusive pair. Going from option 0 to option
    // 1, this call does nothing and the next one checks option 1 and clears option 0.
    ctlMapOption[0]->setChecked(view_.ctlMapOption[0]);
    ctlMapOption[1]->setChecked(view_.ctlMapOption[1]);
    for (std::size_t i = 0; i < 4; ++i) ctlGmPlaybackOptions[i]->setChecked(view_.ctlGmPlaybackOptions[i]);
    showing_ = false;
}

void F_MidiSettings::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FillOutDeviceList();
}

void F_MidiSettings::FillOutDeviceList() {
    // The device table anew at every paint, never with a warning (a paint must not open a box).
    MidiSettingsPaint(view_);
    QStringList names;
    for (const std::string& name : view_.OutDeviceList) names << FromWindows1252(name);
    QStringList shown;
    for (int i = 0; i < OutDeviceList->count(); ++i) shown << OutDeviceList->item(i)->text();
    // Changing the list or the label asks for another paint, which comes back here. Comparing
    // first ends that cycle as soon as the contents agree. The selection is applied only when the
    // list is rebuilt.
    if (names != shown) {
        OutDeviceList->clear();
        OutDeviceList->addItems(names);
        // The flags may be fewer than the names: with three names and two flags the third row
        // stays unselected.
        for (int i = 0; i < OutDeviceList->count() && static_cast<std::size_t>(i) < view_.OutDeviceSelected.size(); ++i)
            OutDeviceList->item(i)->setSelected(view_.OutDeviceSelected[static_cast<std::size_t>(i)]);
    }
    const QString current = FromWindows1252(view_.LbCurrentOutDevice);
    if (LbCurrentOutDevice->text() != current) LbCurrentOutDevice->setText(current);
    // The focus goes to Exit when the window first paints, not at every paint: a focus
    // taken away while a button is held down cancels its click, and keys could never reach
    // the options.
    if (!exitFocused_ && isVisible()) {
        // The constructor's call comes before the dialog is visible, so it does not use up this
        // single chance.
        exitFocused_ = true;
        btExit->setFocus();
    }
}

}  // namespace qv
