#include "frame/bank_slot_work.h"

#include <gtest/gtest.h>

#include "model/style_fingerprint.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {
namespace {

// The slots of a bank as the style panel and the saves report them: a slot left with a change
// holds work until the bank is saved, by whichever road the save comes (the converter's Save
// keeps the style's fingerprint without a word to the slot record).
TEST(BankSlotWork, ASaveByAnyRoadLeavesNoSlotWithWorkOfItsOwn) {
    const std::int32_t tempoBefore = DestinationTempo;
    const int slotBefore = SelectedStyleIndex;
    // The panel shows a slot: what the bank holds for it is in memory.
    const auto show = [](int slot, bool bankUnsaved) {
        if (bankUnsaved) ForgetStyleFingerprint();
        else KeepStyleFingerprint();
        SelectedStyleIndex = slot;
        NoteBankSlotShown(slot);
    };
    DestinationTempo = 100;
    show(0, false);
    EXPECT_FALSE(BankSlotHoldsUnsavedWork(0)) << "a bank just loaded";

    DestinationTempo = 101;   // slot 0 changed
    EXPECT_TRUE(BankSlotHoldsUnsavedWork(0));
    NoteBankSlotLeft(0);
    show(1, true);
    EXPECT_FALSE(BankSlotHoldsUnsavedWork(1)) << "a slot shown as the bank holds it";
    EXPECT_TRUE(BankSlotHoldsUnsavedWork(0)) << "the slot left with its change";

    // The bank is saved with slot 1 shown, then slot 1 changes and is left for slot 0.
    KeepStyleFingerprint();
    DestinationTempo = 102;
    NoteBankSlotLeft(1);
    show(0, true);
    EXPECT_FALSE(BankSlotHoldsUnsavedWork(0)) << "slot 0's change was saved with the bank";
    EXPECT_TRUE(BankSlotHoldsUnsavedWork(1)) << "slot 1 was changed after the save";

    DestinationTempo = tempoBefore;
    SelectedStyleIndex = slotBefore;
}

}  // namespace
}  // namespace qv
