// WX tracks turned into GS: drum kits and their keys, the two special kits and the user kit
// read from the performance file, sounds with their octave shifts and velocities; and the WK
// kits and sounds that share these tables.
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/sound_lists.h"
#include "makers/gem/wx_test_support.h"
#include "model/track_ops.h"

namespace qv {
namespace {

using namespace gemtest;
using namespace wxtest;

class WxMap : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        DestinationModel = 33;
        SourcePartCount = 1;
        ImpChordGroups = 3;
        ImpHeaders.Dim(1, 3 * ImpTrackStride);
        ClearImpData();
        TmpHeaders.Dim(1, 3 * ImpTrackStride);
        ClearTmpData();
        GatherWxFiles(folder_.Files());
    }
    void TearDown() override { ResetWorld(); }

    void UseFolder() { GatherWxFiles(folder_.Files()); }

    static void PutImport(std::uint8_t t, const std::vector<Ev>& events) {
        EventList list;
        for (const Ev& e : events) {
            MidiEvent m{};
            m.Time = e.time;
            m.Status = e.status;
            m.Data1 = e.data1;
            m.Data2 = e.data2;
            if ((e.status & 0xF0) == 0x90) SetNoteLength(m, e.length);
            list.push_back(m);
        }
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), t);
        ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, t));
    }
    static std::vector<Ev> Mapped(std::uint8_t t) { return TrackEvents(TmpData, 0, t); }

    Folder folder_;
};

TEST_F(WxMap, DrumKitsBecomeGsSetsAndTheEffectKeysSwitchKits) {
    // Sound 371 (bank 1, program 115): the electronic set; key 88 belongs to the effects set.
    PutImport(0, {{0, 0xC0, 115, 1, 0}, {0, 0x90, 36, 100, 1}, {96, 0x90, 88, 100, 1}, {192, 0x90, 38, 100, 1}});
    MapWxDrumsToGs(ImpEvents, 0, 0, 0, 0, true);
    EXPECT_EQ(Mapped(0), (std::vector<Ev>{{0, 0xC0, 24, 0, 0},
                                          {0, 0x90, 36, 100, 1},
                                          {96, 0xC0, 56, 0, 0},
                                          {96, 0x90, 84, 100, 1},
                                          {192, 0xC0, 24, 0, 0},
                                          {192, 0x90, 38, 100, 1}}));
}

// Notes of one time: no change to the effects set is put between them, but the way back to
// the track's own set is, so the notes after the effect sound from the right set again.
TEST_F(WxMap, AKitChangeAtTheTimeOfTheNoteBeforeOnlyGoesBackToTheTracksSet) {
    PutImport(0, {{0, 0xC0, 115, 1, 0}, {0, 0x90, 36, 100, 1}, {0, 0x90, 88, 100, 1}, {0, 0x90, 38, 100, 1}});
    MapWxDrumsToGs(ImpEvents, 0, 0, 0, 0, true);
    EXPECT_EQ(Mapped(0), (std::vector<Ev>{{0, 0xC0, 24, 0, 0},
                                          {0, 0x90, 36, 100, 1},
                                          {0, 0x90, 84, 100, 1},
                                          {0, 0xC0, 24, 0, 0},
                                          {0, 0x90, 38, 100, 1}}));
}

TEST_F(WxMap, DrumVelocitiesScaleUnlessKept) {
    struct Case {
        std::uint8_t kitProgram, kitBank, key, velocity;
        bool keep;
        std::uint8_t expected;
    };
    // A soft note of velocity 1 keeps sounding where its key plays softer.
    for (const Case c : {Case{112, 1, 72, 100, true, 100}, Case{112, 1, 72, 100, false, 127}, Case{112, 1, 69, 100, false, 60},
                         Case{118, 1, 38, 50, false, 70}, Case{112, 1, 38, 50, false, 50}, Case{112, 1, 69, 1, false, 1}}) {
        SCOPED_TRACE(::testing::Message() << int(c.kitProgram) << "/" << int(c.key) << "/" << c.keep);
        PutImport(0, {{0, 0xC0, c.kitProgram, c.kitBank, 0}, {0, 0x90, c.key, c.velocity, 1}});
        MapWxDrumsToGs(ImpEvents, 0, 0, 0, 0, c.keep);
        ASSERT_EQ(Mapped(0).size(), 2u);
        EXPECT_EQ(Mapped(0)[1].data2, c.expected);
    }
}

