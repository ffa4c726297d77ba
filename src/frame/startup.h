// Start-up: brings the whole program into the state of one destination model. It runs
// when the program starts and again, from the beginning, whenever the destination model
// changes.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

inline constexpr const char* kProgramVersion = "1.99";
// Screens narrower than this many pixels get the compact layouts.
inline constexpr int kSmallScreenWidthPixels = 700;

// The start-up procedure. The program folder is FindProgramFolder() (app_paths.h).
void InitProgram();
// Whether the last start-up loaded the destination model's empty style (true where the
// model has none to load).
extern bool TemplateLoaded;
// Installs InitProgram as the frame's start-up hook.
void InstallStartup();

// Every entry of MainParts, IntroParts, FillParts and EndingParts becomes 99 (unused).
void ResetPartRoleLists();
// SoundGroupStarts becomes 21 entries of 0 until the destination maker fills it.
void ResetSoundGroupStarts();

// ---- The decisions of start-up, as plain functions.

// The destination model a stored "Common"/"VersionId" names: the first model whose name
// equals it exactly, case included; 5 when none does or the name found is empty.
std::uint8_t DestinationModelFromSetting(const std::string& stored);

// The Korg device name of an i-series destination after start-up: names of the other
// series are taken back to the model's own ("i1 - i3" for 11, "i30" for 12).
std::string FitKorgDeviceName(int model, const std::string& deviceName);

// The mode label of the background page: program text 109, ": " and the destination
// (Yamaha, Korg and Kawai show their device names), and its font size in points.
std::string ModeLabelCaption(int model);
int ModeLabelPointSize(int model);
// The model's name up to and including its first blank; "" when it has none.
std::string MakerWordOf(std::uint8_t model);

// The style panel's controls as start-up leaves them (sizes in twips).
struct StylePanelStartLayout {
    std::string cmbLabelCaption;   // "" keeps the caption the label has
    bool lbUserStyleNrVisible = false;
    int tempoWidth = 1695;
    int tempoLeft = 1230;
    int fileNameWidth = 2235;
    bool cmbModelVisible = false;
    int cmbModelFontSize = 10;
    bool cmbLabelVisible = false;
};
StylePanelStartLayout StylePanelLayoutFor(int model);

// The caption above the style panel's list (Windows-1252) in the language loaded: "Version"
// for the Wersi OAS, the model otherwise.
std::string StylePanelListCaption(int model);

}  // namespace qv
