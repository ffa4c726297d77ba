/*
 * Checks the functions that trim, repeat, shift, clip and copy whole style parts, and the repeat
 * of single tracks in the style, work and song buffers. Tracks go in through Put or the buffers'
 * own put functions; after the call the events are compared as plain Ev values, and the headers
 * and the block layout are checked as well. The expected bar counts of untouched tracks rest on
 * ResetStyle, which gives the headers their one-bar defaults. The separate tests at the end cover
 * very long tracks, refused puts and a zero bar length, and prepare the buffers themselves. Unless
 * a time signature says otherwise, a bar here is 768 ticks.
 */
#include "model/part_reshape.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/track_clean.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

// A clean start whose style headers hold the defaults of a fresh track (one bar).
void ResetStyle() {
    ResetAll();
    TrackTypeDefaults = {0, 1, 3, 4, 4};
    // Parts 0 to 11 count as destination parts; the clipping test relies on part 12 being just
    // outside.
    DestinationPartCount = 12;
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
}

class PartReshape : public ::testing::Test {
protected:
    void SetUp() override { ResetStyle(); }
};

// A program change has no length, so the low length word holds the bank LSB, while Data2 holds the
// bank MSB. In an Ev the LSB therefore shows up as the length.
MidiEvent Program(std::int32_t time, std::uint8_t program, std::uint8_t msb = 0, std::int16_t lsb = 0) {
    MidiEvent e = Event(time, 0xC0, program, msb);
    e.LengthLow = lsb;
    return e;
}

void Put(int part, int slot, std::vector<MidiEvent> events) {
    EventList list = Track(std::move(events));
    // The count passed to PutTrack includes the marker that Track has added. A failed ASSERT
    // leaves only this helper, not the test.
    ASSERT_TRUE(PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, slot));
}

// The events of a style track before its marker.
EventList Body(int part, int slot) {
    EventList events = TrackEvents(StyleData, part, slot);
    // Cannot hit an empty list as long as the layout rule holds, since even an empty track has its
    // marker.
    events.pop_back();
    return events;
}

// A comparable and printable form of an event. It merges the two length words into one number, so
// a wrong high word shows up as a wrong length.
struct Ev {
    std::int32_t time;
    std::uint8_t status, data1, data2;
    std::int32_t length;
    bool operator==(const Ev&) const = default;
};
// The int casts keep the byte fields from being printed as characters, and the stream goes back to
// decimal after the status.
std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.time << ", 0x" << std::hex << int(e.status) << std::dec << ", " << int(e.data1) << ", "
              << int(e.data2) << ", " << e.length << "}";
}
std::vector<Ev> Simple(const EventList& events) {
    std::vector<Ev> out;
    for (const MidiEvent& e : events) out.push_back({e.Time, e.Status, e.Data1, e.Data2, NoteLength(e)});
    return out;
}

TEST_F(PartReshape, TrimStartCarriesProgramAndControllersToTheNewStart) {
    // Going from 4 bars to 2 cuts 2 * 768 = 1536 ticks off the front. Only the note at 1600
    // survives, at 1600 - 1536 = 64. Of the two volume values the later one, 80, is carried over.
    // The carried controllers come out with status 0xB0 although they went in as 0xB3; the note
    // keeps its 0x93.
    Put(2, 6, {Program(0, 5, 1), Event(0, 0xB3, 7, 100), Note(0, 60, 96, 0x93), Event(700, 0xB3, 7, 80),
               Event(800, 0xB3, 91, 30), Note(1600, 62, 20000, 0x93)});
    Put(3, 6, {Note(0, 40)});
    const EventList otherPart = TrackEvents(StyleData, 3, 6);

    EXPECT_TRUE(TrimPartStart(2, 4, 2));

    // Program 5 with bank MSB 1, the latest volume and reverb, then the kept note moved to
    // the front with its whole length.
    const std::vector<Ev> want = {{0, 0xC0, 5, 1, 0},
                                  {0, 0xB0, 7, 80, 0},
                                  {0, 0xB0, 91, 30, 0},
                                  {64, 0x93, 62, 100, 20000}};
    EXPECT_EQ(Simple(Body(2, 6)), want);
    // The new length goes into all 15 tracks of the part, including the empty ones.
    for (int slot = 0; slot < 15; ++slot) {
        EXPECT_EQ(StyleHeaders(2, slot).LengthBars, 2) << slot;
        EXPECT_EQ(StyleHeaders(2, slot).LengthTicks, 1536) << slot;
    }
    EXPECT_EQ(StyleHeaders(3, 6).LengthBars, 1);
    EXPECT_EQ(Simple(TrackEvents(StyleData, 3, 6)), Simple(otherPart));
    EXPECT_TRUE(LayoutHolds(StyleData));
}

