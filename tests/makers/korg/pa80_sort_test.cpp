// The PA80 track bytes the track sort sets in the style information: one byte per style
// track from the sound families of the main parts.
#include <gtest/gtest.h>

#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "makers/korg/korg_test_support.h"
#include "makers/makers.h"
#include "state/korg_state.h"
#include "state/records.h"

namespace qv {
namespace {

using namespace korgtest;

struct Pa80Track {
    std::uint8_t part;
    std::uint8_t track;
    std::int32_t sound;
    bool notes = true;   // false: the track holds only its end marker
};

// A PA80-shaped style in memory (10 parts, 6 chord variations of 8 tracks), the main parts
// 0 to 3, and style information whose sixteen kept bytes are all 7.
void PutPa80Style(const std::vector<Pa80Track>& tracks) {
    ResetWorld();
    DestinationModel = 13;
    DestinationPartCount = 10;
    ChordGroups = 6;
    TracksPerChord = 8;
    BarTicks = 768;
    MainParts.fill(255);
    for (std::uint8_t p = 0; p < 4; ++p) MainParts[p + 1u] = p;
    SoundList.assign(256, "sound");
    StyleHeaders.Dim(19, ChordGroups * TracksPerChord - 1);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    for (const Pa80Track& t : tracks) {
        if (t.notes) PutTrack(t.part, 0, t.track, {{0, 0x90, 48, 100, 96}, {384, 0x90, 50, 100, 96}});
        else PutTrack(t.part, 0, t.track, {});
        StyleHeaders(t.part, t.track).Sound = t.sound;
    }
    KorgStyleInfo.assign(kKorgStyleInfoBytes, 0);
    for (std::size_t i = 24; i < 40; ++i) KorgStyleInfo[i] = 7;
}

std::uint8_t TrackByte(int t) { return KorgStyleInfo[24 + static_cast<std::size_t>(t)]; }

TEST(Pa80TrackBytes, TheBassTrackTakesItsByteFromTheFamiliesOfTheMainParts) {
    const struct {
        const char* what;
        std::vector<Pa80Track> tracks;
        std::uint8_t expected;
    } cases[] = {
        {"bass (family 4) in part 1", {{1, 2, 33}}, 2},
        {"piano (family 0) in parts 0 and 3", {{0, 2, 0}, {3, 2, 5}}, 1},
        {"family 3", {{2, 2, 24}}, 1},
        {"family 12", {{0, 2, 96}}, 1},
        {"family 13", {{0, 2, 104}}, 2},
        {"family 2", {{0, 2, 16}}, 2},
        {"family 11", {{0, 2, 95}}, 2},
        {"strings (family 5) leave 0", {{0, 2, 40}}, 0},
        {"family 1 leaves 0", {{0, 2, 8}}, 0},
        {"a family beyond 13 leaves 0", {{0, 2, 112}}, 0},
        {"a sound not set counts as family 0", {{0, 2, -1}}, 1},
        {"a 1 after a 2 does not lower it", {{0, 2, 16}, {1, 2, 0}}, 2},
        {"a 2 after a 1 raises it", {{0, 2, 0}, {3, 2, 33}}, 2},
        {"an intro, fill or ending does not count", {{4, 2, 33}, {6, 2, 0}, {9, 2, 33}}, 0},
        {"an empty track does not count", {{0, 2, 33, false}}, 0},
        {"nothing at all", {}, 0},
    };
    for (const auto& c : cases) {
        PutPa80Style(c.tracks);
        SortKorgTracks(true, 13);
        EXPECT_EQ(TrackByte(2), c.expected) << c.what;
        // The other tracks have nothing: their bytes are cleared, the eight bytes behind stay.
        for (int t : {0, 1, 3, 4, 5, 6, 7}) EXPECT_EQ(TrackByte(t), 0) << c.what << ", track " << t;
        for (std::size_t i = 32; i < 40; ++i) EXPECT_EQ(KorgStyleInfo[i], 7) << c.what << ", byte " << i;
    }
}

TEST(Pa80TrackBytes, DrumTracksStayZeroAndAMovedTrackTakesItsByteAlong) {
    // Drums and percussion with melodic sounds; a bass sound on track 6 and strings on
    // track 3: the sort gathers the most used sound, the bass, on track 3.
    PutPa80Style({{0, 0, 33}, {1, 1, 0}, {0, 6, 33}, {1, 6, 33}, {2, 6, 33}, {0, 3, 40}});
    SortKorgTracks(true, 13);
    EXPECT_EQ(TrackByte(0), 0);
    EXPECT_EQ(TrackByte(1), 0);
    ASSERT_EQ(StyleHeaders(0, 3).Sound, 33) << "the sort did not move the bass";
    EXPECT_EQ(TrackByte(3), 2);
    const std::int32_t movedTo = StyleHeaders(0, 6).Sound == 40 ? 6 : 4;
    EXPECT_EQ(StyleHeaders(0, movedTo).Sound, 40);
    EXPECT_EQ(TrackByte(movedTo), 0);
}

// The element records keep each track's expression, which the player plays: a track the
// sort moves takes its expression along, in every element.
TEST(Pa80TrackBytes, AMovedTrackTakesItsExpressionAlong) {
    PutPa80Style({{0, 6, 33}, {1, 6, 33}, {2, 6, 33}, {0, 3, 40}});
    for (int p = 0; p < 3; ++p) StyleHeaders(p, 6).Expression = 90;
    StyleHeaders(0, 3).Expression = 60;
    StyleHeaders(2, 7).Expression = -1;
    SortKorgTracks(true, 13);
    ASSERT_EQ(StyleHeaders(0, 3).Sound, 33) << "the sort did not move the bass";
    const auto expression = [](int element, int t) { return KorgStyleInfo[40 + 176 * static_cast<std::size_t>(element) + 24 + static_cast<std::size_t>(t)]; };
    for (int p = 0; p < 3; ++p) EXPECT_EQ(expression(p, 3), 90) << "element " << p;
    const int movedTo = StyleHeaders(0, 6).Sound == 40 ? 6 : 4;
    EXPECT_EQ(expression(0, movedTo), 60);
    // A track without an expression of its own plays 100, as its save gives it.
    EXPECT_EQ(expression(2, 7), 100);
}

TEST(Pa80TrackBytes, OnlyThePa80SortTouchesTheStyleInformation) {
    PutPa80Style({{0, 2, 33}});
    const auto before = KorgStyleInfo;
    SortKorgTracks(true, 12);
    EXPECT_EQ(KorgStyleInfo, before);
    // A style information that was never read is made whole before its bytes are set.
    PutPa80Style({{0, 2, 33}});
    KorgStyleInfo.clear();
    SortKorgTracks(true, 13);
    ASSERT_EQ(KorgStyleInfo.size(), kKorgStyleInfoBytes);
    EXPECT_EQ(TrackByte(2), 2);
}

// The sort step of the conversion and of Functions > sort_tracks reaches the PA80 sort
// through the registered Korg module, as it does for the i-series.
TEST(Pa80TrackBytes, TheSortStepOfTheProgramSortsAPa80Style) {
    PutPa80Style({{0, 6, 33}, {1, 6, 33}, {2, 6, 33}, {0, 3, 40}});
    ResetMakerRegistry();
    RegisterMakerModules();
    std::int16_t silent = 1;
    std::uint8_t model = 13;
    SortTracks(silent, model);
    EXPECT_EQ(StyleHeaders(0, 3).Sound, 33) << "the sort did not run";
    EXPECT_EQ(TrackByte(3), 2);
    ResetMakerRegistry();
}

}  // namespace
}  // namespace qv
