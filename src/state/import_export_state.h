// MIDI file import and export of style parts: what the import/export window shows that
// the MIDI file writers, the conversion and the import read. Flags are 16-bit, true = -1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/program_state.h"

namespace qv {

// The export option flags (ExpAddPartName, ExpAddSoundName, ExpAddPartLength,
// ExpCreateEmptyBars, ExpSaveAsGm, ExpSaveAsSounding) and the import options are options
// of the program frame.

// The import/export window's controls as it last showed them: the chord-group boxes
// (ChkPattern, at most 9), the "Save as GM/GS" box (ChkSaveAsGm), and the part list
// (ChkStylePart values 0, 1 or 2 = greyed, and the file-name codes of ctlMidiPartName).
struct ImportExportChecks {
    int PatternBoxes = 0;                          // number of chord-group boxes shown
    std::array<bool, 9> PatternTicked{};           // box g ticked
    bool SaveAsGmEnabled = false;                  // ChkSaveAsGm.Enabled
    std::vector<std::uint8_t> PartBoxValues;       // ChkStylePart(0 .. n - 1)
    std::vector<std::string> PartCodes;            // ctlMidiPartName(0 .. n - 1)
};
extern ImportExportChecks ImportExportWindow;

// The remembered tick of each part box (mPartSelected): it outlives the window, so a
// reopened window shows the parts the user left ticked.
extern std::array<bool, 17> ImportExportPartSelected;

void ResetImportExportState();

}  // namespace qv