TEST_F(PartReshape, TrimStartCases) {
    struct Case {
        const char* what;
        std::uint8_t oldBars, newBars;
        std::vector<MidiEvent> track;
        std::vector<Ev> want;
    };
    // The cut lies at the dropped bars times 768. With equal lengths it is at 0, so the program at
    // 0 is both carried state and kept event and appears twice. From 3 bars to 1 it is at 1536,
    // and the note at 1600 moves to 64. When the new length is the larger one, nothing moves.
    const Case cases[] = {
        {"same length keeps everything, the first program written once more at 0",
         2, 2,
         {Program(0, 7), Note(10, 60, 50), Event(900, 0xB0, 10, 64)},
         {{0, 0xC0, 7, 0, 0}, {0, 0xC0, 7, 0, 0}, {10, 0x90, 60, 100, 50}, {900, 0xB0, 10, 64, 0}}},
        {"bank LSB travels in the low length word",
         3, 1,
         {Program(0, 9, 2, 3), Note(1600, 60, 10)},
         {{0, 0xC0, 9, 2, 3}, {64, 0x90, 60, 100, 10}}},
        {"everything before the cut: only the state remains",
         2, 1,
         {Event(0, 0xB0, 10, 20), Note(100, 60, 10)},
         {{0, 0xB0, 10, 20, 0}}},
        {"longer than before: events stay",
         1, 3,
         {Note(0, 60, 10), Note(700, 62, 10)},
         {{0, 0x90, 60, 100, 10}, {700, 0x90, 62, 100, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStyle();
        Put(1, 3, c.track);
        // The fourth argument limits the trim to one slot; without it, as in the test above, the
        // whole part is trimmed.
        EXPECT_TRUE(TrimPartStart(1, c.oldBars, c.newBars, 3));
        EXPECT_EQ(Simple(Body(1, 3)), c.want);
        EXPECT_EQ(StyleHeaders(1, 3).LengthBars, c.newBars);
        EXPECT_EQ(StyleHeaders(1, 3).LengthTicks, c.newBars * 768);
        EXPECT_EQ(StyleHeaders(1, 4).LengthBars, 1) << "only the given track";
        EXPECT_TRUE(LayoutHolds(StyleData));
    }
}

TEST_F(PartReshape, TrimEndCutsEventsAndNotesAtTheNewEnd) {
    struct Case {
        const char* what;
        std::vector<MidiEvent> track;
        std::vector<Ev> want;
    };
    // The new end is 1 * 768. An event at 767 stays and one at 768 goes; a note at 700 keeps 68 of
    // its 200 ticks. The overlap repair runs as well, so a note reaching its own key at 100 ends
    // at 98, and one repeated after 2 ticks takes over the later end, 2 + 30 = 32.
    const Case cases[] = {
        {"a note running past the end is shortened", {Note(700, 60, 200)}, {{700, 0x90, 60, 100, 68}}},
        {"events at or after the end go",
         {Note(0, 60, 10), Event(767, 0xB0, 7, 1), Event(768, 0xB0, 7, 2), Note(800, 62, 10)},
         {{0, 0x90, 60, 100, 10}, {767, 0xB0, 7, 1, 0}}},
        {"overlapping notes of one key are repaired",
         {Note(0, 60, 200), Note(100, 60, 50)},
         {{0, 0x90, 60, 100, 98}, {100, 0x90, 60, 100, 50}}},
        {"a long note is cut by its whole length", {Note(0, 60, 40000)}, {{0, 0x90, 60, 100, 768}}},
        {"a note that hits its own key 2 ticks later takes it over",
         {Note(0, 60, 50), Note(2, 60, 30)},
         {{0, 0x90, 60, 100, 32}, {2, 0xFE, 60, 100, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStyle();
        Put(0, 7, c.track);
        EXPECT_TRUE(TrimPartEnd(0, 4, 1));
        EXPECT_EQ(Simple(Body(0, 7)), c.want);
        const EventList all = TrackEvents(StyleData, 0, 7);
        // Put hands over a marker with zero data bytes, so the slot number must have been filled
        // in when the track was stored.
        EXPECT_EQ(all.back().Data2, 7) << "marker carries the slot";
        EXPECT_EQ(StyleHeaders(0, 0).LengthTicks, 768);
        EXPECT_TRUE(LayoutHolds(StyleData));
    }
}

TEST_F(PartReshape, RepeatToLengthRepeatsUpToTheLastNoteAndCuts) {
    // The controller at 1000 comes after the last note and so is in none of the results, not even
    // in the first period. The note of 20000 ticks is far longer than the period and must keep
    // both length words in each copy.
    const std::vector<MidiEvent> pattern = {Event(0, 0xB0, 7, 90), Note(0, 60, 20000), Note(768, 62, 10),
                                            Event(1000, 0xB0, 10, 1)};
    struct Case {
        std::uint8_t newBars;
        std::vector<std::int32_t> times;
    };
    // The period is 2 bars, 1536 ticks. For 3 bars the copy starts at 1536 and its second note, at
    // 1536 + 768 = 2304, falls on the new end and is cut; for 4 bars the end is 3072 and it stays.
    // For 1 bar the pattern itself loses the note at 768.
    const Case cases[] = {
        {3, {0, 0, 768, 1536, 1536}},
        {4, {0, 0, 768, 1536, 1536, 2304}},
        {1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "to " << int(c.newBars) << " bars");
        ResetStyle();
        Put(5, 2, pattern);
        Put(5, 3, {Event(0, 0xB0, 7, 90)});
        StyleHeaders(5, 4).LengthBars = 7;   // an empty track keeps its length
        EXPECT_TRUE(RepeatPartToLength(5, 2, c.newBars));
        std::vector<std::int32_t> times;
        for (const MidiEvent& e : Body(5, 2)) {
            times.push_back(e.Time);
            if (GetEventType(e.Status) == 9 && e.Data1 == 60) {
                EXPECT_EQ(NoteLength(e), 20000);
            }
        }
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(StyleHeaders(5, 2).LengthBars, c.newBars);
        EXPECT_EQ(StyleHeaders(5, 2).LengthTicks, c.newBars * 768);
        EXPECT_EQ(TrackEvents(StyleData, 5, 3).size(), 1u) << "no note: comes out empty";
        EXPECT_EQ(StyleHeaders(5, 4).LengthBars, 7);
        EXPECT_TRUE(LayoutHolds(StyleData));
    }
}

TEST_F(PartReshape, RepeatOfAZeroLengthChangesNothing) {
    Put(1, 0, {Note(0, 36)});
    const EventList before = TrackEvents(StyleData, 1, 0);
    // First the old length is zero, then the new one. Both count as success with nothing to do, so
    // the header keeps its one bar too.
    EXPECT_TRUE(RepeatPartToLength(1, 0, 4));
    EXPECT_TRUE(RepeatPartToLength(1, 2, 0));
    EXPECT_EQ(Simple(TrackEvents(StyleData, 1, 0)), Simple(before));
    EXPECT_EQ(StyleHeaders(1, 0).LengthBars, 1);
}

TEST_F(PartReshape, RepeatTrackToLengthInEachBuffer) {
    SourceModel = 3;
    DestinationModel = 30;
    SourceTimeSignature = TimeSignature{3, 2, 4};   // 576 ticks a bar in the work buffer
    TmpHeaders.Dim(2, 24);
    ClearTmpData();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60, 20000), Note(500, 62)}), 3, 1, 0, 0));
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 64)}), 2, 1, 0, 1));
    ASSERT_TRUE(PutSongTrack(Track({Note(10, 40)}), 2, 5));
    Put(0, 1, {Note(5, 50)});

    // Work track, 3 bars to 16: six copies a period of 3 * 576 apart.
    EXPECT_EQ(RepeatTrackToLength(TmpEvents, 1, 0, 3, 16), 6 * 1728);
    const EventList work = TrackEvents(TmpData, 1, 0);
    // Six copies of two notes and a single marker at the end.
    ASSERT_EQ(work.size(), 13u);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(work[static_cast<std::size_t>(2 * j)].Time, j * 1728);
        EXPECT_EQ(NoteLength(work[static_cast<std::size_t>(2 * j)]), 20000);
        EXPECT_EQ(work[static_cast<std::size_t>(2 * j + 1)].Time, j * 1728 + 500);
    }
    EXPECT_EQ(work.back().Data2, 0);
    EXPECT_EQ(TmpHeaders(1, 0).LengthBars, 16);
    // The header counts 768 ticks a bar, although the copies were spaced by the 576 of the source
    // signature.
    EXPECT_EQ(TmpHeaders(1, 0).LengthTicks, 16 * 768);
    EXPECT_EQ(TrackEvents(TmpData, 1, 1).size(), 2u) << "the neighbour track stays";

    // Same models: the destination's signature counts.
    SourceModel = DestinationModel;
    DestinationTimeSignature = TimeSignature{2, 1, 4};
    // This signature gives 384 ticks a bar, so one bar to three makes three copies.
    EXPECT_EQ(RepeatTrackToLength(TmpEvents, 1, 1, 1, 3), 3 * 384);

    // Song buffer: the part is not consulted; style buffer: BarTicks.
    EXPECT_EQ(RepeatTrackToLength(SongEvents, 9, 5, 2, 3), 4 * 768);
    EXPECT_EQ(TrackEvents(SongData, 0, 5).size(), 3u);
    EXPECT_EQ(RepeatTrackToLength(StyleEvents, 0, 1, 1, 2), 2 * 768);
    EXPECT_EQ(TrackEvents(StyleData, 0, 1)[1].Time, 773);

    // Empty track, zero lengths, a list of no buffer.
    EXPECT_EQ(RepeatTrackToLength(StyleEvents, 0, 2, 1, 4), 4 * 768);
    EXPECT_EQ(StyleHeaders(0, 2).LengthBars, 1);
    EXPECT_EQ(RepeatTrackToLength(StyleEvents, 0, 1, 0, 4), 0);
    EXPECT_EQ(RepeatTrackToLength(StyleEvents, 0, 1, 1, 0), 0);
    // The list is no buffer's own event array, so there is no track to look up and the answer is
    // 0.
    EventList stranger = Track({Note(0, 60)});
    EXPECT_EQ(RepeatTrackToLength(stranger, 0, 0, 1, 2), 0);

    EXPECT_EQ(MessageCount(), 0u) << LastMessage();
    for (const EventBuffer* b : {&StyleData, &TmpData, &SongData}) EXPECT_TRUE(LayoutHolds(*b));
}

