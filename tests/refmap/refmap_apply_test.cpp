#include "refmap/refmap_apply.h"

#include <gtest/gtest.h>

#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "refmap/refmap_build.h"
#include "refmap_test_support.h"

namespace qv {
namespace {

using refmaptest::Element;
using refmaptest::SetMap;
using refmaptest::Stat;
using K = RefValueKind;

// A style of a model whose tracks need no translation into GS (no converter is registered):
// 2 parts of one chord group with a drum slot (0) and two melodic slots (1, 2).
class ApplyMap : public ::testing::Test {
protected:
    void SetUp() override {
        refmaptest::ResetRefMapWorld();
        DestinationModel = 20;
        DestinationPartCount = 2;
        ChordGroups = 1;
        TracksPerChord = 3;
        TrackTypeDefaults = {0, 3, 5};
    }

    struct Ev {
        int status, data1, data2;
        int length = 48;
    };
    // Puts the events (and an end marker) into (part, slot) with the sound and bank in the header.
    void Track(int part, int slot, int program, int bank, const std::vector<Ev>& events) {
        EventList list;
        int time = 0;
        for (const Ev& e : events) {
            MidiEvent m{};
            m.Time = time;
            time += 48;
            m.Status = static_cast<std::uint8_t>(e.status);
            m.Data1 = static_cast<std::uint8_t>(e.data1);
            m.Data2 = static_cast<std::uint8_t>(e.data2);
            if ((e.status & 0xF0) == 0x90) SetNoteLength(m, e.length);
            list.push_back(m);
        }
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), 0);
        ASSERT_TRUE(PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(part), 0,
                                  static_cast<std::uint8_t>(slot)));
        TrackHeader& h = StyleHeaders(part, slot);
        InitTrackHeader(h);
        h.Sound = program;
        h.BankSelectMsb = static_cast<std::int16_t>(bank);
    }
    std::vector<MidiEvent> Events(int part, int slot) const {
        const TrackHeader& h = StyleHeaders(part, slot);
        return {StyleEvents.begin() + h.FirstEvent, StyleEvents.begin() + h.FirstEvent + h.EventCount};
    }
    std::vector<int> Data2Of(int part, int slot, int type) const {
        std::vector<int> out;
        for (const MidiEvent& e : Events(part, slot))
            if ((e.Status >> 4) == type && !IsEndMarker(e)) out.push_back(e.Data2);
        return out;
    }
    static Ev Note(int note, int velocity, int length = 48) { return {0x90, note, velocity, length}; }
    static Ev Controller(int number, int value) { return {0xB0, number, value}; }
};

TEST_F(ApplyMap, TheWorkedExampleMovesVelocitiesOntoTheMapsSpread) {
    // Style velocities 60 to 70, average 65; map 40 to 120, average 80: both factors are 8,
    // cut to 2.5. 70 -> 92.5 -> 92, 60 -> 67.5 -> 68, the average onto the map's average.
    Track(0, 1, 5, 0, {Note(60, 60), Note(62, 65), Note(64, 70)});
    StyleHeaders(0, 1).Volume = 100;
    StyleHeaders(0, 1).Expression = 0;
    SetMap({Element(5, {{K::Velocity, {40, 120, 3, 240}}, {K::Volume, {60, 100, 2, 160}}, {K::Expression, {50, 90, 2, 140}}})});
    const int yields = Fake().feedback.yields;
    ApplyReferenceMap();
    EXPECT_EQ(Fake().feedback.yields, yields);   // no window event sees the measured form
    EXPECT_EQ(Data2Of(0, 1, 9), (std::vector<int>{68, 80, 92}));
    EXPECT_EQ(StyleHeaders(0, 1).Volume, 80);      // the style's only volume is its average
    EXPECT_EQ(StyleHeaders(0, 1).Expression, 0);   // 0 and -1 are never changed
    EXPECT_EQ(StyleHeaders(0, 1).Reverb, -1);
}

