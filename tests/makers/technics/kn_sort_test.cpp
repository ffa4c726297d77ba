// Technics track sorting: a sound keeps one track across the composers of a bank.
#include <gtest/gtest.h>

#include "convert/maker_module.h"
#include "makers/technics/kn_sort.h"
#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv {
namespace {

using namespace technicstest;

class KnSort : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(kKn5000));
        ASSERT_EQ(DestinationPartCount, 10);
        ASSERT_EQ(TracksPerChord, 5);
    }
    // Composer column j's track t plays `program` (bank 0) with one note of key `key`; the
    // parameter rows 26 and 27 of the track carry marks that must travel (or not) with it.
    void Play(int j, int t, int program, std::uint8_t key) {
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
        ComposerParaTable.At(j, KnSoundRow(t) + 1) = 0;
        ComposerParaTable.At(j, KnSoundRow(t) + 2) = static_cast<std::uint8_t>(10 * t);
        ComposerParaTable.At(j, KnSoundRow(t) + 3) = static_cast<std::uint8_t>(key);
    }
    static int Program(int j, int t) { return ComposerParaTable.At(j, KnSoundRow(t)); }
    static int Key(int j, int slot) {
        const std::vector<Ev> events = TrackEvents(j, slot);
        return events.empty() ? -1 : events.front().data1;
    }
};

TEST_F(KnSort, TheMostUsedSoundsTakeTracksTwoToFourInEveryComposer) {
    // Piano (program 1) in all four mains, on tracks 4, 3, 2 and 4; strings (40) in three,
    // guitar (20) in two.
    Play(0, 4, 1, 60);
    Play(0, 2, 40, 61);
    Play(1, 3, 1, 62);
    Play(1, 4, 40, 63);
    Play(1, 2, 20, 64);
    Play(2, 2, 1, 65);
    Play(2, 3, 40, 66);
    Play(3, 4, 1, 67);
    Play(3, 3, 20, 68);
    std::int16_t fromConversion = kTrue;
    std::uint8_t model = kKn5000;
    CurrentBank = 0;
    ResetMakerRegistry();
    RegisterTechnicsModule();
    ASSERT_TRUE(MakerFor(kKn5000).SortTracks(fromConversion, model, 0, 9));
    ResetMakerRegistry();
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE("composer " + std::to_string(j));
        EXPECT_EQ(Program(j, 2), 1);
        EXPECT_EQ(Program(j, 3), 40);
        EXPECT_EQ(Program(j, 4), 20);
    }
    // The events went with their sound in all three chord groups; row 3 of the block too.
    EXPECT_EQ(Key(0, 2), 60);
    EXPECT_EQ(Key(0, 5 + 2), 60);
    EXPECT_EQ(Key(0, 10 + 2), 60);
    EXPECT_EQ(Key(0, 3), 61);
    EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(2) + 3), 60);
    // On the KN5000 row 2 of a block stays with its track.
    EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(2) + 2), 20);
    EXPECT_EQ(ComposerParaTable.At(0, KnSoundRow(4) + 2), 40);
    EXPECT_EQ(Key(3, 2), 67);
    EXPECT_EQ(Key(3, 4), 68);
    // Composer 0 had no guitar: its empty track 4 names the last target sound.
    EXPECT_EQ(Key(0, 4), -1);
}

TEST_F(KnSort, EqualUseGoesByTheListOrderAndCancelChangesNothing) {
    Play(0, 4, 5, 60);
    Play(0, 3, 30, 61);
    Play(1, 4, 5, 62);
    Play(1, 2, 30, 63);
    // Columns behind the KN5000's 30 composers hold a pattern a sort would change.
    Play(30, 4, 5, 70);
    Play(31, 4, 5, 71);
    const auto keys = [] {
        std::vector<int> v;
        for (int j : {0, 1, 10, 20, 30, 31})
            for (int t = 2; t < 5; ++t) v.push_back(Key(j, t));
        return v;
    };
    const std::vector<int> before = keys();
    // The bank question of the KN5000: A, B, C, Cancel. Cancel (and a closed box) keep all.
    for (int button : {3, -1}) {
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{button, false});
        SortTechnicsTracks(false, kKn5000);
        const std::vector<int> after = keys();
        EXPECT_EQ(after, before) << "button " << button;
    }
    // Bank A: 5 and 30 are used twice each; 5 comes first in the list, so it takes track 2.
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
    SortTechnicsTracks(false, kKn5000);
    EXPECT_EQ(Program(0, 2), 5);
    EXPECT_EQ(Program(0, 3), 30);
    EXPECT_EQ(Key(1, 2), 62);
    EXPECT_EQ(Key(1, 3), 63);
}

TEST_F(KnSort, CancelIsRecognisedOnTheKn2000AndTheOlderLayoutIsRefused) {
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn2000));
    Play(0, 4, 5, 60);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{2, false});   // A, B, Cancel
    SortTechnicsTracks(false, kKn2000);
    EXPECT_EQ(Key(0, 4), 60);
    EXPECT_EQ(Key(0, 2), -1);
    // A composer file of the older layout is not sorted from the menu.
    KnComposerLayout[0] = 0;
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
    SortTechnicsTracks(false, kKn2000);
    EXPECT_EQ(Key(0, 4), 60);
    ASSERT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_EQ(Fake().dialogs.messages.back().text, MessageTexts[28]);
}

TEST_F(KnSort, OnTheKn1000ATrackMovedIntoAnEmptySlotKeepsItsSound) {
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn1000));
    // Piano (1) in three composers, 5 and 30 in two each: 30 goes to track 4. Composer 0
    // plays 30 on track 2 and has tracks 3 and 4 empty; composer 7 plays 40 on track 4.
    Play(1, 2, 1, 60);
    Play(2, 2, 1, 61);
    Play(3, 2, 1, 62);
    Play(1, 3, 5, 63);
    Play(2, 3, 5, 64);
    Play(0, 2, 30, 65);
    Play(1, 4, 30, 66);
    Play(7, 4, 40, 67);
    CurrentBank = 0;
    SortTechnicsTracks(true, kKn1000);
    // Composer 0's notes moved to track 4 with their sound; the copy of composer 7's sound
    // goes only to a track that plays nothing.
    EXPECT_EQ(Key(0, 4), 65);
    EXPECT_EQ(Program(0, 4), 30);
    EXPECT_EQ(Key(0, 2), -1);
    EXPECT_EQ(Program(7, 4), 40);
}

TEST_F(KnSort, SoundListLookups) {
    EXPECT_EQ(FindKnSoundEntry(7, 0), 7);
    EXPECT_EQ(FindKnSoundEntry(130, 0), SoundGroupStarts[16] + 2);   // a user sound of the KN5000
    Fake().dialogs.messages.clear();
    EXPECT_EQ(FindKnSoundEntry(95, 6), 0);   // not listed: told, entry 0
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("95 6! "), std::string::npos);
}

}  // namespace
}  // namespace qv
