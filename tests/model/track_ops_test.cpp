/*
 * Checks the basic operations on tracks: testing a buffer's structure, copying events and tracks,
 * clearing tracks and writing single events. A sound buffer has each track's block end where the
 * next begins, with an end marker as the block's last event. Copies and clears change a block's
 * size, so they must move the blocks behind it and correct their FirstEvent; LayoutHolds confirms
 * that after them. Failures reach the user through a message, so the tests also count messages and
 * read the last one.
 */
#include "model/track_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

class TrackOps : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
};

// The message counts parts and tracks from 1, so part 2, slot 4 is shown as Part 3, Track 5. A
// block is blamed when its end misses the next block's start: moving header 10 breaks block 9,
// shown as Track 10, and a wild header 47 breaks block 46, shown as Track 47. The very last block
// has no successor, so its marker alone can betray it.
TEST_F(TrackOps, StructureCheckNamesTheFirstBrokenBlock) {
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::function<bool()> check;
        std::vector<std::string> expected;   // pieces of the message, in order
    };
    const Case cases[] = {
        {"style block ending with a note",
         [] { PutStyleTrack({Note(0, 60), Note(5, 62), Note(9, 64)}, 3, 2, 0, 4); },
         CheckStyleStructure,
         {"Structure Error in Style Data!", "\r\n", "First Error in Part 3, Track 5"}},
        {"song gap between tracks 9 and 10",
         [] {
             PutSongTrack(Track({Note(0, 60)}), 2, 0);   // track 9 now ends at 11
             SongHeaders(10).FirstEvent += 1;
         },
         CheckSongStructure,
         {"Structure Error in Song Data!", "\r\n", "First Error in Track 10"}},
        {"import marker with the wrong time",
         [] { ImpEvents[ImpHeaders(0, 7).FirstEvent].Time = 5; },
         CheckImpStructure,
         {"Structure Error in imp Data!", "First Error in Part 1, Track 8"}},
        {"work overlap",
         [] { TmpHeaders(0, 3).EventCount = 2; },
         CheckTmpStructure,
         {"Structure Error in Tmp Data!", "First Error in Part 1, Track 4"}},
        {"the very last header, by its marker alone",
         [] { StyleEvents[StyleHeaders(96, 14).FirstEvent].Status = 0x90; },
         CheckStyleStructure,
         {"Structure Error in Style Data!", "First Error in Part 97, Track 15"}},
        {"a header that points beyond the array",
         [] { SongHeaders(47).FirstEvent = 2000000000; },
         CheckSongStructure,
         {"First Error in Track 47"}},
        {"a negative place",
         [] { SongHeaders(0).FirstEvent = -5; },
         CheckSongStructure,
         {"First Error in Track 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        ASSERT_TRUE(c.check());
        ASSERT_EQ(MessageCount(), 0u);
        c.damage();
        // Counted after the damage, so that the difference of one is due to the check itself.
        const std::size_t shown = MessageCount();
        EXPECT_FALSE(c.check());
        ASSERT_EQ(MessageCount(), shown + 1);
        EXPECT_EQ(LastTitle(), "Memory Manager");
        // Searching on from the end of the last piece found makes the order of the pieces count,
        // not just their presence.
        std::size_t at = 0;
        for (const std::string& piece : c.expected) {
            const std::size_t found = LastMessage().find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << " in " << LastMessage();
            if (found != std::string::npos) at = found + piece.size();
        }
    }
}

TEST_F(TrackOps, CopyEventsCopiesAscendingCutsAtTheSourceAndGrowsTheDestination) {
    const auto run0 = [] { return EventList{Note(0, 1), Note(1, 2), Note(2, 3), Note(3, 4)}; };
    EventList source = {Note(0, 1), Note(1, 2), Note(2, 3), Note(3, 4)};
    EventList destination(2);
    EXPECT_EQ(CopyEvents(source, 0, destination, 1, 0), 0);
    EXPECT_EQ(destination.size(), 2u);
    // The arguments are source, first index, destination, first index, count. Three events from
    // index 1 on need a destination of 1 + 3 = 4, so it grows from 2.
    EXPECT_EQ(CopyEvents(source, 1, destination, 1, 3), 3);
    ASSERT_EQ(destination.size(), 4u);
    EXPECT_EQ(destination[1].Data1, 2);
    EXPECT_EQ(destination[3].Data1, 4);
    EXPECT_EQ(CopyEvents(source, 2, destination, 0, 10), 2);   // only two left in the source
    EXPECT_EQ(CopyEvents(source, 4, destination, 0, 1), 0);
    EXPECT_EQ(CopyEvents(source, -1, destination, 0, 1), 0);
    EXPECT_EQ(CopyEvents(source, 0, destination, -1, 1), 0);
    // Within one array, ascending order: the first event runs through the overlap.
    EXPECT_EQ(CopyEvents(source, 0, source, 1, 3), 3);
    for (const MidiEvent& e : source) EXPECT_EQ(e.Data1, 1);
    // Behind the destination's end: the gap in front of the copy is zero events.
    EventList behind = {Note(5, 9)};
    // Index 3 plus two events makes five; indices 1 and 2 did not exist before and are the gap.
    EXPECT_EQ(CopyEvents(run0(), 1, behind, 3, 2), 2);
    ASSERT_EQ(behind.size(), 5u);
    EXPECT_EQ(behind[0].Data1, 9);
    EXPECT_EQ(behind[1].Time, 0);
    EXPECT_EQ(behind[2].Status, 0);
    EXPECT_EQ(behind[3].Data1, 2);
    EXPECT_EQ(behind[4].Data1, 3);
    // Backwards over an overlap each event moves once; a run onto itself stays.
    EventList run = run0();
    // Reading ahead of the writing, the ascending order does no damage: 1, 2, 3, 4 becomes 2, 3,
    // 4, 4, the last event being the one not overwritten.
    EXPECT_EQ(CopyEvents(run, 1, run, 0, 3), 3);
    EXPECT_EQ(CopyEvents(run, 0, run, 0, 4), 4);
    const std::uint8_t moved[] = {2, 3, 4, 4};
    for (std::size_t i = 0; i < run.size(); ++i) EXPECT_EQ(run[i].Data1, moved[i]) << i;
}

TEST_F(TrackOps, CopyStyleTrackTakesEventsAndHeaderAndKeepsItsPlace) {
    std::vector<MidiEvent> notes;
    for (int i = 0; i < 9; ++i) notes.push_back(Note(i * 10, static_cast<std::uint8_t>(60 + i)));
    // Nine notes and the marker make 10 events.
    ASSERT_TRUE(PutStyleTrack(Track(notes), 10, 0, 0, 1));
    StyleHeaders(0, 1).Sound = 33;
    StyleHeaders(0, 1).Volume = 90;
    StyleHeaders(0, 1).TrackType = 3;
    const std::int32_t firstBefore = StyleHeaders(2, 1).FirstEvent;
    const std::int32_t laterBefore = StyleHeaders(2, 2).FirstEvent;
    ASSERT_TRUE(CopyStyleTrack(0, 0, 1, 2, 0, 1));
    const TrackHeader& h = StyleHeaders(2, 1);
    EXPECT_EQ(h.EventCount, 10);
    EXPECT_EQ(h.Sound, 33);
    EXPECT_EQ(h.Volume, 90);
    EXPECT_EQ(h.TrackType, 3);
    // FirstEvent is the one header field that must not be copied, as it says where the destination
    // lies. The destination grows from 1 event to 10, so the next track moves by 9.
    EXPECT_EQ(h.FirstEvent, firstBefore);
    EXPECT_EQ(StyleHeaders(2, 2).FirstEvent, laterBefore + 9);
    EXPECT_EQ(TrackEvents(StyleData, 2, 1)[8].Data1, 68);
    EXPECT_TRUE(LayoutHolds(StyleData));

    const EventList before = StyleEvents;
    ASSERT_TRUE(CopyStyleTrack(2, 0, 1, 2, 0, 1));   // onto itself
    // Compares the raw bytes, so fields that other checks leave out, such as Spare, have to be
    // unchanged as well.
    EXPECT_EQ(0, std::memcmp(before.data(), StyleEvents.data(), before.size() * sizeof(MidiEvent)));
}

TEST_F(TrackOps, CopyTmpTrackUsesTheStrideOfTen) {
    ASSERT_TRUE(PutTmpTrack(Track({Note(0, 50), Note(1, 51)}), 3, 0, 1, 2));   // slot 12
    TmpHeaders(0, 12).Pan = 5;
    // A chord group takes ten slots here: group 1, track 2 is slot 12, and group 2, track 0 is
    // slot 20.
    ASSERT_TRUE(CopyTmpTrack(0, 1, 2, 0, 2, 0));                              // to slot 20
    EXPECT_EQ(TmpHeaders(0, 20).EventCount, 3);
    EXPECT_EQ(TmpHeaders(0, 20).Pan, 5);
    EXPECT_EQ(TrackEvents(TmpData, 0, 20)[1].Data1, 51);
    EXPECT_TRUE(LayoutHolds(TmpData));
}

TEST_F(TrackOps, CopySongTrackMakesRoomFirst) {
    std::vector<MidiEvent> notes;
    for (int i = 0; i < 64453; ++i) notes.push_back(Note(i, 60));
    ASSERT_TRUE(PutSongTrack(Track(notes), 64454, 0));
    notes.resize(499);
    ASSERT_TRUE(PutSongTrack(Track(notes), 500, 1));
    // 64454 and 500 events plus one marker for each of the other 46 tracks make 65000.
    ASSERT_EQ(GetSongEventEnd(), 65000);
    ASSERT_EQ(SongEvents.size() - 1, 65536u);
    SongHeaders(1).SongChannel = 4;
    ASSERT_TRUE(CopySongTrack(1, 5));
    // The array grows before the copy. The new end is 65000 + 499, not 500 more, because the
    // marker that track 5 already had is replaced.
    EXPECT_EQ(SongEvents.size() - 1, 70132u);
    EXPECT_EQ(SongHeaders(5).EventCount, 500);
    EXPECT_EQ(SongHeaders(5).SongChannel, 4);
    EXPECT_EQ(GetSongEventEnd(), 65499);
    EXPECT_TRUE(LayoutHolds(SongData));
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(TrackOps, ClearsLeaveOnlyAMarkerWithPartAndSlot) {
    const EventList list = Track({Note(0, 60), Note(4, 62)});
    for (int slot = 0; slot < 15; ++slot) ASSERT_TRUE(PutStyleTrack(list, 3, 4, 0, static_cast<std::uint8_t>(slot)));
    StyleHeaders(4, 7).Sound = 12;
    ASSERT_TRUE(ClearStyleTrack(4, 7));
    EXPECT_EQ(StyleHeaders(4, 7).EventCount, 1);
    EXPECT_EQ(StyleHeaders(4, 7).Sound, 12);   // no other header field changes
    const MidiEvent marker = TrackEvents(StyleData, 4, 7)[0];
    EXPECT_TRUE(IsEndMarker(marker));
    EXPECT_EQ(marker.Data1, 4);
    EXPECT_EQ(marker.Data2, 7);
    EXPECT_EQ(marker.LengthLow, 0);

    // Two groups of five tracks are in use, so clearing the part stops after slot 9, and slots 10
    // to 14 keep their two notes and marker.
    ChordGroups = 2;   // slots 0 to 9 of the part
    ASSERT_TRUE(ClearStylePartTracks(4));
    for (int slot = 0; slot < 15; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(StyleHeaders(4, slot).EventCount, slot < 10 ? 1 : 3);
    }
    EXPECT_TRUE(LayoutHolds(StyleData));

    ASSERT_TRUE(PutSongTrack(list, 3, 20));
    ASSERT_TRUE(ClearSongTrack(20));
    EXPECT_EQ(TrackEvents(SongData, 0, 20)[0].Data2, 20);
    EXPECT_EQ(TrackEvents(SongData, 0, 20)[0].Data1, 0);
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(TrackOps, ClearTmpPartTracksLeavesTheTablesLastSlot) {
    TmpHeaders.Dim(1, 30);
    // The table has just got a new size, so the work buffer must be laid out again before tracks
    // are put into it.
    ClearTmpData();
    const EventList list = Track({Note(0, 60)});
    for (int slot = 0; slot <= 30; ++slot) ASSERT_TRUE(PutTmpTrack(list, 2, 1, 0, static_cast<std::uint8_t>(slot)));
    // Slots 0 to 29 are cleared and slot 30, the last of this table, keeps its note and marker.
    // Clearing that slot by itself still works.
    ASSERT_TRUE(ClearTmpPartTracks(1));
    for (int slot = 0; slot <= 29; ++slot) EXPECT_EQ(TmpHeaders(1, slot).EventCount, 1) << slot;
    EXPECT_EQ(TmpHeaders(1, 30).EventCount, 2);
    ASSERT_TRUE(ClearTmpTrack(1, 30));
    EXPECT_EQ(TrackEvents(TmpData, 1, 30)[0].Data2, 30);
    EXPECT_TRUE(LayoutHolds(TmpData));
}

TEST_F(TrackOps, SettersWriteOneEventAndGrowTheList) {
    EventList list(2);
    // Old values in fields that the call does not name show which are reset: the second data byte
    // and both length words become 0, while Spare is left alone.
    list[1].Spare = 0x77;
    list[1].Data2 = 9;
    list[1].LengthLow = 9;
    SetEvent(list, 1, 480, 0x91, 64);
    EXPECT_EQ(list[1].Time, 480);
    EXPECT_EQ(list[1].Status, 0x91);
    EXPECT_EQ(list[1].Data1, 64);
    EXPECT_EQ(list[1].Data2, 0);
    EXPECT_EQ(list[1].LengthHigh, 0);
    EXPECT_EQ(list[1].LengthLow, 0);
    EXPECT_EQ(list[1].Spare, 0x77);
    SetEvent(list, 0, 1, 0xC0, 5, 2, 1, 3);   // the high word before the low one
    EXPECT_EQ(list[0].LengthHigh, 1);
    EXPECT_EQ(list[0].LengthLow, 3);
    // Index 5 lies beyond the two events, so the list grows to six. A negative index is ignored
    // and leaves the size as it is.
    SetEndMarker(list, 5, 42);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_TRUE(IsEndMarker(list[5]));
    EXPECT_EQ(list[5].Data2, 42);
    EXPECT_EQ(list[5].Data1, 0);
    SetEndMarker(list, -1, 1);
    EXPECT_EQ(list.size(), 6u);
}

}  // namespace
}  // namespace qv
