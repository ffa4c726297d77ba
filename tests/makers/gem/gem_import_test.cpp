// WK styles read as the source of a conversion: files written by our own writer imported into
// the import buffer, the chord variations a style lacks derived from the one it holds, and the
// WK sounds and drum kits turned into GS.
#include <gtest/gtest.h>

#include <cmath>

#include "common/sound_lists.h"
#include "convert/maker_module.h"
#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "state/program_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace gemtest;

class GemImport : public ::testing::Test {
protected:
    void TearDown() override { ResetWorld(); }

    // Saves the style in memory and imports the file (or bank folder), for a Yamaha destination
    // unless another is given.
    bool SaveAndImport(std::uint8_t model, const std::string& name, std::uint8_t destination = 33) {
        const std::string path = folder_.File(name);
        if (!SaveGemStyleTo(path)) return false;
        DestinationModel = destination;
        SourceModel = model;
        return ImportGemStyleFile(model, model == kGemWk2Model ? path : path + "/BANK.BNK");
    }
    // One import track of the given events and an end marker.
    static void PutImport(std::uint8_t part, std::uint8_t g, std::uint8_t t, const std::vector<Ev>& events) {
        if (ImpHeaders.LastPart() < 1 || ImpHeaders.LastSlot() != 3 * ImpTrackStride) {
            ImpHeaders.Dim(1, 3 * ImpTrackStride);
            ClearImpData();
        }
        EventList list = EventListOf(events);
        SetEndMarker(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(g * ImpTrackStride + t));
        ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), part, g, t));
    }
    testing::TempFolder folder_;
};

// For a WK2/3 destination as for any other: the import fills the import buffer, and the
// program change before a track's first note stays there (it names no header of the style).
TEST_F(GemImport, Wk2FileOfOurWriterImportsEveryPartWithItsSounds) {
    for (const std::uint8_t destination : {std::uint8_t{33}, kGemWk2Model}) {
        SCOPED_TRACE(static_cast<int>(destination));
        SetUpDestination(kGemWk2Model);
        DestinationTempo = 110;
        PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 1}, {384, 0x99, 38, 90, 1}}, 1);
        PutTrack(0, 0, 2, {{0, 0xC0, 33, 0, 0}, {0, 0x90, 48, 80, 96}, {96, 0xB0, 7, 100, 0}}, 1);
        // An intro recorded in minor only: its major group is derived from that recording.
        PutTrack(4, 1, 3, {{0, 0x90, 63, 90, 48}, {192, 0x90, 67, 90, 48}}, 1);
        ASSERT_TRUE(SaveAndImport(kGemWk2Model, "IMPORT.U01", destination));
        EXPECT_EQ(SourceTempo, 110);
        EXPECT_EQ(TrackEvents(ImpData, 0, 0), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 36, 100, 1}, {384, 0x90, 38, 90, 1}}));
        EXPECT_EQ(TrackEvents(ImpData, 0, 2), (std::vector<Ev>{{0, 0xC0, 33, 0, 0}, {0, 0x90, 48, 80, 96}, {96, 0xB0, 7, 100, 0}}));
        EXPECT_EQ(ImpHeaders(0, 2).LengthTicks, 768);
        // Minor as written; major moves the minor third up to the major one.
        const std::vector<Ev> minor = TrackEvents(ImpData, 4, ImpTrackStride + 3);
        ASSERT_EQ(minor.size(), 3u);
        EXPECT_EQ(minor[1].data1, 63);
        const std::vector<Ev> major = TrackEvents(ImpData, 4, 3);
        ASSERT_EQ(major.size(), 3u);
        EXPECT_EQ(major[1].data1, 64);
        EXPECT_EQ(major[2].data1, 67);
        // A part the style does not hold stays empty.
        EXPECT_TRUE(TrackEvents(ImpData, 12, 1).empty());
        ResetWorld();
    }
}

