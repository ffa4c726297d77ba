// The chord of a step, the harmonic correction, and the chord map and track typing built
// from songs whose chords are known.
#include <gtest/gtest.h>

#include "songtostyle/chords.h"
#include "songtostyle/songtostyle.h"
#include "sts_test_support.h"

namespace qv {
namespace {

using namespace sts_testing;

std::int32_t Entry(std::initializer_list<int> pitchClasses, int bass) {
    std::int32_t entry = bass * 65536;
    for (int p : pitchClasses) entry |= 1 << p;
    return entry;
}

class Chords : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakePlatform();
        ResetModelState();
        ResetSongToStyleModule();
    }
};

TEST_F(Chords, NamesTheChordOfAStep) {
    struct Case {
        const char* what;
        std::int32_t entry;
        std::int16_t code;
    };
    const Case cases[] = {
        {"empty step", 0, 0},
        {"C E G over C", Entry({0, 4, 7}, 48), 7},
        {"A C E over A", Entry({9, 0, 4}, 45), 200},
        {"C E G A over C", Entry({0, 4, 7, 9}, 48), 24},
        {"C E G A over A", Entry({0, 4, 7, 9}, 57), 218},
        {"F A C D over F", Entry({5, 9, 0, 2}, 53), 472},
        {"C E G# over E", Entry({0, 4, 8}, 52), 526},
        {"C Eb Gb A over Eb", Entry({0, 3, 6, 9}, 51), 604},
        {"single D", Entry({2}, 0), 640},
        {"C C# D", Entry({0, 1, 2}, 48), kStsNoChord},
        {"F A C over F", Entry({5, 9, 0}, 53), 455},
        {"G B D over G", Entry({7, 11, 2}, 43), 327},
    };
    for (const Case& c : cases) {
        std::int32_t entry = c.entry;
        EXPECT_EQ(GetChord(entry), c.code) << c.what;
        EXPECT_EQ(GetChord(entry), c.code) << c.what << " (asked again)";
        EXPECT_EQ(entry, c.entry) << c.what;
    }
    EXPECT_EQ(ChordCaption(200), "Am");
    EXPECT_EQ(ChordCaption(0), "");
    EXPECT_EQ(ChordCaption(kStsNoChord), "");
}

TEST_F(Chords, HarmonicCorrectionMovesEachPitchClassByLevel) {
    // Moves of the pitch classes 0 to 11 (of note 60 + class) at levels 0 to 5.
    const int moves[6][12] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0},
        {0, -1, -2, 1, 0, -1, 1, 0, 1, 0, 0, 0},
        {0, -1, -2, 1, 0, -1, 1, 0, 1, 0, 2, 1},
        {0, -1, -2, 1, 0, -1, 1, 0, -1, -2, 2, 1},
        {0, -1, -2, 1, 0, -1, 1, 0, 1, 0, 2, 1},
    };
    for (int level = 0; level < 6; ++level)
        for (int pc = 0; pc < 12; ++pc)
            EXPECT_EQ(StSHarmonicCorrection(static_cast<std::uint8_t>(60 + pc), static_cast<std::uint8_t>(level)), 60 + pc + moves[level][pc])
                << "class " << pc << " level " << level;
    // At level 4 every class lands on C, E or G.
    for (int note = 0; note < 128; ++note) {
        const int out = StSHarmonicCorrection(static_cast<std::uint8_t>(note), 4) % 12;
        EXPECT_TRUE(out == 0 || out == 4 || out == 7) << note;
    }
    EXPECT_EQ(StSHarmonicCorrection(1, 4), 0);
    EXPECT_EQ(StSHarmonicCorrection(127, 4), 127);
}

