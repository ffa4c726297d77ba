/*
 * Exercises the style, import, work and song buffers and the operations that keep them laid out:
 * emptying, putting, shifting, copying and growing the header table. In each buffer a header
 * names, per part and slot, the first event and the count of a block; the blocks follow one
 * another in header order, and an empty track is a single end marker. The tests change this shared
 * global state, sometimes damage it by hand, then compare headers, event bytes and messages. A
 * test that wants another table shape must call Dim first and then empty the buffer or set the
 * headers itself.
 */
#include "model/memory_manager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/error_log.h"
#include "model_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace testing_model;

// The buffers are globals that outlive a test, so each test starts from ResetAll and may leave
// them in any state, even a damaged one.
class MemoryManager : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
};

// A work buffer of three tracks (one part, slots 0 to 2), emptied.
void ThreeTrackWorkBuffer() {
    // The arguments are the last part and the last slot. The emptying must come second, because it
    // writes one marker for each header the table has at that moment, giving blocks at 0, 1 and 2.
    TmpHeaders.Dim(0, 2);
    ClearTmpData();
}

// Lists the block starts in header order, part by part and slot by slot, so an expected layout can
// be written as one plain list such as {0, 5, 6}.
std::vector<std::int32_t> Firsts(const EventBuffer& b) {
    std::vector<std::int32_t> v;
    for (const TrackHeader& h : b.headers.InOrder()) v.push_back(h.FirstEvent);
    return v;
}
std::vector<std::int32_t> Counts(const EventBuffer& b) {
    std::vector<std::int32_t> v;
    for (const TrackHeader& h : b.headers.InOrder()) v.push_back(h.EventCount);
    return v;
}

// The bytes of the events up to the event end.
std::vector<std::uint8_t> UsedEventBytes(const EventBuffer& b) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(b.events.data());
    // Events behind the event end belong to no track, so whatever a shift leaves there must not
    // count as a difference.
    return std::vector<std::uint8_t>(first, first + static_cast<std::size_t>(GetEventEnd(b)) * sizeof(MidiEvent));
}

