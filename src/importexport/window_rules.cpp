/*
 * Works out from the global destination state how the import/export window is laid out and which
 * parts are ticked. The layout functions read that state and return plain values. The ticks are
 * kept twice: PartBoxValues holds what the boxes show, ImportExportPartSelected what the user
 * chose, so that a choice outlives the all-parts mode. ClickPartBox writes both, ChooseOneOrAll
 * rebuilds the first from the second, and DoImpExpEnabled reads the first.
 */
#include "importexport/window_rules.h"

#include <algorithm>

#include "common/part_names.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/track_names.h"
#include "frame/settings_store.h"
#include "model/buffers.h"
#include "state/converter_window_state.h"
#include "state/import_export_state.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

std::string TwoDigits(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

int PartCount() { return DestinationPartCount; }

}  // namespace

// A DestinationModel beyond the name table matches no word, so the rules that ask for a name fall
// back to their general case.
bool DestinationNameHas(const std::string& word) {
    return DestinationModel < ModelNames.size() && ModelNames[DestinationModel].find(word) != std::string::npos;
}

bool SoundingAllowed() {
    for (const char* word : {"Kawai", "GEM", "Korg", "Generalmusic", "Ketron", "Style File Format", "Pegasus"})
        if (DestinationNameHas(word)) return true;
    // Reached when none of the words is in the name; model 22 then depends on OasMode.
    return DestinationModel == 22 && OasMode == 0;
}

int PartBoxTop(int i, int n) {
    // The list starts lower where the bank list stands above it: every Korg and Technics
    // destination, the one-bank KN1000 too, whose bank list would cover the file-name label.
    const int k = DestinationNameHas("Korg") || DestinationModel <= 5 ? 1 : 0;
    // With n = 8 and no list above, box 0 is at 660, box 3 at 1470 and "All Parts" at 660 + 2160 +
    // 105 = 2925, the 105 setting it apart from the parts.
    const int a = i == n ? 1 : 0;
    // Model 21 hides box 5, so the boxes after it move up one row: box 6 comes to 660 + 1620 - 270
    // = 2010, the place of box 5.
    const int w = DestinationModel == 21 && i > 5 ? 1 : 0;
    return 660 + 270 * i + 300 * k + 105 * a - 270 * w;
}

bool PartBoxShown(int i) { return !(DestinationModel == 21 && (i == 5 || i == 7)); }

bool NarrowPartList() { return PartCount() > 12 || DestinationNameHas("Korg"); }

std::string PartBoxCaption(int i) {
    const int n = PartCount();
    if (i >= n) return "All Parts";
    if (DestinationModel < 6) {
        // Each bank takes n columns: with n = 12, part 3 of bank 1 is column 15. A column above
        // 255 would wrap in the cast below and show another part's text, so it gives an empty
        // caption.
        const int column = i + n * StyleConverterWindow.mToConvertBank;
        return column <= 255 ? ReadParaTableText(static_cast<std::uint8_t>(column), 64, StyleNameLength) : std::string();
    }
    return GetPartName(DestinationModel, static_cast<std::uint8_t>(i));
}

// Unlike the caption, the code counts the bank in for every model.
std::string PartCodeOf(int i) {
    const int part = i + PartCount() * StyleConverterWindow.mToConvertBank;
    return part <= 255 ? GetPartNameCode(DestinationModel, static_cast<std::uint8_t>(part)) : std::string();
}

ChordGroupBoxes ChordGroupLayout() {
    ChordGroupBoxes b;
    const int g = std::max<int>(ChordGroups, 3);
    const bool exporting = ExpImpMode == 1;
    const bool sounding = exporting && ExpSaveAsSounding != kFalse;
    // Here the captions are taken from model 6, and the boxes after the third are hidden.
    const bool plain = sounding && (DestinationNameHas("Korg") || DestinationNameHas("Pegasus") || DestinationNameHas("Kawai"));
    const bool kawai = DestinationNameHas("Kawai");
    b.frameHeight = ChordGroups * 270 + 400;
    // Three rows give 270 * 3 + 400 = 1210, the same height that is set directly in the loop.
    if (!kawai) b.frameHeight = 270 * (sounding ? 3 : ChordGroups) + 400;
    for (int j = 0; j < g; ++j) {
        b.captions.push_back(GetChordTypeCaption(plain ? 6 : DestinationModel, static_cast<std::uint8_t>(j)));
        bool shown = true;
        if (plain && j > 2) {
            shown = false;
            b.frameHeight = 1210;
        }
        // The third Kawai box is shown for a sounding export alone; otherwise it is hidden and the
        // frame keeps its height by ChordGroups.
        if (kawai && j == 2) {
            if (sounding) {
                b.frameHeight = 1210;
            } else {
                b.frameHeight = ChordGroups * 270 + 400;
                shown = false;
            }
        }
        b.shown.push_back(shown);
    }
    // Other models keep -1, so the window leaves the frame's visibility alone.
    if (DestinationModel == 33) b.frameVisible = sounding ? 1 : 0;
    else if (DestinationModel < 6) b.frameVisible = exporting ? 1 : 0;
    return b;
}

