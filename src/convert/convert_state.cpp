#include "convert/convert_state.h"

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

bool ReferenceLoad = false;
bool IsPlaying = false;

EngineCallbacks Engine;

std::int16_t SplitDrums = kFalse;
std::int16_t InFiEndAdvOnOff = kFalse;
std::int16_t Prefer7 = kFalse;
std::int16_t KorgVarMajOnly = kFalse;
std::int16_t ExpLoadGm = kFalse;
std::int16_t EasyStyle = kFalse;
std::int16_t Get7thFromMajor = kFalse;
std::int16_t LowBassRoland = kFalse;
std::int16_t SolAdv = kFalse;
std::int16_t DefaultVolume = 0;
std::int16_t DefaultDrumVolume = 0;
std::uint8_t OasMode = 0;
std::vector<std::string> StyleSlotNames(1);
std::int16_t StyleNameRow = 0;
std::int16_t ImportHasCasm = kFalse;
std::array<bool, 17> ImportPartFound{};
bool KetronKitWarningShown = false;
bool KetronKitWarningAnswer = false;
std::vector<std::array<CasmRecord, kCasmSlots>> CasmTable;
ConversionHooks ConversionNeighbours;

void ResetConversionNeighbourState() {
    SplitDrums = InFiEndAdvOnOff = Prefer7 = KorgVarMajOnly = ExpLoadGm = kFalse;
    EasyStyle = Get7thFromMajor = LowBassRoland = SolAdv = kFalse;
    DefaultVolume = 0;
    DefaultDrumVolume = 0;
    OasMode = 0;
    StyleSlotNames.assign(1, std::string());
    StyleNameRow = 0;
    ImportHasCasm = kFalse;
    ImportPartFound.fill(false);
    KetronKitWarningShown = false;
    KetronKitWarningAnswer = false;
    CasmTable.clear();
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
    ReferenceLoad = false;
    IsPlaying = false;
    Engine = EngineCallbacks{};
    ResetConversionNeighbourState();
}

}  // namespace qv