TEST_F(MemoryManager, StartShapeHoldsOneMarkerPerHeaderInOrder) {
    struct Case {
        EventBuffer* buffer;
        std::size_t headers;
    };
    // The style table has 97 parts of 15 slots, 1455 headers, and with one marker each the event
    // end equals the number of headers.
    for (const Case& c : {Case{&StyleData, 97u * 15u}, Case{&ImpData, 25u}, Case{&TmpData, 25u},
                          Case{&SongData, 48u}}) {
        SCOPED_TRACE(static_cast<int>(c.buffer->kind));
        const EventBuffer& b = *c.buffer;
        EXPECT_EQ(b.headers.Size(), c.headers);
        EXPECT_EQ(b.events.size(), kMinBufferEvents);
        EXPECT_EQ(GetEventEnd(b), static_cast<std::int32_t>(c.headers));
        EXPECT_TRUE(LayoutHolds(b));
        EXPECT_TRUE(CheckStructure(b));
        for (std::size_t i = 0; i < c.headers; ++i) {
            EXPECT_EQ(b.headers.InOrder()[i].FirstEvent, static_cast<std::int32_t>(i));
            ASSERT_TRUE(IsEndMarker(b.events[i]));
        }
    }
    // A marker carries its part in Data1 and its slot in Data2, which lets a test tell whose
    // marker it finds after blocks have moved. Style event 16 is 1 * 15 + 1.
    EXPECT_EQ(SongEvents[9].Data1, 0);
    EXPECT_EQ(SongEvents[9].Data2, 9);
    EXPECT_EQ(StyleEvents[16].Data1, 1);   // part 1, slot 1
    EXPECT_EQ(StyleEvents[16].Data2, 1);
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(MemoryManager, GrowingTheHeaderTableKeepsEveryTrackAndItsParameters) {
    ThreeTrackWorkBuffer();
    // The count passed to a put includes the end marker: two notes make 3.
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60), Note(10, 62)}), 3, 0, 0, 0));
    ASSERT_TRUE(PutTmpTrack(Track({Note(5, 40)}), 2, 0, 0, 2));
    TmpHeaders(0, 2).Sound = 33;
    // More slots and more parts: every block moves to its new place in header order.
    ASSERT_TRUE(GrowHeaderTable(TmpData, 3, 4));
    EXPECT_EQ(TmpHeaders.LastPart(), 3);
    EXPECT_EQ(TmpHeaders.LastSlot(), 4);
    EXPECT_TRUE(LayoutHolds(TmpData));
    EXPECT_TRUE(CheckStructure(TmpData));
    EXPECT_EQ(TmpHeaders(0, 0).EventCount, 3);
    // The event is reached through FirstEvent and not by a fixed index, because the growth may
    // give the block a new place.
    EXPECT_EQ(TmpEvents[static_cast<std::size_t>(TmpHeaders(0, 0).FirstEvent + 1)].Data1, 62);
    EXPECT_EQ(TmpHeaders(0, 2).EventCount, 2);
    EXPECT_EQ(TmpEvents[static_cast<std::size_t>(TmpHeaders(0, 2).FirstEvent)].Data1, 40);
    EXPECT_EQ(TmpHeaders(0, 2).Sound, 33);
    EXPECT_EQ(TmpHeaders(3, 4).EventCount, 1);   // a new, empty track
    // A table that is large enough already is left as it is.
    const std::vector<std::int32_t> firsts = Firsts(TmpData);
    // The request is smaller than the table in both directions; it succeeds without shrinking
    // anything.
    ASSERT_TRUE(GrowHeaderTable(TmpData, 1, 1));
    EXPECT_EQ(Firsts(TmpData), firsts);
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(MemoryManager, PutGrowsAndShrinksATrackAndMovesTheLaterOnes) {
    ThreeTrackWorkBuffer();
    const EventList list = Track({Note(0, 60), Note(10, 62), Note(20, 64), Note(30, 65)});
    ASSERT_TRUE(PutTmpTrack(list, 5, 0, 0, 0));
    // Slot 0 goes from 1 event to 5, so the blocks behind it move up by 4: slot 1 from 1 to 5,
    // slot 2 from 2 to 6, and the event end from 3 to 7.
    EXPECT_EQ(Counts(TmpData), (std::vector<std::int32_t>{5, 1, 1}));
    EXPECT_EQ(Firsts(TmpData), (std::vector<std::int32_t>{0, 5, 6}));
    EXPECT_EQ(GetTmpEventEnd(), 7);
    EXPECT_EQ(TmpEvents[5].Data2, 1);   // the old markers of slots 1 and 2
    EXPECT_EQ(TmpEvents[6].Data2, 2);
    EXPECT_EQ(TmpEvents[3].Data1, 65);

    // Putting a lone marker is how a track is emptied; the four events given up are closed and the
    // later blocks come back to 1 and 2.
    ASSERT_TRUE(PutTmpTrack(EventList{Marker()}, 1, 0, 0, 0));
    EXPECT_EQ(Firsts(TmpData), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(GetTmpEventEnd(), 3);
    EXPECT_TRUE(LayoutHolds(TmpData));
}

// Several tracks put at once leave the buffer exactly as the same puts one by one: the
// blocks behind move once by the sum, and a layout the single shift cannot take (a block
// out of place, a list shorter than its count) goes the one-by-one way with its refusals.
TEST_F(MemoryManager, PuttingAPartsTracksTogetherEqualsPuttingThemOneByOne) {
    const EventList four = Track({Note(0, 60), Note(10, 62), Note(20, 64), Note(30, 65)});
    const EventList one = Track({Note(5, 40)});
    const EventList marker{Marker()};
    struct Case {
        const char* name;
        EventBuffer* buffer;
        int part;
        int firstSlot;
        std::vector<TrackPut> puts;
        bool breakLayout;   // slot firstSlot + 1 claims one event more than its block
        bool result;
    };
    // A count of 4 for the list of four notes leaves out its marker, which the import buffer's
    // structure check refuses. A count of 3 for the two-event list asks for more than there is.
    // Slots 12 to 14 of part 96 have no part behind them, so those puts end at the event end.
    const std::vector<Case> cases = {
        {"style tracks grow", &StyleData, 2, 0, {{&four, 5}, {&one, 2}, {&marker, 1}, {&one, 2}}, false, true},
        {"style tracks shrink and grow", &StyleData, 3, 4, {{&marker, 1}, {&one, 2}, {&four, 5}}, false, true},
        {"last slots of the last part", &StyleData, 96, 12, {{&four, 5}, {&one, 2}, {&four, 5}}, false, true},
        {"import buffer checks its structure", &ImpData, 0, 1, {{&one, 2}, {&four, 5}}, false, true},
        {"import list without its marker", &ImpData, 0, 0, {{&one, 2}, {&four, 4}}, false, false},
        {"song tracks", &SongData, 0, 10, {{&four, 5}, {&marker, 1}, {&one, 2}}, false, true},
        {"list shorter than its count", &StyleData, 1, 0, {{&one, 2}, {&one, 3}, {&four, 5}}, false, false},
        {"a block out of place", &TmpData, 0, 0, {{&four, 5}, {&one, 2}, {&marker, 1}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto prepare = [&] {
            // Both runs need the same starting state, so everything is reset and built again
            // before each of them.
            ResetAll();
            // Something already in the part and behind it, so that the blocks truly move.
            ASSERT_TRUE(PutTrack(*c.buffer, four, 5, c.part, c.firstSlot + 1));
            if (c.buffer->HasHeader(c.part + 1, 0)) {
                ASSERT_TRUE(PutTrack(*c.buffer, one, 2, c.part + 1, 0));
            }
            // The block now claims the first event of the next one, so the blocks no longer follow
            // one another without overlap.
            if (c.breakLayout) ++c.buffer->Header(c.part, c.firstSlot + 1).EventCount;
        };
        prepare();
        bool oneByOne = true;
        // The loop ends at the first refusal. PutTracks has to match that too: tracks in front of
        // the refused one stay put and those behind it are not tried. With counts 2, 3, 5 and a
        // second list of two events, slot 0 is written and slot 2 is not.
        for (std::size_t i = 0; i < c.puts.size() && oneByOne; ++i)
            oneByOne = PutTrack(*c.buffer, *c.puts[i].events, c.puts[i].count, c.part, c.firstSlot + static_cast<int>(i));
        const std::vector<std::int32_t> firsts = Firsts(*c.buffer);
        const std::vector<std::int32_t> counts = Counts(*c.buffer);
        const std::vector<std::uint8_t> events = UsedEventBytes(*c.buffer);
        const std::size_t messages = MessageCount();

        prepare();
        EXPECT_EQ(PutTracks(*c.buffer, c.part, c.firstSlot, c.puts), c.result);
        EXPECT_EQ(oneByOne, c.result);
        EXPECT_EQ(Firsts(*c.buffer), firsts);
        EXPECT_EQ(Counts(*c.buffer), counts);
        EXPECT_EQ(UsedEventBytes(*c.buffer), events);
        EXPECT_EQ(MessageCount(), messages);
        // The damaged case succeeds but keeps its wrong count from prepare, so the layout is
        // checked for the sound cases alone.
        if (c.result && !c.breakLayout) {
            EXPECT_TRUE(LayoutHolds(*c.buffer));
        }
    }
}

TEST_F(MemoryManager, EveryPutAddressesItsSlotByTheBuffersStride) {
    // A value other than the 5 of the start shape shows which buffers follow TracksPerChord. The
    // style slot does; the import and work slots keep a stride of 10, so group 2, track 4 is slot
    // 24 whatever the style uses.
    TracksPerChord = 4;
    struct Case {
        EventBuffer* buffer;
        std::uint8_t part, group, track;
        int slot;
    };
    const Case cases[] = {
        {&StyleData, 1, 2, 3, 11},   // 2 * TracksPerChord + 3
        {&ImpData, 0, 1, 2, 12},     // 1 * ImpTrackStride + 2
        {&TmpData, 0, 2, 4, 24},
        {&SongData, 7, 0, 30, 30},   // song: the part is not consulted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buffer->kind));
        const EventList list = Track({Note(0, 60), Note(5, 61)});
        bool ok = false;
        switch (c.buffer->kind) {
            case BufferKind::Style: ok = PutStyleTrack(list, 3, c.part, c.group, c.track); break;
            case BufferKind::Imp: ok = PutImpTrack(list, 3, c.part, c.group, c.track); break;
            case BufferKind::Tmp: ok = PutTmpTrack(list, 3, c.part, c.group, c.track); break;
            case BufferKind::Song: ok = PutSongTrack(list, 3, c.track); break;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.buffer->Header(c.part, c.slot).EventCount, 3);
        // Reading the second note back shows that the events went to the slot the header names,
        // not just that some count changed.
        EXPECT_EQ(TrackEvents(*c.buffer, c.part, c.slot)[1].Data1, 61);
        EXPECT_TRUE(LayoutHolds(*c.buffer));
    }
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(MemoryManager, ShiftAtTheEventEndOrByZeroChangesNothing) {
    ThreeTrackWorkBuffer();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60)}), 2, 0, 0, 1));
    const EventList before = TmpEvents;
    const auto firsts = Firsts(TmpData);
    const auto counts = Counts(TmpData);
    const std::int32_t end = GetTmpEventEnd();
    struct Case { std::int32_t position, count; };
    // At the event end there is no block behind to move, so a count of 100000 does not enlarge the
    // array and a negative one is accepted without closing anything.
    for (const Case& c : {Case{end, 5}, Case{end, -2}, Case{end, 100000}, Case{1, 0}, Case{0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.position << " by " << c.count);
        EXPECT_TRUE(ShiftTmpEvents(c.position, c.count));
        EXPECT_EQ(Firsts(TmpData), firsts);
        EXPECT_EQ(Counts(TmpData), counts);
        EXPECT_EQ(TmpEvents.size(), before.size());
        EXPECT_EQ(0, std::memcmp(TmpEvents.data(), before.data(), before.size() * sizeof(MidiEvent)));
    }
}

