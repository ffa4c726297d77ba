/*
 * Feeds hand-made event lists to the song split and checks the 16 channel tracks it leaves in the
 * song buffer. The split reads its input list and the time signature, then writes the headers and
 * events of slots 0 to 15, so a test has to set the signature before the call. The lookups of drum
 * kit groups and first note channels are checked here too, the latter on tracks from each of the
 * buffers. These buffers are global, which is why every test that uses them starts from a reset.
 */
#include "model/song_split.h"

#include <gtest/gtest.h>

#include "model/track_clean.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

class SongSplit : public ::testing::Test {
protected:
    // Clears what an earlier test left in the global buffers and settings.
    void SetUp() override { ResetAll(); }
};

// The reader's list: channel messages of several channels in file order, with the reader's
// end events and unused zero elements between them.
EventList MixedSong() {
    return {
        Event(0, 0xC0, 5),                 // channel 0: first program 5
        Event(0, 0xB0, 7, 100),
        Note(480, 60, 100, 0x90),
        Note(10, 62, 1, 0x90),             // out of time order: sorted into place
        Event(500, 0xC0, 9),               // a later program does not count
        Marker(),                          // the reader's end event
        Note(40, 38, 1, 0x92),             // channel 2: before the drum switch
        Event(50, 0xB2, 99, 24),           // NRPN MSB 24: channel 2 plays drums from here
        Note(60, 38, 1, 0x92),
        Note(70, 38, 0, 0x92),
        Event(0, 0xC4, 33),                // channel 4: program and controllers only
        Event(0, 0xB4, 10, 64),
        Note(0, 36, 0, 0x99),              // channel 9 (MIDI 10): drums at once
        Note(0, 42, 1, 0x99),
        Note(96, 38, 5, 0x99),
        Note(0, 60, 1, 0x91),              // channel 1: a short note stays short
        Note(100, 48, 20000, 0x91),        // a long note keeps both length words
        MidiEvent{},                       // unused element
        Event(0, 0xFF, 0x51, 3),           // no channel message
    };
}

TEST_F(SongSplit, EachChannelBecomesOneTypedSortedTrack) {
    // Gives each slot a recognizable sound number, so that a kept value can be told from one taken
    // from a program change.
    for (int c = 0; c < 16; ++c) SongHeaders(c).Sound = 1000 + c;   // kept where no program comes
    SongHeaders(20).Sound = 77;
    SongHeaders(20).LengthBars = 9;
    // Slots above 15 belong to no channel. The split must leave them alone even though it rebuilds
    // the tracks that lie before them.
    ASSERT_TRUE(PutSongTrack(Track({Note(0, 70)}), 2, 30));
    const EventList track30 = TrackEvents(SongData, 0, 30);

    SplitSongByChannel(MixedSong());

    EXPECT_EQ(MessageCount(), 0u) << LastMessage();
    ASSERT_TRUE(LayoutHolds(SongData));
    struct Expect {
        int channel;
        std::uint8_t type;
        std::int32_t sound;
        std::vector<std::pair<std::int32_t, std::int32_t>> notes;   // (time, length) in track order
        std::int32_t events;                                      // marker included
    };
    // On a drum channel (type 0) notes shorter than 2 ticks are raised to 2, but on channel 2 only
    // after the NRPN, so the note at 40 keeps its length of 1. Channel 0 counts 6 events: two
    // programs, a controller, two notes and the marker. The unused element, whose status is 0, is
    // not among them. Channel 4 gets its sound from the program but, having no notes, keeps only
    // the marker.
    const Expect expected[] = {
        {0, 5, 5, {{10, 1}, {480, 100}}, 6},
        {1, 5, 1001, {{0, 1}, {100, 20000}}, 3},
        {2, 0, 1002, {{40, 1}, {60, 2}, {70, 2}}, 5},
        {3, 5, 1003, {}, 1},
        {4, 5, 33, {}, 1},
        {9, 0, 1009, {{0, 2}, {0, 2}, {96, 5}}, 4},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(::testing::Message() << "channel " << e.channel);
        const TrackHeader& h = SongHeaders(e.channel);
        EXPECT_EQ(h.TrackType, e.type);
        EXPECT_EQ(h.SongChannel, e.channel);
        EXPECT_EQ(h.Sound, e.sound);
        const EventList events = TrackEvents(SongData, 0, e.channel);
        ASSERT_EQ(static_cast<std::int32_t>(events.size()), e.events);
        // The closing marker carries the channel number in its second data byte.
        EXPECT_EQ(events.back().Data2, e.channel);
        std::vector<std::pair<std::int32_t, std::int32_t>> notes;
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i].Status & 0x0F, e.channel);
            if (i > 0) {
                EXPECT_LE(events[i - 1].Time, events[i].Time);
            }
            if (GetEventType(events[i].Status) == 9) notes.emplace_back(events[i].Time, NoteLength(events[i]));
        }
        EXPECT_EQ(notes, e.notes);
    }
    // The common length: the long note ends at 20100, in bar 27, so 28 bars of 768.
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(SongHeaders(c).LengthTicks, 28 * 768) << c;
        EXPECT_EQ(SongHeaders(c).LengthBars, 28) << c;
    }
    EXPECT_EQ(SongHeaders(20).Sound, 77);
    EXPECT_EQ(SongHeaders(20).LengthBars, 9);
    EXPECT_EQ(TrackEvents(SongData, 0, 30).size(), track30.size());
    EXPECT_EQ(TrackEvents(SongData, 0, 30)[0].Data1, 70);
}

