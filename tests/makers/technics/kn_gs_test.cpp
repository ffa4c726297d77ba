// Technics tracks into the GS form and GS tracks into a KN destination's numbering.
#include <gtest/gtest.h>

#include "common/sound_lists.h"
#include "makers/technics/kn_gs.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv {
namespace {

using namespace technicstest;

// An event as the converters see it: the length words carry the bank and kit fields of a
// program change.
struct E {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int16_t low = 0;
    std::int16_t high = 0;
    bool operator==(const E&) const = default;
};
std::ostream& operator<<(std::ostream& os, const E& e) {
    return os << "{" << e.time << ", " << int(e.status) << ", " << int(e.data1) << ", " << int(e.data2) << ", "
              << e.low << ", " << e.high << "}";
}

EventList ListOf(const std::vector<E>& events, std::uint8_t slot) {
    EventList list;
    for (const E& e : events) {
        MidiEvent m{};
        m.Time = e.time;
        m.Status = e.status;
        m.Data1 = e.data1;
        m.Data2 = e.data2;
        m.LengthLow = e.low;
        m.LengthHigh = e.high;
        list.push_back(m);
    }
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), slot);
    return list;
}

std::vector<E> Read(const EventBuffer& buffer, int part, int slot) {
    std::vector<E> out;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& m = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if (IsEndMarker(m)) break;
        out.push_back({m.Time, m.Status, m.Data1, m.Data2, m.LengthLow, m.LengthHigh});
    }
    return out;
}

class KnGs : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ImpHeaders.Dim(14, 30);
        ClearImpData();
        TmpHeaders.Dim(14, 30);
        ClearTmpData();
        LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
    }

    // Technics track 0 (drums) or 2 of import part 1, chord group 1, into the GS form.
    std::vector<E> ToGs(std::uint8_t model, bool drums, const std::vector<E>& events, bool refMap = false) {
        SourceModel = model;
        const std::uint8_t track = drums ? 0 : 2;
        EXPECT_TRUE(PutImpTrack(ListOf(events, track), static_cast<std::int32_t>(events.size() + 1), 1, 1, track));
        if (drums) MapTechnicsDrumsToGs(ImpEvents, 1, 1, track, false, refMap);
        else MapTechnicsSoundsToGs(ImpEvents, 1, 1, track, false, refMap);
        return Read(TmpData, 1, TmpData.SlotOf(1, track));
    }

    // A GS work-buffer track of part 2, chord group 0, into the destination's numbering.
    std::vector<E> ToKn(std::uint8_t track, const std::vector<E>& events, bool refMap = false) {
        EXPECT_TRUE(PutTmpTrack(ListOf(events, track), static_cast<std::int32_t>(events.size() + 1), 2, 0, track));
        if (track == 0) EXPECT_EQ(MapGmDrumTrackToTechnics(TmpEvents, 2, 0, track, refMap), 0);
        else EXPECT_EQ(MapGmSoundTrackToTechnics(TmpEvents, 2, 0, track, refMap), 0);
        return Read(TmpData, 2, TmpData.SlotOf(0, track));
    }
};

constexpr std::uint8_t kPc = 0xC5;  // a program change on another channel: the status is rewritten

TEST_F(KnGs, DrumTracksTakeTheirKitsGsNumberAndNotes) {
    const std::vector<E> brushKit = {{0, kPc, 117, 9, 3}, {10, 0x99, 38, 100, 48}, {20, 0x99, 42, 100, 48}};
    // Kit 5 of a KN2000 is the GS brush kit: note 38 (GS 38) softer, the hi-hat (GS 41) louder.
    EXPECT_EQ(ToGs(kKn2000, true, brushKit),
              (std::vector<E>{{0, 0xC0, 40, 0, 0}, {10, 0x99, 38, 80, 48}, {20, 0x99, 41, 127, 48}}));
    // The KN1000 lacks kit 5: its fallback is the jazz kit, and note 38 keeps its level.
    EXPECT_EQ(ToGs(kKn1000, true, brushKit),
              (std::vector<E>{{0, 0xC0, 32, 0, 0}, {10, 0x99, 38, 100, 48}, {20, 0x99, 41, 127, 48}}));
    // Kit 0: note 38 keeps its level.
    EXPECT_EQ(ToGs(kKn2000, true, {{0, kPc, 112, 0, 0}, {10, 0x99, 38, 100, 48}}),
              (std::vector<E>{{0, 0xC0, 0, 0, 0}, {10, 0x99, 38, 100, 48}}));
    // Kit 1536 (high word 12, 1536 = 12 x 128 + 0) of a KN5000 is the standard kit in GS.
    EXPECT_EQ(ToGs(kKn5000, true, {{0, kPc, 112, 0, 0, 12}})[0], (E{0, 0xC0, 0, 0, 0, 12}));
}

