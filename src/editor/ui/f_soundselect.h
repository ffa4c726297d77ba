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

    QLabel* LbBank = nullptr;
    QListWidget* LstBanks = nullptr;
    QLabel* LbGroups = nullptr;
    QListWidget* LstGroups = nullptr;
    QLabel* LbSounds = nullptr;
    QListWidget* LstSounds = nullptr;
    QCheckBox* ctlShowProgs = nullptr;
    QPushButton* btOkay = nullptr;
    QPushButton* btCancel = nullptr;

    // Shows the sounds of a group.
    void ShowGroup(int group);
    // A click in the group list: the group of the selected entry (plus the bank's offset).
    void GroupStep();
    // A click in the bank list: the groups of the chosen bank, and the group most like the one
    // shown before.
    void BankStep();
    int SelectedBank() const { return selectedBank_; }
    void btOkay_Click();
    void btCancel_Click();

protected:
    void reject() override;

private:
    void BuildGroupList(int first, int last, int offset);
    void Layout();

    bool chosen_ = false;
    int selectedBank_ = 0;
};

}  // namespace qv
