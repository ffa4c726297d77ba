// The KN1000 sequence encoder and the track reduction: songs built in the Song buffer,
// encoded, and read back by the sequence decoder.
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "makers/technics/kn_seq_support.h"
#include "makers/technics/technics_test_support.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv {
namespace {

using namespace technicstest;
using Bytes = std::vector<std::uint8_t>;

struct Ev {
    std::int32_t time;
    std::uint8_t status, d1, d2;
    std::int32_t length = 0;
    bool operator==(const Ev&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ev& e) {
    return os << "{" << e.time << ", 0x" << std::hex << int(e.status) << std::dec << ", " << int(e.d1) << ", " << int(e.d2)
              << ", " << e.length << "}";
}

MidiEvent Make(const Ev& e, std::int16_t lengthLow = -1) {
    MidiEvent m{};
    m.Time = e.time;
    m.Status = e.status;
    m.Data1 = e.d1;
    m.Data2 = e.d2;
    SetNoteLength(m, e.length);
    if (lengthLow >= 0) m.LengthLow = lengthLow;
    return m;
}

class KnSeqEncode : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetKnSequencerState();
        ASSERT_TRUE(LoadTemplate(kKn1000));
        FileModel = kKn1000;
        Fake().dialogs.messages.clear();
        ClearSongData();
        ResetKnSequenceState(SequenceState);
        SequenceState.BarTicks = 768;
        SequenceState.SongBars = 40;
        SequenceState.SongTempo = 120;
        SongHeaderCopy.assign(kKnSongBlockBytes + 1, 0);
    }
    // Song track t from the events (a sound change keeps its bank in length-low as the
    // decoder stores it: 16 x bank).
    static void Track(int t, const std::vector<MidiEvent>& events) {
        std::vector<MidiEvent> list = events;
        list.emplace_back();
        SetEndMarker(list, static_cast<std::int32_t>(list.size()) - 1, static_cast<std::uint8_t>(t));
        ASSERT_TRUE(PutSongTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(t)));
    }
    static Bytes Stream(int j) {
        Bytes stream;
        GatherKnTrackBlocks(j, SequenceDataBuffer, SongHeaderCopy, stream);
        return stream;
    }
    // The encoded stream of track j up to its end code.
    static Bytes Encoded(int j) {
        Bytes s = Stream(j);
        for (std::size_t p = 0; p < s.size();) {
            const std::uint8_t code = s[p];
            if (code == 0x82) return Bytes(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(p) + 1);
            const std::int32_t length = KnEventLength(code, KnStreamForm::Newer);
            p += static_cast<std::size_t>(std::max(length, 1));
        }
        return s;
    }
    // The encoded song read back by the decoder in the stream form it is written in; the
    // events of the decoded track without its start settings and end marker.
    static std::vector<Ev> Decoded(int j) {
        std::copy_n(SongHeaderCopy.begin(), kKnSongBlockBytes, SongHeaderMemory.begin());
        for (int t = 0; t < 16; ++t) SongHeaderMemory[32 + static_cast<std::size_t>(t)] = 0;
        SongHeaderMemory[518] = 1;   // bend values unscaled
        const std::uint8_t destination = DestinationModel;
        DestinationModel = kKn3000;
        DecodeKnSequence();
        DestinationModel = destination;
        std::vector<Ev> out;
        const TrackHeader& h = SongHeaders(j);
        for (std::int32_t i = h.FirstEvent + 5; i < h.FirstEvent + h.EventCount - 1; ++i) {
            const MidiEvent& e = SongEvents[static_cast<std::size_t>(i)];
            out.push_back({e.Time, e.Status, e.Data1, e.Data2, e.Status == 0x90 ? NoteLength(e) : 0});
        }
        return out;
    }
};

