/*
 * Turns the state of the loaded style into plain numbers for the editor's pattern grid: what an
 * index stands for, where frames and labels go, and which colours and texts they get.
 * CurrentEditorShape takes a snapshot of the global state as an EditorShape, which the decoding,
 * encoding and layout functions take as input. The page and layout functions also read the global
 * role lists (MainParts, IntroParts, FillParts, EndingParts), so snapshot and lists must belong to
 * the same style. At track level the row count from TrackPageFor is passed on as the lines of
 * Level2Layout and TrackNameColumn, and both place rows through Level2Label, which keeps names and
 * patterns level.
 */
#include "editor/editor_grid.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "convert/track_names.h"
#include "model/buffers.h"
#include "state/converter_window_state.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Red goes in the lowest byte and blue in the third, so Rgb(255, 0, 0) is 0x0000FF and Rgb(0, 0,
// 255) is 0xFF0000.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// An entry outside the list reads as 99, a number meant to match no part, so the comparisons with
// a role the style lacks simply fail. Callers count a role's parts from entry 1.
int Role(const PartRoleList& list, int entry) { return entry >= 0 && entry < static_cast<int>(list.size()) ? list[entry] : 99; }

// The division truncates toward zero, which equals the floor here because DecodePattern has
// already raised negative indexes to 0.
int FloorDiv(int a, int b) { return b == 0 ? 0 : a / b; }

}  // namespace

// The counts are raised to at least 1 because the decoders divide by them. An edit level other
// than 1 counts as track level, and models from 6 on get bank 0 whatever the converter window
// holds.
EditorShape CurrentEditorShape(int shownParts) {
    EditorShape shape;
    shape.model = DestinationModel;
    shape.level = StyleEditLevel == 1 ? 1 : 2;
    shape.chordGroups = std::max(1, static_cast<int>(ChordGroups));
    shape.tracksPerChord = std::max(1, static_cast<int>(TracksPerChord));
    shape.partCount = std::max(1, static_cast<int>(DestinationPartCount));
    shape.partOffset = StyleEditorWindow.mPartOffset;
    shape.bank = DestinationModel < 6 ? StyleConverterWindow.mToConvertBank : 0;
    shape.shownParts = std::max(1, shownParts);
    return shape;
}

// With 3 chord groups of 5 tracks, level 1 index 7 is part 2, chord group 1, slot 5. At level 2 a
// column has 15 labels, so index 37 is column 2, slot 7, chord group 1; with a part offset of 4
// that column shows part 6.
PatternAddress DecodePattern(const EditorShape& shape, int index) {
    PatternAddress a;
    if (index < 0) index = 0;
    if (shape.level == 1) {
        a.column = FloorDiv(index, shape.chordGroups);
        a.partInBank = a.column;
        a.chordGroup = index % shape.chordGroups;
        a.slot = a.chordGroup * shape.tracksPerChord;
    } else {
        const int b = shape.LabelsPerColumn();
        a.column = FloorDiv(index, b);
        a.partInBank = a.column + shape.partOffset;
        a.slot = index % b;
        a.chordGroup = shape.model == 33 ? 0 : a.slot / shape.tracksPerChord;
    }
    a.stylePart = shape.StylePart(a.partInBank);
    return a;
}

// Takes the part within the bank, since level 1 has no part offset: part 2, group 1 of 3 gives 2 *
// 3 + 1 = 7, which DecodePattern turns back into the same pair.
int EncodeLevel1Pattern(const EditorShape& shape, int partInBank, int chordGroup) {
    return partInBank * shape.chordGroups + chordGroup;
}

// Takes the grid column, not the part: the caller subtracts the part offset first, as
// DecodePattern adds it again.
int EncodeLevel2Pattern(const EditorShape& shape, int column, int slot) { return column * shape.LabelsPerColumn() + slot; }

