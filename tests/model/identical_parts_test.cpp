/*
 * Checks how parts of a style that are equal to one another are made different, and how an intro
 * that opens with silence gets a hi-hat count-in. Each test shapes a 16-part style in the global
 * model state, writes tracks with Put or FillPart, runs one model function and reads the headers
 * and events back. ResetStyle has to come first, since it sets the table shape that the slot
 * numbers rely on; the part-role arrays are filled after it and before the call under test. A slot
 * is the chord group times TracksPerChord plus the track.
 */
#include "model/identical_parts.h"

#include <gtest/gtest.h>

#include "model/track_clean.h"
#include "model_test_support.h"

namespace qv {
namespace {

using namespace testing_model;

// A style of 16 parts in the given shape, every header a fresh track.
void ResetStyle(std::uint8_t model, std::uint8_t tracksPerChord, std::uint8_t chordGroups,
                std::vector<std::uint8_t> trackTypes) {
    ResetAll();
    DestinationModel = model;
    TracksPerChord = tracksPerChord;
    ChordGroups = chordGroups;
    DestinationPartCount = 16;
    TrackTypeDefaults = std::move(trackTypes);
    // Dim takes the last part and the last slot, not counts: 6 tracks in 2 chord groups give slots
    // 0 to 11. The emptying that follows lays out one end marker per header, so the table must
    // have its shape by then.
    StyleHeaders.Dim(15, tracksPerChord * chordGroups - 1);
    ClearStyleData();
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
}

void Put(int part, int slot, std::vector<MidiEvent> events, std::int32_t sound = -1) {
    EventList list = Track(std::move(events));
    // A failed ASSERT_TRUE leaves this helper, not the calling test, which runs on.
    ASSERT_TRUE(PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, slot));
    StyleHeaders(part, slot).Sound = sound;
}

// An empty track still holds its end marker, so the count to look for is 1, not 0.
bool Empty(int part, int slot) { return StyleHeaders(part, slot).EventCount == 1; }

// Drums in slot 0 and accompaniment tracks with the given sounds from slot 3 on (-2 = no track).
void FillPart(int part, std::vector<std::int32_t> sounds, std::uint8_t variant = 0) {
    // The variant moves the key of the last drum note, 38 for 0 and 39 for 1, which is enough to
    // make two otherwise equal parts differ.
    Put(part, 0, {Note(0, 36, 10), Note(96, 42, 10), Note(192, static_cast<std::uint8_t>(38 + variant), 10)});
    for (std::size_t i = 0; i < sounds.size(); ++i)
        if (sounds[i] != -2) Put(part, static_cast<int>(3 + i), {Note(0, static_cast<std::uint8_t>(60 + i), 100)}, sounds[i]);
}

TEST(IdenticalParts, TheBestRankedAccompanimentTrackGoes) {
    struct Case {
        const char* what;
        bool fill;
        std::vector<std::int32_t> sounds;   // slots 3, 4, 5
        int cleared;                        // slot, -1 = none
    };
    // The program is the sound modulo 128: 128 * 3 + 10 = 394 counts as 10 and outranks 9. A main
    // part with two used tracks keeps both, while a fill part gives one up even when it has just
    // one.
    const Case cases[] = {
        {"orchestra hit and brass rank equal: the lower slot", false, {55, 61, 10}, 3},
        {"pianos rank low, basses lowest", false, {0, 1, 33}, 3},
        {"guitar fret noise never goes", false, {120, 5, 4}, 4},
        {"tracks without sound count as used", false, {-1, -1, 7}, 5},
        {"a bank above the program counts by its program", false, {128 * 3 + 10, 9, -1}, 3},
        {"all basses: nothing goes, the drums stay", false, {33, 34, 39}, -1},
        {"main part with two tracks in use", false, {55, 61, -2}, -1},
        {"fill part with two tracks in use", true, {10, 20, -2}, 4},
        {"fill part with two basses", true, {33, 38, -2}, -1},
        {"fill part with one track", true, {-2, 90, -2}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStyle(25, 6, 2, {0, 1, 3, 4, 4, 4});
        FillParts[1] = 7;
        EndingParts[1] = 11;
        // Part 8 lies between the first fill at 7 and the first ending at 11, so it is judged as a
        // fill; part 1 lies before the fills.
        const int part = c.fill ? 8 : 1;
        FillPart(part, c.sounds);
        // Chord group 1 uses the same slots with sounds 70, 71, 72 and is judged by itself.
        Put(part, 6, {Note(0, 36)});
        for (std::size_t i = 0; i < c.sounds.size(); ++i)
            if (c.sounds[i] != -2) Put(part, static_cast<int>(9 + i), {Note(0, 50)}, 70 + static_cast<int>(i));

        VaryDuplicatePart(static_cast<std::uint8_t>(part));

        EXPECT_FALSE(Empty(part, 0)) << "drum track";
        for (int slot = 3; slot < 6; ++slot) {
            // A slot that was given no track is empty from the start and must not be taken for one
            // that was kept.
            const bool had = c.sounds[static_cast<std::size_t>(slot - 3)] != -2;
            EXPECT_EQ(Empty(part, slot), slot == c.cleared || !had) << "slot " << slot;
        }
        EXPECT_FALSE(Empty(part, 6)) << "drum track of chord group 1";
        const int usedInGroup1 = static_cast<int>(std::count_if(c.sounds.begin(), c.sounds.end(), [](int s) { return s != -2; }));
        // Chord group 1 can lose a track where group 0 keeps its own: with three basses in group
        // 0, the sounds 70 to 72 still cost group 1 its slot 11.
        if (usedInGroup1 >= 3 || c.fill) {
            // Sounds 70, 71, 72: the last of them ranks highest.
            int last = -1;
            for (std::size_t i = 0; i < c.sounds.size(); ++i)
                if (c.sounds[i] != -2) last = 9 + static_cast<int>(i);
            EXPECT_TRUE(Empty(part, last));
        }
        EXPECT_TRUE(LayoutHolds(StyleData));
    }
}

TEST(IdenticalParts, KetronPairsChangeTheEarlierMainAndTheLaterFill) {
    ResetStyle(25, 6, 1, {0, 2, 3, 4, 4, 4});
    // MainParts is filled from index 1 while parts count from 0, so entries 1 to 4 name parts 0 to
    // 3.
    for (int i = 1; i <= 4; ++i) MainParts[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i - 1);
    IntroParts[1] = 4;
    IntroParts[2] = 5;
    FillParts[1] = 7;
    EndingParts[1] = 11;
    // Parts 0 and 1 are exact copies, and so are 7 and 8; the variants set 2, 3 and 9 apart from
    // them, and 13 apart from 12.
    FillPart(0, {55, 20, 30});
    FillPart(1, {55, 20, 30});
    FillPart(2, {55, 20, 30}, 1);
    FillPart(3, {55, 20, 30}, 2);
    FillPart(7, {10, 20, -2});
    FillPart(8, {10, 20, -2});
    FillPart(9, {10, 20, -2}, 3);
    FillPart(12, {40, 41, 42});
    FillPart(13, {40, 41, 42}, 4);

    FindIdenticalParts();

    EXPECT_TRUE(Empty(0, 3)) << "main 0 is the duplicate of main 1";
    for (int part : {1, 2, 3, 7, 9, 12, 13})
        for (int slot : {0, 3, 4}) EXPECT_FALSE(Empty(part, slot)) << part << "/" << slot;
    EXPECT_TRUE(Empty(8, 4)) << "fill 8 is the duplicate of fill 7";
    EXPECT_EQ(MessageCount(), 0u) << LastMessage();
    EXPECT_TRUE(CheckStyleStructure());
}

TEST(IdenticalParts, StillEqualPartsLoseTheirPercussion) {
    ResetStyle(23, 5, 1, {0, 1, 3, 4, 4});
    // The table must reach column 2 * 8 + 55 = 71 before the call, which notes its choice for part
    // 2 there.
    ComposerParaTable.Resize(2, 200);
    FillParts[1] = 1;
    EndingParts[1] = 3;
    for (int part : {1, 2}) {
        Put(part, 0, {Note(0, 36), Note(10, 39), Note(20, 54), Note(30, 42)}, 0);
        Put(part, 1, {Note(0, 70)});
        Put(part, 3, {Note(0, 60)}, 20);
        Put(part, 4, {Note(0, 62)}, 10);
    }

    // On this model no accompaniment track is emptied, so the two parts still hold equal tracks
    // after the choice is noted, and the percussion of the later one is muted as well.
    FindIdenticalPartsInRange(1, 2);

    // Solton MS 3/4/5: the choice is noted in the composer table, the tracks stay.
    EXPECT_EQ(ComposerParaTable.At(0, 2 * 8 + 55), 3 + 195);
    EXPECT_EQ(ComposerParaTable.At(0, 2 * 8 + 56), 255);
    EXPECT_EQ(ComposerParaTable.At(0, 1 * 8 + 55), 0);
    EXPECT_FALSE(Empty(2, 3));
    EXPECT_TRUE(Empty(2, 1)) << "second drum track of the duplicate";
    EXPECT_FALSE(Empty(1, 1));
    const EventList drums = TrackEvents(StyleData, 2, 0);
    // Of the keys 36, 39, 54 and 42 the middle two are muted. A muted note stays in the list with
    // status 0xF8, so the events behind it keep their index.
    const std::uint8_t want[] = {0x90, 0xF8, 0xF8, 0x90};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(drums[i].Status, want[i]) << i;
    EXPECT_EQ(TrackEvents(StyleData, 1, 0)[1].Status, 0x90) << "the kept part plays on";
}

TEST(IdenticalParts, PercussionNotesByKit) {
    ResetStyle(24, 5, 3, {0, 1, 3, 4, 4});
    std::vector<MidiEvent> notes;
    // The keys sit on both sides of the limits: 59 and 86 must sound, 60 and 85 must not.
    const std::uint8_t keys[] = {35, 36, 38, 39, 42, 54, 56, 58, 59, 60, 85, 86};
    for (std::uint8_t k : keys) notes.push_back(Note(k, k));
    // The controller number 54 equals a muted key, so a test of Data1 without the status would
    // change this event too.
    notes.push_back(Event(100, 0xB9, 54, 1));
    for (int g = 0; g < 3; ++g) Put(6, g * 5, notes, g == 2 ? 40 : 0x100);
    Put(6, 1, {Note(0, 60)});

    MuteDuplicatePercussion(6);

    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(::testing::Message() << "chord group " << g);
        const EventList got = TrackEvents(StyleData, 6, g * 5);
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            const std::uint8_t k = keys[i];
            const bool muted = (k == 39 && g != 2) || k == 54 || k == 56 || k == 58 || (k >= 60 && k <= 85);
            EXPECT_EQ(got[i].Status, muted ? 0xF8 : 0x90) << "note " << int(k);
        }
        EXPECT_EQ(got[std::size(keys)].Status, 0xB9) << "controllers stay";
    }
    EXPECT_EQ(TrackEvents(StyleData, 6, 1)[0].Status, 0x90);
}

