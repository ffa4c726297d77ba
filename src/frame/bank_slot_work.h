// Which slot of a Korg destination bank holds work that is not saved. The bank counts as
// changed (StyleChangedSinceKept) from its first change until it is saved, whichever slot
// is shown; a conversion into a slot replaces only that slot, so it asks before it replaces
// work only when that slot holds such work. The style panel tells which slot it leaves and
// which it shows; a save tells that the slot shown is as saved.
#pragma once

namespace qv {

// The slot shown is about to be left for another: it is noted as changed when it is.
void NoteBankSlotLeft(int slot);
// The slot just read is shown, or the bank was just saved with this slot shown: it holds
// what the bank holds for it.
void NoteBankSlotShown(int slot);
// Whether the slot, the one shown, holds work that is not saved: a change since it was
// shown, or one it held when it was left. A bank without changes holds none; a slot of a
// changed bank that was never seen shown counts as changed.
bool BankSlotHoldsUnsavedWork(int slot);

}  // namespace qv
