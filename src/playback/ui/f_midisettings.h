// The "Midi Settings" dialog: the MIDI output devices (display only) and the playback
// options, each stored at once.
#pragma once

#include <QDialog>

#include <array>

#include "playback/midi_settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qv {

// view_ holds the state and the widgets display it. The widgets belong to the dialog through Qt's
// parent chain, so users of these pointers must not delete them.
class F_MidiSettings : public QDialog {
    Q_OBJECT
public:
    explicit F_MidiSettings(QWidget* parent = nullptr);
    // The reference lives as long as the dialog, and its contents change with clicks and paints.
    const MidiSettingsView& View() const { return view_; }

    QGroupBox* FrmOutDevices = nullptr;
    QLabel* LbCurrentOutDevice = nullptr;
    QPushButton* btSetMidiOut = nullptr;
    QListWidget* OutDeviceList = nullptr;
    QGroupBox* FrmMidiOptions = nullptr;
    std::array<QCheckBox*, 1> ctlMidiOption{};
    QGroupBox* FrmMapping = nullptr;
    std::array<QRadioButton*, 2> ctlMapOption{};
    std::array<QCheckBox*, 4> ctlGmPlaybackOptions{};
    QPushButton* btExit = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowView();
    void FillOutDeviceList();

    MidiSettingsView view_;
    bool showing_ = false;
    // Stays true once set, so code moves the focus once per dialog object.
    bool exitFocused_ = false;
};

}  // namespace qv
