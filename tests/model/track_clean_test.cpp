/*
 * Checks the steps that tidy a track and measure it: classifying events, sorting a run by time,
 * dropping superfluous events and finding where a part ends. CleanTrackNotes and GetTrackEndTime
 * take one of the global event lists and must find the header table that belongs to it, so the
 * tests fill a buffer with a Put function first and pass the same list afterwards. Cleaning
 * shortens a track in the middle of a shared array, which is why LayoutHolds is checked after it.
 * ResetAll brings the buffers and model settings back between tests, and between the cases of the
 * cleaning table.
 */
#include "model/track_clean.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

class TrackClean : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
};

// Below 0xF0 a status byte loses its channel: 0x93 >> 4 is 9 and 0xEF >> 4 is 14. From 0xF0 on,
// and for a data byte such as 0x40, the value comes back whole.
TEST(EventType, ChannelMessagesByKindOthersAsThemselves) {
    struct Case { std::uint8_t status, type; };
    for (const Case& c : {Case{0x93, 9}, Case{0xB0, 11}, Case{0xEF, 14}, Case{0x80, 8}, Case{0xF1, 0xF1},
                          Case{0x40, 0x40}, Case{0xF0, 0xF0}, Case{0xFE, 0xFE}}) {
        EXPECT_EQ(GetEventType(c.status), c.type) << static_cast<int>(c.status);
    }
}

// The rows sit on the edges of the set: 85 belongs to it and 86 does not, and 57 and 59 are holes
// between 56, 58 and 60. Kit 40 takes note 39 out but leaves 54 in.
TEST(PercussionNotes, TheGeneralMidiSetWithTheBrushKitException) {
    struct Case { std::uint8_t note, kit; bool percussion; };
    for (const Case& c : {Case{39, 0, true}, Case{39, 40, false}, Case{54, 40, true}, Case{59, 0, false},
                          Case{85, 0, true}, Case{86, 0, false}, Case{60, 0, true}, Case{56, 0, true},
                          Case{58, 0, true}, Case{57, 0, false}, Case{38, 0, false}}) {
        EXPECT_EQ(IsPercussionNote(c.note, c.kit), c.percussion) << int{c.note} << " kit " << int{c.kit};
    }
}

