/*
 * Picks the reference map file for a destination model and hands it to the loader hook. A path
 * stored under "RefMaps" wins over the default file in the system folder, and the loader reports
 * success by setting mCurrentMapName.
 */
#include "frame/refmap_autoload.h"

#include "common/strings.h"

#include "common/paths.h"
#include "convert/name_cleaning.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/settings_store.h"
#include "makers/korg/korg.h"
#include "makers/yamaha/yamaha.h"

namespace qv {

std::string AutoLoadMapPath;

namespace {

}  // namespace

std::string ReferenceMapKey(std::uint8_t model) {
    switch (model) {
    case 11:
    case 12: return KorgDeviceName;
    case 33: return SffDeviceModel;
    case 38: return KawaiDeviceName;
    default: return model < ModelNames.size() ? ModelNames[model] : std::string();
    }
}

std::string DefaultReferenceMapName(const std::string& key) {
    std::string name = key;
    CleanNameForModel(name);
    // The trim follows the cut because cutting at 12 characters can leave a blank at the end.
    return TrimBlanks(name.substr(0, 12)) + ".rmp";
}

bool AutoLoadReferenceMap(std::uint8_t& model) {
    AutoLoadMapPath.clear();
    ReferenceMapWindow.mCurrentMapName.clear();
    const std::string key = ReferenceMapKey(model);
    const std::string stored = key.empty() ? std::string() : GetSetting("RefMaps", key);
    if (!stored.empty()) {
        AutoLoadMapPath = stored;
        // The stored path stays in AutoLoadMapPath even though nothing is loaded; a default map is
        // not even searched for in that case.
        if (AutoLoadMapOnStart == kFalse) return false;
    } else {
        if (AutoLoadMapOnStart == kFalse) return false;
        LongFileNames = kTrue;
        const std::string found = FindFileNoCase(AppPath + "/system", DefaultReferenceMapName(key));
        if (found.empty()) return false;
        AutoLoadMapPath = found;
    }
    CallHook(Hooks().LoadReferenceMapFile, "LoadReferenceMapFile", AutoLoadMapPath);
    // The name was cleared above, so text here comes from the loader. The result is true even when
    // it refused the file.
    if (!ReferenceMapWindow.mCurrentMapName.empty())
        ReferenceMapWindow.mCurrentMapName = GetFileName(AutoLoadMapPath, true);
    return true;
}

void ResetRefmapAutoloadState() {
    AutoLoadMapPath.clear();
    ReferenceMapWindow.mCurrentMapName.clear();
}

}  // namespace qv
