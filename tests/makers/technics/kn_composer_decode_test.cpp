// Composer note data into style tracks: the record code, chord-group transposition, pitch
// bends, drum notes between models, chains of blocks and sound levels.
#include <gtest/gtest.h>

#include "makers/technics/technics_test_support.h"
#include "model/buffers.h"

namespace qv {
namespace {

using namespace technicstest;

std::vector<Ev> Decode(Bytes stream, std::uint8_t group = 0, std::uint8_t track = 1) {
    std::int16_t flag = 0;
    const EventList list = DecodeKnComposerStream(stream, 3, group, track, flag);
    EXPECT_FALSE(list.empty());
    EXPECT_TRUE(IsEndMarker(list.back()));
    EXPECT_EQ(list.back().Data1, 3);
    EXPECT_EQ(list.back().Data2, group * TracksPerChord + track);
    std::vector<Ev> out;
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        out.push_back({list[i].Time, list[i].Status, list[i].Data1, list[i].Data2, list[i].LengthLow});
    return out;
}

class KnDecode : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ComposerParaTable.Resize(kKnComposerColumns, kKnComposerRows);
        FileModel = kKn5000;
        DestinationModel = kKn5000;
    }
};

TEST_F(KnDecode, NoteAfterABeatStepCarriesItsLengthAndItsPlaceInTheTrack) {
    std::int16_t flag = 0;
    Bytes stream = {0x81, 0x90, 0x00, 0x3C, 0x64, 0x30, 0x01, 0x82};
    const EventList list = DecodeKnComposerStream(stream, 3, 0, 1, flag);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Time, 192);
    EXPECT_EQ(list[0].Data1, 60);
    EXPECT_EQ(list[0].Data2, 100);
    EXPECT_EQ(list[0].LengthLow, 288);
    // The tag is the note's place among the track's notes, as the conversion numbers them.
    EXPECT_EQ(list[0].LengthHigh, 0);
    Bytes two = {0x90, 0x00, 0x3C, 0x64, 0x30, 0x01, 0x81, 0xD1, 0x00, 0x20, 0x81, 0x90, 0x00, 0x40, 0x64, 0x30, 0x01, 0x82};
    const EventList pair = DecodeKnComposerStream(two, 3, 0, 1, flag);
    ASSERT_EQ(pair.size(), 4u);
    EXPECT_EQ(pair[1].Status, 0xB0);
    EXPECT_EQ(pair[2].LengthHigh, 1);
}

TEST_F(KnDecode, EightByteNotesAreTransposedPerChordGroupAndStayInRange) {
    struct Case {
        std::uint8_t note;
        std::uint8_t seventh;
        std::uint8_t minor;
        std::array<int, 3> expected;   // major, minor, seventh
    };
    const Case cases[] = {
        {60, 0x12, 0x03, {60, 63, 58}},
        {2, 0x1F, 0x00, {2, 2, 0}},         // down by 15 from 2 stays at 0
        {125, 0x00, 0x0F, {125, 127, 125}}, // up by 15 from 125 stays at 127
    };
    for (const Case& c : cases) {
        for (std::uint8_t g = 0; g < 3; ++g) {
            const std::vector<Ev> ev = Decode({0x91, 0x00, c.note, 0x64, 0x00, 0x01, c.seventh, c.minor, 0x82}, g);
            ASSERT_EQ(ev.size(), 1u);
            EXPECT_EQ(ev[0].data1, c.expected[g]) << int(c.note) << " group " << int(g);
        }
    }
}

TEST_F(KnDecode, RepeatedPitchBendsAndRepeatedRecordLengths) {
    EXPECT_EQ(Decode({0xD2, 0, 70, 0xD2, 0, 70, 0x82}).size(), 1u);
    EXPECT_EQ(Decode({0xD2, 0, 70, 0xD2, 0, 71, 0xD2, 0, 70, 0x82}).size(), 3u);
    // 0x99 after a 6-byte note skips six bytes: the note behind it is read.
    const std::vector<Ev> ev = Decode({0x90, 0, 60, 100, 0, 1, 0x99, 1, 2, 3, 4, 5, 0x90, 0, 62, 100, 0, 1, 0x82});
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].data1, 62);
    // A repeat as the very first record has no length: the track ends there.
    EXPECT_TRUE(Decode({0x99, 0x90, 0, 60, 100, 0, 1, 0x82}).empty());
}

