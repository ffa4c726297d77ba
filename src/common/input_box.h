// The input box: asks for one line of text, the name of a new block folder.
#pragma once

#include <string>

namespace qv {

// Shows the input box with PopupCaption as its caption and "New Block" in its text box.
// Afterwards PopupCaption holds the answer: the text cleaned for the destination model
// (CleanNameForModel), or "" when the user cancelled. Returns the answer as well.
std::string ShowInputDialog();

}  // namespace qv
