/*
 * Checks how a note is moved to a chord tone and how the notes of a track are counted and summed.
 * The mapping is tested by direct calls, first with chosen notes and then with a sweep over all
 * byte values. The statistics tests fill the shared buffers through PutTrack and read them back
 * through ExtractTrackEvents, so they reset the buffers first. That function accepts a buffer or
 * an event list, and a list that belongs to no buffer gives zero counts.
 */
#include "model/chord_tones.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

TEST(ChordTones, NotesMoveToTheChordTonesOfTheirOctave) {
    struct Case {
        std::uint8_t chord, note, trackType;
        bool octaveUp;
        std::uint8_t expected;
    };
    // Chord 0 pulls 61, 63 and 66 to 60, 64 and 67. Note 70 stays unless octaveUp is set, which
    // sends it to 72. Chord 2 with type 4 raises 55 by 3 to 58; 127 is the same key higher up, so
    // it would reach 130 and comes back as 118.
    const Case cases[] = {
        {0, 61, 4, false, 60}, {0, 63, 4, false, 64}, {0, 66, 4, false, 67}, {0, 70, 4, false, 70},
        {0, 70, 4, true, 72},  {0, 71, 4, true, 72},  {0, 69, 4, true, 69},
        {1, 64, 4, false, 63}, {1, 62, 4, false, 62}, {1, 71, 4, false, 70}, {1, 71, 4, true, 72},
        {2, 55, 4, false, 58}, {2, 55, 3, false, 55}, {2, 43, 4, false, 43}, {2, 48, 4, false, 48},
        {2, 59, 4, false, 58}, {2, 54, 4, false, 54}, {2, 59, 4, true, 58},
        {5, 61, 4, false, 61}, {3, 1, 4, true, 1},
        // Results above 127 are taken an octave lower.
        {2, 127, 4, false, 118}, {0, 127, 4, false, 127}, {1, 123, 4, false, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "chord " << int(c.chord) << " note " << int(c.note) << " type "
                                          << int(c.trackType) << " up " << c.octaveUp);
        EXPECT_EQ(MapNoteToChordTone(9, c.chord, c.note, c.trackType, c.octaveUp), c.expected);
    }
}

TEST(ChordTones, NoResultLiesOutsideTheKeyboard) {
    // Notes 128 to 255 are not keys, but a byte can hold them, so the result must stay within 127
    // for them as well.
    for (int chord = 0; chord < 4; ++chord)
        for (int note = 0; note < 256; ++note)
            for (const bool up : {false, true})
                for (const std::uint8_t type : {std::uint8_t{3}, std::uint8_t{4}}) {
                    const std::uint8_t r = MapNoteToChordTone(0, static_cast<std::uint8_t>(chord),
                                                              static_cast<std::uint8_t>(note), type, up);
                    ASSERT_LE(r, 127) << chord << " " << note;
                    // The distance limit holds for real keys and chords 0 to 2 only. The octave
                    // drop stays inside it: 127 to 118 is 9 keys.
                    if (note <= 127 && chord < 3) {
                        ASSERT_LE(std::abs(r - note), 12) << chord << " " << note;
                    }
                }
}

TEST(ChordTones, StatisticsCountNotesLowLengthsAndKeys) {
    ResetAll();
    struct Case {
        const char* what;
        EventBuffer* buffer;
        int part, slot;
        EventList events;
        std::int32_t count, lengths, pitches;
    };
    // In the second case the 0xB0 event is not counted. The length 16400 is 16384 + 16 and only
    // its low part enters the sum, so 96 + 16 = 112, and the keys give 60 + 64 = 124.
    const Case cases[] = {
        {"empty track", &StyleData, 2, 3, {}, 0, 0, 0},
        {"low words only", &StyleData, 2, 3, {Note(0, 60, 96), Event(5, 0xB0, 7, 9), Note(10, 64, 16400)}, 2, 112,
         124},
        {"import buffer", &ImpData, 0, 12, {Note(0, 1, 5), Note(1, 2, 6), Note(2, 3, 7)}, 3, 18, 6},
        {"work buffer", &TmpData, 0, 0, {Event(0, 0x90, 50)}, 1, 0, 50},
        {"song buffer", &SongData, 0, 40, {Note(0, 30, 1)}, 1, 1, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList list = c.events;
        list.push_back(Marker());
        ASSERT_TRUE(PutTrack(*c.buffer, list, static_cast<std::int32_t>(list.size()), c.part, c.slot));
        NoteStatistics s;
        // Stale values go in first, so the expected zeros show that the call overwrites the whole
        // result.
        s.NoteCount = 99;
        s.Spare = 5;
        ExtractTrackEvents(c.buffer->events, static_cast<std::uint8_t>(c.part), static_cast<std::uint8_t>(c.slot), s);
        EXPECT_EQ(s.NoteCount, c.count);
        EXPECT_EQ(s.LengthSum, c.lengths);
        EXPECT_EQ(s.PitchSum, c.pitches);
        EXPECT_EQ(s.Spare, 0);
    }
    NoteStatistics s;
    s.NoteCount = 5;
    EventList other = {Note(0, 60), Marker()};
    ExtractTrackEvents(other, 0, 0, s);
    EXPECT_EQ(s.NoteCount, 0);
    s.NoteCount = 5;
    // Part 200 lies outside the style table; the count must drop to 0 rather than keep the preset
    // 5.
    ExtractTrackEvents(StyleEvents, 200, 0, s);
    EXPECT_EQ(s.NoteCount, 0);
}

TEST(ChordTones, StatisticsCountMoreThan32767Notes) {
    ResetAll();
    EventList list;
    // Every note has key 60 and length 1, so the pitch sum is 40000 * 60 = 2400000, which needs
    // 32-bit fields.
    for (int i = 0; i < 40000; ++i) list.push_back(Note(i, 60, 1));
    list.push_back(Marker());
    ASSERT_TRUE(PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), 0, 0));
    NoteStatistics s;
    ExtractTrackEvents(StyleData, 0, 0, s);
    EXPECT_EQ(s.NoteCount, 40000);
    EXPECT_EQ(s.PitchSum, 2400000);
    EXPECT_EQ(s.LengthSum, 40000);
}

}  // namespace
}  // namespace qv