TEST_F(PartReshape, OffsetMovesEveryEventButTheMarkers) {
    ChordGroups = 1;   // the offset still covers chord groups 0 to 2
    Put(4, 0, {Note(96, 36), Note(50, 38), Event(300, 0xB0, 7, 1)});
    Put(4, 12, {Note(200, 60)});
    Put(5, 0, {Note(96, 36)});
    // An odd length that no calculation here would produce, so an untouched header can be told
    // from a rewritten one.
    StyleHeaders(4, 0).LengthTicks = 1234;
    OffsetStylePartTimes(4, -96);
    // 96 - 96 gives 0, 50 - 96 would be negative and is held at 0, and 300 becomes 204. Note
    // lengths do not change.
    EXPECT_EQ(Simple(Body(4, 0)),
              (std::vector<Ev>{{0, 0x90, 36, 100, 96}, {0, 0x90, 38, 100, 96}, {204, 0xB0, 7, 1, 0}}));
    EXPECT_EQ(Body(4, 12)[0].Time, 104);
    EXPECT_EQ(Body(5, 0)[0].Time, 96);
    EXPECT_EQ(StyleHeaders(4, 0).LengthTicks, 1234);
    // 104 plus this offset exceeds the 32-bit range. The time is held one below the marker's, so
    // the event can neither wrap to a negative time nor share the marker's time.
    OffsetStylePartTimes(4, 0x7FFFFFF0);
    EXPECT_EQ(Body(4, 12)[0].Time, kEndMarkerTime - 1);
    EXPECT_TRUE(LayoutHolds(StyleData));
    EXPECT_TRUE(CheckStyleStructure());
}