TEST_F(MemoryManager, ShiftThatWouldBreakTheLayoutIsRefusedAndChangesNothing) {
    ThreeTrackWorkBuffer();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60), Note(1, 61)}), 3, 0, 0, 1));   // blocks 0 | 1-3 | 4
    const auto firsts = Firsts(TmpData);
    const auto counts = Counts(TmpData);
    struct Case { std::int32_t position, count; };
    // The event end is 5 and slot 1 holds three events, so closing four or five from position 1
    // asks for more than that block has.
    const Case cases[] = {
        {1, -4},    // closes past the event end
        {0, -2},    // closes the marker of slot 0 and the start of slot 1
        {-1, 3},    // before the array
        {9, 1},     // beyond the event end
        {1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position << " by " << c.count);
        EXPECT_FALSE(ShiftTmpEvents(c.position, c.count));
        EXPECT_EQ(Firsts(TmpData), firsts);
        EXPECT_EQ(Counts(TmpData), counts);
    }
    EXPECT_TRUE(LayoutHolds(TmpData));
}

TEST_F(MemoryManager, ClosingPastTheEventEndInsideTheLastTrackIsRefused) {
    ThreeTrackWorkBuffer();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60), Note(1, 61)}), 3, 0, 0, 2));   // 0 | 1 | 2 3 4
    const auto firsts = Firsts(TmpData);
    const auto counts = Counts(TmpData);
    // Three events closed at 3 would take the last track's marker and one event past the
    // end; the track itself holds enough events, so only the event end can refuse it.
    EXPECT_FALSE(ShiftTmpEvents(3, -3));
    EXPECT_EQ(Firsts(TmpData), firsts);
    EXPECT_EQ(Counts(TmpData), counts);
    EXPECT_EQ(TrackEvents(TmpData, 0, 2)[1].Data1, 61);
    // Closing up to the end exactly is allowed.
    EXPECT_TRUE(ShiftTmpEvents(3, -2));
    EXPECT_EQ(Counts(TmpData), (std::vector<std::int32_t>{1, 1, 1}));
}