std::vector<std::string> BankListEntries() {
    std::vector<std::string> entries;
    if (DestinationModel < 6) {
        entries = {" Memory A", " Memory B"};
        if (DestinationModel >= 3) entries.push_back(" Memory C");
    } else if (DestinationModel >= 11 && DestinationModel <= 13) {
        // For an i40 the list runs to 16, so BankStyleNames must hold that many entries or an
        // empty name before, which ends the list.
        const int last = KorgDeviceName.find("i40") != std::string::npos ? 16 : static_cast<int>(BankStyleNames.size());
        for (int i = 0; i < last; ++i) {
            const std::string& name = BankStyleNames[static_cast<std::size_t>(i)];
            if (name.empty()) break;
            // Index 17 reads "2-02 name" for model 13 and "18 name" for models 11 and 12.
            entries.push_back(DestinationModel == 13 ? std::to_string(i / 16 + 1) + "-" + TwoDigits(i % 16 + 1) + " " + name
                                                     : TwoDigits(i + 1) + " " + name);
        }
    }
    return entries;
}

void StoreOptionFlag(const char* key, std::int16_t& flag, bool on) {
    flag = on ? kTrue : kFalse;
    SaveSetting("Options", key, on ? "True" : "False");
}

void StoreOptionNumber(const char* key, std::uint8_t& value, int number) {
    // Clamped before the cast, so 300 is kept and saved as 255 and -1 as 0, not as wrapped values.
    value = static_cast<std::uint8_t>(std::clamp(number, 0, 255));
    SaveSetting("Options", key, std::to_string(value));
}

void ClickPartBox(int i, int value, std::uint8_t& allPartsBox) {
    const int n = PartCount();
    auto& values = ImportExportWindow.PartBoxValues;
    // The part count follows the destination; added boxes start unticked and the remaining ones
    // keep their values.
    values.resize(static_cast<std::size_t>(n), 0);
    if (i == n) {
        allPartsBox = static_cast<std::uint8_t>(value);
        for (int d = 0; d < n; ++d) {
            values[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(value);
            // The remembered ticks are written for the first 17 parts; later ones live in
            // PartBoxValues alone.
            if (d < 17) ImportExportPartSelected[static_cast<std::size_t>(d)] = value != 0;
        }
        return;
    }
    if (i < 0 || i > n) return;
    values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    if (i < 17) ImportExportPartSelected[static_cast<std::size_t>(i)] = value != 0;
    // Clearing one part also clears "All Parts", but ticking the last missing part does not set
    // it.
    if (value == 0) allPartsBox = 0;
}

void ChooseOneOrAll(bool allParts, std::uint8_t& allPartsBox) {
    const int n = PartCount();
    auto& values = ImportExportWindow.PartBoxValues;
    values.resize(static_cast<std::size_t>(n), 0);
    // The value 2 greys a box. ImportExportPartSelected is not written here, so going back to
    // single parts restores the ticks; parts from index 17 on come back unticked.
    for (int i = 0; i < n; ++i)
        values[static_cast<std::size_t>(i)] =
            allParts ? 2 : (i < 17 && ImportExportPartSelected[static_cast<std::size_t>(i)] ? 1 : 0);
    allPartsBox = allParts ? 1 : 0;
}

bool DoImpExpEnabled() {
    if (ExpAllParts != kFalse) return true;
    const auto& values = ImportExportWindow.PartBoxValues;
    // An empty list counts as nothing ticked.
    return std::any_of(values.begin(), values.end(), [](std::uint8_t v) { return v > 0; });
}

}  // namespace qv
