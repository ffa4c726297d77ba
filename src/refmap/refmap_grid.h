// The value grid of the reference-map window as plain data: the rows it shows for the
// current map, which cells open the editor, and what a typed value does to its group.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/refmap_state.h"

namespace qv {

inline constexpr int kRefGridColumns = 12;
inline constexpr std::array<int, kRefGridColumns> kRefGridWidthsTwips = {30, 1305, 1305, 420, 420, 420, 420, 420, 420, 420, 420, 420};
inline constexpr std::uint32_t kRefGridGrey = 0xD0D0D0;       // names and the middle group
inline constexpr std::uint32_t kRefGridDrumGrey = 0xA0A0A0;   // level cells of drum-note rows
inline constexpr std::uint32_t kRefGridBlue = 0x0000FF;       // averages
inline constexpr std::uint32_t kRefGridEditorBack = 0xE0E0E0;
inline constexpr int kRefGridDefaultColour = -1;

struct RefGridCell {
    std::string text;
    std::int64_t back = kRefGridDefaultColour;   // RGB, or the default colour
    std::int64_t fore = kRefGridDefaultColour;
};
using RefGridRow = std::array<RefGridCell, kRefGridColumns>;

// Display mode 0: volume and expression in the level groups; 1: reverb and chorus.
extern std::uint8_t RefGridDisplayMode;

// Header texts of the 12 columns, and the captions of the level groups and the mode button.
std::array<std::string, kRefGridColumns> RefGridHeader();
struct RefGridCaptions {
    std::string middle, right, button;
};
RefGridCaptions RefGridModeCaptions(std::uint8_t mode);

// Column 1 (sound, kit or kit name) and column 2 (program and bank, or the drum note).
std::string RefGridSoundText(std::int32_t key);
std::string RefGridProgramText(std::int32_t key);

// A whole row of an element; valuesOnly keeps the row's other cells and rewrites the level
// groups (of sounds and kits).
RefGridRow RefGridRowOf(const RefMapElement& element, std::uint8_t mode);
void RefGridLevels(RefGridRow& row, const RefMapElement& element, std::uint8_t mode);

// Whether clicking (row, column) opens the editor; row 1 is element 0.
bool RefGridEditable(int row, int column, const std::vector<RefMapElement>& table, std::int32_t count);

// A number typed into the editor or held by a cell: blanks around it allowed, the point or
// the user's decimal separator inside.
std::optional<double> RefGridNumber(const std::string& text, char decimalSeparator);
// A number as a cell shows it: whole numbers without fraction, others with the separator.
std::string RefGridNumberText(double value, char decimalSeparator);

// What taking over a typed value does to the three cells of its group (Min, Max, Ø).
struct RefGridTakeOver {
    bool dropped = false;       // not a number: the cells stay
    bool askDelete = false;     // a filled cell was emptied: ask before emptying the group
    std::array<std::string, 3> cells;
};
// position: 0 Min, 1 Max, 2 Ø. A value into a filled cell is kept between its neighbours;
// into an empty group it fills all three; every value stays within 0..127.
RefGridTakeOver TakeOverRefGridValue(const std::array<std::string, 3>& group, int position, const std::string& typed,
                                     char decimalSeparator);

// Writes a group's cells into the element: column group 1 velocity, 2 volume or reverb, 3
// expression or chorus (by mode). Empty cells empty the kind (min 127, max 0, average 0).
void WriteRefGridGroup(RefMapElement& element, int group, std::uint8_t mode, const std::array<std::string, 3>& cells,
                       char decimalSeparator);

}  // namespace qv
