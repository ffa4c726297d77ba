// The part defaults and the assignment of song tracks to style tracks by configuration.
#include <gtest/gtest.h>

#include "model/memory_manager.h"
#include "songtostyle/sts_extract.h"
#include "songtostyle/sts_parts.h"
#include "sts_test_support.h"

namespace qv {
namespace {

using namespace sts_testing;

// Each test writes the role tables or song tracks into the program's global state, runs one of the
// part functions and reads the result from the part records or StsTrackSlots. SetUp empties the
// role tables, so a test enters just the parts it needs, and it must do so before calling
// InitStsParts. Configurations adds a song with matching import data: Assign prepares part 0 and
// runs the assignment, and Slots reads back what it chose.
class StsParts : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs first, so that the tables and the track limit set below hold whatever StartProgram
        // left in them.
        StartProgram(33);
        MainParts.fill(kUnusedPart);
        IntroParts.fill(kUnusedPart);
        FillParts.fill(kUnusedPart);
        EndingParts.fill(kUnusedPart);
        // The defaults test expects this same 7 as the track count of parts 4 to 9, while its
        // mains get 4 or 5.
        StsWindow.mMaxStsTracks = 7;
    }
    // Start bars count from 0, so the bar a user calls 3 is start 2.
    static int Start(int part) { return PartWord(part, kStsStartBar); }
    static int Length(int part) { return PartByte(part, kStsLengthBars); }
};

TEST_F(StsParts, DefaultsPlaceMainsIntrosAndFills) {
    // The role tables are filled from index 1: MainParts[1] to MainParts[4] name parts 0 to 3, and
    // entry 0 stays unused.
    for (int i = 0; i < 4; ++i) MainParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(i);
    // The number of mains decides their spacing: four stand 8 bars apart, two stand 16 apart.
    PartRoleCounts[0] = 4;
    IntroParts[1] = 4;
    IntroParts[2] = 5;
    FillParts[1] = 6;
    FillParts[2] = 7;
    EndingParts[1] = 8;
    InitStsParts();
    struct Case {
        int part, start, length, type, configuration, tracks;
    };
    // Both intros end at the same place: 5 + 4 and 1 + 8 give 9. Part 9 stands in no role table
    // and still gets a start, a length of one bar and the type of the non-main parts.
    const Case cases[] = {
        {0, 8, 4, 0, 2, 4},  {1, 16, 4, 0, 2, 5}, {2, 24, 4, 0, 3, 5}, {3, 32, 4, 0, 3, 5},
        {4, 5, 4, 1, 8, 7},  {5, 1, 8, 1, 8, 7},  {6, 46, 1, 1, 8, 7}, {7, 60, 1, 1, 8, 7},
        {8, 64, 8, 1, 8, 7}, {9, 64, 1, 1, 8, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Start(c.part), c.start) << "part " << c.part;
        EXPECT_EQ(Length(c.part), c.length) << "part " << c.part;
        EXPECT_EQ(PartByte(c.part, kStsPartType), c.type) << "part " << c.part;
        EXPECT_EQ(PartByte(c.part, kStsPreference), c.configuration) << "part " << c.part;
        EXPECT_EQ(PartByte(c.part, kStsStyleTrackCount), c.tracks) << "part " << c.part;
    }
    // Fills share type 1 with intros and endings, so the type byte can't tell them apart and this
    // flag is checked separately.
    EXPECT_EQ(PartWord(5, kStsIntroOrEnding), kTrue);
    EXPECT_EQ(PartWord(0, kStsIntroOrEnding), kFalse);

    // Two mains stand 16 bars apart.
    MainParts.fill(kUnusedPart);
    // The table was cleared first; otherwise parts 2 and 3 would still be entered as mains beside
    // a count of 2.
    MainParts[1] = 0;
    MainParts[2] = 1;
    PartRoleCounts[0] = 2;
    InitStsParts();
    EXPECT_EQ(Start(0), 8);
    EXPECT_EQ(Start(1), 24);
}