TEST(SortByTime, StableAndInPlace) {
    // Data1 names the event.
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::uint8_t>> in;
        std::vector<std::uint8_t> out;
    };
    const Case cases[] = {
        {"equal times keep their order", {{5, 'A'}, {0, 'B'}, {5, 'C'}, {0, 'D'}}, {'B', 'D', 'A', 'C'}},
        {"appended program change", {{0, 'P'}, {10, 'x'}, {20, 'y'}, {0, 'Q'}}, {'P', 'Q', 'x', 'y'}},
        {"one event", {{7, 'A'}}, {'A'}},
        {"marker stays last", {{kEndMarkerTime, 'M'}}, {'M'}},
        {"already sorted", {{1, 'a'}, {2, 'b'}, {2, 'c'}}, {'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outer events carry times below those of the run. Were the run taken one event too
        // long, 'w' with its time of -5 would move forward and the check of the last event would
        // fail.
        EventList list = {Event(-1, 0x90, 'z')};   // one event before the run, left alone
        for (const auto& [time, name] : c.in) list.push_back(Event(time, 0xC0, name));
        list.push_back(Event(-5, 0x90, 'w'));       // and one after it
        SortEventsByTime(list, 1, static_cast<std::int32_t>(c.in.size()));
        ASSERT_EQ(list.size(), c.in.size() + 2);
        EXPECT_EQ(list.front().Data1, 'z');
        EXPECT_EQ(list.back().Data1, 'w');
        for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(list[i + 1].Data1, c.out[i]) << i;
    }
    // Track closes the list with an end marker, so the run has three events. The marker's time is
    // later than both notes, which keeps it last through the sort.
    EventList track = Track({Note(50, 1), Note(10, 2)});
    SortEventsByTime(track, 0, 3);
    EXPECT_EQ(track[0].Data1, 2);
    EXPECT_TRUE(IsEndMarker(track[2]));
    SortEventsByTime(track, 2, 100);   // a run past the end is cut there
    EXPECT_TRUE(IsEndMarker(track[2]));
}

TEST(SortByTime, LongRunsInTheOrderOfAStableSort) {
    // Long runs take another way than short ones: the same order, equal times included.
    struct Case {
        const char* what;
        std::size_t length;
        std::int32_t times;   // times drawn from -times/2 .. times/2
    };
    const Case cases[] = {
        {"just above the short runs", 257, 40},
        {"many equal times", 5000, 7},
        {"negative and wide times", 3000, 2000000000},
        {"longer than the emptied buffer", 70000, 1 << 20},
    };
    // The fixed seed and the wrap-around of unsigned arithmetic give the same times on each run,
    // so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList list(c.length + 2);
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Moves the draw to both sides of zero: with times at 7 the remainders 0 to 6 become
            // -3 to 3, so 5000 events share seven times and ties are plentiful.
            list[i].Time = static_cast<std::int32_t>(static_cast<std::int64_t>(next() % static_cast<std::uint32_t>(c.times)) - c.times / 2);
            // The original index is spread over three fields so that events with equal times can
            // be told apart afterwards. Index 70000 becomes Data1 112, Data2 17 and LengthLow 1,
            // as 65536 + 17 * 256 + 112 is 70000.
            list[i].Data1 = static_cast<std::uint8_t>(i);
            list[i].Data2 = static_cast<std::uint8_t>(i >> 8);
            list[i].LengthLow = static_cast<std::int16_t>(i >> 16);
        }
        // This index is the last one inside the sorted run, so the marker takes part in the sort
        // and has to come out behind the other events.
        list[list.size() - 2].Time = kEndMarkerTime;
        EventList expected = list;
        // The reference sorts the same range, leaving out the first and the last event, so these
        // two must also be unchanged in the result.
        std::stable_sort(expected.begin() + 1, expected.end() - 1,
                         [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
        SortEventsByTime(list, 1, static_cast<std::int32_t>(c.length));
        for (std::size_t i = 0; i < list.size(); ++i) {
            ASSERT_EQ(list[i].Time, expected[i].Time) << i;
            ASSERT_EQ(list[i].Data1, expected[i].Data1) << i;
            ASSERT_EQ(list[i].Data2, expected[i].Data2) << i;
            ASSERT_EQ(list[i].LengthLow, expected[i].LengthLow) << i;
        }
    }
}

// What a surviving event is compared by. The length is checked for status 0x90 alone; the zeros
// given for other events are placeholders.
struct Kept {
    std::int32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::int32_t length;
};

TEST_F(TrackClean, DropsOffsRepeatsAndZeroLengthNotes) {
    struct Case {
        const char* what;
        std::vector<MidiEvent> in;
        bool fix;
        std::vector<Kept> out;   // without the marker
    };
    // A note is a repeat when the same key started up to 6 ticks earlier: 106 - 100 is 6 and goes,
    // 107 - 100 is 7 and stays. Channels are not compared. The look-back also meets notes that
    // were dropped themselves: without the fix the zero-length note at 100 goes, yet the note at
    // 103 still counts as its repeat, so nothing is left.
    const Case cases[] = {
        {"repeat 3 ticks later", {Note(100, 60, 96), Note(103, 60, 96)}, true, {{100, 0x90, 60, 96}}},
        {"repeat keeps the first note's length", {Note(100, 60, 20), Note(103, 60, 200)}, true,
         {{100, 0x90, 60, 20}}},
        {"6 ticks is a repeat", {Note(100, 60), Note(106, 60)}, true, {{100, 0x90, 60, 96}}},
        {"7 ticks is not", {Note(100, 60), Note(107, 60)}, true, {{100, 0x90, 60, 96}, {107, 0x90, 60, 96}}},
        {"search passes other keys", {Note(100, 60), Note(102, 62), Note(104, 60)}, true,
         {{100, 0x90, 60, 96}, {102, 0x90, 62, 96}}},
        {"a chain of repeats", {Note(100, 60), Note(103, 60), Note(105, 60)}, true, {{100, 0x90, 60, 96}}},
        {"other channel counts as the same key", {Note(100, 60), Note(101, 60, 96, 0x95)}, true,
         {{100, 0x90, 60, 96}}},
        {"zero length with the fix", {Note(100, 60, 0)}, true, {{100, 0x90, 60, 8}}},
        {"zero length without the fix", {Note(100, 60, 0)}, false, {}},
        {"dropped note still stands in the buffer", {Note(100, 60, 0), Note(103, 60, 50)}, false, {}},
        {"offs and all-notes-off go, the rest stays in order",
         {Event(0, 0xC0, 5), Note(0, 60, 48), Event(48, 0x80, 60), Event(50, 0xB0, 7, 100), Event(60, 0xB0, 123),
          Event(70, 0xE0, 0, 64)},
         true,
         {{0, 0xC0, 5, 0}, {0, 0x90, 60, 48}, {50, 0xB0, 7, 0}, {70, 0xE0, 0, 0}}},
        {"long note keeps both words", {Note(0, 60, 20000)}, true, {{0, 0x90, 60, 20000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        // Three slots, with the track under test in the middle. Slot 2 has to follow when events
        // are dropped before it, and the end of the loop looks for its marker at the new place.
        TmpHeaders.Dim(0, 2);
        ClearTmpData();
        // The count is one more than the events listed, for the marker that Track adds.
        ASSERT_TRUE(PutTmpTrack(Track(c.in), static_cast<std::int32_t>(c.in.size() + 1), 0, 0, 1));
        EXPECT_TRUE(CleanTrackNotes(TmpEvents, 0, 1, c.fix ? kTrue : kFalse));
        const EventList result = TrackEvents(TmpData, 0, 1);
        ASSERT_EQ(result.size(), c.out.size() + 1);
        for (std::size_t i = 0; i < c.out.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(result[i].Time, c.out[i].time);
            EXPECT_EQ(result[i].Status, c.out[i].status);
            EXPECT_EQ(result[i].Data1, c.out[i].data1);
            if (c.out[i].status == 0x90) {
                EXPECT_EQ(NoteLength(result[i]), c.out[i].length);
            }
        }
        EXPECT_TRUE(IsEndMarker(result.back()));
        EXPECT_TRUE(LayoutHolds(TmpData));
        EXPECT_TRUE(IsEndMarker(TrackEvents(TmpData, 0, 2)[0]));
    }
}

TEST_F(TrackClean, EmptyTrackOrForeignListIsLeftAlone) {
    const EventList before = StyleEvents;
    EXPECT_FALSE(CleanTrackNotes(StyleEvents, 3, 4, kTrue));
    EventList foreign = Track({Event(0, 0x80, 60)});
    // A list that is none of the buffers has no header table to say where its tracks lie, so its
    // note-off stays and the size is still 2.
    EXPECT_FALSE(CleanTrackNotes(foreign, 0, 0, kTrue));
    EXPECT_EQ(foreign.size(), 2u);
    EXPECT_FALSE(CleanTrackNotes(StyleData, 97, 0, kTrue));   // no such part
    EXPECT_EQ(StyleEvents.size(), before.size());
    EXPECT_TRUE(LayoutHolds(StyleData));
}

TEST_F(TrackClean, SongTrackIgnoresThePart) {
    ASSERT_TRUE(PutSongTrack(Track({Note(0, 60), Event(5, 0x80, 60)}), 3, 12));
    // Song tracks have no parts, so 200 does no harm here. The count of 2 below is the note and
    // the marker.
    EXPECT_TRUE(CleanTrackNotes(SongEvents, 200, 12, kTrue));
    EXPECT_EQ(SongHeaders(12).EventCount, 2);
    EXPECT_TRUE(LayoutHolds(SongData));
}

TEST_F(TrackClean, ALongTrackPastSixteenBitCounts) {
    std::vector<MidiEvent> notes;
    // 80000 events and a marker go in, and without the note-offs 40001 remain. A key comes back
    // after 100 notes, or 1000 ticks, so the repeat rule takes none of them. The last note, number
    // 39999, starts at 399990.
    for (std::int32_t i = 0; i < 40000; ++i) {
        notes.push_back(Note(i * 10, static_cast<std::uint8_t>(i % 100)));
        notes.push_back(Event(i * 10 + 5, 0x80, static_cast<std::uint8_t>(i % 100)));
    }
    ASSERT_TRUE(PutStyleTrack(Track(notes), static_cast<std::int32_t>(notes.size() + 1), 1, 0, 0));
    ASSERT_TRUE(CleanTrackNotes(StyleEvents, 1, 0, kTrue));
    EXPECT_EQ(StyleHeaders(1, 0).EventCount, 40001);
    EXPECT_EQ(TrackEvents(StyleData, 1, 0)[39999].Time, 399990);
    EXPECT_TRUE(LayoutHolds(StyleData));
}

TEST_F(TrackClean, EndTimeOfAPart) {
    ASSERT_TRUE(PutStyleTrack(Track({Note(0, 36), Note(700, 38, 60)}), 3, 2, 0, 0));
    ASSERT_TRUE(PutStyleTrack(Track({Note(0, 40), Event(900, 0xB0, 7, 1)}), 3, 2, 0, 1));
    // A note counts up to its end, 700 + 60 = 760 in slot 0, other events with their own time, so
    // the controller at 900 in slot 1 ends the part. With true as the last argument lengths are
    // left out and slot 0 ends at 700.
    EXPECT_EQ(GetTrackEndTime(StyleEvents, 2), 900);
    EXPECT_EQ(GetTrackEndTime(StyleEvents, 2, 0, 0), 760);
    EXPECT_EQ(GetTrackEndTime(StyleEvents, 2, 0, 0, true), 700);
    EXPECT_EQ(GetTrackEndTime(StyleEvents, 3), 0);
    // The first track is examined even beyond the track count.
    ASSERT_TRUE(PutStyleTrack(Track({Note(2000, 40)}), 2, 2, 2, 4));   // slot 14
    // Two chord groups of five tracks are slots 0 to 9, so a search from slot 0 does not reach
    // slot 14. Starting at 14 gives 2000 + 96 = 2096.
    ChordGroups = 2;
    EXPECT_EQ(GetTrackEndTime(StyleEvents, 2), 900);
    EXPECT_EQ(GetTrackEndTime(StyleEvents, 2, 14), 2096);
    EventList foreign = Track({Note(0, 60)});
    EXPECT_EQ(GetTrackEndTime(foreign, 0), 0);
}

TEST_F(TrackClean, EndTimeCountsTheHighWordByModelAndBuffer) {
    // The length is split at 16384: 20000 is 16384 + 3616. Where the high word is ignored, as for
    // models 0 and 5 in the style buffer, the end is 100 + 3616 = 3716; otherwise it is 100 +
    // 20000 = 20100. The song buffer counts the high word even for model 5.
    const EventList list = Track({Note(100, 60, 20000)});
    ASSERT_TRUE(PutStyleTrack(list, 2, 0, 0, 0));
    ASSERT_TRUE(PutSongTrack(list, 2, 30));
    struct Case { std::uint8_t model; const EventList* events; std::int32_t end; };
    for (const Case& c : {Case{5, &StyleEvents, 3716}, Case{0, &StyleEvents, 3716}, Case{6, &StyleEvents, 20100},
                          Case{5, &SongEvents, 20100}}) {
        SCOPED_TRACE(::testing::Message() << int{c.model});
        DestinationModel = c.model;
        EXPECT_EQ(GetTrackEndTime(*c.events, 0), c.end);
    }
}

TEST_F(TrackClean, EndTimeOfTheImportBufferFollowsItsStride) {
    // Three chord groups of four tracks: group 2's last track lies in slot 23.
    ImpChordGroups = 3;
    ImpTracksPerChord = 4;
    ASSERT_TRUE(PutImpTrack(Track({Note(500, 60, 10)}), 2, 0, 2, 3));
    ASSERT_TRUE(PutImpTrack(Track({Note(300, 60, 10)}), 2, 0, 0, 1));
    EXPECT_EQ(GetTrackEndTime(ImpEvents, 0), 510);
    EXPECT_EQ(GetTrackEndTime(ImpEvents, 0, 0, 11), 310);
}

}  // namespace
}  // namespace qv
