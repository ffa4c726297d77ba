// The input box window: one line of text, Okay and Cancel.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace qv {

class F_Input : public QDialog {
    Q_OBJECT
public:
    F_Input(const std::string& caption, const std::string& initialText, QWidget* parent = nullptr);

    // The text as typed after Okay; nullopt after Cancel (or when the window closed otherwise).
    std::optional<std::string> Answer() const { return answer_; }

    QLineEdit* ctlNewBlockName = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btOkay = nullptr;

private:
    void btOkay_Click();
    void btCancel_Click();

    std::optional<std::string> answer_;
};

}  // namespace qv
