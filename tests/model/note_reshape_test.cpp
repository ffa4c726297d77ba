/*
 * Runs the note-level reshaping functions on small hand-built tracks in the global event buffers
 * and compares lengths, statuses and keys with worked-out results. In the buffer tests a track
 * goes in through Fill, which adds the end marker, the function under test rewrites the events in
 * place, and At reads them back by their position in the track. The buffers are shared global
 * state, so the fixture resets them before a test, and the table-driven fixture tests reset them
 * again for each case. The log helpers serve the overlap test, which also checks the text written
 * when a repair fails.
 */
#include "model/note_reshape.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "convert/note_range.h"
#include "common/error_log.h"
#include "model_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace testing_model;

// The functions under test work on global buffers and report through a log file, so both have to
// start fresh for each test.
class NoteReshape : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        // The error log lives in the user's data folder: give this test a folder of its own.
        setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    static std::string LogPath() { return ErrorLogPath(); }
    // As a member the folder is constructed before SetUp reads its path and outlives TearDown, so
    // the environment variable does not point at a destroyed object's folder.
    qv::testing::TempFolder home_;
    // Reads the log as it stands at the moment of the call. If there is no file the result is an
    // empty string, so a search for an expected message fails with an empty printout instead of
    // stopping the test.
    static std::string Log() {
        std::ifstream in(LogPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The list is taken by value, so the marker is added to a copy and the case's own list stays free
// of it; cases must not bring a marker themselves. The marker's data bytes carry part and slot. A
// failed ASSERT returns only from this helper, so the calling test goes on after the failure is
// recorded.
void Fill(EventBuffer& buffer, int part, int slot, EventList events) {
    events.push_back(Marker(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot)));
    ASSERT_TRUE(PutTrack(buffer, events, static_cast<std::int32_t>(events.size()), part, slot));
}

// Position i counts from the start of the track's block, and nothing checks it against EventCount.
// Use the reference at once: blocks lie without gaps, so a later put into an earlier track shifts
// this one.
MidiEvent& At(EventBuffer& buffer, int part, int slot, int i) {
    return buffer.events[static_cast<std::size_t>(buffer.Header(part, slot).FirstEvent + i)];
}

// Folding moves by 12 at a time and stops rather than leave 0 to 127: 10 in 0..5 stays, since 10 -
// 12 is negative, and 0 in 127..127 climbs to 120, since 132 is too high. The result can therefore
// lie outside the range. With the bounds reversed, 60..50, note 70 goes down through 58 to 46 and
// is not raised again. Starting values above 127 are brought down too: 200 - 84 = 116.
TEST(NoteRange, FoldsByOctaves) {
    struct Case {
        std::uint8_t lower, upper, note, expected;
    };
    const Case cases[] = {
        {24, 35, 20, 32}, {24, 35, 50, 26}, {24, 35, 30, 30}, {0, 5, 10, 10}, {0, 5, 23, 11},
        {127, 127, 0, 120}, {250, 255, 245, 245}, {60, 50, 70, 46}, {0, 127, 200, 116}, {0, 100, 200, 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.lower) << ".." << int(c.upper) << " note " << int(c.note));
        std::uint8_t note = c.note;
        // The folded note comes back twice, as return value and through the reference argument;
        // both must agree.
        EXPECT_EQ(FoldNoteIntoRange(c.lower, c.upper, note), c.expected);
        EXPECT_EQ(note, c.expected);
    }
}

TEST_F(NoteReshape, FoldingMovesOnlyTheTracksNoteOns) {
    for (EventBuffer* buffer : {&StyleData, &TmpData, &SongData, &ImpData}) {
        SCOPED_TRACE(static_cast<int>(buffer->kind));
        const int part = buffer == &StyleData ? 4 : 0;
        // The controller's 70 and the note-off's 50 lie outside 24..35 but must stay, because only
        // note-ons are folded. Note 20 goes up one octave to 32, note 50 down two to 26.
        Fill(*buffer, part, 1, {Note(0, 20), Event(1, 0xB0, 70, 5), Note(2, 50), Event(3, 0x80, 50), Note(4, 30)});
        // The same out-of-range key in the next slot shows that the loop stops at the end of its
        // own track.
        Fill(*buffer, part, 2, {Note(0, 50)});
        FoldTrackNotesIntoRange(buffer->events, static_cast<std::uint8_t>(part), 1, 24, 35);
        EXPECT_EQ(At(*buffer, part, 1, 0).Data1, 32);
        EXPECT_EQ(At(*buffer, part, 1, 1).Data1, 70);
        EXPECT_EQ(At(*buffer, part, 1, 2).Data1, 26);
        EXPECT_EQ(At(*buffer, part, 1, 3).Data1, 50);
        EXPECT_EQ(At(*buffer, part, 1, 4).Data1, 30);
        EXPECT_EQ(At(*buffer, part, 2, 0).Data1, 50);
    }
    // This list belongs to none of the buffers, so no header tells where a track lies in it. It
    // stays as it is, though 20 would otherwise fold to 32.
    EventList loose = {Note(0, 20), Marker()};
    FoldTrackNotesIntoRange(loose, 0, 0, 24, 35);
    EXPECT_EQ(loose[0].Data1, 20);
}