TEST_F(MemoryManager, ShiftOpensRoomAboveAndClosesItBelow) {
    ThreeTrackWorkBuffer();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60), Note(1, 61)}), 3, 0, 0, 1));   // 0 | 1 2 3 | 4
    // Room opened at a position belongs to the block that holds it: slot 1 still starts at 1 and
    // grows from 3 to 5 events, while slot 2 moves from 4 to 6. A caller then has to fill the
    // room.
    ASSERT_TRUE(ShiftTmpEvents(1, 2));
    EXPECT_EQ(Firsts(TmpData), (std::vector<std::int32_t>{0, 1, 6}));
    EXPECT_EQ(Counts(TmpData), (std::vector<std::int32_t>{1, 5, 1}));
    EXPECT_EQ(TmpEvents[3].Data1, 60);   // moved up by two
    EXPECT_TRUE(IsEndMarker(TmpEvents[6]));
    // Closing the same two places undoes the opening: the events from 3 on return to 1, and slot 2
    // to 4.
    ASSERT_TRUE(ShiftTmpEvents(1, -2));
    EXPECT_EQ(Firsts(TmpData), (std::vector<std::int32_t>{0, 1, 4}));
    EXPECT_EQ(TmpEvents[1].Data1, 60);
    EXPECT_TRUE(LayoutHolds(TmpData));
}

