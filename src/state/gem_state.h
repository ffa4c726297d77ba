// What the GEM and Generalmusic module shares with the windows above it: the block directory
// of the WK file in memory, the kept non-part blocks of a bank, the name and mode of the WK
// file selector, and the hooks through which the module asks for a WK style folder.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Offsets (-1 absent) and sizes of the blocks 0-64 of the WK2/3 file or bank in WorkBuffer.
extern std::array<std::int32_t, 65> GemBlockOffset;
extern std::array<std::int32_t, 65> GemBlockSize;
// The raw bytes of a bank's blocks 0-4 (entries 0-4) and 53-64 (entries 5-16), one character
// per byte; "" for a block the bank does not hold.
extern std::array<std::string, 33> GemStyleNames;
// The style chosen in the WK file selector (status line of the load).
extern std::string SelectedStyleName;
// The selector is open for a save.
extern bool WkSelectorSaveMode;
// The WK folder the selector listed when the user last chose a style in it (this run): where
// it opens next when nothing is remembered for the model.
extern std::string LastWkFolder;
// The file offset of the style area of the GEM WS file in WorkBuffer: above 100 for a file of
// the whole memory (its global area comes first), 6 for the style area alone.
extern std::int32_t WsStyleBase;

// Asks for a WK style folder (a bank, "…/PSTYLES.002/BANK.0xx") starting at a folder; the
// answer is the chosen folder, or "" when the user cancelled. Save mode offers empty slots and
// new block folders. Installed by the window layer; without it a bank is chosen through the
// file dialog (its BANK.BNK).
struct GemWindowHooks {
    std::function<std::string(const std::string& startFolder, bool saveMode)> SelectWkStyle;
};
extern GemWindowHooks GemHooks;

void ResetGemState();

}  // namespace qv
