/*
 * Turns map elements into the texts and colours of grid rows, and typed text back into element
 * values. RefGridRowOf builds a row and leaves the level groups to RefGridLevels, which can also
 * refresh them alone. An edit runs from RefGridEditable through TakeOverRefGridValue, which works
 * on cell texts, to WriteRefGridGroup, which stores them. The display mode is passed in, so
 * showing and writing a group must use the same one.
 */
#include "refmap/refmap_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/rounding.h"
#include "common/sound_lists.h"
#include "common/strings.h"
#include "convert/gs_sound_search.h"
#include "refmap/refmap_build.h"

namespace qv {

std::uint8_t RefGridDisplayMode = 0;

namespace {

constexpr int kKitNameFallback = 242;   // the standard kit's line of the GS list

// The name of a GS list entry (without its 8-character code); "" for no entry.
std::string EntryName(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= GsSoundNames.size()) return std::string();
    const std::string& line = GsSoundNames[static_cast<std::size_t>(index)];
    return line.size() > 8 ? line.substr(8) : std::string();
}

std::string KitName(int kit) {
    // Melodic entries are looked up as bank * 128 + program, which ends at 16383 for bank 127;
    // kits are numbered on from there.
    std::int32_t entry = FindSoundListEntry(16384 + kit);
    if (entry < 0) entry = kKitNameFallback;
    return EntryName(entry);
}

bool Empty(const RefMapElement& e, std::size_t k) { return e.MinValue[k] == 127 && e.MaxValue[k] == 0; }

void PutGroup(RefGridRow& row, int first, const RefMapElement& e, std::size_t k, bool always) {
    // Level groups of an empty kind are blanked, which also wipes old texts when an existing row
    // is refreshed. Velocity is written regardless and then reads 127 and 0.
    if (!always && Empty(e, k)) {
        for (int c = first; c < first + 3; ++c) row[static_cast<std::size_t>(c)].text.clear();
        return;
    }
    row[static_cast<std::size_t>(first)].text = std::to_string(e.MinValue[k]);
    row[static_cast<std::size_t>(first + 1)].text = std::to_string(e.MaxValue[k]);
    row[static_cast<std::size_t>(first + 2)].text = std::to_string(static_cast<int>(RoundHalfEven(e.Average[k])));
}

std::size_t KindOf(int group, std::uint8_t mode) {
    if (group == 1) return RefValueKind::Velocity;
    if (group == 2) return mode == 0 ? RefValueKind::Volume : RefValueKind::Reverb;
    return mode == 0 ? RefValueKind::Expression : RefValueKind::Chorus;
}

}  // namespace

std::array<std::string, kRefGridColumns> RefGridHeader() {
    return {"", "Sound/Kit", "Prog /DrumInstr.", "Min", "Max", "  \xD8", "Min", "Max", "  \xD8", "Min", "Max", "  \xD8"};
}

RefGridCaptions RefGridModeCaptions(std::uint8_t mode) {
    return mode == 0 ? RefGridCaptions{"Volume", "Expression", ">"} : RefGridCaptions{"Reverb", "Chorus", "<"};
}

std::string RefGridSoundText(std::int32_t key) {
    // A key holds the bank times 256 plus the program, while the list counts 128 programs per
    // bank: key 770 is bank 3, program 2, and is looked up as 3 * 128 + 2 = 386.
    if (key < kRefKitKeyBase) return EntryName(FindSoundListEntry((key / 256) * 128 + (key & 127)));
    if (key < kRefDrumKeyBase) return KitName(key & 127) + " Kit";
    return KitName((key / 256) & 127) + "/";
}

std::string RefGridProgramText(std::int32_t key) {
    if (key < kRefDrumKeyBase) return "(" + std::to_string(key & 127) + "-" + std::to_string((key / 256) % 127) + ")";
    // These 256 keys are the drum notes of one kit, (79872 / 256) & 127 = 56, and show the note
    // number instead of a drum name.
    if (key >= 79872 && key <= 80127) return "Note " + std::to_string(key & 127);
    return GetGsDrumName(key);
}

RefGridRow RefGridRowOf(const RefMapElement& e, std::uint8_t mode) {
    RefGridRow row;
    const bool drumNote = e.SoundKey >= kRefDrumKeyBase;
    for (int c = 0; c < kRefGridColumns; ++c) {
        RefGridCell& cell = row[static_cast<std::size_t>(c)];
        if (c == 1 || c == 2 || (c >= 6 && c <= 8)) cell.back = kRefGridGrey;
        // Has to follow the line above, because it replaces the lighter grey of columns 6 to 8 in
        // drum rows.
        if (drumNote && c >= 6) cell.back = kRefGridDrumGrey;
        if (c == 5 || c == 8 || c == 11) cell.fore = kRefGridBlue;
    }
    row[0].text = std::to_string(e.Number);
    row[1].text = RefGridSoundText(e.SoundKey);
    row[2].text = RefGridProgramText(e.SoundKey);
    PutGroup(row, 3, e, RefValueKind::Velocity, true);
    RefGridLevels(row, e, mode);
    return row;
}

