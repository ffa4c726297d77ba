// The GEM module's own state and its reset.
#include "makers/gem/gem.h"

namespace qv {

EventList GemTrackEvents;

void ResetGemModuleState() {
    GemTrackEvents.clear();
    ResetGemState();
}

}  // namespace qv
