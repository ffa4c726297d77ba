// WX style folders built in code read into the import buffer: which pattern file each part
// and chord group reads, the drum track moved to the front, keys, layers, repeated main
// patterns and shortened intros; damaged folders refused with a message.
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "common/sound_lists.h"
#include "frame/model_table.h"
#include "makers/gem/wx_test_support.h"
#include "state/program_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace gemtest;
using namespace wxtest;

// Fixture for the WX reader. Tests either write a folder under folder_ and import it by path, or
// hand a Folder straight to Read; both end in ImpData and ImpHeaders, which Slot and the header
// checks look at.
class WxRead : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        DestinationModel = 33;
        SourceModel = kGemWxModel;
        // One entry more than there are models, so that a model number up to ModelCount is a valid
        // index; the import by path stores the style's folder under kGemWxModel.
        ModelPaths.assign(ModelCount + 1, std::string());
    }
    void TearDown() override { ResetWorld(); }

    // Imports from memory in the order the reader needs: gather the files, check them, import. A
    // complaint from the check fails the test but does not stop the import, so the result speaks
    // for the import alone.
    static bool Read(const Folder& f) {
        GatherWxFiles(f.Files());
        EXPECT_EQ(CheckWxFiles(), "");
        return ImportWxGathered();
    }
    // Tracks of a part lie group after group, ImpTrackStride apart: group 1, slot 2 is track
    // ImpTrackStride + 2. Slots count positions after the drum track is moved and layers are
    // added, not pattern tracks.
    static std::vector<Ev> Slot(int part, int group, int slot) {
        return TrackEvents(ImpData, part, group * ImpTrackStride + slot);
    }
    testing::TempFolder folder_;
};

TEST_F(WxRead, AFolderWithOnlyTheFirstMainPatternFillsBothMainParts) {
    Folder f;
    f.info[15] = 132;
    f.SetTrack(0, "GRAND", 0, 0, 90);
    f.SetTrack(2, "STRINGS", 48, 0, 70);
    // Patterns are keyed by part and chord group, so this is part 0 in major. Part 1 has no file
    // of its own and must come out the same.
    f.patterns[{0, 0}] = Pattern(1, {Note(0, 0, 60, 100, 96), Note(2, 192, 64, 80, 48), Control(2, 384, 7, 99), End(768)});
    f.WriteTo(folder_.File("ROCKY.STY"));
    // The path names one file inside the folder; the style name and the stored path come from the
    // folder itself.
    ASSERT_TRUE(ImportWxStyleFile(folder_.File("ROCKY.STY/BASEMAJ.@AP")));
    EXPECT_EQ(StyleName, "ROCKY           ");
    EXPECT_EQ(SourceTempo, 132);
    EXPECT_EQ(ModelPaths[kGemWxModel], folder_.File("ROCKY.STY"));
    for (int part : {0, 1}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(Slot(part, 0, 0), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 60, 100, 96}}));
        // The program change stands at the time of the track's first note, 192, not at 0.
        EXPECT_EQ(Slot(part, 0, 2), (std::vector<Ev>{{192, 0xC0, 48, 0, 0}, {192, 0x90, 64, 80, 48}, {384, 0xB0, 7, 99, 0}}));
        EXPECT_TRUE(Slot(part, 1, 2).empty()) << "no minor file: an empty track";
        EXPECT_EQ(ImpHeaders(part, 2).LengthBars, 1);
        EXPECT_EQ(ImpHeaders(part, ImpTrackStride + 2).LengthBars, 0);
    }
    for (int part = 2; part < 6; ++part) EXPECT_TRUE(Slot(part, 0, 2).empty()) << part;
    // The header of part 0 carries each performance track's sound and volume.
    EXPECT_EQ(ImpHeaders(0, 2).Sound, 48);
    EXPECT_EQ(ImpHeaders(0, 2).Volume, 70);
    // Group 2 has no pattern here, yet its header still gets the volume of performance track 0.
    EXPECT_EQ(ImpHeaders(0, 2 * ImpTrackStride).Volume, 90);
}