TEST_F(WxMap, TheTwoSpecialKitsChooseTheirSetByTheFirstDecisiveNote) {
    // Kit 629 (bank 2, program 117): key 40 decides nothing, key 44 the TR-808 set.
    PutImport(0, {{0, 0x90, 40, 100, 1}, {96, 0xC0, 117, 2, 0}, {96, 0x90, 44, 100, 1}, {192, 0x90, 90, 100, 1}});
    MapWxDrumsToGs(ImpEvents, 0, 0, 0, 0, true);
    EXPECT_EQ(Mapped(0), (std::vector<Ev>{{0, 0x90, 36, 100, 1}, {96, 0xC0, 25, 0, 0}, {96, 0x90, 38, 100, 1},
                                          {192, 0x90, 12, 100, 1}}));
    // Kit 630 without a decisive note: the standard set.
    PutImport(1, {{0, 0xC0, 118, 2, 0}, {0, 0x90, 74, 100, 1}, {10, 0x90, 90, 100, 1}});
    MapWxDrumsToGs(ImpEvents, 0, 0, 1, 1, true);
    EXPECT_EQ(Mapped(1), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 79, 100, 1}, {10, 0x90, 78, 100, 1}}));
}

TEST_F(WxMap, UserKitWordsGiveKeys) {
    folder_.SetKitKey(60, 7300, 0);
    folder_.SetKitKey(72, 7300, 0);
    folder_.SetKitKey(50, 7300, 12);
    UseFolder();
    struct Case {
        std::int32_t word;
        std::uint8_t key;
        std::int32_t kit;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {7500, 30, 0, 42},  {7244, 30, 0, 66},  {7168, 30, 0, 84},  {7312, 30, 40, 30}, {7400, 30, 40, 39},
        {7548, 30, 48, 30}, {7548, 30, 0, 41},  {7448, 60, 0, 43},  {7448, 72, 0, 48},  {7448, 50, 0, 43},
        {7448, 30, 56, 43}, {7616, 30, 0, 52},  {7640, 30, 0, 30},  {4992, 60, 0, 72},  {4992, 72, 0, 71},
        {7748, 30, 0, 27},  {7748, 30, 56, 39}, {8196, 30, 0, 79},  {7681, 30, 0, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapWxUserKitNoteToGm(c.word, c.key, c.kit), c.expected) << c.word << "/" << int(c.key) << "/" << c.kit;
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(WxMap, UnknownSampleWordsWarnOnceAndPlayARandomKey) {
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t key = MapWxUserKitNoteToGm(7680 + 12, 30, 0);
        EXPECT_GE(key, 60);
        EXPECT_LE(key, 86);
        const std::uint8_t low = MapWxUserKitNoteToGm(-5, 30, 0);
        EXPECT_GE(low, 60);
        EXPECT_LE(low, 86);
    }
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
}

TEST_F(WxMap, AUserKitTrackIsMappedByItsSampleWords) {
    folder_.SetUserKit(1, 120);
    folder_.SetTrack(0, "MY KIT", 120, 1);
    folder_.SetKitKey(36, 7444);                // the power set's snare
    folder_.SetKitKey(38, 7000);                // soft: an unknown word
    folder_.SetKitKey(38, 7680, 0, 1);          // hard: an effect
    folder_.performance[889] = 90;
    UseFolder();
    PutImport(0, {{0, 0xC0, 120, 1, 0}, {0, 0x90, 36, 80, 1}, {96, 0x90, 38, 100, 1}});
    MapWxDrumsToGs(ImpEvents, 0, 0, 0, 0, true);
    EXPECT_EQ(Mapped(0), (std::vector<Ev>{{0, 0xC0, 16, 0, 0}, {0, 0x90, 38, 80, 1}, {96, 0xC0, 56, 0, 0},
                                          {96, 0x90, 47, 100, 1}}));
}

TEST_F(WxMap, SoundsFollowTheTableWithTheirOctaveShiftAndVelocityCurve) {
    Wx2ToGsPrgs = {11, 3, 50, 0, 35, 1, 0, 0, 1, 1, 0, 0, 255, 0, 0, 0};
    // WX sound 10 of bank 2: GS 50, an octave up; velocity 40 follows the curve (60.87), and
    // velocity 1, which the curve takes to 0, keeps sounding.
    PutImport(1, {{0, 0xC0, 10, 2, 0}, {0, 0x90, 60, 40, 10}, {10, 0x90, 60, 100, 10}, {20, 0x90, 60, 1, 10}});
    MapWxSoundsToGs(ImpEvents, 0, 0, 1, 1, false);
    EXPECT_EQ(Mapped(1), (std::vector<Ev>{{0, 0xC0, 50, 0, 0},
                                          {0, 0x90, 72, 61, 10},
                                          {10, 0x90, 72, 100, 10},
                                          {20, 0x90, 72, 1, 10}}));
    PutImport(1, {{0, 0xC0, 10, 2, 0}, {0, 0x90, 60, 40, 10}});
    MapWxSoundsToGs(ImpEvents, 0, 0, 1, 1, true);
    EXPECT_EQ(Mapped(1)[1].data2, 40) << "levels kept";
    // WX sound 34 on GS piano: the piano's factor replaces the sound's.
    PutImport(2, {{0, 0xC0, 34, 0, 0}, {0, 0x90, 60, 100, 10}, {10, 0x90, 60, 1, 10}});
    MapWxSoundsToGs(ImpEvents, 0, 0, 2, 2, false);
    EXPECT_EQ(Mapped(2), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 60, 80, 10}, {10, 0x90, 60, 5, 10}}));

    struct Shift {
        std::int32_t sound, gs, shift;
    };
    for (const Shift s : {Shift{2 * 256 + 9, 0, 24}, Shift{14, 0, -12}, Shift{256 + 14, 0, 8}, Shift{39, 0, -12},
                          Shift{256 + 47, 0, 12}, Shift{5 * 256 + 112, 0, -17}, Shift{0, 0, 0}, Shift{2 * 256 + 10, 50, 12},
                          Shift{2 * 256 + 119, 0, 0}, Shift{6 * 256 + 114, 0, 24}}) {
        std::int32_t shift = 99;
        EXPECT_EQ(MapWxSoundToGs(s.sound, false, shift), s.gs) << s.sound;
        EXPECT_EQ(shift, s.shift) << s.sound;
    }
    std::int32_t shift = 0;
    EXPECT_EQ(MapWxSoundToGs(120, true, shift), 0) << "a user sound of program 119 and up";
}

