// The sound a part-track plays after a save and a load: the order of its program changes in
// a step, the program change a track needs where the header's record tells another sound,
// and a converted style's program changes on the steps of the pattern data.
#include <gtest/gtest.h>

#include "makers/solton/solton_test_support.h"

namespace qv {
namespace {

using namespace soltontest;

// The sound a loaded part-track starts with: the header's, then program changes at tick 0.
int StartSound(int part, int slot) {
    int sound = StyleHeaders(part, slot).Sound;
    for (const Ev& e : TrackEvents(StyleData, part, slot))
        if (e.time == 0 && (e.status & 0xF0) == 0xC0) sound = e.data1;
    return sound;
}

TEST(SoltonSoundOrder, ProgramChangesOfAStepComeBackInTheirOrder) {
    // Major and minor share one of the program changes: the record that stands for both must
    // not overtake the other program change of either track.
    struct Case {
        const char* what;
        std::uint8_t model;
        std::uint8_t track;
        std::vector<Ev> major, minor;
    };
    const Case cases[] = {
        {"the shared program change is major's first", kSoltonMs50Model, 2,
         {{0, 0xC0, 7, 0}, {1, 0xC0, 5, 0}, {2, 0x90, 60, 100, 96}},
         {{0, 0xC0, 7, 0}, {2, 0x90, 60, 100, 96}}},
        {"the shared program change is minor's second", kKetronX1Model, 3,
         {{0, 0xC0, 5, 0}, {2, 0x90, 60, 100, 96}},
         {{0, 0xC0, 7, 0}, {0, 0xC0, 5, 0}, {2, 0x90, 60, 100, 96}}},
        {"two values of one controller in a later step", kKetronX1Model, 3,
         {{0, 0x90, 60, 100, 96}, {96, 0xB0, 1, 40}, {97, 0xB0, 1, 0}},
         {{0, 0x90, 60, 100, 96}, {96, 0xB0, 1, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model);
        PutTrack(0, 0, c.track, c.major);
        PutTrack(0, 1, c.track, c.minor);
        ASSERT_TRUE(LoadImage(SaveImage(), c.model));
        for (int g = 0; g < 2; ++g) {
            SCOPED_TRACE(g == 0 ? "major" : "minor");
            const std::vector<Ev>& saved = g == 0 ? c.major : c.minor;
            const int slot = g * TracksPerChord + c.track;
            // The last program change is the sound; controller values come in their order.
            int sound = StyleHeaders(0, slot).Sound;
            std::vector<int> values, back;
            for (const Ev& e : saved) {
                if (e.status == 0xC0) sound = e.data1;
                if (e.status == 0xB0) values.push_back(e.data2);
            }
            for (const Ev& e : TrackEvents(StyleData, 0, slot))
                if (e.status == 0xB0) back.push_back(e.data2);
            EXPECT_EQ(StartSound(0, slot), sound);
            EXPECT_EQ(back, values);
        }
    }
}

TEST(SoltonSoundOrder, APartTrackWhoseRecordTellsAnotherSoundGetsItsProgramChange) {
    // The Ketron's last track (key track 6) in a fill, and the SD1's fifth fill, whose
    // header record is the first intro's.
    struct Case {
        const char* what;
        std::uint8_t model;
        std::uint8_t part;
        std::uint8_t track;
        std::uint8_t recordPart;   // the part whose record the loader reads for it
    };
    const Case cases[] = {
        {"X1 fill, last track", kKetronX1Model, 7, 7, 0},
        {"XD9 fill, last track", kKetronXd9Model, 8, 7, 0},
        {"SD1 fifth fill", kKetronSd1Model, 11, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(c.model);
        for (std::uint8_t part = 0; part < 4; ++part) StyleHeaders(part, c.track).Sound = 30;
        PutTrack(0, 0, c.track, {{0, 0x90, 60, 100, 96}});
        if (c.recordPart >= 4) {
            StyleHeaders(c.recordPart, c.track).Sound = 40;
            PutTrack(c.recordPart, 0, c.track, {{0, 0x90, 62, 100, 96}, {96, 0x90, 64, 100, 96}});
        }
        StyleHeaders(c.part, c.track).Sound = 30 + (c.recordPart >= 4 ? 0 : 20);
        PutTrack(c.part, 0, c.track, {{0, 0x90, 60, 100, 96}, {96, 0x90, 62, 100, 96}});
        const int sound = StyleHeaders(c.part, c.track).Sound;
        ASSERT_TRUE(LoadImage(SaveImage(), c.model));
        EXPECT_EQ(StartSound(c.part, c.track), sound);
        EXPECT_EQ(StartSound(0, c.track), 30);
        if (c.recordPart >= 4) {
            EXPECT_EQ(StartSound(c.recordPart, c.track), 40);
        }
    }
}

TEST(SoltonSoundOrder, AConvertedTracksProgramChangesGoToTheStartOfTheirStep) {
    // A track that plays three sounds in its first step (a folded track) and changes in a
    // later step: the program changes go ahead of the step's notes, where only the last of
    // the first step's sounds; the track starts with it after a save and a load.
    SetUpDestination(kSoltonMs50Model);
    PutTrack(0, 0, 2,
             {{0, 0x90, 53, 100, 96}, {2, 0xC0, 5, 0}, {2, 0x90, 60, 100, 96}, {2, 0xC0, 0, 0}, {3, 0x90, 64, 100, 96},
              {9, 0x90, 62, 100, 20}, {10, 0xC0, 30, 0}, {12, 0x90, 65, 100, 20}});
    MoveProgramChangesToStepStarts();
    const std::vector<Ev> moved = {{0, 0xC0, 0, 0},        {0, 0x90, 53, 100, 96},
                                   {2, 0x90, 60, 100, 96}, {3, 0x90, 64, 100, 96}, {8, 0xC0, 30, 0},
                                   {9, 0x90, 62, 100, 20}, {12, 0x90, 65, 100, 20}};
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), moved);
    ASSERT_TRUE(LoadImage(SaveImage(), kSoltonMs50Model));
    EXPECT_EQ(StartSound(0, 2), 0);
    const std::vector<Ev> back = TrackEvents(StyleData, 0, 2);
    EXPECT_NE(std::find(back.begin(), back.end(), Ev{8, 0xC0, 30, 0}), back.end());
}

}  // namespace
}  // namespace qv
