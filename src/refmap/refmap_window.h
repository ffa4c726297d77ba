// What the reference-map window decides, as plain values: the texts of the reference list,
// the fill of the list from a folder, the apply boxes and the expansion factors.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "refmap/refmap_build.h"

namespace qv {

inline constexpr const char* kRefMapExplanation =
    "A reference map serves Quintaverde 2000 as a model when setting values for velocity, volume, expression and "
    "effects for a converted style.\r\nPlease select only typical internal (ROM) styles from your instrument when "
    "creating a reference map.";

// The text a list row shows: with folders the entry (or "... " and its last 70 characters
// when it has 70 or more), without them the file name.
std::string RefFileRowText(const std::string& entry, bool showFolders);

// Fills the list from the folder of a chosen file: the folder's styles of the destination's
// file type (for SFF the types .STY, .PRS, .SST and .BCS in this order, until ten are
// listed), in name order, into the slots from 0; slots not reached keep their entries.
// LoadedFileType ends as the last type tried.
void FillRefFileList(const std::string& chosenFile, std::array<std::string, kRefFileSlots>& files);

// GEM WK destinations (a style is a folder of a block, not a file).
// The list entry of a style folder: the folder, " - " and the style's name from its
// HEADER.HDR (16 characters at offset 6, cut at the first zero byte; 16 blanks for a header
// of fewer than 6 bytes); the bare folder when the header cannot be read.
std::string GemRefEntry(const std::string& styleFolder);
// Fills the list from the positions of the chosen style folder's block: the folders whose
// names differ from the chosen one's only in the two position digits, positions 00 to 1E in
// order, until ten are listed; slots not reached keep their entries.
void FillGemRefFileList(const std::string& chosenStyleFolder, std::array<std::string, kRefFileSlots>& files);
// Where the WK file selector opens for a reference choice: the block of the style folder
// chosen last, or the remembered folder itself.
std::string GemRefSelectorStart(const std::string& refSourceFolder);

// The apply boxes 0 to 4 in the window's order and the flags they set.
struct RefApplyBox {
    const char* caption;
    const char* key;          // settings key in "Options"
    std::size_t flag;         // index into RefMapApplyFlags
};
inline constexpr std::array<RefApplyBox, 5> kRefApplyBoxes = {{
    {"for style conversion", "ApplyRefForStyleConvert", 0},
    {"for song-to-style conversion", "ApplyRefForSongToStyle", 1},
    {"when loading existing files in destination format (correction of overall mix)", "ApplyRefForDestLoad", 3},
    {"after quitting the style editor", "ApplyRefForStyleEdit", 2},
    {"Autoload on program start", "AutoLoadMapOnStart", 4},
}};
// A click on apply box i: stores the choice and sets its flag.
void ClickRefApplyBox(std::size_t box, bool checked);

// Which controls are usable for the current map.
struct RefMapFlags {
    bool nameReadOnly = true;
    bool applyBoxes = false;   // boxes 0 to 3: a map is current
    bool autoLoadBox = false;  // box 4: a map is chosen for the start
};
RefMapFlags SetMapFlags(int tab);

// The expansion factor boxes.
inline constexpr std::array<const char*, 5> kMaxFactorLabels = {"Velocity", "Volume", "Expression", "Reverb", "Chorus"};
// A factor typed in the user's notation (the point is understood too); accepted when above
// 0 and below 10.
std::optional<float> ParseMaxFactor(const std::string& text, char decimalSeparator);
// Factor i as the box shows it, in the user's notation.
std::string MaxFactorText(float factor, char decimalSeparator);
// Takes a typed factor: stored in MaxExpandFactors and the settings when accepted; the text
// the box shows afterwards (the old factor when refused).
std::string TakeMaxFactor(std::size_t box, const std::string& text, char decimalSeparator);

}  // namespace qv
