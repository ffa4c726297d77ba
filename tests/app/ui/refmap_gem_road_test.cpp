// A reference map of a WK4 destination in the assembled program: the reference styles are
// positions of a block chosen in the WK file selector, listed with their names and made into
// a map, while the style in memory stays.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "platform/install_qt_platform.h"
#include "refmap/refmap_build.h"
#include "refmap/ui/f_referencemap.h"
#include "state/refmap_state.h"

namespace qv::testing {
namespace {

// Call this before the command that opens the dialog, because a modal dialog holds its caller in a
// nested event loop and only a timer queued earlier can run the steps inside it. Each try waits 10
// ms and queues the next, so with 500 tries left the wait lasts about five seconds before the test
// fails.
void WithModalDialog(std::function<void(QWidget*)> steps, int triesLeft = 500) {
    QTimer::singleShot(10, [steps, triesLeft] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            if (triesLeft > 0) WithModalDialog(steps, triesLeft - 1);
            else ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        steps(dialog);
        // A dialog left open would keep the caller's event loop running and hang the test. This
        // also covers steps cut short by a failed ASSERT, which returns from the steps alone.
        if (QApplication::activeModalWidget() == dialog) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->close();
        }
    });
}

class GemRefMapRoad : public AssembledProgram {
protected:
    // Picks a position of the block ROCK.ALL once the WK file selector is up.
    void AnswerSelector(int line, int tries = 100) {
        // Queued before the click that opens the selector. Until the selector is up, the active
        // modal widget is the reference map window, so the cast gives null and another try
        // follows, up to about two seconds in all.
        QTimer::singleShot(20, [this, line, tries] {
            auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                if (tries > 0) AnswerSelector(line, tries - 1);
                // Giving up adds no failure here; it shows as a count in selectorShown_ that is
                // too low.
                return;
            }
            ++selectorShown_;
            form->MakeBlockList(Home().File("WK"));
            form->SelectBlock("ROCK.ALL");
            form->ctlStyleList->setCurrentRow(line);
            QTest::mouseClick(form->btOkay, Qt::LeftButton);
        });
    }
    int selectorShown_ = 0;
};

TEST_F(GemRefMapRoad, ReferenceStylesAreChosenInTheWkSelectorAndMadeIntoAMap) {
    InstallQtPlatform();
    Start();
    Choose(3, "select_wk4");
    ASSERT_EQ(DestinationModel, kGemWk4Model);
    const std::string block = Home().File("WK/ROCK.ALL/PSTYLES.002");
    // Positions 001 and 004 leave a gap, so the fill has to close it: the two styles are expected
    // in rows 0 and 1, and row 2 stays empty.
    for (const auto& [position, name] : {std::pair{"BANK.001", "REF ONE"}, std::pair{"BANK.004", "REF TWO"}}) {
        gemtest::PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 24}, {384, 0x99, 38, 90, 24}});
        gemtest::PutTrack(0, 0, 2, {{0, 0xC0, 33, 0, 0}, {0, 0x90, 40, 90, 180}, {384, 0x90, 43, 100, 180}});
        StyleSlotNames.assign(1, name);
        ASSERT_TRUE(SaveGemStyleTo(block + "/" + position));
    }
    Choose(3, "select_sff");
    Choose(3, "select_wk4");
    // Slot 3 is one that neither reference style fills, so the comparison at the end can tell this
    // style from a reference style left in memory.
    gemtest::PutTrack(0, 0, 3, {{0, 0x90, 60, 33, 48}});
    const std::vector<gemtest::Ev> mine = gemtest::TrackEvents(StyleData, 0, 3);

    bool ran = false;
    WithModalDialog([&](QWidget* dialog) {
        auto* window = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(window, nullptr);
        ran = true;
        window->RefTab->setCurrentIndex(0);
        QCoreApplication::processEvents();
        // The fill: any position of the block, then every style of the block.
        AnswerSelector(4);
        QTest::mouseClick(window->btFillList, Qt::LeftButton);
        EXPECT_EQ(selectorShown_, 1);
        // Row 4 was picked in the selector, yet the list must begin with BANK.001: the pick
        // settles the block, not the starting position.
        EXPECT_EQ(RefEntryPath(window->RefFiles()[0], kGemWk4Model), block + "/BANK.001");
        EXPECT_EQ(RefEntryStyleName(window->RefFiles()[0]), "REF ONE");
        EXPECT_EQ(RefEntryStyleName(window->RefFiles()[1]), "REF TWO");
        EXPECT_TRUE(window->RefFiles()[2].empty());
        // One row's own button: a single position.
        AnswerSelector(1);
        // Row 5 lies beyond the two filled rows, so its entry can come only from this button.
        QTest::mouseClick(window->btLoadFile[5], Qt::LeftButton);
        EXPECT_EQ(selectorShown_, 2);
        EXPECT_EQ(RefEntryPath(window->RefFiles()[5], kGemWk4Model), block + "/BANK.001");
        EXPECT_EQ(RefEntryStyleName(window->RefFiles()[5]), "REF ONE");
        EXPECT_FALSE(ReferenceLoad);

        QTest::mouseClick(window->btCreateMap, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_GT(ReferenceMapWindow.mElementCounter, 0);
        EXPECT_EQ(ReferenceMapWindow.mCurrentMapName, "REF ONE");
        QTest::mouseClick(window->btExit, Qt::LeftButton);
    });
    Choose(2, "make_reference");
    // Catches a window of the wrong type, where the steps end before setting the flag.
    ASSERT_TRUE(ran);
    EXPECT_EQ(gemtest::TrackEvents(StyleData, 0, 3), mine) << "the style in memory came back";
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