PlayAddress DecodePlayButton(const EditorShape& shape, int index) {
    PlayAddress a;
    if (index < 0) index = 0;
    if (shape.level == 1) {
        a.partInBank = index / shape.chordGroups;
        a.chordGroup = index % shape.chordGroups;
        return a;
    }
    // At track level the indexes below 100 are track buttons and those from 100 on chord-group
    // buttons. With 3 chord groups, button 104 gives i = 4, so the second part shown and its chord
    // group 1.
    if (index < 100) {
        const int n = shape.chordGroups * shape.tracksPerChord;
        a.track = true;
        a.partInBank = index / n + shape.partOffset;
        a.chordGroup = (index % n) / shape.tracksPerChord;
        a.slot = index % n;
        return a;
    }
    const int i = index % 100;
    a.partInBank = i / shape.chordGroups + shape.partOffset;
    a.chordGroup = i % shape.chordGroups;
    return a;
}

std::vector<bool> PlayButtonMutes(const EditorShape& shape, int index) {
    std::vector<bool> mutes(16, false);
    if (index >= 100) return mutes;
    const int w = shape.model == 33 ? 24 : shape.tracksPerChord;
    // The slot is reduced to a track within its chord group: with 5 tracks per group, button 7
    // leaves track 2 open and mutes the other 15.
    for (int k = 0; k < 16; ++k) mutes[static_cast<std::size_t>(k)] = index % w != k;
    return mutes;
}

// The position in the result is the part within the bank and the value its group number. Parts of
// a group must stay adjacent, because FirstPartOfGroup finds the start by walking backwards. A
// table longer than partCount is returned whole.
std::vector<int> PartGroupsFor(std::uint8_t model, bool smallScreen, std::uint8_t mainPart3, int partCount) {
    std::vector<int> g;
    switch (model) {
    case 1: case 2: g = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}; break;
    case 3: case 4: case 5: case 22:
        // On a small screen the first four parts split into two groups of two instead of forming
        // one group of four.
        g = smallScreen ? std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4} : std::vector<int>{0, 0, 0, 0, 1, 1, 2, 2, 3, 3};
        break;
    case 6: case 7: case 8: case 9: case 10: g = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3}; break;
    case 11: case 12: case 13: g = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}; break;
    case 16: case 17: case 18: case 19: g = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}; break;
    case 20: g = {0, 1, 2, 3, 4, 5, 6, 7}; break;
    case 21: g = {0, 0, 1, 1, 2, 2, 3, 3}; break;
    case 24: g = {0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3}; break;
    case 25: case 27: g = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3}; break;
    case 26: g = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}; break;
    case 33:
        g = mainPart3 == kUnusedPart ? std::vector<int>{0, 0, 1, 1, 2, 2, 2, 2, 3, 3}
                                     : std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
        break;
    case 37: g = {0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 3}; break;
    case 38: g = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 3}; break;
    default: break;
    }
    // Models the table leaves out, and parts past a table's end: two parts to a group,
    // numbered on from the table's last group.
    const int start = static_cast<int>(g.size());
    // Model 20's table ends with group 7 at part 7, so with 11 parts, parts 8 and 9 get group 8
    // and part 10 gets group 9. A model with no table starts at group 0.
    const int next = g.empty() ? 0 : g.back() + 1;
    for (int p = start; p < partCount; ++p) g.push_back(next + (p - start) / 2);
    return g;
}

int FirstPartOfGroup(const std::vector<int>& groups, int part) {
    if (part < 0 || part >= static_cast<int>(groups.size())) return part;
    // In the table for model 1, part 8 is in group 2; the walk passes part 7 and stops at 6,
    // because part 5 is in group 1.
    int k = part;
    while (k > 0 && groups[static_cast<std::size_t>(k - 1)] == groups[static_cast<std::size_t>(part)]) --k;
    return k;
}

bool SameGroup(const std::vector<int>& groups, int a, int b) {
    // A part the table does not cover forms a group with itself alone, in line with
    // FirstPartOfGroup returning it unchanged.
    if (a < 0 || b < 0 || a >= static_cast<int>(groups.size()) || b >= static_cast<int>(groups.size())) return a == b;
    return groups[static_cast<std::size_t>(a)] == groups[static_cast<std::size_t>(b)];
}

