// The decisions of the style converter window, as plain functions of model numbers, names
// and the shared state: whether source and destination count as one maker, the part
// structure of every source model, the colours of part captions, the geometry of the
// assignment lines, the option boxes per model pair, the tempo and name rules, the slot
// labels and which maker entry a load calls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// ---- Makers and part structure

// True when source model id1 and destination model id2 are handled by one maker (the file
// goes straight into the style memory); decided on ModelNames.
bool SameCompany(std::uint8_t id1, std::uint8_t id2);

// Sets the part structure of source model `Expected`: the role lists and counts, chord
// groups and tracks per chord, SourceTrackTypes, FileNameMarker and SourcePartCount.
// Models without a structure of their own keep everything but the cleared role lists.
void InitSourceParas(std::uint8_t Expected);

// ---- Colours of part captions (RGB as stored in the PartColor values).
std::uint32_t DestinationPartColour(const std::string& caption);
std::uint32_t SourcePartColour(const std::string& caption);

// ---- Tempo and names

// The first three characters read as a number, limited to 30 to 300 (no number gives 30).
int ParseTempoText(const std::string& text);
// Name with the file-name marker: the first n characters of the shortened, trimmed name,
// the marker and blanks, exactly n characters; unchanged when it holds the marker already.
std::string MarkedStyleName(const std::string& name, const std::string& marker, std::uint8_t n);
// The name kept within maxLength: unchanged when its trimmed length fits, else the first
// maxLength characters of the shortened name.
std::string LimitStyleName(const std::string& name, std::uint8_t maxLength);
// Slot label of a Korg bank: "05" for slot 4 of the i-series, "U1-05" for the PA80 (13).
std::string KorgSlotLabel(std::uint8_t destinationModel, int slot);
// Tooltip of a destination play button: "4 Bars ", "1 Bar ".
std::string PartBarsTip(int bars);

// ---- Assignment lines (twips)

struct LineSegment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct AssignmentLine {
    LineSegment src, mid, dst, arrowDown, arrowUp;
};
struct LineFrames {
    int srcTop = 0, srcLeft = 0, dstTop = 0, dstLeft = 0;
    int srcPartWidth = 0;
    std::array<int, 16> srcPartTop{};   // Tops of SrcPart(0..15) inside their frame
    std::array<int, 16> dstPartTop{};
};
// The lines of rows 0 to destinationPartCount - 1 (16-bit integer arithmetic as the window
// computes it); graphic: single-part mode.
std::vector<AssignmentLine> ComputeAssignmentLines(const LineFrames& frames, const std::uint8_t* assignment,
                                                   std::uint8_t sourcePartCount, std::uint8_t destinationPartCount,
                                                   bool graphic);
// The source part code whose line a press at (x, y) hits; -1 none. Passes over SrcLine,
// DstLine and MidLine segments; the first code hit wins (highlightSource: already held).
int HitAssignmentLine(const std::vector<AssignmentLine>& lines, const std::uint8_t* assignment, int x, int y,
                      int highlightSource);

// ---- Conversion options

struct OptionFlagRef {
    std::int16_t* flag = nullptr;   // nullptr: the window's mImmediateConvert
};
struct ConvertOptionRow {
    bool shown = false;
    std::string key;                // the box's tag and settings key
    int programText = 0;            // caption: ProgramTexts(programText), 0 = literal
    std::string literal;            // caption when programText is 0
    std::int16_t* flag = nullptr;   // nullptr for ImmediateConvert
    bool defaultValue = false;      // built-in default when nothing is stored
};
// The row of box (0-8) for source S and destination D; shown false: hidden.
ConvertOptionRow OptionRowFor(int box, std::uint8_t S, std::uint8_t D);
// The row whose key equals tag (case ignored); shown false when none.
ConvertOptionRow OptionRowForKey(const std::string& tag);
// The stored value of an option read as a box value: "True" any case = true, "False"
// = false, absent or other text = the built-in default.
bool StoredOptionValue(const std::string& stored, bool defaultValue);

// ---- Loading a source

enum class LoadEntry { None, Refused, Native, Import };
struct LoadChoice {
    LoadEntry entry = LoadEntry::None;
    bool statusWithName = false;   // status line: program text 138 + model name
    bool statusEmpty = false;      // status line cleared (code 101 with "")
    std::string pattern;           // GEM and Kawai imports: the file pattern
    bool setI30UserBank = false;   // Korg 12 native: which user bank the loader reads
    bool setI40UserBank = false;
    bool copyTimeSignature = false;   // SourceTimeSignature := DestinationTimeSignature afterwards
};
// The source's main parts that hold notes but that no destination part takes from, when
// the destination has fewer main variations than the source: a conversion folds these away.
// A main that holds the same music as a part that is taken (samePart) loses nothing.
std::vector<std::uint8_t> MainsLeftOut(const std::function<bool(std::uint8_t part)>& partHasData,
                                       const std::function<bool(std::uint8_t a, std::uint8_t b)>& samePart = {});
// The question before such a conversion: which main variations of the source are left out.
std::string MainsLeftOutQuestion(const std::vector<std::string>& partNames, int destinationMains);

LoadChoice ChooseLoadEntry(std::uint8_t s, std::uint8_t d, bool sourceHas4, bool destHas4,
                           const std::string& korgDeviceName);

// After an import: every destination part fed by an empty source part falls back to the
// last source part of its role that holds events. True when an entry changed.
bool ReassignEmptyParts(const std::function<bool(std::uint8_t part)>& partHasData);

// ---- Source-format popup

struct FormatChoice {
    std::string caption;
    int code = -1;
    bool visible = true;
    bool checked = false;
};
// What the source popup adds to the destination's own model, which it does not offer: where
// its files are loaded instead. File > Load is greyed while the converter is open, so the
// note says to leave the converter first (exitCaption: the converter's Exit button).
std::string DestinationOwnEntryNote(const std::string& exitCaption);

// The entries of maker button i for the source group (0 keyboards, 1 software arrangers),
// the exit entry last. Empty for the two buttons that choose at once (see DirectFormatCode).
std::vector<FormatChoice> SourceFormatChoices(int button, int group);
// The code a button of the software-arranger group takes without a popup; -1 none.
int DirectFormatCode(int button, int group);

// ---- Save question after a native load or a conversion
std::string SaveQuestionAfterLoad(std::uint8_t s, std::uint8_t d);
std::string SaveQuestionAfterConvert(std::uint8_t s, std::uint8_t d, bool& korgSlotButtons);

// A default track volume typed into the further-options window: the leading number,
// rounded half to even, its low 15 bits; no value unless that lies within 11 to 127.
// Numbers beyond a 32-bit integer are refused.
std::optional<int> ParseDefaultVolume(const std::string& text);

// ---- Style panel

// "User Style 05" for slot 4 of the i-series, "User Style 2-03" for slot 18 of the PA80 (13).
std::string UserStyleLabel(std::uint8_t destinationModel, int slot);
// The slot box entry: the slot label, a blank and the name ("U1-05 BALLAD", "05 BALLAD").
std::string KorgSlotEntry(std::uint8_t destinationModel, int slot, const std::string& name);
// The 16 characters a Generalmusic bank block holds as the style name: the name padded with
// blanks or cut to 15 characters, then a zero character.
std::string GemBankNameField(const std::string& name);

}  // namespace qv
