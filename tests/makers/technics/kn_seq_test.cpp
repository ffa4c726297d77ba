// KN sequencer memory: event lengths, block chains (cyclic, truncated, long), the coding
// routines, the event conversion between models, and sequencer files loaded, converted and
// written again.
#include <algorithm>

#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_seq_support.h"
#include "makers/technics/kn_seq_tracks.h"
#include "makers/technics/technics_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

class KnSeq : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetKnSequencerState();
    }
    // The image of a destination with its empty template set.
    void Destination(std::uint8_t model) {
        ASSERT_TRUE(LoadTemplate(model));
        Fake().dialogs.messages.clear();
    }
    // The payload bytes of a track's chain as the song holds them now.
    static Bytes TrackStream(int t) {
        Bytes stream;
        GatherKnTrackBlocks(t, SequenceDataBuffer, SongHeaderMemory, stream);
        return stream;
    }
    static Bytes Head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size()))); }
    qv::testing::TempFolder folder_;
};

TEST_F(KnSeq, EventLengthsByForm) {
    struct Case {
        std::uint8_t code;
        std::int32_t older;
        std::int32_t newer;
    };
    const Case cases[] = {
        {0x80, 4, 4}, {0x81, 1, 1}, {0x82, 0, 0}, {0x00, 0, 0}, {0xFF, 0, 0}, {0x85, 2, 2}, {0x90, 6, 6},
        {0x92, 6, 6}, {0x98, 6, 6}, {0xB7, 6, 6}, {0xC1, 5, 6}, {0xD0, 0, 3}, {0xD1, 3, 3}, {0xD2, 3, 4},
        {0xD3, 3, 3}, {0x93, 0, 0}, {0xAF, 0, 0}, {0xD4, 0, 0}, {0x40, 1, 1}, {0xE5, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnEventLength(c.code, KnStreamForm::Older), c.older) << std::hex << int(c.code);
        EXPECT_EQ(KnEventLength(c.code, KnStreamForm::Newer), c.newer) << std::hex << int(c.code);
    }
}

TEST_F(KnSeq, ChainsAreGatheredInChainOrderAndDamagedOnesStop) {
    // Three blocks; track 0 runs 3 -> 1 -> 2.
    Bytes data(3 * 256, 0);
    Bytes header(2049, 0);
    auto link = [&](int block, int next) {
        data[(block - 1) * 256 + 3] = static_cast<std::uint8_t>(next & 255);
        data[(block - 1) * 256 + 4] = static_cast<std::uint8_t>(next >> 8);
        data[(block - 1) * 256 + 5] = static_cast<std::uint8_t>(block);
    };
    auto first = [&](int block) {
        header[208] = 128;
        header[209] = static_cast<std::uint8_t>(block & 255);
        header[210] = static_cast<std::uint8_t>(block >> 8);
    };
    Bytes stream;
    link(3, 1), link(1, 2), link(2, 0xFFFF), first(3);
    KnChainResult r = GatherKnTrackBlocks(0, data, header, stream);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.blocks, 3);
    EXPECT_EQ(stream.size(), 3u * 251);
    EXPECT_EQ(stream[0], 3);
    EXPECT_EQ(stream[251], 1);
    EXPECT_EQ(stream[502], 2);

    // A link 0 ends the chain; a cycle, a block past the data and a present track without a
    // first block are damaged.
    link(1, 0);
    r = GatherKnTrackBlocks(0, data, header, stream);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.blocks, 2);
    link(1, 3);
    r = GatherKnTrackBlocks(0, data, header, stream);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.blocks, 2);
    link(1, 4);
    EXPECT_FALSE(GatherKnTrackBlocks(0, data, header, stream).ok);
    first(1794);
    r = GatherKnTrackBlocks(0, data, header, stream);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.blocks, 0);
    first(0);
    EXPECT_FALSE(GatherKnTrackBlocks(0, data, header, stream).ok);
    header[208] = 0;
    r = GatherKnTrackBlocks(0, data, header, stream);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.blocks, 0);
}

TEST_F(KnSeq, ChainWriterPlacesTracksOneAfterAnotherAndRefusesWhatDoesNotFit) {
    Bytes header(2049, 0);
    Bytes data(6 * 256, 0);
    std::int32_t used = 0;
    const Bytes stream(3 * 251, 7);
    ASSERT_TRUE(WriteKnTrackChain(0, stream, 2, used, data, header, 1240));
    ASSERT_TRUE(WriteKnTrackChain(1, stream, 1, used, data, header, 1240));
    ASSERT_TRUE(WriteKnTrackChain(2, stream, 3, used, data, header, 1240));
    EXPECT_EQ(used, 6);
    EXPECT_EQ(Bytes(header.begin() + 208, header.begin() + 217), (Bytes{128, 1, 0, 128, 3, 0, 128, 4, 0}));
    EXPECT_EQ(Bytes(header.begin() + 120, header.begin() + 126), (Bytes{2, 0, 3, 0, 6, 0}));
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 5), (Bytes{128, 0, 0, 2, 0}));
    EXPECT_EQ(Bytes(data.begin() + 256, data.begin() + 261), (Bytes{128, 1, 0, 255, 255}));
    EXPECT_EQ(Bytes(data.begin() + 5 * 256, data.begin() + 5 * 256 + 5), (Bytes{128, 5, 0, 255, 255}));
    // No room left: nothing is written.
    const Bytes before = data;
    EXPECT_FALSE(WriteKnTrackChain(3, stream, 1, used, data, header, 1240));
    EXPECT_FALSE(WriteKnTrackChain(3, stream, 1, used, data, header, 6));
    EXPECT_EQ(data, before);
    EXPECT_EQ(used, 6);
    EXPECT_EQ(header[217], 0);

    // More than 256 blocks keep their numbers: block 300 links to 301.
    Bytes big(310 * 256, 0);
    Bytes bigHeader(2049, 0);
    used = 298;
    ASSERT_TRUE(WriteKnTrackChain(5, Bytes(5 * 251, 1), 5, used, big, bigHeader, 1240));
    EXPECT_EQ(bigHeader[KnDirectoryAt(0, 5) + 1] | bigHeader[KnDirectoryAt(0, 5) + 2] << 8, 299);
    EXPECT_EQ(big[299 * 256 + 3] | big[299 * 256 + 4] << 8, 301);
    Bytes back;
    const KnChainResult r = GatherKnTrackBlocks(5, big, bigHeader, back);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.blocks, 5);
}

