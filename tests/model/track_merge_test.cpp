/*
 * Checks swapping two tracks, merging one track into another and collecting several work tracks
 * into one list. The tracks of a buffer lie one behind the other in a single array, so a change in
 * one track's size moves the tracks after it and their FirstEvent. The tests therefore fill tracks
 * with Fill, run the operation, and then look at the events, the headers, the neighbours and the
 * layout of the whole buffer. Markers written by Fill carry part and slot in their data bytes,
 * which shows afterwards where a marker came from. The fixture resets the editor's track table as
 * well, because style swaps may touch it.
 */
#include "model/track_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "editor/edit_track_table.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

class TrackMerge : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        ResetEditTrackTable();
    }
};

// Gives notes without a marker, since Fill adds one. Keys repeat after 40 notes, which keeps them
// in the valid range for long lists: firstKey 30 stays within 30 to 69 for 300 notes.
EventList Notes(int count, std::int32_t step, std::uint8_t firstKey) {
    EventList list;
    for (int i = 0; i < count; ++i) list.push_back(Note(i * step, static_cast<std::uint8_t>(firstKey + i % 40)));
    return list;
}

// Fills (part, slot) of a buffer with the events and a marker whose data bytes name it.
void Fill(EventBuffer& buffer, int part, int slot, EventList events) {
    // The marker is added before the size is taken, so it is part of the stored count. A failed
    // assertion below leaves this helper but not the calling test.
    events.push_back(Marker(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot)));
    ASSERT_TRUE(PutTrack(buffer, events, static_cast<std::int32_t>(events.size()), part, slot));
}

// Songs have a single row of tracks, so the part is 0 and the marker names just the track.
void Fill(EventBuffer& song, int songTrack, EventList events) { Fill(song, 0, songTrack, std::move(events)); }

// The Spare field is left out of the comparison, so two events that differ there alone count as
// equal.
bool SameEvent(const MidiEvent& x, const MidiEvent& y) {
    return x.Time == y.Time && x.Status == y.Status && x.Data1 == y.Data1 && x.Data2 == y.Data2 &&
           x.LengthLow == y.LengthLow && x.LengthHigh == y.LengthHigh;
}

::testing::AssertionResult SameEvents(const EventList& got, const EventList& expected) {
    // Sizes are compared first, because the loop indexes both lists with one counter.
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " events, expected " << expected.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!SameEvent(got[i], expected[i]))
            return ::testing::AssertionFailure() << "event " << i << " differs: time " << got[i].Time << " key "
                                                 << int(got[i].Data1) << ", expected time " << expected[i].Time
                                                 << " key " << int(expected[i].Data1);
    return ::testing::AssertionSuccess();
}

