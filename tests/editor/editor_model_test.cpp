// The style editor's grid behaviour on small styles built in code: the index scheme, part
// groups and colours, selection at both levels, pattern and part drops with their length
// fitting, and clearing.
#include "editor/editor_model.h"

#include <gtest/gtest.h>

#include "convert/track_names.h"
#include "editor/editor_grid.h"
#include "model/content_tests.h"
#include "model/model_test_support.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {
namespace {

using namespace testing_model;

// ---- Index scheme, part groups, pages, colours.

TEST(EditorGrid, IndexSchemeOfBothLevels) {
    // Each case gives one flat control index and the address it must decode to. At level 1 the
    // index counts chord groups: 7 with three groups gives part 7 / 3 = 2 and group 7 % 3 = 1,
    // whose first slot is 1 * 5 = 5. At level 2 it counts tracks in columns of groups times
    // tracks: 29 with 3 * 8 = 24 gives column 1 and slot 5, and 40 gives slot 16, which is group
    // 16 / 8 = 2.
    struct Case {
        const char* what;
        int level, model, cg, tpc, offset, index;
        int part, group, slot;
    };
    const Case cases[] = {
        {"level 1, three chord groups", 1, 24, 3, 5, 0, 7, 2, 1, 5},
        {"level 1, first pattern", 1, 24, 3, 5, 0, 0, 0, 0, 0},
        {"level 2, second column", 2, 24, 3, 8, 0, 29, 1, 0, 5},
        {"level 2, offset moves the part", 2, 24, 3, 8, 4, 29, 5, 0, 5},
        {"level 2, third chord group", 2, 24, 3, 8, 0, 40, 1, 2, 16},
        {"SFF: 24 labels a column, one block", 2, 33, 3, 8, 2, 30, 3, 0, 6},
    };
    // Decoding and encoding are checked as a round trip, so a change to one side of the scheme
    // must be made on the other as well.
    for (const Case& c : cases) {
        EditorShape s;
        s.level = c.level;
        s.model = static_cast<std::uint8_t>(c.model);
        s.chordGroups = c.cg;
        s.tracksPerChord = c.tpc;
        s.partOffset = c.offset;
        const PatternAddress a = DecodePattern(s, c.index);
        EXPECT_EQ(a.partInBank, c.part) << c.what;
        EXPECT_EQ(a.chordGroup, c.group) << c.what;
        EXPECT_EQ(a.slot, c.slot) << c.what;
        if (c.level == 2) {
            // Level 2 encodes from the column and not from the part, because the part already
            // includes the offset. With offset 4, label 29 lies in column 1 but belongs to part 5,
            // and only column 1 leads back to 29.
            EXPECT_EQ(EncodeLevel2Pattern(s, a.column, a.slot), c.index) << c.what;
        } else {
            EXPECT_EQ(EncodeLevel1Pattern(s, a.partInBank, a.chordGroup), c.index) << c.what;
        }
    }
}

// A column here has 3 * 5 = 15 labels, so label 30 opens column 2. Bank 1 then adds its ten parts,
// giving style part 12, while the slot inside the column is not touched by the bank.
TEST(EditorGrid, TechnicsBankAddsTenPartsPerBank) {
    EditorShape s;
    s.model = 3;
    s.level = 2;
    s.chordGroups = 3;
    s.tracksPerChord = 5;
    s.partCount = 10;
    s.bank = 1;
    EXPECT_EQ(DecodePattern(s, 30).stylePart, 12);   // label 30: part 2 of the second bank
    EXPECT_EQ(DecodePattern(s, 30).slot, 0);
}

TEST(EditorGrid, PlayButtonsDecodeAndMute) {
    EditorShape s;
    s.level = 2;
    s.model = 24;
    s.chordGroups = 3;
    s.tracksPerChord = 8;
    // At level 2 the play buttons from 100 up stand for chord groups and the lower ones for single
    // tracks. Button 104 leaves 4, and with three groups that is part 4 / 3 = 1, group 4 % 3 = 1.
    const PlayAddress group = DecodePlayButton(s, 104);
    EXPECT_FALSE(group.track);
    EXPECT_EQ(group.partInBank, 1);
    EXPECT_EQ(group.chordGroup, 1);
    const PlayAddress track = DecodePlayButton(s, 10);
    EXPECT_TRUE(track.track);
    EXPECT_EQ(track.chordGroup, 1);
    EXPECT_EQ(track.slot, 10);
    // A track button solos its track by muting the others. The mute list runs over the tracks of
    // one chord group, so slot 10 with 8 tracks per group leaves position 10 % 8 = 2 open.
    const std::vector<bool> mutes = PlayButtonMutes(s, 10);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(mutes[static_cast<std::size_t>(k)], k != 2) << k;
    // A chord group button plays the whole group, so no entry is muted.
    for (bool m : PlayButtonMutes(s, 104)) EXPECT_FALSE(m);
    s.model = 33;
    // With model 33 the column is one block and the slot is not reduced to a chord group: 29 - 24
    // = 5 stays open.
    const std::vector<bool> sff = PlayButtonMutes(s, 29);   // slot 5 of the second column
    for (int k = 0; k < 16; ++k) EXPECT_EQ(sff[static_cast<std::size_t>(k)], k != 5) << k;
    s.level = 1;
    // Level 1 buttons follow the level 1 label scheme, without the offset of 100: 3 / 3 = 1 is the
    // part and 3 % 3 = 0 the group.
    const PlayAddress level1 = DecodePlayButton(s, 3);
    EXPECT_EQ(level1.partInBank, 1);
    EXPECT_EQ(level1.chordGroup, 0);
}

TEST(EditorGrid, PartGroupsAndTheirFirstParts) {
    // The result holds one group number per part, and neighbouring parts with the same number
    // belong together. In this list parts 4 to 7 share group 2, which the checks further down rely
    // on.
    const std::vector<int> sff2 = PartGroupsFor(33, false, kUnusedPart, 10);
    EXPECT_EQ(sff2, (std::vector<int>{0, 0, 1, 1, 2, 2, 2, 2, 3, 3}));
    EXPECT_EQ(PartGroupsFor(33, false, 3, 15).size(), 15u);
    EXPECT_EQ(PartGroupsFor(3, true, 0, 10), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    // A model without a table, and parts past a table's end, still get groups.
    const std::vector<int> none = PartGroupsFor(30, false, 0, 5);
    EXPECT_EQ(none, (std::vector<int>{0, 0, 1, 1, 2}));
    EXPECT_EQ(PartGroupsFor(20, false, 0, 10).size(), 10u);
    struct Case {
        int part, first;
    };
    // The first part of a group is found from the list: part 7 has group 2, which begins at part
    // 4. Part numbers outside the list, here -1 and 40, come back unchanged, so a caller gets no
    // index that was made up.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{3, 2}, Case{7, 4}, Case{9, 8}, Case{-1, -1}, Case{40, 40}})
        EXPECT_EQ(FirstPartOfGroup(sff2, c.part), c.first) << c.part;
    EXPECT_TRUE(SameGroup(sff2, 4, 7));
    EXPECT_FALSE(SameGroup(sff2, 3, 4));
    // A part outside the list has no group, so it shares one with nobody.
    EXPECT_FALSE(SameGroup(sff2, 3, 99));
}

TEST(EditorGrid, ColoursByName) {
    // The part colours are global settings. Giving them small distinct values makes a wrong match
    // visible, since each result names the rule that chose it.
    PartColorOther = 1;
    PartColorIntro = 2;
    PartColorFill = 3;
    PartColorEnding = 4;
    PartColorBreak = 5;
    const std::uint32_t grey = 192 | (192 << 8) | (192 << 16);
    struct Case {
        const char* name;
        std::uint32_t colour;
    };
    // The name decides the colour without regard to case, and some words outrank others. "Fill In
    // BA (Brk)" takes the break colour although it also says fill, and "intro end" takes the
    // ending colour although it begins with intro. Names that match nothing, such as "Minor", get
    // the colour for other parts.
    const Case parts[] = {{"Intro 1", 2},   {"Intro Basic", 2},      {"Main A", grey},  {"Main Variation", grey},
                          {"Ending 2", 4},  {"Break", 5},            {"Fill In BA (Brk)", 5}, {"Fill In AA", 3},
                          {"Fill to Original", 3}, {"Minor", 1},     {"Original", 1},   {"main a", grey},
                          {"intro end", 4}};
    for (const Case& c : parts) EXPECT_EQ(GetStylePartColor(c.name), c.colour) << c.name;
    // Colours are packed with red in the lowest byte, then green, then blue, so 0xFF0000 is blue
    // and 63 << 8 is a dark green.
    const std::uint32_t black = 0, blue = 0xFF0000, red = 0x0000FF, magenta = 0xFF00FF, green = 63 << 8;
    // Green is the result for names without a rule of their own, as "Guitar" shows. "DRUM" and
    // "DRM+" must stay apart, because they differ in colour.
    const Case tracks[] = {{"DRUM", black}, {"DRM+", magenta}, {"BASS", blue}, {"PHR1", red}, {"MELODY", red},
                           {"PERC", magenta}, {"GROOVE", magenta}, {"ACC1", green}, {"CHD1", green}, {"Guitar", green}};
    for (const Case& c : tracks) EXPECT_EQ(GetStyleTrackColor(c.name), c.colour) << c.name;
    // The length is passed to the string constructor because a plain literal would end at the
    // first NUL. The caption has to drop both the leading blanks and the trailing NULs.
    EXPECT_EQ(StyleEditorCaption(std::string("  Pop\0\0", 7)), "Style Editor - Style:   < Pop >");
    // A name field of blanks and NULs names no style: the caption says so.
    const std::string placeholder = MessageTexts.size() > 198 && !MessageTexts[198].empty() ? MessageTexts[198] : "(no name)";
    for (const std::string& blank : {std::string(), std::string("    "), std::string(" \0\0 ", 4)})
        EXPECT_EQ(StyleEditorCaption(blank), "Style Editor - Style:   < " + placeholder + " >");
}

TEST(EditorGrid, SourceBankEntriesByModel) {
    std::vector<std::string> names(97);
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = "Style" + std::to_string(i);
    // Built with an explicit length of 4 so that the NUL really is part of the name; the checks at
    // the end of the test depend on it.
    names[1] = std::string("Pop\0", 4);
    struct Case {
        int model, count;
        const char* device;
        std::size_t entries;
        const char* first;
        const char* last;
    };
    // The number of entries is the requested count, limited by the device and by the names
    // supplied. Models with memory letters ignore both count and names, while a negative count or
    // a model without banks gives an empty list.
    const Case cases[] = {
        {2, 48, "", 2, " Memory A", " Memory B"},
        {5, 48, "", 3, " Memory A", " Memory C"},
        {11, 4, "i30", 4, "01 Style0", "04 Style3"},
        {12, 48, "i40M", 16, "01 Style0", "16 Style15"},          // an i40 lists 16 at most
        {13, 40, "PA80", 40, "1-01 Style0", "3-08 Style39"},
        {13, 500, "PA80", 97, "1-01 Style0", "7-01 Style96"},     // never past the names
        {12, -3, "", 0, "", ""},
        {33, 48, "", 0, "", ""},
        {1, 48, "", 0, "", ""},
    };
    // The size is asserted before the ends are read, and an empty list is skipped, because front
    // and back of an empty vector are undefined.
    for (const Case& c : cases) {
        const std::vector<std::string> e = SourceBankEntries(static_cast<std::uint8_t>(c.model), c.count, names, c.device);
        ASSERT_EQ(e.size(), c.entries) << c.model << " " << c.count;
        if (e.empty()) continue;
        EXPECT_EQ(e.front(), c.first) << c.model;
        EXPECT_EQ(e.back(), c.last) << c.model;
    }
    // Bank numbering restarts every 16 styles and both numbers start at 1. Index 16 is therefore
    // 16 / 16 + 1 = bank 2, entry 16 % 16 + 1 = 01, and index 39 in the table above is 3-08.
    const std::vector<std::string> korg = SourceBankEntries(13, 20, names, "PA80");
    EXPECT_EQ(korg[1], "1-02 Pop ");   // a NUL of the name shows as a blank
    EXPECT_EQ(korg[16], "2-01 Style16");
}

TEST(EditorGrid, TypedLettersChooseKeys) {
    struct Case {
        char letter;
        int playKey, key;
    };
    // Letters give their natural key whatever the current one is, and both 'b' and 'h' mean 11. A
    // '#' raises the current key by one, but only from a natural key that has a sharp: 2 becomes
    // 3, whereas 4 and 11 have none and 1 is already sharp. These and unknown characters give -1.
    const Case cases[] = {{'c', 5, 0}, {'D', 0, 2}, {'e', 0, 4}, {'F', 0, 5}, {'g', 0, 7}, {'A', 0, 9}, {'b', 0, 11},
                          {'h', 3, 11}, {'#', 0, 1}, {'#', 2, 3}, {'#', 5, 6}, {'#', 7, 8}, {'#', 9, 10},
                          {'#', 4, -1}, {'#', 11, -1}, {'#', 1, -1}, {'x', 0, -1}, {'1', 0, -1}, {' ', 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(KeyForTypedLetter(c.letter, c.playKey), c.key) << c.letter << " " << c.playKey;
}

TEST(EditorGrid, TrackPagesNeverEmpty) {
    // The role tables and counts are globals, so they are emptied first and then filled with only
    // what this test needs.
    ResetAll();
    MainParts.fill(kUnusedPart);
    IntroParts.fill(kUnusedPart);
    FillParts.fill(kUnusedPart);
    EndingParts.fill(kUnusedPart);
    MainParts[1] = 0;
    MainParts[2] = 1;
    PartRoleCounts = {4, 2, 2, 2};
    // More rows per part leave room for fewer parts on a page: 3 * 5 = 15 rows allow four parts,
    // 30 allow two and 50 allow one.
    EXPECT_EQ(TrackPageFor(24, 3, 5, 0, false).shownParts, 4);
    EXPECT_EQ(TrackPageFor(24, 3, 10, 0, false).shownParts, 2);   // 30 rows
    EXPECT_EQ(TrackPageFor(24, 5, 10, 0, false).shownParts, 1);   // 50 rows
    EXPECT_EQ(TrackPageFor(33, 3, 8, 0, false).rows, 16);
    // With no part in any role the count could drop to zero, and a page without columns would
    // leave nothing to show. One part is the lower limit.
    PartRoleCounts = {0, 0, 0, 0};
    EXPECT_GE(TrackPageFor(24, 3, 5, 0, false).shownParts, 1);
    const TrackPage kawai = TrackPageFor(37, 3, 5, 0, false);
    EXPECT_EQ(kawai.shownParts, 6);
    EXPECT_EQ(kawai.rows, 8);
}

// ---- A small style: 10 parts of 3 chord groups of 4 tracks.

class EditorModelTest : public ::testing::Test {
protected:
    // Puts the globals that the model works on into a known state: ten parts of 3 * 4 = 12 slots.
    // Some tests also call it inside a loop, since the framework runs it only once per test and
    // each case needs a fresh style.
    void SetUp() override {
        ResetAll();
        ResetEditTrackTable();
        ResetStyleEditorWindowState();
        DestinationModel = 24;
        ChordGroups = 3;
        TracksPerChord = 4;
        DestinationPartCount = 10;
        BarTicks = 768;
        CurrentPage = 4;
        StyleHeaders.Dim(10, 12);
        ClearStyleData();
        // This has to follow the sizing of the table, because the loop only reaches headers that
        // already exist.
        for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
        EditTrackTable.Dim(10, 12);
    }

    // A track of `bars` bars with one note per bar (key = base + bar).
    void Pattern(int part, int slot, int bars, std::uint8_t base = 60) {
        std::vector<MidiEvent> events;
        for (int b = 0; b < bars; ++b) events.push_back(Note(b * 768, static_cast<std::uint8_t>(base + b)));
        const EventList list = Track(events);
        ASSERT_TRUE(PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, slot));
        StyleHeaders(part, slot).LengthBars = static_cast<std::int16_t>(bars);
        StyleHeaders(part, slot).LengthTicks = bars * 768;
    }
    // Gives a whole part a length without giving it notes, which lets a test set the target length
    // separately from the question whether the part holds data.
    void PartLength(int part, int bars) {
        for (int s = 0; s < 12; ++s) {
            StyleHeaders(part, s).LengthBars = static_cast<std::int16_t>(bars);
            StyleHeaders(part, s).LengthTicks = bars * 768;
        }
    }
    std::vector<int> Keys(int part, int slot) {
        // End markers are left out, so an empty result means a track without notes even when its
        // event list still has its marker.
        std::vector<int> keys;
        for (const MidiEvent& e : TrackEvents(StyleData, part, slot))
            if (!IsEndMarker(e)) keys.push_back(e.Data1);
        return keys;
    }
    StyleEditorModel Model(int level, int offset = 0, int shown = 4) {
        // The shape is taken from the globals at the time of the call. Tests that change the model
        // or the table sizes must do so before they build the editor model.
        EditorShape s;
        s.model = DestinationModel;
        s.level = level;
        s.chordGroups = ChordGroups;
        s.tracksPerChord = TracksPerChord;
        s.partCount = DestinationPartCount;
        s.partOffset = offset;
        s.shownParts = shown;
        return StyleEditorModel(s, PartGroupsFor(DestinationModel, false, kUnusedPart, DestinationPartCount));
    }
};

TEST_F(EditorModelTest, LevelOneSelectionKeepsOneKindAndShiftAdds) {
    Pattern(0, 0, 1);
    Pattern(1, 4, 1);
    StyleEditorModel m = Model(1);
    // The return value tells whether the control is selected after the click, not whether the call
    // succeeded. Clicking a selected label therefore gives false, just as a label that does not
    // exist does.
    EXPECT_TRUE(m.SelectControl(GridKind::Frame, 0));
    EXPECT_TRUE(m.SelectControl(GridKind::Frame, 1));      // without Shift it replaces
    EXPECT_EQ(m.SelectedFrames(), (std::set<int>{1}));
    m.shiftDown = true;
    // Frame 3 belongs to a part without notes and can be selected all the same.
    EXPECT_TRUE(m.SelectControl(GridKind::Frame, 3));
    EXPECT_EQ(m.SelectedFrames(), (std::set<int>{1, 3}));
    EXPECT_TRUE(m.SelectControl(GridKind::Label, 4));      // another kind drops the frames even with Shift
    EXPECT_TRUE(m.SelectedFrames().empty());
    EXPECT_EQ(m.SelectKind(), GridKind::Label);
    EXPECT_FALSE(m.SelectControl(GridKind::Label, 4));     // a click on a selected label unselects it
    EXPECT_TRUE(m.SelectedLabels().empty());
    EXPECT_FALSE(m.SelectControl(GridKind::Label, 99));    // no such label
}

TEST_F(EditorModelTest, LevelTwoLinksChordGroupsAndSetsTheRecordFlags) {
    // The same track in the three chord groups lies 4 slots apart: slots 2, 6 and 10 of part 1.
    for (int g = 0; g < 3; ++g) Pattern(1, g * 4 + 2, 1);
    Pattern(0, 1, 1);
    StyleEditorModel m = Model(2);
    m.linkPatterns = true;
    // A linked click on one label marks its counterparts too: 12 + 2 = 14, then 18 and 22. The
    // selection is held twice, as label numbers in the model and as Selected flags in the track
    // table, and both must agree.
    EXPECT_TRUE(m.SelectControl(GridKind::Label, 12 + 2));   // column 1, slot 2
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{14, 18, 22}));
    for (int g = 0; g < 3; ++g) EXPECT_TRUE(EditTrackTable(1, g * 4 + 2).Selected) << g;
    EXPECT_FALSE(EditTrackTable(0, 1).Selected);
    EXPECT_TRUE(m.IsAnythingSelected());
    EXPECT_EQ(m.EditPartTicks()[1], true);
    EXPECT_EQ(m.EditPartTicks()[0], false);
    // Unlinked, a new selection replaces; the flags follow.
    m.linkPatterns = false;
    EXPECT_TRUE(m.SelectControl(GridKind::Label, 1));
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{1}));
    EXPECT_FALSE(EditTrackTable(1, 2).Selected);
    EXPECT_TRUE(EditTrackTable(0, 1).Selected);
    m.DeselectAll();
    EXPECT_FALSE(EditTrackTable(0, 1).Selected);
    EXPECT_FALSE(m.IsAnythingSelected());
}