void RefGridLevels(RefGridRow& row, const RefMapElement& e, std::uint8_t mode) {
    // Drum notes have no level groups, so their cells stay as they are, blank in a new row.
    if (e.SoundKey >= kRefDrumKeyBase) return;
    PutGroup(row, 6, e, KindOf(2, mode), false);
    PutGroup(row, 9, e, KindOf(3, mode), false);
}

bool RefGridEditable(int row, int column, const std::vector<RefMapElement>& table, std::int32_t count) {
    if (row < 1 || row > count || static_cast<std::size_t>(row) > table.size() || column < 3 || column >= kRefGridColumns)
        return false;
    return column <= 5 || table[static_cast<std::size_t>(row - 1)].SoundKey < kRefDrumKeyBase;
}

std::optional<double> RefGridNumber(const std::string& text, char decimalSeparator) {
    std::string s = TrimBlanks(text);
    if (s.empty()) return std::nullopt;
    // std::from_chars knows only the point and takes no leading plus, so both are adapted first:
    // "+1,5" with a comma as separator is read as 1.5.
    std::replace(s.begin(), s.end(), decimalSeparator, '.');
    if (s.front() == '+') s.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text, so "12x" is refused, and so are "inf" and "nan",
    // which from_chars would accept.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string RefGridNumberText(double value, char decimalSeparator) {
    if (value == std::floor(value)) return std::to_string(static_cast<long long>(value));
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string s(buffer, r.ptr);
    std::replace(s.begin(), s.end(), '.', decimalSeparator);
    return s;
}

RefGridTakeOver TakeOverRefGridValue(const std::array<std::string, 3>& group, int position, const std::string& typed,
                                     char decimalSeparator) {
    RefGridTakeOver result;
    result.cells = group;
    const std::string t = TrimBlanks(typed);
    const std::optional<double> value = RefGridNumber(t, decimalSeparator);
    if (!t.empty() && !value) {
        result.dropped = true;
        return result;
    }
    const std::size_t p = static_cast<std::size_t>(std::clamp(position, 0, 2));
    const bool oldEmpty = TrimBlanks(group[p]).empty();
    if (t.empty()) {
        result.askDelete = !oldEmpty;
        return result;
    }
    const double v = std::clamp(*value, 0.0, 127.0);
    if (oldEmpty) {
        // One value stands for a whole group: 90 typed into an empty cell gives 90, 90, 90.
        result.cells.fill(RefGridNumberText(v, decimalSeparator));
        return result;
    }
    auto cell = [&](std::size_t i) { return RefGridNumber(group[i], decimalSeparator).value_or(0.0); };
    // Keeps Min <= average <= Max. With 40, 100 and average 70, a Min of 80 becomes 70, a Max of
    // 50 becomes 70 and an average of 120 becomes 100.
    double low = 0, high = 127;
    if (p == 0) high = cell(2);
    if (p == 1) low = cell(2);
    if (p == 2) {
        low = cell(0);
        high = cell(1);
    }
    double limited = v;
    // Two tests instead of std::clamp, which requires low <= high; an empty velocity group showing
    // 127 and 0 breaks that.
    if (v < low) limited = low;
    if (v > high) limited = high;
    result.cells[p] = RefGridNumberText(limited, decimalSeparator);
    return result;
}

void WriteRefGridGroup(RefMapElement& e, int group, std::uint8_t mode, const std::array<std::string, 3>& cells,
                       char decimalSeparator) {
    const std::size_t k = KindOf(group, mode);
    const auto min = RefGridNumber(cells[0], decimalSeparator);
    const auto max = RefGridNumber(cells[1], decimalSeparator);
    const auto avg = RefGridNumber(cells[2], decimalSeparator);
    // A single unreadable cell empties the kind, using the 127 and 0 that Empty looks for. Event
    // counts and sums are not touched.
    if (!min || !max || !avg) {
        e.MinValue[k] = 127;
        e.MaxValue[k] = 0;
        e.Average[k] = 0.0f;
        return;
    }
    // The range is stored in whole bytes, with halves going to the even number (10.5 becomes 10);
    // the average keeps its fraction.
    e.MinValue[k] = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(*min), 0.0, 127.0));
    e.MaxValue[k] = static_cast<std::uint8_t>(std::clamp(RoundHalfEven(*max), 0.0, 127.0));
    e.Average[k] = static_cast<float>(std::clamp(*avg, 0.0, 127.0));
}

}  // namespace qv