// A song shorter than the places the defaults are made for: every part lies inside it; parts
// already inside stay. Mains of which one would reach past the end share the song side by
// side, intros open it and endings close it in at most a quarter of it, fills keep their order.
TEST_F(StsParts, DefaultsLieInsideAShortSong) {
    for (int i = 0; i < 4; ++i) MainParts[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(i);
    PartRoleCounts[0] = 4;
    // A lone intro gets start 1 and 8 bars, unlike the first of two intros in the test above,
    // which gets start 5 and 4 bars.
    IntroParts[1] = 4;
    FillParts[1] = 5;
    FillParts[2] = 6;
    FillParts[3] = 7;
    FillParts[4] = 8;
    EndingParts[1] = 9;
    EndingParts[2] = 10;
    struct Case {
        int bars;
        std::vector<int> starts;    // parts 0 to 10
        std::vector<int> lengths;
    };
    // At 40 bars the last main ends at 36 and stays, but fills at 46 and 60 move to 46 * 40 / 72 =
    // 25 and 60 * 40 / 72 = 33. At 8 bars the four mains get 8 / 4 = 2 bars apiece, and the
    // endings 8 / 4 = 2 bars from bar 8 - 2 = 6. At 2 bars a quarter would round down to 0, so the
    // length is held at 1 and neighbouring mains share a bar.
    const Case cases[] = {
        {72, {8, 16, 24, 32, 1, 46, 60, 32, 24, 68, 64}, {4, 4, 4, 4, 8, 1, 1, 1, 1, 4, 8}},
        {40, {8, 16, 24, 32, 1, 25, 33, 32, 24, 36, 32}, {4, 4, 4, 4, 8, 1, 1, 1, 1, 4, 8}},
        {8, {0, 2, 4, 6, 0, 5, 6, 3, 2, 6, 6}, {2, 2, 2, 2, 2, 1, 1, 1, 1, 2, 2}},
        {6, {0, 1, 3, 4, 0, 3, 5, 2, 2, 5, 5}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {2, {0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The song's length holds one empty bar behind the bars the notes reach.
        StsWindow.mMaxBar = static_cast<std::int16_t>(c.bars + 1);
        // The parts are not cleared between cases, so the defaults must come from the role tables
        // and the song length, not from the values of the longer song before.
        InitStsParts();
        for (int p = 0; p <= 10; ++p) {
            EXPECT_EQ(Start(p), c.starts[static_cast<std::size_t>(p)]) << c.bars << " bars, part " << p;
            EXPECT_EQ(Length(p), c.lengths[static_cast<std::size_t>(p)]) << c.bars << " bars, part " << p;
            // Checks the rule itself, apart from the table: start plus length is the first bar
            // behind the part and may equal the song's bars.
            EXPECT_LE(Start(p) + Length(p), c.bars) << c.bars << " bars, part " << p;
            EXPECT_GE(Length(p), 1);
        }
    }
    // SetUp does not set this field itself, so the last case's length is taken back here.
    StsWindow.mMaxBar = 0;
}

TEST_F(StsParts, TrackSettingsFollowTheSongTrackType) {
    PutSong({{kStsDrums, 9, {}}, {kStsBass, 1, {}}, {kStsChord, 0, {}}, {kStsPad, 2, {}}, {kStsMelody, 3, {}}, {kStsDuplicate, 4, {}}}, 4);
    // Must follow PutSong, because the settings are derived from the types of the song tracks.
    InitStsParts();
    struct Case {
        int track, low, high;
        bool rootOnOne, earlier;
    };
    // Chord and pad share the range 43 to 60 and differ in the earlier-notes flag; melody and
    // duplicate share 24 to 96 and differ in the root flag.
    const Case cases[] = {{0, 0, 127, false, false}, {1, 31, 48, true, false}, {2, 43, 60, false, false},
                          {3, 43, 60, false, true},  {4, 24, 96, false, false}, {5, 24, 96, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(TrackByte(3, c.track, kStsTrackKeyLow), c.low) << c.track;
        EXPECT_EQ(TrackByte(3, c.track, kStsTrackKeyHigh), c.high) << c.track;
        EXPECT_EQ(TrackWord(3, c.track, kStsTrackRootOnOne) != 0, c.rootOnOne) << c.track;
        EXPECT_EQ(TrackWord(3, c.track, kStsTrackEarlierNotes) != 0, c.earlier) << c.track;
        EXPECT_EQ(TrackWord(3, c.track, kStsTrackQuantize), -1);
        EXPECT_EQ(TrackWord(3, c.track, kStsTrackStyleTrack), -1);
    }
}

// Song tracks 0 drums, 1 bass, 2 and 3 chord, 4 pad, 5 melody, each with notes in part 0.
class Configurations : public StsParts {
protected:
    void Assign(std::vector<std::uint8_t> types, int configuration, int styleTracks) {
        std::vector<SongTrack> tracks;
        // The song track's index doubles as its channel, except that drums go to channel 9,
        // counted from 0.
        for (std::size_t i = 0; i < types.size(); ++i)
            tracks.push_back({types[i], static_cast<std::uint8_t>(types[i] == kStsDrums ? 9 : i), {Note(0, 60, 96, static_cast<std::uint8_t>(i))}});
        PutSong(tracks, 4);
        ImpHeaders.Dim(16, 16);
        ClearImpData();
        for (std::size_t i = 0; i < types.size(); ++i) {
            // One note and the end marker per track: a song track missing from the expected slots
            // was left out by the configuration or the track count, not because it is silent.
            EventList list{Note(1, 60, 96), Event(kEndMarkerTime, kEndMarkerStatus)};
            // A fatal assertion returns from this helper alone, and it needs a void function,
            // which is why the slots are fetched by a separate method.
            ASSERT_TRUE(PutImpTrack(list, 2, 0, 0, static_cast<std::uint8_t>(i)));
        }
        // Both bytes must be in the part record before the check runs, since the call receives
        // just the part number.
        SetPartByte(0, kStsPreference, static_cast<std::uint8_t>(configuration));
        SetPartByte(0, kStsStyleTrackCount, static_cast<std::uint8_t>(styleTracks));
        CheckPossibleConfigurations(0);
    }
    // The index is the style track and the value the song track feeding it, with -1 for none.
    static std::vector<int> Slots() {
        std::vector<int> out;
        for (int s = 0; s < kStsTrackSlotCount; ++s) out.push_back(StsTrackSlots[0][static_cast<std::size_t>(s)]);
        return out;
    }
};

TEST_F(Configurations, AssignSongTracksToStyleTracks) {
    const std::vector<std::uint8_t> song{kStsDrums, kStsBass, kStsChord, kStsChord, kStsPad};
    const std::vector<std::uint8_t> withMelody{kStsDrums, kStsBass, kStsChord, kStsChord, kStsPad, kStsMelody};
    const std::vector<std::uint8_t> rhythmOnly{kStsDrums, kStsBass};
    const std::vector<std::uint8_t> melodyOnly{kStsDrums, kStsBass, kStsMelody};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> types;
        int configuration, styleTracks;
        std::vector<int> slots;
    };
    // With configuration 3 and four style tracks, chord track 2 takes slot 2 and the pad, track 4,
    // takes slot 3, so the second chord track is dropped. Configuration 8 fills downwards from
    // slot 4: pad 4, then chord 2, then chord 3. Without chord or pad, the melody goes to the top
    // slot 3 and slot 2 stays empty. Drums and bass keep slots 0 and 1 even when the count is 1.
    const Case cases[] = {
        {"chord + pad keeps a track for the pad", song, 3, 4, {0, 1, 2, 4, -1, -1, -1, -1, -1}},
        {"melody + pad + chord fills from the top", song, 8, 5, {0, 1, 3, 2, 4, -1, -1, -1, -1}},
        {"drums only leaves the bass out", song, 0, 5, {0, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"drums and bass only", song, 1, 5, {0, 1, -1, -1, -1, -1, -1, -1, -1}},
        {"chord takes the chord tracks", song, 2, 5, {0, 1, 2, 3, -1, -1, -1, -1, -1}},
        {"no chord, pad or melody track", rhythmOnly, 7, 5, {0, 1, -1, -1, -1, -1, -1, -1, -1}},
        {"chord + pad without either falls back to the melody from the top", melodyOnly, 3, 4, {0, 1, -1, 2, -1, -1, -1, -1, -1}},
        {"one style track assigns no chord", song, 7, 1, {0, 1, -1, -1, -1, -1, -1, -1, -1}},
        {"a count beyond the table stops at nine style tracks", withMelody, 7, 255, {0, 1, 2, 3, 4, 5, -1, -1, -1}},
        {"chord + pad + melody", withMelody, 7, 5, {0, 1, 2, 4, 5, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        Assign(c.types, c.configuration, c.styleTracks);
        EXPECT_EQ(Slots(), c.slots) << c.what;
        // The two-way link: every assigned song track names its style track.
        for (int s = 0; s < kStsTrackSlotCount; ++s) {
            const int songTrack = StsTrackSlots[0][static_cast<std::size_t>(s)];
            if (songTrack >= 0) {
                EXPECT_EQ(TrackWord(0, songTrack, kStsTrackStyleTrack), s) << c.what;
            }
        }
    }
}

TEST_F(StsParts, PartKindsComeFromTheirNames) {
    struct Case {
        const char* name;
        int kind;
    };
    // An ending outranks an intro when a name holds both words, a bank prefix does not hide the
    // word behind it, and names such as "Main A" give 0.
    const Case cases[] = {{"Intro 1", 1}, {"Ending 2", 4}, {"To End", 4}, {"Break", 3}, {"Fill In AB", 2}, {"F1 A", 2},
                          {"Variation 1", 0}, {"Main A", 0}, {"Bank A  Intro", 1}, {"Intro Ending", 4}};
    for (const Case& c : cases) EXPECT_EQ(PartKindOfName(c.name), c.kind) << c.name;
}

TEST_F(StsParts, EntriesAreClampedToTheirLimits) {
    // Makes part 6 a fill, which has its own length limit; part 0 is in no fill table and may
    // reach 32 bars.
    FillParts[1] = 6;
    EXPECT_EQ(StsLengthOfEntry(40, 0), 32);
    EXPECT_EQ(StsLengthOfEntry(0, 0), -1);
    EXPECT_EQ(StsLengthOfEntry(2.5, 0), 2);
    EXPECT_EQ(StsLengthOfEntry(5, 6), 1) << "a fill for a Yamaha destination";
    // The same part now takes up to 8 bars, so the fill limit depends on the destination and is
    // looked up at the time of the call.
    DestinationModel = 6;
    EXPECT_EQ(StsLengthOfEntry(5, 6), 5);
    EXPECT_EQ(StsLengthOfEntry(12, 6), 8);
    // Entries count from 1 and results from 0: 50 is held at the last of 20 bars, 19, while 0 is
    // refused with -1 instead of being raised to the first bar.
    EXPECT_EQ(StsStartBarOfEntry(50, 20), 19);
    EXPECT_EQ(StsStartBarOfEntry(0, 20), -1);
    EXPECT_EQ(StsStartBarOfEntry(3, 20), 2);
    // Slashes, the colon and the question mark are dropped, while blanks and dots stay. A name of
    // nothing but dots and slashes falls back to "Song.sts".
    EXPECT_EQ(StsProjectFileName("My/Song: ../x?"), "MySong ..x.sts");
    EXPECT_EQ(StsProjectFileName("../.."), "Song.sts");
}

}  // namespace
}  // namespace qv