// For a bank destination as for any other (the import, not the load, fills the import buffer).
TEST_F(GemImport, BankOfOurWriterImportsTempoTimeAndTracks) {
    for (const std::uint8_t destination : {std::uint8_t{33}, kGemWk8Model}) {
        SCOPED_TRACE(static_cast<int>(destination));
        SetUpDestination(kGemWk8Model);
        Compressed = 0;
        DestinationTempo = 97;
        DestinationTimeSignature = TimeSignature{3, 2, 4};
        BarTicks = 576;
        PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 1}}, 2);
        PutTrack(8, 2, 7, {{0, 0xC0, 10, 3, 0}, {0, 0x90, 60, 80, 300}, {500, 0xE0, 0, 64, 0}}, 1);
        ASSERT_TRUE(SaveAndImport(kGemWk8Model, destination == 33 ? "BANK.003" : "BANK.004", destination));
        EXPECT_EQ(SourceTempo, 97);
        EXPECT_EQ(SourceTimeSignature.Numerator, 3);
        EXPECT_EQ(SourceTimeSignature.Denominator, 4);
        EXPECT_EQ(TrackEvents(ImpData, 8, 2 * ImpTrackStride + 7),
                  (std::vector<Ev>{{0, 0xC0, 10, 3, 0}, {0, 0x90, 60, 80, 300}, {500, 0xE0, 0, 64, 0}}));
        // The drum block holds the part's two bars; its first note gets the kit of the track.
        EXPECT_EQ(TrackEvents(ImpData, 0, 0), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 36, 100, 1}}));
        EXPECT_EQ(ImpHeaders(0, 0).LengthTicks, 1152);
        ResetWorld();
    }
}

TEST_F(GemImport, DamagedOrForeignFilesAreRefused) {
    SetUpDestination(kGemWk2Model);
    PutTrack(0, 0, 2, {{0, 0x90, 48, 80, 96}}, 1);
    const std::string path = folder_.File("CUT.U01");
    ASSERT_TRUE(SaveGemStyleTo(path));
    Bytes image = ReadFile(path);
    DestinationModel = 33;
    // Cut inside the first block: the block has no end.
    image.resize(image.size() - 8);
    EXPECT_FALSE(ImportGemImages(kGemWk2Model, image, image));
    // A WK2/3 file offered as a bank.
    EXPECT_FALSE(ImportGemImages(kGemWk4Model, ReadFile(path), ReadFile(path)));
    EXPECT_FALSE(ImportGemStyleFile(kGemWk2Model, folder_.File("MISSING.U01")));
}

TEST_F(GemImport, ChordVariationsMovePitchClassesByTrackAndKey) {
    ResetWorld();
    SourceModel = 16;
    struct Case {
        std::uint8_t group, track, key, expected;
    };
    const Case cases[] = {
        {0, 1, 46, 46}, {1, 1, 46, 46},  // low sevenths of the bass stay in major and minor
        {0, 1, 58, 60}, {0, 3, 46, 48}, {1, 1, 58, 60},
        {2, 1, 67, 67}, {2, 3, 67, 70},  // the fifth becomes the seventh above the bass
        {2, 3, 127, 118},                 // 130 folds back an octave
        {0, 1, 63, 64}, {1, 1, 64, 63}, {0, 1, 71, 71}, {0, 3, 71, 72}, {2, 1, 71, 70},
        {1, 2, 61, 60}, {0, 2, 66, 65}, {1, 2, 66, 67}, {0, 2, 68, 67}, {0, 2, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.group) << "/" << int(c.track) << "/" << int(c.key));
        PutImport(0, c.group, c.track, {{0, 0x90, c.key, 90, 10}, {10, 0x80, c.key, 0, 0}, {20, 0xB0, c.key, 1, 0}});
        DeriveChordVariantTrack(0, c.group, c.track);
        const std::vector<Ev> got = TrackEvents(ImpData, 0, c.group * ImpTrackStride + c.track);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].data1, c.expected);
        EXPECT_EQ(got[1].data1, c.expected) << "note-offs move alike";
        EXPECT_EQ(got[2].data1, c.key) << "controllers stay";
    }
}

