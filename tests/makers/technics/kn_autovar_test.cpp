// Composer auto-variation: repeated composers of a bank become thinner variations.
#include <gtest/gtest.h>

#include "makers/technics/kn_autovar.h"
#include "makers/technics/technics_test_support.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv {
namespace {

using namespace technicstest;

class KnAutoVariation : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(kKn2000));
        ASSERT_EQ(StyleNameLength, 16);
    }
    // Track t of composer j plays `program` (bank 0) with one note of `key`, in all chord groups.
    static void Play(int j, int t, int program, std::uint8_t key) {
        EventList list(1);
        list[0].Status = 0x90;
        list[0].Data1 = key;
        list[0].Data2 = 100;
        list[0].LengthLow = 96;
        SetEndMarker(list, 1, static_cast<std::uint8_t>(t));
        for (int g = 0; g < 3; ++g)
            ASSERT_TRUE(PutStyleTrack(list, 2, static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(t)));
        ComposerParaTable.At(j, KnSoundRow(t)) = static_cast<std::uint8_t>(program);
    }
    // Composers 2 and 4 the same, with keys 10, 30 and 20 on tracks 2, 3 and 4.
    static void Twins() {
        for (int j : {2, 4}) {
            Play(j, 2, 10, 60);
            Play(j, 3, 30, 62);
            Play(j, 4, 20, 64);
        }
    }
    static bool Plays(int j, int slot) { return !TrackIsEmpty(StyleData, static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(slot)); }
};

TEST_F(KnAutoVariation, ATwinLosesTheSecondChoiceWhenAnEarlierComposerIsThenApart) {
    Twins();
    CombineKnComposers(0);
    // Composer 3 (empty) shares no track with 4 once track 3 is out: track 4 goes instead.
    for (int g = 0; g < 3; ++g) {
        EXPECT_TRUE(Plays(4, g * 5 + 2)) << g;
        EXPECT_TRUE(Plays(4, g * 5 + 3)) << g;
        EXPECT_FALSE(Plays(4, g * 5 + 4)) << g;
    }
    EXPECT_EQ(ComposerColumnName(4, 16), "Empty*          ");
    // The earlier twin and the others stay as they were.
    EXPECT_TRUE(Plays(2, 4));
    EXPECT_EQ(ComposerColumnName(2, 16), "Empty           ");
    EXPECT_EQ(ComposerColumnName(3, 16), "Empty           ");
}

TEST_F(KnAutoVariation, ATwinThatStillSharesATrackLosesTheFirstChoice) {
    Twins();
    for (int j = 0; j <= 4; ++j) Play(j, 0, 0, 36);   // one drum track for all
    WriteComposerColumnName(4, "ABCDEFGHIJKLMNOP", 16);
    WriteComposerColumnName(2, "ABCDEFGHIJKLMNOP", 16);
    CombineKnComposers(0);
    EXPECT_TRUE(Plays(4, 2));
    EXPECT_FALSE(Plays(4, 3));
    EXPECT_FALSE(Plays(4, 10 + 3));
    EXPECT_TRUE(Plays(4, 4));
    // A name that fills the width keeps the width, the mark last.
    const std::string name = ComposerColumnName(4, 16);
    EXPECT_EQ(name.size(), 16u);
    EXPECT_EQ(name.back(), '*');
}

TEST_F(KnAutoVariation, KeysRankTheTracksAndThinTwinsStay) {
    // Program 56 ranks first; 40-47 are never chosen.
    for (int j : {1, 3}) {
        Play(j, 2, 56, 60);
        Play(j, 3, 41, 62);
    }
    // A twin with one playing accompaniment track is left alone.
    for (int j : {5, 6}) Play(j, 2, 30, 60);
    CombineKnComposers(0);
    EXPECT_FALSE(Plays(3, 2));
    EXPECT_TRUE(Plays(3, 3));
    EXPECT_TRUE(Plays(6, 2));
    EXPECT_EQ(ComposerColumnName(6, 16), "Empty           ");
}

}  // namespace
}  // namespace qv
