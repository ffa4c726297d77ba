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
}

}  // namespace qv