TEST_F(EditorModelTest, SffShiftAddsOnlyTracksOfTheSameChannel) {
    DestinationModel = 33;
    ChordGroups = 3;
    TracksPerChord = 8;
    // The tables are sized again for 3 * 8 = 24 slots, since the fixture has prepared them for
    // only 12.
    StyleHeaders.Dim(10, 24);
    ClearStyleData();
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    EditTrackTable.Dim(10, 24);
    for (int s = 0; s < 4; ++s) {
        Pattern(0, s, 1);
        // Slots 0 and 1 get channel 10, slots 2 and 3 channel 11. Shift may extend a selection
        // only within one channel, so the third click below starts a new one.
        EditTrackTable(0, s).DestChannel = static_cast<std::uint8_t>(s < 2 ? 10 : 11);
    }
    StyleEditorModel m = Model(2, 0, 2);
    m.shiftDown = true;
    m.SelectControl(GridKind::Label, 0);
    m.SelectControl(GridKind::Label, 1);
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{0, 1}));
    m.SelectControl(GridKind::Label, 2);   // another channel: the others go
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{2}));
    int channel = -1;
    EXPECT_TRUE(m.IsAnythingSelected(&channel));
    EXPECT_EQ(channel, 11);
    // A column still spans 24 index values, which is why part 1 begins at label 24, but only the
    // first 16 have a control.
    EXPECT_FALSE(m.LabelExists(16));   // slots 16 to 23 have no label
    // Linked: the tracks of the column that share the channel.
    m.shiftDown = false;
    m.linkPatterns = true;
    m.SelectControl(GridKind::Label, 0);
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{0, 1}));
}

