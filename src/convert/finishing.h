// The destination maker's finishing steps after every part of a conversion has been
// copied into the style buffer: one branch per destination maker. The engine runs the
// steps on the style buffer and the shared header bytes; what only the maker knows goes
// through its module (FinishStyleTrack, FinishStylePart, FinishConversion).
#pragma once

#include <cstdint>
#include <string>

#include "convert/maker_module.h"

namespace qv {

// Runs the branch of context.destinationModel. False, with the reason in `why`, when a
// step could not be done (a header position outside the parameter table, a bar count a
// byte cannot hold, a Korg bar that cannot be split); the steps after it do not run.
bool RunFinishingSteps(const FinishContext& context, std::string& why);

// The name step: StyleName shortened to StyleNameLength, in mixed case, and written padded
// with blanks from StyleNameRow of slot 0 of ComposerParaTable.
void WriteConvertedStyleName();

// The Kawai level step: every track 0 to 15 of every destination part gets its volume
// scaled so that the tracks with events average 85, limited to 20 to 127. Nothing changes
// when no track with events has a volume above 0.
void ScaleKawaiVolumes();

// The Korg i-series bar split: a bar longer than 960 ticks becomes 2 or 3 bars (6, 8, 10
// quarters: 2; 9, 12, 15 quarters: 3); another long bar is left as it is, with a line in
// the error log. BarTicks follows the destination time signature. False when a bar count
// does not fit its header byte or field.
bool SplitKorgBars(std::uint8_t destinationModel, std::string& why);

}  // namespace qv
