/*
 * Checks the logic behind the reference-map grid without opening a window: how a map element
 * becomes cell texts and colours, which cells may be edited, and how expansion factors, the file
 * list and the apply boxes behave. Values go from RefMapElement to text in RefGridRowOf, are
 * fitted to their group by TakeOverRefGridValue while edited, and return through
 * WriteRefGridGroup. Factors, settings and the display mode are globals, so the fixture resets
 * them before each test.
 */
#include "refmap/refmap_grid.h"

#include <gtest/gtest.h>

#include "common/sound_lists.h"
#include "frame/settings_store.h"
#include "refmap/refmap_window.h"
#include "refmap_test_support.h"
#include "support/temp_folder.h"

#include <fstream>

namespace qv {
namespace {

using refmaptest::Element;
using K = RefValueKind;

class RefGrid : public ::testing::Test {
protected:
    void SetUp() override {
        refmaptest::ResetRefMapWorld();
        RefGridDisplayMode = 0;
        GsSoundNames.clear();
        GsDrumNames = {"000 036 Kick Drum 1", ""};
    }
};

TEST_F(RefGrid, RowsShowNamesValuesAndEmptyGroups) {
    // Two volume events summing to 201 average 100.5, which column 8 shows as the even 100.
    // Without velocity data, columns 3 to 5 still show the start values 127, 0 and 0, unlike an
    // empty level group.
    const RefMapElement melodic = Element(0x0800, {{K::Volume, {90, 110, 2, 201}}});
    // The key 0x7F19 has the low byte 25 and shows as (25-0), its high byte 0x7F appearing as 0,
    // whereas 0x0800 shows as (0-8).
    const RefMapElement kit = Element(0x7F19, {{K::Velocity, {10, 120, 2, 131}}, {K::Reverb, {20, 40, 2, 60}}});
    const RefMapElement note = Element(0x10024, {{K::Velocity, {60, 70, 2, 131}}});
    // Bit 16 marks a drum note, with the note in the low byte and the kit in the byte above, so
    // 0x13801 is note 1 of kit 56. No drum name matches it, hence the plain text.
    const RefMapElement kit56 = Element(0x13801, {{K::Velocity, {1, 2, 1, 2}}});

    const RefGridRow m = RefGridRowOf(melodic, 0);
    EXPECT_EQ(m[2].text, "(0-8)");
    EXPECT_EQ(m[1].text, "");   // no GS list entry: an empty name, never an entry before the list
    EXPECT_EQ((std::vector<std::string>{m[3].text, m[4].text, m[5].text}), (std::vector<std::string>{"127", "0", "0"}));
    EXPECT_EQ((std::vector<std::string>{m[6].text, m[7].text, m[8].text}), (std::vector<std::string>{"90", "110", "100"}));
    EXPECT_EQ(m[9].text, "");   // no expression data: empty cells
    EXPECT_EQ(m[5].fore, kRefGridBlue);
    EXPECT_EQ(m[6].back, kRefGridGrey);

    const RefGridRow k0 = RefGridRowOf(kit, 0);
    EXPECT_EQ(k0[2].text, "(25-0)");
    EXPECT_EQ(k0[5].text, "66");   // 65.5 rounds to the even 66
    EXPECT_EQ(k0[6].text, "");
    const RefGridRow k1 = RefGridRowOf(kit, 1);
    EXPECT_EQ(k1[8].text, "30");   // mode 1: reverb in the middle group
    EXPECT_EQ(RefGridModeCaptions(1).middle, "Reverb");
    EXPECT_EQ(RefGridModeCaptions(0).button, ">");

    const RefGridRow n = RefGridRowOf(note, 1);
    EXPECT_EQ(n[2].text, "36 Kick Drum 1");
    EXPECT_EQ(n[6].back, kRefGridDrumGrey);
    EXPECT_EQ(n[9].text, "");
    EXPECT_EQ(RefGridRowOf(kit56, 0)[2].text, "Note 1");

    const std::vector<RefMapElement> table = {melodic, note};
    // Row 1 is table entry 0 because row 0 is the header. The editable columns run from 3 to 11,
    // but stop at 5 for a drum note.
    EXPECT_TRUE(RefGridEditable(1, 3, table, 2));
    EXPECT_TRUE(RefGridEditable(1, 11, table, 2));
    EXPECT_TRUE(RefGridEditable(2, 5, table, 2));
    EXPECT_FALSE(RefGridEditable(2, 6, table, 2));   // level cells of a drum note
    EXPECT_FALSE(RefGridEditable(0, 4, table, 2));   // header row
    EXPECT_FALSE(RefGridEditable(1, 2, table, 2));
    EXPECT_FALSE(RefGridEditable(1, 3, {}, 0));      // no map
}

TEST_F(RefGrid, TypedValuesStayBetweenTheirNeighboursAndWithinMidiValues) {
    // The cells are min, max and average in that order. The typed cell gives way, not its
    // neighbours: a min of 90 against an average of 64 becomes 64, and an average of 10 under a
    // min of 30 becomes 30.
    const std::array<std::string, 3> filled = {"30", "100", "64"};
    const std::array<std::string, 3> empty = {"", "", ""};
    struct Case {
        const char* what;
        std::array<std::string, 3> group;
        int position;
        std::string typed;
        char separator;
        std::array<std::string, 3> cells;
        // dropped means the text was no number and the old cells return; ask means a filled cell
        // was emptied, which needs the user's consent before the group is cleared.
        bool dropped, ask;
    };
    const Case cases[] = {
        {"min above the average", filled, 0, "90", '.', {"64", "100", "64"}, false, false},
        {"max below the average", filled, 1, "20", '.', {"30", "64", "64"}, false, false},
        {"average below the min", filled, 2, "10", '.', {"30", "100", "30"}, false, false},
        {"a fraction in the user's notation", filled, 2, "50,5", ',', {"30", "100", "50,5"}, false, false},
        {"an empty group takes the value thrice", empty, 1, "70", '.', {"70", "70", "70"}, false, false},
        {"an empty group keeps to MIDI values", empty, 0, "300", '.', {"127", "127", "127"}, false, false},
        {"not a number", filled, 0, "abc", '.', filled, true, false},
        {"emptied: ask", filled, 0, "", '.', filled, false, true},
        {"empty into empty", empty, 0, " ", '.', empty, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefGridTakeOver t = TakeOverRefGridValue(c.group, c.position, c.typed, c.separator);
        EXPECT_EQ(t.cells, c.cells);
        EXPECT_EQ(t.dropped, c.dropped);
        EXPECT_EQ(t.askDelete, c.ask);
    }

    RefMapElement e = Element(5, {{K::Velocity, {30, 100, 2, 130}}, {K::Chorus, {1, 2, 1, 2}}});
    // Group 1 is the velocity. The average is parsed with the given separator, so 50,5 is stored
    // as 50.5.
    WriteRefGridGroup(e, 1, 0, {"31", "99", "50,5"}, ',');
    EXPECT_EQ(e.MinValue[K::Velocity], 31);
    EXPECT_EQ(e.MaxValue[K::Velocity], 99);
    EXPECT_FLOAT_EQ(e.Average[K::Velocity], 50.5f);
    WriteRefGridGroup(e, 3, 1, {"", "", ""}, '.');   // mode 1, right group: chorus emptied
    EXPECT_EQ(e.MinValue[K::Chorus], 127);
    EXPECT_EQ(e.MaxValue[K::Chorus], 0);
    EXPECT_EQ(e.Average[K::Chorus], 0.0f);
}

TEST_F(RefGrid, FactorsAreReadAndShownInTheUsersNotation) {
    struct Case {
        const char* text;
        char separator;
        bool accepted;
        float value;
    };
    // Accepted factors lie above 0 and below 10: 9.99 passes, 10 and 0 do not. With a comma as
    // separator a point is still understood.
    const Case cases[] = {{"10", '.', false, 0}, {"0", '.', false, 0},    {"-1", '.', false, 0},
                          {"abc", '.', false, 0}, {"9.99", '.', true, 9.99f}, {"0.5", '.', true, 0.5f},
                          {"2,25", ',', true, 2.25f}, {"2.25", ',', true, 2.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto f = ParseMaxFactor(c.text, c.separator);
        EXPECT_EQ(f.has_value(), c.accepted);
        if (f) {
            EXPECT_FLOAT_EQ(*f, c.value);
        }
    }
    MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};
    // TakeMaxFactor returns the text the box has to show, in the user's notation, whether the new
    // value was stored or refused.
    EXPECT_EQ(TakeMaxFactor(0, "3,5", ','), "3,5");
    EXPECT_FLOAT_EQ(MaxExpandFactors[0], 3.5f);
    EXPECT_EQ(GetSetting("Common", "MaxExpandVelocity"), "3.5");   // stored with the point
    EXPECT_EQ(TakeMaxFactor(1, "12", ','), "1,5");                  // refused: the old factor again
    EXPECT_FLOAT_EQ(MaxExpandFactors[1], 1.5f);
}

TEST_F(RefGrid, TheListShowsFoldersOrNamesAndFillsFromAFolder) {
    const std::string long70(70, 'a');
    // The limit is 70 characters: a path of that length gets the dots in front, one of 69 is shown
    // unchanged.
    EXPECT_EQ(RefFileRowText(long70, true), "... " + long70);
    EXPECT_EQ(RefFileRowText(long70.substr(1), true), long70.substr(1));
    EXPECT_EQ(RefFileRowText("/styles/Pop.sty", false), "Pop.sty");

    testing::TempFolder folder;
    for (const char* name : {"a.STY", "b.sty", "c.STY", "d.PRS", "e.prs", "f.txt"}) std::ofstream(folder.File(name)) << "x";
    DestinationModel = 33;
    std::array<std::string, kRefFileSlots> files;
    files.fill("old");
    FillRefFileList(folder.File("a.STY"), files);
    EXPECT_EQ(files[0], folder.File("a.STY"));
    EXPECT_EQ(files[2], folder.File("c.STY"));
    EXPECT_EQ(files[3], folder.File("d.PRS"));
    EXPECT_EQ(files[4], folder.File("e.prs"));
    EXPECT_EQ(files[5], "old");   // slots the fill does not reach keep their entries
    EXPECT_EQ(LoadedFileType, ".BCS");
}

TEST_F(RefGrid, ApplyBoxesStoreTheirChoiceAndTheFlagsFollowTheMap) {
    RefMapApplyFlags.fill(kFalse);
    ClickRefApplyBox(2, true);
    EXPECT_EQ(RefMapApplyFlags[3], kTrue);   // box 2 is the flag for destination loads
    EXPECT_EQ(GetSetting("Options", "ApplyRefForDestLoad"), "True");
    ClickRefApplyBox(0, false);
    EXPECT_EQ(GetSetting("Options", "ApplyRefForStyleConvert"), "False");

    ReferenceMapWindow.mCurrentMapName.clear();
    AutoLoadMapPath.clear();
    // The map name, the autoload path and the argument all differ between the two calls, so the
    // checks cover two combined states rather than the effect of a single input.
    RefMapFlags f = SetMapFlags(2);
    EXPECT_TRUE(f.nameReadOnly);
    EXPECT_FALSE(f.applyBoxes);
    EXPECT_FALSE(f.autoLoadBox);
    ReferenceMapWindow.mCurrentMapName = "m";
    AutoLoadMapPath = "/x.rmp";
    f = SetMapFlags(1);
    EXPECT_FALSE(f.nameReadOnly);
    EXPECT_TRUE(f.applyBoxes);
    EXPECT_TRUE(f.autoLoadBox);
}

}  // namespace
}  // namespace qv