// Each case writes a complete folder, damages one thing and expects the import to fail with
// exactly one message. A short fill pattern is enough to refuse the folder even though the main
// pattern is still whole.
TEST_F(WxRead, DamagedFoldersAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        void (*spoil)(Folder&, const std::string& folder);
    };
    const Case cases[] = {
        {"no performance file", [](Folder&, const std::string& d) { std::filesystem::remove_all(d + "/PERF"); }},
        {"short performance file",
         [](Folder& f, const std::string& d) { WriteFile(d + "/PERF/STYLE.@@P", Bytes(f.performance.begin(), f.performance.begin() + 800)); }},
        {"short pattern", [](Folder&, const std::string& d) { WriteFile(d + "/FILLMIN.@EP", Bytes(20, 0)); }},
        {"short information file", [](Folder&, const std::string& d) { WriteFile(d + "/INFO.@@P", Bytes(10, 0)); }},
        {"no information file", [](Folder&, const std::string& d) { std::filesystem::remove(d + "/INFO.@@P"); }},
        {"no pattern", [](Folder&, const std::string& d) { std::filesystem::remove(d + "/BASEMAJ.@AP"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f;
        f.patterns[{0, 0}] = Pattern(1, {Note(0, 0, 60, 100, 96), End(768)});
        const std::string dir = folder_.File("S" + std::to_string(n++));
        f.WriteTo(dir);
        c.spoil(f, dir);
        // The chosen file must exist whatever the case deletes, so it is an extra one that no case
        // touches.
        WriteFile(dir + "/CHOSEN.TXT", Bytes(4, 0));
        // Messages of earlier cases stay in the list, so the count is compared with the one just
        // before the call.
        const std::size_t shown = Fake().dialogs.messages.size();
        EXPECT_FALSE(ImportWxStyleFile(dir + "/CHOSEN.TXT"));
        EXPECT_EQ(Fake().dialogs.messages.size(), shown + 1);
    }
}

// Slot k holds pattern track order[k]. The track chosen goes to slot 0 and the others keep their
// order: track 3 in front gives 3, 0, 1, 2, 4.
TEST_F(WxRead, TheDrumTrackGoesToTheFrontByItsKitAndName) {
    struct Track {
        std::uint8_t t;
        const char* name;
        std::uint8_t program, bank;
    };
    struct Case {
        std::vector<Track> tracks;
        std::array<std::uint8_t, 5> order;
    };
    const std::vector<Case> cases = {
        {{{2, "STD KIT", 114, 1}}, {0, 1, 2, 3, 4}},
        {{{2, "STANDARD", 114, 1}}, {4, 0, 1, 2, 3}},
        {{{1, "DRUMS 1", 112, 1}, {3, "POWER", 113, 1}}, {1, 0, 2, 3, 4}},
        {{{1, "SET A", 112, 1}, {3, "drumset", 119, 1}}, {3, 0, 1, 2, 4}},
        {{{1, "PIANO", 112, 0}}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks.front().name);
        Folder f;
        for (const Track& t : c.tracks) f.SetTrack(t.t, t.name, t.program, t.bank);
        std::vector<Bytes> records;
        // Each track plays its own key, 40 plus its number, so the key found in a slot tells which
        // track was read there.
        for (std::uint8_t t = 0; t < 5; ++t) records.push_back(Note(t, 0, static_cast<std::uint8_t>(40 + t), 100, 10));
        records.push_back(End(768));
        f.patterns[{0, 0}] = Pattern(1, records);
        ASSERT_TRUE(Read(f));
        for (std::uint8_t k = 0; k < 5; ++k) {
            EXPECT_EQ(WxTrackOrder[k], c.order[k]) << int(k);
            const std::vector<Ev> got = Slot(0, 0, k);
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[1].data1 - 40, c.order[k]) << "slot " << int(k) << " holds its track's notes";
        }
    }
}

TEST_F(WxRead, MainPatternsRepeatAndIntrosEndWithTheirFirstTrack) {
    Folder f;
    // The track ends after one of the pattern's two bars, so its note and program change come
    // again at 768 to fill the second.
    f.patterns[{0, 0}] = Pattern(2, {Note(0, 0, 36, 100, 10), End(768)});
    // Three bars, with the track ended after one and a half: the later tracks end there too.
    f.patterns[{2, 0}] = Pattern(3, {Note(0, 0, 36, 100, 10), End(1100)});
    ASSERT_TRUE(Read(f));
    EXPECT_EQ(Slot(0, 0, 0), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 36, 100, 10}, {768, 0xC0, 0, 0, 0},
                                              {768, 0x90, 36, 100, 10}}));
    EXPECT_EQ(ImpHeaders(0, 0).LengthBars, 2);
    EXPECT_EQ(ImpHeaders(2, 0).LengthTicks, 3 * 768) << "the track read first got the whole part";
    // 1100 ticks hold one whole bar of 768; the begun second bar is not counted.
    EXPECT_EQ(ImpHeaders(2, 0).LengthBars, 1);
    // The end record's time plus one: 1100 + 1.
    EXPECT_EQ(ImpHeaders(2, 1).LengthTicks, 1101);
    EXPECT_EQ(ImpHeaders(2, ImpTrackStride + 1).LengthTicks, 1101) << "for every later track of the part";
}

