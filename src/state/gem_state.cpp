/*
 * Holds the state the GEM module shares with its windows and resets it as a whole.
 */
#include "state/gem_state.h"

namespace qv {

std::array<std::int32_t, 65> GemBlockOffset{};
std::array<std::int32_t, 65> GemBlockSize{};
std::array<std::string, 33> GemStyleNames;
std::string SelectedStyleName;
bool WkSelectorSaveMode = false;
std::string LastWkFolder;
std::int32_t WsStyleBase = 6;
GemWindowHooks GemHooks;

void ResetGemState() {
    // Static initialisation leaves zeros; this fill marks every block absent.
    GemBlockOffset.fill(-1);
    GemBlockSize.fill(0);
    GemStyleNames.fill(std::string());
    SelectedStyleName.clear();
    WkSelectorSaveMode = false;
    LastWkFolder.clear();
    WsStyleBase = 6;
    // Drops the installed folder selector too, so hooks must be installed after a reset.
    GemHooks = GemWindowHooks{};
}

}  // namespace qv
