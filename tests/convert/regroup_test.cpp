#include "convert/regroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/part_names.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/converter.h"
#include "engine_test_state.h"
#include "frame/frame_state.h"
#include "makers/makers.h"
#include "model/buffers.h"
#include "model/track_ops.h"
#include "work_tracks.h"

namespace qv {
namespace {

using testing::EventsOf;
using testing::KeysOf;
using testing::NoteOn;
using testing::Program;
using testing::ProgramsOf;
using testing::PutEvents;

constexpr int kPart = 0;
constexpr int kScratch = 2;   // the work table holds parts 0 to 2

// A work buffer of parts 0 to 2 (2 being the scratch part) and chord groups of ten.
void SetUpWork(std::vector<std::uint8_t> sourceTypes, std::vector<std::uint8_t> destinationTypes, int chordGroups = 1,
               std::uint8_t destination = 16) {
    testing::ResetEngineState();
    ResetConverterState();
    ImpTrackStride = 10;
    ImpChordGroups = static_cast<std::uint8_t>(chordGroups);
    TmpHeaders.Dim(2, 10 * 3 - 1);
    ClearTmpData();
    // No scratch position has a recorded program yet.
    for (int slot = 0; slot <= TmpHeaders.LastSlot(); ++slot) TmpHeaders(kScratch, slot).Sound = -1;
    SourceTrackTypes.fill(4);
    for (std::size_t i = 0; i < sourceTypes.size(); ++i) SourceTrackTypes[i] = sourceTypes[i];
    TrackTypeDefaults = destinationTypes;
    TracksPerChord = static_cast<std::uint8_t>(destinationTypes.size());
    ImpTracksPerChord = TracksPerChord;
    DestinationModel = destination;
    SourceModel = 6;
}

struct Placement {
    int position;
    std::vector<int> keys;
};

struct RegroupCase {
    const char* what;
    std::vector<std::uint8_t> sourceTypes;
    std::vector<std::uint8_t> destinationTypes;
    std::vector<std::pair<int, EventList>> tracks;   // position, events
    std::vector<Placement> expected;                 // keys per position afterwards
};

TEST(RegroupTmpPartTracks, FitsTheTracksToTheDestinationLayout) {
    const RegroupCase cases[] = {
        {"one drum track into two: the drum track is duplicated",
         {0, 3, 4},
         {0, 1, 3, 4, 4, 4},
         {{0, {NoteOn(0, 36)}}, {1, {Program(0, 33), NoteOn(0, 40)}}, {2, {Program(0, 0), NoteOn(0, 60)}}},
         {{0, {36}}, {1, {36}}, {2, {40}}, {3, {60}}, {4, {}}, {5, {}}}},
        {"percussion before the bass: merged into the drum track",
         {0, 1, 3, 4},
         {0, 3, 4, 4, 4},
         {{0, {NoteOn(0, 36)}}, {1, {NoteOn(10, 42)}}, {2, {Program(0, 33), NoteOn(0, 40)}},
          {3, {Program(0, 0), NoteOn(0, 60)}}},
         {{0, {36, 42}}, {1, {40}}, {2, {60}}, {3, {}}, {4, {}}}},
        {"no split: pitched tracks move down and close up",
         {0, 1, 3, 4, 4, 4, 4},
         {0, 3, 4, 4, 4, 4, 4, 4},
         {{2, {Program(0, 33), NoteOn(0, 40)}},
          {3, {Program(0, 48), NoteOn(0, 60)}},
          {5, {Program(0, 0), NoteOn(0, 62)}},
          {6, {Program(0, 56), NoteOn(0, 64)}}},
         {{1, {40}}, {2, {60}}, {3, {62}}, {4, {64}}, {5, {}}, {6, {}}, {7, {}}}},
        {"no split, empty source bass: the bass position stays free",
         {0, 3, 4, 4},
         {0, 3, 4, 4, 4},
         {{2, {Program(0, 0), NoteOn(0, 60)}}},
         {{1, {}}, {2, {60}}, {3, {}}}},
        {"the bass switches to a piano: the piano segment joins the piano track",
         {0, 3, 4, 4},
         {0, 3, 4, 4, 4},
         {{1, {Program(0, 33), NoteOn(0, 40), NoteOn(192, 43), Program(384, 0), NoteOn(384, 60), NoteOn(576, 64)}},
          {2, {Program(0, 0), NoteOn(0, 72)}}},
         {{1, {40, 43}}, {2, {72, 60, 64}}, {3, {}}}},
        {"48, 0, 48: both segments of program 48 share one track",
         {0, 3, 4, 4},
         {0, 3, 4, 4, 4},
         {{1, {Program(0, 33), NoteOn(0, 40)}},
          {2, {Program(0, 48), NoteOn(0, 60), Program(384, 0), NoteOn(384, 62), Program(768, 48), NoteOn(768, 64)}}},
         {{1, {40}}, {2, {60, 64}}, {3, {62}}, {4, {}}}},
    };
    for (const RegroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork(c.sourceTypes, c.destinationTypes);
        for (const auto& [position, events] : c.tracks) ASSERT_TRUE(PutEvents(TmpData, kPart, position, events));
        EXPECT_TRUE(RegroupTmpPartTracks(kPart));
        EXPECT_TRUE(CheckTmpStructure());
        for (const Placement& p : c.expected) {
            SCOPED_TRACE(p.position);
            EXPECT_EQ(KeysOf(TmpData, kPart, p.position), p.keys);
        }
    }
}

TEST(RegroupTmpPartTracks, TreatsEveryChordGroupAlike) {
    SetUpWork({0, 3, 4}, {0, 1, 3, 4, 4, 4}, 3);
    for (int g = 0; g < 3; ++g) {
        PutEvents(TmpData, kPart, 10 * g, {NoteOn(0, static_cast<std::uint8_t>(36 + g))});
        PutEvents(TmpData, kPart, 10 * g + 1,
                  {Program(0, 33), NoteOn(0, 40), Program(192, 0), NoteOn(192, static_cast<std::uint8_t>(60 + g))});
    }
    EXPECT_TRUE(RegroupTmpPartTracks(kPart));
    EXPECT_TRUE(CheckTmpStructure());
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(KeysOf(TmpData, kPart, 10 * g + 1), (std::vector<int>{36 + g}));
        EXPECT_EQ(KeysOf(TmpData, kPart, 10 * g + 2), (std::vector<int>{40}));
        EXPECT_EQ(KeysOf(TmpData, kPart, 10 * g + 3), (std::vector<int>{60 + g}));
    }
}

TEST(RegroupTmpPartTracks, KawaiEffectsTrackGoesToPositionFourOnce) {
    SetUpWork({0, 3, 4, 4, 4, 4}, {0, 1, 3, 4, 4, 4, 4, 4}, 1, 37);
    PutEvents(TmpData, kPart, 1, {Program(0, 33), NoteOn(0, 40), Program(192, 34), NoteOn(192, 41)});
    PutEvents(TmpData, kPart, 2, {Program(0, 122), NoteOn(0, 80)});
    PutEvents(TmpData, kPart, 3, {Program(0, 0), NoteOn(0, 60)});
    EXPECT_TRUE(RegroupTmpPartTracks(kPart));
    EXPECT_TRUE(CheckTmpStructure());
    EXPECT_EQ(KeysOf(TmpData, kPart, 2), (std::vector<int>{40, 41}));
    EXPECT_EQ(KeysOf(TmpData, kPart, 3), (std::vector<int>{60}));
    EXPECT_EQ(KeysOf(TmpData, kPart, 4), (std::vector<int>{80}));
    for (int p = 5; p < 8; ++p) EXPECT_EQ(KeysOf(TmpData, kPart, p), std::vector<int>{}) << p;
}

// Track 4 is the one track of effects sounds: the tracks of further effects sounds fold into it
// instead of going unplayed, and the fold is told.
TEST(RegroupTmpPartTracks, KawaiFurtherEffectsTracksJoinTheEffectsTrack) {
    SetUpWork({0, 3, 4, 4, 4, 4}, {0, 1, 3, 4, 4, 4, 4, 4}, 1, 37);
    PutEvents(TmpData, kPart, 1, {Program(0, 33), NoteOn(0, 40)});
    PutEvents(TmpData, kPart, 2, {Program(0, 120), NoteOn(0, 80)});
    PutEvents(TmpData, kPart, 3, {Program(0, 0), NoteOn(0, 60)});
    PutEvents(TmpData, kPart, 4, {Program(0, 120), NoteOn(96, 82)});
    PutEvents(TmpData, kPart, 5, {Program(0, 122), NoteOn(192, 84)});
    NotesWithoutTrack.Clear();
    const std::size_t logged = testing::ErrorLogText().size();
    EXPECT_TRUE(RegroupTmpPartTracks(kPart));
    EXPECT_TRUE(CheckTmpStructure());
    EXPECT_EQ(KeysOf(TmpData, kPart, 2), (std::vector<int>{40}));
    EXPECT_EQ(KeysOf(TmpData, kPart, 3), (std::vector<int>{60}));
    EXPECT_EQ(KeysOf(TmpData, kPart, 4), (std::vector<int>{80, 82, 84}));
    for (int p = 5; p < 8; ++p) EXPECT_EQ(KeysOf(TmpData, kPart, p), std::vector<int>{}) << p;
    EXPECT_EQ(NotesWithoutTrack.Count(), 0);
    const std::string log = testing::ErrorLogText().substr(logged);
    EXPECT_NE(log.find("[folded: part 0, chord group 0, position 4 into position 2"), std::string::npos) << log;
    EXPECT_NE(log.find(": two tracks of program 120"), std::string::npos) << log;
    EXPECT_NE(log.find(": the track of program 122"), std::string::npos) << log;
    EXPECT_NE(log.find("[folded: part 0, chord group 0, position 5 into position 2"), std::string::npos) << log;
}

// Into a KN model a track plays one sound for the whole part, also one nothing was folded into:
// a bass that changes from a slap bass to a finger bass plays the finger bass of most of its
// notes; elsewhere each note keeps its sound.
TEST(RegroupTmpPartTracks, AKnTrackThatChangesItsSoundPlaysTheSoundOfMostOfItsNotes) {
    for (const std::uint8_t destination : {std::uint8_t{5}, std::uint8_t{16}}) {
        SCOPED_TRACE(destination);
        SetUpWork({0, 3, 4, 4}, {0, 3, 4, 4}, 1, destination);
        RegisterMakerModules();
        PutEvents(TmpData, kPart, 1,
                  {Program(0, 36), NoteOn(0, 40), Program(96, 33), NoteOn(96, 43), NoteOn(192, 45), NoteOn(288, 47)});
        PutEvents(TmpData, kPart, 2, {Program(0, 0), NoteOn(0, 60)});
        EXPECT_TRUE(RegroupTmpPartTracks(kPart));
        EXPECT_TRUE(CheckTmpStructure());
        EXPECT_EQ(KeysOf(TmpData, kPart, 1), (std::vector<int>{40, 43, 45, 47}));
        EXPECT_EQ(ProgramsOf(TmpData, kPart, 1), destination == 5 ? (std::vector<int>{33, 33}) : (std::vector<int>{36, 33}));
        EXPECT_EQ(ProgramsOf(TmpData, kPart, 2), (std::vector<int>{0}));
    }
}

// The effects track reaches track 4 also where fewer tracks come before it than fill
// tracks 2 and 3 (an intro of an effects sound alone).
TEST(RegroupTmpPartTracks, KawaiEffectsTrackGoesToPositionFourBehindFewTracks) {
    const RegroupCase cases[] = {
        {"the effects track alone",
         {0, 3, 4, 4, 4, 4},
         {0, 1, 3, 4, 4, 4, 4, 4},
         {{4, {Program(0, 120), NoteOn(2, 76)}}},
         {{2, {}}, {3, {}}, {4, {76}}, {5, {}}, {6, {}}, {7, {}}}},
        {"a bass and an effects track",
         {0, 3, 4, 4, 4, 4},
         {0, 1, 3, 4, 4, 4, 4, 4},
         {{1, {Program(0, 33), NoteOn(0, 40)}}, {2, {Program(0, 122), NoteOn(0, 80)}}},
         {{2, {40}}, {3, {}}, {4, {80}}, {5, {}}, {6, {}}, {7, {}}}},
        {"one chord track and no effects",
         {0, 3, 4, 4, 4, 4},
         {0, 1, 3, 4, 4, 4, 4, 4},
         {{2, {Program(0, 0), NoteOn(0, 60)}}},
         {{2, {}}, {3, {60}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}}},
    };
    for (const RegroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork(c.sourceTypes, c.destinationTypes, 1, 38);
        for (const auto& [position, events] : c.tracks) ASSERT_TRUE(PutEvents(TmpData, kPart, position, events));
        EXPECT_TRUE(RegroupTmpPartTracks(kPart));
        EXPECT_TRUE(CheckTmpStructure());
        EXPECT_EQ(NotesWithoutTrack.Count(), 0);
        for (const Placement& p : c.expected) {
            SCOPED_TRACE(p.position);
            EXPECT_EQ(KeysOf(TmpData, kPart, p.position), p.keys);
        }
    }
}

TEST(RegroupTmpPartTracks, LogsWhatFindsNoRoomAndEnds) {
    // Eight pitched tracks of eight unrelated families into two pitched positions.
    SetUpWork({0, 3, 4, 4, 4, 4, 4, 4, 4, 4}, {0, 3, 4});
    const std::uint8_t programs[] = {33, 0, 16, 24, 40, 56, 112, 120};
    for (int t = 1; t < 9; ++t)
        PutEvents(TmpData, kPart, t, {Program(0, programs[t - 1]), NoteOn(0, static_cast<std::uint8_t>(40 + t)),
                                      Program(96, programs[t - 1] + 1), NoteOn(96, 60)});
    NotesWithoutTrack.Clear();
    RegroupTmpPartTracks(kPart);
    EXPECT_TRUE(CheckTmpStructure());
    EXPECT_FALSE(KeysOf(TmpData, kPart, 1).empty());
    EXPECT_FALSE(KeysOf(TmpData, kPart, 2).empty());
    // The line names the part and says what happened; the reference behind it gives the numbers.
    const std::string log = testing::ErrorLogText();
    EXPECT_NE(log.find(TrimBlanks(GetPartName(SourceModel, kPart)) + ": "), std::string::npos) << log;
    EXPECT_NE(log.find("finds no free track in the destination"), std::string::npos) << log;
    EXPECT_NE(log.find("[part 0, chord group 0, "), std::string::npos) << log;
    // What was dropped is counted, note by note, for the conversion to tell: at most the
    // sixteen notes less those the two pitched positions of the destination kept (the fold
    // also lets a partner's note on a held key go).
    int kept = 0;
    for (int t = 1; t < 3; ++t) kept += static_cast<int>(KeysOf(TmpData, kPart, t).size());
    EXPECT_GE(NotesWithoutTrack.Count(), 8);
    EXPECT_LE(NotesWithoutTrack.Count(), 16 - kept);
}

// Nine pitched positions, all taken before the last source track comes: the bass, six
// single-sound tracks and one of two sounds. The last track plays a piano, which finds the
// piano track, and between its piano notes sounds that find no track.
struct CrowdedTrackCase {
    const char* what;
    EventList lastTrack;
    std::vector<int> pianoKeys;                 // the piano position's keys afterwards, sorted
    std::vector<std::string> logged;            // references of the lines on left-out notes
    int leftOut;
};

TEST(RegroupTmpPartTracks, ASoundWithoutATrackLeavesOnlyItsOwnNotesOut) {
    const CrowdedTrackCase cases[] = {
        {"a sound between two piano segments: its note stays out of the piano track",
         {Program(0, 0), NoteOn(0, 60), Program(96, 120), NoteOn(96, 70), Program(192, 0), NoteOn(192, 62)},
         {42, 60, 62},
         {"[part 0, chord group 0, track 9, program 120]"},
         1},
        {"two sounds at the end: each is named with its own notes",
         {Program(0, 0), NoteOn(0, 60), Program(96, 120), NoteOn(96, 70), NoteOn(120, 71), Program(192, 121),
          NoteOn(192, 72)},
         {42, 60},
         {"[part 0, chord group 0, track 9, program 120]", "[part 0, chord group 0, track 9, program 121]"},
         3},
    };
    for (const CrowdedTrackCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork({0, 3, 4, 4, 4, 4, 4, 4, 4, 4}, {0, 3, 4, 4, 4, 4, 4, 4, 4, 4});
        PutEvents(TmpData, kPart, 1, {Program(0, 33), NoteOn(0, 40)});
        const std::uint8_t programs[] = {0, 16, 24, 40, 48, 64};
        for (int t = 2; t < 8; ++t)
            PutEvents(TmpData, kPart, t, {Program(0, programs[t - 2]), NoteOn(0, static_cast<std::uint8_t>(40 + t))});
        PutEvents(TmpData, kPart, 8, {Program(0, 80), NoteOn(0, 50), Program(96, 88), NoteOn(96, 51)});
        PutEvents(TmpData, kPart, 9, c.lastTrack);
        NotesWithoutTrack.Clear();
        const std::size_t logged = testing::ErrorLogText().size();
        EXPECT_TRUE(RegroupTmpPartTracks(kPart));
        EXPECT_TRUE(CheckTmpStructure());
        // The piano track (position 2) plays the piano notes with the piano program only.
        std::vector<int> keys = KeysOf(TmpData, kPart, 2);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.pianoKeys);
        for (const int program : ProgramsOf(TmpData, kPart, 2)) EXPECT_EQ(program, 0);
        const std::string log = testing::ErrorLogText().substr(logged);
        for (const std::string& reference : c.logged) EXPECT_NE(log.find(reference), std::string::npos) << log;
        EXPECT_EQ(NotesWithoutTrack.Count(), c.leftOut);
    }
}