TEST_F(TrackMerge, StyleSwapExchangesEventsAndHeadersAndMovesTheTracksBetween) {
    struct Case {
        const char* what;
        int partA, slotA, partB, slotB;
    };
    const Case cases[] = {
        {"A before B in one part", 2, 1, 2, 9},
        {"B before A", 2, 9, 2, 1},
        {"different parts", 1, 4, 5, 0},
        {"different parts, B first", 5, 0, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        // Slots that lie between the two swapped places in some cases and outside them in others.
        // In the array's order they are places 2 * 15 + 3 = 33, 45 and 42. The swap of (2,1) and
        // (2,9), places 31 and 39, encloses just 33, while (1,4) and (5,0), places 19 and 75,
        // enclose all three.
        const int slotsBetween[][2] = {{2, 3}, {3, 0}, {2, 12}};
        for (const auto& at : slotsBetween) Fill(StyleData, at[0], at[1], Notes(3, 10, 40));
        EventList bigNotes = Notes(49, 24, 50);
        // B gets 49 notes and a marker while A has its marker alone. The swap thus trades 50
        // events for 1, a difference of 49.
        Fill(StyleData, c.partB, c.slotB, bigNotes);
        StyleHeaders(c.partA, c.slotA).Sound = 11;
        StyleHeaders(c.partA, c.slotA).TrackType = 3;
        StyleHeaders(c.partA, c.slotA).LengthTicks = 1536;
        StyleHeaders(c.partB, c.slotB).Sound = 22;
        StyleHeaders(c.partB, c.slotB).Volume = 90;
        const EventList before = TrackEvents(StyleData, c.partB, c.slotB);
        const EventList markerA = TrackEvents(StyleData, c.partA, c.slotA);
        std::vector<std::int32_t> firsts;
        // Taken after all the fills, as each of them moves the tracks behind it.
        for (const auto& at : slotsBetween) firsts.push_back(StyleHeaders(at[0], at[1]).FirstEvent);

        EXPECT_TRUE(SwapStyleTracks(c.partA, c.slotA, c.partB, c.slotB));

        EXPECT_TRUE(CheckStyleStructure());
        EXPECT_TRUE(LayoutHolds(StyleData));
        EXPECT_TRUE(SameEvents(TrackEvents(StyleData, c.partA, c.slotA), before));
        EXPECT_TRUE(SameEvents(TrackEvents(StyleData, c.partB, c.slotB), markerA));
        const TrackHeader& a = StyleHeaders(c.partA, c.slotA);
        const TrackHeader& b = StyleHeaders(c.partB, c.slotB);
        EXPECT_EQ(a.EventCount, 50);
        EXPECT_EQ(b.EventCount, 1);
        EXPECT_EQ(a.Sound, 22);
        EXPECT_EQ(a.Volume, 90);
        EXPECT_EQ(b.Sound, 11);
        EXPECT_EQ(b.TrackType, 3);
        EXPECT_EQ(b.LengthTicks, 1536);
        // The marker closing A is B's former one, data bytes and all.
        EXPECT_EQ(StyleEvents[a.FirstEvent + 49].Data1, c.partB);
        EXPECT_EQ(StyleEvents[a.FirstEvent + 49].Data2, c.slotB);
        for (std::size_t i = 0; i < firsts.size(); ++i) {
            const int part = slotsBetween[i][0];
            const int slot = slotsBetween[i][1];
            // Place in the array's order, with 15 slots to a part.
            const int here = part * 15 + slot;
            const int lowPlace = std::min(c.partA * 15 + c.slotA, c.partB * 15 + c.slotB);
            const int highPlace = std::max(c.partA * 15 + c.slotA, c.partB * 15 + c.slotB);
            const bool aFirst = c.partA * 15 + c.slotA < c.partB * 15 + c.slotB;
            // Between the two places the tracks move by +49 when the small track came
            // first, by -49 when the big one did; elsewhere they stay.
            const int moved = here > lowPlace && here < highPlace ? (aFirst ? 49 : -49) : 0;
            EXPECT_EQ(StyleHeaders(part, slot).FirstEvent, firsts[i] + moved) << part << "/" << slot;
            EXPECT_EQ(StyleHeaders(part, slot).EventCount, 4);
        }
    }
}

TEST_F(TrackMerge, SwapWithItselfChangesNothing) {
    Fill(StyleData, 3, 2, Notes(5, 10, 60));
    const EventList before = TrackEvents(StyleData, 3, 2);
    // A copy of the headers in the array's order; FirstEvent of the track right behind the swapped
    // one is compared with it at 3 * 15 + 3.
    const std::vector<TrackHeader> headers = StyleHeaders.InOrder();
    EXPECT_TRUE(SwapStyleTracks(3, 2, 3, 2));
    EXPECT_TRUE(SameEvents(TrackEvents(StyleData, 3, 2), before));
    EXPECT_EQ(StyleHeaders.InOrder().size(), headers.size());
    EXPECT_EQ(StyleHeaders(3, 3).FirstEvent, headers[3 * 15 + 3].FirstEvent);
}

TEST_F(TrackMerge, SwapOutsideTheTableChangesNothing) {
    Fill(SongData, 4, Notes(2, 10, 60));
    const EventList before = TrackEvents(SongData, 0, 4);
    // Song tracks end at 47 and style parts at 96. One of the two places is valid in both calls,
    // and it must stay as it is too.
    EXPECT_FALSE(SwapSongTracks(4, 48));
    EXPECT_FALSE(SwapStyleTracks(0, 1, 97, 0));
    EXPECT_TRUE(SameEvents(TrackEvents(SongData, 0, 4), before));
    EXPECT_TRUE(LayoutHolds(SongData));
    EXPECT_TRUE(LayoutHolds(StyleData));
}

TEST_F(TrackMerge, StyleSwapExchangesEditorRecordsOnlyWhileTheEditorIsOpen) {
    // Page 4 is the case in which the records are exchanged, page 2 the one in which they stay.
    for (const std::uint8_t page : {std::uint8_t{4}, std::uint8_t{2}}) {
        SCOPED_TRACE(int(page));
        ResetAll();
        // The records have to start afresh for the second page. The first pass leaves Octave -1 at
        // (0, 1), and the second expects 0 there.
        EditTrackTable.Dim(96, 14);
        CurrentPage = page;
        EditTrackTable(0, 1).SoundIndex = 7;
        EditTrackTable(4, 3).SoundIndex = 9;
        EditTrackTable(4, 3).Octave = -1;
        EXPECT_TRUE(SwapStyleTracks(0, 1, 4, 3));
        const bool exchanged = page == 4;
        EXPECT_EQ(EditTrackTable(0, 1).SoundIndex, exchanged ? 9 : 7);
        EXPECT_EQ(EditTrackTable(0, 1).Octave, exchanged ? -1 : 0);
        EXPECT_EQ(EditTrackTable(4, 3).SoundIndex, exchanged ? 7 : 9);
    }
}

TEST_F(TrackMerge, ImportSwapExchangesHeadersSongSwapLeavesThem) {
    Fill(ImpData, 0, 2, Notes(4, 10, 60));
    ImpHeaders(0, 2).Sound = 5;
    ImpHeaders(0, 12).Sound = 6;
    // Slot 2 holds four notes and a marker, slot 12 its marker alone, so the counts 5 and 1 change
    // places. Sound goes along with the events in the import buffer.
    EXPECT_TRUE(SwapImpTracks(0, 2, 0, 12));
    EXPECT_TRUE(LayoutHolds(ImpData));
    EXPECT_EQ(ImpHeaders(0, 2).EventCount, 1);
    EXPECT_EQ(ImpHeaders(0, 12).EventCount, 5);
    EXPECT_EQ(ImpHeaders(0, 2).Sound, 6);
    EXPECT_EQ(ImpHeaders(0, 12).Sound, 5);

    const EventList first = Notes(6, 10, 70);
    Fill(SongData, 3, first);
    Fill(SongData, 20, Notes(2, 5, 30));
    SongHeaders(3).TrackType = 7;
    SongHeaders(3).Sound = 40;
    SongHeaders(3).Volume = 100;
    SongHeaders(20).TrackType = 0;
    SongHeaders(20).Sound = 1;
    const EventList moved = TrackEvents(SongData, 0, 3);
    // In a song the events and their counts change places, 7 against 3, while TrackType, Sound and
    // Volume stay with the track number.
    EXPECT_TRUE(SwapSongTracks(3, 20));
    EXPECT_TRUE(CheckSongStructure());
    EXPECT_TRUE(LayoutHolds(SongData));
    EXPECT_TRUE(SameEvents(TrackEvents(SongData, 0, 20), moved));
    EXPECT_EQ(SongHeaders(20).EventCount, 7);
    EXPECT_EQ(SongHeaders(3).EventCount, 3);
    EXPECT_EQ(SongHeaders(3).TrackType, 7);
    EXPECT_EQ(SongHeaders(3).Sound, 40);
    EXPECT_EQ(SongHeaders(3).Volume, 100);
    EXPECT_EQ(SongHeaders(20).TrackType, 0);
    EXPECT_EQ(SongHeaders(20).Sound, 1);
}

TEST_F(TrackMerge, MergesInterleaveByTimeDestinationFirst) {
    struct Case {
        const char* what;
        EventList destination;
        EventList source;
        bool keepSource;
        bool allEvents;
        EventList expected;   // without the marker
    };
    const MidiEvent cc = Event(48, 0xB0, 7, 100);
    const MidiEvent off = Event(48, 0x80, 60, 0);
    // The merge compares the next event of each track and takes the earlier one, the destination's
    // on equal times. It does not sort: with 150 against an unsorted 300, 100, 200 it takes 150
    // first, and then the rest of the source as it lies, so 100 follows 300.
    const Case cases[] = {
        {"interleave", {Note(0, 10), Note(96, 11)}, {Note(0, 20), Note(48, 21)}, false, false,
         {Note(0, 10), Note(0, 20), Note(48, 21), Note(96, 11)}},
        {"source of controllers only", {Note(0, 10), Note(96, 11)}, {cc, Event(60, 0xB0, 10, 1)}, false, false,
         {Note(0, 10), Note(96, 11)}},
        {"controllers kept with all events", {Note(0, 10), Note(96, 11)}, {cc}, true, true,
         {Note(0, 10), cc, Note(96, 11)}},
        {"note-offs taken by the work merge", {Note(0, 10)}, {off, cc}, false, false, {Note(0, 10), off}},
        {"empty destination", {}, {Note(5, 1), Note(2000000, 2)}, false, false, {Note(5, 1), Note(2000000, 2)}},
        // Once the destination has ended, late source events are still taken.
        {"source far behind the destination's end", {Note(0, 10)}, {Note(1536000, 1), Note(3000000, 2)}, false,
         false, {Note(0, 10), Note(1536000, 1), Note(3000000, 2)}},
        {"unsorted source loses nothing", {Note(150, 10)}, {Note(300, 1), Note(100, 2), Note(200, 3)}, false, false,
         {Note(150, 10), Note(300, 1), Note(100, 2), Note(200, 3)}},
        {"equal times keep each track's order", {Note(0, 10), Note(0, 11)}, {Note(0, 20), Note(0, 21)}, true,
         false, {Note(0, 10), Note(0, 11), Note(0, 20), Note(0, 21)}},
    };
    enum Which { Style, Tmp, Song };
    for (const Which which : {Style, Tmp, Song}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in buffer " + std::to_string(which));
            const bool isTmp = which == Tmp;
            // Note-offs and all events are the work merge's own.
            const bool workOnly = c.allEvents || (c.expected.size() == 2 && c.expected[1].Status == 0x80);
            if (!isTmp && workOnly) continue;
            ResetAll();
            EventBuffer& buffer = which == Style ? StyleData : which == Tmp ? TmpData : SongData;
            const int part = which == Style ? 3 : 0;   // the work table has part 0 only
            // The destination lies behind the source, with the neighbour between them. Emptying
            // the source moves the neighbour's place in the array, but its events have to stay the
            // same.
            const int d = 7;
            const int s = 2;
            Fill(buffer, part, d, c.destination);
            Fill(buffer, part, s, c.source);
            Fill(buffer, part, s + 1, Notes(2, 1, 90));   // a neighbour that must not change
            const EventList sourceBefore = TrackEvents(buffer, part, s);
            const EventList neighbour = TrackEvents(buffer, part, s + 1);
            bool ok = false;
            if (which == Style) ok = MergeStyleTracks(part, s, d, c.keepSource);
            if (which == Tmp) ok = MergeTmpTracks(part, s, d, c.keepSource, c.allEvents);
            if (which == Song) ok = MergeSongTracks(s, d, c.keepSource);
            EXPECT_TRUE(ok);
            EXPECT_TRUE(CheckStructure(buffer));
            EXPECT_TRUE(LayoutHolds(buffer));
            EventList expected = c.expected;
            // The merged track gets a new marker with 0 in Data1, even in style part 3, where Fill
            // had written 3.
            MidiEvent marker = Marker(0, d);
            expected.push_back(marker);
            EXPECT_TRUE(SameEvents(TrackEvents(buffer, part, d), expected));
            // A source that is not kept shrinks to its marker, so its count is 1 and not 0.
            if (c.keepSource)
                EXPECT_TRUE(SameEvents(TrackEvents(buffer, part, s), sourceBefore));
            else
                EXPECT_EQ(buffer.Header(part, s).EventCount, 1);
            EXPECT_TRUE(SameEvents(TrackEvents(buffer, part, s + 1), neighbour));
        }
    }
}

