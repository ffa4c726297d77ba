// Small text parsers shared by the windows and the maker modules: values typed into
// parameter boxes, "+"-joined drum names, and the newer Yamaha SFF model names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

// Turns what the user typed into a value. kind (compared upper-cased):
//   "SEMITONE": the note name's index 0 to 11 ("C#" 1, "Db" 2 by its first letter; 0 when none);
//   "NOTENR":   a number, or a note name with octave (C3 = 60, C-2 = 0), limited to 0 to 127;
//   "NUMERIC":  the number limited to minimum..maximum, -1 when the text is not a number.
// Any other kind gives no value.
std::optional<double> ParseValueText(const std::string& kind, const std::string& text, double minimum = 0,
                                     double maximum = 127);

// General MIDI drum notes of up to four "+"-joined drum names ("kick+snare"), one per
// byte, the first name in the lowest byte; an unknown or empty name takes 0. Names
// after the fourth do not fit and are ignored.
std::int32_t ParseDrumNames(const std::string& text);

// True for the Yamaha models of the newer Style File Format ("Tyros", "PSR-9000", "PSR-2000" ...).
bool IsExtendedSffModel(const std::string& modelName);

}  // namespace qv
