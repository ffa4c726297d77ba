#include "frame/bank_slot_work.h"

#include <cstdint>
#include <set>

#include "model/style_fingerprint.h"
#include "state/korg_state.h"

namespace qv {
namespace {

struct SlotWork {
    int shownSlot = -1;          // the slot whose reading `shown` is
    std::uint64_t shown = 0;     // the style in memory as that slot was read
    std::set<int> changed;       // slots left with changes that are not saved
};
SlotWork work;

// A bank without changes (just loaded or saved): no slot holds work, and the slot shown
// is the bank's.
bool BankSaved() {
    if (StyleChangedSinceKept()) return false;
    work.changed.clear();
    work.shownSlot = SelectedStyleIndex;
    work.shown = StyleFingerprint();
    return true;
}

}  // namespace

bool BankSlotHoldsUnsavedWork(int slot) {
    if (BankSaved()) return false;
    if (work.changed.count(slot) != 0 || work.shownSlot != slot) return true;
    return StyleFingerprint() != work.shown;
}

void NoteBankSlotLeft(int slot) {
    if (BankSlotHoldsUnsavedWork(slot)) work.changed.insert(slot);
}

void NoteBankSlotShown(int slot) {
    BankSaved();
    work.shownSlot = slot;
    work.shown = StyleFingerprint();
}

}  // namespace qv