TEST_F(KnSeq, CodingRoutines) {
    struct Flag {
        int program;
        int bank;
        int flag;
    };
    const Flag flags[] = {{0, 2, 1}, {0, 1, 0}, {4, 2, 0}, {4, 0, 1}, {5, 9, 1}, {90, 0, 1}, {94, 0, 0},
                          {32, 4, 1}, {32, 2, 0}, {117, 2, 1}, {117, 1, 0}, {200, 0, 0}, {8, 0, 1}, {8, 1, 0}};
    for (const Flag& f : flags) EXPECT_EQ(GetKnSoundFlag(f.program, f.bank), f.flag) << f.program << "/" << f.bank;
    SoundMemoryBuffer.assign(65537, 0);
    SoundMemoryBuffer[139] = 0x80;
    SoundMemoryBuffer[255] = 0x80;
    DestinationModel = kKn1000;
    EXPECT_EQ(GetKnSoundFlag(128, 0), 1);
    EXPECT_EQ(GetKnSoundFlag(129, 0), 0);
    DestinationModel = kKn2000;
    EXPECT_EQ(GetKnSoundFlag(129, 0), 1);

    const int levels[][2] = {{9, 9}, {10, 10}, {20, 26}, {49, 72}, {50, 74}, {79, 103}, {80, 104}, {100, 114}, {127, 127}, {200, 200}};
    for (const auto& l : levels) EXPECT_EQ(ScaleKn1000Level(l[0]), static_cast<std::uint8_t>(l[1])) << l[0];

    Bytes bytes(8, 0);
    std::int32_t pos = 5;
    EXPECT_TRUE(PutByteList(bytes, pos, {0x90, 10, -1}));
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(bytes[5], 0x90);
    EXPECT_EQ(bytes[6], 10);
    EXPECT_TRUE(PutByteList(bytes, pos, {-1}));
    EXPECT_EQ(pos, 7);
    EXPECT_FALSE(PutByteList(bytes, pos, {1, 2, -1}));
    EXPECT_EQ(pos, 7);

    DestinationModel = kKn1000;
    PanelMemoryImage.assign(200, 0);
    SongHeaderCopy.assign(2049, 0);
    SetKnSequenceLength(-1, 20);
    EXPECT_EQ(PanelMemoryImage[26], 64);
    EXPECT_EQ(PanelMemoryImage[27], 1);
    EXPECT_EQ(SongHeaderCopy[78] | SongHeaderCopy[79], 0);
    EXPECT_EQ(SongHeaderCopy[175], 21);
    EXPECT_EQ(SongHeaderCopy[177], 116);
    EXPECT_EQ(SequenceDataLength, 5120);
    SetKnSequenceLength(-1, 0);
    EXPECT_EQ(SequenceDataLength, 1024);
    // Mode 0 of a newer model writes the free blocks into all ten song blocks.
    DestinationModel = kKn3000;
    SongHeaderMemory.assign(20481, 0);
    SetKnSequenceLength(0, 40);
    EXPECT_EQ(SongHeaderMemory[78] | SongHeaderMemory[79] << 8, 640);
    for (std::size_t s = 0; s < 10; ++s) EXPECT_EQ(SongHeaderMemory[2048 * s + 177] | SongHeaderMemory[2048 * s + 178] << 8, 1200) << s;
}

TEST_F(KnSeq, TrackStartSettingsByRule) {
    SongHeaderMemory.assign(20481, 0);
    PanelMemoryImage.assign(180225, 0);
    DestinationModel = kKn1000;
    SongHeaderMemory[32] = 9;   // record 3 of the KN1000 part order
    SongHeaderMemory[288 + 36 + 2] = 33;
    SongHeaderMemory[288 + 36 + 6] = 2;
    SongHeaderMemory[33] = 12;  // drums: program at 288 + 217
    SongHeaderMemory[505] = 7;
    SongHeaderMemory[34] = 3;   // not in the part order: position 7
    EXPECT_EQ(GetKnTrackStartSound(0, -1), 2 * 256 + 33);
    EXPECT_EQ(GetKnTrackStartPan(0, -1), 100);
    EXPECT_EQ(GetKnTrackStartSound(1, -1), 7);
    EXPECT_EQ(GetKnTrackStartPan(2, -1), 64);
    // The general rule: type 5 plays slot 9.
    DestinationModel = kKn2000;
    SongHeaderMemory[32] = 5;
    SongHeaderMemory[288 + 108 + 2] = 44;
    SongHeaderMemory[288 + 108 + 3] = 99;
    EXPECT_EQ(GetKnTrackStartSound(0, -1), 44);
    EXPECT_EQ(GetKnTrackStartVolume(0, -1), 99);
    DestinationModel = kKn3000;
    SongHeaderMemory[768 + 32 * 9 + 2] = 10;
    SongHeaderMemory[768 + 32 * 9 + 3] = 3;
    EXPECT_EQ(GetKnTrackStartSound(0, -1), 3 * 256 + 10);
}

