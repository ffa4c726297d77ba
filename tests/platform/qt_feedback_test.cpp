/*
 * Runs QtFeedback inside a live Qt application and checks its pointer, yields, listeners and text
 * measurement. The tests build their own QtFeedback, but the cursor stack and the event queue
 * belong to the whole application, so a cursor left set would leak into later tests. Yielding is
 * tested by queueing work first and then looking at what it did once the yield returns. Qt needs
 * an application object for this, and the tests make none themselves.
 */
#include "platform/qt_feedback.h"

#include <QCursor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(QtFeedback, HourglassIsSetOnceAndRestoredOnce) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        QtFeedback feedback;
        feedback.SetMousePointer(11);
        // Qt keeps override cursors on a stack. If this repeated call pushed a second one, the
        // single SetMousePointer(0) below would uncover another wait cursor instead of none.
        feedback.SetMousePointer(11);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        feedback.SetMousePointer(0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        feedback.SetMousePointer(0);   // nothing left to restore, nothing else undone
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        feedback.SetMousePointer(11);
    }
    // A feedback that goes away with the hourglass shown gives the pointer back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QtFeedback, YieldRunsPendingTimers) {
    QtFeedback feedback;
    bool fired = false;
    // A timer of 0 ms fires only when events are processed, so the flag can turn true only inside
    // the yield.
    QTimer::singleShot(0, [&fired] { fired = true; });
    feedback.YieldEvents();
    EXPECT_TRUE(fired);
}

// An object dropped by a posted call that a yield runs (a menu rebuilt while one of its
// menus handles a click) is still there through every yield of the handler below, and
// goes once that handler has returned.
TEST(QtFeedback, YieldDeletesNoObjectWhoseHandlerMayStillRun) {
    QtFeedback feedback;
    // QPointer turns null when its object is destroyed, so the checks can ask about the object
    // without touching freed memory.
    QPointer<QObject> dropped = new QObject;
    bool ran = false;
    bool aliveAfterYields = false;
    QMetaObject::invokeMethod(
        dropped.data(),
        [&] {
            ran = true;
            // Posted rather than called directly, so deleteLater runs inside the first yield,
            // while this handler of the same object is still on the stack.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&dropped] { dropped->deleteLater(); }, Qt::QueuedConnection);
            feedback.YieldEvents();
            YieldKeepingObjects(5);
            feedback.YieldEvents();
            aliveAfterYields = dropped != nullptr;
        },
        Qt::QueuedConnection);
    // Three passes at most: a lost call fails the assertion below instead of hanging the test.
    for (int i = 0; i < 3 && !ran; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(aliveAfterYields);
    // processEvents called outside a running event loop leaves deferred deletes waiting, so they
    // are sent explicitly.
    for (int i = 0; i < 3 && dropped != nullptr; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(dropped, nullptr) << "deleted once the handler returned";
}

TEST(QtFeedback, StatusReachesTheListenersOfItsPage) {
    QtFeedback feedback;
    std::vector<std::string> heard;
    const int page1 = feedback.AddStatusListener(1, [&](int page, const std::string& caption) {
        heard.push_back("1:" + std::to_string(page) + " " + caption);
    });
    feedback.AddStatusListener(QtFeedback::kAllPages, [&](int page, const std::string& caption) {
        heard.push_back("all:" + std::to_string(page) + " " + caption);
    });
    feedback.StatusChanged(1, "Loading");
    feedback.StatusChanged(2, "Saving");
    feedback.RemoveStatusListener(page1);
    // An empty caption is still delivered. The listener of page 1 is gone by now, so only "all:1 "
    // is added.
    feedback.StatusChanged(1, "");
    const std::vector<std::string> expected = {"1:1 Loading", "all:1 Loading", "all:2 Saving", "all:1 "};
    EXPECT_EQ(heard, expected);
}

TEST(QtFeedback, ARepaintListenerMayRemoveItself) {
    QtFeedback feedback;
    int once = 0;
    int always = 0;
    // Declared before the lambda and captured by reference, because the id is known only after the
    // listener has been added.
    int onceId = 0;
    onceId = feedback.AddRepaintListener([&] {
        ++once;
        feedback.RemoveRepaintListener(onceId);
    });
    feedback.AddRepaintListener([&] { ++always; });
    // The first listener leaves during this round, yet the one after it must still be called in
    // the same round.
    feedback.RepaintBackground();
    feedback.RepaintBackground();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(always, 2);
}

TEST(QtFeedback, TextWidthGrowsWithTheText) {
    QtFeedback feedback;
    for (const TextFont font : {TextFont::MessageBox, TextFont::PopupList}) {
        SCOPED_TRACE(font == TextFont::MessageBox ? "message box" : "popup list");
        EXPECT_EQ(feedback.TextWidthPixels("", font), 0);
        const int one = feedback.TextWidthPixels("W", font);
        const int some = feedback.TextWidthPixels("WWWW", font);
        const int more = feedback.TextWidthPixels("WWWW WWWW", font);
        EXPECT_GT(one, 0);
        EXPECT_GT(some, one);
        EXPECT_GT(more, some);
        // Several lines: the widest line and the height of all of them.
        EXPECT_EQ(feedback.TextWidthPixels("WWWW\r\nW", font), some);
        // A lone line feed breaks the line just as CR LF does; measured as one line, this text
        // would come out wider.
        EXPECT_EQ(feedback.TextWidthPixels("W\nWWWW WWWW", font), more);
        const int line = feedback.TextHeightPixels("W", font);
        EXPECT_GT(line, 0);
        // CR LF counts as one break. Counting both characters would give five lines here instead
        // of three.
        EXPECT_EQ(feedback.TextHeightPixels("W\r\nW\r\nW", font), 3 * line);
    }
    EXPECT_GT(feedback.TextWidthPixels("WWWW", TextFont::PopupList),
              feedback.TextWidthPixels("WWWW", TextFont::MessageBox));   // 9 bold against 8
}

}  // namespace
}  // namespace qv