// The row count is settled first, because the number of columns depends on it: tall pages use
// wider columns and so show fewer parts. An offset that starts none of the pages tested below
// keeps four columns.
TrackPage TrackPageFor(std::uint8_t model, int chordGroups, int tracksPerChord, int partOffset, bool smallScreen) {
    TrackPage page;
    page.rows = chordGroups * tracksPerChord;
    if (model == 33) page.rows = 16;
    page.shownParts = 4;
    const int intro1 = Role(IntroParts, 1);
    if (model >= 11 && model <= 13 && partOffset >= intro1) page.rows = model == 13 ? 16 : 12;
    if (model >= 25 && model <= 27 && partOffset == intro1) page.rows = 16;
    if ((model == 25 || model == 27) && partOffset == Role(EndingParts, 1)) page.rows = 16;
    const auto count = [](int n) { return n < 5 ? n : 4; };
    // Reads page.rows at the time of the call, so the row changes above must come first. With 36
    // rows, four mains shrink to two columns; above 48 rows one column is left.
    const auto wide = [&page](int shown) {
        if (page.rows > 24) shown = shown == 1 ? 1 : 2;
        if (page.rows > 48) shown = 1;
        return shown;
    };
    const int mains = PartRoleCounts[0], intros = PartRoleCounts[1], fills = PartRoleCounts[2], endings = PartRoleCounts[3];
    if (partOffset == Role(MainParts, 1) || partOffset == Role(MainParts, 2) || partOffset == Role(MainParts, 3)) {
        page.shownParts = smallScreen ? 2 : wide(count(mains));
    } else if (partOffset == Role(MainParts, 5)) {
        // A page starting at the fifth main shows what remains after the first four: six mains
        // give two columns.
        page.shownParts = mains - 4;
    } else if (partOffset == intro1 || partOffset == Role(IntroParts, 2)) {
        page.shownParts = wide(intros < 5 && model > 2 ? intros : 4);
        if (model == 21) page.shownParts = 1;
    } else if (partOffset == Role(EndingParts, 1) || partOffset == Role(EndingParts, 2)) {
        page.shownParts = wide(count(endings));
        if (model == 21) page.shownParts = 1;
    } else if (partOffset == Role(FillParts, 1) || partOffset == Role(FillParts, 2)) {
        page.shownParts = wide(count(fills));
    } else if (partOffset == Role(FillParts, 4)) {
        page.shownParts = fills - 4;
    }
    // Comes last so that it overrides both values found above: pages of these models other than
    // intros and endings have six columns of eight rows.
    if ((model == 37 || model == 38) && partOffset != intro1 && partOffset != Role(IntroParts, 2) &&
        partOffset != Role(EndingParts, 1) && partOffset != Role(EndingParts, 2)) {
        page.shownParts = 6;
        page.rows = 8;
    }
    // A role count of 0 (or a table entry past the style) must not empty the page.
    page.shownParts = std::clamp(page.shownParts, 1, 6);
    return page;
}

namespace {

bool Between(int value, int low, int high) { return value >= low && value <= high; }
bool IsKetron(int model) { return model >= 25 && model <= 27; }
bool IsKorgModel(int model) { return model >= 11 && model <= 13; }
bool IsKawaiModel(int model) { return model == 37 || model == 38; }
// The intro and ending pages of a Kawai style, whose columns show every chord group.
bool KawaiIntroOrEnding(int part) {
    return part == Role(IntroParts, 1) || part == Role(IntroParts, 2) || part == Role(EndingParts, 1) ||
           part == Role(EndingParts, 2);
}
// Ketron intros and endings hold two chord groups.
bool KetronTwoGroups(int part) {
    return Between(part, Role(IntroParts, 1), Role(IntroParts, 3)) || Between(part, Role(EndingParts, 1), Role(EndingParts, 3));
}

}  // namespace

bool KawaiLinkBoxShown(std::uint8_t model, int partOffset) {
    return IsKawaiModel(model) && KawaiIntroOrEnding(partOffset);
}

bool PartListHasRow(std::uint8_t model, int partInBank) {
    return !(model == 21 && (partInBank == Role(IntroParts, 2) || partInBank == Role(EndingParts, 2)));
}

bool PartListAbbreviates(const std::string& modelName) {
    // The maker may stand anywhere in the model name, but the case must match.
    for (const char* maker : {"Roland", "Solton", "Ketron", "Pegasus"})
        if (modelName.find(maker) != std::string::npos) return true;
    return false;
}