TEST(RegroupTmpPartTracks, ASoundBackAfterTheLastFreePositionRejoinsItsEarlierSegment) {
    // Eight pitched positions in the destination, nine in the work: the bass, six single-sound
    // tracks and, from the last track, a piano that finds the piano track and a noise that
    // takes the last free position. When the noise comes back no position is free, yet it
    // has its own; a sound the track has not played before finds none. The noise comes back
    // before the piano's last segment, or as the track's last segment.
    const EventList lastTrack = {Program(0, 0),     NoteOn(0, 60),   Program(96, 120), NoteOn(96, 70),
                                 Program(192, 0),   NoteOn(192, 62), Program(288, 121), NoteOn(288, 72),
                                 Program(384, 120), NoteOn(384, 71), Program(480, 0),  NoteOn(480, 64)};
    const struct {
        const char* what;
        EventList lastTrack;
    } cases[] = {
        {"the piano plays last", lastTrack},
        {"the noise plays last", EventList(lastTrack.begin(), lastTrack.end() - 2)},
    };
    // Into a Solton style too, whose pattern file keeps one program per step: the noise's
    // position plays the noise alone.
    for (const std::uint8_t destination : {16, 24})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(int{destination});
        SetUpWork({0, 3, 4, 4, 4, 4, 4, 4, 4, 4}, {0, 3, 4, 4, 4, 4, 4, 4}, 1, destination);
        PutEvents(TmpData, kPart, 1, {Program(0, 33), NoteOn(0, 40)});
        const std::uint8_t programs[] = {0, 16, 24, 40, 48, 64, 80};
        for (int t = 2; t < 9; ++t)
            PutEvents(TmpData, kPart, t, {Program(0, programs[t - 2]), NoteOn(0, static_cast<std::uint8_t>(40 + t))});
        PutEvents(TmpData, kPart, 9, c.lastTrack);
        NotesWithoutTrack.Clear();
        const std::size_t logged = testing::ErrorLogText().size();
        RegroupTmpPartTracks(kPart);
        EXPECT_TRUE(CheckTmpStructure());
        const std::string log = testing::ErrorLogText().substr(logged);
        EXPECT_NE(log.find("[part 0, chord group 0, track 9, program 121]"), std::string::npos) << log;
        EXPECT_EQ(NotesWithoutTrack.Count(), 1);
        // Both noise notes play with the noise program, wherever the fold put them.
        int noiseNotes = 0;
        for (int position = 1; position < 8; ++position) {
            std::int32_t program = -1;
            for (const MidiEvent& ev : EventsOf(TmpData, kPart, position)) {
                if ((ev.Status & 0xF0) == 0xC0) program = ev.Data1;
                if ((ev.Status & 0xF0) == 0x90 && (ev.Data1 == 70 || ev.Data1 == 71)) {
                    EXPECT_EQ(program, 120) << "key " << int{ev.Data1} << " at position " << position;
                    ++noiseNotes;
                }
                if ((ev.Status & 0xF0) == 0x90 && ev.Data1 == 72) ADD_FAILURE() << "the note of program 121 plays";
            }
        }
        EXPECT_EQ(noiseNotes, 2);
    }
}