TEST_F(KnGs, ABrushNoteOnTheStandardKitMakesTheWholeTrackBrushes) {
    const std::vector<E> track = {{0, kPc, 112, 0}, {5, 0x99, 36, 90}, {10, kPc, 112, 0}, {20, 0x99, 31, 90}};
    const std::vector<E> out = ToGs(kKn3000, true, track);
    EXPECT_EQ(out, (std::vector<E>{{0, 0xC0, 40, 0}, {5, 0x99, MapTechnicsDrumNote(36, 40), 90},
                                   {10, 0xC0, 40, 0}, {20, 0x99, MapTechnicsDrumNote(31, 40), 90}}));
}

TEST_F(KnGs, DrumLevelsByTechnicsNote) {
    const std::vector<E> notes = {{0, 0x99, 42, 100}, {1, 0x99, 54, 100}, {2, 0x99, 49, 100}, {3, 0x99, 60, 100}};
    // No program change: kit -1 keeps the note numbers; the levels still change.
    EXPECT_EQ(ToGs(kKn3000, true, notes),
              (std::vector<E>{{0, 0x99, 42, 127}, {1, 0x99, 54, 75}, {2, 0x99, 49, 80}, {3, 0x99, 60, 100}}));
    // A reference map that follows sets the levels itself.
    EXPECT_EQ(ToGs(kKn3000, true, notes, true),
              (std::vector<E>{{0, 0x99, 42, 100}, {1, 0x99, 54, 100}, {2, 0x99, 49, 100}, {3, 0x99, 60, 100}}));
    // A style track is mapped in place, without levels.
    SourceModel = kKn3000;
    ASSERT_TRUE(PutStyleTrack(ListOf({{0, kPc, 117, 0}, {1, 0x99, 42, 100}}, 0), 3, 4, 0, 0));
    MapTechnicsDrumsToGs(StyleEvents, 4, 0, 0);
    EXPECT_EQ(Read(StyleData, 4, 0), (std::vector<E>{{0, 0xC0, 40, 0}, {1, 0x99, 41, 100}}));
}

TEST_F(KnGs, SoundTracksTakeGsSoundsAndOctaves) {
    const std::vector<E> track = {{0, 0x92, 100, 90}, {1, kPc, 16, 0, 0}, {2, 0x92, 120, 90}, {3, 0x92, 60, 90},
                                  {4, kPc, 20, 0, 0}, {5, 0x92, 60, 90}, {6, kPc, 6, 0, 127}, {7, 0xB2, 7, 100}};
    std::int32_t program20 = 20;
    const std::int32_t gs20 = TranslateTechnicsSound(program20, kKn3000, kKnGsForm);
    EXPECT_EQ(ToGs(kKn3000, false, track),
              (std::vector<E>{{0, 0x92, 100, 90},
                              {1, 0xC0, 6, 0},     // program 16: GS 6, an octave up
                              {2, 0x92, 120, 90},  // 132 folds back to 120
                              {3, 0x92, 72, 90},
                              {4, 0xC0, static_cast<std::uint8_t>(gs20 & 127), static_cast<std::uint8_t>(gs20 / 256)},
                              {5, 0x92, 60, 90},
                              {6, 0xC0, 0, 0},  // a memory sound has no GS sound
                              {7, 0xB2, 7, 100}}));
    // Bank x 16 in the low word: KN5000 program 6 of bank 0 is GS bank 8, program 5.
    EXPECT_EQ(ToGs(kKn5000, false, {{0, kPc, 6, 0, 0}})[0], (E{0, 0xC0, 5, 8, 0}));
    EXPECT_EQ(ToGs(kKn5000, false, {{0, kPc, 129, 0, 7 * 16}})[0], (E{0, 0xC0, 18, 0, 0}));
}

TEST_F(KnGs, ImportToAKnDestinationWidensTheSourceParts) {
    DestinationModel = kKn5000;
    DestinationPartCount = 10;
    SourcePartCount = 8;
    ToGs(kKn3000, false, {{0, 0x92, 60, 90}});
    EXPECT_EQ(SourcePartCount, 10);
    DestinationModel = 33;
    SourcePartCount = 8;
    ToGs(kKn3000, true, {{0, 0x99, 36, 90}});
    EXPECT_EQ(SourcePartCount, 8);
}