struct SustainCase {
    const char* what;
    EventList events;                 // pedals and notes, in time order
    std::vector<std::int32_t> lengths; // expected length of each note, in order
};

// Control change 64 is the standard sustain pedal. In the cases 127 stands for a press and 0 for a
// release.
MidiEvent Pedal(std::int32_t time, std::uint8_t value, std::uint8_t number = 64) {
    return Event(time, 0xB3, number, value);
}

TEST_F(NoteReshape, SustainLengthensHeldNotesToTheRelease) {
    // Lengths run from the note's start to the release that ends its hold: a note at 10 with the
    // release at 100 becomes 90 long. Spans are applied in turn to the length reached so far. A
    // note 0 to 96 pressed at 48 grows to 192 and is then over before the press at 200, while one
    // of 300 still sounds at 200 and grows to 600. A release never shortens a note, and a press
    // without release changes nothing.
    const SustainCase cases[] = {
        {"held to the release", {Pedal(0, 127), Note(0, 60, 96), Pedal(384, 0), Note(400, 62, 50)}, {384, 50}},
        {"second press after the note's end",
         {Note(0, 60, 96), Pedal(48, 127), Pedal(192, 0), Pedal(200, 127), Pedal(600, 0)},
         {192}},
        {"press within the note extends to the later release",
         {Note(0, 60, 300), Pedal(48, 127), Pedal(192, 0), Pedal(200, 127), Pedal(600, 0)},
         {600}},
        {"no release", {Pedal(0, 127), Note(0, 60, 96)}, {96}},
        {"already longer than the pedal", {Pedal(0, 127), Note(0, 60, 500), Pedal(384, 0)}, {500}},
        {"release without press holds from tick 0", {Note(10, 60, 20), Pedal(100, 0), Pedal(150, 127),
                                                      Pedal(200, 0)},
         {90}},
        {"older pedal number 34 and status 0xFF", {Event(0, 0xFF, 34, 100), Note(0, 60, 10), Event(50, 0xFF, 34, 0)},
         {50}},
        // A release at tick 0 starts many files; later spans still hold their notes.
        {"release at tick 0", {Pedal(0, 0), Pedal(100, 127), Note(200, 60, 50), Pedal(500, 0)}, {300}},
        {"several spans between two notes",
         {Pedal(0, 127), Note(0, 60, 10), Pedal(100, 0), Pedal(110, 127), Pedal(120, 0), Pedal(130, 127),
          Note(200, 62, 50), Pedal(400, 0)},
         {100, 200}},
        {"release 16384 ticks or more after the note", {Pedal(0, 127), Note(0, 60, 96), Pedal(20000, 0)}, {20000}},
    };
    for (const SustainCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        Fill(StyleData, 6, 4, c.events);
        ApplySustainPedal(6, 4);
        std::vector<std::int32_t> lengths;
        // Stopping one short of EventCount leaves out the end marker.
        for (int i = 0; i + 1 < StyleHeaders(6, 4).EventCount; ++i) {
            const MidiEvent& e = At(StyleData, 6, 4, i);
            if (e.Status == 0x90) lengths.push_back(NoteLength(e));
            // Pedal events keep their place but get the number kResolvedPedal, whether they came
            // as 64 or as the older 34.
            if (e.Status == 0xB3 || e.Status == 0xFF) {
                EXPECT_EQ(e.Data1, kResolvedPedal);
            }
        }
        EXPECT_EQ(lengths, c.lengths);
        // A second run reads the renumbered pedals the same way and changes nothing.
        const EventList once = TrackEvents(StyleData, 6, 4);
        ApplySustainPedal(6, 4);
        const EventList twice = TrackEvents(StyleData, 6, 4);
        for (std::size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(NoteLength(once[i]), NoteLength(twice[i]));
            EXPECT_EQ(once[i].Data1, twice[i].Data1);
        }
        EXPECT_TRUE(LayoutHolds(StyleData));
    }
}

