// WS sounds and drum notes in GS: the sound and wave tables, sounds found by name or by the
// waves of their velocity layers, drum kits decided by the notes a track plays, drum keys and
// velocities, programs with octave shifts and layer changes.
#include <gtest/gtest.h>

#include "common/sound_lists.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "makers/gem/ws.h"
#include "makers/gem/ws_image.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {
namespace {

using namespace gemtest;
using namespace wstest;

// Each test feeds the WS mappers through the program's global buffers. PutImport fills a track of
// the import buffer, MapWsDrumsToGs or MapWsSoundsToGs writes the mapped track to the temporary
// buffer, and TrackEvents reads it back. The direct lookup tests need only the source model, the
// style base and sometimes a memory image in WorkBuffer.
class WsMap : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        SourceModel = kGemWsModel;
        DestinationModel = 33;
        // Both buffers get room for three groups of ImpTrackStride tracks, though the tests here
        // use only part 0 and the first tracks.
        ImpHeaders.Dim(1, 3 * ImpTrackStride);
        ClearImpData();
        TmpHeaders.Dim(1, 3 * ImpTrackStride);
        ClearTmpData();
    }
    // The buffers and model settings are globals, so what one test leaves there would reach the
    // next.
    void TearDown() override { ResetWorld(); }

    // Appends the end marker behind the last event before storing the track. A failed ASSERT here
    // ends only this helper, not the test that called it.
    static void PutImport(std::uint8_t t, const std::vector<Ev>& events, std::int32_t sound = -1) {
        EventList list = EventListOf(events);
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), t);
        ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, t));
        ImpHeaders(0, t).Sound = sound;
    }
};

// A code packs bank and program as 128 * bank + program: sound 16 gives 185, which is bank 1,
// program 57, and sound 2 gives 3076, bank 24, program 4. The octave shift is returned separately,
// in semitones.
TEST_F(WsMap, SoundTableWithoutGlobalAreaAndItsOctaveShifts) {
    WsStyleBase = kWsSeqStyleBase;
    struct Case {
        int sound, code, shift;
    };
    // The sounds a name would send to their layers map directly in a file of styles alone.
    const Case cases[] = {{0, 0, 0},     {2, 3076, 0},  {6, 7, -12},    {11, 28, -12}, {16, 185, -12},
                          {42, 67, 0},   {72, 4120, 0}, {75, 26, 0},    {108, 23, 0},  {120, 1149, 0},
                          {127, 0, 0},   {70, 7, -12},  {38, 61, -12},  {19, 57, -12}};
    for (const Case& c : cases) {
        WsSoundLayers layers;
        EXPECT_EQ(MapWsSoundToGs(c.sound, 100, layers), c.code) << c.sound;
        EXPECT_EQ(layers.octaveShift, c.shift) << c.sound;
        EXPECT_FALSE(layers.layered);
    }
    EXPECT_EQ(MapWsWaveToSound(0), 48);
    EXPECT_EQ(MapWsWaveToSound(63), 60);
    EXPECT_EQ(MapWsWaveToSound(64 + 5), 30);
}

TEST_F(WsMap, WholeMemorySoundsAreFoundByNameOrByTheWavesOfTheirLayers) {
    WsImage img(true);
    // The name list is 128 entries of 10 characters, with the name starting at the fourth. Adding
    // 1000 and dropping the first digit keeps the leading zeros, so entry 5 reads "WS005".
    Ws2SoundNames.assign(1280, ' ');
    for (int i = 0; i < 128; ++i) {
        const std::string name = "WS" + std::to_string(1000 + i).substr(1);   // "WS000" ...
        Ws2SoundNames.replace(static_cast<std::size_t>(10 * i + 3), name.size(), name);
    }
    img.SetSoundRecord(5, "ws029");                              // sound 29 of the list, any case
    // Velocities below 64 play this record's own wave 0, those from 64 to 99 go to sound 8, and
    // those from 100 up go to sound 9.
    img.SetSoundRecord(7, "User", 100, 9, 64, 8, 0);             // layers: waves 0, 1, 2
    img.SetSoundRecord(8, "Lower", 127, 0, 127, 0, 1);
    img.SetSoundRecord(9, "Upper", 127, 0, 127, 0, 2 | 0x40);
    img.SetSoundRecord(10, "WS016", 127, 0, 127, 0, 13);         // a listed sound read by its wave
    WorkBuffer = img.Image();
    FileSize = static_cast<std::int32_t>(WorkBuffer.size());
    WsStyleBase = kWsAllStyleBase;
    WsSoundLayers layers;
    EXPECT_EQ(MapWsSoundToGs(5, 100, layers), 48);
    EXPECT_FALSE(layers.layered);
    EXPECT_EQ(MapWsSoundToGs(10, 100, layers), WsSoundToGsCode(52));
    struct Case {
        int velocity, code;
    };
    // 64 itself already belongs to the middle layer. The level of a layer is 127 / upper split *
    // 100, so about 198 below 64 and 127 below 100.
    for (const Case c : {Case{30, 21}, Case{64, 105}, Case{99, 105}, Case{110, 32}}) {
        WsSoundLayers l;
        EXPECT_EQ(MapWsSoundToGs(7, static_cast<std::uint8_t>(c.velocity), l), c.code) << c.velocity;
        EXPECT_TRUE(l.layered);
        EXPECT_EQ(l.splits, (std::array<std::uint8_t, 3>{0, 64, 100}));
        EXPECT_FLOAT_EQ(l.levels[0], 127.0f / 64 * 100);
        EXPECT_FLOAT_EQ(l.levels[1], 127.0f / 100 * 100);
    }
    // A split of 0 does not divide by zero.
    img.SetSoundRecord(11, "Zero", 0, 9, 127, 0, 0);
    // The new record has to be put into WorkBuffer before the mapper can find it.
    WorkBuffer = img.Image();
    WsSoundLayers z;
    // With the upper split at 0, even velocity 0 reaches sound 9, whose wave byte 0x42 maps like
    // wave 2. The level falls back to a neutral 100.
    EXPECT_EQ(MapWsSoundToGs(11, 0, z), WsSoundToGsCode(MapWsWaveToSound(2)));
    EXPECT_FLOAT_EQ(z.levels[0], 100.0f);
}

