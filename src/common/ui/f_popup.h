// The popup list window: shows a filled PopupView as a grid of entries (rows top to bottom,
// then the next column) and reports how the user closed it.
#pragma once

#include <QDialog>

#include "common/dialog_views.h"
#include "common/popup.h"

class QListWidget;

namespace qv {

class F_Popup : public QDialog {
    Q_OBJECT
public:
    explicit F_Popup(const PopupView& view, QWidget* parent = nullptr);

    PopupAnswer Answer() const { return answer_; }

    QListWidget* List1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void List1_Click();
    // Ends the showing: accepted by Enter, a double click or an armed click; else refused.
    void Finish(bool accepted);

    PopupClickRule click_;
    PopupAnswer answer_;
    bool finishing_ = false;
    bool settingRow_ = false;   // a selection change made by the mouse handler itself
};

}  // namespace qv