// The flag fix goes to the repair as its last argument and adds the cut at the track end. There is
// one status per event, and one length per event except for those already disabled (0xFE) on
// input.
struct OverlapCase {
    const char* what;
    EventList notes;
    bool fix;
    std::vector<std::int32_t> lengths;
    std::vector<std::uint8_t> statuses;
};

TEST_F(NoteReshape, OverlapRepairShortensOrJoinsRepeatedKeys) {
    // A note that reaches the next start of its key is cut to end 2 ticks before it: with starts 0
    // and 100 it gets 98, even if it only touched. At a gap of 10 it keeps the full 10, at 11 it
    // gets 9. At a gap of 2 the two are joined: the first becomes 2 + 30 = 32 long and the second
    // turns into 0xFE. The joined note still counts, so a repeat at 20 cuts it to 18.
    const OverlapCase cases[] = {
        {"overlap", {Note(0, 60, 200), Note(100, 60, 50)}, false, {98, 50}, {0x90, 0x90}},
        {"touching", {Note(0, 60, 100), Note(100, 60, 50)}, false, {98, 50}, {0x90, 0x90}},
        {"no overlap", {Note(0, 60, 99), Note(100, 60, 50)}, false, {99, 50}, {0x90, 0x90}},
        {"other key", {Note(0, 60, 200), Note(100, 61, 50)}, false, {200, 50}, {0x90, 0x90}},
        {"too close: joined", {Note(0, 60, 50), Note(2, 60, 30)}, false, {32, 30}, {0x90, 0xFE}},
        {"11 ticks apart", {Note(0, 60, 12), Note(11, 60, 5)}, false, {9, 5}, {0x90, 0x90}},
        {"10 ticks apart keeps all 10", {Note(0, 60, 12), Note(10, 60, 5)}, false, {10, 5}, {0x90, 0x90}},
        {"joined note stays the last of its key",
         {Note(0, 60, 50), Note(2, 60, 30), Note(20, 60, 10)}, false, {18, 30, 10}, {0x90, 0xFE, 0x90}},
        {"fix cuts at the track end", {Note(700, 60, 200)}, true, {68}, {0x90}},
        {"without fix", {Note(700, 60, 200)}, false, {200}, {0x90}},
        {"fix with a long note, both words", {Note(0, 60, 40000)}, true, {768}, {0x90}},
        {"fix: a note beyond the track end is disabled", {Note(800, 60, 10)}, true, {0}, {0xFE}},
        {"fix: a note at the track end is disabled", {Note(768, 60, 10)}, true, {0}, {0xFE}},
        // Both length words: a long note cut short loses its high word too.
        {"long note shortened", {Note(0, 60, 16484), Note(100, 60, 10)}, false, {98, 10}, {0x90, 0x90}},
        {"long note overlaps by its high word", {Note(0, 60, 16384), Note(5000, 60, 10)}, false, {4998, 10},
         {0x90, 0x90}},
        {"unsorted repeat is no overlap", {Note(100, 60, 50), Note(0, 60, 30)}, false, {50, 30}, {0x90, 0x90}},
        {"disabled note ignored later", {Note(0, 60, 50), Event(2, 0xFE, 60), Note(20, 60, 10)}, false, {18, 10},
         {0x90, 0xFE, 0x90}},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        Fill(TmpData, 0, 5, c.notes);
        // The track end used by the fix cases: a note at 700 may last 768 - 700 = 68 ticks, and a
        // note starting at 768 has no room left and is disabled with length 0.
        TmpHeaders(0, 5).LengthTicks = 768;
        // True means the track could be processed, not that it needed no repair.
        EXPECT_TRUE(CheckNoteOverlaps(TmpEvents, 0, 5, c.fix));
        std::vector<std::int32_t> lengths;
        std::vector<std::uint8_t> statuses;
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            const MidiEvent& e = At(TmpData, 0, 5, static_cast<int>(i));
            if (e.Status == 0xFE && c.notes[i].Status == 0xFE) {
                statuses.push_back(e.Status);
                continue;
            }
            lengths.push_back(NoteLength(e));
            statuses.push_back(e.Status);
            // Each word is checked on its own, because a negative low word could be hidden by a
            // high word in the combined length.
            EXPECT_GE(e.LengthLow, 0);
            EXPECT_GE(e.LengthHigh, 0);
        }
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_TRUE(LayoutHolds(TmpData));
    }
}

