// The sound selection window: the sound groups of the destination's sound list and the
// sounds of the chosen group. PopupResult carries the current sound in and the chosen one
// out; -1 when nothing was chosen (Cancel, Esc or the close box).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qv {

class F_SoundSelect : public QDialog {
    Q_OBJECT
public:
    explicit F_SoundSelect(QWidget* parent = nullptr);

    QLabel* LbGroups = nullptr;
    QListWidget* LstGroups = nullptr;
    QLabel* LbSounds = nullptr;
    QListWidget* LstSounds = nullptr;
    QCheckBox* ctlShowProgs = nullptr;
    QPushButton* btOkay = nullptr;
    QPushButton* btCancel = nullptr;

    // Shows the sounds of a group (the group step).
    void ShowGroup(int group);
    void btOkay_Click();
    void btCancel_Click();

protected:
    void reject() override;

private:
    bool chosen_ = false;
};

}  // namespace qv