// Walks the parts in order with a cursor (x, y): a part that opens a column resets y and usually
// moves x one frame width to the right, others stack below the previous frame. The result has one
// entry per part, hidden ones included, so its index is the part within the bank.
std::vector<PartFramePlace> Level1Layout(const EditorShape& s, bool ss) {
    const int model = s.model;
    const int cg = s.chordGroups;
    const bool technics = model <= 5;
    const int m1 = Role(MainParts, 1), m3 = Role(MainParts, 3), m4 = Role(MainParts, 4);
    const int m5 = Role(MainParts, 5), m6 = Role(MainParts, 6);
    const int i1 = Role(IntroParts, 1);
    const int f1 = Role(FillParts, 1), f4 = Role(FillParts, 4), f5 = Role(FillParts, 5), f6 = Role(FillParts, 6);
    const int e1 = Role(EndingParts, 1);
    const int top0 = 240;
    const int width = ss ? 1545 : 1965;
    // The pointers from the lookup below point into this vector, so they must be used before the
    // push_back at the end of the pass, which can move the frames.
    std::vector<PartFramePlace> placed;
    // A frame placed already, or null: a role entry naming a later part (or none) moves nothing.
    const auto at = [&placed](int part) -> PartFramePlace* {
        return part >= 0 && part < static_cast<int>(placed.size()) ? &placed[static_cast<std::size_t>(part)] : nullptr;
    };
    int x = 120, y = top0;
    // When true, the next new column keeps the current x. It starts true so that the first column
    // stands at 120 instead of one width further right.
    bool keepX = true;
    for (int i = 0; i < s.partCount; ++i) {
        int rows = cg;
        // For Korg models the third main opens a column while the endings do not, so the endings
        // continue below the fills. Model 37 breaks at the fourth main and fill where the others
        // break at the fifth.
        const bool newColumn = i == m1 || i == i1 || i == f1 || (model != 37 && (i == m5 || i == f5)) ||
                               (!IsKorgModel(model) && i == e1) || (IsKorgModel(model) && i == m3) ||
                               (model == 37 && (i == m4 || i == f4));
        if (newColumn) {
            y = top0;
            if (!keepX) x += 120 + width;
            keepX = false;
            if (model == 37) {
                // The Z 1000's intro and ending stand below the sixth main and the sixth fill.
                if (i == i1 && at(m6) != nullptr) {
                    y = at(m6)->frame.top + 1500;
                    x = at(m6)->frame.left;
                }
                if (i == e1 && at(f6) != nullptr) {
                    y = at(f6)->frame.top + 1500;
                    x = at(f6)->frame.left;
                }
            } else {
                // The fifth main opens a column level with the third frame, and keepX lets the
                // next role start at the top of that same column, above it. The fifth fill does
                // the same for the endings, through the keepX set at the end of the pass.
                if (i == m5) {
                    keepX = true;
                    if (at(2) != nullptr) y = at(2)->frame.top;
                }
                if (i == f5 && at(f4) != nullptr) y = at(f4)->frame.top;
            }
        }
        if (IsKetron(model) && KetronTwoGroups(i)) rows = 2;
        if (rows == 2 && !IsKawaiModel(model)) {
            // Part 5 gives 5 % 4 + 1 = 2, so it stands level with the second main. The mains
            // themselves are not moved, as their own frame is not placed yet when it is looked up.
            if (const PartFramePlace* beside = at(Role(MainParts, i % 4 + 1))) y = beside->frame.top;
            if (model == 25 && i >= e1 && at(i - e1) != nullptr) y = at(i - e1)->frame.top;
        }
        // Set after the alignment above, so a Korg part cut down to two rows here stacks in its
        // column instead of moving beside a main.
        if (IsKorgModel(model) && i >= i1) rows = 2;
        PartFramePlace f;
        // Three rows on a large screen make 3 * 255 + 590 = 1355, or 1610 for a Technics model,
        // whose labels also start 255 lower.
        f.frame = {x, y, width, rows * (ss ? 240 : 255) + 590 + (technics ? 255 : 0)};
        f.rows = rows;
        f.shownRows = IsKawaiModel(model) && !KawaiIntroOrEnding(i) ? std::min(rows, 1) : rows;
        // A hidden frame still takes its place in the column and in the result, so later parts
        // keep their index.
        f.visible = !(model == 21 && (i == 5 || i == 7));
        placed.push_back(f);
        y += f.frame.height + (technics ? 90 : 150);
        if (i == f5) keepX = true;
    }
    return placed;
}