TEST_F(KnSeqEncode, EveryEventReadsBackWhereItStood) {
    Track(0, {Make({0, 0xC0, 5, 0}), Make({0, 0xB0, 7, 100}), Make({0, 0xB0, 10, 40}), Make({0, 0xB0, 91, 30}),
              Make({0, 0x90, 60, 100, 96}), Make({400, 0xB0, 1, 20}),
              Make({500, 0x90, 62, 90, 200}), Make({600, 0xC0, 30, 0}), Make({700, 0xF3, 140 * 32 / 128, 0}),
              Make({800, 0xB0, 7, 90}), Make({900, 0xB0, 10, 70}), Make({950, 0xB0, 91, 50}),
              Make({960, 0xB0, 64, 127}), Make({1000, 0x90, 64, 80, 768}), Make({1400, 0xB0, 64, 0}),
              Make({1800, 0x90, 65, 70, 100})});
    EncodeSongToKn1000();
    const std::vector<Ev> expected = {
        {0, 0xB0, 7, 100},    {0, 0x90, 60, 100, 96}, {400, 0xB0, 1, 20},
        {500, 0x90, 62, 90, 200}, {600, 0xC0, 30, 0}, {800, 0xB0, 7, 90},
        {900, 0xB0, 10, 70},  {950, 0xB0, 91, 50},    {960, 0xB0, 64, 64},    {1000, 0x90, 64, 80, 768},
        {1400, 0xB0, 64, 0},  {1800, 0x90, 65, 70, 100}};
    // The first sound, pan and reverb go to the track settings, not into the stream.
    std::int32_t first = 5;
    EXPECT_EQ(PanelMemoryImage[32 + 2], TranslateTechnicsSound(first, kKn1000, kKn1000) & 255);
    EXPECT_EQ(SongHeaderCopy[208], 128);
    std::vector<Ev> got = Decoded(0);
    // The decoder gives a sound change its bank in the length field.
    for (Ev& e : got)
        if (e.status == 0xC0) e.length = 0;
    EXPECT_EQ(got, expected);
    ASSERT_EQ(KnTempoList.size(), 1u);
    EXPECT_EQ((Ev{KnTempoList[0].Time, KnTempoList[0].Status, KnTempoList[0].Data1, KnTempoList[0].Data2}),
              (Ev{700, 0xF3, 140 * 32 / 128, 0}));
}

TEST_F(KnSeqEncode, ByteFormsOfTheEvents) {
    // Two notes at 0 and 500 (two quarter marks between), a long and a short note, a high
    // key, a volume and an expression late and early in the song, the switches, a tempo.
    SequenceState.SongBars = 10;   // 7680 ticks: the last 4608 start at 3072
    SequenceState.SongTempo = 100;
    Track(0, {Make({0, 0xC0, 5, 0}), Make({0, 0x90, 60, 100, 96}), Make({0, 0xB0, 7, 100}), Make({0, 0xB0, 11, 100}),
              Make({500, 0x90, 125, 90, 768}), Make({500, 0xB0, 7, 100}), Make({600, 0xB0, 64, 127}),
              Make({600, 0xB0, 93, 100}), Make({650, 0xE0, 5, 70}), Make({660, 0xE0, 5, 70}), Make({700, 0xF3, 121 * 32 / 128, (121 * 32) % 128}),
              Make({700, 0xF3, 120 * 32 / 128, 0}), Make({3200, 0xB0, 11, 50}), Make({3300, 0x90, 61, 90, 96})});
    EncodeSongToKn1000();
    const Bytes s = Encoded(0);
    const std::uint8_t part = GetKnPartCode(0, 1);
    const Bytes expected = {0x90, 0,  60, 100, 48, 0,                    // note of 96 ticks
                            0xB0, 0,  part, 3,   100, 127,                 // first volume is written
                            0xD3, 0,  114,                               // expression, scaled
                            0x81, 0x81,                                  // two quarters
                            0x90, 58, 113, 90, 0, 4,                     // key 125 an octave down, one bar
                            0x81,
                            0xB0, 12, part, 4,   8, 8,                     // sustain on
                            0xB0, 12, part, 4,   72, 64,                   // chorus switch on
                            0xD2, 37, 5, 70,                             // a bend, not repeated
                            0x80, 62, 120, 0,                            // 121 bpm written as 120, once
                            0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                            0xB0, 64, part, 3,   74, 127,                  // expression in the song's last 4608 ticks
                            0x81,
                            0x90, 18, 61, 90, 48, 0,
                            0x81, 0x82};
    EXPECT_EQ(s, expected);
}