// Sound numbers are bank * 256 + program: 256 + 48 = 304 and 512 + 28 = 540.
TEST_F(WxRead, KeysFollowRootTranspositionLayersAndDoubledSounds) {
    Folder f;
    f.SetTrack(1, "VOICE", 10, 0, 100, 0xFE);   // transposed down two semitones
    f.SetTrack(2, "LAYER", 48, 1);              // sound 304: a layered sound
    f.SetTrack(3, "ORGAN", 61, 0);              // sound 61: played in octaves
    f.SetTrack(4, "BASS", 28, 2);               // sound 540: velocity and key ranges
    f.patterns[{0, 0}] = Pattern(1,
                                 {Note(0, 0, 60, 100, 10), Note(1, 0, 60, 100, 10), Note(2, 0, 60, 100, 10),
                                  Note(3, 0, 60, 100, 10), Note(4, 0, 70, 120, 10), Note(4, 96, 70, 100, 10), End(768)},
                                 3);   // root 3: the part moves down three
    ASSERT_TRUE(Read(f));
    EXPECT_EQ(Slot(0, 0, 0)[1].data1, 60) << "the first position keeps its keys";
    // Root and track transposition add up: 60 - 3 - 2 = 55, with 0xFE read as the signed value -2.
    EXPECT_EQ(Slot(0, 0, 1), (std::vector<Ev>{{0, 0xC0, 10, 0, 0}, {0, 0x90, 55, 100, 10}}));
    EXPECT_EQ(Slot(0, 0, 2), (std::vector<Ev>{{0, 0xC0, 48, 1, 0}, {0, 0x90, 57, 100, 10}}));
    // The copy sounds two octaves above the 57 of slot 2 and takes a slot of its own, which moves
    // pattern tracks 3 and 4 on to slots 4 and 5.
    EXPECT_EQ(Slot(0, 0, 3), (std::vector<Ev>{{0, 0xC0, 8, 1, 0}, {0, 0x90, 81, 100, 10}})) << "the layer's copy";
    EXPECT_EQ(Slot(0, 0, 4), (std::vector<Ev>{{0, 0xC0, 61, 0, 0}, {0, 0x90, 57, 100, 10}, {0, 0x90, 69, 100, 10}}));
    // Sound 540 plays its loud notes on one sound, the others on the next; a program change
    // comes before the first note, the note shift is not set.
    EXPECT_EQ(Slot(0, 0, 5), (std::vector<Ev>{{0, 0xC0, 27, 0, 0}, {0, 0x90, 70, 120, 10}, {96, 0xC0, 28, 0, 0},
                                              {96, 0x90, 70, 100, 10}}));
}

TEST_F(WxRead, MissingChordFilesFallBack) {
    Folder f;
    // Part 0 only in minor: major is derived from it. Part 4 (B fill) lacks its files and
    // reads part 3's.
    f.patterns[{0, 1}] = Pattern(1, {Note(1, 0, 63, 100, 10), End(768)});
    f.patterns[{3, 2}] = Pattern(1, {Note(1, 0, 67, 100, 10), End(768)}, 0, 0x58);
    ASSERT_TRUE(Read(f));
    // Over root 0, key 63 is the minor third; the derived major raises it to 64, while the minor
    // group below keeps 63.
    EXPECT_EQ(Slot(0, 0, 1)[1].data1, 64);
    EXPECT_EQ(Slot(0, 1, 1)[1].data1, 63);
    EXPECT_TRUE(Slot(0, 2, 1).empty());
    EXPECT_EQ(Slot(4, 2, 1)[1].data1, 67);
    EXPECT_EQ(Slot(4, 0, 1)[1].data1, 67) << "major from the seventh file: the fifth stays";
    // Only major is derived from another group: the seventh file gives no minor here, just as part
    // 0's minor gave no seventh.
    EXPECT_TRUE(Slot(4, 1, 1).empty());
    // A bar of 6/8 is six eighths of the 768 ticks of a whole note: 576.
    EXPECT_EQ(GetWxPartLength(3), 576);
    EXPECT_EQ(SourceTimeSignature.Numerator, 6);
    EXPECT_EQ(SourceTimeSignature.Denominator, 8);
}

// The pattern also has no end record, so the file's end is the only thing that closes the track.
// The import still succeeds, keeps the complete first note and drops the cut one.
TEST_F(WxRead, RecordsCutByTheEndOfTheFileEndTheTrack) {
    Folder f;
    Bytes pattern = Pattern(1, {Note(0, 0, 60, 100, 10), Note(0, 96, 62, 100, 10)});
    pattern.resize(pattern.size() - 4);   // the second note loses its tail
    f.patterns[{0, 0}] = pattern;
    ASSERT_TRUE(Read(f));
    EXPECT_EQ(Slot(0, 0, 0), (std::vector<Ev>{{0, 0xC0, 0, 0, 0}, {0, 0x90, 60, 100, 10}}));
}

}  // namespace
}  // namespace qv