TEST_F(EditorModelTest, LevelTwoCopyFitsThePatternToTheTargetPart) {
    struct Case {
        const char* what;
        int sourceBars, targetBars;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"shorter pattern repeated", 2, 4, {60, 61, 60, 61}},
        {"longer pattern cut", 6, 4, {60, 61, 62, 63}},
        {"same length", 3, 3, {60, 61, 62}},
    };
    for (const Case& c : cases) {
        // Starts each case from a clean style, because the drop of the previous case changed the
        // tracks, headers and records.
        SetUp();
        Pattern(0, 1, c.sourceBars);
        // The target length must be in the header of the empty slot 1 before the drop. Two bars
        // dropped on four are then repeated as 60, 61, 60, 61, and six bars dropped on four lose
        // the last two.
        PartLength(1, c.targetBars);
        Pattern(1, 0, c.targetBars, 40);   // the target part holds data
        EditTrackTable(0, 1).Octave = 2;
        StyleEditorModel m = Model(2);
        ASSERT_TRUE(m.DropPattern(1, 0, 12 + 1, EditAction::Copy, nullptr)) << c.what;
        EXPECT_EQ(Keys(1, 1), c.keys) << c.what;
        EXPECT_EQ(StyleHeaders(1, 1).LengthBars, c.targetBars) << c.what;
        EXPECT_EQ(EditTrackTable(1, 1).Octave, 2) << c.what;   // the record travels with the copy
        // A copy leaves the source at its own length; only what arrives in the target is fitted.
        EXPECT_EQ(Keys(0, 1).size(), static_cast<std::size_t>(c.sourceBars)) << c.what;
    }
}

