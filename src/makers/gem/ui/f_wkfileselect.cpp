#include "makers/gem/ui/f_wkfileselect.h"

#include "makers/gem/gem_file_helpers.h"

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
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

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
#include "state/gem_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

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

// Okay with no block chosen.
constexpr std::size_t kChooseABlockText = 16;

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

    // The selector opens where the caller's remembered folder is. At first nothing is
    // remembered and the caller passes the program's own folder, which holds no banks of the
    // user's and is no place to save one: then, as the other file dialogs do, it opens in the
    // folder last used (the WK folder last chosen in, the folder last saved to, the folder of
    // the file last chosen in a file dialog), and else in the home folder. A save also never
    // starts in a folder the user cannot write to.
    const std::string home = WithoutTrailingSlash(QDir::homePath().toStdString());
    const std::string given = WithoutTrailingSlash(startFolder);
    WkLocation start;
    if (saveMode) {
        const WkLocation remembered = LocateWkPath(given.empty() ? AppPath : given, home);
        const QString fit = SaveStartFolder(QString::fromStdString(remembered.root), QString::fromStdString(AppPath),
                                            QString::fromStdString(LastWkFolder), QString::fromStdString(home));
        start = fit.toStdString() == remembered.root ? remembered : LocateWkPath(fit.toStdString(), home);
    } else {
        const std::string saved = ModelPaths.size() > static_cast<std::size_t>(ModelCount) ? ModelPaths[ModelCount] : std::string();
        struct Candidate {
            std::string path;
            bool needsBlocks;   // a folder used for other files counts only when it holds blocks
        };
        const std::vector<Candidate> candidates = {{given, false}, {LastWkFolder, false}, {saved, true},
                                                   {LastFileDialogFolder().toStdString(), true}};
        start = LocateWkPath(home, home);
        for (const Candidate& c : candidates) {
            if (c.path.empty()) continue;
            const WkLocation where = LocateWkPath(c.path, home);
            if (!gemfiles::IsFolder(where.root) || IsInside(where.root, AppPath)) continue;
            if (c.needsBlocks && ListWkBlocks(where.root).empty()) continue;
            start = where;
            break;
        }
    }
    MakeBlockList(start.root.empty() ? home : start.root);
    if (!start.block.empty()) SelectBlock(start.block);
}

void F_WKFileSelect::TakeTypedPath(const std::string& path) {
    const WkLocation where = LocateWkPath(path, WithoutTrailingSlash(QDir::homePath().toStdString()));
    if (where.root.empty()) {
        MakeBlockList(root_);
        return;
    }
    MakeBlockList(where.root);
    if (where.block.empty()) return;
    SelectBlock(where.block);
    if (where.position >= 0 && where.position < ctlStyleList->count()) ctlStyleList->setCurrentRow(where.position);
}

bool F_WKFileSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == WkFolder && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The path typed is taken; the dialog's own buttons do not see this key.
            TakeTypedPath(WkFolder->text().toStdString());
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
        FitBlockListToItsLines();
        return;
    }
    ctlWKBlocks->setEnabled(true);
    for (const std::string& block : blocks) ctlWKBlocks->addItem(QString::fromStdString(block));
}

void F_WKFileSelect::FitBlockListToItsLines() {
    // The explanation lines are read whole: the list is as wide as its widest line, and the
    // form grows when the list needs more room than it has.
    const QFontMetrics metrics(ctlWKBlocks->font());
    int widest = 0;
    for (int i = 0; i < ctlWKBlocks->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(ctlWKBlocks->item(i)->text()));
    // A line's text keeps a margin on each side within the list's frame.
    const int textMargin = ctlWKBlocks->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ctlWKBlocks) + 1;
    const int needed = widest + 2 * (textMargin + ctlWKBlocks->spacing() + ctlWKBlocks->frameWidth()) + metrics.averageCharWidth();
    ctlWKBlocks->setMinimumWidth(std::max(ctlWKBlocks->minimumWidth(), needed));
    if (layout() != nullptr) {
        layout()->activate();
        const QSize least = layout()->minimumSize();
        if (width() < least.width()) resize(least.width(), height());
    }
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
    // A path typed but not yet listed is taken first: a style folder typed is the choice,
    // any other path is listed for the user to choose in.
    const std::string typed = WithoutTrailingSlash(WkFolder->text().trimmed().toStdString());
    if (!typed.empty() && typed != root_) {
        TakeTypedPath(typed);
        if (ctlStyleList->currentRow() < 0) return;
    }
    const int line = ctlStyleList->currentRow();
    if (line < 0) {
        // The message says what the form still needs: a block on the left, or a style (a
        // position to save to) on the right.
        const bool blockChosen = ctlWKBlocks->isEnabled() && ctlWKBlocks->currentRow() >= 0;
        const std::size_t needed = !blockChosen ? kChooseABlockText : saveMode_ ? 145 : 144;
        if (ShowMessage(32, MessageTexts[needed], 0, 5) == 4) return;
        result_.clear();
    } else {
        result_ = WkSelectorResult(styles_, line, saveMode_, SelectedStyleName);
        if (!result_.empty()) LastWkFolder = root_;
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
