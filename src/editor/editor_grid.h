// The style editor's pattern grid without its widgets: how a grid index names a part, a
// chord group and a track slot at either edit level, which parts the track level shows
// together, how many part columns and track rows a page has, and the colours the grid
// gives parts and tracks by their names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

// What decides the grid: the destination model, the edit level (1 parts, 2 tracks), the
// style's shape, the first part shown at track level and the bank shown (Technics memory
// banks; every other model has bank 0).
struct EditorShape {
    std::uint8_t model = 0;
    int level = 2;
    int chordGroups = 3;
    int tracksPerChord = 5;
    int partCount = 10;
    int partOffset = 0;
    int bank = 0;
    int shownParts = 4;

    // Pattern labels per part column at track level: 24 for SFF styles (slots 16 to 23 are
    // never shown), else chord groups x tracks per chord group.
    int LabelsPerColumn() const { return model == 33 ? 24 : chordGroups * tracksPerChord; }
    // Track slots per chord group in a drop: 24 for SFF styles, which form one block.
    int TrackStride() const { return model == 33 ? 24 : tracksPerChord; }
    // The part number of the style buffer for a part within the bank.
    int StylePart(int partInBank) const { return bank * partCount + partInBank; }
    // Slots of a part that the grid can show at track level.
    int UsableSlots() const { return model == 33 ? 16 : chordGroups * tracksPerChord; }
};

// The shape of the style in memory: the destination model, StyleEditLevel, the style shape,
// the editor's part offset and the converter's destination bank (Technics models only).
EditorShape CurrentEditorShape(int shownParts);

// What one pattern label (or track play button below 100) stands for.
struct PatternAddress {
    int column = 0;         // grid column
    int partInBank = 0;
    int chordGroup = 0;
    int slot = 0;           // track slot within the part; level 1: the chord group's first
    int stylePart = 0;      // part of the style buffer
};
// Level 1: index = part x chord groups + chord group. Level 2: index = column x labels
// per column + slot. A negative index gives nothing sensible and is the caller's to refuse.
PatternAddress DecodePattern(const EditorShape& shape, int index);
int EncodeLevel1Pattern(const EditorShape& shape, int partInBank, int chordGroup);
int EncodeLevel2Pattern(const EditorShape& shape, int column, int slot);

// What a play button plays: the part within the bank, the chord group, and at track level
// whether it is a track button (index below 100) with its slot.
struct PlayAddress {
    int partInBank = 0;
    int chordGroup = 0;
    bool track = false;
    int slot = 0;
};
PlayAddress DecodePlayButton(const EditorShape& shape, int index);
// The mute flags of tracks 0 to 15 a track-level play button sets: a track button mutes
// every track but its own (of its chord group; SFF: of its part), a chord-group button none.
std::vector<bool> PlayButtonMutes(const EditorShape& shape, int index);

// The part groups of a destination model (entry per part within the bank); the track
// level shows the parts of one group side by side. Models without a table get one group per
// two parts. mainPart3 is the third main part of an SFF style (99 none).
std::vector<int> PartGroupsFor(std::uint8_t model, bool smallScreen, std::uint8_t mainPart3, int partCount);
// The first part of the group that holds part; part itself when it lies outside the table.
int FirstPartOfGroup(const std::vector<int>& groups, int part);
bool SameGroup(const std::vector<int>& groups, int a, int b);

// Part columns and track rows of the track level for a page starting at partOffset.
struct TrackPage {
    int shownParts = 4;
    int rows = 15;
};
TrackPage TrackPageFor(std::uint8_t model, int chordGroups, int tracksPerChord, int partOffset, bool smallScreen);

// Kawai styles link major and minor patterns on the intro and ending pages only: the link
// box shows there and nowhere else.
bool KawaiLinkBoxShown(std::uint8_t model, int partOffset);
// The part list gives every part a row, but model 21 (Pegasus2 family) none to its second
// intro and second ending.
bool PartListHasRow(std::uint8_t model, int partInBank);
// The part list shows short part names for the makers whose full names do not fit it.
bool PartListAbbreviates(const std::string& modelName);