TEST_F(GemImport, WkSoundsAndKitsBecomeGs) {
    ResetWorld();
    WkToGsPrgs = {4, 3, 77, 2, 255, 0, 0, 0};   // WK bank 2, program 3 -> GS bank 2, program 77
    EXPECT_EQ(MapWkSoundToGs(2 * 128 + 3), 2 * 128 + 77);
    EXPECT_EQ(MapWkSoundToGs(3 * 128 + 100), 100) << "a sound missing from the table keeps its program";
    EXPECT_EQ(MapWkSoundToGs(17 * 128 + 100), 17 * 128 + 100);
    struct Kit {
        std::int32_t sound, kit;
    };
    for (const Kit k : {Kit{1 * 128 + 118, 40}, Kit{4 * 128 + 119, 51}, Kit{6 * 128 + 117, 24}, Kit{7 * 128 + 116, 25},
                        Kit{5 * 128 + 118, 0}}) {
        bool a = false, b = false, c = false;
        EXPECT_EQ(GetWkDrumKit(k.sound, a, b, c), k.kit) << k.sound;
        EXPECT_FALSE(a || b || c);
    }
    bool a = false, b = false, c = false;
    EXPECT_EQ(GetWkDrumKit(2 * 128 + 119, a, b, c), 0);
    EXPECT_TRUE(c);
    EXPECT_EQ(MapWkKit51NoteToRoland(60), 74);
    EXPECT_EQ(MapWkKit51NoteToGm(70), 60);
    EXPECT_EQ(MapWkKit51NoteToGm(64), 64);
}

TEST_F(GemImport, DrumTrackSwitchesToTheEffectsKitForItsKeys) {
    ResetWorld();
    DestinationModel = 33;
    SourcePartCount = 1;
    ImpChordGroups = 3;
    TmpHeaders.Dim(1, 3 * ImpTrackStride);
    ClearTmpData();
    PutImport(0, 0, 0, {{0, 0xC0, 118, 1, 0}, {0, 0x90, 36, 100, 1}, {96, 0x90, 88, 100, 1}, {192, 0x90, 38, 100, 1}});
    MapWkDrumsToGs(ImpEvents, 0, 0, 0, false, true);
    EXPECT_EQ(TrackEvents(TmpData, 0, 0), (std::vector<Ev>{{0, 0xC0, 40, 0, 0},
                                                           {0, 0x90, 36, 100, 1},
                                                           {96, 0xC0, 56, 0, 0},
                                                           {96, 0x90, 84, 100, 1},
                                                           {192, 0xC0, 40, 0, 0},
                                                           {192, 0x90, 38, 100, 1}}));
}

TEST_F(GemImport, DrumVelocitiesScaleAndASoftNoteKeepsSounding) {
    ResetWorld();
    DestinationModel = 33;
    SourcePartCount = 1;
    ImpChordGroups = 3;
    TmpHeaders.Dim(1, 3 * ImpTrackStride);
    ClearTmpData();
    struct Case {
        std::uint8_t key, velocity, expected;
    };
    // Key 69 plays at 6/10 of its velocity, 72 at 25/10, 36 as it was.
    for (const Case c : {Case{69, 100, 60}, Case{69, 1, 1}, Case{72, 100, 127}, Case{36, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << int(c.key) << "/" << int(c.velocity));
        PutImport(0, 0, 0, {{0, 0xC0, 112, 1, 0}, {0, 0x90, c.key, c.velocity, 1}});
        MapWkDrumsToGs(ImpEvents, 0, 0, 0, false, false);
        const std::vector<Ev> got = TrackEvents(TmpData, 0, 0);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].data2, c.expected);
    }
}