TEST(IntroCountIn, HiHatsOnTheQuartersBeforeTheMusic) {
    struct Case {
        const char* what;
        std::vector<std::vector<MidiEvent>> tracks;   // slots 0, 1, ... of each chord group
        std::int32_t notes;
    };
    // The expected counts are the time of the first note divided by 192, rounded down, once that
    // time is above 560: 561 gives 2, 576 gives 3, 768 gives 4. They stop at 32, so 9000, which
    // would give 46, gives 32.
    const Case cases[] = {
        {"music from the second bar", {{}, {}, {Note(768, 60)}}, 4},
        {"music from 560", {{Note(900, 36)}, {}, {Note(560, 60)}}, 0},
        {"music from 576", {{Note(576, 36)}}, 3},
        {"music from 561", {{}, {}, {}, {Note(561, 60)}}, 2},
        {"all tracks empty", {}, 0},
        {"the last Ketron slot does not count", {{Note(768, 36)}, {}, {}, {}, {Note(0, 60)}}, 4},
        {"a track without notes does not count", {{Event(0, 0xB0, 7, 100)}, {}, {Note(1152, 60)}}, 6},
        {"nothing before eight bars counts beyond them", {{Note(9000, 36)}}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStyle(25, 5, 3, {0, 2, 3, 4, 4});
        IntroParts[1] = 2;
        IntroParts[2] = 3;
        FillParts[1] = 6;
        for (int g = 0; g < 3; ++g)
            for (std::size_t t = 0; t < c.tracks.size(); ++t)
                if (!c.tracks[t].empty()) Put(2, g * 5 + static_cast<int>(t), c.tracks[t]);
        // Each chord group was given the same tracks, so the drum track of group 0 serves as the
        // starting size for the others.
        const EventList before = TrackEvents(StyleData, 2, 0);

        AddIntroCountIn();

        for (int g = 0; g < 3; ++g) {
            const EventList drums = TrackEvents(StyleData, 2, g * 5);
            ASSERT_EQ(drums.size(), before.size() + static_cast<std::size_t>(c.notes));
            std::int32_t seen = 0;
            for (const MidiEvent& e : drums) {
                if (e.Data1 != 42 || e.Status != 0x90) continue;
                EXPECT_EQ(e.Time, seen * 192);
                EXPECT_EQ(e.Data2, seen == 0 ? 70 : 50);
                EXPECT_EQ(NoteLength(e), 0);
                ++seen;
            }
            EXPECT_EQ(seen, c.notes);
        }
        EXPECT_TRUE(LayoutHolds(StyleData));
    }
}

TEST(IntroCountIn, TheDrumTrackStaysInTimeOrderAndOtherPartsStay) {
    ResetStyle(24, 5, 1, {0, 1, 3, 4, 4});
    IntroParts[1] = 1;
    FillParts[1] = 5;
    Put(1, 0, {Event(0, 0xC9, 8), Event(0, 0xB9, 7, 100), Note(800, 36)});
    Put(1, 3, {Note(768, 60)});
    Put(0, 3, {Note(768, 60)});   // a main part: no count-in
    Put(3, 3, {Note(768, 60)});   // beyond the intros and the part behind them

    AddIntroCountIn();

    const EventList drums = TrackEvents(StyleData, 1, 0);
    // Three events and the marker make 4, and the first note of the part at 768 adds four hi-hats.
    ASSERT_EQ(drums.size(), 8u);
    EXPECT_EQ(drums[0].Status, 0xC9) << "the program comes before the hi-hat at 0";
    EXPECT_EQ(drums[1].Status, 0xB9);
    // The loop stops before the last event, so the end marker's time is left out of the order
    // check.
    for (std::size_t i = 1; i + 1 < drums.size(); ++i) EXPECT_LE(drums[i - 1].Time, drums[i].Time);
    EXPECT_EQ(StyleHeaders(0, 0).EventCount, 1);
    EXPECT_EQ(StyleHeaders(3, 0).EventCount, 1);
    EXPECT_TRUE(CheckStyleStructure());
}

}  // namespace
}  // namespace qv