TEST_F(WxMap, WkKitsOfBankTwoAndTheHighBanksUseTheseTables) {
    // Kit 113 of WK bank 2 is the WX kit 629, with notes before its program change.
    PutImport(0, {{0, 0x90, 44, 100, 1}, {96, 0xC0, 113, 2, 0}, {96, 0x90, 40, 100, 1}});
    MapWkDrumsToGs(ImpEvents, 0, 0, 0, false, true);
    EXPECT_EQ(Mapped(0), (std::vector<Ev>{{0, 0x90, 38, 100, 1}, {96, 0xC0, 25, 0, 0}, {96, 0x90, 36, 100, 1}}));
    PutImport(1, {{0, 0xC0, 118, 2, 0}, {0, 0x90, 52, 100, 1}});
    MapWkDrumsToGs(ImpEvents, 0, 0, 1, false, true);
    EXPECT_EQ(Mapped(1), (std::vector<Ev>{{0, 0xC0, 24, 0, 0}, {0, 0x90, 38, 100, 1}}));

    struct Case {
        std::int32_t bank, program, gs;
    };
    for (const Case c : {Case{9, 121, 636}, Case{8, 96, 1140}, Case{8, 103, 1269}, Case{8, 127, 511}, Case{12, 112, 508},
                         Case{14, 103, 47}, Case{15, 109, 8}, Case{15, 127, 1104}, Case{11, 111, 1139}, Case{13, 110, 1270}})
        EXPECT_EQ(MapWkSoundToGs(c.bank * 128 + c.program), c.gs) << c.bank << "/" << c.program;
}