TEST_F(PartReshape, ClipKeepsNoteLengthsWithinTheLowWord) {
    // The high word of 2 has no meaning for a program change. Clipping clears it and leaves the 5
    // in the low word, which is the bank LSB.
    MidiEvent oddProgram = Program(0, 3, 0, 5);
    oddProgram.LengthHigh = 2;
    // 16383 is the most the low word takes: 16384 comes down by one, 16383 itself and 100 stay.
    Put(0, 1, {oddProgram, Note(0, 60, 20000), Note(10, 61, 16384), Note(20, 62, 16383), Note(30, 63, 100)});
    // Slot 14 of part 11 is the last track that is clipped.
    Put(11, 14, {Note(0, 60, 20000)});
    Put(12, 0, {Note(0, 60, 20000)});   // beyond DestinationPartCount
    ClipNoteLengths();
    EXPECT_EQ(Simple(Body(0, 1)), (std::vector<Ev>{{0, 0xC0, 3, 0, 5},
                                                   {0, 0x90, 60, 100, 16383},
                                                   {10, 0x90, 61, 100, 16383},
                                                   {20, 0x90, 62, 100, 16383},
                                                   {30, 0x90, 63, 100, 100}}));
    EXPECT_EQ(NoteLength(Body(11, 14)[0]), 16383);
    EXPECT_EQ(NoteLength(Body(12, 0)[0]), 20000);
}

