// The General MIDI side of KN songs: the GM-to-KN3000 sound rows the program ships.
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/sound_lists.h"
#include "makers/technics/kn_gs_maps.h"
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

}  // namespace
}  // namespace qv
