#include "makers/gem/ui/f_wkfileselect.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "common/ui/qt_dialog_host.h"
#include "platform/windows1252.h"
#include "state/program_state.h"

namespace qv {

namespace {

bool IsBlockFolder(const std::string& path) {
    return path.size() > 4 && UpperAscii(path.substr(path.size() - 4)) == ".ALL";
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether a folder is the root folder or lies below it.
bool IsInside(const std::string& folder, const std::string& root) {
    if (root.empty()) return false;
    const QString f = QDir::cleanPath(QDir(QString::fromStdString(folder)).absolutePath());
    const QString r = QDir::cleanPath(QDir(QString::fromStdString(root)).absolutePath());
    return f == r || f.startsWith(r + QLatin1Char('/'));
}

// The selector's captions: the fields of program text record 226, English where the
// language file gives none.
QString Caption(int field, const char* english) { return FromWindows1252(ProgramTextField(226, field, english)); }

}  // namespace

F_WKFileSelect::F_WKFileSelect(const std::string& startFolder, bool saveMode, std::uint8_t sourceModel, QWidget* parent)
    : QDialog(parent), saveMode_(saveMode), sourceModel_(sourceModel) {
    setWindowTitle(Caption(0, "WK File Selector - ") + FromWindows1252(GetStatusText(CurrentPage)));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QHBoxLayout;
    Label3 = new QLabel(sourceModel == kGemGenesysModel ? Caption(2, "Genesys Files") : Caption(1, "WK Files"), this);
    // The WK folder can be typed: Return lists the folder typed, Folder... browses for one.
    WkFolder = new QLineEdit(this);
    WkFolder->installEventFilter(this);
    btFolder = new QPushButton(Caption(3, "Folder..."), this);
    btFolder->setAutoDefault(false);
    folderRow->addWidget(Label3);
    folderRow->addWidget(WkFolder, 1);
    folderRow->addWidget(btFolder);
    layout->addLayout(folderRow);
    auto* lists = new QHBoxLayout;
    ctlWKBlocks = new QListWidget(this);
    ctlStyleList = new QListWidget(this);
    ctlStyleList->setMinimumWidth(sourceModel == kGemGenesysModel ? 400 : 260);
    lists->addWidget(ctlWKBlocks, 1);
    lists->addWidget(ctlStyleList, 2);
    layout->addLayout(lists, 1);
    // Where the styles lie: the folder to open holds the blocks, each block its styles.
    QString info = FromWindows1252(MessageTexts[143]);
    if (!MessageTexts[208].empty()) info += QLatin1Char('\n') + FromWindows1252(MessageTexts[208]);
    LbWKInfo = new QLabel(info, this);
    LbWKInfo->setWordWrap(true);
    layout->addWidget(LbWKInfo);
    auto* buttons = new QHBoxLayout;
    btNewBlock = new QPushButton(Caption(4, "New Block"), this);
    btCancel = new QPushButton(Caption(5, "Cancel"), this);
    btOkay = new QPushButton(Caption(6, "Okay"), this);
    btNewBlock->setVisible(saveMode);
    btNewBlock->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    btOkay->setDefault(true);
    buttons->addWidget(btNewBlock);
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    buttons->addWidget(btOkay);
    layout->addLayout(buttons);
    resize(560, 320);

    connect(btFolder, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, Caption(7, "WK folder"), QString::fromStdString(root_));
        if (!chosen.isEmpty()) MakeBlockList(chosen.toStdString());
    });
    connect(ctlWKBlocks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || !ctlWKBlocks->isEnabled()) return;
        MakeStyleList(root_ + "/" + ctlWKBlocks->item(row)->text().toStdString());
    });
    connect(ctlStyleList, &QListWidget::itemDoubleClicked, this, [this] { Okay(); });
    connect(btOkay, &QPushButton::clicked, this, [this] { Okay(); });
    connect(btCancel, &QPushButton::clicked, this, [this] {
        result_.clear();
        ShowStatus(-1);
        reject();
    });
    connect(btNewBlock, &QPushButton::clicked, this, [this] { NewBlock(); });

    // At first nothing is remembered and the caller passes the program's own folder, which
    // holds no banks of the user's and is no place to save one: the selector opens in the
    // home folder then, and a save also never starts in a folder the user cannot write to.
    std::string start = WithoutTrailingSlash(startFolder);
    const std::string listed = IsBlockFolder(start) ? GetFolder(start) : (start.empty() ? AppPath : start);
    const QString home = QDir::homePath();
    if (saveMode) {
        const QString fit = SaveStartFolder(QString::fromStdString(listed), QString::fromStdString(AppPath), QString(), home);
        if (fit.toStdString() != listed) start = WithoutTrailingSlash(fit.toStdString());
    } else if (IsInside(listed, AppPath)) {
        start = WithoutTrailingSlash(home.toStdString());
    }
    if (IsBlockFolder(start)) {
        MakeBlockList(GetFolder(start));
        SelectBlock(GetFileName(start));
    } else {
        MakeBlockList(start.empty() ? AppPath : start);
    }
}

