/*
 * Checks the questions asked of stored tracks: whether a track is empty, whether two tracks or
 * parts are equal, and whether a part or chord group holds data. Each test fills tracks in the
 * shared buffers and then asks, mostly by passing an event list, from which the tested functions
 * tell the buffer and so the header table. The answers also depend on global shape and model
 * settings that the tests change on the way, so the order of statements within a test matters.
 */
#include "model/content_tests.h"

#include <gtest/gtest.h>

#include "makers/korg/korg.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

// Tests change globals such as TracksPerChord and DestinationModel without putting them back, so
// each one relies on this reset before it starts.
class ContentTests : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        ResetKorgState();
    }
};

// Replaces a whole track, closing the given events with the marker that a stored track needs. A
// failed ASSERT returns from this helper only, and the calling test goes on.
void Fill(EventBuffer& buffer, int part, int slot, EventList events) {
    events.push_back(Marker(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot)));
    ASSERT_TRUE(PutTrack(buffer, events, static_cast<std::int32_t>(events.size()), part, slot));
}

TEST_F(ContentTests, TrackIsEmptyAsksTheHeader) {
    Fill(StyleData, 2, 3, {Note(0, 60)});
    Fill(SongData, 0, 5, {Note(0, 60)});
    struct Case {
        const char* what;
        const EventList* events;
        int part, track;
        bool empty;
    };
    EventList loose = {Marker()};
    // For song events the part is ignored, so 200 and 9 work as well as 0. A false answer does not
    // prove that there are notes: a track outside the table and a list of no buffer give false
    // too.
    const Case cases[] = {
        {"style track with a note", &StyleEvents, 2, 3, false},
        {"style track, marker only", &StyleEvents, 2, 4, true},
        {"song track, any part", &SongEvents, 200, 6, true},
        {"song track with a note, any part", &SongEvents, 9, 5, false},
        {"work track", &TmpEvents, 0, 24, true},
        {"import part outside the table", &ImpEvents, 1, 0, false},
        {"song track outside the table", &SongEvents, 0, 48, false},
        {"list of no buffer", &loose, 0, 0, false},
    };
    EXPECT_TRUE(TrackIsEmpty(SongData, 0, 6));
    EXPECT_FALSE(TrackIsEmpty(StyleData, 2, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TrackIsEmpty(*c.events, static_cast<std::uint8_t>(c.part), static_cast<std::uint8_t>(c.track)),
                  c.empty);
    }
}

