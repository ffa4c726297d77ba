/*
 * Keeps the shared variation flags and the CASM records by part and track, with a range-checked
 * lookup and a reset.
 */
#include "makers/yamaha/yamaha.h"

namespace qv {

bool SourceHas4Variations = false;
bool DestHas4Variations = false;
std::vector<std::vector<CasmRecord>> CasmTable;

// Null when either index is out of range; otherwise points into CasmTable itself, so don't keep it
// across a reset or resize.
CasmRecord* CasmRecordAt(int part, int track) {
    if (part < 0 || track < 0 || static_cast<std::size_t>(part) >= CasmTable.size()) return nullptr;
    std::vector<CasmRecord>& row = CasmTable[static_cast<std::size_t>(part)];
    if (static_cast<std::size_t>(track) >= row.size()) return nullptr;
    return &row[static_cast<std::size_t>(track)];
}

void ResetYamahaState() {
    SourceHas4Variations = false;
    DestHas4Variations = false;
    CasmTable.clear();
}

}  // namespace qv