TEST_F(EditorModelTest, LevelTwoCopyLengthFallsBackAndFillsAnEmptyPart) {
    // Target header 0 bars: the first track of that chord group with a length decides.
    Pattern(0, 1, 2);
    Pattern(1, 4, 4, 40);
    // Slot 5 has no length of its own, so the search goes through its chord group, slots 4 to 7,
    // and finds the 4 bars of slot 4. The 2-bar source is then played out twice.
    StyleHeaders(1, 5).LengthBars = 0;
    StyleHeaders(1, 5).LengthTicks = 0;
    StyleEditorModel m = Model(2);
    ASSERT_TRUE(m.DropPattern(1, 0, 12 + 5, EditAction::Copy, nullptr));
    EXPECT_EQ(StyleHeaders(1, 5).LengthBars, 4);
    EXPECT_EQ(Keys(1, 5), (std::vector<int>{60, 61, 60, 61}));
    // A part without data: after the drop every slot takes the dropped pattern's length.
    PartLength(2, 1);
    ASSERT_TRUE(m.DropPattern(1, 0, 24 + 1, EditAction::Copy, nullptr));
    for (int s = 0; s < 12; ++s) EXPECT_EQ(StyleHeaders(2, s).LengthBars, 1) << s;
    // With no length anywhere in part 3 there is nothing to fit to. The pattern keeps its 2 bars,
    // and all 12 slots take them so that the part has one common length.
    PartLength(3, 0);
    ASSERT_TRUE(m.DropPattern(1, 0, 36 + 1, EditAction::Copy, nullptr));
    for (int s = 0; s < 12; ++s) EXPECT_EQ(StyleHeaders(3, s).LengthBars, 2) << s;
}

