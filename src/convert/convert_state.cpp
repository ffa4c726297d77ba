#include "convert/convert_state.h"

#include "convert/regroup.h"

namespace qv {

namespace {
PartRoleList UnusedRoleList() {
    PartRoleList list;
    list.fill(kUnusedPart);
    return list;
}
}  // namespace

std::array<std::uint8_t, kPartAssignmentSize> PartAssignment{};
PartRoleList SourceMainParts = UnusedRoleList();
PartRoleList SourceIntroParts = UnusedRoleList();
PartRoleList SourceFillParts = UnusedRoleList();
PartRoleList SourceEndingParts = UnusedRoleList();
std::array<std::uint8_t, 4> SourcePartRoleCounts{};
TrackParaRecord CurrentTrackParas;
std::vector<std::string> SoundList;

bool IsPlaying = false;

EngineCallbacks Engine;

std::int16_t LowBassRoland = kFalse;
std::vector<std::string> StyleSlotNames(1);
std::int16_t StyleNameRow = 0;
std::int16_t ImportHasCasm = kFalse;
std::array<bool, 17> ImportPartFound{};
std::array<bool, 17> ImportPartFromPegasusExport{};
std::uint32_t ConversionsStarted = 0;
std::int32_t SourceNotesWithoutSound = 0;
ConversionHooks ConversionNeighbours;

void ResetConversionNeighbourState() {
    StyleSlotNames.assign(1, std::string());
    StyleNameRow = 0;
    ImportHasCasm = kFalse;
    ImportPartFound.fill(false);
    ImportPartFromPegasusExport.fill(false);
    ConversionsStarted = 0;
    ConversionNeighbours = ConversionHooks{};
}

void ResetConvertState() {
    PartAssignment.fill(0);
    SourceMainParts = UnusedRoleList();
    SourceIntroParts = UnusedRoleList();
    SourceFillParts = UnusedRoleList();
    SourceEndingParts = UnusedRoleList();
    SourcePartRoleCounts.fill(0);
    CurrentTrackParas = TrackParaRecord{};
    CurrentTrackParas.Group9 = 0;
    SoundList.clear();
    IsPlaying = false;
    Engine = EngineCallbacks{};
    RegroupDroppedNotes = 0;
    SourceNotesWithoutSound = 0;
    ResetConversionNeighbourState();
}

}  // namespace qv