TEST_F(MemoryManager, WorkBufferGrowsBeforeOpeningRoom) {
    TmpHeaders.Dim(0, 1);
    // The layout is built by hand: slot 0 takes events 0 to 69998 and slot 1 the one at 69999.
    // That leaves 51 free events behind the event end, fewer than the 100 about to be opened, so
    // the array must grow before anything moves.
    TmpEvents.assign(70051, MidiEvent{});   // last index 70,050
    TmpHeaders(0, 0).FirstEvent = 0;
    TmpHeaders(0, 0).EventCount = 69999;
    TmpHeaders(0, 1).FirstEvent = 69999;
    TmpHeaders(0, 1).EventCount = 1;
    TmpEvents[69998] = Marker();
    TmpEvents[69999] = Marker(7, 1);
    ASSERT_EQ(GetTmpEventEnd(), 70000);
    ASSERT_TRUE(ShiftTmpEvents(10, 100));
    // The event end becomes 70100, and the last index 72148 lies 2048 above it.
    EXPECT_EQ(TmpEvents.size() - 1, 72148u);
    // The marker with part number 7 moves from 69999 to 70099, which shows that the tail was
    // carried along and not overwritten.
    EXPECT_EQ(TmpEvents[70099].Data1, 7);
    EXPECT_EQ(TmpHeaders(0, 0).EventCount, 70099);
    // The room the growth added is zero events.
    const auto* added = reinterpret_cast<const std::uint8_t*>(TmpEvents.data() + 70100);
    EXPECT_TRUE(std::all_of(added, added + (TmpEvents.size() - 70100) * sizeof(MidiEvent), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(MemoryManager, EveryBufferGrowsPastItsFirstSizeInsteadOfOverflowing) {
    // 70,000 events in one track: more than the 65,537 the emptying provides and more than
    // a 16-bit count can hold.
    EventList big;
    for (std::int32_t i = 0; i < 70000; ++i) big.push_back(Note(i, static_cast<std::uint8_t>(i % 128)));
    big.push_back(Marker());
    // The count is 70001, the marker included.
    const std::int32_t n = static_cast<std::int32_t>(big.size());
    EXPECT_TRUE(PutStyleTrack(big, n, 3, 1, 2));
    EXPECT_TRUE(PutImpTrack(big, n, 0, 1, 2));
    EXPECT_TRUE(PutTmpTrack(big, n, 0, 0, 24));
    EXPECT_TRUE(PutSongTrack(big, n, 47));
    for (EventBuffer* b : {&StyleData, &ImpData, &TmpData, &SongData}) {
        SCOPED_TRACE(static_cast<int>(b->kind));
        EXPECT_TRUE(LayoutHolds(*b));
        EXPECT_GE(b->events.size(), static_cast<std::size_t>(GetEventEnd(*b)));
    }
    // Group 1, track 2 with 5 tracks per chord is slot 7. The header count must come back whole,
    // not cut to 16 bits.
    EXPECT_EQ(StyleHeaders(3, 7).EventCount, n);
    EXPECT_EQ(TrackEvents(StyleData, 3, 7)[40000].Time, 40000);
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(MemoryManager, PutThatCannotCopyEverythingFailsAndChangesNothing) {
    const EventList list = Track({Note(0, 60)});   // two events
    struct Case {
        const char* what;
        std::int32_t n;
        std::uint8_t part, group, track;
    };
    // The table ends at part 96 and slot 14, so part 97 and slot 15 are the first ones outside it.
    const Case cases[] = {
        {"count beyond the list", 3, 0, 0, 0},
        {"count zero", 0, 0, 0, 0},
        {"negative count", -1, 0, 0, 0},
        {"part beyond the table", 2, 97, 0, 0},
        {"slot beyond the table", 2, 0, 3, 0},   // 3 * 5 = 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t shown = MessageCount();
        const auto firsts = Firsts(StyleData);
        EXPECT_FALSE(PutStyleTrack(list, c.n, c.part, c.group, c.track));
        // Each refusal shows exactly one message, so the count is compared with the one taken just
        // before the put.
        ASSERT_EQ(MessageCount(), shown + 1);
        EXPECT_EQ(LastMessage(), "Style data copy incomplete!");
        EXPECT_EQ(LastTitle(), "Memory Manager");
        EXPECT_EQ(Firsts(StyleData), firsts);
        EXPECT_TRUE(LayoutHolds(StyleData));
    }
    EXPECT_FALSE(PutImpTrack(list, 5, 0, 0, 0));
    EXPECT_EQ(LastMessage(), "Imp data copy incomplete!");
    EXPECT_FALSE(PutTmpTrack(list, 5, 0, 0, 0));
    EXPECT_EQ(LastMessage(), "Tmp data copy incomplete!");
    EXPECT_FALSE(PutSongTrack(list, 5, 0));
    EXPECT_EQ(LastMessage(), "Song data copy incomplete!");
}

TEST_F(MemoryManager, ImportPutOfAListWithoutMarkerFailsItsCheck) {
    const EventList list = {Note(0, 60), Note(10, 62)};
    // The import buffer checks its structure after the list has been written. False therefore does
    // not mean that nothing changed: the two notes now lie in slot 3 without a marker, and later
    // import puts fail until that slot is put again.
    EXPECT_FALSE(PutImpTrack(list, 2, 0, 0, 3));
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_NE(LastMessage().find("Structure Error in imp Data!"), std::string::npos);
    // The message counts from 1, so part 0, slot 3 reads as Part 1, Track 4.
    EXPECT_NE(LastMessage().find("First Error in Part 1, Track 4"), std::string::npos);
    // A good put into a damaged buffer still reports the damage.
    EXPECT_FALSE(PutImpTrack(Track({}), 1, 0, 0, 5));
    // Mending the track makes it pass again.
    EXPECT_TRUE(PutImpTrack(Track({}), 1, 0, 0, 3));
}

TEST_F(MemoryManager, PutOfTheBuffersOwnArrayIsSafe) {
    ThreeTrackWorkBuffer();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60), Note(1, 61)}), 3, 0, 0, 0));
    // The first three events of the array (slot 0's track) put into slot 2.
    ASSERT_TRUE(PutTmpTrack(TmpEvents, 3, 0, 0, 2));
    EXPECT_EQ(TrackEvents(TmpData, 0, 2)[1].Data1, 61);
    EXPECT_TRUE(LayoutHolds(TmpData));

    // A put in front of its source: growing slot 0 moves the array's first events up
    // before they are copied, so the put must copy them first.
    ThreeTrackWorkBuffer();
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 60), Note(1, 61)}), 3, 0, 0, 2));   // M0 | M1 | 60 61 M2
    // The expected events are copied out first, because the put changes the very array it reads
    // from.
    const EventList before(TmpEvents.begin(), TmpEvents.begin() + 3);
    ASSERT_TRUE(PutTmpTrack(TmpEvents, 3, 0, 0, 0));
    const EventList put = TrackEvents(TmpData, 0, 0);
    ASSERT_EQ(put.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(put[i].Status, before[i].Status) << i;
        EXPECT_EQ(put[i].Data1, before[i].Data1) << i;
        EXPECT_EQ(put[i].Data2, before[i].Data2) << i;
    }
    // (The copy puts two markers inside slot 0; only the placement is checked.)
    EXPECT_EQ(Firsts(TmpData), (std::vector<std::int32_t>{0, 3, 4}));
    EXPECT_EQ(TrackEvents(TmpData, 0, 2)[0].Data1, 60) << "the track behind moved whole";
}