TEST_F(ApplyMap, ModesChooseThePartsAndTheValues) {
    const RefMapElement map = Element(5, {{K::Velocity, {40, 120, 3, 240}}, {K::Volume, {60, 100, 2, 160}}});
    struct Case {
        const char* mode;
        std::vector<int> part0, part1;
        int volume0;
    };
    const Case cases[] = {
        {"", {68, 80, 92}, {68, 80, 92}, 80},
        {"From Dest", {60, 65, 70}, {60, 65, 70}, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetUp();
        for (int part : {0, 1}) Track(part, 1, 5, 0, {Note(60, 60), Note(62, 65), Note(64, 70)});
        StyleHeaders(0, 1).Volume = 100;
        SetMap({map});
        ApplyReferenceMap(c.mode);
        EXPECT_EQ(Data2Of(0, 1, 9), c.part0);
        EXPECT_EQ(Data2Of(1, 1, 9), c.part1);
        EXPECT_EQ(StyleHeaders(0, 1).Volume, c.volume0);
    }
    // After a conversion into a KN5000 (three banks) only the first bank changes.
    SetUp();
    DestinationModel = 5;
    DestinationPartCount = 1;
    TrackTypeDefaults = {0, 3, 5};
    for (int part : {0, 1, 2}) Track(part, 1, 5, 0, {Note(60, 60), Note(64, 70)});
    SetMap({map});
    ApplyReferenceMap("From Conversion");
    EXPECT_EQ(Data2Of(0, 1, 9), (std::vector<int>{68, 92}));
    EXPECT_EQ(Data2Of(1, 1, 9), (std::vector<int>{60, 70}));
    EXPECT_EQ(Data2Of(2, 1, 9), (std::vector<int>{60, 70}));
}

TEST_F(ApplyMap, AMissingSoundTakesTheNearestTheMapHas) {
    // Sound 2073 (bank 8, program 25). One note at the style's average lands on the
    // reference's average, which tells which reference was chosen.
    const RefMapElement other = Element(100, {{K::Velocity, {10, 30, 1, 20}}, {K::Volume, {90, 90, 1, 90}}});
    struct Case {
        const char* what;
        std::vector<RefMapElement> map;
        int velocity;
    };
    const Case cases[] = {
        {"the sound itself", {Element(2073, {{K::Velocity, {10, 127, 1, 111}}}), Element(25, {{K::Velocity, {10, 127, 1, 99}}})}, 111},
        {"the program in bank 0", {Element(25, {{K::Velocity, {10, 127, 1, 99}}}), other}, 99},
        {"the family 24 to 31", {Element(27, {{K::Velocity, {10, 127, 2, 150}}, {K::Volume, {90, 90, 1, 90}}}),
                                 Element(30, {{K::Velocity, {10, 127, 2, 50}}, {K::Expression, {9, 9, 1, 9}}}), other}, 50},
        {"the family without levels: all melodic sounds", {Element(27, {{K::Velocity, {10, 127, 2, 150}}}), other}, 57},
        {"nothing melodic: unchanged", {Element(0x7F00, {{K::Velocity, {1, 2, 1, 2}}})}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Track(0, 1, 25, 8, {Note(60, 64)});
        SetMap(c.map);
        ApplyReferenceMap();
        EXPECT_EQ(Data2Of(0, 1, 9), std::vector<int>{c.velocity});
    }
}

TEST_F(ApplyMap, ResultsStayWithinMidiValuesAndEmptyKindsLeaveValuesAlone) {
    // A volume controller far above the style's header volume would land past 127.
    MaxExpandFactors = {9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
    Track(0, 1, 5, 0, {Note(60, 60), Note(62, 70), Controller(7, 60), Controller(11, 100), Controller(10, 3)});
    StyleHeaders(0, 1).Volume = 20;
    SetMap({Element(5, {{K::Velocity, {1, 127, 2, 128}}, {K::Volume, {100, 127, 2, 227}}})});
    ApplyReferenceMap();
    EXPECT_EQ(Data2Of(0, 1, 11), (std::vector<int>{127, 100, 3}));   // expression: the map has no data
    for (int v : Data2Of(0, 1, 9)) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 127);
    }
    // A map without velocities leaves the notes as they are.
    SetUp();
    Track(0, 1, 5, 0, {Note(60, 30), Note(62, 100)});
    SetMap({Element(5, {{K::Volume, {100, 127, 2, 227}}})});
    ApplyReferenceMap();
    EXPECT_EQ(Data2Of(0, 1, 9), (std::vector<int>{30, 100}));
}

TEST_F(ApplyMap, DrumNotesTakeTheirOwnOrTheirGroupsReference) {
    // Kit 16. Notes: 36 (in the map), 40 (not: its group is 38's), 42 (no reference in its
    // group: the kit's own). Every note plays at 64, the style's average for its key.
    const RefMapElement kit = Element(0x7F10, {{K::Velocity, {10, 120, 1, 33}}, {K::Volume, {100, 100, 1, 100}}});
    const RefMapElement kick = Element(0x11024, {{K::Velocity, {1, 127, 1, 101}}});
    const RefMapElement snare = Element(0x11026, {{K::Velocity, {1, 127, 1, 77}}});
    Track(0, 0, 16, 0, {{0xC9, 16, 0}, Note(36, 64, 20000), Note(40, 64), Note(42, 64)});
    StyleHeaders(0, 0).Volume = 90;
    SetMap({kit, kick, snare});
    const std::vector<MidiEvent> before = Events(0, 0);
    ApplyReferenceMap();
    const std::vector<MidiEvent> after = Events(0, 0);
    ASSERT_EQ(after.size(), before.size());   // no program change of the measurement is left
    EXPECT_EQ(Data2Of(0, 0, 9), (std::vector<int>{101, 77, 33}));
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].Data1, before[i].Data1);           // note numbers and the kit program
        EXPECT_EQ(after[i].LengthHigh, before[i].LengthHigh);   // a note of 20000 ticks keeps both words
        EXPECT_EQ(after[i].LengthLow, before[i].LengthLow);
        EXPECT_EQ(after[i].Spare, before[i].Spare);
    }
    EXPECT_EQ(StyleHeaders(0, 0).Volume, 100);

    // Without any reference for its kit nor kit 0, a drum track stays as it was.
    SetUp();
    Track(0, 0, 16, 0, {Note(36, 64), Controller(7, 50)});
    SetMap({Element(5, {{K::Velocity, {1, 127, 1, 101}}})});
    ApplyReferenceMap();
    EXPECT_EQ(Data2Of(0, 0, 9), std::vector<int>{64});
    EXPECT_EQ(Data2Of(0, 0, 11), std::vector<int>{50});
}

