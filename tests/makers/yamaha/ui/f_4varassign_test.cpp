// The four-to-two variation assignment dialog on the offscreen platform.
#include "frame/frame_state.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "convert/convert_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/ui/f_4varassign.h"
#include "platform/windows1252.h"

namespace qv {
namespace {

// Drives the dialog through its own widgets and checks the globals it shares with the program
// (CurrentPage, VariationAssignTable, IsPlaying) along with the calls it makes through the play
// hooks. The fixture resets those globals and sets the caption texts before a dialog is built,
// since opening already uses both. The hooks only count into a log held by reference, so each test
// declares its log ahead of the dialog and the log outlives it.
struct PlayLog {
    int files = 0;
    int plays = 0;
    int stops = 0;
    std::vector<int> parts;
};

// The two hooks that give a result always return true, so a hook that returns false is not covered
// by these tests.
VariationPlayHooks Hooks(PlayLog& log) {
    return {[&log](std::uint8_t part) {
                ++log.files;
                log.parts.push_back(part);
                return true;
            },
            [&log] {
                ++log.plays;
                return true;
            },
            [&log] { ++log.stops; }};
}

class F4VarAssignTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetSffWriterState();
        IsPlaying = false;
        ProgramTexts[110] = "Part Assign";
        ProgramTexts[111] = "Variations";
        // Differs from the 1 that the open dialog sets, so a page given back on closing can be
        // told from one left behind.
        CurrentPage = 4;
    }
    static std::vector<std::string> Selections(const F_4VarAssign& dialog) {
        std::vector<std::string> texts;
        for (const QComboBox* box : dialog.Cmb4Vars) texts.push_back(ToWindows1252(box->currentText()));
        return texts;
    }
    // One text per row, in the order of Cmb4Vars. Row 6 carries "(Brk)" here while its label in
    // Label2Vars does not.
    const std::vector<std::string> defaults_ = {"Main B",     "Main D",           "Intro B",    "Intro C",
                                                "Fill In AA", "Fill In CC",       "Fill In BA (Brk)",
                                                "Fill In BB", "Ending B",         "Ending C"};
};

TEST_F(F4VarAssignTest, OpensWithTheDefaultsAndItsCaption) {
    PlayLog log;
    F_4VarAssign dialog(nullptr, Hooks(log));
    EXPECT_EQ(dialog.windowTitle(), "Part Assign: 4 Variations > 2 Variations");
    EXPECT_EQ(dialog.Label1[0]->text(), "4 Variations");
    EXPECT_EQ(Selections(dialog), defaults_);
    EXPECT_EQ(dialog.Label2Vars[6]->text(), "Fill In BA");
    EXPECT_EQ(dialog.Cmb4Vars[4]->count(), 5);
    EXPECT_EQ(CurrentPage, 1);
}

TEST_F(F4VarAssignTest, ResetRestoresTheDefaultsAndClosingGivesThePageBack) {
    PlayLog log;
    {
        F_4VarAssign dialog(nullptr, Hooks(log));
        dialog.Cmb4Vars[0]->setCurrentIndex(2);
        dialog.Cmb4Vars[9]->setCurrentIndex(0);
        dialog.BtReset->click();
        EXPECT_EQ(Selections(dialog), defaults_);
        dialog.Cmb4Vars[0]->setCurrentIndex(2);   // Main C
        dialog.btExit->click();
        EXPECT_EQ(CurrentPage, 4);
    }
    // Read after the dialog is destroyed: the choice has to outlive it. Row 1 was not touched
    // after the reset and holds its default, Main D, as 3.
    EXPECT_EQ(VariationAssignTable[0], 2);
    EXPECT_EQ(VariationAssignTable[1], 3);
}

TEST_F(F4VarAssignTest, EscapeStoresTheChoiceLikeOkay) {
    PlayLog log;
    F_4VarAssign dialog(nullptr, Hooks(log));
    dialog.show();
    dialog.Cmb4Vars[8]->setCurrentIndex(0);   // Ending A
    // The key goes to the combo box, not the dialog, so Escape has to work from inside a row.
    QTest::keyClick(dialog.Cmb4Vars[8], Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // The table holds part numbers, not list positions: position 0 of this row is stored as 12.
    EXPECT_EQ(VariationAssignTable[8], 12);
    EXPECT_EQ(CurrentPage, 4);
}

TEST_F(F4VarAssignTest, PlayButtonsMakePlayStopAndReplay) {
    PlayLog log;
    F_4VarAssign dialog(nullptr, Hooks(log));
    dialog.show();
    QTest::mousePress(dialog.btPlay[3], Qt::LeftButton);
    QTest::mouseRelease(dialog.btPlay[3], Qt::LeftButton);
    EXPECT_EQ(log.files, 1);
    EXPECT_EQ(log.parts, (std::vector<int>{6}));   // Intro C
    EXPECT_TRUE(IsPlaying);
    QTest::mousePress(dialog.btPlay[3], Qt::LeftButton);
    QTest::mouseRelease(dialog.btPlay[3], Qt::LeftButton);
    EXPECT_FALSE(IsPlaying);
    EXPECT_EQ(log.stops, 1);
    QTest::mousePress(dialog.btPlay[3], Qt::LeftButton);
    QTest::mouseRelease(dialog.btPlay[3], Qt::LeftButton);
    EXPECT_TRUE(IsPlaying);
    EXPECT_EQ(log.files, 1);   // the same file again
    EXPECT_EQ(log.plays, 2);
    // Space stops what plays.
    QTest::keyClick(&dialog, Qt::Key_Space);
    EXPECT_FALSE(IsPlaying);
    // A changed choice makes the next press build a new file.
    dialog.Cmb4Vars[3]->setCurrentIndex(0);
    // In Qt, setCurrentIndex does not emit activated, which is kept for choices by the user, so
    // the test emits it to have the change noticed.
    emit dialog.Cmb4Vars[3]->activated(0);
    EXPECT_EQ(dialog.LastPlayedRow(), -1);
    QTest::mousePress(dialog.btPlay[3], Qt::LeftButton);
    QTest::mouseRelease(dialog.btPlay[3], Qt::LeftButton);
    EXPECT_EQ(log.files, 2);
    EXPECT_EQ(log.parts.back(), 4);   // Intro A
}

}  // namespace
}  // namespace qv