TEST_F(SongSplit, LengthCountsTheBarsTheEndReachesPlusOne) {
    struct Case {
        std::uint8_t numerator, denominator;
        std::int32_t noteTime, noteLength;   // -1: no note at all
        std::int32_t ticks;
        std::int16_t bars;
    };
    // The bar count is (end + 2 * bar - 15) / bar, rounded down. In 4/4 an end at 14 gives 1535 /
    // 768 = 1 and an end at 15 gives 1536 / 768 = 2, so an end within the first 15 ticks of a bar
    // does not count for a further one. A bar is 768 * numerator / denominator ticks: 576 for both
    // 3/4 and 6/8.
    const Case cases[] = {
        {4, 4, -1, 0, 768, 1},       {4, 4, 10, 4, 768, 1},      {4, 4, 10, 5, 1536, 2},
        {4, 4, 700, 82, 1536, 2},    {4, 4, 700, 83, 2304, 3},   {4, 4, 1500, 50, 2304, 3},
        {3, 4, 0, 575, 1152, 2},     {6, 8, 0, 10, 576, 1},
        // 24 ticks a bar: the bar count is held as far as 16 bits reach.
        {1, 32, 1000000, 0, 1000032, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.numerator) << "/" << int(c.denominator) << " note at " << c.noteTime);
        // The cases share the global song buffer, so each one needs a fresh start.
        ResetAll();
        SourceTimeSignature = TimeSignature{c.numerator, static_cast<std::uint8_t>(c.numerator - 1), c.denominator};
        EventList song;
        // A negative time stands for an empty song, which still gets one bar.
        if (c.noteTime >= 0) song.push_back(Note(c.noteTime, 60, c.noteLength, 0x95));
        SplitSongByChannel(song);
        for (int ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(SongHeaders(ch).LengthTicks, c.ticks);
            EXPECT_EQ(SongHeaders(ch).LengthBars, c.bars);
        }
    }
}

TEST_F(SongSplit, ATimeSignatureWithoutBarLengthCountsFourQuarters) {
    // A denominator of 0 gives no bar length, so 768 ticks are used: the note ends at 783, and
    // (783 + 1521) / 768 gives 3 bars.
    SourceTimeSignature = TimeSignature{4, 3, 0};
    SplitSongByChannel({Note(700, 60, 83)});
    EXPECT_EQ(SongHeaders(0).LengthTicks, 2304);
    EXPECT_EQ(SongHeaders(15).LengthBars, 3);
}