TEST_F(EditorModelTest, LevelTwoSwapFitsBothPatterns) {
    Pattern(0, 1, 2);
    Pattern(1, 2, 4, 40);
    EditTrackTable(0, 1).VelocityOffset = 5;
    StyleEditorModel m = Model(2);
    // The lengths belong to the slots and stay where they are, while notes and records change
    // places. The 2-bar pattern is repeated to fill 4 bars and the 4-bar pattern is cut to 2, so
    // swapping back would not recover the lost bars.
    ASSERT_TRUE(m.DropPattern(1, 0, 12 + 2, EditAction::Swap, nullptr));
    EXPECT_EQ(Keys(1, 2), (std::vector<int>{60, 61, 60, 61}));
    EXPECT_EQ(Keys(0, 1), (std::vector<int>{40, 41}));
    EXPECT_EQ(StyleHeaders(0, 1).LengthBars, 2);
    EXPECT_EQ(StyleHeaders(1, 2).LengthBars, 4);
    EXPECT_EQ(EditTrackTable(1, 2).VelocityOffset, 5);   // the records changed places
    EXPECT_EQ(EditTrackTable(0, 1).VelocityOffset, 0);
}

TEST_F(EditorModelTest, LinkQuestionDecidesSingleOrEveryChordGroup) {
    struct Case {
        const char* what;
        LinkAnswer answer;
        bool linked, changed;
    };
    const Case cases[] = {{"Yes: every chord group", LinkAnswer::Yes, true, true},
                          {"No: the dropped one", LinkAnswer::No, false, true},
                          {"Cancel: nothing", LinkAnswer::Cancel, false, false}};
    for (const Case& c : cases) {
        SetUp();
        // Each chord group gets its own key, 60, 70 or 80, so the checks can tell whether a target
        // group received its counterpart or a copy of the first one.
        for (int g = 0; g < 3; ++g) Pattern(0, g * 4 + 1, 1, static_cast<std::uint8_t>(60 + g * 10));
        Pattern(1, 0, 1, 30);
        StyleEditorModel m = Model(2);
        m.linkPatterns = true;
        int asked = 0;
        // The question is put once per drop, not once per chord group, and it learns whether the
        // action is a copy. Yes fills slots 3, 7 and 11 of part 1, No fills only slot 3, and
        // Cancel must leave the style as it was.
        const bool changed = m.DropPattern(1, 0, 12 + 3, EditAction::Copy, [&](bool copy) {
            ++asked;
            EXPECT_TRUE(copy);
            return c.answer;
        });
        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(Keys(1, 3), c.changed ? std::vector<int>{60} : std::vector<int>{}) << c.what;
        EXPECT_EQ(Keys(1, 7), c.linked ? std::vector<int>{70} : std::vector<int>{}) << c.what;
        EXPECT_EQ(Keys(1, 11), c.linked ? std::vector<int>{80} : std::vector<int>{}) << c.what;
    }
    // The same track of another chord group of the same part is never linked or asked.
    SetUp();
    Pattern(0, 1, 1);
    StyleEditorModel m = Model(2);
    m.linkPatterns = true;
    bool asked = false;
    // Labels 1 and 5 are the same track in groups 0 and 1 of part 0. Linking them would make
    // source and target groups overlap, so the drop goes through for the single track without a
    // question.
    EXPECT_TRUE(m.DropPattern(1, 0, 5, EditAction::Copy, [&](bool) { asked = true; return LinkAnswer::Yes; }));
    EXPECT_FALSE(asked);
    // Dropping a label on itself or with the Delete action changes nothing.
    EXPECT_FALSE(m.DropPattern(1, 0, 1, EditAction::Copy, nullptr));
    EXPECT_FALSE(m.DropPattern(1, 0, 2, EditAction::Delete, nullptr));
}