// A track that goes back and forth between two sounds once the destination's tracks are taken
// goes back to the positions its earlier segments took: each sound takes one position, and the
// fold finds room for every instrument of the part. So too into a Solton style, whose pattern
// file keeps one program per step: each position plays its one sound.
TEST(RegroupTmpPartTracks, ASoundThatComesBackTakesNoSecondPosition) {
    for (const std::uint8_t destination : {16, 24}) {
        SCOPED_TRACE(int{destination});
        SetUpWork({0, 3, 4, 4, 4, 4, 4, 4, 4, 4}, {0, 3, 4, 4, 4}, 1, destination);
        PutEvents(TmpData, kPart, 1, {Program(0, 33), NoteOn(0, 40)});
        PutEvents(TmpData, kPart, 2, {Program(0, 0), NoteOn(0, 60)});
        PutEvents(TmpData, kPart, 3, {Program(0, 16), NoteOn(0, 62)});
        PutEvents(TmpData, kPart, 4, {Program(0, 88), NoteOn(0, 64)});
        PutEvents(TmpData, kPart, 5,
                  {Program(0, 25), NoteOn(0, 70), Program(96, 48), NoteOn(96, 72), Program(192, 25), NoteOn(192, 74),
                   Program(288, 48), NoteOn(288, 76)});
        NotesWithoutTrack.Clear();
        EXPECT_TRUE(RegroupTmpPartTracks(kPart));
        EXPECT_TRUE(CheckTmpStructure());
        std::vector<int> keys;
        for (int position = 1; position < 5; ++position) {
            const std::vector<int> track = KeysOf(TmpData, kPart, position);
            keys.insert(keys.end(), track.begin(), track.end());
        }
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (std::vector<int>{40, 60, 62, 64, 70, 72, 74, 76}));
        EXPECT_EQ(NotesWithoutTrack.Count(), 0);
    }
}

TEST(RegroupTmpPartTracks, RefusesTheScratchPartAndMissingBassPositions) {
    SetUpWork({0, 3, 4}, {0, 3, 4});
    EXPECT_FALSE(RegroupTmpPartTracks(kScratch));
    SetUpWork({0, 4, 4}, {0, 3, 4});
    PutEvents(TmpData, kPart, 1, {Program(0, 0), NoteOn(0, 60)});
    EXPECT_FALSE(RegroupTmpPartTracks(kPart));
    EXPECT_EQ(KeysOf(TmpData, kPart, 1), (std::vector<int>{60}));
    EXPECT_NE(testing::ErrorLogText().find("no bass position in the source track types"), std::string::npos);
}

TEST(RegroupTmpPartTracks, RandomPartsEndWithASoundWorkBuffer) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int sourceBass = 1 + static_cast<int>(random() % 2);
        const int destinationBass = 1 + static_cast<int>(random() % 2);
        std::vector<std::uint8_t> sourceTypes(10, 4);
        sourceTypes[0] = 0;
        if (sourceBass == 2) sourceTypes[1] = 1;
        sourceTypes[static_cast<std::size_t>(sourceBass)] = 3;
        std::vector<std::uint8_t> destinationTypes(static_cast<std::size_t>(3 + random() % 6), 4);
        destinationTypes[0] = 0;
        if (destinationBass == 2) destinationTypes[1] = 1;
        destinationTypes[static_cast<std::size_t>(destinationBass)] = 3;
        const std::uint8_t destinations[] = {16, 25, 33, 37};
        SetUpWork(sourceTypes, destinationTypes, 1 + static_cast<int>(random() % 3), destinations[random() % 4]);
        int notes = 0;
        for (int g = 0; g < ImpChordGroups; ++g)
            for (int t = 0; t < 10; ++t) {
                if (random() % 3 == 0) continue;
                EventList events;
                std::int32_t time = 0;
                const int count = static_cast<int>(random() % 12);
                for (int i = 0; i < count; ++i) {
                    time += static_cast<std::int32_t>(random() % 200);
                    if (random() % 3 == 0)
                        events.push_back(Program(time, static_cast<std::uint8_t>(random() % 128)));
                    else
                        events.push_back(NoteOn(time, static_cast<std::uint8_t>(30 + random() % 60),
                                                static_cast<std::int32_t>(1 + random() % 400)));
                }
                notes += static_cast<int>(std::count_if(events.begin(), events.end(), [](const MidiEvent& ev) {
                    return (ev.Status & 0xF0) == 0x90;
                }));
                ASSERT_TRUE(PutEvents(TmpData, kPart, 10 * g + t, events));
            }
        RegroupTmpPartTracks(kPart);
        ASSERT_TRUE(CheckTmpStructure());
        // Notes only leave the pitched positions by the documented merges and drops.
        int kept = 0;
        for (int g = 0; g < ImpChordGroups; ++g)
            for (int t = 0; t < 10; ++t) kept += static_cast<int>(KeysOf(TmpData, kPart, 10 * g + t).size());
        EXPECT_LE(kept, 2 * notes);
    }
}

// ---- Surplus folding on the scratch part, chord group 0, bass at position 1.

