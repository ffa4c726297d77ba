// The control bar's rules: bar steps, the view's first bar after a new position, the
// position box, the transport keys and the beat lights.
#include <gtest/gtest.h>

#include "songtostyle/sts_transport.h"

namespace qv {
namespace {

TEST(StsTransport, BarStepsSayWhetherTheViewMustMove) {
    struct Case {
        int position, step, first, last;
        int expected;
        bool changed, outside, back;
    } const cases[] = {
        {1, -1, 0, 10, 1, false, false, false},   // back from bar 1 keeps bar 1
        {5, -1, 0, 10, 4, true, false, false},
        {5, -1, 4, 10, 4, true, true, true},     // bar 4 is view bar 3, left of the view
        {6, -1, 4, 10, 5, true, false, false},   // bar 5 is view bar 4, the first shown
        {9, 1, 0, 10, 10, true, false, false},   // bar 10 is view bar 9, the last shown
        {10, 1, 0, 10, 11, true, true, false},   // bar 11 lies right of the view
        {40, 1, 30, 42, 40, false, false, false}, // forward from the song's last bar
    };
    for (const Case& c : cases) {
        const StsBarStep s = StsStepBar(c.position, c.step, c.first, c.last, 40);
        EXPECT_EQ(s.position, c.expected) << c.position << " " << c.step;
        EXPECT_EQ(s.changed, c.changed) << c.position << " " << c.step;
        EXPECT_EQ(s.outsideView, c.outside) << c.position << " " << c.step;
        EXPECT_EQ(s.scrollBack, c.back) << c.position << " " << c.step;
    }
}

TEST(StsTransport, TheViewStartsABarBeforeThePositionOrAPageEarlierAfterAStepBack) {
    struct Case {
        int position;
        bool back;
        int zoom, first;
    } const cases[] = {
        {1, false, 0, 0}, {2, false, 0, 0}, {15, false, 2, 13},   // the new bar is the view's second
        {30, true, 1, 4},                                         // 29 - 24, then one more
        {10, true, 2, 0},                                         // 9 - 12 is below 1
        {10, true, 4, 7},                                         // two bars a page: no extra bar
        {10, true, 0, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StsFirstPaintBar(c.position, c.back, c.zoom), c.first) << c.position << " zoom " << c.zoom;
}

TEST(StsTransport, ThePositionBoxKeepsWithinTheSong) {
    EXPECT_EQ(StsPositionOfText(999, 40), 40);
    EXPECT_EQ(StsPositionOfText(0, 40), 1);
    EXPECT_EQ(StsPositionOfText(-3, 40), 1);
    EXPECT_EQ(StsPositionOfText(12.4, 40), 12);
    EXPECT_EQ(StsPositionOfText(1e12, 0), 32767);
    EXPECT_EQ(StsStartStepOfPosition(1, 768), 0);
    EXPECT_EQ(StsStartStepOfPosition(3, 768), 32);
    EXPECT_EQ(StsStartStepOfPosition(3, 576), 24);   // 3/4
}

TEST(StsTransport, TransportKeys) {
    using A = StsKeyAction;
    struct Case {
        int key;
        bool playing, partPlay, fromPartPlay;
        int lastPart;
        A action;
    } const cases[] = {
        {13, false, false, false, -1, A::Play},       {13, false, false, true, 3, A::ReplayPart},
        {13, true, false, false, 3, A::None},         {32, false, false, false, 3, A::None},
        {32, true, false, false, -1, A::None},        {32, true, true, false, 3, A::SongFromPart},
        {32, true, false, false, 3, A::BackToPart},   {48, false, false, false, -1, A::Stop},
        {48, true, false, false, 3, A::Stop},         {48, true, true, false, 3, A::ReplayPart},
        {65, true, true, true, 3, A::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StsTransportKey(c.key, c.playing, c.partPlay, c.fromPartPlay, c.lastPart), c.action)
            << c.key << " playing " << c.playing << " part " << c.partPlay;
}

TEST(StsTransport, OneBeatLightPerBeatUpToEight) {
    const std::pair<int, int> cases[] = {{3, 3}, {4, 4}, {9, 8}, {12, 8}, {0, 1}, {1, 1}};
    for (const auto& [numerator, lights] : cases) EXPECT_EQ(StsBeatLights(numerator), lights) << numerator;
}

}  // namespace
}  // namespace qv
