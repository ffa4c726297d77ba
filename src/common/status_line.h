// The status line of the open module window and the style panel's info line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Label pages: the status label that CurrentPage chooses. Pages other than the converter (2),
// the song-to-style converter (3) and the style editor (4) use the background page's label (1).
int StatusLabelPage(int page);

// The style panel of the main window, as ShowStyleInfo fills it.
struct StyleControlInfo {
    std::string Caption;
    std::string FileName;   // the style's name
    std::string Tempo;      // beats per minute, decimal
};
extern StyleControlInfo StyleControl;

// The destination fields of the style converter window, as ShowStyleInfo fills them.
struct ConverterDestinationInfo {
    std::string ctlStyleName;
    std::string ctlTempo;
};
extern ConverterDestinationInfo ConverterDestination;

// Empties every status label, the style panel and the converter's destination fields.
void ResetStatusLineState();

// The label of the open window gets "  " + text and repaints at once.
void SetStatusText(const std::string& text);

// Writes the status text of a code: 101 the given text; 131 reading a list file; 132 and
// 161 loading and saving the current file; 190 and 191 the writers' texts; 240 and 241 the
// project load and save; any other code from -1 up clears the line; below -1 changes nothing.
void ShowStatus(std::int16_t code, const std::string& text = std::string());

// A load of this file that failed: the line says so and names the file as it is on disk, in
// place of the load's "Loading ..." text.
void ShowLoadFailed(const std::string& path);
// Whether the line still tells of a failed load (no other text was written since).
bool StatusTellsLoadFailed();

// The current caption (two leading blanks included) of the status label of a page.
std::string GetStatusText(int page);

// The name of the style in memory, as the style panel shows it: a Korg destination's bank
// style name (StyleName), every other destination's slot name (StyleSlotNames(0)).
std::string StyleInMemoryName();
// Fills the style panel and, on the converter page, the converter's destination fields from
// the style in memory, then tells the windows that show them (StyleInfoShown).
void ShowStyleInfo();
// The windows that show StyleControl and ConverterDestination take them over; installed
// with the style panel, dropped by ResetStatusLineState.
extern std::function<void()> StyleInfoShown;

// The style panel's caption over the style name: "Style" in the language loaded, with the
// file type of a TYROS style.
std::string StylePanelStyleCaption();

}  // namespace qv
