// Captions come from the language files and are drawn in the desktop's font, which is
// wider than the one the windows were designed for. These helpers measure each caption
// and make room for it: a control grows, the controls to its right move along, and the
// frames around it grow to hold it.
#pragma once

class QPushButton;
class QWidget;

namespace qv {

// The width a shown control needs for its caption in its own font (0 for a control
// without a caption; a word-wrapped label needs its longest word).
int CaptionWidthNeeded(const QWidget* control);
// What the style keeps between a push button's caption and its edges, both sides together.
int ButtonCaptionRoom(const QPushButton* button);
// The width a push button that wraps its caption at its blanks needs: its longest word and
// the style's room beside it (0 without a caption).
int WrappedCaptionWidthNeeded(const QPushButton* button);
// Grows every shown control under root whose caption does not fit, as described above;
// root itself grows too (a fixed size stays fixed at the new size).
void FitCaptions(QWidget* root);

}  // namespace qv