TEST_F(PartReshape, CopyPartCopiesEveryTrackWithItsHeader) {
    Put(1, 0, {Note(0, 36)});
    Put(1, 14, {Note(0, 60), Note(10, 62)});
    StyleHeaders(1, 14).Sound = 48;
    StyleHeaders(1, 14).LengthBars = 4;
    Put(4, 3, {Note(5, 70)});   // overwritten by the empty track of part 1
    CopyStylePart(1, 4);
    // Sound and length travel with the track, but the headers cannot be equal in full: each block
    // has its own FirstEvent, which the layout check at the end confirms.
    for (int slot = 0; slot < 15; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Simple(Body(4, slot)), Simple(Body(1, slot)));
        EXPECT_EQ(StyleHeaders(4, slot).Sound, StyleHeaders(1, slot).Sound);
        EXPECT_EQ(StyleHeaders(4, slot).LengthBars, StyleHeaders(1, slot).LengthBars);
    }
    EXPECT_TRUE(LayoutHolds(StyleData));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace testing_model;

// A track of more events than 16 bits count, and periods longer than 16 bits hold.
TEST(PartReshapeWide, LongTracksAndLongPeriodsRepeatWhole) {
    ResetAll();
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    EventList pattern;
    // Eight notes share a tick, so the pattern ends at 19999 / 8 = 2499, inside the 4 bars or 3072
    // ticks of the first repeat. As its last event is a note, all 20000 are repeated.
    for (int i = 0; i < 20000; ++i) pattern.push_back(Note(i / 8, static_cast<std::uint8_t>(i % 128), 3));
    pattern.push_back(Marker());
    ASSERT_TRUE(PutTrack(StyleData, pattern, 20001, 2, 4));
    EXPECT_TRUE(RepeatPartToLength(2, 4, 8, 4));
    const EventList twice = TrackEvents(StyleData, 2, 4);
    // Twice 20000 notes and one marker, more than a signed 16-bit counter holds.
    ASSERT_EQ(twice.size(), 40001u);
    EXPECT_EQ(twice[20000].Time, 4 * 768);
    EXPECT_EQ(twice[39999].Time, 19999 / 8 + 4 * 768);

    SourceModel = DestinationModel;
    TmpHeaders.Dim(0, 24);
    ClearTmpData();
    ASSERT_TRUE(PutTmpTrack(pattern, 20001, 0, 0, 0));
    // The period is 50 * 768 = 38400 ticks, past the signed 16-bit range, and the total of 76800
    // is past the unsigned one as well.
    EXPECT_EQ(RepeatTrackToLength(TmpEvents, 0, 0, 50, 100), 2 * 50 * 768);
    const EventList work = TrackEvents(TmpData, 0, 0);
    ASSERT_EQ(work.size(), 40001u);
    EXPECT_EQ(work[20000].Time, 38400);
    EXPECT_EQ(TmpHeaders(0, 0).LengthTicks, 76800);
    EXPECT_TRUE(LayoutHolds(StyleData));
    EXPECT_TRUE(LayoutHolds(TmpData));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace testing_model;

// A buffer whose last block claims more events than the array holds: every put is refused.
TEST(PartReshapeRefused, ARefusedTrackIsReportedAndKeepsItsLength) {
    struct Case {
        const char* what;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"trim start", [] { return TrimPartStart(2, 2, 1); }},
        {"trim end", [] { return TrimPartEnd(2, 2, 1); }},
        {"repeat", [] { return RepeatPartToLength(2, 2, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
        ASSERT_TRUE(PutStyleTrack(Track({Note(0, 60), Note(900, 62)}), 3, 2, 0, 1));
        StyleHeaders(2, 1).LengthBars = 2;
        // The last header now claims the whole array, so its block ends beyond it and later puts
        // are refused. This has to come after the put above, which would fail too.
        StyleHeaders(96, 14).EventCount = static_cast<std::int32_t>(StyleEvents.size());
        const std::size_t messages = MessageCount();
        EXPECT_FALSE(c.run());
        EXPECT_GT(MessageCount(), messages);
        EXPECT_EQ(LastMessage(), "Style data copy incomplete!");
        // Two notes and the marker are still there, and the length is still the 2 bars set above:
        // the header must not take a new length when the events could not be stored.
        EXPECT_EQ(StyleHeaders(2, 1).EventCount, 3);
        EXPECT_EQ(StyleHeaders(2, 1).LengthBars, 2);
    }
    ResetAll();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60)}), 2, 0, 0, 1));
    TmpHeaders(0, 24).EventCount = static_cast<std::int32_t>(TmpEvents.size());
    // Going from 2 bars to 8 would return four periods if the put went through.
    EXPECT_EQ(RepeatTrackToLength(TmpEvents, 0, 1, 2, 8), 2 * 768) << "one period: the track stays";
    EXPECT_EQ(TmpHeaders(0, 1).EventCount, 2);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace testing_model;

TEST(PartReshapeNoBar, WithoutABarLengthNothingChanges) {
    ResetAll();
    ASSERT_TRUE(PutStyleTrack(Track({Note(0, 60), Note(900, 62)}), 3, 2, 0, 1));
    const EventList before = TrackEvents(StyleData, 2, 1);
    // Set after the track is stored, so that only the reshaping meets it. Without ticks per bar
    // there is no cut or period to work out; the functions that return a bool answer false, the
    // one that returns ticks answers 0.
    BarTicks = 0;
    EXPECT_FALSE(TrimPartStart(2, 2, 1));
    EXPECT_FALSE(TrimPartEnd(2, 2, 1));
    EXPECT_FALSE(RepeatPartToLength(2, 1, 2));
    EXPECT_EQ(RepeatTrackToLength(StyleEvents, 2, 1, 1, 2), 0);
    const EventList after = TrackEvents(StyleData, 2, 1);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].Time, before[i].Time);
}

}  // namespace
}  // namespace qv
