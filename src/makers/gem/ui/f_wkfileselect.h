// The WK file selector: a WK folder (the folder that holds the block folders *.ALL; it stands
// for a keyboard's disk, as there are no drives here), its blocks and the style positions of
// the chosen block.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "makers/gem/gem.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class F_WKFileSelect : public QDialog {
public:
    // startFolder: a block folder (its WK folder is opened and the block chosen) or a WK folder.
    F_WKFileSelect(const std::string& startFolder, bool saveMode, std::uint8_t sourceModel, QWidget* parent = nullptr);

    // Hands back the chosen style folder ("" for none), SelectedStyleName set.
    std::string Result() const { return result_; }

    // The controls, named as the design names them.
    QLabel* Label3 = nullptr;
    QLineEdit* WkFolder = nullptr;
    QPushButton* btFolder = nullptr;
    QListWidget* ctlWKBlocks = nullptr;
    QLabel* LbWKInfo = nullptr;
    QListWidget* ctlStyleList = nullptr;
    QPushButton* btNewBlock = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btOkay = nullptr;

    void MakeBlockList(const std::string& root);
    // A path typed into the WK folder box (a WK folder, a block or a style folder in one):
    // its WK folder is listed, and its block and style position chosen.
    void TakeTypedPath(const std::string& path);
    void MakeStyleList(const std::string& block);
    void SelectBlock(const std::string& name);
    // Widens the block list (and the form) so that each of its lines is read whole.
    void FitBlockListToItsLines();
    void Okay();
    void NewBlock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string root_;
    WkStyleList styles_;
    bool saveMode_ = false;
    std::uint8_t sourceModel_ = 0;
    std::string result_;
};

// Installs GemHooks.SelectWkStyle: the selector shown modally over the main window.
void InstallGemWindows();

}  // namespace qv
