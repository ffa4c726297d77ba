// The four-to-two variation assignment dialog: for each part of a two-variation style,
// which of the four-variation parts supplies its data when the style is saved.
#pragma once

#include <QDialog>

#include <array>
#include <memory>

#include "makers/yamaha/sff_variation_assign.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qv {

// How the dialog plays in the program: the part's play file, played and stopped through
// the sequencer controller, which loops it and starts at its From box.
VariationPlayHooks ProgramVariationPlayHooks();

class F_4VarAssign : public QDialog {
    Q_OBJECT
public:
    explicit F_4VarAssign(QWidget* parent = nullptr, VariationPlayHooks hooks = ProgramVariationPlayHooks());
    ~F_4VarAssign() override;

    std::array<QLabel*, 2> Label1{};
    QLabel* Label2 = nullptr;
    std::array<QComboBox*, kVariationRows> Cmb4Vars{};
    std::array<QPushButton*, kVariationRows> btPlay{};
    std::array<QLabel*, kVariationRows> Label3{};
    std::array<QLabel*, kVariationRows> Label2Vars{};
    QPushButton* btExit = nullptr;
    QPushButton* BtReset = nullptr;

    int LastPlayedRow() const { return player_.LastPlayedRow(); }
    void btExit_Click();
    void BtReset_Click();
    void btPlay_MouseDown(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The form sees the keys first, whichever control has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    bool HandleKey(int key);
    void ShowTable();
    std::uint8_t ChosenPart(int row) const;
    void StoreChoice();

    VariationAssignPlayer player_;
    std::uint8_t pageBefore_ = 0;
    bool unloaded_ = false;
};

// Makes the SFF save show this dialog.
void InstallVariationAssignDialog();

}  // namespace qv
