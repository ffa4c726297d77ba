// The program's own message box window: draws a laid-out MessageBoxView and reports the
// clicked button and the check box.
#pragma once

#include <QDialog>

#include <array>

#include "common/dialog_views.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv {

class F_MsgBoxX : public QDialog {
    Q_OBJECT
public:
    explicit F_MsgBoxX(const MessageBoxView& view, QWidget* parent = nullptr);

    // The button that closed the box (-1 when none did) and the check box's state.
    MessageBoxAnswer Answer() const { return answer_; }

    std::array<QPushButton*, 4> Opt1{};
    std::array<QLabel*, 4> Image1{};
    QLabel* MsgLabel = nullptr;
    QCheckBox* ctlDontShowMessageAgain = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Opt1_Click(int index);

    MessageBoxView view_;
    MessageBoxAnswer answer_;
};

}  // namespace qv