TEST_F(WxMap, TheWsKitOfWxAndWkIsMappedByTheWsDrumMapping) {
    // WX sound 631 and WK bank 2 program 119 are both a program change 119 with data2 = 2. The WS
    // mapping decides the set by the drum sounds (34, 51 brush; 33 jazz; 38 room, or power on
    // a WX source), uses the WS key table and scales velocities by the WS rules.
    struct Case {
        const char* what;
        std::uint8_t source;
        bool wk, keep;
        std::vector<Ev> in, out;
    };
    const std::vector<Case> cases = {
        {"WX brush set", kGemWxModel, false, false,
         {{0, 0xC0, 119, 2, 0}, {0, 0x90, 34, 100, 1}, {96, 0x90, 49, 100, 1}, {192, 0x90, 40, 100, 1}},
         {{0, 0xC0, 40, 0, 0}, {0, 0x90, 39, 100, 1}, {96, 0x90, 40, 100, 1}, {192, 0x90, 50, 100, 1}}},
        {"WX power set from sound 38", kGemWxModel, false, false,
         {{0, 0xC0, 119, 2, 0}, {0, 0x90, 38, 100, 1}, {96, 0x90, 36, 50, 1}},
         {{0, 0xC0, 16, 0, 0}, {0, 0x90, 38, 127, 1}, {96, 0x90, 36, 70, 1}}},
        {"WX levels kept", kGemWxModel, false, true,
         {{0, 0xC0, 119, 2, 0}, {0, 0x90, 38, 100, 1}, {96, 0x90, 23, 50, 1}},
         {{0, 0xC0, 16, 0, 0}, {0, 0x90, 38, 100, 1}, {96, 0x90, 38, 50, 1}}},
        {"WK room set from sound 38", kGemWk4Model, true, false,
         {{0, 0xC0, 119, 2, 0}, {0, 0x90, 38, 100, 1}, {96, 0x90, 36, 50, 1}},
         {{0, 0xC0, 8, 0, 0}, {0, 0x90, 38, 127, 1}, {96, 0x90, 36, 70, 1}}},
        {"WK jazz set, a note before the kit", kGemWk8Model, true, false,
         {{0, 0x90, 33, 100, 1}, {96, 0xC0, 119, 2, 0}, {96, 0x90, 38, 100, 1}, {192, 0x90, 88, 100, 1}},
         {{0, 0x90, 36, 100, 1}, {96, 0xC0, 32, 0, 0}, {96, 0x90, 38, 80, 1}, {192, 0x90, 87, 100, 1}}},
        {"WK brush set by the last deciding sound, levels kept", kGemWk2Model, true, true,
         {{0, 0xC0, 119, 2, 0}, {0, 0x90, 39, 100, 1}, {96, 0x90, 51, 100, 1}, {192, 0x90, 50, 90, 1}},
         {{0, 0xC0, 40, 0, 0}, {0, 0x90, 40, 100, 1}, {96, 0x90, 38, 100, 1}, {192, 0x90, 39, 90, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceModel = c.source;
        PutImport(0, c.in);
        if (c.wk)
            MapWkDrumsToGs(ImpEvents, 0, 0, 0, false, c.keep);
        else
            MapWxDrumsToGs(ImpEvents, 0, 0, 0, 0, c.keep);
        EXPECT_EQ(Mapped(0), c.out);
    }
}

}  // namespace
}  // namespace qv