TEST_F(Chords, TypesTracksAndMapsTheChordsOfASong) {
    BarTicks = 768;
    EventList drums, bass, chord, pad, melody;
    static constexpr int kTriads[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < 4; ++bar) {
        for (int beat = 0; beat < 4; ++beat) {
            const std::int32_t t = bar * 768 + beat * 192;
            drums.push_back(Note(t, 36, 48, 9));
            bass.push_back(Note(t, static_cast<std::uint8_t>(36 + kChordRoots[bar]), 150, 1));
            for (int k : kTriads[bar]) chord.push_back(Note(t, static_cast<std::uint8_t>(k), 90));
            melody.push_back(Note(t, 84, 90, 3));
        }
        for (int k : kTriads[bar]) pad.push_back(Note(bar * 768, static_cast<std::uint8_t>(k - 12), 760, 2));
    }
    // Every track starts as a chord track, as the split leaves them; the drums on channel 10.
    PutSong({{kStsDrums, 9, drums}, {kStsChord, 1, bass}, {kStsChord, 0, chord}, {kStsChord, 2, pad}, {kStsChord, 3, melody}}, 4);
    MakeTransposeMap();
    EXPECT_EQ(SongHeaders(0).TrackType, kStsDrums);
    EXPECT_EQ(SongHeaders(1).TrackType, kStsBass);
    EXPECT_EQ(SongHeaders(2).TrackType, kStsChord);
    EXPECT_EQ(SongHeaders(3).TrackType, kStsPad);
    EXPECT_EQ(SongHeaders(4).TrackType, kStsMelody);
    ASSERT_EQ(StsChordMap.size(), 4u * 8 + 17);
    const std::int16_t expected[4] = {7, 200, 455, 327};
    for (int bar = 0; bar < 4; ++bar) {
        for (int step = 0; step < 7; ++step)
            EXPECT_EQ(GetChord(StsChordMap[static_cast<std::size_t>(bar * 8 + step)]), expected[bar]) << bar << "/" << step;
        // The last step of a bar holds the bass alone: its root at rotation r, type 0.
        EXPECT_EQ(GetChord(StsChordMap[static_cast<std::size_t>(bar * 8 + 7)]), (expected[bar] / 64) * 64) << bar;
    }
    // The melody (high C) contributes nothing: the chord of bar 3 (G B D) stays without C.
    EXPECT_EQ(StsChordMap[24] & 0xFFF, (1 << 7) | (1 << 11) | (1 << 2));

    // With the types kept, nothing is retyped; a track typed by hand stays.
    SongHeaders(1).TrackType = kStsMelody;
    MakeTransposeMap(true);
    EXPECT_EQ(SongHeaders(1).TrackType, kStsMelody);
    // A channel-10 track keeps any type.
    SongHeaders(0).TrackType = kStsChord;
    MakeTransposeMap();
    EXPECT_EQ(SongHeaders(0).TrackType, kStsChord);
}

TEST_F(Chords, TheMapCoversTheWholeSongForEveryBarLength) {
    // 3/16: a bar of 144 ticks is no whole number of steps; the last bar's notes still map.
    EventList chord;
    for (int bar = 0; bar < 40; ++bar)
        for (int k : {62, 66, 69}) chord.push_back(Note(bar * 144, static_cast<std::uint8_t>(k), 100));
    PutSong({{kStsChord, 0, chord}}, 40);
    SourceTimeSignature = TimeSignature{3, 2, 16};
    BarTicks = 144;
    MakeTransposeMap(true);
    ASSERT_GE(StsChordMap.size(), static_cast<std::size_t>((40 * 144 + 95) / 96 + 17));
    EXPECT_EQ(GetChord(StsChordMap[39 * 144 / 96]), 64 * 10 + 7) << "D major in the last bar";
    EXPECT_EQ(ChordAtTime(39 * 144), 64 * 10 + 7);
    // A note far beyond the song's end writes nothing outside the map.
    PutSong({{kStsChord, 0, {Note(0, 60, 100), Note(500000, 62, 100000)}}}, 1);
    BarTicks = 768;
    MakeTransposeMap(true);
    EXPECT_EQ(StsChordMap.size(), 8u + 17);
}

TEST_F(Chords, ALongNoteMarksTheStepsItSoundsIn) {
    // 480 ticks: 0.8 of it reaches tick 384, step 4; a note of length 0 marks its own step.
    PutSong({{kStsChord, 0, {Note(0, 64, 480), Note(96 * 6, 67, 0)}}}, 1);
    BarTicks = 768;
    MakeTransposeMap(true);
    for (int s = 0; s <= 4; ++s) EXPECT_EQ(StsChordMap[static_cast<std::size_t>(s)] & 0xFFF, 1 << 4) << s;
    EXPECT_EQ(StsChordMap[5], 0);
    EXPECT_EQ(StsChordMap[6] & 0xFFF, 1 << 7);
    EXPECT_EQ(StsChordMap[6] >> 16, 67);
}

}  // namespace
}  // namespace qv