TEST_F(MemoryManager, AGrowthThatCannotPutATrackBackKeepsTableAndEvents) {
    // A track without its end marker: the import buffer's check refuses every put while
    // it is there, so the growth cannot put it back and must undo everything.
    ImpHeaders.Dim(0, 2);
    ClearImpData();
    // The put is refused but its two notes stay in slot 1, which is the damage this test needs.
    EXPECT_FALSE(PutImpTrack(EventList{Note(0, 60), Note(10, 62)}, 2, 0, 0, 1));
    const std::size_t messages = MessageCount();
    const EventList eventsBefore = ImpEvents;
    const auto firsts = Firsts(ImpData);
    EXPECT_FALSE(GrowHeaderTable(ImpData, 2, 4));
    EXPECT_GT(MessageCount(), messages);
    EXPECT_EQ(ImpHeaders.LastPart(), 0);
    EXPECT_EQ(ImpHeaders.LastSlot(), 2);
    EXPECT_EQ(Firsts(ImpData), firsts);
    ASSERT_EQ(ImpEvents.size(), eventsBefore.size());
    // The whole array is compared byte for byte, not just the used part, so the undoing has to
    // restore the contents behind the event end as well.
    EXPECT_EQ(0, std::memcmp(ImpEvents.data(), eventsBefore.data(), eventsBefore.size() * sizeof(MidiEvent)));
    EXPECT_EQ(TrackEvents(ImpData, 0, 1)[1].Data1, 62);
}