TEST_F(GemImport, SoundTrackVelocitiesAreReshapedUnlessKept) {
    ResetWorld();
    DestinationModel = 33;
    SourcePartCount = 1;
    TmpHeaders.Dim(1, 3 * ImpTrackStride);
    ClearTmpData();
    WkToGsPrgs = {1, 1, 0, 0, 62, 1, 61, 0, 255, 0, 0, 0};
    struct Case {
        std::uint8_t program, velocity;
        bool keep;
        std::uint8_t expected;
    };
    // A soft note of velocity 1 on a sound the curve alone shapes keeps sounding.
    for (const Case c : {Case{0, 50, false, 52}, Case{0, 50, true, 50}, Case{61, 5, false, 35}, Case{0, 1, false, 5},
                         Case{0, 100, false, 80}, Case{40, 1, false, 1}, Case{40, 2, false, 11}}) {
        SCOPED_TRACE(::testing::Message() << int(c.program) << "/" << int(c.velocity));
        PutImport(0, 0, 1, {{0, 0xC0, c.program, 0, 0}, {0, 0x90, 60, c.velocity, 10}});
        MapWkSoundsToGs(ImpEvents, 0, 0, 1, c.keep);
        const std::vector<Ev> got = TrackEvents(TmpData, 0, 1);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].data1, c.program);
        EXPECT_EQ(got[1].data2, c.expected);
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using namespace gemtest;

// The velocities a WK keyboard plays the notes of a track at, as the import of a WK style reads
// the keyboard: the track copied into the import buffer and mapped to GS.
std::vector<int> PlayedByWk(const std::vector<Ev>& track, bool drums) {
    ImpHeaders.Dim(1, 3 * ImpTrackStride);
    ClearImpData();
    TmpHeaders.Dim(1, 3 * ImpTrackStride);
    ClearTmpData();
    EventList list = EventListOf(track);
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), 0);
    EXPECT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 0));
    if (drums) MapWkDrumsToGs(ImpEvents, 0, 0, 0, false, false);
    else MapWkSoundsToGs(ImpEvents, 0, 0, 0, false);
    std::vector<int> played;
    for (const Ev& e : TrackEvents(TmpData, 0, 0))
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0) played.push_back(e.data2);
    return played;
}

