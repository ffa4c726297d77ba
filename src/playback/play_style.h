// The play-style window's behaviour, without Qt: the state of its controls
// (PlayStyleView), the layout per model (UpdatePlayStyle), the commands (play, stop, the
// part, chord-group, bank, side, track and Advanced choices, tempo, key and keyboard) and
// NewMidifile, which renders the chosen part into the next play file and restarts a
// running playback with it. The window F_Playstyle shows a PlayStyleView and forwards
// its controls' events here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qv {

// The program text record of the Play Style window's captions, one field each: Style Part,
// Demo, Harm.Pattern, Track, Style, Bank, Key, Control, All Parts, Memory A-C, Advanced, Tempo,
// Exit, the chord groups Major, Minor and 7th, "< Import", "in Memory >", Bar, Beat.
inline constexpr int kPlayStyleCaptions = 231;

// The controls of the play-style window as the commands leave them.
struct PlayStyleView {
    // Part buttons 0-15 and "All Parts" (16).
    std::array<bool, 17> partSelected{};
    std::array<bool, 17> partVisible{};
    std::array<std::string, 17> partCaption{};
    std::array<int, 17> partTop{};
    int frmPartsHeight = 0;
    std::array<bool, 8> harmSelected{};
    std::array<bool, 8> harmVisible{};
    std::array<bool, 8> harmEnabled{};
    std::array<std::string, 8> harmCaption{};
    int frmHarmHeight = 0;
    std::array<bool, 8> trackChecked{};
    std::array<bool, 8> trackVisible{};
    std::array<bool, 8> trackEnabled{};
    std::array<std::string, 8> trackCaption{};
    int frmTracksHeight = 0;
    bool frmStyleVisible = false;
    std::array<bool, 2> styleSelected{true, false};
    std::array<bool, 2> styleEnabled{true, true};
    std::array<std::string, 2> styleCaption{"Style", "Style"};
    bool frmBankVisible = false;
    std::array<bool, 3> bankVisible{true, true, true};
    std::array<bool, 3> bankSelected{true, false, false};
    bool frmAdvancedVisible = false;
    bool advancedChecked = true;
    bool frmKeyVisible = false;
    int keySelection = 0;
    std::string keyTag = "C";
    std::string keyText = "C";
    std::string tempoText = "120";
    bool tempoEnabled = true;
    bool btPlayEnabled = true;
    bool btStopEnabled = true;
    int widthTwips = 0;
    int heightTwips = 0;
    bool mIgnoreTrackClick = false;
};

// What the play-style window needs from windows of other subsystems. An empty function
// answers false or does nothing.
struct PlayStyleLinks {
    std::function<bool(int sourceModel, int destinationModel)> SameCompany;   // F_StyleConverter.SameCompany
    std::function<bool()> ConverterStyleLoaded;                              // mStyleLoaded
    std::function<void(int bank)> SetSourceBankBox;        // CmbSrcBank, with mFromOptionClick set
    std::function<void(int bank)> SetDestinationBankBox;   // CmbDstBank, likewise
    std::function<void(const std::string& text)> SetPanelTempo;   // F_StyleControl.Tempo
    std::function<void()> ConverterTempoChanged;           // the converter's tempo boxes repaint
};
extern PlayStyleLinks PlayStyleLink;

// ---- Pure decisions.
// The tempo box's value: the number at the start of its first three characters, 30 to 300;
// 30 when there is none.
int TempoBoxValue(const std::string& text);
// Caption of part button i for a model: the Technics lists, else the short part name.
std::string PlayPartCaption(int model, int index);
// The reasons to lay the window out again after a part choice (rows 1-8); singlePart uses
// the parity rule of the Roland E-600.
bool PlayStyleNeedsRebuild(int destinationModel, int sourceModel, bool playingSource, bool singlePart,
                           int newPart, int oldPart);
// The keyboard control: the key box selection a character asks for (nullopt: none), with
// the tag it leaves. keyBoxActive: the key box has the focus ("+" and "-" then do nothing).
struct KeyChoice {
    int selection = 0;
    std::optional<std::string> tag;
};
std::optional<KeyChoice> KeyForCharacter(char character, int playKey, int currentSelection, bool keyBoxActive);
// The key box text after the user typed: upper case, and while the key is a sharp key the
// tag followed by "#".
std::string KeyBoxText(const std::string& typed, int playKey, const std::string& tag);

// The program text record of the play position of a single part: "Bar %1 of %2  Beat %3",
// and the line that says the part repeats to fill the play file, "repeat %1 of %2".
inline constexpr int kPlayPartPositionCaptions = 255;

// The play position the window shows while a style plays: "Bar b  Beat n", counted from 1,
// for a position in sixteenths, the ticks of a bar (192 to the quarter) and the beat's
// denominator; empty for a bar of no sixteenths. For a single part of partBars bars (0: all
// parts, or a part of unknown length) the bar counts within the part, "Bar b of N  Beat n";
// a part that the play file of fileTicks repeats (a short fill or ending fills 16 bars) gets a
// second line, "repeat r of R", so that a fill heard again and again is not taken for a fault.
std::string PlayPositionCaption(std::int32_t position, std::int32_t barTicks, int denominator, int partBars = 0,
                                std::int32_t fileTicks = 0);
inline constexpr std::array<const char*, 12> kKeyNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// ---- The window's behaviour. Each takes the window's controls.
void PlayStyleLoad(PlayStyleView& view);
void UpdatePlayStyle(PlayStyleView& view, int model);
// Renders the part chosen into the next play file; restarts playback with it while playing.
void NewMidifile(int bank = 0);
// Play and Stop: true when the button should be disabled for 600 ms (the window waits,
// keeping its painting, and enables it again).
bool PlayStyleBtPlayClick(PlayStyleView& view);
bool PlayStyleBtStopClick(PlayStyleView& view);
void PlayStylePartClick(PlayStyleView& view, int index);
void PlayStyleHarmClick(PlayStyleView& view, int index);
void PlayStyleBankClick(PlayStyleView& view, int index);
void PlayStyleStyleClick(PlayStyleView& view, int index);
void PlayStyleTrackClick(PlayStyleView& view, int index, bool checked);
void PlayStyleAdvancedClick(PlayStyleView& view, bool checked);
void PlayStyleTempoValidate(PlayStyleView& view);
void PlayStyleKeySelect(PlayStyleView& view, int selection);   // CmbKey Click
void PlayStyleKeyValidate(PlayStyleView& view);                // CmbKey Validate / LostFocus
// The window's key preview. Returns without acting while the tempo box has the focus.
void PlayStyleKeyPress(PlayStyleView& view, char character, bool tempoBoxActive, bool keyBoxActive);
void PlayStyleUnload();
// The track and chord-group boxes brought in line with a part another window chose.
void PlayStyleUpdateTrackChecks(PlayStyleView& view, int part);

void ResetPlayStyle();

}  // namespace qv