TEST_F(MemoryManager, EmptyingAStyleTableLaysOutEveryHeader) {
    TrackTypeDefaults = {0, 1, 3, 4, 4};
    StyleHeaders.Dim(9, 14);
    // The sound is set before the emptying to show that it writes the place, count and track type
    // of a header and leaves the rest.
    StyleHeaders(4, 2).Sound = 33;
    ClearStyleData();
    ASSERT_EQ(StyleHeaders.Size(), 150u);
    for (int part = 0; part <= 9; ++part)
        for (int slot = 0; slot <= 14; ++slot) {
            const TrackHeader& h = StyleHeaders(part, slot);
            // The place is the header's number in order: part 4, slot 2 is event 62. The track
            // types repeat with each chord group, so slot 7 takes the default of track 2.
            ASSERT_EQ(h.FirstEvent, part * 15 + slot);
            ASSERT_EQ(h.EventCount, 1);
            ASSERT_EQ(h.TrackType, TrackTypeDefaults[static_cast<std::size_t>(slot % 5)]);
        }
    EXPECT_EQ(StyleEvents[16].Data1, 1);
    EXPECT_EQ(StyleEvents[16].Data2, 1);
    EXPECT_EQ(StyleHeaders(4, 2).Sound, 33);   // other fields untouched
    EXPECT_EQ(GetStyleEventEnd(), 150);
    EXPECT_TRUE(CheckStyleStructure());
}

TEST_F(MemoryManager, EmptyingKeepsALargerArrayAndItsContents) {
    // The array is already larger than the minimum, so the emptying writes its 150 markers into
    // events 0 to 149 and leaves the notes from 150 on as they are.
    StyleEvents.assign(100000, Note(5, 70));
    StyleHeaders.Dim(9, 14);
    ClearStyleData();
    EXPECT_EQ(StyleEvents.size(), 100000u);
    EXPECT_EQ(StyleEvents[150].Data1, 70);
    EXPECT_EQ(StyleEvents[99999].Time, 5);
    EXPECT_EQ(StyleEvents[149].LengthLow, 96);   // a marker's length words stay as they were
    EXPECT_TRUE(IsEndMarker(StyleEvents[149]));
}