// A converted GEM style plays its notes at the velocities the conversion gave them, which carry
// the loudness of the source channels a track joins: the keyboard plays some drum keys at
// another strength, and its touch plays a soft note of a sound track louder, both of which the
// written velocities make up for (as far as the keyboard can reach).
TEST(GemConvertedVelocities, PlayAsConvertedThroughTheKeyboardsKitAndTouch) {
    SetUpDestination(kGemWk4Model);
    SourceModel = 33;
    WkToGsPrgs = {1, 1, 0, 0, 62, 1, 61, 0, 255, 0, 0, 0};
    // Drums: GS kit 0; key 72 plays at 25/10, key 69 at 6/10, key 36 as written.
    TmpHeaders.Dim(1, 3 * ImpTrackStride);
    ClearTmpData();
    const std::vector<Ev> drums = {{0, 0xC9, 0, 0, 0},       {0, 0x99, 72, 100, 1}, {96, 0x99, 36, 100, 1},
                                   {192, 0x99, 69, 50, 1},  {288, 0x99, 72, 40, 1}};
    EventList list = EventListOf(drums);
    SetEndMarker(list, static_cast<std::int32_t>(list.size()), 0);
    ASSERT_TRUE(PutTmpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 0));
    MapGmDrumTrackToGem(TmpEvents, 0, 0, 0);
    const std::vector<int> drumsPlayed = PlayedByWk(TrackEvents(TmpData, 0, 0), true);
    const std::vector<int> drumsWanted = {100, 100, 50, 40};
    ASSERT_EQ(drumsPlayed.size(), drumsWanted.size());
    for (std::size_t i = 0; i < drumsWanted.size(); ++i)
        EXPECT_NEAR(drumsPlayed[i], drumsWanted[i], 1) << "drum note " << i;

    // A sound track that joins a loud and a soft channel (GEM sound 61 plays at 13/10 above
    // its touch): after the conversion's finishing each note plays at its converted velocity.
    SetUpDestination(kGemWk4Model);
    WkToGsPrgs = {1, 1, 0, 0, 62, 1, 61, 0, 255, 0, 0, 0};
    const std::vector<int> wanted = {100, 50, 30, 100};
    PutTrack(0, 0, 2, {{0, 0xC2, 61, 0, 0}, {0, 0x92, 60, 100, 96}, {96, 0x93, 64, 50, 96}, {192, 0x93, 67, 30, 96},
                       {288, 0x92, 72, 100, 96}});
    FinishContext context;
    context.destinationModel = kGemWk4Model;
    context.sourceModel = 33;
    ResetMakerRegistry();
    RegisterGemModule();
    const bool finished = MakerFor(kGemWk4Model).FinishConversion(context);
    ResetMakerRegistry();
    ASSERT_TRUE(finished);
    const std::vector<int> played = PlayedByWk(TrackEvents(StyleData, 0, 2), false);
    ASSERT_EQ(played.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_NEAR(played[i], wanted[i], 2) << "sound note " << i;

    // GEM sound 0 plays at 8/10 above its touch: no velocity reaches 127. The notes of a track
    // that joins two channels come down alike, so the soft channel keeps its distance to the
    // loud one; a track of one channel keeps its notes as loud as the keyboard can.
    SetUpDestination(kGemWk4Model);
    WkToGsPrgs = {1, 1, 0, 0, 62, 1, 61, 0, 255, 0, 0, 0};
    PutTrack(0, 0, 2, {{0, 0xC2, 0, 0, 0}, {0, 0x92, 60, 127, 96}, {96, 0x93, 64, 60, 96}});
    PutTrack(0, 0, 3, {{0, 0xC3, 0, 0, 0}, {0, 0x93, 60, 127, 96}, {96, 0x93, 64, 60, 96}});
    // The keyboard plays its string sound 48 louder: the conversion gives its notes 7/10.
    PutTrack(0, 0, 4, {{0, 0xC4, 48, 0, 0}, {0, 0x94, 60, 100, 96}});
    ResetMakerRegistry();
    RegisterGemModule();
    MakerFor(kGemWk4Model).FinishConversion(context);
    ResetMakerRegistry();
    const std::vector<int> joined = PlayedByWk(TrackEvents(StyleData, 0, 2), false);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_NEAR(40.0 * std::log10(static_cast<double>(joined[0]) / joined[1]), 40.0 * std::log10(127.0 / 60.0), 1.0);
    const std::vector<int> alone = PlayedByWk(TrackEvents(StyleData, 0, 3), false);
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(alone[0], 101);
    EXPECT_NEAR(alone[1], 60, 2);
    const std::vector<int> strings = PlayedByWk(TrackEvents(StyleData, 0, 4), false);
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_NEAR(strings[0], 70, 2);
}

