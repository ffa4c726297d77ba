// The sequence decoder: small KN1000 songs built in code, decoded into the Song buffer.
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "makers/technics/kn_seq_support.h"
#include "makers/technics/technics_test_support.h"
#include "model/buffers.h"
#include "model/track_ops.h"

namespace qv {
namespace {

using namespace technicstest;

class KnSeqDecode : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetKnSequencerState();
        ASSERT_TRUE(LoadTemplate(kKn1000));
        Fake().dialogs.messages.clear();
    }
    // The song's block 0 and data as the Expand Mode leaves them for the decoder.
    static void Decode(KnSong& song) {
        std::copy_n(song.Header().begin(), kKnSongBlockBytes, SongHeaderMemory.begin());
        SequenceDataBuffer = song.Data();
        SequenceDataLength = static_cast<std::int32_t>(song.Data().size());
        DecodeKnSequence();
        ASSERT_TRUE(CheckSongStructure());
    }
    struct Ev {
        std::int32_t time;
        std::uint8_t status, d1, d2;
        std::int32_t length;
        bool operator==(const Ev&) const = default;
    };
    // The events of a Song track without its end marker.
    static std::vector<Ev> Events(int t) {
        std::vector<Ev> out;
        const TrackHeader& h = SongHeaders(t);
        for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount - 1; ++i) {
            const MidiEvent& e = SongEvents[static_cast<std::size_t>(i)];
            out.push_back({e.Time, e.Status, e.Data1, e.Data2, NoteLength(e)});
        }
        return out;
    }
    static std::vector<std::uint8_t> NoteKeys(int t) {
        std::vector<std::uint8_t> keys;
        for (const Ev& e : Events(t))
            if (e.status == 0x90) keys.push_back(e.d1);
        return keys;
    }
};

TEST_F(KnSeqDecode, AnEmptySongHoldsOnlyTheConductorTrack) {
    KnSong song;
    song.Byte(374, 60);   // 120 beats per minute
    Decode(song);
    for (int t = 0; t < SongTrackCount; ++t)
        if (t != 16) {
            EXPECT_EQ(SongHeaders(t).EventCount, 1) << t;
        }
    EXPECT_EQ(Events(16), (std::vector<Ev>{{0, 0xF3, 30, 0, 0}, {0, 0xF4, 3, 4, 0}}));   // 120 x 32 = 30 x 128
    EXPECT_EQ(SequenceState.SongTempo, 120);
}

// One melody track: start settings, then notes, sound changes, controllers and the bend, in
// Song ticks; the track ends at a code without a length, and at the end of its data.
TEST_F(KnSeqDecode, TrackEventsInSongTicks) {
    const Bytes body = Join({Note(10, 60, 100, 48, 1), {0x81}, {0xC1, 5, 0, 0, 3}, {0xB0, 6, 39, 0, 20, 0},
                             {0xB0, 6, 39, 0, 20, 0},      // the same pan again: no event
                             {0xB0, 7, 40, 1, 90, 0},      // volume
                             {0xB3, 8, 40, 3, 0, 0},       // reverb switch on
                             {0xB0, 8, 40, 2, 8, 8},       // sustain on
                             {0xD1, 9, 33}, {0xD3, 9, 44}, {0x80, 9, 70, 0}});
    for (const bool cutShort : {false, true}) {
        SetUp();
        KnSong song;
        Bytes stream = body;
        if (cutShort) {
            stream.push_back(0x93);                 // no length: the track ends here
            for (std::uint8_t b : Note(20, 61, 1)) stream.push_back(b);
        }
        song.Track(0, 0, stream);
        Decode(song);
        std::vector<Ev> ev = Events(0);
        ASSERT_EQ(ev.size(), 13u) << cutShort;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ev[static_cast<std::size_t>(i)].status, 0xB0);
        EXPECT_EQ((std::vector<std::uint8_t>{ev[0].d1, ev[1].d1, ev[2].d1, ev[3].d1}), (std::vector<std::uint8_t>{7, 10, 93, 91}));
        EXPECT_EQ(ev[4].status, 0xC0);
        const std::vector<Ev> tail(ev.begin() + 5, ev.end());
        EXPECT_EQ(tail, (std::vector<Ev>{{20, 0x90, 60, 100, 288},
                                          {202, 0xC0, 3, 1, 0},
                                          {204, 0xB0, 10, 20, 0},
                                          {206, 0xB0, 7, 90, 0},
                                          {208, 0xB0, 91, 64, 0},
                                          {208, 0xB0, 64, 64, 0},
                                          {210, 0xB0, 1, 33, 0},
                                          {210, 0xB0, 11, 44, 0}}))
            << cutShort;
        // The tempo change goes into the tempo list and keeps the header tempo out.
        ASSERT_EQ(KnTempoList.size(), 1u);
        EXPECT_EQ(KnTempoList[0].Time, 210);
        EXPECT_EQ(Events(16).size(), 1u);
        EXPECT_EQ(Events(16)[0].status, 0xF4);
    }
}

