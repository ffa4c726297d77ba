// The real dialog host: shows the program's own message box, popup list and input box and
// the file select dialog as Qt windows.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "common/platform.h"
#include "platform/windows1252.h"

class QWidget;

namespace qv {


// Twips to pixels on this platform (15 twips to a pixel).
inline int TwipsToPixels(int twips) { return twips / 15; }

// The width in pixels a window needs for its caption to show whole in a title bar: the caption
// in the bold title font, centred between the window's icon and its title-bar buttons.
int WindowWidthForTitle(const QString& title, int titleBarButtons);

// The name filters of the file dialog for a filter text "Description|pattern|..." (several
// patterns of one entry separated by ";"): "Description (pattern pattern)"; "*.*" matches
// every file here, names with or without a dot.
QStringList QtNameFilters(const std::string& filter);

// The folder a save dialog opens in, given the folder an open dialog would take: never the
// program's own folder (its templates and lists are no place for the user's files, and an
// installed program's folder is read-only) nor a folder the user cannot write to. Then the
// folder of the last file chosen, if that qualifies, else the home folder.
QString SaveStartFolder(const QString& start, const QString& programFolder, const QString& lastChosen,
                        const QString& home);

// The folder of the file last chosen in a file dialog of this run ("" before the first).
QString LastFileDialogFolder();

// The name a save dialog shows once the user chose another filter: a name ending in the
// pattern of one of the filters ("ROAD.SET" under "... (*.SET)") takes the ending of the
// chosen one ("ROAD.STY"); any other name is kept.
QString NameForChosenFilter(const QString& name, const QStringList& filters, const QString& chosen);

class QtDialogHost : public DialogHost {
public:
    MessageBoxAnswer ShowMessageBox(const MessageBoxView& view) override;
    PopupAnswer ShowPopupList(const PopupView& view) override;
    std::optional<std::string> ShowInputBox(const std::string& caption, const std::string& initialText) override;
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override;

private:
    static QWidget* Parent();
};

}  // namespace qv
