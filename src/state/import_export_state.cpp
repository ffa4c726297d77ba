/*
 * Holds the import/export window's remembered state; its reset also restores six export flags
 * defined elsewhere.
 */
#include "state/import_export_state.h"

#include "state/program_state.h"

namespace qv {

ImportExportChecks ImportExportWindow;
std::array<bool, 17> ImportExportPartSelected{};

void ResetImportExportState() {
    ExpAddPartName = kTrue;
    ExpAddSoundName = kTrue;
    ExpAddPartLength = kTrue;
    ExpCreateEmptyBars = kFalse;
    ExpSaveAsGm = kFalse;
    ExpSaveAsSounding = kFalse;
    // Empties both part lists, so no part index is valid until they are refilled.
    ImportExportWindow = ImportExportChecks{};
    ImportExportPartSelected.fill(false);
}

}  // namespace qv
