/*
 * Holds the shared state of the Korg module, puts it back to its starting values in one call, and
 * manages a temporary work folder. The folder is made on demand and its path kept in
 * ownWorkFolder; removal accepts only that path and clears it, so the next request makes a new
 * folder. A reset clears KorgWorkFolderPath but leaves ownWorkFolder alone, so the folder can
 * still be reused or removed afterwards.
 */
#include "makers/korg/korg.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "makers/korg/pa80_bank.h"

namespace qv {

std::vector<std::uint8_t> KorgSourceImage;
// All zero until ResetKorgModuleState first fills it with -1.
std::array<std::int32_t, 65> KorgStyleOffsets;
std::array<std::int32_t, 65> KorgStyleSizes;
std::int16_t KorgImportedStyleIndex = -1;
std::vector<std::string> KorgSourceEntries;
std::array<std::int32_t, kKorgBankSlots> KorgSlotSizes;
std::int16_t BankStyleCount = 48;
std::array<std::uint8_t, 224> KorgBankHeader;
std::string KorgBankName;
bool KorgBankFromTemplate = false;
std::string KorgWorkFolderPath;
EventList SlotTrackEvents;
std::int32_t KorgSlotNotesDropped = 0;
KorgWindowHooks KorgHooks;

namespace {
// The work folder KorgDefaultWorkFolder made (empty: none yet, or it was removed).
std::string ownWorkFolder;
}  // namespace

std::string KorgDefaultWorkFolder() {
    // Made at the first need, with mode 0700, beside the run's other temporary files; made anew
    // after RemoveOwnKorgWorkFolder took it away.
    if (ownWorkFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        // A relative or empty TMPDIR is ignored in favour of /tmp.
        std::string base = tmp != nullptr && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        std::string pattern = (base == "/" ? std::string() : base) + "/quintvrd-korg-XXXXXX";
        // mkdtemp writes the final name into its argument, so it needs a writable copy ending in a
        // zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) ownWorkFolder = buffer.data();
    }
    // The fallback is not recorded, so the next call tries again and RemoveOwnKorgWorkFolder
    // refuses to delete it.
    return ownWorkFolder.empty() ? UserDataFolder() + "/korg" : ownWorkFolder;
}

bool RemoveOwnKorgWorkFolder(const std::string& folder) {
    if (folder.empty() || folder != ownWorkFolder) return false;
    // The check does not follow links, so a link in the folder's place is left alone.
    std::error_code error;
    // Only an empty folder goes: whatever is left in it is not ours to remove.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) ||
        !std::filesystem::remove(folder, error) || error)
        return false;
    ownWorkFolder.clear();
    // Cleared only if it names the removed folder; another chosen folder stays in use.
    if (KorgWorkFolderPath == folder) KorgWorkFolderPath.clear();
    return true;
}

void ResetKorgModuleState() {
    ResetKorgState();
    KorgSourceImage.clear();
    KorgStyleOffsets.fill(-1);
    KorgStyleSizes.fill(0);
    KorgImportedStyleIndex = -1;
    KorgSourceEntries.clear();
    KorgSlotSizes.fill(0);
    BankStyleCount = 48;
    KorgBankHeader.fill(0);
    KorgBankName.clear();
    KorgBankFromTemplate = false;
    KorgWorkFolderPath.clear();
    UserSoundsLoaded = false;
    SlotTrackEvents.clear();
    KorgSlotNotesDropped = 0;
    KorgHooks = KorgWindowHooks{};
    KorgProgramImage.assign(kKorgProgramImageBytes, 0);
    ResetKorgCompanions();
    I3UserKitData.fill(std::string());
    KorgUserKitTable.fill(0);
    KorgSlotRepack = false;
    Pa80SingleFileSet = true;
}

}  // namespace qv
