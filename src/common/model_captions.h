// Fits the loaded menu captions and texts, written for one placeholder model ("KN 3000"),
// to the destination model, and sets the main window's caption.
#pragma once

#include <string>

namespace qv {

// makerWord: the destination model's name up to and including its first blank ("" when
// it has none). It is trimmed, "TECHNICS" and "ROLAND" in any case become "Technics" and
// "Roland", and the caller's variable receives the result.
void AdaptTextsToModel(std::string& makerWord);

// The main window's caption: the program's name and the destination model as the mode label
// names it (for the Yamaha Style File Format, the instrument chosen in the style panel).
// makerWord as for AdaptTextsToModel.
std::string ProgramCaption(const std::string& makerWord);

}  // namespace qv
