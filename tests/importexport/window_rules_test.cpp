// The import/export window's decisions: which destinations may export "like sounding", where
// the part boxes stand, and how the part boxes, "All Parts" and the one/all choice work
// together with the remembered ticks.
#include <gtest/gtest.h>

#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "importexport/window_rules.h"
#include "model/buffers.h"
#include "state/import_export_state.h"

namespace qv {
namespace {

// These tests drive free functions that read and write global state, so every test must start from
// the same reset globals. The ticks remembered for the part boxes are part of that state: without
// a reset, one test's ticks could show up in the next.
class WindowRules : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetModelState();
        ResetImportExportState();
        InitModelNames();
    }
};

TEST_F(WindowRules, SavingLikeSoundingIsOfferedForTheDestinationsThatPlayChordVariants) {
    struct Case {
        std::uint8_t model;
        std::uint8_t oasMode;
        bool allowed;
    };
    // Model 22 stands here twice because its answer also depends on OasMode: allowed at 0, refused
    // at 1.
    const Case cases[] = {
        {33, 0, true}, {37, 0, true}, {38, 0, true}, {13, 0, true}, {20, 0, true},
        {5, 0, false}, {0, 0, false}, {22, 0, true}, {22, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + ModelNames[c.model]);
        DestinationModel = c.model;
        OasMode = c.oasMode;
        EXPECT_EQ(SoundingAllowed(), c.allowed);
    }
}

TEST_F(WindowRules, PartBoxesStandInRowsWithRoomForTheBankList) {
    struct Case {
        const char* what;
        std::uint8_t model;
        int i;
        int n;
        int top;
    };
    // Each top is 660 plus 270 per row, then any extra. The Technics row with i = 2 gives 660 +
    // 540 + 300 = 1500. An i equal to n means the "All Parts" box, which adds 105. Model 21's part
    // 6 moves up one row to 2010, the place part 5 would have had.
    const Case cases[] = {
        {"first part", 33, 0, 15, 660},
        {"All Parts sits a little lower", 33, 15, 15, 660 + 270 * 15 + 105},
        {"a Technics bank list above", 5, 2, 16, 660 + 540 + 300},
        {"the KN1000's list of its one bank above", 1, 0, 10, 960},
        {"a Korg style list above", 13, 0, 16, 960},
        {"model 21 closes the gap of part 5", 21, 6, 12, 660 + 270 * 6 - 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        EXPECT_EQ(PartBoxTop(c.i, c.n), c.top);
    }
    DestinationModel = 21;
    EXPECT_FALSE(PartBoxShown(5));
    EXPECT_FALSE(PartBoxShown(7));
    EXPECT_TRUE(PartBoxShown(6));
}

TEST_F(WindowRules, AllPartsTicksEveryPartAndTheOneOrAllChoiceKeepsTheTicks) {
    DestinationModel = 33;
    DestinationPartCount = 4;
    std::uint8_t all = 0;
    ChooseOneOrAll(false, all);
    EXPECT_FALSE(DoImpExpEnabled());   // nothing ticked at first

    // Index 4 equals DestinationPartCount, one past the last part, and so stands for "All Parts".
    ClickPartBox(4, 1, all);   // "All Parts"
    EXPECT_EQ(ImportExportWindow.PartBoxValues, (std::vector<std::uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(all, 1);
    ClickPartBox(2, 0, all);
    EXPECT_EQ(ImportExportWindow.PartBoxValues, (std::vector<std::uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(all, 0);
    EXPECT_TRUE(DoImpExpEnabled());

    // ExpAllParts is set by hand next to the matching argument, so that the global and the choice
    // agree. While all parts are chosen every box holds 2, neither ticked nor clear, and the
    // button stays enabled.
    ExpAllParts = kTrue;
    ChooseOneOrAll(true, all);
    EXPECT_EQ(ImportExportWindow.PartBoxValues, (std::vector<std::uint8_t>{2, 2, 2, 2}));
    EXPECT_TRUE(DoImpExpEnabled());
    ExpAllParts = kFalse;
    ChooseOneOrAll(false, all);
    // Part 2 comes back clear, so the 2s did not overwrite the remembered ticks, and "All Parts"
    // stays 0.
    EXPECT_EQ(ImportExportWindow.PartBoxValues, (std::vector<std::uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(all, 0);

    // The ticks outlive the window: a new part list starts from them.
    ImportExportWindow.PartBoxValues.clear();
    // The vector is empty here, so the four values must be rebuilt from ticks kept outside it.
    ChooseOneOrAll(false, all);
    EXPECT_EQ(ImportExportWindow.PartBoxValues, (std::vector<std::uint8_t>{1, 1, 0, 1}));
}

TEST_F(WindowRules, ChordGroupBoxesFollowTheDirectionAndTheSoundingExport) {
    DestinationModel = 37;   // Kawai: two chord groups
    ChordGroups = 2;
    ExpImpMode = 0;
    ChordGroupBoxes b = ChordGroupLayout();
    ASSERT_EQ(b.shown.size(), 3u);
    EXPECT_FALSE(b.shown[2]);
    EXPECT_EQ(b.frameHeight, 2 * 270 + 400);
    ExpImpMode = 1;
    ExpSaveAsSounding = kTrue;
    b = ChordGroupLayout();
    // The third box appears although ChordGroups is still 2, and the frame grows by one row: 3 *
    // 270 + 400 = 1210.
    EXPECT_TRUE(b.shown[2]);
    EXPECT_EQ(b.frameHeight, 1210);

    DestinationModel = 33;
    ChordGroups = 3;
    // ExpImpMode is still 1 and ExpSaveAsSounding still true from above; only clearing the latter
    // hides the frame.
    EXPECT_EQ(ChordGroupLayout().frameVisible, 1);
    ExpSaveAsSounding = kFalse;
    EXPECT_EQ(ChordGroupLayout().frameVisible, 0);
}

}  // namespace
}  // namespace qv
