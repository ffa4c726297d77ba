// The General MIDI side of KN songs: the GM-to-KN3000 sound rows the program ships.
#include <gtest/gtest.h>

#include <array>

#include "common/fake_platform.h"
#include "common/sound_lists.h"
#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/kn_seq_support.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics_test_support.h"

namespace qv {
namespace {

using namespace technicstest;

// Rows of the shipped table, read the way start-up reads them: each GM program lands in the
// KN3000 sound group of its family (the group's first line in the ROM list: piano 0,
// harpsichord and mallets 20, guitar 40, special percussion 60, strings and voices 80, organ
// and accordion 100, brass 120, reed 128 + 12, flute and ethnic 128 + 32, lead 128 + 52,
// bass 128 + 72, pad 128 + 92, percussion and effects 256 + 0).
TEST(KnSeqGm, ShippedGmRowsFindTheKn3000SoundOfTheirFamily) {
    ResetWorld();
    ResetFakePlatform();
    LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
    ASSERT_GE(GsToKn3000Prgs.size(), 129u * 4);
    DestinationModel = kKn3000;
    struct Row {
        int program;
        int kn;   // bank x 4096 + program, as the KN3000 destination receives it
    };
    for (const Row r : {Row{0, 0},                    // acoustic grand piano -> first piano
                        Row{4, 4},                    // electric piano 1 stays among the pianos
                        Row{6, 20},                   // harpsichord
                        Row{19, 103},                 // church organ
                        Row{24, 40},                  // nylon guitar
                        Row{33, 4096 + 73},           // finger bass
                        Row{47, 60},                  // timpani: with the special percussion
                        Row{48, 87},                  // string ensemble
                        Row{56, 120},                 // trumpet
                        Row{66, 4096 + 14},           // tenor sax
                        Row{73, 4096 + 33},           // flute
                        Row{81, 4096 + 53},           // saw lead
                        Row{117, 66}, Row{118, 67},   // melodic tom, synth drum: percussion neighbours
                        Row{119, 2 * 4096 + 1},       // reverse cymbal
                        Row{127, 2 * 4096 + 9}}) {    // gunshot
        std::int16_t transpose = 0;
        EXPECT_EQ(MapGmSoundToKn(r.program, transpose), r.kn) << r.program;
    }
    // Every GM program has a row of its own, and no two share a sound.
    std::vector<int> seen;
    for (int p = 0; p < 128; ++p) {
        std::int16_t transpose = 0;
        seen.push_back(MapGmSoundToKn(p, transpose));
    }
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// The other models take a GM program into their own group of the same family, at the place
// it has in the KN3000 group (the group's last sound when theirs is shorter): a bass stays
// a bass on every model, never sound 0 or a string or pad sound. Lines of the ROM lists.
TEST(KnSeqGm, EveryModelFindsTheGroupOfTheFamily) {
    ResetWorld();
    ResetFakePlatform();
    LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
    struct Row {
        int program;
        std::array<int, 4> line;   // KN1000, KN2000, KN3000, KN5000
    };
    for (const Row r : {Row{33, {114, 181, 201, 251}},   // finger bass: the second bass
                        Row{38, {119, 186, 206, 256}},   // synth bass 1
                        Row{24, {33, 36, 40, 20}},       // nylon guitar: the first guitar
                        Row{48, {59, 79, 87, 47}},       // string ensemble: KN1000 has 6 strings
                        Row{56, {60, 108, 120, 70}}}) {  // trumpet: the first brass
        for (std::size_t m = 0; m < 4; ++m) {
            DestinationModel = std::array<std::uint8_t, 4>{kKn1000, kKn2000, kKn3000, kKn5000}[m];
            std::int16_t transpose = 0;
            const std::int32_t kn = MapGmSoundToKn(r.program, transpose);
            EXPECT_EQ((kn / 4096) * 128 + (kn & 255), r.line[m]) << r.program << " on model " << int(DestinationModel);
        }
    }
}


class KnSeqGmSongs : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetKnSequencerState();
        LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
    }
    static Bytes TrackStream(int t, std::size_t n) {
        Bytes stream;
        GatherKnTrackBlocks(t, SequenceDataBuffer, SongHeaderMemory, stream);
        stream.resize(n);
        return stream;
    }
    // A KN5000 set's song of one track, loaded for the destination with the song in GM mode.
    static void LoadGmSong(std::uint8_t destination, std::uint8_t type, const Bytes& stream) {
        ASSERT_TRUE(LoadTemplate(destination));
        Fake().dialogs.messages.clear();
        KnSong song;
        song.Track(0, type, stream);
        FileModel = kKn5000;
        Bytes file = song.HeaderFile(kKn5000);
        file.insert(file.end(), song.Data().begin(), song.Data().end());
        PutFile(file);
        SongGmMode = kTrue;
        ASSERT_TRUE(LoadSequencerHeaders(".SQT"));
    }
};

// Between the newer models a GM song's sound changes take KN sounds from the GM table and
// KN kits from the GS kit map, where they lie in the blocks.
TEST_F(KnSeqGmSongs, NewerModelsTakeGmSoundsAndKits) {
    LoadGmSong(kKn3000, 0, Join({{0xC0, 0, 0, 0, 56, 0}, {0xC0, 1, 0, 0, 8, 120}, {0xC1, 2, 0, 0, 100, 1}}));
    std::int16_t transpose = 0;
    DestinationModel = kKn3000;
    EXPECT_EQ(TrackStream(0, 18), Join({{0xC0, 0, 0, 0, 120, 0},                                   // trumpet: the first brass
                                        {0xC1, 1, 0, 0, static_cast<std::uint8_t>(MapGsKitToKn(8) + 112), 1},
                                        {0xC1, 2, 0, 0, 100, 1}}));                                 // a KN sound above 127 stays
    (void)transpose;
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

// A GM sound the table lacks is reported once per load, however often the song asks for it.
TEST_F(KnSeqGmSongs, AMissingGmSoundIsReportedOncePerLoad) {
    GsToKn3000Prgs = {1, 0, 0, 0, 255, 0, 0, 0};   // piano only
    for (int load = 0; load < 2; ++load) {
        LoadGmSong(kKn3000, 0, Join({{0xC0, 0, 0, 0, 40, 0}, {0xC0, 1, 0, 0, 41, 0}, {0xC0, 2, 0, 0, 40, 0}, {0xC0, 3, 0, 0, 0, 0}}));
        EXPECT_EQ(Fake().dialogs.messages.size(), 1u) << load;
        EXPECT_EQ(TrackStream(0, 24), Join({{0xC0, 0, 0, 0, 0, 0}, {0xC0, 1, 0, 0, 0, 0}, {0xC0, 2, 0, 0, 0, 0}, {0xC0, 3, 0, 0, 0, 0}}));
    }
}

// Into the older models, a GM song's drum notes go through the GS drum-note map and its
// sound changes through the GM table.
TEST_F(KnSeqGmSongs, OlderModelsTakeGmDrumNotesAndSounds) {
    LoadGmSong(kKn2000, 12, Note(0, 54, 100));
    EXPECT_EQ(TrackStream(0, 3)[2], 74);   // the GS tambourine's KN note
    SetUp();
    LoadGmSong(kKn2000, 0, Join({{0xC0, 0, 0, 0, 56, 0}, Note(1, 60, 100)}));
    std::int16_t transpose = 0;
    DestinationModel = kKn2000;
    const std::int32_t u = MapGmSoundToKn(56, transpose);
    const std::int32_t l = (u / 4096) * 256 + (u & 255);
    const Bytes stream = TrackStream(0, 5);
    EXPECT_EQ(stream[4], l & 127);
    EXPECT_NE(stream[4], 56);   // not the KN3000 program number taken as it is
}

}  // namespace
}  // namespace qv