// ---- Where the grid's controls stand, in twips inside the grid frame.
struct GridRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Bottom() const { return top + height; }
    int Right() const { return left + width; }
};

// Parts level: one frame per part of the bank. Mains, intros, fills and endings each start a
// column of their own; where a role's parts show two chord groups only (Ketron intros and
// endings, Korg intros, fills and endings) they stand beside the mains.
struct PartFramePlace {
    GridRect frame;
    int rows = 0;        // chord-group rows the frame is sized for
    int shownRows = 0;   // rows that get a pattern label (Kawai mains and fills: the first)
    bool visible = true;
};
std::vector<PartFramePlace> Level1Layout(const EditorShape& shape, bool smallScreen);
// Top of the pattern label of chord-group row g in a parts-level frame.
int Level1LabelTop(const EditorShape& shape, int row, bool smallScreen);

// Tracks level: one frame per part column. `lines` are the track rows of the page
// (TrackPageFor); an SFF page has 16. Every Roland page shows the three chord groups of
// eight tracks each part holds, plays and saves.
struct TrackColumnPlace {
    GridRect frame;
    int lines = 0;            // track rows of the column
    int groups = 0;           // chord groups shown
    int tracksPerGroup = 0;   // tracks under each heading
};
std::vector<TrackColumnPlace> Level2Layout(const EditorShape& shape, int lines, bool smallScreen);
// The heading of chord group g (a: the SFF's three headings) in a tracks-level column.
GridRect Level2Heading(const EditorShape& shape, int group, int heading, int tracksPerGroup, bool smallScreen);
// The pattern label of track t under the heading of group g; an empty track's label stands
// 15 lower, as it has no border.
GridRect Level2Label(const EditorShape& shape, int group, int track, int tracksPerGroup, bool enabled, bool smallScreen);

// The column of track names beside the tracks level: one label per track row, level with
// the pattern labels of column 0 (a second row of labels, the first column's height + 300
// lower, beside the second row of columns of the Kawai pages of six).
// The two-letter code of an SFF destination channel (its low three bits): 8 "R1" (rhythm 1),
// 9 "R2" (rhythm 2), 10 "BA", 11 "C1", 12 "C2", 13 "PD", 14 "P1", 15 "P2"; the same roles
// as GetTrackName(33, channel AND 7) names.
std::string SffChannelCode(int channel);

struct TrackNameLabel {
    int element = 0;   // row k + 8 x second row
    int top = 0;
    std::string caption;
    int fontSize = 6;
};
std::vector<TrackNameLabel> TrackNameColumn(const EditorShape& shape, int lines, bool smallScreen);

// The editor window's size for a page of controls (pixels) in the room its frame has: the
// whole page where it fits, else the room, with a scroll bar's width or height added on
// the side that does not scroll while it still fits.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};
PixelSize EditorWindowSize(PixelSize page, PixelSize room, int scrollBar);

// Colours (0xRRGGBB) of a part by its name and of a track by its name.
std::uint32_t GetStylePartColor(const std::string& name);
std::uint32_t GetStyleTrackColor(const std::string& name);

// The entries of the source bank box: the memory banks of Technics models 2 to 5 (A and B
// for model 2), or one entry per bank style of a Korg bank (models 11 to 13: numbered 01,
// 02 ... or, for model 13, 1-01 .. 1-16, 2-01 ...; an i40 device lists 16 at most). Other
// models have none.
std::vector<std::string> SourceBankEntries(std::uint8_t model, int bankStyleCount, std::span<const std::string> names,
                                           const std::string& deviceName);

// The play key a letter typed into a key box chooses: C D E F G A B (H for B) their
// natural keys, # the sharp above the key now chosen when there is one; -1 for anything else.
int KeyForTypedLetter(char letter, int playKey);

// The caption of the editor window for a style name (NULs become blanks, trimmed). A style
// whose name is blank (a name field of blanks, an empty slot) is called "(no name)" there,
// in the language loaded, rather than shown as an empty "<  >".
std::string StyleEditorCaption(const std::string& styleName);

}  // namespace qv