TEST_F(KnSeqDecode, DrumTracksGatherAtSongTrackNine) {
    // One drum track at 3: tracks 4-9 move down by one.
    {
        KnSong song;
        song.Track(3, 12, Note(0, 36, 100)).Track(5, 0, Note(0, 70, 100)).Track(10, 0, Note(0, 72, 100));
        Decode(song);
        EXPECT_EQ(SequenceState.FirstDrumTrack, 3);
        EXPECT_EQ(NoteKeys(9), (std::vector<std::uint8_t>{36}));
        EXPECT_EQ(NoteKeys(4), (std::vector<std::uint8_t>{70}));
        EXPECT_EQ(NoteKeys(10), (std::vector<std::uint8_t>{72}));
        EXPECT_TRUE(NoteKeys(3).empty());
    }
    // Two drum tracks 2 and 12: 12 joins 2, and 2 moves to 9; 12 is empty.
    {
        SetUp();
        KnSong song;
        song.Track(2, 12, Note(0, 36, 100)).Track(12, 12, Join({{0x81}, Note(0, 38, 90)})).Track(11, 0, Note(0, 72, 100));
        Decode(song);
        EXPECT_EQ(NoteKeys(9), (std::vector<std::uint8_t>{36, 38}));
        EXPECT_EQ(SongHeaders(12).EventCount, 1);
        EXPECT_EQ(NoteKeys(11), (std::vector<std::uint8_t>{72}));
    }
    // A drum track at 12 moves down to 9; tracks 9-11 move up by one.
    {
        SetUp();
        KnSong song;
        song.Track(12, 12, Note(0, 36, 100)).Track(9, 0, Note(0, 60, 100));
        Decode(song);
        EXPECT_EQ(NoteKeys(9), (std::vector<std::uint8_t>{36}));
        EXPECT_EQ(NoteKeys(10), (std::vector<std::uint8_t>{60}));
    }
}

TEST_F(KnSeqDecode, BarLengthAndTimeSignatureFromTheRhythm) {
    struct Case {
        std::uint8_t rhythm;
        int code;   // the composer's time-signature code, -1 none
        std::int16_t bar;
        std::uint8_t beats, denominator;
    };
    for (const Case c : {Case{5, -1, 768, 4, 4}, Case{9, -1, 576, 3, 4}, Case{47, -1, 576, 3, 4},
                         Case{0x83, 3, 1536, 8, 4}, Case{0x82, 12, 192, 1, 4}, Case{0x81, 40, 768, 4, 4}}) {
        SetUp();
        if (c.code >= 0) ComposerParaTable.At(static_cast<int>(c.rhythm) - 128, 12) = static_cast<std::uint8_t>(c.code);
        KnSong song;
        song.Byte(362, c.rhythm);
        Decode(song);
        EXPECT_EQ(SequenceState.BarTicks, c.bar) << int(c.rhythm);
        EXPECT_EQ(DestinationTimeSignature.Numerator, c.beats) << int(c.rhythm);
        EXPECT_EQ(DestinationTimeSignature.Denominator, c.denominator) << int(c.rhythm);
        const std::vector<Ev> conductor = Events(16);
        ASSERT_FALSE(conductor.empty());
        EXPECT_EQ(conductor.back(), (Ev{0, 0xF4, static_cast<std::uint8_t>(c.beats - 1), c.denominator, 0})) << int(c.rhythm);
    }
}

// A chain that comes back to itself or names a block beyond the data is reported once per
// track and keeps the blocks before the damage; untouched tracks decode as they are.
TEST_F(KnSeqDecode, DamagedChainsAreReportedAndCut) {
    KnSong song;
    song.Track(0, 0, Note(0, 60, 100)).Track(1, 0, Note(0, 62, 100)).Track(2, 0, Note(0, 64, 100));
    Bytes& data = song.Data();
    data[0 * 256 + 3] = 1, data[0 * 256 + 4] = 0;    // track 0's block links to itself
    song.Byte(KnDirectoryAt(0, 1) + 1, 0xF0).Byte(KnDirectoryAt(0, 1) + 2, 0x07);   // beyond the data
    Decode(song);
    EXPECT_EQ(Fake().dialogs.messages.size(), 2u);
    EXPECT_EQ(NoteKeys(0), (std::vector<std::uint8_t>{60}));
    EXPECT_TRUE(NoteKeys(1).empty());
    EXPECT_EQ(NoteKeys(2), (std::vector<std::uint8_t>{64}));
    EXPECT_EQ(KnDecodedTracks[1].blocks, 0);
}

// Tracks of types 13-16 are not decoded: their streams are kept whole.
TEST_F(KnSeqDecode, UndecodedTracksKeepTheirStreams) {
    KnSong song;
    song.Track(4, 15, {0xB4, 0, 24, 1, 3, 63}).Track(5, 16, Note(0, 60, 100));
    Decode(song);
    ASSERT_EQ(KnRawTrackData15.size(), kKnSeqPayloadBytes);
    EXPECT_EQ(Bytes(KnRawTrackData15.begin(), KnRawTrackData15.begin() + 7), (Bytes{0xB4, 0, 24, 1, 3, 63, 0x82}));
    EXPECT_EQ(KnRawTrackData16.size(), kKnSeqPayloadBytes);
    EXPECT_TRUE(KnRawTrackData13.empty());
    EXPECT_EQ(SongHeaders(4).EventCount, 1);
    EXPECT_EQ(SongHeaders(5).EventCount, 1);
}

}  // namespace
}  // namespace qv
