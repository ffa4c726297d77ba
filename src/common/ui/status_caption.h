// The status lines of the windows: one line of text in a framed label.
#pragma once

#include <string>

class QLabel;
class QString;

namespace qv {

// Shows a status caption (Windows-1252) in the label. A caption wider than the label is cut
// with "..." at the end, and the label's tooltip then gives the whole text, broken into
// lines; a caption that fits has no tooltip. When the label's width changes, the caption is
// fitted anew.
void ShowStatusCaption(QLabel* label, const std::string& caption);

// The whole caption last shown by ShowStatusCaption, cut or not (the label's text when it
// never showed one).
QString FullStatusCaption(const QLabel* label);

}  // namespace qv