TEST_F(EditorModelTest, PartDropsCopyAndSwapEverySlotAndTheRecords) {
    Pattern(0, 0, 1, 50);
    Pattern(0, 5, 2, 55);
    Pattern(3, 1, 1, 70);
    EditTrackTable(0, 5).Shift = 12;
    EditTrackTable(3, 1).Quantise = 48;
    StyleEditorModel m = Model(1);
    // A part drop moves slots by position, including the empty ones, together with their records.
    // No length is fitted, and that is why a second swap can restore the style exactly.
    ASSERT_TRUE(m.DropPart(0, 3, EditAction::Swap));
    EXPECT_EQ(Keys(3, 5), (std::vector<int>{55, 56}));
    EXPECT_EQ(Keys(0, 1), (std::vector<int>{70}));
    EXPECT_EQ(EditTrackTable(3, 5).Shift, 12);
    EXPECT_EQ(EditTrackTable(0, 1).Quantise, 48);
    ASSERT_TRUE(m.DropPart(0, 3, EditAction::Swap));   // a second swap restores the style
    EXPECT_EQ(Keys(0, 5), (std::vector<int>{55, 56}));
    EXPECT_EQ(Keys(3, 1), (std::vector<int>{70}));
    EXPECT_EQ(EditTrackTable(0, 5).Shift, 12);
    EXPECT_EQ(EditTrackTable(3, 1).Quantise, 48);
    // A copy replaces every slot, empty source slots included.
    ASSERT_TRUE(m.DropPart(0, 3, EditAction::Copy));
    EXPECT_EQ(Keys(3, 0), (std::vector<int>{50}));
    // Slot 1 held key 70 before the copy. It is empty now because the empty slot 1 of part 0
    // replaced it.
    EXPECT_TRUE(Keys(3, 1).empty());
    EXPECT_EQ(EditTrackTable(3, 5).Shift, 12);
    // A part dropped on itself and a target beyond the ten parts are both turned down with false.
    EXPECT_FALSE(m.DropPart(2, 2, EditAction::Copy));
    EXPECT_FALSE(m.DropPart(0, 12, EditAction::Copy));
}

TEST_F(EditorModelTest, LevelOneDropCopiesAChordGroupWithoutFitting) {
    Pattern(0, 4, 2, 50);   // part 0, chord group 1, track 0
    Pattern(2, 0, 1, 30);
    StyleEditorModel m = Model(1);
    // Level 1 labels stand for whole chord groups: label 1 is group 1 of part 0, slots 4 to 7, and
    // label 8 is group 2 of part 2, slots 8 to 11. The 2 bars arrive uncut although the target
    // part already holds a 1-bar track.
    ASSERT_TRUE(m.DropPattern(0 * 3 + 1, 0, 2 * 3 + 2, EditAction::Copy, nullptr));
    EXPECT_EQ(Keys(2, 8), (std::vector<int>{50, 51}));
    EXPECT_EQ(StyleHeaders(2, 8).LengthBars, 2);   // a chord group keeps its own length
}

TEST_F(EditorModelTest, ClearingEmptiesWhatIsSelectedOnly) {
    Pattern(0, 0, 1);
    Pattern(1, 0, 1);
    Pattern(1, 4, 1);
    Pattern(1, 5, 1);
    Pattern(2, 1, 1);
    StyleEditorModel level1 = Model(1);
    // Label 4 covers slots 4 to 7 of part 1, so both tracks there are emptied while slot 0 of the
    // same part stays.
    level1.SelectControl(GridKind::Label, 1 * 3 + 1);   // chord group 1 of part 1
    EXPECT_EQ(level1.ClearPartsQuestionLines().size(), 1u);
    EXPECT_TRUE(level1.ClearParts());
    EXPECT_TRUE(TrackIsEmpty(StyleEvents, 1, 4));
    EXPECT_TRUE(TrackIsEmpty(StyleEvents, 1, 5));
    EXPECT_FALSE(TrackIsEmpty(StyleEvents, 1, 0));
    EXPECT_EQ(StyleHeaders(1, 4).LengthBars, 1);   // the header stays
    level1.SelectControl(GridKind::Frame, 0);
    level1.shiftDown = true;
    level1.SelectControl(GridKind::Frame, 1);
    // The question has one line per selected part, so its size follows the selection.
    EXPECT_EQ(level1.ClearPartsQuestionLines().size(), 2u);
    EXPECT_TRUE(level1.ClearParts());
    EXPECT_FALSE(StylePartHasData(0));
    EXPECT_FALSE(StylePartHasData(1));
    EXPECT_TRUE(StylePartHasData(2));
    // The second model works on the same global style data but starts with a selection of its own,
    // which is empty. Clearing then reports false.
    StyleEditorModel level2 = Model(2);
    EXPECT_FALSE(level2.ClearTracks());   // nothing selected
    level2.SelectControl(GridKind::Label, 24 + 1);
    EXPECT_EQ(level2.ClearTracksQuestionLines().size(), 1u);
    EXPECT_TRUE(level2.ClearTracks());
    EXPECT_FALSE(StylePartHasData(2));
}