TEST_F(KnDecode, ControllersProgramsAndTheEndBytes) {
    const std::vector<Ev> ev = Decode({0xC1, 4, 0, 0, 33, 2, 0xD1, 8, 50, 0xD3, 9, 127, 0x80, 1, 2, 3, 0x82, 0x90, 0, 60, 1, 0, 1});
    const std::vector<Ev> expected = {{8, 0xC0, 33, 1, 2}, {16, 0xB0, 1, 50, 0}, {18, 0xB0, 64, 127, 0}};
    EXPECT_EQ(ev, expected);
    for (std::uint8_t end : {0x00, 0x83, 0xFF}) EXPECT_TRUE(Decode({end, 0x90, 0, 60, 1, 0, 1}).empty());
}

TEST_F(KnDecode, EventListsGrowPastTwoThousandEvents) {
    Bytes stream;
    for (int i = 0; i < 2500; ++i) stream.insert(stream.end(), {0xD1, 0, static_cast<std::uint8_t>(i & 127)});
    EXPECT_EQ(Decode(stream).size(), 2500u);
}

TEST_F(KnDecode, DrumNotesBetweenModels) {
    // A KN2000 composer in a KN1000: the drum track maps 118 and 23, the others keep them.
    // Key 23 goes to the KN1000's key 31, which the KN1000 plays (and its set reads back) as
    // 42, in kit 1 as 83; the newer model's own key 31 is played there the same way.
    FileModel = kKn2000;
    DestinationModel = kKn1000;
    const Bytes notes = {0x90, 0, 118, 100, 0, 1, 0x90, 0, 23, 100, 0, 1, 0x90, 0, 31, 100, 0, 1, 0x82};
    std::vector<Ev> drums = Decode(notes, 0, 0);
    ASSERT_EQ(drums.size(), 3u);
    EXPECT_EQ(drums[0].data1, 39);
    EXPECT_EQ(drums[1].data1, 42);
    EXPECT_EQ(drums[2].data1, 42);
    ComposerParaTable.At(3, 24) = 1;
    drums = Decode(notes, 0, 0);
    EXPECT_EQ(drums[1].data1, 83);
    EXPECT_EQ(drums[2].data1, 83);
    ComposerParaTable.At(3, 24) = 0;
    // The chord groups decode the same stream one after the other: each takes the same keys.
    Bytes stream = notes;
    std::int16_t flag = 0;
    for (std::uint8_t g = 0; g < 3; ++g)
        EXPECT_EQ(DecodeKnComposerStream(stream, 3, g, 0, flag)[1].Data1, 42) << "chord group " << int{g};
    // The same composer in a KN2000 keeps both keys.
    DestinationModel = kKn2000;
    drums = Decode(notes, 0, 0);
    EXPECT_EQ(drums[1].data1, 23);
    EXPECT_EQ(drums[2].data1, 31);
    DestinationModel = kKn1000;
    const std::vector<Ev> bass = Decode(notes, 0, 1);
    EXPECT_EQ(bass[0].data1, 118);
    EXPECT_EQ(bass[2].data1, 31);
    // A KN1000 composer: drum note 31 becomes 83 when the kit row is 1, else 42.
    FileModel = kKn1000;
    ComposerParaTable.At(3, 24) = 1;
    EXPECT_EQ(Decode({0x90, 0, 31, 100, 0, 1, 0x82}, 0, 0)[0].data1, 83);
    ComposerParaTable.At(3, 24) = 0;
    EXPECT_EQ(Decode({0x90, 0, 31, 100, 0, 1, 0x82}, 0, 0)[0].data1, 42);
}

