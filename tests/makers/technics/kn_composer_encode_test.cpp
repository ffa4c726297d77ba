// The byte stream of a composer track: steps, notes and their chord alterations, bends and
// controllers, the padding to the track end; and the stream read back by the decoder.
#include <gtest/gtest.h>

#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace technicstest;

// Stores small hand-made tracks in the style, encodes them as a composer's byte stream and
// compares the result with streams written out by hand. The encoder finds its events in the style
// by part and track, so Put has to run before Encode, and it also depends on the track end and
// bend range that SetUp leaves in globals. In the expected streams 129 moves on one quarter of 192
// ticks and 131 ends the track. Times within a quarter and lengths are halved, so tick 200 becomes
// one step and offset 4. The last test sends a stream back through the decoder.
MidiEvent Event(std::int32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int16_t length = 0,
                std::int16_t tag = 0) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
    e.LengthLow = length;
    e.LengthHigh = tag;
    return e;
}

MidiEvent End() { return Event(kEndMarkerTime, kEndMarkerStatus, 0, 0); }

class KnEncode : public ::testing::Test {
protected:
    // The world is reset before each test, so a test may change a global such as KnTrackEndTicks
    // without disturbing the next one.
    void SetUp() override {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(kKn3000));
        KnPitchBendRange = 2;
        // Four quarters of 192 ticks, which is why most expected streams here hold four step codes
        // in all.
        KnTrackEndTicks = 768;
    }
    // Stores the events (an end marker added) as the track of chord group g of part 0.
    void Put(int track, int g, EventList events) {
        // The marker is added before the size is taken, so the count handed on includes it. The
        // list came by value, and the caller's events stay as they were.
        events.push_back(End());
        ASSERT_TRUE(PutStyleTrack(events, static_cast<std::int32_t>(events.size()), 0, static_cast<std::uint8_t>(g),
                                  static_cast<std::uint8_t>(track)));
    }
    // Cuts the zero padding off, so that the expected streams need not spell it out. No stream
    // byte is lost by this, because a finished stream ends with 131.
    Bytes Encode(int track) {
        Bytes out(249, 0);
        result_ = EncodeKnComposerTrack(0, track, out, false, 249);
        while (!out.empty() && out.back() == 0) out.pop_back();
        return out;
    }
    // Return value of the latest Encode: -1 after a stream was written. A track without notes
    // gives 0 instead.
    std::int16_t result_ = 0;
};

