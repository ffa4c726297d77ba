// The GEM module's own state and its reset.
#include "makers/gem/gem.h"
#include "makers/gem/wx.h"

namespace qv {

EventList GemTrackEvents;

void ResetGemModuleState() {
    GemTrackEvents.clear();
    ResetGemState();
    ResetWxState();
}

}  // namespace qv