// Row 2 stands at 555 + 480 = 1035 on a large screen and at 990 on a small one, with 255 more for
// Technics models.
int Level1LabelTop(const EditorShape& s, int row, bool ss) { return 555 + 240 * row + (s.model <= 5 ? 255 : 0) - (ss ? 45 : 0); }

std::vector<TrackColumnPlace> Level2Layout(const EditorShape& s, int lines, bool ss) {
    const int model = s.model;
    const bool technics = model <= 5;
    const int tpc = std::max(1, s.tracksPerChord);
    // A column is one unit of 1965 wide up to 24 lines, two up to 48 and three above.
    // Level2Heading uses the same 1965 to start a further block after every three chord groups.
    const int w = 1 + (lines > 24 ? 1 : 0) + (lines > 48 ? 1 : 0);
    const int width = w * 1965;
    const int top0 = ss ? 195 : 240;
    std::vector<TrackColumnPlace> columns;
    int x = 120, y = top0;
    bool keepX = true;
    for (int i = 0; i < s.shownParts; ++i) {
        TrackColumnPlace c;
        c.lines = lines;
        c.groups = lines / tpc;
        c.tracksPerGroup = tpc;
        if (model == 33) {
            c.lines = 16;
            c.groups = 1;
            c.tracksPerGroup = 16;
        }
        if (IsKetron(model) && KetronTwoGroups(s.partOffset + i)) c.groups = 2;
        if (!keepX) x += 120 + width;
        keepX = false;
        // The Z 1000's main and fill pages go on in a second row of columns, from the fourth
        // main or fill on.
        const int part = s.partOffset + i;
        // Returns the cursor to the first column's left edge, 300 below its frame; later parts
        // then run on to the right in that second row. TrackNameColumn uses the same 300, so the
        // two must change together.
        if (model == 37 && !columns.empty() && (part == Role(MainParts, 4) || part == Role(FillParts, 4))) {
            y = columns[0].frame.Bottom() + 300;
            x = columns[0].frame.left;
        }
        // The height counts the lines of one block, not of the whole column: 36 lines stand as two
        // blocks of 18. On a large screen, 15 lines give 255 * 15 + 855 = 4680 and 8 lines give
        // 2640, before the 255 for Technics.
        int b = c.lines;
        if (c.lines == 36) b = 18;
        else if (c.lines > 24) b = 24;
        int height = 255 * b + 855 + (technics ? 255 : 0);
        if (b % 24 == 0) height -= 210;
        if (ss) height -= 990;
        if (b == 8) height -= 255;
        // The rows stand closer on a small screen, but not always close enough for the height
        // above: a frame its rows would run past reaches to its last row and a little beyond.
        int rowsBottom = 0;
        // Takes the lowest bottom over all labels, since groups wrap into a new block and the last
        // one need not be lowest. Disabled labels are measured because they stand 15 lower.
        for (int g = 0; g < c.groups; ++g)
            for (int t = 0; t < c.tracksPerGroup; ++t)
                rowsBottom = std::max(rowsBottom, Level2Label(s, g, t, c.tracksPerGroup, false, ss).Bottom());
        // On a small screen, eight rows in one group give a height of 1650, but the last label
        // ends at 1950, so the frame becomes 2040.
        if (rowsBottom > height) height = rowsBottom + 90;
        c.frame = {x, y, width, height};
        columns.push_back(c);
    }
    return columns;
}

