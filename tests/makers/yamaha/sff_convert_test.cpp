// GS tracks of the work buffer into Yamaha kits, drum notes and sounds.
#include <gtest/gtest.h>

#include "convert/maker_module.h"
#include "makers/yamaha/sff_write.h"
#include "sff_test_style.h"

namespace qv {
namespace {

// Puts small hand-made tracks into the work buffer, runs the GS to Yamaha converters on them and
// reads the same slot back. Put closes an event list with an end marker and stores it under part,
// chord group and track; a converter is then called with those three indices, and Events or Notes
// finds the result through the slot's header. The sound converter also takes the destination part,
// which decides how chord tones are treated. The last test reaches the converters through the
// maker registry instead.
MidiEvent Note(int time, int note) {
    MidiEvent e{};
    e.Time = time;
    e.Status = 0x90;
    e.Data1 = static_cast<std::uint8_t>(note);
    e.Data2 = 100;
    SetNoteLength(e, 48);
    return e;
}
// The bank travels inside the event: MSB in Data2, LSB in LengthLow. Time stays 0, so a program
// change placed behind later notes would break the time order of the list.
MidiEvent Program(int program, int msb = 0, int lsb = 0) {
    MidiEvent e{};
    e.Status = 0xC0;
    e.Data1 = static_cast<std::uint8_t>(program);
    e.Data2 = static_cast<std::uint8_t>(msb);
    e.LengthLow = static_cast<std::int16_t>(lsb);
    return e;
}

class SffConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        sfftest::ResetSffWriterWorld();
        TmpHeaders.Dim(3, 29);
        ClearTmpData();
    }
    // Takes the list by value because the end marker is added to it. A failed ASSERT_TRUE leaves
    // only this helper; the calling test runs on.
    void Put(int part, int group, int track, EventList list) {
        const auto n = static_cast<std::int32_t>(list.size());
        SetEndMarker(list, n, 0);
        ASSERT_TRUE(PutTmpTrack(list, n + 1, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(group),
                                static_cast<std::uint8_t>(track)));
    }
    // EventCount includes the end marker, so the last event is dropped; the slot must hold at
    // least that marker. The result is a copy, to be taken after the conversion.
    std::vector<MidiEvent> Events(int part, int group, int track) {
        const TrackHeader& h = TmpHeaders(part, group * ImpTrackStride + track);
        return {TmpEvents.begin() + h.FirstEvent, TmpEvents.begin() + h.FirstEvent + h.EventCount - 1};
    }
    std::vector<int> Notes(int part, int group, int track) {
        std::vector<int> notes;
        for (const MidiEvent& e : Events(part, group, track))
            if ((e.Status & 0xF0) == 0x90) notes.push_back(e.Data1);
        return notes;
    }
};

TEST_F(SffConvertTest, GsKitsBecomeYamahaKits) {
    struct Case {
        int kit, msb, lsb, program;
    };
    // Kits between two known ones fall back to the lower: 13 to 8, 31 to 25, 63 to 56. From 64 on
    // the cases expect the standard kit 0. Kit 56 alone leaves bank 127.
    const Case cases[] = {{0, 127, 0, 0},  {8, 127, 0, 8},   {13, 127, 0, 8},  {25, 127, 0, 25},
                          {26, 127, 0, 25}, {31, 127, 0, 25}, {40, 127, 0, 40}, {56, 126, 0, 1},
                          {57, 127, 0, 56}, {63, 127, 0, 56}, {64, 127, 0, 0},  {100, 127, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kit);
        const std::int32_t code = MapGsKitToYamaha(static_cast<std::uint8_t>(c.kit));
        // Bank and program are packed seven bits apiece: kit 25 gives 127 * 16384 + 0 * 128 + 25 =
        // 2080793.
        EXPECT_EQ(code, c.msb * 16384 + c.lsb * 128 + c.program);
    }
}

TEST_F(SffConvertTest, OnlyTheBrushKitMovesDrumNotes) {
    struct Case {
        int note, kit, expected;
    };
    // Kit 41 leaves 38 alone, so the kit must match 40 exactly, without the fallback to a lower
    // kit.
    const Case cases[] = {{35, 40, 36}, {38, 40, 26}, {39, 40, 27}, {40, 40, 28}, {41, 40, 41},
                          {37, 40, 37}, {35, 0, 35},  {38, 0, 38},  {38, 41, 38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.note) + " in kit " + std::to_string(c.kit));
        EXPECT_EQ(MapGsDrumNoteToYamaha(static_cast<std::uint8_t>(c.note), static_cast<std::uint8_t>(c.kit)),
                  c.expected);
    }
}

TEST_F(SffConvertTest, DrumTracksTakeTheKitOfTheirLastProgramChange) {
    Put(0, 1, 0, {Note(0, 38), Program(40), Note(10, 38), Note(20, 35)});
    MapGmDrumTrackToYamaha(TmpEvents, 0, 1, 0);
    const auto events = Events(0, 1, 0);
    EXPECT_EQ(events[0].Data1, 38);   // before the first program change: kit 0
    EXPECT_EQ(events[1].Data1, 40);
    // The event was stored with bank 0; kit 40 maps to 127/0/40, so only the MSB shows that it was
    // rewritten.
    EXPECT_EQ(events[1].Data2, 127);
    EXPECT_EQ(events[1].LengthLow, 0);
    EXPECT_EQ(events[2].Data1, 26);
    EXPECT_EQ(events[3].Data1, 36);
}