TEST_F(ContentTests, TracksAreEqualComparesTimesStatusKeysAndLowLengths) {
    struct Case {
        const char* what;
        EventList a;
        EventList b;
        bool equal;
    };
    MidiEvent loud = Note(0, 60, 96);
    loud.Data2 = 127;
    // Velocity does not count, but times, status, keys and low lengths do. The length 16484 is
    // 16384 + 100, so its low part equals that of 100 and the tracks are equal.
    const Case cases[] = {
        {"two empty tracks", {}, {}, true},
        {"empty and one note", {}, {Note(0, 60)}, false},
        {"velocities differ", {Note(0, 60, 96)}, {loud}, true},
        {"one tick apart", {Note(0, 60), Note(10, 62)}, {Note(0, 60), Note(11, 62)}, false},
        {"low lengths differ by one", {Note(0, 60, 96)}, {Note(0, 60, 97)}, false},
        {"equal low words", {Note(0, 60, 100)}, {Note(0, 60, 16484)}, true},
        {"status differs", {Note(0, 60)}, {Note(0, 60, 96, 0x91)}, false},
        {"key differs", {Note(0, 60)}, {Note(0, 61)}, false},
        {"counts differ", {Note(0, 60)}, {Note(0, 60), Note(1, 60)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        Fill(StyleData, 1, 2, c.a);
        Fill(StyleData, 7, 11, c.b);
        EXPECT_EQ(TracksAreEqual(StyleEvents, 1, 2, 7, 11), c.equal);
        // The same pair is asked in reverse, since the answer must not depend on which track comes
        // first.
        EXPECT_EQ(TracksAreEqual(StyleEvents, 7, 11, 1, 2), c.equal);
        Fill(SongData, 0, 3, c.a);
        Fill(SongData, 0, 40, c.b);
        EXPECT_EQ(TracksAreEqual(SongEvents, 5, 3, 9, 40), c.equal);
        EXPECT_EQ(TracksAreEqual(SongData, 0, 3, 0, 40), c.equal);
    }
    EXPECT_FALSE(TracksAreEqual(StyleEvents, 1, 2, 1, 15));   // outside the table
    EventList loose = {Marker()};
    // A list of no buffer has no headers to look up, so even a track compared with itself is not
    // equal.
    EXPECT_FALSE(TracksAreEqual(loose, 0, 0, 0, 0));
}

TEST_F(ContentTests, KorgPatternTracksAreAddressedByNumber) {
    // Three tracks of two events each start at 0, 2 and 4. The first two are alike, and the third
    // differs in its key.
    KorgPatternEvents = {Note(0, 36), Marker(), Note(0, 36), Marker(), Note(0, 38), Marker()};
    // 2001 headers make 2000 the last valid track number, so 2001 below is the first one outside.
    KorgPatternHeaders.assign(2001, TrackHeader{});
    for (int t = 0; t < 3; ++t) {
        KorgPatternHeaders[static_cast<std::size_t>(t)].FirstEvent = 2 * t;
        KorgPatternHeaders[static_cast<std::size_t>(t)].EventCount = 2;
    }
    // Only 6 events exist, so a block starting at 6 has nothing to read and the comparison must
    // give false.
    KorgPatternHeaders[1500].FirstEvent = 6;   // a block beyond the events
    KorgPatternHeaders[1500].EventCount = 2;
    // Parts 0 and 9 differ, yet the tracks are equal: the track number alone selects the header.
    EXPECT_TRUE(TracksAreEqual(KorgPatternEvents, 0, 0, 9, 1));
    EXPECT_FALSE(TracksAreEqual(KorgPatternEvents, 0, 0, 0, 2));
    EXPECT_FALSE(TracksAreEqual(KorgPatternEvents, 0, 0, 0, 1500));
    EXPECT_FALSE(TracksAreEqual(KorgPatternEvents, 0, 0, 0, 2001));
    EXPECT_FALSE(TracksAreEqual(KorgPatternEvents, 0, -1, 0, 0));
}

TEST_F(ContentTests, PartsAreEqualUsesTheStyleShape) {
    // Computed while TracksPerChord still has its starting value. The slot is the last track of
    // the last chord group, so a comparison that stopped early would miss the difference placed
    // there later.
    const int last = ChordGroups * TracksPerChord - 1;
    for (const int part : {4, 5}) {
        Fill(StyleData, part, 0, {Note(0, 36)});
        Fill(StyleData, part, last, {Note(0, 60)});
    }
    EXPECT_TRUE(PartsAreEqual(StyleEvents, 4, 5));
    Fill(StyleData, 5, last, {Note(0, 61)});
    EXPECT_FALSE(PartsAreEqual(StyleEvents, 4, 5));
    // Tracks beyond the shape are not compared.
    TracksPerChord = 4;
    EXPECT_TRUE(PartsAreEqual(StyleEvents, 4, 5));
}

TEST_F(ContentTests, PartAndChordGroupDataTests) {
    // Import chord groups are 10 slots apart, whatever the tracks per chord. Slot 24 is therefore
    // track 4 of group 2, and a fourth group would start at slot 30.
    ImpChordGroups = 4;
    ImpTracksPerChord = 8;
    // Import chord group 3 (slots 30..) lies outside the table and is not looked at.
    Fill(ImpData, 0, 24, {Note(0, 60)});
    EXPECT_TRUE(ImpPartHasData(0));
    ClearImpData();
    EXPECT_FALSE(ImpPartHasData(0));
    // Slot 9 is track 9 of group 0. The test for the part looks at it, but the test for the group
    // stops after the 8 tracks per chord.
    Fill(ImpData, 0, 9, {Note(0, 60)});   // stride slot beyond the tracks per chord
    EXPECT_TRUE(ImpPartHasData(0));
    EXPECT_FALSE(ChordGroupHasData(ImpEvents, 0, 0));
    // Slot 17 is track 7 of group 1, the last one that 8 tracks per chord still include.
    Fill(ImpData, 0, 17, {Note(0, 60)});
    EXPECT_TRUE(ChordGroupHasData(ImpEvents, 1, 0));
    EXPECT_FALSE(ChordGroupHasData(ImpEvents, 2, 0));

    Fill(StyleData, 8, 2, {Note(0, 60)});
    EXPECT_TRUE(StylePartHasData(8));
    EXPECT_FALSE(StylePartHasData(9));
    struct Case {
        const char* what;
        std::uint8_t model;
        const EventList* events;
        int group, part;
        bool expected;
    };
    // The only note lies in group 0 of part 8. With model 33 the group is not told apart, so group
    // 1 answers true for that part; with model 5 it answers false.
    const Case cases[] = {
        {"style group 0", 5, &StyleEvents, 0, 8, true},
        {"style group 1", 5, &StyleEvents, 1, 8, false},
        {"SFF answers for the part", 33, &StyleEvents, 1, 8, true},
        {"SFF part without data", 33, &StyleEvents, 1, 9, false},
        {"song buffer", 5, &SongEvents, 0, 0, false},
        {"part outside the table", 5, &StyleEvents, 0, 200, false},
        {"group outside the table", 5, &StyleEvents, 3, 8, false},
        {"work buffer", 5, &TmpEvents, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        EXPECT_EQ(ChordGroupHasData(*c.events, static_cast<std::uint8_t>(c.group), static_cast<std::uint8_t>(c.part)),
                  c.expected);
    }
}

TEST_F(ContentTests, WorkChordGroupsAfterASongToStyleSource) {
    Fill(TmpData, 0, 10, {Note(0, 60)});   // group 1, first track
    Fill(TmpData, 0, 4, {Note(0, 60)});    // group 0, last of 5 tracks
    EXPECT_TRUE(TmpChordGroupHasData(0, 0));
    EXPECT_TRUE(TmpChordGroupHasData(1, 0));
    // With 4 tracks per chord, group 0 ends at slot 3, and the note in slot 4 no longer counts.
    TracksPerChord = 4;
    EXPECT_FALSE(TmpChordGroupHasData(0, 0));
    // Slot 10 was the first track of group 1 above, so fewer tracks per chord alone would not hide
    // it. With this source model the note there does not count for group 1.
    SourceModel = 39;
    EXPECT_FALSE(TmpChordGroupHasData(1, 0));
    // Slot 4 is within group 0 again, so its note counts under this source model too.
    TracksPerChord = 5;
    EXPECT_TRUE(TmpChordGroupHasData(0, 0));
}

}  // namespace
}  // namespace qv
