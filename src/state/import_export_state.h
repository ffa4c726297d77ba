// MIDI file import and export of style parts: the export options and what the
// import/export window shows that the MIDI file writers read. Flags are 16-bit, true = -1.
#pragma once

#include <array>
#include <cstdint>

#include "state/program_state.h"

namespace qv {

// The export option flags (ExpAddPartName, ExpAddSoundName, ExpAddPartLength,
// ExpCreateEmptyBars, ExpSaveAsGm, ExpSaveAsSounding) are options of the program frame.

// The chord-group boxes (ChkPattern, at most 9) and the "Save as GM/GS" box (ChkSaveAsGm)
// of the import/export window, as the window last showed them.
struct ImportExportChecks {
    int PatternBoxes = 0;                          // number of chord-group boxes shown
    std::array<bool, 9> PatternTicked{};           // box g ticked
    bool SaveAsGmEnabled = false;                  // ChkSaveAsGm.Enabled
};
extern ImportExportChecks ImportExportWindow;

void ResetImportExportState();

}  // namespace qv
