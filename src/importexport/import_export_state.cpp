#include "importexport/import_export_state.h"

#include "frame/frame_state.h"

namespace qv {

std::int16_t ExpAddPartName = kTrue;
std::int16_t ExpAddSoundName = kTrue;
std::int16_t ExpAddPartLength = kTrue;
std::int16_t ExpCreateEmptyBars = kFalse;
std::int16_t ExpSaveAsGm = kFalse;
std::int16_t ExpSaveAsSounding = kFalse;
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
