/*
 * Drives the real reference-map window with clicks and key strokes and compares the grid's texts
 * with RefMapElements, the global map that the window shows and edits. The fixture puts a
 * two-element map in place first, and each window test then builds its own window. The last test
 * checks RefGridCellAt, the lookup from pixel to cell, with plain numbers and no window.
 */
#include "refmap/ui/f_referencemap.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "../refmap_test_support.h"

namespace qv {
namespace {

using refmaptest::Element;
using K = RefValueKind;

class ReferenceMapWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        refmaptest::ResetRefMapWorld();
        // The velocity average is 128 / 2 = 64, the bound that a typed minimum runs into below.
        // The second element is a drum note.
        refmaptest::SetMap({Element(5, {{K::Velocity, {30, 100, 2, 128}}, {K::Volume, {90, 110, 2, 200}}, {K::Reverb, {10, 20, 2, 30}}}),
                            Element(0x10024, {{K::Velocity, {60, 70, 2, 130}}})});
    }
    static QString Cell(F_ReferenceMap& w, int r, int c) {
        QTableWidgetItem* item = w.FlexGrid->item(r, c);
        return item != nullptr ? item->text() : QString();
    }
    // GridClick opens the editor on the cell. Its text is selected and deleted first, so typing an
    // empty text really empties it. A failed ASSERT leaves only this helper, not the calling test.
    static void Type(F_ReferenceMap& w, int r, int c, const char* text, Qt::Key key) {
        w.GridClick(r, c);
        ASSERT_TRUE(w.ctlEditText->isVisible());
        w.ctlEditText->selectAll();
        QTest::keyClick(w.ctlEditText, Qt::Key_Backspace);
        QTest::keyClicks(w.ctlEditText, text);
        QTest::keyClick(w.ctlEditText, key);
    }
};

TEST_F(ReferenceMapWindowTest, TheGridEditsTheMapAndTheModeSwitchesItsLevelColumns) {
    F_ReferenceMap window;
    // Qt reports a child widget as visible only while its window is shown, and the editor checks
    // rely on that.
    window.show();
    window.RefTab->setCurrentIndex(1);
    ASSERT_EQ(window.FlexGrid->rowCount(), 3);
    EXPECT_TRUE(window.btSaveMap->isEnabled());

    // Enter takes a value, kept below the average; Esc drops one.
    Type(window, 1, 3, "90", Qt::Key_Return);
    EXPECT_EQ(Cell(window, 1, 3), QStringLiteral("64"));
    EXPECT_EQ(RefMapElements[0].MinValue[K::Velocity], 64);
    Type(window, 1, 4, "120", Qt::Key_Escape);
    EXPECT_EQ(Cell(window, 1, 4), QStringLiteral("100"));
    EXPECT_EQ(RefMapElements[0].MaxValue[K::Velocity], 100);

    // Emptying a level cell and answering Yes empties its group in the element.
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
    // The answer is queued beforehand because the question comes up while the Return key is
    // handled. Column 7 is typed into, but column 6 of the same group is cleared too.
    Type(window, 1, 7, "", Qt::Key_Return);
    EXPECT_EQ(Cell(window, 1, 6), QString());
    EXPECT_EQ(RefMapElements[0].MinValue[K::Volume], 127);
    EXPECT_EQ(RefMapElements[0].MaxValue[K::Volume], 0);

    // Drum-note level cells open no editor.
    window.GridClick(2, 6);
    EXPECT_FALSE(window.ctlEditText->isVisible());

    // Mode 1: reverb and chorus; the velocity columns stay.
    window.btGridDisplayMode->click();
    EXPECT_EQ(window.Label8->text(), QStringLiteral("Reverb"));
    EXPECT_EQ(window.btGridDisplayMode->text(), QStringLiteral("<"));
    EXPECT_EQ(Cell(window, 1, 6), QStringLiteral("10"));
    EXPECT_EQ(Cell(window, 1, 3), QStringLiteral("64"));
    // Back in mode 0 the volume group is still empty, as it was cleared above.
    window.btGridDisplayMode->click();
    EXPECT_EQ(Cell(window, 1, 6), QString());
}

TEST_F(ReferenceMapWindowTest, WithoutAMapTheGridIsEmptyAndTheApplyBoxesAreOff) {
    // Replaces the fixture's map before the window is built, so that it opens without one.
    refmaptest::SetMap({}, "");
    F_ReferenceMap window;
    window.show();
    EXPECT_EQ(window.RefTab->currentIndex(), 2);
    EXPECT_EQ(window.FlexGrid->rowCount(), 1);
    EXPECT_FALSE(window.btSaveMap->isEnabled());
    EXPECT_FALSE(window.btMergeMap->isEnabled());
    EXPECT_FALSE(window.ctlApplyMap[0]->isEnabled());
    EXPECT_FALSE(window.ctlApplyMap[4]->isEnabled());
    window.GridClick(1, 3);
    EXPECT_FALSE(window.ctlEditText->isVisible());
}

TEST(ReferenceMapGrid, ARightPressFindsTheCellByTheRowAndColumnEdges) {
    // Rows of 20 pixels from 0 (row 0 the header), columns at 0, 100, 130, 160.
    const std::vector<int> tops = {0, 20, 40, 60};
    // The row is the last one whose top lies strictly above the pointer, and columns work alike: y
    // 45 passes the tops 0, 20 and 40, giving row 2, while y 40 passes two, giving row 1. Row 0 is
    // raised to 1 if there are element rows.
    const std::vector<int> lefts = {0, 100, 130, 160};
    struct Case {
        const char* what;
        int x, y;
        RefGridPosition cell;
    };
    const Case cases[] = {
        {"inside row 2, column 1", 110, 45, {2, 1}},
        {"inside the last row, the last column", 200, 70, {3, 3}},
        {"on the header row: the first element row", 20, 5, {1, 0}},
        {"the top pixel of row 2 counts to row 1", 131, 40, {1, 2}},
        {"below every row: the last row", 101, 300, {3, 1}},
        {"left of every column's edge: column 0", -5, 25, {1, 0}},
        {"on a column's left edge: the column before", 130, 25, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RefGridCellAt(tops, 20, lefts, c.x, c.y), c.cell);
    }
    // Scrolled: rows above the view have negative edges, the row under the pointer is found.
    EXPECT_EQ(RefGridCellAt({-200, -180, -20, 0, 20}, 20, lefts, 10, 5), (RefGridPosition{3, 0}));
    // A grid of its header row only.
    EXPECT_EQ(RefGridCellAt({0}, 20, lefts, 10, 50), (RefGridPosition{0, 0}));
}

}  // namespace
}  // namespace qv