struct ScratchTrack {
    int position;
    std::int32_t recorded;
    EventList events;
};

void PutScratch(const std::vector<ScratchTrack>& tracks) {
    for (const ScratchTrack& t : tracks) {
        ASSERT_TRUE(PutEvents(TmpData, kScratch, t.position, t.events));
        TmpHeaders(kScratch, t.position).Sound = t.recorded;
    }
}

std::vector<ScratchTrack> WithBass(std::vector<ScratchTrack> tracks) {
    tracks.push_back({1, 33, {Program(0, 33), NoteOn(0, 40)}});
    return tracks;
}

TEST(FoldSurplusTracks, PicksTheTrackAndItsPartnerByFamily) {
    struct Case {
        const char* what;
        std::vector<ScratchTrack> tracks;
        int dissolved;
        int partner;
    };
    const Case cases[] = {
        {"two strings: one string folds into the other",
         WithBass({{2, 40, {Program(0, 40), NoteOn(0, 60), NoteOn(96, 62), NoteOn(192, 64)}},
                   {3, 41, {Program(0, 41), NoteOn(48, 67)}},
                   {4, 0, {Program(0, 0), NoteOn(0, 72)}}}),
         2, 3},
        {"an organ finds a piano in the second tier",
         WithBass({{2, 16, {Program(0, 16), NoteOn(0, 60)}},
                   {3, 24, {Program(0, 24), NoteOn(0, 64), NoteOn(96, 65)}},
                   {4, 0, {Program(0, 0), NoteOn(0, 72), NoteOn(96, 74)}}}),
         2, 4},
        {"an organ without a piano takes the first track with a program",
         WithBass({{2, 16, {Program(0, 16), NoteOn(0, 60)}},
                   {3, 24, {Program(0, 24), NoteOn(0, 64), NoteOn(96, 65)}},
                   {4, 80, {Program(0, 80), NoteOn(0, 72), NoteOn(96, 74)}}}),
         2, 3},
        // The pair of one family that comes first would be the clean guitar and a steel guitar:
        // the two steel guitars go together instead, and the clean guitar keeps its track.
        {"two tracks of one sound fold together before two sounds of a family",
         WithBass({{2, 27, {Program(0, 27), NoteOn(0, 60)}},
                   {3, 25, {Program(0, 25), NoteOn(0, 64), NoteOn(96, 65)}},
                   {4, 25, {Program(0, 25), NoteOn(48, 72), NoteOn(144, 74)}}}),
         3, 4},
        {"a percussive track finds no second-tier partner outside its family",
         WithBass({{2, 112, {Program(0, 112), NoteOn(0, 60)}},
                   {3, 24, {Program(0, 24), NoteOn(0, 64), NoteOn(96, 65)}},
                   {4, 113, {Program(0, 113), NoteOn(0, 72), NoteOn(96, 74)}}}),
         2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork({0, 3, 4, 4, 4}, {0, 3, 4, 4});
        PutScratch(c.tracks);
        const std::vector<int> dissolvedKeys = KeysOf(TmpData, kScratch, c.dissolved);
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        EXPECT_EQ(surplus, 0);
        EXPECT_EQ(TmpHeaders(kScratch, c.dissolved).EventCount, 1);
        const std::vector<int> merged = KeysOf(TmpData, kScratch, c.partner);
        for (int key : dissolvedKeys) EXPECT_NE(std::find(merged.begin(), merged.end(), key), merged.end()) << key;
    }
}

TEST(FoldSurplusTracks, DropsPartnerNotesOnHeldKeysExceptForBrassLeadsAndOrchestraHits) {
    struct Case {
        std::uint8_t partnerProgram;
        std::vector<int> keys;
    };
    const Case cases[] = {{0, {60, 67}}, {56, {60, 60, 67}}, {80, {60, 60, 67}}, {55, {60, 60, 67}}, {48, {60, 67}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.partnerProgram));
        SetUpWork({0, 3, 4, 4}, {0, 3, 4});
        PutScratch(WithBass({{2, 0, {Program(0, 0), NoteOn(0, 60, 192)}},
                             {3, c.partnerProgram,
                              {Program(0, c.partnerProgram), NoteOn(96, 60, 48), NoteOn(300, 67, 48)}}}));
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        EXPECT_EQ(KeysOf(TmpData, kScratch, 3), c.keys);
    }
}

