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
    std::uint32_t keeps = 0;     // the keep count `changed` was noted under
};
SlotWork work;

// A keep since the slots were noted (the bank saved by any road, or loaded) leaves no slot
// with work of its own: what they held is in the file now, or replaced.
void ForgetSlotsKeptSince() {
    if (work.keeps == StyleKeepCount()) return;
    work.keeps = StyleKeepCount();
    work.changed.clear();
}

// A bank without changes (just loaded or saved): no slot holds work, and the slot shown
// is the bank's.
bool BankSaved() {
    ForgetSlotsKeptSince();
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