TEST_F(KnSeqEncode, DrumTrackAndBlockLayout) {
    // A drum track of long notes and a melodic track long enough for three blocks.
    std::vector<MidiEvent> drums = {Make({0, 0xC0, 0, 0})};
    for (int i = 0; i < 4; ++i) drums.push_back(Make({192 * i, 0x99, 36, 100, 400}));
    Track(9, drums);
    std::vector<MidiEvent> melody = {Make({0, 0xC0, 5, 0})};
    for (int i = 0; i < 100; ++i) melody.push_back(Make({192 * i, 0x90, static_cast<std::uint8_t>(60 + i % 12), 100, 150}));
    Track(0, melody);
    EncodeSongToKn1000();
    const Bytes drum = Encoded(6);
    ASSERT_GE(drum.size(), 7u);
    EXPECT_EQ(Bytes(drum.end() - 7, drum.end()), (Bytes{0x81, 0x81, 0x81, 0x81, 0x86, 0x00, 0x82}));
    for (std::size_t p = 0; p + 5 < drum.size(); ++p)
        if (drum[p] == 0x90) {
            EXPECT_EQ(drum[p + 4], 8);   // every drum note 8 steps
            p += 5;
        }
    // 100 notes of 6 bytes and 99 quarter marks: 699 + closing bytes, three blocks.
    const Bytes raw = Stream(0);
    EXPECT_EQ(raw.size(), 3u * 251);
    const std::size_t length = Encoded(0).size();
    EXPECT_EQ(SongHeaderCopy[152], static_cast<std::uint8_t>(length % 251 == 0 ? 255 : length % 251 + 4));
    // Blocks follow each other from block 1: melody first, then the drums.
    EXPECT_EQ(SongHeaderCopy[209] | SongHeaderCopy[210] << 8, 1);
    EXPECT_EQ(SongHeaderCopy[120] | SongHeaderCopy[121] << 8, 3);
    EXPECT_EQ(SongHeaderCopy[209 + 18] | SongHeaderCopy[210 + 18] << 8, 4);
    EXPECT_EQ(SongHeaderCopy[30] & 0x41, 0x41);
    EXPECT_EQ(SongHeaderCopy[200], SongHeaderCopy[30]);
}

TEST_F(KnSeqEncode, AnEmptySongWritesNoTrack) {
    SongHeaderCopy[208] = 128;   // an entry of the song before
    EncodeSongToKn1000();
    for (int j = 0; j < 16; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(SongHeaderCopy[208 + 3 * static_cast<std::size_t>(j)], 0);
        EXPECT_EQ(SongHeaderCopy[209 + 3 * static_cast<std::size_t>(j)], 255);
    }
    EXPECT_EQ(SongHeaderCopy[30] | SongHeaderCopy[31], 0);
    EXPECT_EQ(SequenceDataLength, 1024);
}

// ---- Track reduction

class KnSeqReduce : public KnSeqEncode {};