TEST_F(EditorModelTest, SffDropsCarryTheChannelDataAndClearingResetsIt) {
    DestinationModel = 33;
    TracksPerChord = 8;
    StyleHeaders.Dim(10, 24);
    ClearStyleData();
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    EditTrackTable.Dim(10, 24);
    DimCasmTable(10, 24);
    Pattern(0, 3, 1);
    Pattern(1, 0, 1);
    // One value that should travel with the track and one that should not. The note limit is
    // copied, but the source channel is set to the number of the target row, so 3 becomes 7 in row
    // 7.
    CasmTable[0][3].NoteHighLimit = 99;
    CasmTable[0][3].SourceChannel = 3;
    StyleEditorModel m = Model(2, 0, 2);
    m.linkPatterns = true;   // an SFF style never links a drop
    // The callback records a failure if it is called at all, which shows that link mode raises no
    // question here.
    ASSERT_TRUE(m.DropPattern(3, 0, 24 + 7, EditAction::Copy, [](bool) { ADD_FAILURE() << "asked"; return LinkAnswer::Yes; }));
    EXPECT_EQ(CasmTable[1][7].NoteHighLimit, 99);
    EXPECT_EQ(CasmTable[1][7].SourceChannel, 7);
    m.SelectControl(GridKind::Label, 24 + 7);
    m.linkPatterns = false;
    ASSERT_TRUE(m.ClearTracks());
    CasmRecord fresh;
    // The expected defaults are taken from the initialiser for row 7 rather than written out, so
    // the test follows them if they change. The destination channel has to be reset in the track
    // table as well as in the channel record.
    InitCasmRecord(fresh, 7);
    EXPECT_EQ(CasmTable[1][7].NoteHighLimit, fresh.NoteHighLimit);
    EXPECT_EQ(EditTrackTable(1, 7).DestChannel, fresh.DestChannel);
}

TEST_F(EditorModelTest, EditBoxesCarryTheSelectionToFurtherParts) {
    // Parts 0 to 3 form the first group of model 24; part 4 begins the next.
    for (int p : {0, 1, 4}) {
        Pattern(p, 2, 1);
        Pattern(p, 5, 1);
    }
    StyleEditorModel m = Model(2);
    EXPECT_EQ(m.TickEditPart(1, true), StyleEditorModel::EditTick::Refused);   // nothing selected
    ASSERT_TRUE(m.SelectControl(GridKind::Label, 2));                          // column 0, slot 2
    // A shown part takes the marks of the source column, rows left unmarked included.
    EditTrackTable(1, 5).Selected = true;
    EXPECT_EQ(m.TickEditPart(1, true), StyleEditorModel::EditTick::Done);
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{2, 14}));
    EXPECT_TRUE(EditTrackTable(1, 2).Selected);
    EXPECT_FALSE(EditTrackTable(1, 5).Selected);
    // A part of another group: only its records, and its box shows ticked.
    EXPECT_EQ(m.TickEditPart(4, true), StyleEditorModel::EditTick::Done);
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{2, 14}));
    EXPECT_TRUE(EditTrackTable(4, 2).Selected);
    EXPECT_FALSE(EditTrackTable(4, 5).Selected);
    // The ticks cover all ten parts, not just the four shown. Part 4 has no label on the page, so
    // its tick can only come from the flags in its records.
    const std::vector<bool> ticks = m.EditPartTicks();
    EXPECT_EQ(ticks, (std::vector<bool>{true, true, false, false, true, false, false, false, false, false}));
    // The column that holds the selection changes nothing when its own box is ticked.
    EXPECT_EQ(m.TickEditPart(0, true), StyleEditorModel::EditTick::Done);
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{2, 14}));
    // Unticking takes the part out again.
    EXPECT_EQ(m.TickEditPart(1, false), StyleEditorModel::EditTick::Done);
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{2}));
    EXPECT_FALSE(EditTrackTable(1, 2).Selected);
    // A new mark unticks the parts outside the shown group, and their tracks leave.
    ASSERT_TRUE(m.SelectControl(GridKind::Label, 5));
    EXPECT_FALSE(EditTrackTable(4, 2).Selected);
    EXPECT_FALSE(m.EditPartTicks()[4]);
    EXPECT_EQ(m.TickEditPart(4, true), StyleEditorModel::EditTick::Done);
    EXPECT_TRUE(EditTrackTable(4, 5).Selected);
    // Deselecting also has to reach the records of parts that are not on the page; otherwise a
    // later edit would still include them.
    m.DeselectAll();
    EXPECT_FALSE(EditTrackTable(4, 5).Selected);
    EXPECT_EQ(m.TickEditPart(99, true), StyleEditorModel::EditTick::Refused);
    EXPECT_EQ(m.TickEditPart(-1, true), StyleEditorModel::EditTick::Refused);
}