// The event conversion of one track for a destination, from the newer form.
class KnSeqEvents : public KnSeq {
protected:
    Bytes Convert(std::uint8_t from, std::uint8_t to, Bytes stream, std::uint8_t type = 0, std::int32_t* blocks = nullptr) {
        FileModel = from;
        DestinationModel = to;
        SongHeaderMemory.assign(20481, 0);
        PanelMemoryImage.assign(180225, 0);
        SongHeaderMemory[32] = type;
        ComposerNoteData = stream;
        SequenceWorkCopy.assign(stream.size() + 2049, 0);
        KnSoundChangeList.assign(1, {});
        ResetKnSequenceState(SequenceState);
        std::int32_t quarters = 0;
        const std::int32_t n = ConvertKnTrackEvents(0, quarters, false);
        if (blocks) *blocks = n;
        EXPECT_GT(n, 0);
        Bytes out(SequenceWorkCopy.begin(), SequenceWorkCopy.begin() + static_cast<std::ptrdiff_t>(n) * 251);
        while (!out.empty() && out.back() == 0) out.pop_back();
        return out;
    }
};

TEST_F(KnSeqEvents, NewerFormBecomesTheOlderForm) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {"memory sound 130", {0xC1, 10, 0, 0, 2, 5}, {0xC5, 10, 0, 32, 2}},
        {"tempo 228", {0x80, 0, 100, 1}, {0x80, 0, 114, 0}},
        {"pitch bend loses its low byte", {0xD2, 3, 17, 70}, {0xD2, 3, 70}},
        {"channel pressure is dropped", {0xD0, 3, 17}, {}},
        {"group 96", {0xB0, 0, 96, 0, 5, 1}, {0xB0, 0, 24, 3, 5, 1}},
        {"group 45", {0xB0, 0, 45, 0, 0, 0}, {0xB0, 0, 57, 0, 0, 0}},
        {"group 26", {0xB4, 0, 26, 2, 1, 1}, {0xB0, 0, 55, 12, 1, 1}},
        {"volume", {0xB0, 0, 5, 3, 90, 127}, {0xB0, 0, 5, 1, 90, 127}},
        {"reverb on", {0xB0, 0, 5, 7, 40, 127}, {0xB3, 0, 5, 3, 0, 0}},
        {"marks pass", {0x81, 0x81, 0x85, 7}, {0x81, 0x81, 0x85, 7}},
    };
    for (const Case& c : cases) {
        Bytes in = c.in;
        in.push_back(0xFF);
        Bytes expected = c.out;
        expected.push_back(0x82);
        EXPECT_EQ(Convert(kKn3000, kKn2000, in), expected) << c.what;
        EXPECT_EQ(SequenceState.SongTempo, in[0] == 0x80 ? 228 : -1) << c.what;
    }
}

TEST_F(KnSeqEvents, TracksEndAtEndCodesUndefinedCodesAndTheEndOfTheData) {
    std::int32_t blocks = 0;
    EXPECT_EQ(Convert(kKn3000, kKn2000, {0xFF}, 0, &blocks), (Bytes{0x82}));
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(SongHeaderMemory[152], 5);
    // An undefined code ends the track; nothing behind it is read.
    EXPECT_EQ(Convert(kKn3000, kKn2000, Join({Note(0, 60, 100), {0x95}, Note(1, 61, 100), {0xFF}})),
              Join({Note(0, 60, 100), {0x82}}));
    // A note cut by the end of the data is not written.
    EXPECT_EQ(Convert(kKn3000, kKn2000, {0x81, 0x90, 0, 60}), (Bytes{0x81, 0x82}));
    // 250 bytes of marks and the end code fill one payload exactly; one more needs a second.
    Convert(kKn3000, kKn2000, Join({Bytes(250, 0x81), {0xFF}}), 0, &blocks);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(SongHeaderMemory[152], 255);
    Convert(kKn3000, kKn2000, Join({Bytes(251, 0x81), {0xFF}}), 0, &blocks);
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(SongHeaderMemory[152], 5);
}

TEST_F(KnSeqEvents, Kn1000DrumTracksLoseTheirSoundChangesAndRecallsFold) {
    EXPECT_EQ(Convert(kKn3000, kKn1000, {0xC0, 0, 18, 0, 3, 0, 0x81, 0xFF}, 12), (Bytes{0x81, 0x82}));
    EXPECT_EQ(SequenceState.DroppedBytes, 6);
    // A recall of panel 12 from a KN3000 file: the KN1000 has eight panels.
    EXPECT_EQ(Convert(kKn3000, kKn1000, {0xB0, 0, 24, 1, 12, 0, 0xFF}, 15), (Bytes{0xB0, 0, 32, 1, 4, 127, 0x82}));
    // The older form is copied as it is.
    OlderSourceFlag = kTrue;
    EXPECT_EQ(Convert(kKn2000, kKn1000, {0xC1, 4, 0, 0, 9, 0x80, 0, 60, 0, 0xD2, 0, 70, 0xFF}),
              (Bytes{0xC1, 4, 0, 0, 9, 0x80, 0, 60, 0, 0xD2, 0, 70, 0x82}));
    OlderSourceFlag = kFalse;
}

