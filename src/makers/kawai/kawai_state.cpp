// The Kawai module's own state and its reset.
#include "makers/kawai/kawai.h"

namespace qv {

std::uint8_t SoundNameLength = 12;
bool MappingWarningShown = false;
EventList ImportTrackEvents;
KawaiWindowHooks KawaiHooks;

void ResetKawaiState() {
    SoundNameLength = 12;
    MappingWarningShown = false;
    ImportTrackEvents.clear();
    KawaiHooks = KawaiWindowHooks{};
}

}  // namespace qv
