#include "state/import_export_state.h"

#include "state/program_state.h"

namespace qv {

ImportExportChecks ImportExportWindow;

void ResetImportExportState() {
    ExpAddPartName = kTrue;
    ExpAddSoundName = kTrue;
    ExpAddPartLength = kTrue;
    ExpCreateEmptyBars = kFalse;
    ExpSaveAsGm = kFalse;
    ExpSaveAsSounding = kFalse;
    ImportExportWindow = ImportExportChecks{};
}

}  // namespace qv
