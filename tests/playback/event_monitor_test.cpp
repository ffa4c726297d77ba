#include "playback/event_monitor.h"

#include <gtest/gtest.h>

#include "playback/playback_test_support.h"

namespace qv {
namespace {

TEST(EventMonitor, NamesThePartEntriesByBank) {
    struct Case { int index; const char* text; };
    for (const Case& c : {Case{0, "Vari A 1"}, Case{3, "Vari A 4"}, Case{14, "Intro  B 1"}, Case{17, "Fill B 2"},
                          Case{29, "Ending  C 2"}, Case{30, ""}, Case{-1, ""}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(EventMonitorPartEntry(c.index), c.text);
    }
}

class EventMonitorTest : public ::testing::Test {
protected:
    void SetUp() override { testing_playback::ResetPlaybackTest(); }
};

TEST_F(EventMonitorTest, ListsTheEventsOfTheChosenTrackInSevenColumns) {
    using testing_midifile::Ev;
    testing_midifile::PutStyle(1, 1, 2, {Ev(96, 0x90, 60, 100, 200, 1)}, 1);
    const EventMonitorColumns c = ShowTrackEvents(1, 1, 2);   // the minor slot of track 2
    const std::int32_t first = StyleHeaders(1, TracksPerChord + 2).FirstEvent;
    char index[64];
    std::snprintf(index, sizeof index, "%05d\r\n%05d\r\n", first, first + 1);
    EXPECT_EQ(c.ctlIndex, index);
    EXPECT_EQ(c.ctlTime, "00096\r\n2147483647\r\n");
    EXPECT_EQ(c.ctlDurLo, "200\r\n0\r\n");
    EXPECT_EQ(c.ctlDurHi, "1\r\n0\r\n");
    EXPECT_EQ(c.ctlStatus, "0x90\r\n0xF1\r\n");
    EXPECT_EQ(c.ctlVal1.substr(0, 4), "60\r\n");
    // The major track of the same part is another slot.
    EXPECT_NE(ShowTrackEvents(1, 0, 2).ctlTime, c.ctlTime);
}

TEST_F(EventMonitorTest, ATrackOutsideTheTableListsNothing) {
    const EventMonitorColumns c = ShowTrackEvents(200, 2, 4);
    EXPECT_TRUE(c.ctlIndex.empty());
    EXPECT_TRUE(c.ctlStatus.empty());
    StyleHeaders(0, 0).EventCount = 0x7FFFFFFF;   // a damaged header stops at the buffer's end
    EXPECT_LE(EventMonitorOpening().ctlIndex.size(), StyleEvents.size() * 7 + 7);
}

// The window opens on the first track of part 0 that holds events, in the order of its
// boxes: a style whose notes lie only in another chord group shows them at once.
TEST_F(EventMonitorTest, OpensOnTheFirstTrackOfTheFirstPartThatHoldsEvents) {
    using testing_midifile::Ev;
    struct Case {
        const char* what;
        int group, track;        // where the notes go; -1: none
        int openGroup, openTrack;
    };
    for (const Case& c : {Case{"major drums", 0, 0, 0, 0}, Case{"major bass only", 0, 1, 0, 1},
                          Case{"minor drums only", 1, 0, 1, 0}, Case{"seventh acc 3 only", 2, 4, 2, 4},
                          Case{"nothing", -1, -1, 0, 0}}) {
        SCOPED_TRACE(c.what);
        testing_playback::ResetPlaybackTest();
        if (c.group >= 0)
            testing_midifile::PutStyle(0, static_cast<std::uint8_t>(c.group), static_cast<std::uint8_t>(c.track),
                                       {Ev(0, 0x99, 36, 100, 24, 0)}, 1);
        const EventMonitorChoice opening = EventMonitorFirstFilledTrack(0);
        EXPECT_EQ(opening.chordGroup, c.openGroup);
        EXPECT_EQ(opening.track, c.openTrack);
    }
    EXPECT_EQ(EventMonitorFirstFilledTrack(500).track, 0);   // a part outside the table
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}
bool Inside(const ScreenRect& r, const ScreenRect& screen) {
    return r.x >= screen.x && r.y >= screen.y && r.Right() <= screen.Right() && r.Bottom() <= screen.Bottom();
}

// The monitor opens beside the Play Style controls and inside the screen: to their right
// where it fits whole, else left, below or above, else narrowed into the widest room; only a
// screen without any useful room lets it cover them, at the screen's far edge.
TEST(EventMonitorPlace, OpensBesideThePlayControlsInsideTheScreen) {
    const ScreenRect screen{0, 0, 1280, 800};
    const struct {
        const char* what;
        ScreenRect controls;
        int width, height;
        ScreenRect place;
        bool covers;
    } cases[] = {
        {"room on the right", {100, 100, 420, 330}, 580, 367, {524, 100, 580, 367}, false},
        {"pushed up from the bottom edge", {100, 600, 420, 190}, 580, 367, {524, 433, 580, 367}, false},
        {"no room right: left", {760, 100, 420, 330}, 580, 367, {176, 100, 580, 367}, false},
        {"no room either side: below", {300, 50, 700, 330}, 580, 367, {300, 384, 580, 367}, false},
        {"no room below: above", {300, 420, 700, 330}, 580, 367, {300, 49, 580, 367}, false},
        {"narrowed into the right", {0, 0, 800, 700}, 580, 367, {804, 0, 476, 367}, false},
        {"lowered below", {0, 0, 1200, 500}, 580, 367, {0, 504, 580, 296}, false},
        {"no useful room: the screen's edge on the roomier side", {0, 0, 1200, 700}, 580, 367, {0, 433, 580, 367}, true},
        {"larger than the screen: narrowed beside", {0, 0, 10, 10}, 2000, 1000, {14, 0, 1266, 800}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenRect r = EventMonitorPlace(screen, c.controls, c.width, c.height, 300, 200);
        EXPECT_EQ(r.x, c.place.x);
        EXPECT_EQ(r.y, c.place.y);
        EXPECT_EQ(r.width, c.place.width);
        EXPECT_EQ(r.height, c.place.height);
        EXPECT_TRUE(Inside(r, screen));
        EXPECT_EQ(Overlap(r, c.controls), c.covers);
    }
    // A screen that does not start at 0 (a second monitor, a panel on the left).
    const ScreenRect second{1280, 40, 1024, 728};
    const ScreenRect r = EventMonitorPlace(second, {1300, 60, 400, 300}, 580, 367, 300, 200);
    EXPECT_TRUE(Inside(r, second));
    EXPECT_FALSE(Overlap(r, {1300, 60, 400, 300}));
}

TEST_F(EventMonitorTest, ColumnHeadingsComeFromTheLanguageFile) {
    EXPECT_EQ(EventMonitorColumnHeading(0), "Index");
    EXPECT_EQ(EventMonitorColumnHeading(6), "Data 2");
    EXPECT_EQ(EventMonitorColumnHeading(7), "");
    ProgramTexts[kEventMonitorCaptions] = "Monitor|Dur|Moll|7|S|B|A1|A2|A3|Nr|Zeit|L1|L2|S|D1|D2";
    EXPECT_EQ(EventMonitorColumnHeading(1), "Zeit");
    EXPECT_EQ(EventMonitorColumnHeading(6), "D2");
}

}  // namespace
}  // namespace qv
