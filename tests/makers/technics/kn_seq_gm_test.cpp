// The General MIDI side of KN songs: the GM-to-KN3000 sound rows the program ships.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/sound_lists.h"
#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/kn_seq_support.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics_test_support.h"

namespace qv {
namespace {

using namespace technicstest;

// The GS form of a KN sound of a model, as the converters into GS take it.
std::int32_t GsOf(std::int32_t sound, std::uint8_t model) {
    std::int16_t shift = 0;
    return TranslateTechnicsSound(sound, model, kKnGsForm, shift);
}

// The KN sound (bank x 256 + program) that MapGmSoundToKn gives a GM program for the
// destination in DestinationModel.
std::int32_t KnSoundOf(int program) {
    std::int16_t transpose = 0;
    const std::int32_t kn = MapGmSoundToKn(program, transpose);
    return (kn / 4096) * 256 + (kn & 255);
}

// Rows of the shipped table, read the way start-up reads them: every GM program has a row,
// and its KN3000 sound plays that very program again in the GS form (the harpsichord as a GS
// variation of its program), so no two programs share a sound. The organs 16 to 18 and the
// timpani reach the KN an octave down; they land on the KN programs whose GS form sounds an
// octave up (16 to 18, 126), and no other program does.
TEST(KnSeqGm, ShippedGmRowsFindTheKn3000SoundOfTheProgram) {
    ResetWorld();
    ResetFakePlatform();
    LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
    ASSERT_GE(GsToKn3000Prgs.size(), 129u * 4);
    DestinationModel = kKn3000;
    std::vector<int> seen;
    for (int p = 0; p < 128; ++p) {
        const std::int32_t sound = KnSoundOf(p);
        EXPECT_EQ(GsOf(sound, kKn3000) % 256, p) << "GM program " << p << " goes to KN3000 sound " << sound;
        seen.push_back(sound);
        std::int16_t transpose = 0;
        MapGmSoundToKn(p, transpose);
        const bool down = (p >= 16 && p <= 18) || p == 47;
        EXPECT_EQ(transpose, down ? -12 : 0) << p;
        const int program = sound & 255;
        EXPECT_EQ(program == 126 || (program >= 16 && program <= 18), down) << p << ": " << sound;
    }
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    // A GS variation the KN3000 has goes to its own sound (the detuned electric piano 2); one
    // it lacks takes the sound of its program.
    EXPECT_EQ(GsOf(KnSoundOf(8 * 128 + 5), kKn3000), 8 * 256 + 5);
    EXPECT_EQ(KnSoundOf(3 * 128 + 75), KnSoundOf(75));
}

// Every model takes each GM program, and each GS variation the table names, to a sound its
// own list names, of the kind of the KN3000's sound for it: where the model has that very
// sound, in the program's General MIDI family; where it lacks it, in a group of its list that
// holds the same kind (a kalimba among the mallets, a bagpipe among the reeds). A bass stays a
// bass on every model (in the list's bass group), and nothing but a piano becomes sound 0.
// On the way back into the GS form each sound comes home in its own octave: the semitones the
// way in moves the notes by and the shift of the way home add up to nothing.
TEST(KnSeqGm, EveryModelKeepsTheKindAndTheOctaveOfEveryProgram) {
    ResetWorld();
    ResetFakePlatform();
    LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
    std::vector<std::int32_t> gsSounds;   // GS bank x 128 + program
    for (int p = 0; p < 128; ++p) gsSounds.push_back(p);
    for (std::size_t r = 0; r + 3 < GsToKn3000Prgs.size() && GsToKn3000Prgs[r] != 255; r += 4)
        if (GsToKn3000Prgs[r + 1] != 0) gsSounds.push_back(GsToKn3000Prgs[r + 1] * 128 + GsToKn3000Prgs[r] - 1);
    ASSERT_GT(gsSounds.size(), 128u);

    // The KN3000's sound of each, and the kinds of its group there.
    ParseTechnicsRomSoundList(ReadFile(DataFolder() + "/inittech/" + TechnicsRomSoundListName(kKn3000)), kKn3000);
    DestinationModel = kKn3000;
    std::map<std::int32_t, std::pair<std::int32_t, std::string>> kn3000;
    for (const std::int32_t gs : gsSounds) {
        const std::int32_t sound = KnSoundOf(gs);
        kn3000[gs] = {sound, KindsOfGroup(kKn3000, GroupOfLine(FindTechnicsSoundIndex(sound)))};
    }
    int moved = 0;
    for (const std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        ParseTechnicsRomSoundList(ReadFile(DataFolder() + "/inittech/" + TechnicsRomSoundListName(model)), model);
        DestinationModel = model;
        for (const std::int32_t gs : gsSounds) {
            const int p = gs % 128;
            SCOPED_TRACE("GS " + std::to_string(gs / 128) + "/" + std::to_string(p) + " on model " + std::to_string(model));
            std::int16_t transpose = 0;
            const std::int32_t kn = MapGmSoundToKn(gs, transpose);
            const std::int32_t sound = (kn / 4096) * 256 + (kn & 255);
            const std::int32_t line = FindTechnicsSoundIndex(sound);
            ASSERT_GE(line, 0) << "gives " << sound;
            std::int16_t shift = 0;
            std::int32_t translated = sound;
            const std::int32_t home = TranslateTechnicsSound(translated, model, kKnGsForm, shift);
            EXPECT_EQ(transpose + shift, 0) << "comes home as GS " << home << " from " << SoundList[line];
            const auto& [ownSound, ownKinds] = kn3000[gs];
            if (sound == ownSound) {
                EXPECT_EQ(home % 256 / 8, p / 8) << "plays " << SoundList[line];
            } else {
                ++moved;
                EXPECT_TRUE(ShareAKind(ownKinds, KindsOfGroup(model, GroupOfLine(line))))
                    << "plays " << SoundList[line] << " of another kind than " << ownKinds;
            }
            if (p >= 32 && p <= 39) {
                EXPECT_EQ(SoundList[line].substr(8, 4), "Bass");
            }
            if (p >= 8) {
                EXPECT_NE(sound, 0);
            }
        }
    }
    EXPECT_GT(moved, 0);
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
    const auto trumpet = static_cast<std::uint8_t>(MapGmSoundToKn(56, transpose) & 255);
    EXPECT_EQ(TrackStream(0, 18), Join({{0xC0, 0, 0, 0, trumpet, 0},                               // the KN3000's trumpet
                                        {0xC1, 1, 0, 0, static_cast<std::uint8_t>(MapGsKitToKn(8) + 112), 1},
                                        {0xC1, 2, 0, 0, 100, 1}}));                                 // a KN sound above 127 stays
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
    // The sitar: the KN3000's sound of it is another sound on the KN2000.
    LoadGmSong(kKn2000, 0, Join({{0xC0, 0, 0, 0, 104, 0}, Note(1, 60, 100)}));
    std::int16_t transpose = 0;
    DestinationModel = kKn3000;
    const std::int32_t kn3000 = MapGmSoundToKn(104, transpose) & 255;
    DestinationModel = kKn2000;
    const std::int32_t u = MapGmSoundToKn(104, transpose);
    const std::int32_t l = (u / 4096) * 256 + (u & 255);
    const Bytes stream = TrackStream(0, 5);
    EXPECT_EQ(stream[4], l & 127);
    EXPECT_NE(stream[4], kn3000);   // not the KN3000 program number taken as it is
}

}  // namespace
}  // namespace qv