TEST_F(KnSeqEvents, PanelRecallWalkCollectsSoundsAndSwitchesAndStopsAtTheEnd) {
    FileModel = kKn3000;
    DestinationModel = kKn3000;
    PanelMemoryImage.assign(180225, 0);
    PanelMemoryImage[1664 + 768 * 2 + 24 * 3 + 2] = 44;   // panel 2, part entry 3: type 11
    PanelMemoryImage[1664 + 768 * 2 + 24 * 3 + 3] = 5;
    SequenceWorkCopy = {0x81, 0xB0, 10, 32, 1, 3, 31, 0xB1, 4, 18, 5, 9, 9, 0xC0, 0, 16, 0, 1, 0,
                        0xC1, 2, 0, 0, 3, 2, 0x82, 0xB0, 0, 32, 1, 3, 31};
    KnSoundChangeList.assign(1, {});
    KnGroupSwitchList.assign(1, {});
    ConvertSongPanelRecalls(static_cast<std::int32_t>(SequenceWorkCopy.size()));
    // 16 records of the recall; the sound change of a type-16 track gives none, the 6-byte one
    // of track type 0 one; the recall behind the end code is not read.
    ASSERT_EQ(KnSoundChangeList.size(), 18u);
    EXPECT_EQ(KnSoundChangeList[16].time, 2 * (96 + 2));
    EXPECT_EQ(KnSoundChangeList[16].program, 131);
    EXPECT_EQ(KnSoundChangeList[16].bank, 2);
    EXPECT_EQ(KnSoundChangeList[3].time, 2 * (96 + 10));
    EXPECT_EQ(KnSoundChangeList[3].trackType, 11);
    EXPECT_EQ(KnSoundChangeList[3].program, 44);
    EXPECT_EQ(KnSoundChangeList[3].bank, 5);
    EXPECT_EQ(KnSoundChangeList.back().time, -1);
    ASSERT_EQ(KnGroupSwitchList.size(), 2u);
    EXPECT_EQ(KnGroupSwitchList[0].time, 96 + 4);
    EXPECT_EQ(KnGroupSwitchList[0].bank, 128);
    // A walk cut inside an event ends there.
    SequenceWorkCopy = {0x81, 0xB0, 10, 32};
    KnSoundChangeList.assign(1, {});
    ConvertSongPanelRecalls(4);
    EXPECT_EQ(KnSoundChangeList.size(), 1u);
}