// The key depends on model, drum sound and kit together: drum 38 becomes key 38 in kit 0 of model
// 14, 39 in its kit 40, and 38 again in kit 40 of model 15.
TEST_F(WsMap, DrumNotesToGeneralMidiKeys) {
    struct Case {
        int source, drum, kit, key;
    };
    const Case cases[] = {
        {14, 0, 0, 36},   {14, 20, 0, 36},   {14, 21, 0, 36},   {14, 38, 0, 38},   {14, 105, 0, 33},
        {14, 106, 0, 34}, {14, 120, 0, 34},  {14, 64, 0, 50},   {14, 121, 0, 121}, {14, 38, 40, 39},
        {14, 64, 40, 39}, {14, 40, 40, 50},  {14, 62, 40, 39},  {15, 49, 40, 40},  {15, 50, 40, 39},
        {15, 51, 40, 38}, {15, 38, 40, 38},
    };
    for (const Case& c : cases) {
        SourceModel = static_cast<std::uint8_t>(c.source);
        EXPECT_EQ(MapWsDrumNoteToGm(static_cast<std::uint8_t>(c.drum), c.kit), c.key)
            << "model " << c.source << " drum " << c.drum << " kit " << c.kit;
    }
}

TEST_F(WsMap, DrumTrackTakesTheKitItsNotesTellAndScalesVelocities) {
    // Drum sound 38 decides kit 8; kick and snare are played harder.
    PutImport(0, {{0, 0xC0, 31, 0, 0}, {0, 0x90, 36, 100, 8}, {96, 0x90, 38, 50, 8}, {192, 0x90, 42, 50, 8}});
    MapWsDrumsToGs(ImpEvents, 0, 0, 0);
    // The program at tick 0 already carries kit 8 although the deciding note comes at tick 96, so
    // the kit is known before the first event is written. The snare rises from 50 to 70 and the
    // kick from 100 to 127, the MIDI maximum, while drum 42 changes only its key.
    EXPECT_EQ(TrackEvents(TmpData, 0, 0),
              (std::vector<Ev>{{0, 0xC0, 8, 0, 0}, {0, 0x90, 36, 127, 8}, {96, 0x90, 38, 70, 8}, {192, 0x90, 69, 50, 8}}));
    // Kept velocities.
    MapWsDrumsToGs(ImpEvents, 0, 0, 0, true);
    // Index 0 is the program change, so index 1 is the kick that became 127 in the scaled run.
    EXPECT_EQ(TrackEvents(TmpData, 0, 0)[1], (Ev{0, 0x90, 36, 100, 8}));
    // Drum sound 33 decides kit 32, whose snare 40 plays at 8/10: a soft one of velocity 1
    // keeps sounding.
    PutImport(0, {{0, 0xC0, 31, 0, 0}, {0, 0x90, 33, 100, 8}, {96, 0x90, 40, 50, 8}, {192, 0x90, 40, 1, 8}});
    MapWsDrumsToGs(ImpEvents, 0, 0, 0);
    const std::vector<Ev> kit32 = TrackEvents(TmpData, 0, 0);
    // Stops the test before the indexing below if an event is lost.
    ASSERT_EQ(kit32.size(), 4u);
    EXPECT_EQ(kit32[0].data1, 32);
    EXPECT_EQ(kit32[2].data2, 40);
    // 1 * 8 / 10 is 0 in whole numbers, and a MIDI note-on of velocity 0 means note-off, so the
    // result has to stay at 1 or more.
    EXPECT_EQ(kit32[3].data2, 1);
}

