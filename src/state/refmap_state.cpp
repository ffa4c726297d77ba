/*
 * Holds the reference map's shared globals; the reset empties the element vector and zeroes its
 * counter together, keeping the two in step.
 */
#include "state/refmap_state.h"

namespace qv {

std::vector<RefMapElement> RefMapElements;
std::vector<RefEvent> RefEvents;
ReferenceMapWindowState ReferenceMapWindow;
bool ReferenceLoad = false;
std::string ReferenceFileToLoad;

void ResetRefMapState() {
    RefMapElements.clear();
    RefEvents.clear();
    ReferenceMapWindow = ReferenceMapWindowState{};
    ReferenceLoad = false;
    ReferenceFileToLoad.clear();
}

}  // namespace qv