TEST_F(KnSeqReduce, MergeTakesTheNotesThatFit) {
    struct Case {
        const char* name;
        std::uint8_t surplusSound;
        std::int32_t surplusStart;   // time of the surplus track's notes
        std::size_t receiverNotes;   // notes of the receiver after the merge
        bool inserted;               // inserted setting events in the receiver
    };
    const Case cases[] = {
        {"same sound, colliding: every note taken, no settings", 5, 0, 8, false},
        {"other sound, colliding: nothing taken", 9, 0, 4, false},
        {"other sound, in the gaps: taken with its settings", 9, 192, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSongData();
        std::vector<MidiEvent> receiver = {Make({0, 0xC0, 5, 0}), Make({0, 0xB0, 7, 90})};
        std::vector<MidiEvent> surplus = {Make({0, 0xC0, c.surplusSound, 0}), Make({0, 0xB0, 7, 60})};
        for (int i = 0; i < 4; ++i) {
            receiver.push_back(Make({384 * i, 0x90, 60, 100, 150}));
            surplus.push_back(Make({384 * i + c.surplusStart, 0x90, 72, 100, 150}));
        }
        Track(0, receiver);
        Track(1, surplus);
        MergeKnSongTracks(3, 2, 30, 100);   // one merge: track 1 into track 0
        std::size_t notes = 0, inserted = 0, left = 0;
        for (std::int32_t i = SongHeaders(0).FirstEvent; i < SongHeaders(0).FirstEvent + SongHeaders(0).EventCount - 1; ++i) {
            const MidiEvent& e = SongEvents[static_cast<std::size_t>(i)];
            if (e.Status == 0x90) ++notes;
            if (e.Status != 0x90 && e.LengthLow == 1) ++inserted;
        }
        for (std::int32_t i = SongHeaders(1).FirstEvent; i < SongHeaders(1).FirstEvent + SongHeaders(1).EventCount - 1; ++i)
            if (SongEvents[static_cast<std::size_t>(i)].Status == 0x90) ++left;
        EXPECT_EQ(notes, c.receiverNotes);
        EXPECT_EQ(inserted > 0, c.inserted);
        EXPECT_EQ(left, 0u);   // the surplus track keeps no note for the encoder
        for (std::int32_t i = SongHeaders(0).FirstEvent + 1; i < SongHeaders(0).FirstEvent + SongHeaders(0).EventCount - 1; ++i)
            EXPECT_LE(SongEvents[static_cast<std::size_t>(i - 1)].Time, SongEvents[static_cast<std::size_t>(i)].Time);
    }
}

TEST_F(KnSeqReduce, SettingsWithoutValueTakeTheDefaults) {
    KnMergeState a, b;
    b.bend = 100;
    b.controllers = {5, 7, 10, 11, 64, 91, 93};
    std::vector<MidiEvent> list;
    std::int32_t pos = 0;
    EmitParameterChanges(0, 10, 20, pos, a, b, list);
    ASSERT_EQ(pos, 8);
    EXPECT_EQ(list[0].Status, 0xE0);
    EXPECT_EQ(list[0].Data2 * 128 + list[0].Data1, 8192);
    const std::uint8_t defaults[] = {0, 113, 64, 125, 0, 64, 0};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(list[static_cast<std::size_t>(k + 1)].Data1, kKnMergeControllers[static_cast<std::size_t>(k)]);
        EXPECT_EQ(list[static_cast<std::size_t>(k + 1)].Data2, defaults[k]);
        EXPECT_EQ(list[static_cast<std::size_t>(k + 1)].Time, 10);
        EXPECT_EQ(list[static_cast<std::size_t>(k + 1)].LengthLow, 1);
    }
    EXPECT_EQ(a.controllers[1], 113);   // stored into the written state
}

TEST_F(KnSeqReduce, InsertedSettingsMoveTowardsTheNotes) {
    Track(0, {Make({0, 0x90, 60, 100, 600}), Make({1000, 0xB0, 7, 90}, 1), Make({1000, 0x90, 60, 100, 600}),
              Make({1200, 0xB0, 10, 30}, 1), Make({1700, 0xB0, 11, 30}, 0)});
    PlaceInsertedParameters(0);
    const std::int32_t first = SongHeaders(0).FirstEvent;
    EXPECT_EQ(SongEvents[static_cast<std::size_t>(first + 1)].Time, 800);    // after a note ending at 600
    EXPECT_EQ(SongEvents[static_cast<std::size_t>(first + 3)].Time, 1200);   // while a note sounds
    EXPECT_EQ(SongEvents[static_cast<std::size_t>(first + 4)].Time, 1700);   // not inserted
}

TEST_F(KnSeqReduce, NineTracksFitIntoSevenWithOneMerge) {
    // Nine melodic tracks of one sound: the surplus ones fold into kept tracks.
    for (int t = 0; t < 10; ++t) {
        if (t == 9) continue;
        std::vector<MidiEvent> events = {Make({0, 0xC0, 5, 0})};
        for (int i = 0; i < 3; ++i)
            events.push_back(Make({768 * i + 96 * t, 0x90, static_cast<std::uint8_t>(48 + t), 100, 40}));
        Track(t, events);
    }
    EncodeSongToKn1000();
    std::vector<int> keys;
    for (int j = 0; j < 7; ++j) {
        const Bytes s = Encoded(j);
        for (std::size_t p = 0; p < s.size();) {
            if (s[p] == 0x90) keys.push_back(s[p + 2]);
            p += static_cast<std::size_t>(std::max(KnEventLength(s[p], KnStreamForm::Newer), 1));
        }
    }
    // Six melodic destination tracks (the seventh is the drums'): the first surplus track
    // joins a kept one; a merge without overlap is the last, so the ninth track stays out.
    EXPECT_EQ(keys.size(), 21u);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 48 + 6), 3);
}

}  // namespace
}  // namespace qv