TEST(DrumKitGroup, KitsFallIntoTheirGroups) {
    // Most programs here drop to a multiple of eight, as 9 to 8 and 57 to 56. Program 25 keeps a
    // group of its own, while 26 goes back to 24. Above 64 the cases fall to group 0.
    const std::pair<int, int> cases[] = {{0, 0},   {7, 0},   {9, 8},    {24, 24}, {25, 25}, {26, 24},
                                         {33, 32}, {64, 64}, {65, 0},   {127, 0}, {48, 48}, {57, 56}};
    for (const auto& [program, group] : cases)
        EXPECT_EQ(GetDrumKitGroup(static_cast<std::uint8_t>(program)), group) << program;
}

TEST_F(SongSplit, FirstNoteChannelOfATrackOfAnyBuffer) {
    // The first number is the event count with the marker included: three events and the marker
    // make 4. The notes are on channels 3 and 5, and the earlier one decides.
    ASSERT_TRUE(PutTmpTrack(Track({Event(0, 0xB3, 7, 90), Note(5, 60, 10, 0x93), Note(6, 60, 10, 0x95)}), 4, 0, 0, 2));
    ASSERT_TRUE(PutTmpTrack(Track({Event(0, 0xB3, 7, 90), Event(1, 0xC3, 4)}), 3, 0, 0, 3));
    // Stored as track 0 of chord group 1 in part 7, and looked up below by its combined slot
    // number, 5.
    ASSERT_TRUE(PutStyleTrack(Track({Note(0, 36, 10, 0x9A)}), 2, 7, 1, 0));
    SplitSongByChannel({Note(0, 36, 10, 0x99), Note(0, 60, 10, 0x91)});
    // This list does hold a note, so the -1 expected for it can only come from its belonging to
    // none of the buffers.
    EventList stranger = Track({Note(0, 60)});

    struct Case {
        const char* what;
        const EventList* events;
        int part, track, channel;
    };
    const Case cases[] = {
        {"work track, note after a controller", &TmpEvents, 0, 2, 3},
        {"work track without notes", &TmpEvents, 0, 3, -1},
        {"empty work track", &TmpEvents, 0, 4, -1},
        {"style track by combined index", &StyleEvents, 7, 5, 10},
        {"song slot 9 after a split, part ignored", &SongEvents, 3, 9, 9},
        {"song slot without notes", &SongEvents, 0, 2, -1},
        {"a list of no buffer", &stranger, 0, 0, -1},
        {"a track outside the table", &TmpEvents, 5, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFirstNoteChannel(*c.events, static_cast<std::uint8_t>(c.part), static_cast<std::uint8_t>(c.track)),
                  c.channel)
            << c.what;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace testing_model;

TEST(SongSplitWide, AChannelOfMoreThanSixteenBitsOfEvents) {
    // This test does not use the fixture, so it has to reset the buffers itself.
    ResetAll();
    EventList song;
    // 70000 events exceed the 65535 that 16 bits can hold, so a narrow counter or index anywhere
    // in the split would wrap around. The count expected below is one higher because of the
    // marker.
    for (int i = 0; i < 70000; ++i) song.push_back(Note(i, static_cast<std::uint8_t>(36 + i % 40), 1, 0x99));
    song.push_back(Note(0, 60, 10, 0x90));
    SplitSongByChannel(song);
    EXPECT_EQ(SongHeaders(9).EventCount, 70001);
    EXPECT_EQ(SongHeaders(0).EventCount, 2);
    // The last note of the channel, found through FirstEvent, must also have been raised to the
    // drum minimum of 2 ticks.
    EXPECT_EQ(NoteLength(SongEvents[static_cast<std::size_t>(SongHeaders(9).FirstEvent) + 69999]), 2);
    // The last note starts at 69999 and ends at 70001, so the count is 71522 / 768 = 93 bars.
    EXPECT_EQ(SongHeaders(9).LengthBars, (69999 + 2 + 2 * 768 - 15) / 768);
    EXPECT_TRUE(LayoutHolds(SongData));
    EXPECT_EQ(MessageCount(), 0u) << LastMessage();
}

}  // namespace
}  // namespace qv