// A note of a joined track that the conversion took into the copy at the velocity its sound's
// touch needs (marked with the touch's reach) plays the loudness it carries: a note at 127 on
// GEM sound 0 (127 plays at 101) plays 101, and the track's notes of another sound are not
// brought down with it. A joined track whose channels' soft notes fall between the touch's steps
// unlike moves all its notes alike until they play together again.
TEST(GemConvertedVelocities, NotesTakenForTheTouchAndSoftNotesBetweenItsSteps) {
    const auto finish = [] {
        FinishContext context;
        context.destinationModel = kGemWk4Model;
        context.sourceModel = 33;
        ResetMakerRegistry();
        RegisterGemModule();
        MakerFor(kGemWk4Model).FinishConversion(context);
        ResetMakerRegistry();
    };
    SetUpDestination(kGemWk4Model);
    WkToGsPrgs = {1, 1, 0, 0, 62, 1, 61, 0, 255, 0, 0, 0};
    PutTrack(0, 0, 2, {{0, 0xC2, 0, 0, 0}, {0, 0x92, 60, 127, 96}, {96, 0x93, 64, 76, 96}, {192, 0xC2, 61, 0, 0},
                       {192, 0x92, 67, 80, 96}});
    // The first two notes went through the copy taken for the touch: 127 stands for 101, 76 for 60.
    const TrackHeader& h = StyleHeaders(0, 2);
    StyleEvents[static_cast<std::size_t>(h.FirstEvent + 1)].Spare = 0x80 | 101;
    StyleEvents[static_cast<std::size_t>(h.FirstEvent + 2)].Spare = 0x80 | 101;
    finish();
    const std::vector<int> played = PlayedByWk(TrackEvents(StyleData, 0, 2), false);
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0], 101);
    EXPECT_NEAR(played[1], 60, 1);
    EXPECT_NEAR(played[2], 80, 1) << "a note of another sound keeps its loudness";
    for (std::int32_t i = 0; i < StyleHeaders(0, 2).EventCount; ++i)
        EXPECT_EQ(StyleEvents[static_cast<std::size_t>(StyleHeaders(0, 2).FirstEvent + i)].Spare, 0) << "the mark goes";

    // Soft notes of two channels: 14 lies between the touch's steps 11 and 18 (velocities 2 and
    // 3), 31 next to 32 (velocity 7); written each on its own, they would play 4.7 dB apart.
    SetUpDestination(kGemWk4Model);
    WkToGsPrgs = {1, 1, 0, 0, 62, 1, 61, 0, 255, 0, 0, 0};
    PutTrack(0, 0, 2, {{0, 0xC2, 40, 0, 0}, {0, 0x92, 60, 14, 96}, {0, 0x92, 64, 14, 96}, {4, 0x93, 67, 31, 96},
                       {100, 0x93, 72, 31, 96}});
    finish();
    const std::vector<int> soft = PlayedByWk(TrackEvents(StyleData, 0, 2), false);
    ASSERT_EQ(soft.size(), 4u);
    const double apart = 40.0 * std::log10(static_cast<double>(soft[0]) / soft[2]) - 40.0 * std::log10(14.0 / 31.0);
    EXPECT_LE(std::abs(apart), 1.5) << soft[0] << " against " << soft[2];
}

// A WK2/3 file counts times in steps of 8 ticks. A volume set within a step sounds from its
// start, where the save puts it; a note of the step that played before it carries the level it
// had; of two strikes of one key within one step the later moves on to the next step, keeping
// its end. The step of the track's first note keeps its levels where they are.
TEST(GemConvertedVelocities, Wk2LevelsAndStrikesGoOnTheFileSteps) {
    SetUpDestination(kGemWk2Model);
    PutTrack(0, 0, 2, {{0, 0xB2, 7, 100, 0}, {0, 0x92, 60, 64, 96}, {3, 0xB2, 7, 90, 0},
                       {96, 0x92, 62, 40, 96}, {100, 0xB3, 7, 50, 0}, {100, 0x93, 62, 64, 96}, {104, 0x92, 64, 64, 96}},
             2);
    PutWk2LevelsOnSteps();
    EXPECT_EQ(TrackEvents(StyleData, 0, 2),
              (std::vector<Ev>{{0, 0xB2, 7, 100, 0},
                               {0, 0x92, 60, 64, 96},
                               {3, 0xB2, 7, 90, 0},       // the first note's step
                               {96, 0x92, 62, 72, 96},    // 40 at 90 is 72 at 50
                               {96, 0xB3, 7, 50, 0},      // from 100 onto the step's start
                               {104, 0x93, 62, 64, 92},   // one step on, its end kept
                               {104, 0x92, 64, 64, 96}}));
}

}  // namespace
}  // namespace qv
