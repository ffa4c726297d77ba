// MIDI file import and export of style parts: the export options and what the
// import/export window shows that the MIDI file writers read. Flags are 16-bit, true = -1.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

extern std::int16_t ExpAddPartName;       // write part names as texts (default true)
extern std::int16_t ExpAddSoundName;      // write sound names as texts (default true)
extern std::int16_t ExpAddPartLength;     // write part lengths as texts (default true)
extern std::int16_t ExpCreateEmptyBars;   // one empty bar between the parts of an all-parts export
extern std::int16_t ExpSaveAsGm;          // the export remaps to GM/GS
extern std::int16_t ExpSaveAsSounding;    // export the parts as they sound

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