// A map measured from a style that holds a note end (a note-on of velocity 0) reaches down to
// velocity 0: the softest note of the style lands there. It would be a note end, the note
// lost; melodic and drum notes keep velocity 1.
TEST_F(ApplyMap, TheSoftestNoteKeepsSoundingWhereTheMapReachesZero) {
    struct Case {
        const char* what;
        int slot, program;
        std::vector<RefMapElement> map;
    };
    const Stat reachesZero{0, 100, 2, 100};
    const Case cases[] = {
        {"melodic", 1, 5, {Element(5, {{K::Velocity, reachesZero}})}},
        {"drums", 0, 16,
         {Element(0x7F10, {{K::Velocity, reachesZero}, {K::Volume, {100, 100, 1, 100}}}), Element(0x11024, {{K::Velocity, reachesZero}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Style velocities 1, 50 and 99 (average 50) onto the map's 0 to 100 (average 50).
        std::vector<Ev> events = {Note(36, 1), Note(36, 50), Note(36, 99)};
        if (c.slot == 0) events.insert(events.begin(), Ev{0xC9, c.program, 0});   // the kit
        Track(0, c.slot, c.program, 0, events);
        SetMap(c.map);
        ApplyReferenceMap();
        // The softest note keeps velocity 1; the average stays the average.
        const std::vector<int> velocities = Data2Of(0, c.slot, 9);
        ASSERT_EQ(velocities.size(), 3u);
        EXPECT_EQ(velocities[0], 1);
        EXPECT_EQ(velocities[1], 50);
    }
}

TEST_F(ApplyMap, NoNameOrNoElementsChangesNothing) {
    Track(0, 1, 5, 0, {Note(60, 60), Note(64, 70)});
    const RefMapElement map = Element(5, {{K::Velocity, {40, 120, 3, 240}}});
    SetMap({map}, "");
    ApplyReferenceMap();
    EXPECT_EQ(Data2Of(0, 1, 9), (std::vector<int>{60, 70}));
    SetMap({}, "named");
    ApplyReferenceMap();
    EXPECT_EQ(Data2Of(0, 1, 9), (std::vector<int>{60, 70}));
}

TEST(RefMapRoutines, FactorsDrumGroupsAndAveraging) {
    MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};
    const RefMapElement e = Element(1, {{K::Velocity, {60, 70, 2, 130}}, {K::Volume, {50, 50, 1, 50}}});
    const RefMapElement r = Element(1, {{K::Velocity, {40, 120, 2, 160}}, {K::Volume, {10, 100, 2, 80}}});
    const ExpandFactors f = GetExpandFactors(e, r);
    EXPECT_FLOAT_EQ(f.up[K::Velocity], 2.5f);
    EXPECT_FLOAT_EQ(f.down[K::Velocity], 2.5f);
    EXPECT_FLOAT_EQ(f.up[K::Volume], 1.0f);   // no spread in the style: stays 1
    EXPECT_FLOAT_EQ(f.up[K::Expression], 1.0f);

    const std::pair<int, int> groups[] = {{27, 0}, {37, 1}, {36, 2}, {40, 3}, {66, 4}, {46, 5}, {59, 6},
                                          {85, 7}, {79, 8}, {64, 9}, {82, 10}, {84, 11}, {87, 0}, {0, 0}};
    for (const auto& [note, group] : groups) EXPECT_EQ(GetDrumGroup(note), group) << note;

    RefMapElement sum;
    ResetRefElement(sum);
    AddRefElement(sum, e);
    AddRefElement(sum, r);
    ComputeRefAverages(sum);
    EXPECT_EQ(sum.EventCount[K::Velocity], 4);
    EXPECT_EQ(sum.MinValue[K::Velocity], 40);
    EXPECT_EQ(sum.MaxValue[K::Velocity], 120);
    EXPECT_FLOAT_EQ(sum.Average[K::Velocity], 72.5f);
    EXPECT_EQ(sum.MinValue[K::Chorus], 127);   // kinds without data stay empty
    EXPECT_EQ(sum.MaxValue[K::Chorus], 0);
}

}  // namespace
}  // namespace qv