// Every note a fold leaves out is counted for the conversion's message, and each fold is named in
// the error log with both sounds and that count.
TEST(FoldSurplusTracks, EveryNoteTheFoldLeavesOutIsTold) {
    struct Case {
        const char* what;
        EventList folded;    // position 2, program 0
        EventList partner;   // position 3, program 48
        int left;
        std::uint8_t destination = 16;   // a GEM WK2/3
    };
    const Case cases[] = {
        {"a note on a key the folded track holds", {Program(0, 0), NoteOn(0, 60, 192)},
         {Program(0, 48), NoteOn(96, 60, 48), NoteOn(300, 67, 48)}, 1},
        {"the notes of a partner without any program change", {Program(0, 0), NoteOn(0, 60, 48)},
         {NoteOn(0, 64, 48), NoteOn(48, 65, 48)}, 2},
        {"a note on a key the other sound struck 2 ticks before", {Program(0, 0), NoteOn(2, 60, 48)},
         {Program(0, 48), NoteOn(0, 60, 192)}, 1},
        // The overlap repair ends the earlier note at the later one's start: both sound, into a
        // Korg bank as into a GEM file.
        {"a Korg note on a key the other sound struck 6 ticks before", {Program(0, 0), NoteOn(6, 60, 48)},
         {Program(0, 48), NoteOn(0, 60, 192)}, 0, 11},
        {"a GEM note on a key the other sound struck 6 ticks before", {Program(0, 0), NoteOn(6, 60, 48)},
         {Program(0, 48), NoteOn(0, 60, 192)}, 0},
        {"nothing on one key at once", {Program(0, 0), NoteOn(0, 60, 48)}, {Program(0, 48), NoteOn(96, 60, 48)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork({0, 3, 4, 4}, {0, 3, 4}, 1, c.destination);
        RegisterMakerModules();
        PutScratch(WithBass({{2, 0, c.folded}, {3, 48, c.partner}}));
        NotesFolded.Clear();
        const std::size_t logged = testing::ErrorLogText().size();
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_EQ(NotesFolded.Count(), c.left);
        // Every note of the two tracks plays in the merged track or is told.
        const auto notes = [](const EventList& events) {
            return std::count_if(events.begin(), events.end(), [](const MidiEvent& ev) { return (ev.Status & 0xF0) == 0x90; });
        };
        EXPECT_EQ(KeysOf(TmpData, kScratch, 3).size() + static_cast<std::size_t>(c.left),
                  static_cast<std::size_t>(notes(c.folded) + notes(c.partner)));
        const std::string log = testing::ErrorLogText().substr(logged);
        // A fold that leaves nothing out says only that it folded.
        const std::string said = c.left == 0 ? std::string("the track of program 0 is folded into the track of program 48 [")
                                             : "the track of program 0 is folded into the track of program 48, and " +
                                                   std::to_string(c.left) + " notes";
        EXPECT_NE(log.find(said), std::string::npos) << log;
        EXPECT_NE(log.find("[folded: part 0, chord group 0, position 2 into position 3, notes " + std::to_string(c.left) + "]"),
                  std::string::npos)
            << log;
    }
}

TEST(FoldSurplusTracks, APegasusSecondChannelTakesNoNoteOfTheOtherNotes) {
    // The notes of a Pegasus part's second channel (status 0x91) play in another destination
    // part than the others where a source part feeds two: a key they hold takes no note of the
    // others out, and where both start on one tick the second channel's notes give way. Any
    // other source keeps the fold's rules: the held key takes the partner's note out, and the
    // partner's program and note move behind the dissolved chord. Once the dissolved note has
    // ended, its key is free again for a later second-channel note of the partner.
    struct Case {
        std::uint8_t sourceModel;
        std::vector<int> keys;           // of the merged track
        std::int32_t partnerStart;       // where the partner's note of tick 0 lies
        std::int32_t secondChannelStart; // where the dissolved note of tick 0 lies
    };
    const Case cases[] = {
        {20, {64, 60, 60, 67, 60}, 0, 4}, {21, {64, 60, 60, 67, 60}, 0, 4}, {6, {60, 64, 67, 60}, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("source model " + std::to_string(c.sourceModel));
        SetUpWork({0, 3, 4, 4}, {0, 3, 4});
        SourceModel = c.sourceModel;
        PutScratch(WithBass({{2, 0, {Program(0, 0), testing::Ev(0, 0x91, 60, 100, 192)}},
                             {3, 24,
                              {Program(0, 24), NoteOn(0, 64, 48), NoteOn(96, 60, 48), NoteOn(300, 67, 48),
                               testing::Ev(400, 0x91, 60, 100, 48)}}}));
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        EXPECT_EQ(KeysOf(TmpData, kScratch, 3), c.keys);
        for (const MidiEvent& ev : EventsOf(TmpData, kScratch, 3)) {
            if (ev.Status == 0x90 && ev.Data1 == 64) {
                EXPECT_EQ(ev.Time, c.partnerStart);
            }
            if (ev.Status == 0x91 && ev.Time < 300) {
                EXPECT_EQ(ev.Time, c.secondChannelStart);
            }
        }
    }
}

// The split places a track's notes before its first program change under that program: a
// track whose sound the file head gave, with a program change later on. Folded, those notes
// keep that program, the partner's as well as the dissolved track's.
// The program of a list's first program change, or -1 (what the split records for a track).
int FirstProgramOf(const EventList& events) {
    for (const MidiEvent& ev : events)
        if ((ev.Status & 0xF0) == 0xC0) return ev.Data1;
    return -1;
}

TEST(FoldSurplusTracks, NotesBeforeATracksFirstProgramChangeKeepItsSound) {
    struct Case {
        const char* what;
        EventList dissolved, partner;
        std::vector<std::pair<int, int>> expected;   // program (-1) or key, in the merged track's order
    };
    const Case cases[] = {
        {"the partner's chord before its first program change",
         {Program(0, 48), NoteOn(0, 72, 48), NoteOn(192, 74, 48)},
         {NoteOn(0, 55, 136), NoteOn(0, 60, 136), Program(136, 25), NoteOn(136, 76, 48)},
         {{-1, 48}, {72, 0}, {-1, 25}, {55, 0}, {60, 0}, {76, 0}, {-1, 48}, {74, 0}}},
        {"the dissolved track's note before its first program change",
         {NoteOn(0, 72, 48), Program(100, 48), NoteOn(100, 74, 48)},
         {Program(0, 25), NoteOn(0, 60, 48), NoteOn(300, 62, 48)},
         {{-1, 48}, {72, 0}, {-1, 25}, {60, 0}, {-1, 48}, {74, 0}, {-1, 25}, {62, 0}}},
        {"a dissolved track without any program change plays program 0",
         {NoteOn(0, 72, 48), NoteOn(192, 74, 48)},
         {Program(0, 25), NoteOn(0, 60, 48), NoteOn(96, 62, 48)},
         {{-1, 0}, {72, 0}, {-1, 25}, {60, 0}, {62, 0}, {-1, 0}, {74, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork({0, 3, 4, 4}, {0, 3, 4});
        PutScratch(WithBass({{2, FirstProgramOf(c.dissolved), c.dissolved}, {3, 25, c.partner}}));
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        std::vector<std::pair<int, int>> merged;
        for (const MidiEvent& ev : EventsOf(TmpData, kScratch, 3)) {
            if ((ev.Status & 0xF0) == 0xC0) merged.emplace_back(-1, ev.Data1);
            if ((ev.Status & 0xF0) == 0x90) merged.emplace_back(ev.Data1, 0);
        }
        EXPECT_EQ(merged, c.expected);
    }
}

// Into a KN model a track plays one sound for the whole part: a track two sounds were folded
// into plays the sound of most of its notes, whichever track brought them and whichever sound
// starts it; elsewhere each note keeps its own sound.
TEST(FoldSurplusTracks, AKnTrackOfTwoSoundsPlaysTheSoundOfMostOfItsNotes) {
    struct Case {
        const char* what;
        std::vector<ScratchTrack> tracks;
        int kn;  // the one program of the merged track on a KN model
    };
    const Case cases[] = {
        {"three guitar chords folded into fourteen piano notes",
         WithBass({{2, 0, {Program(0, 0), NoteOn(24, 60), NoteOn(48, 62), NoteOn(72, 64), NoteOn(96, 65), NoteOn(120, 67),
                           NoteOn(144, 69), NoteOn(168, 71), NoteOn(192, 72), NoteOn(216, 74), NoteOn(240, 76),
                           NoteOn(264, 77), NoteOn(288, 79), NoteOn(312, 81), NoteOn(336, 83)}},
                   {3, 27, {Program(0, 27), NoteOn(0, 52), NoteOn(0, 55), NoteOn(0, 59)}}}),
         0},
        {"an organ pad of three notes and a piano of six that starts later",
         WithBass({{2, 0, {Program(0, 0), NoteOn(96, 72), NoteOn(120, 74), NoteOn(144, 76), NoteOn(168, 77),
                           NoteOn(192, 79), NoteOn(216, 81)}},
                   {3, 19, {Program(0, 19), NoteOn(0, 48, 48), NoteOn(0, 52, 48), NoteOn(0, 55, 48)}}}),
         0},
        {"two sounds of as many notes: the one that starts the track",
         WithBass({{2, 0, {Program(0, 0), NoteOn(96, 72), NoteOn(120, 74)}},
                   {3, 27, {Program(0, 27), NoteOn(0, 52), NoteOn(24, 55)}}}),
         27},
        // The piano's chord leaves the guitar's notes on its keys out, but the track plays them:
        // six guitar notes sound in it against the piano's four.
        {"a guitar chord the piano plays in unison, a tick or two apart, counts for the guitar",
         WithBass({{2, 0, {Program(0, 0), NoteOn(0, 60), NoteOn(0, 64), NoteOn(0, 67), NoteOn(288, 72)}},
                   {3, 27, {Program(0, 27), NoteOn(0, 60), NoteOn(1, 64), NoteOn(2, 67), NoteOn(96, 48), NoteOn(144, 50),
                            NoteOn(192, 52)}}}),
         27},
        // A strum's notes up to 4 ticks behind the piano's are its unison: the guitar plays five
        // notes in the track against the piano's four.
        {"a guitar chord struck up to 4 ticks behind the piano's counts for the guitar",
         WithBass({{2, 0, {Program(0, 0), NoteOn(0, 60), NoteOn(0, 64), NoteOn(0, 67), NoteOn(288, 72)}},
                   {3, 27, {Program(0, 27), NoteOn(0, 60), NoteOn(4, 64), NoteOn(4, 67), NoteOn(96, 48), NoteOn(144, 50)}}}),
         27},
        // The muted guitar's notes on the keys the clean guitar holds are left out, far from its
        // strike: the track plays the clean guitar, the sound of the track that was folded.
        {"a held chord of the folded track against a partner that repeats its keys",
         WithBass({{2, 27, {Program(0, 27), NoteOn(0, 60, 384), NoteOn(0, 64, 384), NoteOn(0, 67, 384)}},
                   {3, 28, {Program(0, 28), NoteOn(96, 60), NoteOn(192, 64), NoteOn(288, 67), NoteOn(400, 48),
                            NoteOn(480, 50)}}}),
         27},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t destination : {std::uint8_t{5}, std::uint8_t{1}, std::uint8_t{16}}) {
            SCOPED_TRACE(std::string(c.what) + ", destination " + std::to_string(destination));
            const bool oneSound = destination != 16;
            SetUpWork({0, 3, 4, 4}, {0, 3, 4}, 1, destination);
            RegisterMakerModules();
            PutScratch(c.tracks);
            std::map<int, int> recorded;  // position -> program
            for (const ScratchTrack& t : c.tracks) recorded[t.position] = t.recorded;
            const std::size_t logged = testing::ErrorLogText().size();
            std::map<int, int> before;  // key -> program it played before the fold
            for (const ScratchTrack& t : c.tracks)
                for (const MidiEvent& ev : t.events)
                    if ((ev.Status & 0xF0) == 0x90 && t.position >= 2) before.emplace(ev.Data1, t.recorded);
            std::uint8_t surplus = 1;
            EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
            EXPECT_TRUE(CheckTmpStructure());
            const int merged = TmpHeaders(kScratch, 2).EventCount > 1 ? 2 : 3;
            const EventList events = EventsOf(TmpData, kScratch, merged);
            int program = -1;
            int notes = 0;
            for (const MidiEvent& ev : events) {
                if ((ev.Status & 0xF0) == 0xC0) program = ev.Data1;
                if ((ev.Status & 0xF0) != 0x90) continue;
                ++notes;
                EXPECT_EQ(program, oneSound ? c.kn : before[ev.Data1]) << "key " << int{ev.Data1};
            }
            EXPECT_EQ(notes, static_cast<int>(before.size()));
            if (oneSound) {
                EXPECT_EQ(TmpHeaders(kScratch, merged).Sound, c.kn);
            }
            // The log names the sound the merged track plays as the one folded into: on a KN
            // model the sound of most notes, elsewhere the partner's, which plays on.
            const std::string log = testing::ErrorLogText().substr(logged);
            const std::string into = " is folded into the track of program ";
            const std::size_t at = log.find(into);
            const std::size_t from = log.rfind("the track of program ", at);
            ASSERT_NE(at, std::string::npos) << log;
            ASSERT_NE(from, std::string::npos) << log;
            const int intoProgram = std::stoi(log.substr(at + into.size()));
            const int fromProgram = std::stoi(log.substr(from + std::string("the track of program ").size()));
            const int other = recorded[merged == 2 ? 3 : 2];
            if (oneSound) {
                EXPECT_EQ(intoProgram, c.kn) << log;
                EXPECT_EQ(fromProgram, c.kn == recorded[merged] ? other : recorded[merged]) << log;
            } else {
                EXPECT_EQ(intoProgram, recorded[merged]) << log;
                EXPECT_EQ(fromProgram, other) << log;
            }
        }
    }
}

TEST(FoldSurplusTracks, SwitchesProgramsOncePerChangeAndSpreadsProgramsOnOneTick) {
    SetUpWork({0, 3, 4, 4}, {0, 3, 4});
    PutScratch(WithBass({{2, 48, {Program(0, 48), NoteOn(0, 60), NoteOn(0, 64), NoteOn(0, 67)}},
                         {3, 0, {Program(0, 0), NoteOn(0, 72), NoteOn(96, 74), testing::Control(100, 7, 90)}}}));
    std::uint8_t surplus = 1;
    EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
    EXPECT_TRUE(CheckTmpStructure());
    const EventList merged = EventsOf(TmpData, kScratch, 3);
    EXPECT_EQ(ProgramsOf(TmpData, kScratch, 3), (std::vector<int>{48, 0}));
    EXPECT_EQ(KeysOf(TmpData, kScratch, 3), (std::vector<int>{60, 64, 67, 72, 74}));
    // The partner's program and first note moved 4 ticks behind the chord; its level
    // controller stays with its notes (the copy into the style gives each channel's notes the
    // levels of their own channel).
    int levels = 0;
    for (const MidiEvent& ev : merged) {
        if (ev.Data1 == 72 && (ev.Status & 0xF0) == 0x90) {
            EXPECT_EQ(ev.Time, 4);
        }
        if ((ev.Status & 0xF0) != 0xB0) continue;
        ++levels;
        EXPECT_EQ(ev.Time, 100);
        EXPECT_EQ(ev.Data1, 7);
        EXPECT_EQ(ev.Data2, 90);
    }
    EXPECT_EQ(levels, 1);
}

// Both tracks' level controllers stay in the merged track, each with its own channel, whatever
// the destination: the copy into the style gives each channel's notes the levels of their own
// channel, and a Solton or Ketron pattern plays the ones behind its first step too.
TEST(FoldSurplusTracks, BothTracksKeepTheirLevelControllers) {
    for (const std::uint8_t destination : {std::uint8_t{16}, std::uint8_t{24}, std::uint8_t{27}}) {
        SCOPED_TRACE(static_cast<int>(destination));
        SetUpWork({0, 3, 4, 4}, {0, 3, 4}, 1, destination);
        EventList dissolved = {Program(0, 48), testing::Control(0, 7, 80), NoteOn(0, 60), NoteOn(96, 64)};
        EventList partner = {Program(0, 0), testing::Control(0, 7, 49), testing::Control(0, 11, 90), NoteOn(48, 72), NoteOn(144, 74)};
        for (MidiEvent& ev : partner) ev.Status = static_cast<std::uint8_t>((ev.Status & 0xF0) | 3);
        PutScratch(WithBass({{2, 48, dissolved}, {3, 0, partner}}));
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        std::vector<std::tuple<int, int, int>> levels;   // channel, controller, value
        for (const MidiEvent& ev : EventsOf(TmpData, kScratch, 3))
            if ((ev.Status & 0xF0) == 0xB0) levels.emplace_back(ev.Status & 15, ev.Data1, ev.Data2);
        std::sort(levels.begin(), levels.end());
        EXPECT_EQ(levels, (std::vector<std::tuple<int, int, int>>{{0, 7, 80}, {3, 7, 49}, {3, 11, 90}}));
    }
}

TEST(FoldSurplusTracks, AProgramTheDestinationPlaysWithTheSoundAlreadyPlayingMovesNothing) {
    // A melody note and a chord on tick 0 fold into one track. Where the destination plays
    // the chord's program with another sound, the program change and the chord move 4 ticks
    // on so that the sound can switch. Where the destination's own sound translation gives
    // both programs one sound (a Yamaha device plays bank 64's program 0, the guitar noise
    // a Yamaha style keeps as a sound effect, with the piano of program 0), no switch
    // reaches it: the chord stays on its tick under the one program change.
    struct Case {
        const char* what;
        std::uint8_t destination;
        std::uint8_t program, msb;   // the chord's sound
        std::vector<int> programs;   // the merged track's program changes (the melody's back at tick 96)
        std::int32_t chordTime;
    };
    const Case cases[] = {
        {"a destination without a sound translation", 16, 0, 64, {0, 0, 0}, 4},
        {"a Yamaha destination, one sound", 33, 0, 64, {0}, 0},
        {"a Yamaha destination, two sounds", 33, 48, 0, {0, 48, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork({0, 3, 4, 4}, {0, 3, 4}, 1, c.destination);
        RegisterMakerModules();
        PutScratch(WithBass({{2, 0, {Program(0, 0), NoteOn(0, 72), NoteOn(96, 74)}},
                             {3, c.program,
                              {Program(0, c.program, c.msb), NoteOn(0, 60), NoteOn(0, 64), NoteOn(0, 67)}}}));
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        EXPECT_EQ(ProgramsOf(TmpData, kScratch, 3), c.programs);
        std::vector<std::pair<int, int>> notes;
        for (const MidiEvent& ev : EventsOf(TmpData, kScratch, 3))
            if ((ev.Status & 0xF0) == 0x90) notes.emplace_back(ev.Time, ev.Data1);
        const std::vector<std::pair<int, int>> expected = {
            {0, 72}, {c.chordTime, 60}, {c.chordTime, 64}, {c.chordTime, 67}, {96, 74}};
        EXPECT_EQ(notes, expected);
    }
}

TEST(FoldSurplusTracks, FoldsAsOftenAsTheSurplusAndEndsWhenNothingIsLeft) {
    SetUpWork({0, 3, 4, 4, 4}, {0, 3, 4});
    PutScratch(WithBass({{2, 40, {Program(0, 40), NoteOn(0, 60)}},
                         {3, 41, {Program(0, 41), NoteOn(96, 62)}},
                         {4, 42, {Program(0, 42), NoteOn(192, 64)}}}));
    std::uint8_t surplus = 2;
    EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
    EXPECT_TRUE(CheckTmpStructure());
    EXPECT_EQ(surplus, 0);
    int holding = 0;
    for (int p = 2; p <= 4; ++p)
        if (TmpHeaders(kScratch, p).EventCount > 1) {
            ++holding;
            EXPECT_EQ(KeysOf(TmpData, kScratch, p), (std::vector<int>{60, 62, 64}));
        }
    EXPECT_EQ(holding, 1);

    // More surplus than tracks: the fold stops once nothing can be dissolved.
    SetUpWork({0, 3, 4, 4, 4}, {0, 3, 4});
    PutScratch(WithBass({{2, 40, {Program(0, 40), NoteOn(0, 60)}}}));
    surplus = 5;
    EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
    EXPECT_EQ(surplus, 5);
    EXPECT_EQ(KeysOf(TmpData, kScratch, 2), (std::vector<int>{60}));
}

TEST(FoldSurplusTracks, AThirdProgramOnOneTickMovesHalfwayToTheSecond) {
    // Three strings that all start on tick 0 fold into one track, one fold at a time. The
    // first fold moves the second program change (and its note) 4 ticks on, the next event
    // being far; the second fold finds the third program on tick 0 with the next event 4
    // ticks away and moves it halfway there. At tick 96 nothing follows: the programs stay.
    SetUpWork({0, 3, 4, 4, 4}, {0, 3, 4});
    PutScratch(WithBass({{2, 40, {Program(0, 40), NoteOn(0, 60), NoteOn(96, 61)}},
                         {3, 41, {Program(0, 41), NoteOn(0, 62), NoteOn(96, 63)}},
                         {4, 42, {Program(0, 42), NoteOn(0, 64), NoteOn(96, 65)}}}));
    std::uint8_t surplus = 2;
    EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
    EXPECT_TRUE(CheckTmpStructure());
    int holding = 0;
    for (int p = 2; p <= 4; ++p) {
        if (TmpHeaders(kScratch, p).EventCount <= 1) continue;
        ++holding;
        std::vector<std::pair<int, int>> programs, notes;
        for (const MidiEvent& ev : EventsOf(TmpData, kScratch, p)) {
            if ((ev.Status & 0xF0) == 0xC0) programs.emplace_back(ev.Time, ev.Data1);
            if ((ev.Status & 0xF0) == 0x90) notes.emplace_back(ev.Time, ev.Data1);
        }
        std::vector<int> programTicks, noteTicks;
        for (const auto& [time, value] : programs) programTicks.push_back(time);
        for (const auto& [time, value] : notes) noteTicks.push_back(time);
        EXPECT_EQ(programTicks, (std::vector<int>{0, 2, 4, 96, 96, 96}));
        EXPECT_EQ(noteTicks, (std::vector<int>{0, 2, 4, 96, 96, 96}));
    }
    EXPECT_EQ(holding, 1);
}

// The program each note-on of a track sounds with. A Solton or Ketron pattern file holds one
// program per step of 4 ticks, the last of the step, and it sounds for all the step's notes;
// elsewhere a note sounds with the program change last before it.
std::vector<std::pair<int, int>> SoundedPrograms(const EventList& events, bool steps) {
    std::vector<std::pair<int, int>> programs;   // tick, program
    for (const MidiEvent& ev : events)
        if ((ev.Status & 0xF0) == 0xC0) programs.emplace_back(ev.Time, ev.Data1);
    std::vector<std::pair<int, int>> sounded;    // key, program
    int program = -1;
    for (const MidiEvent& ev : events) {
        if ((ev.Status & 0xF0) == 0xC0) program = ev.Data1;
        if ((ev.Status & 0xF0) != 0x90) continue;
        if (steps) {
            program = -1;
            for (const auto& [tick, p] : programs)
                if (tick / 4 <= ev.Time / 4) program = p;
        }
        sounded.emplace_back(ev.Data1, program);
    }
    return sounded;
}

TEST(FoldSurplusTracks, ASoltonOrKetronTrackGetsOneProgramPerStepOfFourTicks) {
    // Two strings that start together on a chord and on the part's last chord fold into one
    // track; the first plays keys below 62 with program 40, the second keys from 62 up with
    // program 41. The second program change of a chord cannot share a Solton or Ketron step
    // with the first: it moves to the start of the next step (not 4 ticks on), with the notes
    // its string plays in the rest of the step, also on the last chord, which nothing
    // follows. Notes of the first string in the rest of the step stay where they are.
    // Elsewhere the second program change moves 4 ticks on only where the next event is far,
    // and the last chord keeps both programs on its tick.
    struct Case {
        const char* what;
        EventList first, second;
        std::vector<std::pair<int, int>> stepped;    // tick, program: Solton and Ketron
        std::vector<std::pair<int, int>> elsewhere;  // tick, program
    };
    const Case cases[] = {
        {"chords on ticks 0 and 96",
         {Program(0, 40), NoteOn(0, 55), NoteOn(96, 57)},
         {Program(0, 41), NoteOn(0, 64), NoteOn(96, 67)},
         {{0, 40}, {4, 41}, {96, 40}, {100, 41}},
         {{0, 40}, {4, 41}, {96, 40}, {96, 41}}},
        {"the last chord on tick 98",
         {Program(0, 40), NoteOn(0, 55), NoteOn(98, 57)},
         {Program(0, 41), NoteOn(0, 64), NoteOn(98, 67)},
         {{0, 40}, {4, 41}, {98, 40}, {100, 41}},
         {{0, 40}, {4, 41}, {98, 40}, {98, 41}}},
        {"the second string also plays on tick 2",
         {Program(0, 40), NoteOn(0, 55), NoteOn(96, 57)},
         {Program(0, 41), NoteOn(0, 64), NoteOn(2, 69), NoteOn(96, 67)},
         {{0, 40}, {4, 41}, {96, 40}, {100, 41}},
         {{0, 40}, {0, 41}, {96, 40}, {96, 41}}},
        {"the first string also plays on tick 2",
         {Program(0, 40), NoteOn(0, 55), NoteOn(2, 59), NoteOn(96, 57)},
         {Program(0, 41), NoteOn(0, 64), NoteOn(96, 67)},
         {{0, 40}, {4, 41}, {96, 40}, {100, 41}},
         {{0, 40}, {0, 41}, {2, 40}, {96, 41}}},
        {"the first string also plays between the chords",
         {Program(0, 40), NoteOn(0, 55), NoteOn(48, 59), NoteOn(96, 57)},
         {Program(0, 41), NoteOn(0, 64), NoteOn(96, 67)},
         {{0, 40}, {4, 41}, {48, 40}, {100, 41}},
         {{0, 40}, {4, 41}, {48, 40}, {96, 41}}},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t destination : {24, 25, 16}) {
            SCOPED_TRACE(std::string(c.what) + ", destination " + std::to_string(destination));
            const bool steps = destination != 16;
            SetUpWork({0, 3, 4, 4}, {0, 3, 4, 4}, 1, destination);
            RegisterMakerModules();
            PutScratch(WithBass({{2, 40, c.first}, {3, 41, c.second}}));
            std::vector<int> keys;
            for (const EventList& string : {c.first, c.second})
                for (const MidiEvent& ev : string)
                    if ((ev.Status & 0xF0) == 0x90) keys.push_back(ev.Data1);
            std::uint8_t surplus = 1;
            EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
            EXPECT_TRUE(CheckTmpStructure());
            const EventList merged = EventsOf(TmpData, kScratch, 3);
            std::vector<std::pair<int, int>> programs;
            for (const MidiEvent& ev : merged)
                if ((ev.Status & 0xF0) == 0xC0) programs.emplace_back(ev.Time, ev.Data1);
            EXPECT_EQ(programs, steps ? c.stepped : c.elsewhere);
            std::vector<int> heard;
            for (const auto& [key, program] : SoundedPrograms(merged, steps)) {
                EXPECT_EQ(program, key < 62 ? 40 : 41) << "key " << key;
                heard.push_back(key);
            }
            std::sort(keys.begin(), keys.end());
            std::sort(heard.begin(), heard.end());
            EXPECT_EQ(heard, keys);
        }
    }
}

TEST(FoldSurplusTracks, ASoltonProgramKeepsItsStepWhereTheNextStepPlaysAnotherSound) {
    // Two strings fold into one track; the first plays again on tick 4, in the step after the
    // chord. The second program of the chord cannot go to that step without taking the first
    // string's note there or pushing it on in turn: it stays in the chord's step (halfway to
    // the next event, as on any destination), and the notes of the next step keep their tick
    // and their sound. The chord's step then holds both programs, and the pattern plays the
    // first string's note of tick 0 with the second string's program: a step holds one sound.
    SetUpWork({0, 3, 4, 4}, {0, 3, 4, 4}, 1, 24);
    RegisterMakerModules();
    PutScratch(WithBass({{2, 40, {Program(0, 40), NoteOn(0, 55), NoteOn(4, 59), NoteOn(96, 57)}},
                         {3, 41, {Program(0, 41), NoteOn(0, 64), NoteOn(96, 67)}}}));
    std::uint8_t surplus = 1;
    EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
    EXPECT_TRUE(CheckTmpStructure());
    const EventList merged = EventsOf(TmpData, kScratch, 3);
    std::vector<std::pair<int, int>> programs, notes;
    for (const MidiEvent& ev : merged) {
        if ((ev.Status & 0xF0) == 0xC0) programs.emplace_back(ev.Time, ev.Data1);
        if ((ev.Status & 0xF0) == 0x90) notes.emplace_back(ev.Time, ev.Data1);
    }
    EXPECT_EQ(programs, (std::vector<std::pair<int, int>>{{0, 40}, {2, 41}, {4, 40}, {100, 41}}));
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{0, 55}, {2, 64}, {4, 59}, {96, 57}, {100, 67}}));
    for (const auto& [key, program] : SoundedPrograms(merged, true)) {
        if (key == 55) continue;
        EXPECT_EQ(program, key < 62 ? 40 : 41) << "key " << key;
    }
}

TEST(FoldSurplusTracks, ASoltonStepWhoseNextStepRepeatsTheSoundStillTakesTheProgram) {
    // A piano chord and a choir that plays on tick 0 and again on tick 4 fold into one track.
    // The choir's program of tick 0 cannot share the piano's step; the next step's program is
    // the choir's own again, so the program moves there and the repeat goes: the piano keeps
    // its chord, the choir its notes. Elsewhere the choir's program keeps moving halfway.
    struct Case {
        std::uint8_t destination;
        std::vector<std::pair<int, int>> programs;   // tick, program
    };
    const Case cases[] = {
        {24, {{0, 0}, {4, 52}, {96, 0}, {100, 52}}},
        {16, {{0, 0}, {2, 52}, {96, 0}, {98, 52}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.destination});
        SetUpWork({0, 3, 4, 4}, {0, 3, 4, 4}, 1, c.destination);
        RegisterMakerModules();
        PutScratch(WithBass({{2, 0, {Program(0, 0), NoteOn(0, 55), NoteOn(0, 59), NoteOn(96, 55), NoteOn(96, 59)}},
                             {3, 52, {Program(0, 52), NoteOn(0, 84), NoteOn(4, 86), NoteOn(96, 84), NoteOn(100, 86)}}}));
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        std::vector<std::pair<int, int>> programs;
        // The program that sounds for each note: for a Solton style the last of its step.
        std::vector<std::pair<int, int>> notes;
        const std::vector<MidiEvent> events = EventsOf(TmpData, kScratch, 3);
        for (const MidiEvent& ev : events)
            if ((ev.Status & 0xF0) == 0xC0) programs.emplace_back(ev.Time, ev.Data1);
        for (const MidiEvent& ev : events) {
            if ((ev.Status & 0xF0) != 0x90 || ev.Data2 == 0) continue;
            const int step = c.destination == 24 ? 4 : 1;
            int program = -1;
            for (const auto& [tick, p] : programs)
                if (tick / step <= ev.Time / step) program = p;
            EXPECT_EQ(program, ev.Data1 < 70 ? 0 : 52) << "key " << int{ev.Data1} << " at " << ev.Time;
        }
        EXPECT_EQ(programs, c.programs);
    }
}

TEST(FoldSurplusTracks, ASoltonProgramThatMovesTakesItsOwnBendAlong) {
    // One string plays on tick 0; the other bends on tick 2, before its note there. Its program
    // cannot share the first string's step: it moves to tick 4, and its bend goes with it, or
    // the bend would bend the first string's note. Elsewhere nothing moves that far.
    struct Case {
        std::uint8_t destination;
        int bendTick;
        int programTick;
    };
    const Case cases[] = {{24, 4, 4}, {25, 4, 4}, {16, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.destination});
        SetUpWork({0, 3, 4, 4}, {0, 3, 4, 4}, 1, c.destination);
        RegisterMakerModules();
        MidiEvent bend{};
        bend.Time = 2;
        bend.Status = 0xE0;
        bend.Data2 = 0x50;
        PutScratch(WithBass({{2, 40, {Program(0, 40), bend, NoteOn(2, 55), NoteOn(96, 57)}},
                             {3, 41, {Program(0, 41), NoteOn(0, 64), NoteOn(96, 67)}}}));
        std::uint8_t surplus = 1;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        int bends = 0;
        int program = -1;
        for (const MidiEvent& ev : EventsOf(TmpData, kScratch, 3)) {
            if ((ev.Status & 0xF0) == 0xC0 && ev.Data1 == 40 && program < 0) program = ev.Time;
            if ((ev.Status & 0xF0) != 0xE0) continue;
            ++bends;
            EXPECT_EQ(ev.Time, c.bendTick);
        }
        EXPECT_EQ(bends, 1);
        EXPECT_EQ(program, c.programTick);
    }
}

TEST(FoldSurplusTracks, StopsOnceTheLastKeptPositionIsDissolved) {
    // Three pitched tracks of three families above the bass, surplus 2; the position with
    // the fewest events goes first. Once that is position TracksPerChord (one lower for a
    // Ketron destination) the fold stops, and the surplus left is the copy back's.
    struct Case {
        const char* what;
        std::uint8_t destination;
        int fewest;   // the position dissolved first
        std::uint8_t surplusLeft;
    };
    const Case cases[] = {
        {"the last kept position", 16, 3, 1},
        {"a Ketron destination keeps one position less", 25, 2, 1},
        {"another position: the passes go on", 16, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpWork({0, 3, 4, 4, 4}, {0, 3, 4}, 1, c.destination);
        const auto notes = [&](int position, std::uint8_t program) {
            EventList events = {Program(0, program), NoteOn(0, 60 + position)};
            if (position != c.fewest) events.push_back(NoteOn(96, 70 + position));
            if (position != c.fewest) events.push_back(NoteOn(192, 80 + position));
            return events;
        };
        PutScratch(WithBass({{2, 0, notes(2, 0)}, {3, 40, notes(3, 40)}, {4, 80, notes(4, 80)}}));
        std::uint8_t surplus = 2;
        EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
        EXPECT_TRUE(CheckTmpStructure());
        EXPECT_EQ(surplus, c.surplusLeft);
        EXPECT_EQ(TmpHeaders(kScratch, c.fewest).EventCount, 1) << "dissolved first";
    }
}

TEST(FoldSurplusTracks, TwoTracksOfOneSoundAtTheLastKeptPositionLetThePassesGoOn) {
    // One pitched track besides the bass: a piano and two string tracks of one sound, surplus 2.
    // The strings fold together first, dissolving position TracksPerChord; that removes no
    // instrument, so the passes go on and the piano folds into the strings.
    SetUpWork({0, 3, 4, 4, 4}, {0, 3, 4}, 1, 16);
    PutScratch(WithBass({{2, 0, {Program(0, 0), NoteOn(0, 72), NoteOn(96, 74)}},
                         {3, 48, {Program(0, 48), NoteOn(0, 60), NoteOn(192, 62)}},
                         {4, 48, {Program(0, 48), NoteOn(48, 64), NoteOn(240, 65)}}}));
    std::uint8_t surplus = 2;
    EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
    EXPECT_TRUE(CheckTmpStructure());
    EXPECT_EQ(surplus, 0);
    std::vector<int> holding;
    for (int p = 2; p <= 4; ++p)
        if (TmpHeaders(kScratch, p).EventCount > 1) holding.push_back(p);
    ASSERT_EQ(holding.size(), 1u);
    std::vector<int> keys = KeysOf(TmpData, kScratch, holding.front());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{60, 62, 64, 65, 72, 74}));
}

TEST(FoldSurplusTracks, AKnNoteTwoFoldsLeftOutCountsOnceForItsSound) {
    // Two guitar tracks double a chord; a piano plays the chord too, and two notes after it. The
    // guitars fold together (the partner's chord is left out), then the piano, now the track of
    // fewest events, folds into the guitar track (the guitars' chord is left out a second time).
    // The piano's chord sounds there, in unison with the left-out guitar chord: the guitar counts
    // three notes, once, against the piano's five, and the track plays the piano.
    SetUpWork({0, 3, 4, 4, 4}, {0, 3, 4}, 1, 5);
    RegisterMakerModules();
    const EventList guitar = {Program(0, 27),        testing::Control(0, 7, 100), testing::Control(0, 10, 64),
                              testing::Control(0, 11, 127), NoteOn(0, 60),        NoteOn(0, 64),
                              NoteOn(0, 67)};
    PutScratch(WithBass({{2, 27, guitar},
                         {3, 27, guitar},
                         {4, 0, {Program(0, 0), NoteOn(0, 60), NoteOn(0, 64), NoteOn(0, 67), NoteOn(96, 72), NoteOn(120, 74)}}}));
    NotesFolded.Clear();
    std::uint8_t surplus = 2;
    EXPECT_TRUE(FoldSurplusTracks(kScratch, 0, 1, surplus, kPart));
    EXPECT_TRUE(CheckTmpStructure());
    EXPECT_EQ(surplus, 0);
    EXPECT_EQ(NotesFolded.Count(), 6);
    EXPECT_EQ(TmpHeaders(kScratch, 4).EventCount, 1) << "the piano is folded";
    EXPECT_EQ(KeysOf(TmpData, kScratch, 3), (std::vector<int>{60, 64, 67, 72, 74}));
    EXPECT_EQ(ProgramsOf(TmpData, kScratch, 3), (std::vector<int>{0}));
    EXPECT_EQ(TmpHeaders(kScratch, 3).Sound, 0);
}

TEST(FoldSurplusTracks, PartnerFamiliesOfTheSecondTier) {
    struct Case {
        int dissolved;
        std::vector<int> partners;
    };
    const Case cases[] = {{0, {0, 3}},  {2, {0}},      {4, {0, 3, 4}},   {7, {0, 6, 8}}, {8, {0, 5, 6}},
                          {9, {0, 6}},  {11, {0, 8}},  {13, {0, 3, 13}}, {14, {14}},     {15, {15}},
                          {16, {}},     {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dissolved);
        for (int family = 0; family <= 16; ++family)
            EXPECT_EQ(IsFoldPartnerFamily(c.dissolved, family),
                      std::find(c.partners.begin(), c.partners.end(), family) != c.partners.end())
                << family;
    }
}

}  // namespace
}  // namespace qv
