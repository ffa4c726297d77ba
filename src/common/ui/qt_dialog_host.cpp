#include "common/ui/qt_dialog_host.h"

#include "common/app_paths.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <array>

#include "common/ui/f_input.h"
#include "common/ui/f_msgboxx.h"
#include "common/ui/f_popup.h"
#include "state/program_state.h"

namespace qv {
namespace {

// The folder of the file last chosen in a file dialog. A dialog asked to start in a folder
// that does not exist (a caller with nothing remembered passes the program folder with a
// name pattern, "data/*.STY") starts in it, as a dialog that follows the current folder
// does, and not in whatever folder the program was started from.
QString& LastChosenFolder() {
    static QString folder;
    return folder;
}

// The folder a file dialog opens in for the caller's initial folder.
QString StartFolder(const QString& initial) {
    if (!initial.isEmpty() && QFileInfo(initial).isDir()) return initial;
    if (!LastChosenFolder().isEmpty() && QFileInfo(LastChosenFolder()).isDir()) return LastChosenFolder();
    // Else the nearest folder on the way that exists.
    for (QString up = initial; !up.isEmpty();) {
        const QString parent = QFileInfo(up).path();
        if (parent == up) break;
        up = parent;
        if (QFileInfo(up).isDir()) return up;
    }
    return {};
}

bool Inside(const QString& folder, const QString& root) {
    if (root.isEmpty()) return false;
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString r = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    return f == r || f.startsWith(r + QLatin1Char('/'));
}

bool FitForSaving(const QString& folder, const QString& programFolder) {
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable() && !Inside(folder, programFolder);
}

constexpr std::uint32_t kOfnFileMustExist = 0x1000;

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
    QStringList filters;
    const QStringList parts = FromWindows1252(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty()) continue;
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        filters << parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

namespace {

// ".SET" of a filter "Description (*.SET)"; empty when its pattern is no single ending.
QString FilterEnding(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(QStringLiteral("(*."));
    if (open < 0 || !filter.endsWith(QLatin1Char(')'))) return {};
    const QString ending = filter.mid(open + 2, filter.size() - open - 3);
    if (ending.size() < 2 || ending.contains(QLatin1Char(' ')) || ending.contains(QLatin1Char('*')) ||
        ending.contains(QLatin1Char('?')))
        return {};
    return ending;
}

}  // namespace

QString NameForChosenFilter(const QString& name, const QStringList& filters, const QString& chosen) {
    const QString ending = FilterEnding(chosen);
    if (ending.isEmpty()) return name;
    for (const QString& filter : filters) {
        const QString old = FilterEnding(filter);
        if (!old.isEmpty() && name.size() > old.size() && name.endsWith(old, Qt::CaseInsensitive))
            return name.left(name.size() - old.size()) + ending;
    }
    return name;
}

QString LastFileDialogFolder() { return LastChosenFolder(); }

QString SaveStartFolder(const QString& start, const QString& programFolder, const QString& lastChosen,
                        const QString& home) {
    if (FitForSaving(start, programFolder)) return start;
    if (FitForSaving(lastChosen, programFolder)) return lastChosen;
    return home;
}

int WindowWidthForTitle(const QString& title, int titleBarButtons) {
    QFont font = QApplication::font();
    font.setBold(true);
    // Per side the room of the icon or the buttons, whichever is wider, for the centred caption.
    constexpr int kIconRoom = 28;
    constexpr int kButtonRoom = 22;
    const int side = std::max(kIconRoom, titleBarButtons * kButtonRoom + 6);
    return QFontMetrics(font).horizontalAdvance(title) + 2 * side + 8;
}

QWidget* QtDialogHost::Parent() { return QApplication::activeWindow(); }

MessageBoxAnswer QtDialogHost::ShowMessageBox(const MessageBoxView& view) {
    F_MsgBoxX box(view, Parent());
    box.exec();
    return box.Answer();
}

PopupAnswer QtDialogHost::ShowPopupList(const PopupView& view) {
    F_Popup popup(view, Parent());
    popup.exec();
    return popup.Answer();
}

std::optional<std::string> QtDialogHost::ShowInputBox(const std::string& caption, const std::string& initialText) {
    F_Input input(caption, initialText, Parent());
    input.exec();
    return input.Answer();
}

FileDialogAnswer QtDialogHost::ShowFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(Parent(), FromWindows1252(request.title));
    // Qt's own dialog matches name filters without regard to case, so upper-case names from
    // keyboard disks show under a lower-case pattern and the other way round.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A save that must not replace a file unasked asks in the program's own box once the
        // name is chosen (SelectFile): the dialog does not ask as well.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((request.flags & kOfnFileMustExist) != 0 ? QFileDialog::ExistingFile
                                                                       : QFileDialog::AnyFile);
    }
    // The user's own folder proposed for a first save is there when the dialog opens.
    if (request.makeInitialFolder && !request.initialFolder.empty()) EnsureFolder(request.initialFolder);
    QString start = StartFolder(FromWindows1252(request.initialFolder));
    if (request.save)
        start = SaveStartFolder(start, QString::fromStdString(AppPath), LastChosenFolder(), QDir::homePath());
    if (!start.isEmpty()) dialog.setDirectory(start);
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(FromWindows1252(request.defaultExtension));

    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
        dialog.selectNameFilter(filters[index - 1]);
    }
    // A proposed name with a wildcard only repeats the filter; a plain name is preselected.
    const QString proposed = FromWindows1252(request.fileName);
    if (!proposed.isEmpty() && !proposed.contains(QLatin1Char('*')) && !proposed.contains(QLatin1Char('?')))
        dialog.selectFile(proposed);
    if (request.save && request.nameFollowsFilter && filters.size() > 1) {
        // The filters are the forms the save can take: the typed name follows the choice.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString& chosen) {
            const QString ending = FilterEnding(chosen);
            if (ending.isEmpty()) return;
            dialog.setDefaultSuffix(ending.mid(1));
            if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(NameForChosenFilter(edit->text(), filters, chosen));
        });
    }

    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.accepted = true;
    answer.path = ToWindows1252(QDir::cleanPath(dialog.selectedFiles().first()));
    LastChosenFolder() = QFileInfo(dialog.selectedFiles().first()).absolutePath();
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    answer.filterIndex = chosen >= 0 ? static_cast<int>(chosen) + 1 : request.filterIndex;
    return answer;
}

}  // namespace qv
