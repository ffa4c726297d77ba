// The sound a part-track plays after a save and a load: the order of its program changes in
// a step, the program change a track needs where the header's record tells another sound,
// a converted style's program changes on the steps of the pattern data, and a track the
// conversion folded from two.
#include <gtest/gtest.h>

#include "convert/regroup.h"
#include "makers/makers.h"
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

// Two strings fold into one track of a Solton MS 40/50 style, as the conversion folds a
// surplus track into a partner of its family: the first string (program 40) plays keys below
// 62, the second (program 41) keys from 62 up, both on ticks 0 and 96, and one of them again
// in between. After the finishing's move of program changes to their steps, a save and a
// load, each note sounds with its own string's program: the header's sound and the program
// changes up to it in the loaded track.
TEST(SoltonSoundOrder, AFoldedTrackSoundsEachStringWithItsOwnProgram) {
    struct Case {
        const char* what;
        std::vector<Ev> first, second;
    };
    const Case cases[] = {
        {"the second string also plays on tick 2",
         {{0, 0xC0, 40, 0}, {0, 0x90, 55, 100, 96}, {96, 0x90, 57, 100, 96}},
         {{0, 0xC0, 41, 0}, {0, 0x90, 64, 100, 96}, {2, 0x90, 69, 100, 96}, {96, 0x90, 67, 100, 96}}},
        {"the first string also plays on tick 2",
         {{0, 0xC0, 40, 0}, {0, 0x90, 55, 100, 96}, {2, 0x90, 59, 100, 96}, {96, 0x90, 57, 100, 96}},
         {{0, 0xC0, 41, 0}, {0, 0x90, 64, 100, 96}, {96, 0x90, 67, 100, 96}}},
        {"the first string also plays between the chords",
         {{0, 0xC0, 40, 0}, {0, 0x90, 55, 100, 96}, {48, 0x90, 59, 100, 96}, {96, 0x90, 57, 100, 96}},
         {{0, 0xC0, 41, 0}, {0, 0x90, 64, 100, 96}, {96, 0x90, 67, 100, 96}}},
    };
    constexpr int kScratch = 2;
    constexpr std::uint8_t kTrack = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpDestination(kSoltonMs50Model);
        RegisterMakerModules();
        // The work buffer of the fold: parts 0 to 2, the last one the scratch part with the
        // bass on position 1 and the strings on positions 2 and 3.
        TmpHeaders.Dim(kScratch, 10 * 3 - 1);
        ClearTmpData();
        for (int slot = 0; slot <= TmpHeaders.LastSlot(); ++slot) TmpHeaders(kScratch, slot).Sound = -1;
        const auto put = [](int position, std::int32_t program, const std::vector<Ev>& events) {
            EventList list = EventListOf(events);
            SetEndMarker(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(position));
            ASSERT_TRUE(qv::PutTrack(TmpData, list, static_cast<std::int32_t>(list.size()), kScratch, position));
            TmpHeaders(kScratch, position).Sound = program;
        };
        put(1, 33, {{0, 0xC0, 33, 0}, {0, 0x90, 40, 100, 96}});
        put(2, 40, c.first);
        put(3, 41, c.second);
        std::uint8_t surplus = 1;
        ASSERT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, 0));
        ASSERT_EQ(surplus, 0);
        const std::vector<Ev> folded = TrackEvents(TmpData, kScratch, 3);

        // The folded track goes into the style as the copy of a converted part puts it: the
        // header takes its first program.
        PutTrack(0, 0, kTrack, folded);
        StyleHeaders(0, kTrack).Sound = 40;
        StyleHeaders(0, kTrack).BankSelectMsb = 0;
        MoveProgramChangesToStepStarts();
        ASSERT_TRUE(LoadImage(SaveImage(), kSoltonMs50Model));
        int sound = StyleHeaders(0, kTrack).Sound;
        std::vector<int> keys, heard;
        for (const Ev& e : c.first)
            if (e.status == 0x90) keys.push_back(e.data1);
        for (const Ev& e : c.second)
            if (e.status == 0x90) keys.push_back(e.data1);
        for (const Ev& e : TrackEvents(StyleData, 0, kTrack)) {
            if ((e.status & 0xF0) == 0xC0) sound = e.data1;
            if ((e.status & 0xF0) != 0x90 || e.data2 == 0) continue;
            EXPECT_EQ(sound, e.data1 < 62 ? 40 : 41) << "key " << int{e.data1} << " at " << e.time;
            heard.push_back(e.data1);
        }
        std::sort(keys.begin(), keys.end());
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, keys);
    }
}

}  // namespace
}  // namespace qv