TEST_F(KnDecode, ChainsAreGatheredInOrderAndBadChainsFail) {
    KnFile file(kKn5000);
    Bytes long_stream;
    for (int i = 0; i < 100; ++i) long_stream.insert(long_stream.end(), {0x90, 0, static_cast<std::uint8_t>(i), 100, 0, 1});
    file.Track(0, 1, long_stream);   // three blocks
    const KnComposerFileLayout layout = KnComposerLayoutOf(kKn5000);
    const Bytes& image = file.Image();
    const std::span<const std::uint8_t> noteData(image.data() + layout.NoteDataAt(), image.size() - static_cast<std::size_t>(layout.NoteDataAt()));
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(GatherKnTrackStream(noteData, kKn5000, 1, stream));
    EXPECT_TRUE(std::equal(long_stream.begin(), long_stream.end(), stream.begin()));
    EXPECT_EQ(stream[long_stream.size()], kKnEndTrack);
    const std::size_t end = 3 * kKnNewerPayloadBytes;
    EXPECT_EQ(stream[end], 255);
    EXPECT_EQ(stream[end + 3], 255);

    KnFile cyclic(kKn5000);
    cyclic.Track(0, 1, long_stream).Next(3, 1);
    const Bytes& ci = cyclic.Image();
    const std::span<const std::uint8_t> cd(ci.data() + layout.NoteDataAt(), ci.size() - static_cast<std::size_t>(layout.NoteDataAt()));
    EXPECT_FALSE(GatherKnTrackStream(cd, kKn5000, 1, stream));
    EXPECT_FALSE(GatherKnTrackStream(cd, kKn5000, 4, stream));      // past the note data
    EXPECT_FALSE(GatherKnTrackStream(noteData.first(noteData.size() - 10), kKn5000, 3, stream));   // a cut block
}

TEST_F(KnDecode, OlderChainsUseByteNumbersAndEnd255) {
    KnFile file(kKn1000);
    file.Track(0, 0, {0x81, 0x90, 0, 36, 100, 0, 1});
    const KnComposerFileLayout layout = KnComposerLayoutOf(kKn1000);
    const Bytes& image = file.Image();
    const std::span<const std::uint8_t> noteData(image.data() + layout.NoteDataAt(), image.size() - static_cast<std::size_t>(layout.NoteDataAt()));
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(GatherKnTrackStream(noteData, kKn1000, 1, stream));
    EXPECT_EQ(stream[0], 0x81);
    EXPECT_EQ(stream[kKnOlderPayloadBytes], 255);
}

TEST(KnSoundLevel, PercentAndFlagsByDestination) {
    ResetWorld();
    struct Case {
        std::uint8_t destination;
        std::uint8_t sound;
        std::uint8_t bank;
        int percent;
        bool first;
        bool second;
    };
    const Case cases[] = {
        {kKn3000, 61, 0, 85, true, false},  {kKn2000, 61, 0, 118, false, true}, {kKn5000, 37, 0, 90, false, true},
        {kKn1000, 37, 0, 112, true, false}, {kKn3000, 28, 0, 105, false, false}, {kKn3000, 28, 1, 100, false, false},
        {kKn2000, 28, 0, 95, false, false},  {kKn2000, 118, 0, 160, false, false}, {kKn3000, 50, 0, 90, false, false},
        {kKn1000, 26, 0, 106, false, false}, {kKn3000, 0, 0, 100, false, false},
    };
    for (const Case& c : cases) {
        DestinationModel = c.destination;
        bool first = false;
        bool second = false;
        EXPECT_EQ(GetKnSoundLevelPercent(c.sound, c.bank, first, second), c.percent) << int(c.destination) << "/" << int(c.sound);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(KnBarTicks, TimeSignatureCodes) {
    const std::pair<int, std::int32_t> cases[] = {{0, 384}, {3, 1536}, {7, 768}, {4, 192}, {12, 192}, {19, 1536}, {20, 0}};
    for (auto [code, ticks] : cases) EXPECT_EQ(KnBarTicks(static_cast<std::uint8_t>(code)), ticks) << code;
    TimeSignature ts;
    EXPECT_TRUE(KnTimeSignatureFromCode(12, ts));
    EXPECT_EQ(ts.Numerator, 2);
    EXPECT_EQ(ts.Denominator, 8);
    EXPECT_FALSE(KnTimeSignatureFromCode(20, ts));
    EXPECT_EQ(ts.Numerator, 2);
}

}  // namespace
}  // namespace qv
