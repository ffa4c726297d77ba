/*
 * Holds the style editor's track table and window state, each reset separately.
 */
#include "state/edit_track_table.h"

namespace qv {

EditTrackRecordTable EditTrackTable;

// Both dimensions drop to 0, so Contains refuses every index until Dim runs.
void ResetEditTrackTable() { EditTrackTable = EditTrackRecordTable{}; }

StyleEditorWindowState StyleEditorWindow;

void ResetStyleEditorWindowState() { StyleEditorWindow = StyleEditorWindowState{}; }

}  // namespace qv