// Drum sound 36 names no kit. The note before the program keeps velocity 100; once program 31 has
// become kit 0, the same note is played at 127.
TEST_F(WsMap, DrumTrackWithoutKitNoteStartsUndecidedAndTheProgramSetsStandard) {
    PutImport(0, {{0, 0x90, 36, 100, 8}, {96, 0xC0, 31, 0, 0}, {192, 0x90, 36, 100, 8}});
    MapWsDrumsToGs(ImpEvents, 0, 0, 0);
    EXPECT_EQ(TrackEvents(TmpData, 0, 0),
              (std::vector<Ev>{{0, 0x90, 36, 100, 8}, {96, 0xC0, 0, 0, 0}, {192, 0x90, 36, 127, 8}}));
}

TEST_F(WsMap, UserDrumKitPlaysTheDrumSoundsOfItsKeyMap) {
    WsImage img(true);
    // The map has four bytes per key, the first being the drum sound. Abs is used because the map
    // lies at a file offset, not one counted from the style base.
    img.Abs(kWsUserDrumMap + 4 * 60) = 38;   // key 60 plays the snare, which also sets kit 8
    img.Abs(kWsUserDrumMap + 4 * 61) = 64;
    WorkBuffer = img.Image();
    FileSize = static_cast<std::int32_t>(WorkBuffer.size());
    PutImport(0, {{0, 0xC0, 127, 0, 0}, {0, 0x90, 60, 50, 8}, {96, 0x90, 61, 50, 8}}, 127);
    MapWsDrumsToGs(ImpEvents, 0, 0, 0);
    // Velocities follow the key played, not the drum sound.
    EXPECT_EQ(TrackEvents(TmpData, 0, 0),
              (std::vector<Ev>{{0, 0xC0, 8, 0, 0}, {0, 0x90, 38, 50, 8}, {96, 0x90, 50, 50, 8}}));
}

// The shift belongs to the current program: sounds 16 and 6 lower key 60 to 48, and sound 0 brings
// it back to 60. Key 5 would become -7, so it stays as it is. In the expected program events the
// second data byte holds the bank.
TEST_F(WsMap, SoundTrackProgramsBanksOctavesAndLayers) {
    WsStyleBase = kWsSeqStyleBase;
    PutImport(1, {{0, 0xC0, 16, 0, 0}, {0, 0x90, 60, 90, 96}, {96, 0xC0, 6, 0, 0}, {96, 0x90, 60, 90, 96},
                  {192, 0x90, 5, 90, 96}, {288, 0xC0, 0, 0, 0}, {288, 0x90, 60, 90, 96}});
    MapWsSoundsToGs(ImpEvents, 0, 0, 1);
    EXPECT_EQ(TrackEvents(TmpData, 0, 1),
              (std::vector<Ev>{{0, 0xC0, 57, 1, 0},
                               {0, 0x90, 48, 90, 96},
                               {96, 0xC0, 7, 0, 0},
                               {96, 0x90, 48, 90, 96},
                               {192, 0x90, 5, 90, 96},   // an octave down would leave the keyboard
                               {288, 0xC0, 0, 0, 0},
                               {288, 0x90, 60, 90, 96}}));

    // A layered user sound changes its program where the velocity crosses a split.
    WsImage img(true);
    // An upper split of 127 leaves two layers: wave 0 below velocity 64, and sound 8 with wave 1
    // from there up.
    img.SetSoundRecord(7, "User", 127, 0, 64, 8, 0);
    img.SetSoundRecord(8, "Lower", 127, 0, 127, 0, 1);
    WorkBuffer = img.Image();
    FileSize = static_cast<std::int32_t>(WorkBuffer.size());
    WsStyleBase = kWsAllStyleBase;
    ClearImpData();
    PutImport(2, {{0, 0xC0, 7, 0, 0}, {0, 0x90, 60, 30, 96}, {96, 0x90, 62, 30, 96}, {192, 0x90, 64, 100, 96}});
    ClearTmpData();
    MapWsSoundsToGs(ImpEvents, 0, 0, 2);
    // The expected programs come from the mapping functions, so this part checks only where the
    // changes fall: one at the start, none before the second soft note, and one at tick 192 ahead
    // of the note of velocity 100. Note velocities stay unscaled.
    const int soft = WsSoundToGsCode(MapWsWaveToSound(0));
    const int hard = WsSoundToGsCode(MapWsWaveToSound(1));
    EXPECT_EQ(TrackEvents(TmpData, 0, 2),
              (std::vector<Ev>{{0, 0xC0, static_cast<std::uint8_t>(soft % 128), static_cast<std::uint8_t>(soft / 128), 0},
                               {0, 0x90, 60, 30, 96},
                               {96, 0x90, 62, 30, 96},
                               {192, 0xC0, static_cast<std::uint8_t>(hard % 128), static_cast<std::uint8_t>(hard / 128), 0},
                               {192, 0x90, 64, 100, 96}}));
}

}  // namespace
}  // namespace qv