// Sequencer files through the loaders and writers.
TEST_F(KnSeq, SameModelSongLoadsAndSavesUnchanged) {
    Destination(kKn3000);
    KnSong song;
    song.Track(0, 0, Join({Note(0, 60, 100), {0x81}, Note(4, 62, 90), {0xC1, 10, 0, 0, 2, 5}}));
    song.Track(3, 12, Join({Note(0, 36, 127), Note(48, 38, 100)}));
    song.Byte(193, 'S');
    FileModel = kKn3000;
    PutFile(song.HeaderFile(kKn3000));
    ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
    PutFile(song.Data());
    ASSERT_TRUE(LoadSequenceData(".SEQ"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Head(SequenceDataBuffer, song.Data().size()), song.Data());

    CurrentFileName = folder_.File("SONG.SQF");
    ASSERT_TRUE(SaveSequencerHeaders(".SQF"));
    CurrentFileName = folder_.File("SONG.SEQ");
    ASSERT_TRUE(SaveSequenceData(".SEQ"));
    const Bytes sqf = ReadFile(folder_.File("SONG.SQF"));
    const Bytes seq = ReadFile(folder_.File("SONG.SEQ"));
    ASSERT_EQ(sqf.size(), 20480u);
    EXPECT_EQ(std::string(sqf.begin() + 9, sqf.begin() + 17), "SONG    ");
    EXPECT_EQ(seq.size(), 1024u);

    // Loaded again and saved again: the same files.
    PutFile(sqf);
    ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
    PutFile(seq);
    ASSERT_TRUE(LoadSequenceData(".SEQ"));
    CurrentFileName = folder_.File("SONG.SQF");
    ASSERT_TRUE(SaveSequencerHeaders(".SQF"));
    CurrentFileName = folder_.File("SONG.SEQ");
    ASSERT_TRUE(SaveSequenceData(".SEQ"));
    EXPECT_EQ(ReadFile(folder_.File("SONG.SQF")), sqf);
    EXPECT_EQ(ReadFile(folder_.File("SONG.SEQ")), seq);
}

TEST_F(KnSeq, Kn5000SqtCarriesItsDataAndReachesAFixedPoint) {
    Destination(kKn5000);
    KnSong song;
    song.Track(1, 0, Join({Note(0, 60, 100), {0x81, 0x81}, Note(2, 64, 80)}));
    FileModel = kKn5000;
    Bytes file = song.HeaderFile(kKn5000);
    file.insert(file.end(), song.Data().begin(), song.Data().end());
    PutFile(file);
    ASSERT_TRUE(LoadSequencerHeaders(".SQT"));
    EXPECT_EQ(SequenceDataLength, static_cast<std::int32_t>(song.Data().size()));
    CurrentFileName = folder_.File("S.SQT");
    ASSERT_TRUE(SaveSequencerHeaders(".SQT"));
    const Bytes first = ReadFile(CurrentFileName);
    EXPECT_EQ(first.size(), 20480u + song.Data().size());
    PutFile(first);
    ASSERT_TRUE(LoadSequencerHeaders(".SQT"));
    ASSERT_TRUE(SaveSequencerHeaders(".SQT"));
    EXPECT_EQ(ReadFile(CurrentFileName), first);
}

TEST_F(KnSeq, Kn3000SongConvertsForAKn2000) {
    Destination(kKn2000);
    KnSong song;
    song.Track(0, 0, Join({Note(0, 60, 100), {0x81}, {0xC1, 10, 0, 0, 2, 5}, {0xD2, 3, 17, 70}}));
    song.Track(2, 1, Join({{0x80, 0, 100, 1}, Note(5, 48, 90)}));
    song.Byte(193, 'A');
    FileModel = kKn3000;
    PutFile(song.HeaderFile(kKn3000));
    ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
    EXPECT_EQ(SongHeaderMemory[30], 0b101);   // the mask moved to the older place
    PutFile(song.Data());
    ASSERT_TRUE(LoadSequenceData(".SEQ"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    // Rebuilt chains in the older form, from block 1 on.
    EXPECT_EQ(SongHeaderMemory[209], 1);
    EXPECT_EQ(SongHeaderMemory[215], 2);
    EXPECT_EQ(Head(TrackStream(0), 16), Join({Note(0, 60, 100), {0x81}, {0xC5, 10, 0, 32, 2}, {0xD2, 3, 70}, {0x82}}));
    EXPECT_EQ(Head(TrackStream(2), 11), Join({{0x80, 0, 114, 0}, Note(5, 48, 90), {0x82}}));
    EXPECT_EQ(SequenceDataLength, 1024);
    EXPECT_EQ(SongHeaderMemory[175], 3);   // blocks used + 1
}

// A KN1500 song panel keeps its parameter blocks in its own order: put into the KN3000 order
// first, it converts for a KN2000 or KN1000 as the same panel of a KN3000 song does.
TEST_F(KnSeq, Kn1500SongPanelsAreReadInTheKn3000Order) {
    for (std::uint8_t destination : {kKn2000, kKn1000}) {
        SCOPED_TRACE(int(destination));
        const auto headers = [this, destination](std::uint8_t fileModel, bool adapted) {
            ResetWorld();
            ResetKnSequencerState();
            Destination(destination);
            KnSong song;
            song.Track(0, 0, Note(0, 60, 100));
            // The panel's first parameter block: type 2 with its own levels, and a second block.
            const Bytes block = {2, 11, 22, 60, 44, 55, 66, 77, 88, 99, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
            for (std::size_t i = 0; i < block.size(); ++i) song.Byte(1612 + i, block[i]);
            for (std::size_t i = 1; i <= 6; ++i) song.Byte(1612 + 33 + i, static_cast<std::uint8_t>(30 + i));
            if (adapted) AdaptKn1500ParamBlock(song.Header(), 1612);
            FileModel = fileModel;
            PutFile(song.HeaderFile(fileModel));
            EXPECT_TRUE(LoadSequencerHeaders(".SQF"));
            return Bytes(SongHeaderMemory.begin(), SongHeaderMemory.begin() + 2048);
        };
        const Bytes kn1500 = headers(kKn1500, false);
        EXPECT_EQ(kn1500, headers(kKn3000, true));
        EXPECT_NE(kn1500, headers(kKn3000, false));
    }
}

// A KN1000 song in a KN2000 keeps the older form: the KN2000 reads it as it is.
TEST_F(KnSeq, Kn1000SongKeepsItsFormInAKn2000) {
    Destination(kKn2000);
    KnSong song;
    const Bytes track = Join({{0x80, 0, 60, 1}, Note(0, 60, 100), {0x81}, {0xD2, 9, 70}, {0xD1, 9, 40}});
    song.Track(0, 0, track);
    FileModel = kKn1000;
    PutFile(song.HeaderFile(kKn1000));
    ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
    PutFile(song.Data());
    ASSERT_TRUE(LoadSequenceData(".SEQ"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    Bytes expected = track;
    expected.push_back(0x82);
    EXPECT_EQ(Head(TrackStream(0), expected.size()), expected);
    EXPECT_EQ(OlderSourceFlag, kFalse);
    // The song's panel went into the panel memory: its part entries are mended after the load.
    EXPECT_EQ(KnExpandFixupPending, kTrue);

    // Not for a song without tracks: no panel is taken.
    Destination(kKn2000);
    KnSong empty;
    FileModel = kKn1000;
    PutFile(empty.HeaderFile(kKn1000));
    ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
    PutFile(Bytes(1024, 0));
    ASSERT_TRUE(LoadSequenceData(".SEQ"));
    EXPECT_EQ(KnExpandFixupPending, kFalse);
}

TEST_F(KnSeq, DamagedChainsAreRefusedAndLeaveTheSongAsItWas) {
    Destination(kKn2000);
    KnSong song;
    song.Track(0, 0, Bytes(300, 0x81));   // two blocks
    // Block 2 links back to block 1.
    song.Data()[256 + 3] = 1;
    song.Data()[256 + 4] = 0;
    FileModel = kKn3000;
    PutFile(song.HeaderFile(kKn3000));
    ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
    const Bytes header = SongHeaderMemory;
    PutFile(song.Data());
    EXPECT_FALSE(LoadSequenceData(".SEQ"));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("Sequence Data Error"), std::string::npos);
    EXPECT_EQ(SongHeaderMemory, header);
    // A KN800 sequence file shorter than its song header.
    FileModel = kKn800;
    PutFile(Bytes(500, 0));
    EXPECT_FALSE(LoadSequenceData(".SEQ"));
    // A header file longer than the song memory.
    FileModel = kKn2000;
    PutFile(Bytes(20481, 0));
    EXPECT_FALSE(LoadSequencerHeaders(".SQF"));
}

// A KN2000 song of more blocks than a KN1000 holds.
class KnSeqExpand : public KnSeq {
protected:
    void LoadLongSong(int blocks) {
        Destination(kKn1000);
        WriteComposerColumnName(3, "MyStyle", 16);
        KnSong song;
        Bytes stream;
        while (stream.size() < static_cast<std::size_t>(blocks) * 251 - 300) {
            for (int i = 0; i < 4; ++i) stream.insert(stream.end(), {0x90, static_cast<std::uint8_t>(24 * i), 60, 100, 20, 0});
            stream.push_back(0x81);
        }
        song.Track(0, 0, stream);
        FileModel = kKn2000;
        PutFile(song.HeaderFile(kKn2000));
        ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
        PutFile(song.Data());
    }
};

TEST_F(KnSeqExpand, CancelKeepsTheComposers) {
    LoadLongSong(150);
    WriteComposerColumnName(0, "First", 16);
    ComposerParaTable.At(0, 12) = 3;
    Fake().dialogs.messageAnswers.push_back({1});   // Cancel
    EXPECT_TRUE(LoadSequenceData(".SEQ"));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("Sequencer Expand Mode on"), std::string::npos);
    EXPECT_EQ(ComposerColumnName(3), "MyStyle         ");
    EXPECT_EQ(ComposerColumnName(0), "First           ") << "the song's name is not taken either";
    EXPECT_EQ(ComposerParaTable.At(0, 12), 3);
    EXPECT_EQ(ExpandModeActive, kFalse);
    EXPECT_EQ(SongHeaderMemory[208], 0);   // the song is not taken
    EXPECT_EQ(SequenceDataLength, 1024);
}

TEST_F(KnSeqExpand, OkClearsTheComposersAndKeepsTheSong) {
    LoadLongSong(150);
    EXPECT_TRUE(LoadSequenceData(".SEQ"));
    EXPECT_EQ(ComposerColumnName(3), "Clear           ");
    EXPECT_EQ(ExpandModeActive, kTrue);
    EXPECT_EQ(SongHeaderMemory[64], 39);
    // A lone track without a melody lands on the third track of the KN1000 song.
    EXPECT_EQ(SongHeaderMemory[208], 0);
    EXPECT_EQ(SongHeaderMemory[208 + 6], 128);
    EXPECT_GT(SequenceDataLength, 136 * 256);
    EXPECT_EQ(TrackStream(2).size() % 251, 0u);
    EXPECT_GT(TrackStream(2).size(), 136u * 251);
}

// A KN5000 song comes to a KN1000 through Expand Mode. Its tracks are in the KN5000's own
// form, where a sound change takes six bytes: read in the older form the track would end at
// the sound change's bank byte.
TEST_F(KnSeqExpand, ANewerModelsSongKeepsItsNotes) {
    Destination(kKn1000);
    Bytes stream = {0xC0, 0, 0, 0, 5, 0};
    std::vector<std::pair<std::int32_t, std::uint8_t>> expected;
    for (int q = 0; q < 60; ++q) {
        for (int i = 0; i < 4; ++i) {
            const auto key = static_cast<std::uint8_t>(60 + (q + i) % 12);
            const Bytes note = Note(static_cast<std::uint8_t>(24 * i), key, 100, 20);
            stream.insert(stream.end(), note.begin(), note.end());
            expected.emplace_back(2 * (96 * q + 24 * i), key);
        }
        stream.push_back(0x81);
        if (q == 30) stream.insert(stream.end(), {0xD0, 0, 40});   // channel pressure: three bytes in this form
    }
    KnSong song;
    song.Track(0, 0, stream);
    // The song panel's first part (type 0) in the KN5000 layout: volume 77.
    song.Byte(788 + 5, 77);
    ASSERT_GT(song.Blocks(), 4);   // more than 1024 bytes: the song is expanded
    Bytes sqt = song.HeaderFile(kKn5000);
    sqt.insert(sqt.end(), song.Data().begin(), song.Data().end());
    FileModel = kKn5000;
    PutFile(sqt);
    ASSERT_TRUE(LoadSequencerHeaders(".SQT"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());

    // The KN1000 song as a KN1000 reads it back. The lone track lands on the KN1000's bass
    // track, which plays a newer model's notes an octave lower.
    DecodeKnSequence();
    std::vector<std::pair<std::int32_t, std::uint8_t>> notes;
    bool volume = false;
    for (int t = 0; t < 16; ++t) {
        const TrackHeader& h = SongHeaders(t);
        for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
            const MidiEvent& e = SongEvents[static_cast<std::size_t>(i)];
            if (e.Status == 0x90) notes.emplace_back(e.Time, e.Data1 + 12);
            volume |= e.Time == 0 && e.Status == 0xB0 && e.Data1 == 7 && e.Data2 == 77;
        }
    }
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, expected);
    // The track's volume came from the KN5000 song panel.
    EXPECT_TRUE(volume);
}

TEST_F(KnSeqExpand, ASongBeyondExpandModeIsShortened) {
    LoadLongSong(200);
    EXPECT_TRUE(LoadSequenceData(".SEQ"));
    EXPECT_EQ(ExpandModeActive, kTrue);
    EXPECT_LE(SequenceDataLength, 185 * 256);
    EXPECT_GT(SequenceState.SongBars, 0);
    EXPECT_EQ(SongHeaderMemory[39], 15);    // the generated fade track
    EXPECT_EQ(SongHeaderMemory[208 + 21], 128);
    // The fade track: the marks of the song, then the fade and its end.
    const Bytes fade = TrackStream(7);
    ASSERT_GT(fade.size(), 86u);
    EXPECT_EQ(Head(fade, 3), (Bytes{211, 0, 125}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace technicstest;

class KnSeqUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetKnSequencerState();
        ASSERT_TRUE(LoadTemplate(kKn3000));
        Fake().dialogs.messages.clear();
    }
    void Load(std::uint8_t fileModel, KnSong& song) {
        FileModel = fileModel;
        PutFile(song.HeaderFile(fileModel));
        ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
        PutFile(song.Data());
        ASSERT_TRUE(LoadSequenceData(".SEQ"));
    }
    static Bytes Stream(int t, std::size_t n) {
        Bytes stream;
        GatherKnTrackBlocks(t, SequenceDataBuffer, SongHeaderMemory, stream);
        stream.resize(n, 0);
        return stream;
    }
};

TEST_F(KnSeqUpgrade, Kn2000TracksTakeTheNewerForm) {
    KnSong song;
    // Sound changes: bank bits from code bit 2 and byte 3; the second one's program byte is no
    // ROM sound and keeps the bank it is given.
    song.Track(0, 0, Join({{0x80, 0, 60, 1}, Note(0, 60, 100), {0x81}, {0xC4, 5, 0, 0x20, 7}, {0xD2, 9, 70}, {0xD1, 9, 40},
                           {0xC4, 12, 0, 0x40, 200}}));
    song.Track(1, 1, Join({{0xB0, 0, 39, 0, 50, 0}, {0xB0, 0, 57, 0, 0, 0}, {0xB2, 0, 18, 3, 0, 0}}));
    Load(kKn2000, song);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    // 7 in bank 5 is a KN3000 sound number only after the sound table has moved it.
    std::int32_t sound = 5 * 256 + 7;
    const std::int32_t moved = TranslateTechnicsSound(sound, kKn2000, kKn3000);
    const auto program = static_cast<std::uint8_t>(moved & 127), bank = static_cast<std::uint8_t>(moved / 256);
    const Bytes first = Join({{0x80, 0, 121, 0}, Note(0, 60, 100), {0x81}, {0xC0, 5, 0, 0, program, bank}, {0xD2, 9, 0, 70},
                              {0xD1, 9, 40}, {0xC0, 12, 0, 0, 200, 6}, {0x82}});
    EXPECT_EQ(Stream(0, first.size()), first);
    EXPECT_EQ(SequenceState.SongTempo, 121);
    // Pan (group 39) becomes kind 8 of its part's group, the reset group 45, the reverb switch kind 7.
    const Bytes second = Join({{0xB0, 0, 0, 8, 50, 0}, {0xB0, 0, 45, 0, 0, 0}, {0xB0, 0, 18, 7, 0, 127}, {0x82}});
    EXPECT_EQ(Stream(1, second.size()), second);
    EXPECT_EQ(SongHeaderMemory[209], 1);
    EXPECT_EQ(SongHeaderMemory[212], 2);
}

TEST_F(KnSeqUpgrade, GroupSwitchesMoveIntoANewControlTrackAndOldUpperTracksAreDropped) {
    KnSong song;
    song.Track(0, 0, Note(0, 60, 100));
    song.Track(2, 11, Join({Note(0, 40, 100), {0xB1, 100, 18, 5, 9, 9}, {0xB1, 110, 18, 5, 9, 9}, Note(120, 41, 100)}));
    for (std::size_t t = 3; t < 8; ++t) song.Byte(32 + t, static_cast<std::uint8_t>(t == 7 ? 15 : 8 + t - 3));
    song.Byte(32 + 1, 1);
    // A stray entry of track 9 naming block 1, which the rebuild overwrites.
    song.Byte(KnDirectoryAt(0, 9), 128).Byte(KnDirectoryAt(0, 9) + 1, 1).Byte(31, 2);
    Load(kKn1000, song);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    // Track 2 keeps its notes without the switches.
    EXPECT_EQ(Stream(2, 13), Join({Note(0, 40, 100), Note(120, 41, 100), {0x82}}));
    // The control track is track 7 (type 15): two quarter marks, the switch before the second
    // (the duplicate left out), the end.
    EXPECT_EQ(SongHeaderMemory[39], 15);
    EXPECT_EQ(SongHeaderMemory[KnDirectoryAt(0, 7)], 128);
    EXPECT_EQ(Stream(7, 9), (Bytes{0x81, 0xB0, 4, 72, 5, 9, 9, 0x81, 0x82}));
    EXPECT_EQ(SongHeaderMemory[KnDirectoryAt(0, 9)], 0);
    EXPECT_EQ(SongHeaderMemory[KnDirectoryAt(0, 9) + 1], 255);
    EXPECT_EQ(SongHeaderMemory[41], 4);   // the new types of tracks 8-15
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace technicstest;

class KnSeqModels : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetKnSequencerState();
    }
    static Bytes Stream(int t, std::size_t n) {
        Bytes stream;
        GatherKnTrackBlocks(t, SequenceDataBuffer, SongHeaderMemory, stream);
        stream.resize(n, 0);
        return stream;
    }
};

TEST_F(KnSeqModels, Kn2000TracksAreFittedOntoTheKn1000Tracks) {
    ASSERT_TRUE(LoadTemplate(kKn1000));
    Fake().dialogs.messages.clear();
    KnSong song;
    song.Track(0, 0, Note(0, 60, 100));
    song.Track(1, 2, Note(0, 62, 100));
    song.Track(5, 12, Note(0, 36, 100, 8));
    song.Track(9, 18, Note(0, 70, 100));   // no KN1000 slot of its type: it takes the first free type
    FileModel = kKn2000;
    PutFile(song.HeaderFile(kKn2000));
    ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
    PutFile(song.Data());
    ASSERT_TRUE(LoadSequenceData(".SEQ"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Bytes(SongHeaderMemory.begin() + 32, SongHeaderMemory.begin() + 40), (Bytes{0, 1, 11, 8, 9, 10, 12, 15}));
    EXPECT_EQ(SongHeaderMemory[30], 0b01000111);
    EXPECT_EQ(Stream(0, 7), Join({Note(0, 60, 100), {0x82}}));
    EXPECT_EQ(Stream(1, 7), Join({Note(0, 62, 100), {0x82}}));
    // A bass (type 11) of a newer model sounds an octave lower on the KN1000.
    EXPECT_EQ(Stream(2, 7), Join({Note(0, 58, 100), {0x82}}));
    EXPECT_EQ(Stream(6, 7), Join({Note(0, 36, 100, 8), {0x82}}));
    for (int t = 8; t < 16; ++t) EXPECT_EQ(SongHeaderMemory[KnDirectoryAt(0, t)], 0) << t;
}

TEST_F(KnSeqModels, PartEntriesBecomeKn1000Entries) {
    DestinationModel = kKn1000;
    struct Case {
        const char* what;
        std::uint8_t fileModel;
        std::uint8_t type;
        std::array<std::uint8_t, 5> source;     // bytes 2-6 of the source entry
        std::array<std::uint8_t, 5> expected;   // bytes 2-6 of the KN1000 entry
    };
    constexpr std::uint8_t kUntouched = 0xEE;
    const Case cases[] = {
        {"plain sound", kKn2000, 0, {5, 90, 0x60, 21, 0x12}, {5, 90, 0x20, 128, 0x12}},
        {"level 20 is off", kKn2000, 11, {5, 90, 0x20, 20, 0x02}, {5, 90, 0x20, 0, 0x02}},
        {"type 12: volume and switch only", kKn2000, 12, {5, 90, 0x60, 127, 0x12},
         {kUntouched, 90, kUntouched, 128, kUntouched}},
        {"159 stays", kKn3000, 1, {159, 80, 0, 0, 0x03}, {159, 80, 0, 0, 0x03}},
        {"160 less 10 (KN3000)", kKn3000, 1, {160, 80, 0, 0, 0}, {150, 80, 0, 0, 0}},
        {"170 less 6 (KN2000)", kKn2000, 1, {170, 80, 0, 0, 0}, {164, 80, 0, 0, 0}},
        {"200 less 10 (KN5000)", kKn5000, 1, {200, 80, 0, 0, 0}, {190, 80, 0, 0, 0}},
        // A memory sound past the ROM sounds of an older file: 255 - 6 = 249, then the memory
        // numbering: (249 - 80) - 30 = 139.
        {"memory sound translated", kKn1000, 2, {255, 80, 0, 0, 0x10}, {139, 80, 0, 0, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileModel = c.fileModel;
        for (int size : {12, 24, 26, 32}) {
            // Entry 3 of each side; the bytes around it must stay.
            Bytes source(static_cast<std::size_t>(size) * 5, 0x5A);
            std::copy(c.source.begin(), c.source.end(), source.begin() + 3 * size + 2);
            Bytes destination(12 * 5, kUntouched);
            CopyKnPartEntry(destination, source, c.type, 3, size);
            Bytes expected(12 * 5, kUntouched);
            std::copy(c.expected.begin(), c.expected.end(), expected.begin() + 36 + 2);
            EXPECT_EQ(destination, expected) << size;
        }
    }
    // An entry past either side writes nothing.
    Bytes small(30, 1);
    const Bytes before = small;
    CopyKnPartEntry(small, Bytes(200, 9), 0, 2, 12);
    CopyKnPartEntry(small, Bytes(18, 9), 0, 1, 12);
    EXPECT_EQ(small, before);
}

TEST_F(KnSeqModels, PanelRecallsOfKn5000SongsTakeABankEachInAKn3000) {
    ASSERT_TRUE(LoadTemplate(kKn3000));
    Fake().dialogs.messages.clear();
    // Song 0 recalls panel memory 3 in an event that crosses into its second block; song 1
    // recalls it too.
    KnSong song;
    song.Track(0, 15, Join({Bytes(248, 0x81), {0xB4, 0, 24, 1, 4, 63}}));
    Bytes& data = song.Data();
    const std::size_t second = data.size() / 256;
    data.resize(data.size() + 256, 0);
    const Bytes block = {128, 0, 0, 255, 255, 0xB4, 0, 24, 1, 4, 63, 0x82};
    std::copy(block.begin(), block.end(), data.begin() + static_cast<std::ptrdiff_t>(second * 256));
    song.Byte(KnDirectoryAt(1, 0), 128).Byte(KnDirectoryAt(1, 0) + 1, static_cast<std::uint8_t>(second + 1));
    for (std::size_t i = 0; i < 768; ++i) PanelMemoryImage[1664 + 768 * 3 + i] = static_cast<std::uint8_t>(i);
    FileModel = kKn5000;
    Bytes file = song.HeaderFile(kKn5000);
    file.insert(file.end(), data.begin(), data.end());
    PutFile(file);
    ASSERT_TRUE(LoadSequencerHeaders(".SQT"));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    // The first song keeps panel memory 3; its byte 4 lies in the payload of the next block.
    EXPECT_EQ(SequenceDataBuffer[256 + 5 + 1], 4);
    EXPECT_EQ(SequenceDataBuffer[second * 256 + 5 + 4], 12);
    EXPECT_TRUE(std::equal(PanelMemoryImage.begin() + 1664 + 768 * 3, PanelMemoryImage.begin() + 1664 + 768 * 4,
                           PanelMemoryImage.begin() + 1664 + 768 * 11));
    EXPECT_EQ(PanelMemoryImage[1664 + 768 * 11 + 100], 100);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace technicstest;

// A song's panel part travels with its headers into the destination's layout: the part
// entries move from the KN3000 stride of 32 to the KN5000 stride of 26 at 788, and back.
TEST(KnSeqSongPanels, SongPanelPartIsConvertedBetweenKn3000AndKn5000) {
    struct Case {
        std::uint8_t file, destination;
        std::size_t from, into;   // the panel part in the file's block and in the destination's
        std::size_t fromStride, intoStride;
    };
    for (const Case c : {Case{kKn3000, kKn5000, 768, 788, 32, 26}, Case{kKn5000, kKn3000, 788, 768, 26, 32}}) {
        ResetWorld();
        ResetKnSequencerState();
        ASSERT_TRUE(LoadTemplate(c.destination));
        KnSong song;
        song.Track(0, 0, Note(0, 60, 100));
        for (std::size_t n : {std::size_t{0}, std::size_t{4}}) {
            const std::size_t part = n * 2048 + c.from;
            song.Byte(part + 2, 150).Byte(part + 3, 5);                              // a sound of the user's bank
            song.Byte(part + 2 + c.fromStride * 5, 160).Byte(part + 3 + c.fromStride * 5, 2);
        }
        FileModel = c.file;
        PutFile(song.HeaderFile(c.file));
        ASSERT_TRUE(LoadSequencerHeaders(".SQF"));
        for (std::size_t n : {std::size_t{0}, std::size_t{4}}) {
            const std::size_t part = n * 2048 + c.into;
            EXPECT_EQ(SongHeaderMemory[part + 2], 150) << int(c.file) << " song " << n;
            EXPECT_EQ(SongHeaderMemory[part + 3], 5) << int(c.file) << " song " << n;
            EXPECT_EQ(SongHeaderMemory[part + 2 + c.intoStride * 5], 160) << int(c.file) << " song " << n;
            EXPECT_EQ(SongHeaderMemory[part + 3 + c.intoStride * 5], 2) << int(c.file) << " song " << n;
        }
        if (c.destination == kKn3000) {
            // The KN3000 panel's last entry carries its own code and length.
            EXPECT_EQ(SongHeaderMemory[768 + 23 * 32], 25);
            EXPECT_EQ(SongHeaderMemory[768 + 23 * 32 + 1], 30);
        } else {
            EXPECT_EQ(SongHeaderMemory[788 + 2 + 22], 1);   // the first two parts are switched on
        }
    }
}

}  // namespace
}  // namespace qv