Bytes Steps(int n) { return Bytes(static_cast<std::size_t>(n), 129); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(KnEncode, EventsBecomeCodesWithinTheirQuarter) {
    struct Case {
        const char* what;
        EventList events;
        Bytes bytes;
    };
    // Most cases carry this note because a track without notes is not encoded at all. Its length
    // of 192 ticks is 96 half ticks, written as 0 and 1: the second byte counts whole quarters.
    const MidiEvent note = Event(0, 0x90, 60, 100, 192);
    // With a range of 2 the distance of a bend from 64 is divided by 6 and cut toward zero: 0
    // gives 54, 127 gives 74, and 1 gives 54 again, so it is dropped as a repeat. The event at
    // tick 800 lies 32 ticks behind the end at 768, hence offset 16 after the fourth step.
    const std::vector<Case> cases = {
        {"an event at tick 200 follows one step, offset 4",
         {Event(200, 0x90, 60, 100, 192)}, Cat({Steps(1), {144, 4, 60, 100, 0, 1}, Steps(3), {131}})},
        {"a note of 190 ticks", {Event(0, 0x90, 60, 100, 190)}, Cat({{144, 0, 60, 100, 95, 0}, Steps(4), {131}})},
        {"bends narrowed by the range, a repeat dropped",
         {note, Event(2, 0xE0, 0, 0), Event(4, 0xE0, 0, 1), Event(6, 0xE0, 0, 127), Event(8, 0xE0, 0, 64)},
         Cat({{144, 0, 60, 100, 0, 1, 210, 1, 54, 210, 3, 74, 210, 4, 64}, Steps(4), {131}})},
        {"modulation repeats dropped, sustain by bit 6, other controllers left out",
         {note, Event(2, 0xB0, 1, 30), Event(4, 0xB0, 1, 30), Event(6, 0xB0, 64, 64), Event(8, 0xB0, 64, 63),
          Event(10, 0xB0, 7, 100), Event(12, 0xD0, 0, 77)},
         Cat({{144, 0, 60, 100, 0, 1, 209, 1, 30, 211, 3, 127, 211, 4, 0, 208, 6, 77}, Steps(4), {131}})},
        // Running values follow the track's order, also among the events of one tick: a
        // style made from a finer grid has two bends on one tick, the later one is heard.
        {"bends of one tick in the track's order, a repeat of the one before it dropped",
         {note, Event(2, 0xE0, 0, 112), Event(2, 0xE0, 0, 100), Event(4, 0xE0, 0, 118), Event(4, 0xE0, 0, 112),
          Event(6, 0xE0, 0, 100), Event(6, 0xE0, 0, 100)},
         Cat({{144, 0, 60, 100, 0, 1, 210, 1, 72, 210, 1, 70, 210, 2, 73, 210, 2, 72, 210, 3, 70}, Steps(4), {131}})},
        {"modulation of one tick in the track's order",
         {note, Event(2, 0xB0, 1, 40), Event(2, 0xB0, 1, 30), Event(4, 0xB0, 1, 40), Event(4, 0xB0, 1, 40)},
         Cat({{144, 0, 60, 100, 0, 1, 209, 1, 40, 209, 1, 30, 209, 2, 40}, Steps(4), {131}})},
        {"the first program change is the composer's sound",
         {Event(0, 0xC0, 5, 0), note, Event(96, 0xC0, 7, 0)}, Cat({{144, 0, 60, 100, 0, 1}, Steps(4), {131}})},
        {"events after the track end follow the last step",
         {note, Event(800, 0x90, 62, 90, 20)}, Cat({{144, 0, 60, 100, 0, 1}, Steps(4), {144, 16, 62, 90, 10, 0}, {131}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(1, 0, c.events);
        EXPECT_EQ(Encode(1), c.bytes);
        EXPECT_EQ(result_, -1);
    }
}

TEST_F(KnEncode, ChordVariantsBecomeAlterationsExceptOnDrums) {
    for (int track : {0, 1}) {
        SCOPED_TRACE(track);
        // The last argument is the tag that pairs a note with its counterparts in the other chord
        // groups. The second note has the same key in all three groups and so stays a plain 144 on
        // both tracks.
        Put(track, 0, {Event(0, 0x90, 60, 100, 192, 0), Event(192, 0x90, 64, 100, 192, 1)});
        Put(track, 1, {Event(0, 0x90, 57, 100, 192, 0), Event(192, 0x90, 64, 100, 192, 1)});
        Put(track, 2, {Event(0, 0x90, 63, 100, 192, 0), Event(192, 0x90, 64, 100, 192, 1)});
        // Code 145 adds two alteration bytes, chord group 2 first and then group 1. Key 63 against
        // 60 is 3 up and gives 3; key 57 is 3 down and gives 16 + 3 = 19. Track 0 holds the drums
        // and keeps the major notes alone.
        const Bytes first = track == 0 ? Bytes{144, 0, 60, 100, 0, 1} : Bytes{145, 0, 60, 100, 0, 1, 3, 19};
        EXPECT_EQ(Encode(track), Cat({first, Steps(1), {144, 0, 64, 100, 0, 1}, Steps(3), {131}}));
    }
}

TEST_F(KnEncode, TracksWithoutNotesLeaveTheStringAndEmptyTracksGetTheFiller) {
    Put(2, 0, {Event(0, 0xB0, 1, 20)});
    Bytes given(249, 7);
    EXPECT_EQ(EncodeKnComposerTrack(0, 2, given, false, 249), 0);
    // The string was filled with 7 beforehand, so a single byte written by the encoder would show.
    EXPECT_EQ(given, Bytes(249, 7));

    const Bytes filler = KnEmptyTrackFiller(8, 249);
    EXPECT_EQ(filler, Cat({Steps(8), {131}, Bytes(240, 0)}));
    // On the older models the filler of a long composer is cut to one payload.
    EXPECT_EQ(KnEmptyTrackFiller(100, 91), Steps(91));
}

TEST_F(KnEncode, LongTracksFillWholePayloadsAndStyleProgramsEndTwoStepsAfterTheirLastEvent) {
    // 31 bars of 8/4: 248 steps, above the 16-bit range of ticks.
    KnTrackEndTicks = 31 * 8 * 192;
    Put(1, 0, {Event(0, 0x90, 60, 100, 192)});
    Bytes out(249, 0);
    ASSERT_EQ(EncodeKnComposerTrack(0, 1, out, false, 249), -1);
    // The note takes 6 bytes, the steps 248 and the end code 1. These 255 bytes exceed one payload
    // of 249, so the string grows to two whole ones.
    EXPECT_EQ(out.size(), 2u * 249);
    EXPECT_EQ(std::count(out.begin(), out.end(), std::uint8_t{129}), 248);

    ProgramEvents.assign(kKnProgramEventsLast + 1, MidiEvent{});
    InitProgramMemory();
    // The first program change leaves no code, while the one at tick 200 is written as 193, unlike
    // a later program change in a composer track. The count of 4 passed below includes the end
    // marker.
    const EventList program = {Event(0, 0xC0, 1, 0), Event(10, 0x90, 60, 100, 20), Event(200, 0xC0, 9, 3, 0, 32), End()};
    ASSERT_TRUE(StoreProgramTrack(program, 4, 0, 0));
    Bytes programString(249, 0);
    ASSERT_EQ(EncodeKnComposerTrack(0, 0, programString, true, 249), -1);
    // Sixteen bytes are exactly the stream up to its 131. The track end set above is still 248
    // steps away, so the early end comes from the last event.
    programString.resize(16);
    EXPECT_EQ(programString, (Bytes{144, 5, 60, 100, 10, 0, 129, 193, 4, 9, 3, 9, 0, 129, 129, 131}));
}

// The decoder reads back what the encoder wrote: notes in place with their lengths, the
// minor and seventh versions, and the controllers.
TEST_F(KnEncode, TheDecoderReadsTheStreamBack) {
    // Times and lengths are even, so halving them in the stream loses nothing. The controllers
    // stand in chord group 0 alone, yet all three decoded versions are expected to have them.
    Put(3, 0, {Event(0, 0x90, 60, 100, 190, 0), Event(10, 0xB0, 1, 40, 0, 1), Event(300, 0x90, 67, 80, 384, 2),
               Event(600, 0xB0, 64, 127, 0, 3)});
    Put(3, 1, {Event(0, 0x90, 60, 100, 190, 0), Event(300, 0x90, 65, 80, 384, 2)});
    Put(3, 2, {Event(0, 0x90, 58, 100, 190, 0), Event(300, 0x90, 67, 80, 384, 2)});
    Bytes stream(249, 0);
    ASSERT_EQ(EncodeKnComposerTrack(0, 3, stream, false, 249), -1);
    FileModel = kKn3000;
    std::int16_t flag = 0;
    const std::vector<std::vector<Ev>> expected = {
        {{0, 0x90, 60, 100, 190}, {10, 0xB0, 1, 40, 0}, {300, 0x90, 67, 80, 384}, {600, 0xB0, 64, 127, 0}},
        {{0, 0x90, 60, 100, 190}, {10, 0xB0, 1, 40, 0}, {300, 0x90, 65, 80, 384}, {600, 0xB0, 64, 127, 0}},
        {{0, 0x90, 58, 100, 190}, {10, 0xB0, 1, 40, 0}, {300, 0x90, 67, 80, 384}, {600, 0xB0, 64, 127, 0}},
    };
    for (std::uint8_t g = 0; g < 3; ++g) {
        // Each chord group is decoded from its own copy, so whatever a call does to the bytes
        // cannot reach the next one.
        Bytes copy = stream;
        const EventList list = DecodeKnComposerStream(copy, 5, g, 3, flag);
        std::vector<Ev> got;
        for (const MidiEvent& e : list)
            if (!IsEndMarker(e)) got.push_back({e.Time, e.Status, e.Data1, e.Data2, e.LengthLow});
        EXPECT_EQ(got, expected[g]) << "chord group " << int(g);
    }
}

}  // namespace
}  // namespace qv
