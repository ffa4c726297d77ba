/*
 * Holds the shared state of the SFF style in memory, with bounds-checked access to its channel
 * records. DimCasmTable sizes the part-by-track table, and CasmRecordAt hands out pointers into
 * it. The reset empties the table, so lookups return nullptr until it has rows again.
 */
#include "state/yamaha_state.h"

namespace qv {

bool SourceHas4Variations = false;
bool DestHas4Variations = false;
bool DeviceHas4Variations = false;
bool SffSourceNaming = false;
std::vector<std::vector<CasmRecord>> CasmTable;
std::vector<std::string> CasmBlocks;
std::uint8_t CasmBlockCount = 0;
std::int32_t CasmLength = 0;
std::string SffTrailer;
std::vector<std::uint8_t> SffFileHead;
std::vector<std::string> SoundGroupNames;
std::vector<std::int16_t> SoundGroupStarts;
std::uint8_t XgVoicesGroup = 0;
std::uint8_t Gm2VoicesGroup = 0;
std::vector<std::string> SffChordTypeNames;
std::vector<std::string> SffDeviceList;

std::int16_t ImportInProgress = 0;
std::string LoadedFileType;
std::uint8_t LoadedModel = 0;
std::uint8_t PreviousLoadedModel = 0;
std::int16_t LongFileNames = 0;

YamahaWindowHooks YamahaHooks;

// The pointer refers to storage inside CasmTable and dangles once the table is resized or reset.
// Negative indexes are refused before the casts, which would turn them into huge values.
CasmRecord* CasmRecordAt(int part, int track) {
    if (part < 0 || track < 0 || static_cast<std::size_t>(part) >= CasmTable.size()) return nullptr;
    std::vector<CasmRecord>& row = CasmTable[static_cast<std::size_t>(part)];
    if (static_cast<std::size_t>(track) >= row.size()) return nullptr;
    return &row[static_cast<std::size_t>(track)];
}

// The arguments are last indexes, not counts: (29, 24) makes 30 parts of 25 records, and a
// negative one leaves that dimension empty. Existing records are discarded.
void DimCasmTable(int lastPart, int lastSlot) {
    CasmTable.assign(lastPart < 0 ? 0 : static_cast<std::size_t>(lastPart) + 1,
                     std::vector<CasmRecord>(lastSlot < 0 ? 0 : static_cast<std::size_t>(lastSlot) + 1));
}

void ResetYamahaState() {
    SourceHas4Variations = false;
    DestHas4Variations = false;
    DeviceHas4Variations = false;
    SffSourceNaming = false;
    CasmTable.clear();
    CasmBlocks.clear();
    CasmBlockCount = 0;
    CasmLength = 0;
    SffTrailer.clear();
    // Unlike the other vectors, this one is given its full size here, so all 1024 bytes can be
    // indexed after a reset even before a file is read.
    SffFileHead.assign(kSffFileHeadBytes, 0);
    SoundGroupNames.clear();
    SoundGroupStarts.clear();
    XgVoicesGroup = 0;
    Gm2VoicesGroup = 0;
    SffChordTypeNames.clear();
    SffDeviceList.clear();
    ImportInProgress = 0;
    LoadedFileType.clear();
    LoadedModel = 0;
    PreviousLoadedModel = 0;
    LongFileNames = 0;
    YamahaHooks = YamahaWindowHooks{};
}

}  // namespace qv