TEST_F(SffConvertTest, OtherBuffersAreLeftAlone) {
    sfftest::PutNotes(0, 0, {{0, 38, 100, 48}});
    const auto before = sfftest::StyleTrackNotes(0, 0);
    MapGmDrumTrackToYamaha(StyleEvents, 0, 0, 0);
    MapGmSoundTrackToYamaha(StyleEvents, 0, 0, 0, 0);
    EXPECT_EQ(sfftest::StyleTrackNotes(0, 0), before);
}

TEST_F(SffConvertTest, ChordTonesFollowThePartAndChordGroup) {
    // Two variations: parts 0-1 mains, 2-3 intros, 4-7 fills, 8-9 endings.
    struct Case {
        const char* what;
        int group;
        int destinationPart;
        std::vector<int> notes;
        std::vector<int> expected;
    };
    // Group 0 is major, 1 minor, 2 seventh. Mains and fills avoid the high C, while intros and
    // endings keep their tones; folding above 108 is expected in an ending too: 109 - 12 = 97.
    const std::vector<Case> cases = {
        {"major main: the high C becomes B", 0, 0, {48, 52, 55, 72}, {48, 52, 55, 71}},
        {"major fill", 0, 5, {48, 52, 55, 72}, {48, 52, 55, 71}},
        {"major intro", 0, 2, {48, 52, 55, 72}, {48, 52, 55, 72}},
        {"major ending", 0, 8, {48, 52, 55, 72}, {48, 52, 55, 72}},
        {"a seventh anywhere keeps the track", 0, 0, {48, 52, 55, 72, 70}, {48, 52, 55, 72, 70}},
        {"minor main", 1, 0, {48, 51, 55, 72}, {48, 51, 55, 71}},
        {"seventh main: B becomes B flat", 2, 0, {59, 60, 71}, {58, 60, 70}},
        {"seventh intro", 2, 3, {59, 60, 71}, {59, 60, 71}},
        {"above 108 by octaves", 2, 8, {120, 109}, {108, 97}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run again by hand, since the fixture does it once per test and each case needs an empty
        // buffer.
        SetUp();
        EventList list;
        for (std::size_t i = 0; i < c.notes.size(); ++i) list.push_back(Note(static_cast<int>(i) * 10, c.notes[i]));
        Put(0, c.group, 3, list);
        MapGmSoundTrackToYamaha(TmpEvents, 0, static_cast<std::uint8_t>(c.group), 3,
                                static_cast<std::uint8_t>(c.destinationPart));
        EXPECT_EQ(Notes(0, c.group, 3), c.expected);
    }
}

TEST_F(SffConvertTest, BassUpFoldsBassNotesIntoTheUpperRange) {
    RolandBassUp = -1;
    // 28 lies below the upper range and rises an octave to 40; 40 is already inside and stays.
    Put(0, 0, 2, {Note(0, 28), Note(10, 40)});
    Put(0, 0, 3, {Note(0, 28)});
    MapGmSoundTrackToYamaha(TmpEvents, 0, 0, 2, 8);
    MapGmSoundTrackToYamaha(TmpEvents, 0, 0, 3, 8);
    EXPECT_EQ(Notes(0, 0, 2), (std::vector<int>{40, 40}));
    EXPECT_EQ(Notes(0, 0, 3), (std::vector<int>{28}));   // only the bass track
}

TEST_F(SffConvertTest, SoundsTranslateAndTromboneNotesSoundAnOctaveLower) {
    Put(0, 0, 4, {Program(57), Note(0, 60)});
    MapGmSoundTrackToYamaha(TmpEvents, 0, 0, 4, 8);
    const auto events = Events(0, 0, 4);
    EXPECT_EQ(events[0].Status, 0xC0);
    EXPECT_EQ(events[1].Data1, 48);
}

TEST_F(SffConvertTest, NotesAsIsChangesOnlyProgramChanges) {
    Put(0, 0, 4, {Program(57), Note(0, 60), Note(10, 120)});
    // Without the final true, 120 would fold to 108 and the trombone's 60 would drop to 48.
    MapGmSoundTrackToYamaha(TmpEvents, 0, 0, 4, 0, true);
    EXPECT_EQ(Notes(0, 0, 4), (std::vector<int>{60, 120}));
}

TEST_F(SffConvertTest, TheModuleRoutesDestinationTracksToTheConverters) {
    ResetMakerRegistry();
    RegisterYamahaModule();
    Put(0, 0, 0, {Program(26)});
    Put(0, 0, 3, {Note(0, 72)});
    // The braces hold part, group and track. Track 0 must take the drum path (kit 26 becomes 25),
    // track 3 the sound path (72 becomes 71 in a major main).
    EXPECT_TRUE(ConvertDestinationTrack(kSffModel, TmpEvents, {0, 0, 0}, 0, false, false));
    EXPECT_TRUE(ConvertDestinationTrack(kSffModel, TmpEvents, {0, 0, 3}, 0, false, false));
    EXPECT_EQ(Events(0, 0, 0)[0].Data1, 25);
    EXPECT_EQ(Notes(0, 0, 3), (std::vector<int>{71}));
    // The registry outlives the test, so the module is taken out again for the tests that follow.
    ResetMakerRegistry();
}

}  // namespace
}  // namespace qv
