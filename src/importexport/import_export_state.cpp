/*
 * Defines the window's import/export choices and resets them together with the export flags.
 */
#include "importexport/import_export_state.h"

#include "frame/frame_state.h"

namespace qv {

ImportExportChecks ImportExportWindow;

void ResetImportExportState() {
    ExpAddPartName = kTrue;
    ExpAddSoundName = kTrue;
    ExpAddPartLength = kTrue;
    ExpCreateEmptyBars = kFalse;
    ExpSaveAsGm = kFalse;
    ExpSaveAsSounding = kFalse;
    // Assigning a fresh object also resets any member added later.
    ImportExportWindow = ImportExportChecks{};
}

}  // namespace qv