TEST_F(EditorModelTest, SffEditBoxesFollowTheChannel) {
    DestinationModel = 33;
    ChordGroups = 3;
    TracksPerChord = 8;
    DestinationPartCount = 10;
    StyleHeaders.Dim(10, 24);
    ClearStyleData();
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    EditTrackTable.Dim(10, 24);
    CasmTable.assign(10, std::vector<CasmRecord>(24));
    // Parts 0 and 1 share a group; part 2 does not. Channel 12 lies on row 3 of part 0 and
    // on row 4 of part 1 and part 2; their source channel is 5, row 3 of part 1 has 6.
    const auto track = [this](int part, int row, int dest, int source) {
        Pattern(part, row, 1);
        EditTrackTable(part, row).DestChannel = static_cast<std::uint8_t>(dest);
        CasmTable[static_cast<std::size_t>(part)][static_cast<std::size_t>(row)].DestChannel = static_cast<std::uint8_t>(dest);
        CasmTable[static_cast<std::size_t>(part)][static_cast<std::size_t>(row)].SourceChannel = static_cast<std::uint8_t>(source);
    };
    track(0, 3, 12, 5);
    track(1, 3, 11, 6);
    track(1, 4, 12, 5);
    track(2, 4, 12, 5);
    track(2, 6, 12, 7);
    StyleEditorModel m = Model(2, 0, 2);
    ASSERT_EQ(m.PartGroups()[0], m.PartGroups()[1]);
    ASSERT_NE(m.PartGroups()[0], m.PartGroups()[2]);
    ASSERT_TRUE(m.SelectControl(GridKind::Label, 3));
    // Unlinked: refused when the channel does not lie on the same rows everywhere.
    EXPECT_EQ(m.TickEditPart(1, true, [](int channel) { return channel != 12; }), StyleEditorModel::EditTick::Refused);
    EXPECT_EQ(m.TickEditPart(1, true, [](int) { return true; }), StyleEditorModel::EditTick::Done);
    // Row 3 of part 1 is passed over because its channel is 11. Row 4 matches both destination 12
    // and source 5, which makes label 24 + 4 = 28.
    EXPECT_EQ(m.SelectedLabels(), (std::set<int>{3, 24 + 4}));   // the row of the same source channel
    EXPECT_FALSE(EditTrackTable(1, 3).Selected);
    EXPECT_TRUE(EditTrackTable(1, 4).Selected);
    EXPECT_EQ(m.TickEditPart(2, true, [](int) { return true; }), StyleEditorModel::EditTick::Done);
    EXPECT_TRUE(EditTrackTable(2, 4).Selected);
    EXPECT_FALSE(EditTrackTable(2, 6).Selected);   // same channel, another source
    // Linked: every row of the channel in the other part.
    m.linkPatterns = true;
    // In link mode the rows are chosen by destination channel alone, so row 6 joins although its
    // source is 7. The false answer of the callback does not stop the tick here.
    EXPECT_EQ(m.TickEditPart(2, true, [](int) { return false; }), StyleEditorModel::EditTick::Done);
    EXPECT_TRUE(EditTrackTable(2, 6).Selected);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The track category menu: the channel types in their order, and only the selected tracks
// of rows 0 to 15 of the parts asked for move, in the table and in the channel records alike.
TEST(EditorTrackCategory, EntriesAndTheMoveOfTheSelectedTracks) {
    const std::vector<TrackCategoryEntry> entries = TrackCategoryEntries(12);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0].caption, "Track Category");
    EXPECT_EQ(entries[1].caption, "-");
    // The first two entries are a heading and a separator, and their tag -1 stands for no channel.
    // The other eight carry channels 8 to 15.
    const std::vector<int> tags = {-1, -1, 8, 9, 10, 11, 12, 13, 14, 15};
    // The menu, the grid's channel code and the delete question name a channel alike:
    // 8 is rhythm 1, 9 rhythm 2.
    const std::vector<std::string> codes = {"", "", "R1", "R2", "BA", "C1", "C2", "PD", "P1", "P2"};
    for (std::size_t k = 0; k < entries.size(); ++k) {
        EXPECT_EQ(entries[k].tag, tags[k]) << k;
        EXPECT_EQ(entries[k].checked, tags[k] == 12) << k;
        if (k >= 2) {
            EXPECT_EQ(entries[k].caption, GetTrackName(33, static_cast<std::uint8_t>(k - 2))) << k;
            // The low three bits of a channel are its position among the names: 8 & 7 = 0 and 15 &
            // 7 = 7. This must give the same name as the position in the menu, k - 2.
            EXPECT_EQ(entries[k].caption, GetTrackName(33, static_cast<std::uint8_t>(tags[k] & 7))) << k;
            EXPECT_EQ(SffChannelCode(tags[k]), codes[k]) << k;
        }
    }

    ResetEditTrackTable();
    EditTrackTable.Dim(3, 24);
    CasmTable.assign(3, std::vector<CasmRecord>(24));
    struct Track {
        int part, slot;
        bool selected, moves;
    };
    const Track tracks[] = {
        {0, 0, true, true},    {1, 15, true, true},   // selected rows of the parts asked for
        {0, 1, false, false},                          // not selected
        {1, 16, true, false},                          // a row the grid never shows
        {2, 3, true, false},                           // a part beyond the count
    };
    for (const Track& t : tracks) {
        EditTrackTable(t.part, t.slot).Selected = t.selected;
        EditTrackTable(t.part, t.slot).DestChannel = 9;
        CasmTable[static_cast<std::size_t>(t.part)][static_cast<std::size_t>(t.slot)].DestChannel = 9;
    }
    // The first argument limits the parts to 0 and 1, and the result is the number of tracks
    // moved. Of the five tracks only two pass all conditions; the others must keep channel 9 in
    // both tables.
    EXPECT_EQ(MoveSelectedTracksToChannel(2, 13), 2);
    for (const Track& t : tracks) {
        const int want = t.moves ? 13 : 9;
        EXPECT_EQ(EditTrackTable(t.part, t.slot).DestChannel, want) << t.part << "/" << t.slot;
        EXPECT_EQ(CasmTable[static_cast<std::size_t>(t.part)][static_cast<std::size_t>(t.slot)].DestChannel, want)
            << t.part << "/" << t.slot;
    }
    // These tables are global and this test has no fixture, so it empties them itself to keep its
    // marks out of later tests.
    ResetEditTrackTable();
    CasmTable.clear();
}

}  // namespace
}  // namespace qv