TEST_F(KnGs, GsDrumTracksTakeKnKitsNotesAndLevels) {
    DestinationModel = kKn5000;
    // The orchestra kit: KN kit 12, notes from its own map, no levels, no remapping.
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 48, 0}, {1, 0x99, 73, 100}}),
              (std::vector<E>{{0, 0xC9, 124, 1, 127}, {1, 0x99, 111, 100}}));
    // Started on the orchestra kit, then the standard kit: GS 73 is KN 77 (level x 1.3, from
    // the KN note before the remapping), played as KN 58; GS 75 is KN 67 (level kept), played as 116.
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 48, 0}, {1, 0xC9, 0, 0}, {2, 0x99, 73, 100}, {3, 0x99, 75, 50}}),
              (std::vector<E>{{0, 0xC9, 124, 1, 127}, {1, 0xC9, 112, 1, 127}, {2, 0x99, 58, 127}, {3, 0x99, 116, 50}}));
    // No program change: the standard kit's notes and levels (GS 54 is KN 74, x 1.3; GS 49
    // is KN 51, x 1.2; GS 36 is KN 36, unchanged).
    const std::vector<E> notes = {{0, 0x99, 54, 100}, {1, 0x99, 49, 100}, {2, 0x99, 36, 100}};
    EXPECT_EQ(ToKn(0, notes), (std::vector<E>{{0, 0x99, 74, 127}, {1, 0x99, 51, 120}, {2, 0x99, 36, 100}}));
    EXPECT_EQ(ToKn(0, notes, true), (std::vector<E>{{0, 0x99, 74, 100}, {1, 0x99, 51, 100}, {2, 0x99, 36, 100}}));
    // The SFX kit is above the orchestra kit: mapped, never louder.
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 56, 0}, {1, 0x99, 41, 100}}),
              (std::vector<E>{{0, 0xC9, 125, 1, 127}, {1, 0x99, 51, 100}}));
}

// The KN drum curve goes by the KN kit the notes play on: every KN1000 kit takes it, also the
// one a GS orchestra kit goes to (kit 1, where GS 49 is key 85, raised by 1.3); the orchestra
// and SFX kits of the newer models (12, 13) do not, nor does a GS kit that goes there.
TEST_F(KnGs, TheDrumCurveGoesByTheKnKit) {
    DestinationModel = kKn1000;
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 48, 0}, {1, 0x99, 49, 50}}), (std::vector<E>{{0, 0xC9, 113, 1, 127}, {1, 0x99, 85, 65}}));
    DestinationModel = kKn5000;
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 127, 0}, {1, 0x99, 54, 50}})[1], (E{1, 0x99, 74, 65})) << "GS kit 127 plays on kit 0";
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 56, 0}, {1, 0x99, 54, 50}})[1].data2, 50) << "the SFX kit 13";
}

// A KN1000 plays its drum key 31 as the key 42 of the composer's kit (a KN1000 set reads the
// key as 42, in kit 1 as 83): a GS note that would arrive on key 31 (the SFX kit passes its
// low notes through) becomes that instrument, so the track holds what the keyboard plays and
// what its set gives back. The newer models keep key 31.
TEST_F(KnGs, AKn1000DrumTrackHoldsNoKey31) {
    DestinationModel = kKn1000;
    // (The SFX kit goes to kit 0, whose key 30 the keyboard plays softer: raised by 1.2.)
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 56, 0}, {1, 0x99, 31, 100}, {2, 0x99, 30, 100}}),
              (std::vector<E>{{0, 0xC9, 112, 1, 127}, {1, 0x99, 42, 100}, {2, 0x99, 30, 120}}));
    // Started on the jazz kit (KN1000 kit 1): the key reads as 83.
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 32, 0}, {1, 0xC9, 56, 0}, {2, 0x99, 31, 100}})[2], (E{2, 0x99, 83, 100}));
    DestinationModel = kKn2000;
    EXPECT_EQ(ToKn(0, {{0, 0xC9, 56, 0}, {1, 0x99, 31, 100}})[1].data1, 31);
}

TEST_F(KnGs, GsSoundTracksTakeKnSoundsOctavesAndLevels) {
    DestinationModel = kKn5000;
    // GS program 16 (an organ: the KN organ on program 17 of bank 0, which the KN plays an
    // octave up) sounds an octave lower on the KN: note 60 becomes 48; notes stay at 108 or
    // below.
    EXPECT_EQ(ToKn(2, {{0, 0x90, 120, 90}, {1, 0xC0, 16, 0, 5}, {2, 0x90, 60, 90}, {3, 0x90, 5, 90}}),
              (std::vector<E>{{0, 0x90, 108, 90}, {1, 0xC0, 17, 0, 0}, {2, 0x90, 48, 90}, {3, 0x90, 5, 90}}));
    // The bass track with the option on keeps its notes at 31 or above.
    RolandBassUp = kTrue;
    EXPECT_EQ(ToKn(1, {{0, 0x90, 28, 90}})[0].data1, 40);
    EXPECT_EQ(ToKn(2, {{0, 0x90, 28, 90}})[0].data1, 28);
    RolandBassUp = kFalse;
    // Guitar levels: programs 24 and 25 softer in any bank, 26 of bank 0 louder.
    EXPECT_EQ(ToKn(2, {{0, 0xC0, 25, 8}, {1, 0x90, 60, 100}})[1].data2, 80);
    EXPECT_EQ(ToKn(2, {{0, 0xC0, 26, 8}, {1, 0x90, 60, 100}})[1].data2, 100);
    EXPECT_EQ(ToKn(2, {{0, 0xC0, 26, 0}, {1, 0x90, 60, 100}})[1].data2, 127);
    EXPECT_EQ(ToKn(2, {{0, 0xC0, 26, 0}, {1, 0x90, 60, 100}}, true)[1].data2, 100);
}

