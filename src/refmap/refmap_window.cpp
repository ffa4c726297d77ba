/*
 * Does the window's work that needs no controls: it lists style files for the fixed slots, decides
 * which controls are usable, and keeps the apply boxes and expansion factors in step with the
 * settings. The listing functions work through program-wide state, LoadedFileType and FileBuffer,
 * so calling them changes what other code finds there.
 */
#include "refmap/refmap_window.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <vector>

#include "common/file_io.h"
#include "common/paths.h"
#include "common/strings.h"
#include "frame/refmap_autoload.h"
#include "frame/settings_store.h"
#include "refmap/refmap_grid.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

std::string RefFileRowText(const std::string& entry, bool showFolders) {
    if (!showFolders) return GetFileName(entry);
    // A longer entry keeps its end, where the file name is: 100 characters become "... " and the
    // last 70.
    if (entry.size() < 70) return entry;
    return "... " + entry.substr(entry.size() - 70);
}

void FillRefFileList(const std::string& chosenFile, std::array<std::string, kRefFileSlots>& files) {
    const std::string folder = GetFolder(chosenFile);
    if (folder.empty()) return;
    std::vector<std::string> names;
    // With the error code, a folder that can't be opened yields no names instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> types;
    // The order here is the order in the list: every .STY file comes before the first .PRS, each
    // type sorted by name.
    if (DestinationModel == 33) types = {".STY", ".PRS", ".SST", ".BCS"};
    else types = {LoadedFileType};
    std::size_t n = 0;
    for (const std::string& type : types) {
        if (n >= kRefFileSlots) break;
        // Stays set after the call, to the last type looked at. An empty type accepts every file,
        // and slots behind the last find keep their old contents.
        LoadedFileType = type;
        for (const std::string& name : names) {
            if (n >= kRefFileSlots) break;
            if (!type.empty() && UpperAscii(GetExtension(name)) != UpperAscii(type)) continue;
            files[n++] = folder + "/" + name;
        }
    }
}

std::string GemRefEntry(const std::string& styleFolder) {
    const std::string header = FindFileNoCase(styleFolder, "HEADER.HDR");
    std::error_code ec;
    if (header.empty() || !std::filesystem::is_regular_file(header, ec)) return styleFolder;
    // Overwrites FileBuffer; a negative size means the file could not be read.
    const std::int32_t size = LoadFileToMemory(header);
    if (size < 0) return styleFolder;
    std::string name;
    if (size < 6) {
        name.assign(16, ' ');
    } else {
        // The name is at most 16 bytes from offset 6 and ends early at a zero or the file's end: a
        // header of 10 bytes gives up to 4 characters.
        for (std::int32_t i = 6; i < 22; ++i) {
            const std::uint8_t b = i < size && static_cast<std::size_t>(i) < FileBuffer.size() ? FileBuffer[static_cast<std::size_t>(i)] : 0;
            if (b == 0) break;
            name += static_cast<char>(b);
        }
    }
    return styleFolder + " - " + name;
}

void FillGemRefFileList(const std::string& chosen, std::array<std::string, kRefFileSlots>& files) {
    if (chosen.size() < 2) return;
    // The last two characters are taken as a hex number and replaced by 00 to 1E, so any folder of
    // the series finds its neighbours; 27 is tried as "1B".
    const std::string base = chosen.substr(0, chosen.size() - 2);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t n = 0;
    for (int s = 0; s <= 30 && n < kRefFileSlots; ++s) {
        const std::string candidate = base + kHex[s / 16] + kHex[s % 16];
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) files[n++] = candidate;
    }
    for (std::size_t i = 0; i < n; ++i) files[i] = GemRefEntry(files[i]);
}

std::string GemRefSelectorStart(const std::string& refSourceFolder) {
    const std::string parent = GetFolder(refSourceFolder);
    // Goes up two levels, so the selector opens in the folder that holds PSTYLES.002 and not
    // inside it.
    if (UpperAscii(GetFileName(parent)) == "PSTYLES.002") return GetFolder(parent);
    return refSourceFolder;
}

void ClickRefApplyBox(std::size_t box, bool checked) {
    if (box >= kRefApplyBoxes.size()) return;
    const RefApplyBox& b = kRefApplyBoxes[box];
    SaveSetting("Options", b.key, checked ? "True" : "False");
    // The flag's place comes from the table, as it need not equal the box's number.
    RefMapApplyFlags[b.flag] = checked ? kTrue : kFalse;
}

RefMapFlags SetMapFlags(int tab) {
    RefMapFlags f;
    f.nameReadOnly = tab != 1;
    f.applyBoxes = !ReferenceMapWindow.mCurrentMapName.empty();
    f.autoLoadBox = !AutoLoadMapPath.empty();
    return f;
}

std::optional<float> ParseMaxFactor(const std::string& text, char decimalSeparator) {
    const std::optional<double> v = RefGridNumber(text, decimalSeparator);
    // Both limits are excluded: 9.9 is accepted, 0 and 10 are not.
    if (!v || *v <= 0.0 || *v >= 10.0) return std::nullopt;
    return static_cast<float>(*v);
}

std::string MaxFactorText(float factor, char decimalSeparator) {
    char buffer[32];
    // Converting the float itself gives its shortest form, "1.2"; widened to double it would show
    // the rounding error in many digits.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, factor);
    std::string s(buffer, r.ptr);
    std::replace(s.begin(), s.end(), '.', decimalSeparator);
    return s;
}

std::string TakeMaxFactor(std::size_t box, const std::string& text, char decimalSeparator) {
    if (box >= MaxExpandFactors.size()) return std::string();
    // Refused text changes neither factor nor setting, and the caller gets the factor still in
    // force to show again. Accepted text comes back tidied, "1,50" as "1,5".
    if (const std::optional<float> f = ParseMaxFactor(text, decimalSeparator)) {
        MaxExpandFactors[box] = *f;
        // The settings always hold the point, whatever the user's notation.
        SaveSetting("Common", std::string("MaxExpand") + kMaxFactorLabels[box], MaxFactorText(*f, '.'));
    }
    return MaxFactorText(MaxExpandFactors[box], decimalSeparator);
}

}  // namespace qv