// Groups run down in threes, then continue in the next block to the right, each taking its tracks
// plus one row for the heading. Group 4 with five tracks on a large screen stands at left 1965 +
// 270 = 2235 and top 240 + 6 * 240 = 1680, without the SFF and Technics shifts.
GridRect Level2Heading(const EditorShape& s, int group, int heading, int tracksPerGroup, bool ss) {
    const int sub = std::max(0, group) / 3;
    GridRect r;
    r.left = 1965 * sub + (s.model == 33 ? 390 : 270);
    r.top = 240 + (group % 3) * (tracksPerGroup + 1) * (ss ? 210 : 240) + heading * (ss ? 195 : 240) + (s.model <= 5 ? 255 : 0) -
            (ss ? 180 : 0);
    r.width = s.model == 33 ? 720 : 1245;   // SFF: the key label stands beside the first
    r.height = 225;
    return r;
}

GridRect Level2Label(const EditorShape& s, int group, int track, int tracksPerGroup, bool enabled, bool ss) {
    const GridRect heading = Level2Heading(s, group, 0, tracksPerGroup, ss);
    GridRect r;
    r.left = 1965 * (std::max(0, group) / 3) + 90;
    // Under a heading at 1680, track 2 with a pattern stands at 1680 + 3 * 240 - 30 = 2370. SFF
    // labels drop another 600 to clear three stacked headings: on a large screen the third ends
    // 705 below the first one's top, and the first label starts at 810.
    r.top = heading.top + (track + 1) * (ss ? 210 : 240) - 30 + (enabled ? 0 : 15) + (s.model == 33 ? 600 : 0);
    // The label ends where its play button begins.
    r.width = 1500;
    r.height = ss ? 225 : 255;
    return r;
}

std::string SffChannelCode(int channel) {
    static constexpr std::array<const char*, 8> kCodes = {"R1", "R2", "BA", "C1", "C2", "PD", "P1", "P2"};
    // The mask keeps the index inside the table for any channel number; 13 & 7 is 5, "PD".
    return kCodes[static_cast<std::size_t>(channel & 7)];
}

std::vector<TrackNameLabel> TrackNameColumn(const EditorShape& s, int lines, bool ss) {
    std::vector<TrackNameLabel> names;
    const int tpc = std::max(1, s.tracksPerChord);
    const int stride = tpc;
    const int tracksPerGroup = s.model == 33 ? 16 : stride;
    // Only the Z 1000's pages of six have a second row of columns to name.
    const bool secondRow = s.model == 37 && !KawaiIntroOrEnding(s.partOffset);
    // The second row of columns starts 300 below the first column's frame.
    int secondRowDrop = 2940;
    if (secondRow) {
        // Lays out a single column just to learn its height, so the drop follows the screen size
        // and the row count.
        EditorShape first = s;
        first.shownParts = 1;
        const std::vector<TrackColumnPlace> columns = Level2Layout(first, lines, ss);
        if (!columns.empty()) secondRowDrop = columns[0].frame.height + 300;
    }
    for (int r = 0; r < (secondRow ? 2 : 1); ++r)
        for (int t = 0; t < lines; ++t) {
            TrackNameLabel n;
            const int k = t % stride + (t / stride) * tpc;
            n.element = k + 8 * r;
            const int group = s.model == 33 ? 0 : k / tpc;
            const int track = s.model == 33 ? k : k % tpc;
            // Measured as an enabled label, so the names stay at one height whether or not a track
            // holds a pattern.
            n.top = Level2Label(s, group, track, tracksPerGroup, true, ss).top + 60 + secondRowDrop * r;
            if (s.model == 33) {
                n.caption = std::to_string(t + 1);
                n.fontSize = 7;
            } else {
                std::string name = GetTrackName(s.model, static_cast<std::uint8_t>(t % stride));
                // Cutting to four characters would turn "DRUM+" into "DRUM" and lose the plus
                // sign.
                if (name == "DRUM+") name = "DRM+";
                n.caption = name.substr(0, 4);
            }
            names.push_back(n);
        }
    return names;
}

PixelSize EditorWindowSize(PixelSize page, PixelSize room, int scrollBar) {
    PixelSize size = page;
    // Both tests use the bare page size, so the bar added for one direction does not trigger one
    // for the other. A page of 800 x 900 in a room of 1000 x 700 with a bar of 17 gives 817 x 700.
    const bool tall = page.height > room.height;
    const bool wide = page.width > room.width;
    if (tall) size.width += scrollBar;
    if (wide) size.height += scrollBar;
    size.width = std::min(size.width, room.width);
    size.height = std::min(size.height, room.height);
    return size;
}

