// Captions measured as their controls draw them, and controls widened for them pushing the
// controls to their right along.
#include "common/ui/fit_captions.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

// A label draws "&" as it stands unless it names its buddy's shortcut; a button and a frame
// take "&" for the shortcut mark and "&&" for one "&".
TEST(FitCaptions, AnAmpersandCountsAsTheControlDrawsIt) {
    QWidget window;
    auto* buddy = new QLineEdit(&window);
    struct Case {
        const char* what;
        QWidget* control;
        QString drawn;   // the caption as the control draws it
        int room;        // drawn beside the caption
    };
    auto* plain = new QLabel(QStringLiteral("Import & Export"), &window);
    auto* named = new QLabel(QStringLiteral("&Name"), &window);
    named->setBuddy(buddy);
    auto* save = new QPushButton(QStringLiteral("&Save"), &window);
    auto* both = new QPushButton(QStringLiteral("Load && Save"), &window);
    const Case cases[] = {
        {"a label without a buddy", plain, QStringLiteral("Import & Export"), 0},
        {"a label naming its buddy's shortcut", named, QStringLiteral("Name"), 0},
        {"a button's shortcut mark", save, QStringLiteral("Save"), ButtonCaptionRoom(save)},
        {"a button's doubled ampersand", both, QStringLiteral("Load & Save"), ButtonCaptionRoom(both)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CaptionWidthNeeded(c.control), QFontMetrics(c.control->font()).horizontalAdvance(c.drawn) + c.room);
    }
}

// The controls to the right of those that grew move along: as far as the farthest grown one
// to their left pushes them. A column of two boxes that grew by different amounts pushes the
// control beside it by the larger, not by both; in a row each grown control pushes the next
// ones on by its own growth added to what pushed it.
TEST(FitCaptions, ControlsToTheRightMoveAsFarAsTheFarthestGrownOnePushesThem) {
    QWidget window;
    window.resize(600, 200);
    const QFontMetrics metrics(window.font());
    // Left column: two boxes 40 pixels wide whose captions need more, by different amounts.
    auto* upper = new QCheckBox(QStringLiteral("A rather long caption"), &window);
    auto* lower = new QCheckBox(QStringLiteral("A caption"), &window);
    upper->setGeometry(10, 10, 40, 20);
    lower->setGeometry(10, 40, 40, 20);
    auto* beside = new QLineEdit(&window);
    beside->setGeometry(60, 10, 50, 20);
    // A row of its own below: two buttons too narrow for their captions, then a box.
    auto* row = new QWidget(&window);
    row->setGeometry(10, 100, 150, 30);
    auto* first = new QPushButton(QStringLiteral("First button"), row);
    auto* second = new QPushButton(QStringLiteral("Second button"), row);
    first->setGeometry(0, 0, 30, 25);
    second->setGeometry(35, 0, 30, 25);
    auto* after = new QLineEdit(row);
    after->setGeometry(70, 0, 40, 20);
    ASSERT_GT(CaptionWidthNeeded(upper), CaptionWidthNeeded(lower));
    ASSERT_GT(CaptionWidthNeeded(lower), 40);

    FitCaptions(&window);

    const int upperGrew = CaptionWidthNeeded(upper) - 40;
    const int firstGrew = CaptionWidthNeeded(first) - 30;
    const int secondGrew = CaptionWidthNeeded(second) - 30;
    EXPECT_EQ(upper->width(), CaptionWidthNeeded(upper));
    EXPECT_EQ(lower->width(), CaptionWidthNeeded(lower));
    EXPECT_EQ(beside->x(), 60 + upperGrew) << "the column beside moves by the larger growth";
    EXPECT_EQ(second->x(), 35 + firstGrew);
    EXPECT_EQ(after->x(), 70 + firstGrew + secondGrew) << "a row's growths add up";
    EXPECT_GE(row->width(), after->geometry().right() + 1) << "the row holds its controls";
}

}  // namespace
}  // namespace qv