TEST_F(MemoryManager, EmptyingASmallArrayMakesItNewAndZero) {
    // Eleven events cannot even hold the 48 markers of the song. The array is replaced, so the old
    // note lengths are gone, unlike in a large array that is kept.
    SongEvents.assign(11, Note(5, 70));
    ClearSongData();
    EXPECT_EQ(SongEvents.size(), kMinBufferEvents);
    EXPECT_EQ(SongEvents[3].LengthLow, 0);
    EXPECT_EQ(SongEvents[48].Status, 0);
    EXPECT_EQ(SongEvents[47].Data2, 47);
    // Behind the 48 markers every event is zero, byte for byte.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(SongEvents.data() + 48);
    EXPECT_TRUE(std::all_of(bytes, bytes + (SongEvents.size() - 48) * sizeof(MidiEvent), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(MemoryManager, HeaderTablesDimensionZeroedAndKeepWhatFitsOnRedim) {
    HeaderTable table;
    table.Dim(2, 3);
    EXPECT_EQ(table.Size(), 12u);
    EXPECT_EQ(table.LastPart(), 2);
    EXPECT_EQ(table.LastSlot(), 3);
    // The headers are compared as bytes, so a difference in any stored field shows.
    EXPECT_EQ(TrackHeaderToBytes(table(2, 3)), TrackHeaderToBytes(ZeroTrackHeader()));
    EXPECT_EQ(table(1, 1).Sound, 0);   // a fresh table is all zero, not the defaults
    table(1, 2).Sound = 44;
    table(2, 3).Sound = 55;
    // Parts grow while slots shrink. Headers are kept by part and slot, not by running number: (1,
    // 2) was number 6 with four slots per part and is number 5 with three, and still has its
    // sound. (2, 3) no longer has a slot and is dropped.
    table.ReDimPreserve(4, 2);
    EXPECT_EQ(table(1, 2).Sound, 44);
    EXPECT_EQ(table(4, 2).Sound, 0);
    EXPECT_FALSE(table.Contains(2, 3));
    table.Dim(300, 1000);              // part and slot numbers are bytes
    EXPECT_EQ(table.LastPart(), 255);
    EXPECT_EQ(table.LastSlot(), 255);
    // A negative last part gives an empty table.
    table.Dim(-1, 5);
    EXPECT_EQ(table.Size(), 0u);
}

TEST_F(MemoryManager, ResetModelStateRestoresTheStartShape) {
    // Shape, contents and array size are each disturbed, so that a reset which skips one of them
    // fails.
    ChordGroups = 1;
    TracksPerChord = 8;
    StyleHeaders.Dim(3, 3);
    ASSERT_TRUE(PutSongTrack(Track({Note(0, 60)}), 2, 3));
    ImpEvents.clear();
    ResetModelState();
    EXPECT_EQ(ChordGroups, 3);
    EXPECT_EQ(TracksPerChord, 5);
    EXPECT_EQ(StyleHeaders.LastPart(), 96);
    EXPECT_EQ(StyleHeaders.LastSlot(), 14);
    EXPECT_EQ(ImpHeaders.LastSlot(), 24);
    EXPECT_EQ(TmpHeaders.LastPart(), 0);
    EXPECT_EQ(SongHeaders.Size(), 48u);
    EXPECT_EQ(GetSongEventEnd(), 48);
    EXPECT_EQ(ImpEvents.size(), kMinBufferEvents);
    for (EventBuffer* b : {&StyleData, &ImpData, &TmpData, &SongData}) EXPECT_TRUE(LayoutHolds(*b));
}

TEST_F(MemoryManager, HeadersThatPointOutsideTheArrayAreRefusedNotFollowed) {
    struct Case {
        const char* what;
        std::int32_t first, count;
    };
    const Case cases[] = {
        {"far beyond the array", 2000000000, 1},
        {"negative place", -10, 1},
        {"negative count", 5, -3},
        {"block running past the array", 65530, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        // The damage is in the last header, yet the shift at event 3 is refused too: the headers
        // behind the position would have to move, so a bad one among them stops the whole shift.
        SongHeaders(47).FirstEvent = c.first;
        SongHeaders(47).EventCount = c.count;
        EXPECT_FALSE(PutSongTrack(Track({Note(0, 60)}), 2, 47));
        EXPECT_FALSE(ShiftSongEvents(3, 5));
        EXPECT_FALSE(CopySongTrack(47, 2));
        // A place of 2000000000 must not lead to an array enlarged to reach it.
        EXPECT_EQ(SongEvents.size(), kMinBufferEvents);
        EXPECT_EQ(SongHeaders(47).FirstEvent, c.first);
        EXPECT_EQ(SongHeaders(2).FirstEvent, 2);
    }
}

// A refused track copy logs the events it could take from the array, and a song copy whose
// whole track lies in the array makes room behind the event end first, refused or not.
TEST_F(MemoryManager, RefusedTrackCopyLogsWhatItCouldTakeAndGrowsTheSongAsBefore) {
    qv::testing::TempFolder home;
    // The environment is set before the first refused copy, so that the log can be read from a
    // temporary folder.
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    // The file is opened anew on each call, since the code under test appends to it in between.
    // Its size before a copy then serves as the offset from which the new text is searched.
    auto log = [] {
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    struct Case {
        const char* what;
        std::int32_t first, count;
        std::size_t arraySize;   // the song array before the copy
        std::uint8_t destination;
        const char* logged;
        std::size_t arrayAfter;
    };
    // The list length in the log is what the array could supply: a track at 65530 in 65537 events
    // yields 7 of its 100, and one at 70000 yields none. In the two short songs the growth is the
    // track's count plus 4096, so 100 becomes 4197 for one event and 4196 for an empty track.
    const Case cases[] = {
        {"track running past the array", 65530, 100, kMinBufferEvents, 2,
         "put of 100 events (list of 7) into part 0 slot 2 refused", kMinBufferEvents},
        {"negative count", 5, -3, kMinBufferEvents, 2, "put of -3 events (list of 0) into part 0 slot 2 refused",
         kMinBufferEvents},
        {"track beyond the array", 70000, 1, kMinBufferEvents, 2,
         "put of 1 events (list of 0) into part 0 slot 2 refused", kMinBufferEvents},
        {"no such destination", 47, 1, kMinBufferEvents, 60, "put of 1 events (list of 1) into part 0 slot 60 refused",
         kMinBufferEvents},
        {"no such destination, song short of room", 47, 1, 100, 60,
         "put of 1 events (list of 1) into part 0 slot 60 refused", 100 + 1 + 4096},
        {"empty track, song short of room", 47, 0, 100, 2, "put of 0 events (list of 0) into part 0 slot 2 refused",
         100 + 0 + 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        // Cutting the array to 100 events keeps the 48 markers and takes away the room behind
        // them.
        SongEvents.resize(c.arraySize);
        SongHeaders(47).FirstEvent = c.first;
        SongHeaders(47).EventCount = c.count;
        const std::size_t logBefore = log().size();
        EXPECT_FALSE(CopySongTrack(47, c.destination));
        EXPECT_NE(log().find(c.logged, logBefore), std::string::npos) << log().substr(logBefore);
        EXPECT_EQ(LastMessage(), "Song data copy incomplete!");
        EXPECT_EQ(SongEvents.size(), c.arrayAfter);
        // The destination still has its lone marker at its old place, even where the array grew.
        EXPECT_EQ(SongHeaders(2).FirstEvent, 2);
        EXPECT_EQ(SongHeaders(2).EventCount, 1);
    }
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qv