TEST_F(NoteReshape, OverlapRepairWorksOnEveryBufferAndLogsAFailure) {
    Fill(SongData, 0, 9, {Note(0, 60, 200), Note(100, 60, 50)});
    // Part 77 does not exist in this test's data; for the song buffer only the slot selects the
    // track.
    EXPECT_TRUE(CheckNoteOverlaps(SongEvents, 77, 9));
    EXPECT_EQ(NoteLength(At(SongData, 0, 9, 0)), 98);

    CurrentFileName = "/styles/FOO.STY";
    // Key 200 is no valid MIDI key and stops the run at position 2, counted from 0. The first pair
    // has been repaired by then, and that repair is not undone.
    Fill(StyleData, 3, 2, {Note(0, 60, 200), Note(100, 60, 50), Note(150, 200, 5), Note(160, 62, 5)});
    EXPECT_FALSE(CheckNoteOverlaps(StyleEvents, 3, 2));
    EXPECT_EQ(NoteLength(At(StyleData, 3, 2, 0)), 98);   // the change before the failure stays
    EXPECT_NE(Log().find("Error in Overlap: /styles/FOO.STY Part: 3, Track: 2, Position: 2"), std::string::npos)
        << Log();

    // Removing the file makes the next search see only what the second failure writes.
    std::remove(LogPath().c_str());
    // A part that is out of range fails before an event is looked at, hence position 0.
    EXPECT_FALSE(CheckNoteOverlaps(StyleEvents, 200, 2));
    EXPECT_NE(Log().find("Part: 200, Track: 2, Position: 0"), std::string::npos) << Log();

    // A list outside the buffers is refused and left alone, although its first two notes overlap.
    EventList loose = {Note(0, 60, 200), Note(100, 60, 50), Marker()};
    EXPECT_FALSE(CheckNoteOverlaps(loose, 0, 0));
    EXPECT_EQ(NoteLength(loose[0]), 200);
}

TEST_F(NoteReshape, PolyphonyCutsTheOldestSoundingNote) {
    struct Case {
        const char* what;
        EventList notes;
        std::uint8_t limit;
        std::vector<std::int32_t> lengths;
    };
    // Seven different keys start 10 ticks apart and all still sound at tick 60, so the last one
    // exceeds a limit of six.
    auto staggered = [](std::int32_t length) {
        EventList list;
        for (int i = 0; i < 7; ++i) list.push_back(Note(i * 10, static_cast<std::uint8_t>(60 + i), length));
        return list;
    };
    EventList chord;
    for (int i = 0; i < 7; ++i) chord.push_back(Note(0, static_cast<std::uint8_t>(60 + i), 384));
    EventList lateSeventh;
    for (int i = 0; i < 6; ++i) lateSeventh.push_back(Note(0, static_cast<std::uint8_t>(60 + i), 384));
    lateSeventh.push_back(Note(4, 70, 384));
    // A note that would exceed the limit makes the oldest sounding one end 2 ticks before it: the
    // seventh starts at 60, so the first gets 58. Starts that lie close together, here 0 and 4,
    // count as a chord and are not cut. Among equal starts the lower key goes first: with 64 and
    // 60 both at 0 and a limit of 2, the note at 20 cuts key 60 to 18.
    const Case cases[] = {
        {"seventh of seven cuts the first", staggered(384), 6, {58, 384, 384, 384, 384, 384, 384}},
        {"chord left alone", chord, 6, {384, 384, 384, 384, 384, 384, 384}},
        {"within 6 ticks", lateSeventh, 6, {384, 384, 384, 384, 384, 384, 384}},
        {"limit 1", {Note(0, 60, 100), Note(50, 62, 100), Note(300, 64, 10)}, 1, {48, 100, 10}},
        {"limit 0 counts as 1", {Note(0, 60, 100), Note(50, 62, 100)}, 0, {48, 100}},
        {"ended notes do not count", {Note(0, 60, 10), Note(50, 62, 100)}, 1, {10, 100}},
        {"equal starts: lower key is older", {Note(0, 64, 100), Note(0, 60, 100), Note(20, 62, 5)}, 2,
         {100, 18, 5}},
        // Long notes sound by both length words.
        {"long notes", staggered(16384), 6, {58, 16384, 16384, 16384, 16384, 16384, 16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        Fill(StyleData, 9, 3, c.notes);
        LimitTrackPolyphony(9, 3, c.limit);
        std::vector<std::int32_t> lengths;
        for (std::size_t i = 0; i < c.notes.size(); ++i) lengths.push_back(NoteLength(At(StyleData, 9, 3, int(i))));
        EXPECT_EQ(lengths, c.lengths);
    }
}

}  // namespace
}  // namespace qv
