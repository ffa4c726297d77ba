/*
 * Exercises the queries that walk one track of an event buffer, along with the reading of tagged
 * track names and the rescaling of track times. The tests put hand-made tracks into the shared
 * buffers, call the query by part and slot, and compare with numbers worked out beforehand.
 * Results that are event indexes count from the start of the whole buffer, so they are checked
 * relative to the track header's first event. The buffers outlive a test, so each test starts from
 * a reset.
 */
#include "model/track_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

class TrackQueries : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        ResetTrackQueryState();
    }
};

// The bank travels in fields of the event itself: the MSB as the second data value, the LSB in the
// low half of the length. The query joins them as program + MSB * 128 + LSB * 16384, so program 7
// with MSB 1 reads as 135.
MidiEvent Program(std::int32_t time, std::uint8_t program, std::uint8_t msb = 0, std::int16_t lsb = 0) {
    MidiEvent e = Event(time, 0xC0, program, msb);
    e.LengthLow = lsb;
    return e;
}

TEST_F(TrackQueries, ProgramChangeBeforeTheFirstNote) {
    struct Case {
        const char* what;
        std::vector<MidiEvent> track;
        std::int32_t program;
    };
    // Program 7 shares time 0 with the note but still counts, because it stands before it in the
    // list. Without a note the whole track is searched, so the change at time 5 wins. The LSB case
    // gives 5 + 32768 = 32773, more than a signed 16-bit result could hold.
    const Case cases[] = {
        {"the last change before the first note", {Program(0, 5), Program(0, 7), Note(0, 60), Program(10, 9)}, 7},
        {"with bank MSB 1", {Program(0, 5), Program(0, 7, 1), Note(0, 60), Program(10, 9)}, 135},
        {"no note: the last of the track", {Event(0, 0xB0, 7, 1), Program(0, 5), Program(5, 6)}, 6},
        {"none", {Event(0, 0xB0, 7, 1), Note(0, 60)}, -1},
        {"a change after the first note only", {Note(0, 60), Program(10, 9)}, -1},
        {"a bank LSB of 2 is kept", {Program(0, 5, 0, 2)}, 5 + 2 * 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        // The count includes the end marker that Track appends, hence the size plus one.
        ASSERT_TRUE(PutStyleTrack(Track(c.track), static_cast<std::int32_t>(c.track.size() + 1), 3, 1, 2));
        EXPECT_EQ(GetTrackProgramChange(3, 1, 2), c.program);
        EXPECT_EQ(GetTrackProgramChange(3, 0, 2), -1) << "another chord group";
    }
}

TEST_F(TrackQueries, FindTrackEventByControllerOrKind) {
    ASSERT_TRUE(PutStyleTrack(Track({Note(0, 60), Event(0, 0xB0, 7, 90), Event(5, 0xB0, 10, 64), Program(9, 4),
                                     Event(12, 0xB0, 10, 1)}),
                              6, 2, 1, 1));
    // Chord group 1, track 1 is slot 6 of the part, as the tracks of both groups lie in one row
    // with five to a group.
    const std::int32_t first = StyleHeaders(2, 6).FirstEvent;
    // Kinds below 128 are controller numbers, the others status bytes. Controller 10 stands at
    // offsets 2 and 4 and the first is returned. Kind 128 is the note-off status, which this track
    // lacks.
    const std::pair<int, std::int32_t> cases[] = {
        {10, first + 2}, {7, first + 1}, {0xC0, first + 3}, {0x90, first}, {0xE0, -1}, {128, -1}, {91, -1},
    };
    for (const auto& [kind, index] : cases) EXPECT_EQ(FindTrackEvent(2, 6, static_cast<std::uint8_t>(kind)), index) << kind;
    EXPECT_EQ(FindTrackEvent(2, 5, 0xC0), -1) << "an empty track";
}

TEST_F(TrackQueries, TrackHasNotes) {
    ASSERT_TRUE(PutStyleTrack(Track({Event(0, 0xB0, 7, 90), Event(5, 0xC0, 1)}), 3, 0, 0, 1));
    ASSERT_TRUE(PutStyleTrack(Track({Event(0, 0xB0, 7, 90), Note(5, 60)}), 3, 0, 0, 2));
    ASSERT_TRUE(PutImpTrack(Track({Note(5, 60, 0, 0x95)}), 2, 0, 1, 3));
    ASSERT_TRUE(PutTmpTrack(Track({Event(0, 0x80, 60)}), 2, 0, 0, 3));
    ASSERT_TRUE(PutSongTrack(Track({Note(5, 60)}), 2, 3));
    EventList stranger = Track({Note(0, 60)});
    struct Case {
        const char* what;
        const EventList* events;
        int part, track;
        bool notes;
    };
    // The buffer is told by which list is passed, not by its contents: the song list and the
    // stranger both hold a note and still answer false. Slot 13 of the import buffer is chord
    // group 1, track 3 with ten tracks to a group, and its note has status 0x95, so the channel
    // bits must be ignored.
    const Case cases[] = {
        {"controllers and a program only", &StyleEvents, 0, 1, false},
        {"a note after a controller", &StyleEvents, 0, 2, true},
        {"an empty track", &StyleEvents, 0, 3, false},
        {"import track by combined index", &ImpEvents, 0, 13, true},
        {"a note-off is no note", &TmpEvents, 0, 3, false},
        {"the song buffer is not asked", &SongEvents, 0, 3, false},
        {"a list of no buffer", &stranger, 0, 0, false},
        {"a part outside the table", &TmpEvents, 9, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackHasNotes(*c.events, static_cast<std::uint8_t>(c.part), static_cast<std::uint8_t>(c.track)), c.notes)
            << c.what;
}

struct Meta {
    std::int32_t Time = 0;
    std::string Text;
};

// Builds tag, type byte 3, length and name. The length is a MIDI variable-length number of one or
// two bytes, enough for 16383 characters: 200 becomes 0x81 0x48, that is 1 * 128 + 72.
std::string NameRecord(int tag, const std::string& name) {
    std::string text;
    text += static_cast<char>(tag);
    text += '\x03';
    if (name.size() > 127) text += static_cast<char>(0x80 | (name.size() >> 7));
    text += static_cast<char>(name.size() & 0x7F);
    return text + name;
}

TEST_F(TrackQueries, TrackNamesComeFromTaggedRecordsAtTimeZero) {
    // The only record for entry 5 is too short to carry a name, so this text disappears only if
    // the reader clears the table first.
    MidiTrackNames[5] = "stale";
    const std::string longName(200, 'x');
    std::string cut = NameRecord(131, "Piano");
    cut.pop_back();   // its length says 5, four bytes follow
    // A tag of 128 + n names entry n, so 129 fills entry 1 and 254 entry 126, while 0xFF is no
    // tag. A late, cut or two-byte record is skipped and reading goes on, as the long name after
    // them shows. The empty text ends the list, which leaves entry 6 blank.
    const std::vector<Meta> list = {
        {0, NameRecord(128, "Conductor")},   // the file's first track is never taken
        {0, NameRecord(129, "Bass")},
        {0, NameRecord(0xFF, "Untagged")},
        {0, NameRecord(130, "Drums")},
        {96, NameRecord(132, "Late")},
        {0, NameRecord(128 + 70, "Far")},
        {0, NameRecord(254, "Last tagged")},
        {0, cut},
        {0, std::string("\x85\x03", 2)},
        {0, NameRecord(128 + 64, longName)},
        {0, ""},
        {0, NameRecord(134, "After the end")},
    };
    ReadMidiTrackNames(list);
    for (std::size_t i = 0; i < MidiTrackNames.size(); ++i) {
        const std::string want = i == 1    ? "Bass"
                                 : i == 2   ? "Drums"
                                 : i == 64  ? longName
                                 : i == 70  ? "Far"
                                 : i == 126 ? "Last tagged"
                                            : "";
        EXPECT_EQ(MidiTrackNames[i], want) << i;
    }
}

TEST_F(TrackQueries, ScaleTrackTimingRoundsHalfToEven) {
    TmpHeaders(0, 2).LengthTicks = 768;
    TmpHeaders(0, 2).LengthBars = 1;
    ASSERT_TRUE(PutTmpTrack(Track({Event(3, 0xB0, 7, 1), Note(5, 60, 1), Note(7, 62, 10000)}), 4, 0, 0, 2));
    // Halving gives 1.5 and 2.5, which both become 2, and 3.5, which becomes 4. The length 0.5
    // becomes 0.
    ScaleTrackTiming(TmpEvents, 0, 2, 0.5f);
    EventList t = TrackEvents(TmpData, 0, 2);
    EXPECT_EQ(t[0].Time, 2);
    EXPECT_EQ(t[1].Time, 2);
    EXPECT_EQ(NoteLength(t[1]), 0);
    EXPECT_EQ(t[2].Time, 4);
    EXPECT_EQ(NoteLength(t[2]), 5000);
    EXPECT_TRUE(IsEndMarker(t[3]));
    EXPECT_EQ(TmpHeaders(0, 2).LengthTicks, 384);
    EXPECT_EQ(TmpHeaders(0, 2).LengthBars, 0);

    // Scaling starts from the rounded values, so the last note moves from 4 to 16 and not to 14.
    // Its length of 20000 no longer fits the low half and is stored as 1 * 16384 + 3616.
    ScaleTrackTiming(TmpEvents, 0, 2, 4.0f);
    t = TrackEvents(TmpData, 0, 2);
    EXPECT_EQ(t[2].Time, 16);
    EXPECT_EQ(NoteLength(t[2]), 20000);
    EXPECT_EQ(t[2].LengthHigh, 1);
    EXPECT_EQ(t[2].LengthLow, 3616);
    EXPECT_TRUE(IsEndMarker(t[3]));
    EXPECT_TRUE(LayoutHolds(TmpData));
}

TEST_F(TrackQueries, ScaleTrackTimingStopsAtAValueItCannotHold) {
    // Doubling 0x50000000 gives 2684354560, beyond the 2147483647 a signed 32-bit time can hold.
    // The first note is scaled, and from the second on both time and length stay as they were.
    ASSERT_TRUE(PutStyleTrack(Track({Note(10, 60, 10), Note(0x50000000, 61, 10), Note(0x50000001, 62, 10)}), 4, 1, 0, 0));
    StyleHeaders(1, 0).LengthTicks = 768;
    ScaleTrackTiming(StyleEvents, 1, 0, 2.0f);
    const EventList t = TrackEvents(StyleData, 1, 0);
    EXPECT_EQ(t[0].Time, 20);
    EXPECT_EQ(NoteLength(t[0]), 20);
    EXPECT_EQ(t[1].Time, 0x50000000);
    EXPECT_EQ(NoteLength(t[1]), 10);
    EXPECT_EQ(t[2].Time, 0x50000001);
    // The header's length is still doubled although the events were scaled only in part.
    EXPECT_EQ(StyleHeaders(1, 0).LengthTicks, 1536);

    // A factor that is zero, negative, not a number or infinite must leave events and header
    // alone, so the values of the first scaling remain.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        ScaleTrackTiming(StyleEvents, 1, 0, bad);
        EXPECT_EQ(TrackEvents(StyleData, 1, 0)[0].Time, 20) << bad;
        EXPECT_EQ(StyleHeaders(1, 0).LengthTicks, 1536) << bad;
    }
    ASSERT_TRUE(PutSongTrack(Track({Note(10, 60)}), 2, 0));
    ScaleTrackTiming(SongEvents, 0, 0, 2.0f);
    EXPECT_EQ(TrackEvents(SongData, 0, 0)[0].Time, 10);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace testing_model;

// Tracks that lie, or reach, beyond the first 32,767 events of the buffer.
TEST(TrackQueriesWide, IndexesAndWalksBeyondSixteenBits) {
    ResetAll();
    // With its marker this track takes 40001 events, which pushes the next track's first event
    // past what a signed 16-bit index can reach.
    EventList filler(40000, Event(0, 0xB0, 1, 1));
    filler.push_back(Marker());
    ASSERT_TRUE(PutStyleTrack(filler, 40001, 0, 0, 0));
    EventList late = filler;
    // The blank event only makes room at index 40000 and is overwritten by the program change
    // below. The note lands at 40001 and the marker stays last.
    late.insert(late.end() - 1, {MidiEvent{}, Note(5, 60)});
    late[40000] = Event(1, 0xC0, 9, 1);
    ASSERT_TRUE(PutStyleTrack(late, static_cast<std::int32_t>(late.size()), 0, 0, 1));
    const std::int32_t first = StyleHeaders(0, 1).FirstEvent;
    ASSERT_GT(first, 32767);
    EXPECT_EQ(FindTrackEvent(0, 1, 0xC0), first + 40000);
    EXPECT_EQ(FindTrackEvent(0, 1, 0x90), first + 40001);
    EXPECT_EQ(GetTrackProgramChange(0, 0, 1), 9 + 128);
    EXPECT_TRUE(TrackHasNotes(StyleEvents, 0, 1));
    EXPECT_FALSE(TrackHasNotes(StyleEvents, 0, 0));
}

}  // namespace
}  // namespace qv