// The first match wins, so the order matters. "MAIN" must be tested before "IN", which it
// contains, and "IN" is sought in the first four letters only, so that "FILL IN" passes on to the
// fill colour.
std::uint32_t GetStylePartColor(const std::string& name) {
    const std::string n = Upper(name);
    const std::string head = n.substr(0, 4);
    if (Has(n, "END")) return PartColorEnding;
    if (Has(head, "MAIN")) return Rgb(192, 192, 192);
    if (Has(head, "IN") && !Has(head, "MIN")) return PartColorIntro;
    if (Has(n, "INTRO")) return PartColorIntro;
    if (Has(n, "EAK") || Has(n, "BRK")) return PartColorBreak;
    if (Has(n, "FI") || Has(n, "F1") || Has(n, "F2")) return PartColorFill;
    return PartColorOther;
}

std::uint32_t GetStyleTrackColor(const std::string& name) {
    const std::string n = Upper(name);
    constexpr std::uint32_t pad = Rgb(255, 0, 255);
    // Tested before the drum names, so "DRUM+" gets the pad colour and not black.
    if (Has(n, "+")) return pad;
    if (Has(n, "DR") || Has(n, "RHY")) return Rgb(0, 0, 0);
    if (Has(n, "BAS")) return Rgb(0, 0, 255);
    if (Has(n, "MEL") || Has(n, "PHR")) return Rgb(255, 0, 0);
    if (Has(n, "PAD") || Has(n, "GR") || Has(n, "PER")) return pad;
    return Rgb(0, 63, 0);
}

std::vector<std::string> SourceBankEntries(std::uint8_t model, int bankStyleCount, std::span<const std::string> names,
                                           const std::string& deviceName) {
    std::vector<std::string> entries;
    if (model >= 2 && model <= 5) {
        entries = {" Memory A", " Memory B"};
        if (model >= 3) entries.emplace_back(" Memory C");
        return entries;
    }
    if (model < 11 || model > 13) return entries;
    // The count is held to the names supplied, so the loop cannot read past the span.
    int count = std::clamp(bankStyleCount, 0, static_cast<int>(names.size()));
    if (deviceName.find("i40") != std::string::npos) count = std::min(count, 16);
    const auto twoDigits = [](int n) {
        const std::string s = std::to_string(n + 101);
        // Adding 101 and keeping the last two characters pads with a zero: 0 gives "101" and so
        // "01", 15 gives "116" and so "16". For model 13, entry 17 becomes "2-02".
        return s.substr(s.size() - 2);
    };
    for (int i = 0; i < count; ++i) {
        std::string name = names[static_cast<std::size_t>(i)];
        std::replace(name.begin(), name.end(), '\0', ' ');
        const std::string number = model == 13 ? std::to_string(i / 16 + 1) + "-" + twoDigits(i % 16) : twoDigits(i);
        entries.push_back(number + " " + name);
    }
    return entries;
}

int KeyForTypedLetter(char letter, int playKey) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B':
    case 'H': return 11;
    case '#':
        // The keys without a sharp above them in the octave, 4 and 11, give -1, and so does a key
        // that is already a sharp, so a second # does not raise it further.
        return playKey == 0 || playKey == 2 || playKey == 5 || playKey == 7 || playKey == 9 ? playKey + 1 : -1;
    default: return -1;
    }
}

std::string StyleEditorCaption(const std::string& styleName) {
    std::string name = styleName;
    std::replace(name.begin(), name.end(), '\0', ' ');
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.empty()) {
        constexpr std::size_t kNoNameText = 198;
        // Message 198 is used when the loaded texts reach that far and it is not empty; otherwise
        // the English text stands in.
        name = kNoNameText < MessageTexts.size() && !MessageTexts[kNoNameText].empty() ? MessageTexts[kNoNameText]
                                                                                         : std::string("(no name)");
    }
    return "Style Editor - Style:   < " + name + " >";
}

}  // namespace qv