bool F_WKFileSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == WkFolder && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The folder typed is listed; the dialog's own buttons do not see this key.
            const std::string typed = WithoutTrailingSlash(WkFolder->text().trimmed().toStdString());
            MakeBlockList(typed.empty() ? root_ : typed);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void F_WKFileSelect::MakeBlockList(const std::string& root) {
    root_ = WithoutTrailingSlash(root);
    WkFolder->setText(QString::fromStdString(root_));
    ctlWKBlocks->clear();
    ctlStyleList->clear();
    styles_ = WkStyleList{};
    const std::vector<std::string> blocks = ListWkBlocks(root_);
    if (blocks.empty()) {
        ctlWKBlocks->addItem(Caption(8, "No 'WK' or 'Genesys' data"));
        ctlWKBlocks->addItem(Caption(9, "in this folder!"));
        ctlWKBlocks->setEnabled(false);
        return;
    }
    ctlWKBlocks->setEnabled(true);
    for (const std::string& block : blocks) ctlWKBlocks->addItem(QString::fromStdString(block));
}

void F_WKFileSelect::SelectBlock(const std::string& name) {
    if (!ctlWKBlocks->isEnabled()) return;
    for (int i = 0; i < ctlWKBlocks->count(); ++i)
        if (UpperAscii(ctlWKBlocks->item(i)->text().toStdString()) == UpperAscii(name)) ctlWKBlocks->setCurrentRow(i);
}

void F_WKFileSelect::MakeStyleList(const std::string& block) {
    SetMousePointer(11);
    styles_ = ListWkStyles(block, sourceModel_);
    ctlStyleList->clear();
    for (const std::string& line : styles_.lines) ctlStyleList->addItem(FromWindows1252(line));
    SetMousePointer(0);
}

void F_WKFileSelect::Okay() {
    SelectedStyleName.clear();
    const int line = ctlStyleList->currentRow();
    if (line < 0) {
        if (ShowMessage(32, MessageTexts[saveMode_ ? 145 : 144], 0, 5) == 4) return;
        result_.clear();
    } else {
        result_ = WkSelectorResult(styles_, line, saveMode_, SelectedStyleName);
    }
    ShowStatus(-1);
    accept();
}

void F_WKFileSelect::NewBlock() {
    while (true) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, Caption(4, "New Block"), Caption(10, "Name of the new block"), QLineEdit::Normal,
                                                   Caption(4, "New Block"), &ok);
        if (!ok || text.trimmed().isEmpty()) return;
        const std::string name = NewWkBlockName(ToWindows1252(text.trimmed()));
        std::error_code ec;
        if (std::filesystem::exists(root_ + "/" + name, ec)) {
            if (ShowMessage(48, MessageTexts[176], 0, 5) == 4) continue;
            return;
        }
        MakeFolderPath(root_ + "/" + name + "/");
        MakeBlockList(root_);
        SelectBlock(name);
        return;
    }
}

void InstallGemWindows() {
    GemHooks.SelectWkStyle = [](const std::string& startFolder, bool saveMode) {
        F_WKFileSelect form(startFolder, saveMode, SourceModel, QApplication::activeWindow());
        form.exec();
        CurrentFileName = form.Result();
        return form.Result();
    };
}

}  // namespace qv