TEST_F(TrackMerge, ArraysFilledToTheirEndGrowForSwapsAndMerges) {
    struct Case {
        const char* what;
        EventBuffer* buffer;
        std::function<bool()> run;
    };
    // Each operation puts its result into the last slot of its table, where no track behind it
    // could lend room.
    const Case cases[] = {
        {"style swap", &StyleData, [] { return SwapStyleTracks(96, 14, 0, 0); }},
        {"import swap", &ImpData, [] { return SwapImpTracks(0, 24, 0, 0); }},
        {"song swap", &SongData, [] { return SwapSongTracks(47, 0); }},
        {"style merge", &StyleData, [] { return MergeStyleTracks(96, 0, 14, true); }},
        {"work merge", &TmpData, [] { return MergeTmpTracks(0, 0, 24, true); }},
        {"song merge", &SongData, [] { return MergeSongTracks(0, 47, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        EventBuffer& b = *c.buffer;
        const int part = b.headers.LastPart();
        Fill(b, 0, 0, Notes(300, 1, 30));
        // Style buffers have more than one part, and the style merge takes its source from slot 0
        // of the last one. For tables with a single part this would be the same track again.
        if (part != 0) Fill(b, part, 0, Notes(300, 1, 30));
        // Nothing spare behind the last track.
        b.events.resize(static_cast<std::size_t>(GetEventEnd(b)));
        b.events.shrink_to_fit();
        EXPECT_TRUE(c.run());
        EXPECT_TRUE(CheckStructure(b));
        EXPECT_TRUE(LayoutHolds(b));
        // 300 notes and one marker.
        EXPECT_EQ(b.Header(part, b.headers.LastSlot()).EventCount, 301);
    }
}

TEST_F(TrackMerge, StyleMergeDropsControllersAndMergingIntoItselfChangesNothing) {
    Fill(StyleData, 1, 0, {Note(0, 60)});
    Fill(StyleData, 1, 1, {Event(0, 0xB0, 7, 1), Note(10, 61), Event(20, 0x80, 61, 0)});
    // The arguments are part, source, destination. The controller and the note-off are dropped, so
    // the destination has its own note, the note at 10 and a marker: 3 events.
    EXPECT_TRUE(MergeStyleTracks(1, 1, 0));
    EXPECT_EQ(StyleHeaders(1, 0).EventCount, 3);
    EXPECT_EQ(StyleHeaders(1, 1).EventCount, 1);

    const EventList before = TrackEvents(StyleData, 1, 0);
    // The source is normally emptied after a merge. With source and destination the same, that
    // would wipe the track, so nothing may happen here.
    EXPECT_TRUE(MergeStyleTracks(1, 0, 0));
    EXPECT_TRUE(SameEvents(TrackEvents(StyleData, 1, 0), before));
    EXPECT_TRUE(LayoutHolds(StyleData));
}

TEST_F(TrackMerge, CollectionListsByTimeLowerTrackFirstAndLosesNothing) {
    struct Case {
        const char* what;
        std::vector<EventList> tracks;   // work tracks 0, 1, 2 of part 0
        bool marker;
        std::vector<std::uint8_t> keys;  // expected keys in order
    };
    // Unlike the merges, collecting does sort: the track with times 0, 200, 100 comes out as 0,
    // 100, 200. On equal times the lower track goes first, so key 1 of track 0 precedes key 3 of
    // track 2 at time 5.
    const Case cases[] = {
        {"equal times, lower track first", {{Note(10, 1)}, {Note(0, 2)}, {Note(0, 3)}}, false, {2, 3, 1}},
        {"unsorted track taken in time order", {{}, {Note(0, 1), Note(200, 2), Note(100, 3)}, {}}, false,
         {1, 3, 2}},
        {"with marker", {{Note(5, 1)}, {}, {Note(3, 2), Note(5, 3)}}, true, {2, 1, 3}},
        {"nothing to collect", {{}, {}, {}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        for (int t = 0; t < 3; ++t) Fill(TmpData, 0, t, c.tracks[static_cast<std::size_t>(t)]);
        Fill(TmpData, 0, 3, {Note(1, 99)});   // outside the range
        // The list starts with two foreign notes. They must be overwritten or lie beyond the
        // returned count, which is what tells how much of the list is valid, not its size.
        EventList list(2, Note(7, 7));
        const std::int32_t n = CollectTmpPartTracks(0, 0, 2, list, c.marker);
        // The marker is part of the returned count, so collecting three empty tracks with a marker
        // gives 1.
        ASSERT_EQ(n, static_cast<std::int32_t>(c.keys.size() + (c.marker ? 1 : 0)));
        ASSERT_GE(list.size(), static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(list[i].Data1, c.keys[i]) << i;
        if (c.marker) {
            EXPECT_TRUE(IsEndMarker(list[c.keys.size()]));
            EXPECT_EQ(list[c.keys.size()].Data2, 0);
        } else {
            for (std::int32_t i = 0; i < n; ++i) EXPECT_FALSE(IsEndMarker(list[static_cast<std::size_t>(i)]));
        }
        EXPECT_TRUE(LayoutHolds(TmpData));
    }
    // The target is the array being read from, which is refused. The tracks are still empty from
    // the last case, and a normal run with a marker would return 1, so 0 shows the refusal.
    EXPECT_EQ(CollectTmpPartTracks(0, 0, 2, TmpEvents, true), 0);
    EXPECT_TRUE(LayoutHolds(TmpData));
}

}  // namespace
}  // namespace qv
