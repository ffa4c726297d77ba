// What the import/export window decides: its part list, the chord-group boxes, the bank or
// style list, the options it stores and the enabled states of its controls. The window
// (importexport/ui/f_importexport) shows the results; nothing here needs Qt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The destination model's name contains the word (case-sensitive).
bool DestinationNameHas(const std::string& word);

// "Save like sounding" can be chosen for the destination (and "Save as GM/GS" with it).
bool SoundingAllowed();

// The top of part box i (twips) of a part list of n parts; box n is "All Parts".
int PartBoxTop(int i, int n);
// Whether part box i is shown (model 21 hides parts 5 and 7).
bool PartBoxShown(int i);
// The part boxes are narrowed to 1500 twips (more than 12 parts or a Korg destination).
bool NarrowPartList();
// The caption of part box i (i = n: "All Parts") and the file-name code of part i.
std::string PartBoxCaption(int i);
std::string PartCodeOf(int i);

// The chord-group boxes: one per group, at least three.
struct ChordGroupBoxes {
    std::vector<std::string> captions;
    std::vector<bool> shown;
    int frameHeight = 0;       // twips
    int frameVisible = -1;     // 1 shown, 0 hidden, -1 unchanged
};
ChordGroupBoxes ChordGroupLayout();

// The entries of the bank or style list (Technics memories, Korg styles); empty for other
// destinations.
std::vector<std::string> BankListEntries();

// Stores an option flag ("True"/"False") or number under its key of section "Options".
void StoreOptionFlag(const char* key, std::int16_t& flag, bool on);
void StoreOptionNumber(const char* key, std::uint8_t& value, int number);

// The part list's ticks after a click on box i (i = n: "All Parts") with the box's new
// value: the remembered ticks, the window's part box values and the "All Parts" box.
void ClickPartBox(int i, int value, std::uint8_t& allPartsBox);
// The one/all choice: the part boxes greyed (all parts) or back to their remembered ticks.
void ChooseOneOrAll(bool allParts, std::uint8_t& allPartsBox);
// The main button can be used: all parts, or at least one part ticked.
bool DoImpExpEnabled();

}  // namespace qv