// A level scaled down turns a soft note-on into velocity 0, a note end: the note would be
// lost. A note-on that sounded keeps at least velocity 1, both ways; a note-on of velocity 0
// is a note end and stays one.
TEST_F(KnGs, SoftNotesKeepSoundingThroughTheLevels) {
    DestinationModel = kKn5000;
    // KN drum notes into GS: cymbal 49 and note 38 of the brush kit x 8 / 10, note 54 x 75 / 100.
    struct Case {
        bool brushKit;
        std::uint8_t note;
        int velocity;
        int expected;
    };
    const Case toGs[] = {
        {false, 49, 1, 1}, {false, 49, 2, 1}, {false, 49, 5, 4}, {false, 49, 100, 80}, {false, 49, 0, 0},
        {false, 54, 1, 1}, {false, 54, 3, 2},  {false, 54, 100, 75}, {true, 38, 1, 1},  {true, 38, 10, 8},
    };
    for (const Case& c : toGs) {
        SCOPED_TRACE(::testing::Message() << "note " << int{c.note} << ", velocity " << c.velocity);
        std::vector<E> track;
        if (c.brushKit) track.push_back({0, kPc, 117, 9, 3});
        track.push_back({10, 0x99, c.note, static_cast<std::uint8_t>(c.velocity), 48});
        const std::vector<E> out = ToGs(kKn2000, true, track);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().data2, c.expected);
    }
    // GS guitars 24 and 25 into a KN: velocity x 8 / 10.
    const std::pair<int, int> guitar[] = {{1, 1}, {2, 1}, {4, 3}, {10, 8}, {100, 80}, {0, 0}};
    for (const auto& [in, expected] : guitar) {
        SCOPED_TRACE(in);
        for (const std::uint8_t program : {24, 25})
            EXPECT_EQ(ToKn(2, {{0, 0xC0, program, 0}, {1, 0x90, 60, static_cast<std::uint8_t>(in)}})[1].data2, expected);
    }
}

TEST_F(KnGs, OnlyTheWorkBufferIsConvertedInPlace) {
    ASSERT_TRUE(PutStyleTrack(ListOf({{0, 0xC0, 48, 0}, {1, 0x99, 73, 100}}, 0), 3, 4, 0, 0));
    MapGmDrumTrackToTechnics(StyleEvents, 4, 0, 0);
    EXPECT_EQ(Read(StyleData, 4, 0), (std::vector<E>{{0, 0xC0, 48, 0}, {1, 0x99, 73, 100}}));
}

// A loud note of a channel quieter than the track's: the curve raises it past 127 before the copy
// scales it down to its channel's level, so it takes the curve again on the scaled velocity.
TEST_F(KnGs, ADrumNoteTheCurveHeldAt127TakesItOnItsCarriedVelocity) {
    DestinationModel = kKn3000;
    DestinationPartCount = 10;
    TracksPerChord = 5;
    ChordGroups = 1;
    PartAssignment[2] = 2;
    // GS tambourine 54 (KN 74, raised by 1.3) at 123 and 40 on channel 8, a kick at 100 on channel 9.
    const std::vector<E> work = ToKn(0, {{0, 0xC9, 0, 0}, {0, 0x98, 54, 123}, {96, 0x98, 54, 40}, {0, 0x99, 36, 100}});
    ASSERT_EQ(work.size(), 4u);
    EXPECT_EQ(work[1], (E{0, 0x98, 74, 127}));
    EXPECT_EQ(work[2], (E{96, 0x98, 74, 52}));
    // The copy carries channel 8's level 45 against the track's 77: 127 -> 74, 52 -> 30.
    ASSERT_TRUE(PutStyleTrack(ListOf({{0, 0x98, 74, 74}, {0, 0x99, 36, 100}, {96, 0x98, 74, 30}}, 0), 4, 2, 0, 0));
    RaiseKnDrumNotesAfterTheirLevel(2);
    // 123 x 74 / 127 = 72, raised to 93; the kick and the note the curve did not hold stay.
    EXPECT_EQ(Read(StyleData, 2, 0),
              (std::vector<E>{{0, 0x98, 74, 93}, {0, 0x99, 36, 100}, {96, 0x98, 74, 30}}));
}

}  // namespace
}  // namespace qv
