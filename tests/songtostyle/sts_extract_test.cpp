// Cutting a part out of the song and transposing it to C, on songs built in code.
#include <gtest/gtest.h>

#include "model/memory_manager.h"
#include "model/note_range.h"
#include "songtostyle/sts_extract.h"
#include "songtostyle/sts_parts.h"
#include "sts_test_support.h"

namespace qv {
namespace {

using namespace sts_testing;

// One bar in ticks, four beats of 192; a part of one bar has this as its LengthTicks.
constexpr std::int32_t kBar = 768;
// Start bars count from 0, so the value 2 means bar 3, and the part begins at tick 1536.
constexpr std::int32_t kPartStart = 2 * kBar;   // part 0 starts at bar 3

// Each test puts a song in with Prepare, changes single settings of part 0 or its tracks, runs
// ExtractPart(0) and reads the result from ImpData and ImpHeaders. SetUp starts the program state
// alone, so a test must call Prepare before extracting. Settings made after Prepare still count,
// since they are used when the part is cut.
class Extraction : public ::testing::Test {
protected:
    void SetUp() override { StartProgram(33); }

    // Puts the song, gives part 0 its place and opens every key window; the part is a
    // playback part (no transposition) unless neutral.
    void Prepare(const std::vector<SongTrack>& tracks, bool neutral = false, std::int16_t startBar = 2) {
        PutSong(tracks, 8);
        InitStsParts();
        SetPartWord(0, kStsStartBar, startBar);
        SetPartByte(0, kStsLengthBars, 1);
        // Type 0 is a neutral part, whose chords are moved to C; type 1 keeps the keys as played.
        SetPartByte(0, kStsPartType, neutral ? 0 : 1);
        // With the window open from 0 to 127 no note is folded, so the expected keys show the
        // transposition alone.
        for (int t = 0; t < 16; ++t) {
            SetTrackByte(0, t, kStsTrackKeyLow, 0);
            SetTrackByte(0, t, kStsTrackKeyHigh, 127);
            SetTrackWord(0, t, kStsTrackRootOnOne, 0);
        }
        // Makes room for sixteen tracks in every destination part before the buffer is cleared.
        ImpHeaders.Dim(DestinationPartCount, 16);
        ClearImpData();
        MakeTransposeMap(true);
    }
    static EventList Part(int track) { return TrackEvents(ImpData, 0, track); }
    // Compares the upper half of the status, so 9 finds notes, 11 controllers and 12 program
    // changes on any channel. The first match is returned as a pointer into the list passed in, or
    // null; callers keep the list in a local variable so that the pointer stays valid.
    static const MidiEvent* Find(const EventList& events, std::uint8_t type, std::uint8_t d1) {
        for (const MidiEvent& e : events)
            if ((e.Status >> 4) == type && e.Data1 == d1) return &e;
        return nullptr;
    }
};

// What was set before the part begins must still hold inside it, so the last program, volume and
// pan are written at time 0, ahead of the part's own events.
TEST_F(Extraction, CutsTheWindowAndCarriesTheStartState) {
    Prepare({{kStsChord, 0,
              {Event(0, 0xC0, 5, 8, 0), Event(10, 0xB0, 7, 90), Event(kPartStart - 96, 0xB0, 10, 20),
               Note(kPartStart, 60, 96), Event(kPartStart + 64, 0xB0, 7, 70), Note(kPartStart + kBar, 62, 96)}},
             {kStsChord, 1, {Event(kPartStart + 10, 0xB1, 7, 80)}}});
    ExtractPart(0);
    const EventList part = Part(0);
    const MidiEvent* note = Find(part, 9, 60);
    ASSERT_NE(note, nullptr);
    // Times in a part are one higher than the distance from its start, which keeps time 0 for the
    // carried state; the volume 64 ticks in therefore lands at 65.
    EXPECT_EQ(note->Time, 1) << "a note at the part's start lands at time 1";
    EXPECT_EQ(Find(part, 9, 62), nullptr) << "the next bar is outside the part";
    const MidiEvent* program = Find(part, 12, 5);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Time, 0);
    EXPECT_EQ(program->Data2, 8);
    const MidiEvent* pan = Find(part, 11, 10);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->Time, 0);
    EXPECT_EQ(pan->Data2, 20);
    int volumes = 0;
    for (const MidiEvent& e : part)
        if ((e.Status >> 4) == 11 && e.Data1 == 7) {
            ++volumes;
            EXPECT_TRUE((e.Time == 0 && e.Data2 == 90) || (e.Time == 65 && e.Data2 == 70)) << e.Time;
        }
    EXPECT_EQ(volumes, 2);
    // The part closes with modulation 0 and the pitch bend centred, 4 ticks before its end.
    const MidiEvent* modulation = Find(part, 11, 1);
    ASSERT_NE(modulation, nullptr);
    EXPECT_EQ(modulation->Time, kBar - 4);
    // The header takes the volume in force at the start, not the 70 that follows inside the part.
    EXPECT_EQ(ImpHeaders(0, 0).Volume, 90);
    // Program 5 and the 8 in the second data byte are packed into one number: 5 + 128 * 8 = 1029.
    EXPECT_EQ(ImpHeaders(0, 0).Sound, 5 + 128 * 8);
    EXPECT_EQ(ImpHeaders(0, 0).LengthTicks, kBar);
    // A window with controllers only is empty.
    EXPECT_EQ(ImpHeaders(0, 1).EventCount, 1);
}

TEST_F(Extraction, TakesHeldNotesAndQuantises) {
    struct Case {
        const char* what;
        std::int32_t time, length;
        std::int16_t quantise;
        bool earlier;
        std::int16_t startBar;
        int expectedTime;   // -1: dropped
        int expectedLength;
    };
    // A note starting 96 ticks early with length 200 reaches past the start; it is moved to time 1
    // and shortened to 105. With length 140 too little is left and it is dropped. On a grid of 48,
    // tick 71 goes down to 48 and tick 72, exactly halfway, goes up to 96, which are 49 and 97 in
    // part time. The length stays 50. A quantise value of -1 leaves times alone.
    const Case cases[] = {
        {"held note reaching 105 ticks in", kPartStart - 96, 200, -1, true, 2, 1, 105},
        {"held note reaching only 45 ticks in", kPartStart - 96, 140, -1, true, 2, -1, 0},
        {"held note without the flag", kPartStart - 96, 200, -1, false, 2, -1, 0},
        {"quantised down", 71, 50, 48, false, 0, 49, 50},
        {"quantised up", 72, 50, 48, false, 0, 97, 50},
    };
    for (const Case& c : cases) {
        Prepare({{kStsChord, 0, {Note(c.time, 60, c.length)}}}, false, c.startBar);
        // These settings come after Prepare, because it initialises the parts anew for every case.
        SetTrackWord(0, 0, kStsTrackQuantize, c.quantise);
        SetTrackWord(0, 0, kStsTrackEarlierNotes, c.earlier ? kTrue : kFalse);
        ExtractPart(0);
        const EventList part = Part(0);
        const MidiEvent* note = Find(part, 9, 60);
        if (c.expectedTime < 0) {
            EXPECT_EQ(note, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(note, nullptr) << c.what;
        EXPECT_EQ(note->Time, c.expectedTime) << c.what;
        EXPECT_EQ(NoteLength(*note), c.expectedLength) << c.what;
    }
}

TEST_F(Extraction, NeutralPartsMoveEachChordToC) {
    struct Case {
        const char* what;
        std::vector<int> triad;
        std::uint8_t harmLevel;
        std::vector<int> keys;
    };
    // The nearer way to C is taken: G goes up 5 rather than down 7, and F down 5 rather than up 7.
    // A minor goes up 3 to 60, 63, 67; with level 0 the 63 stays, and with level 4 it is corrected
    // to the 64 of C major.
    const Case cases[] = {
        {"A minor up 3", {57, 60, 64}, 0, {60, 63, 67}},
        {"A minor up 3, corrected onto C E G", {57, 60, 64}, 4, {60, 64, 67}},
        {"G major up 5", {55, 59, 62}, 4, {60, 64, 67}},
        {"F major down 5", {53, 57, 60}, 4, {48, 52, 55}},
    };
    for (const Case& c : cases) {
        EventList notes;
        for (int k : c.triad) notes.push_back(Note(kPartStart, static_cast<std::uint8_t>(k), 90));
        Prepare({{kStsChord, 0, notes}}, true);
        SetTrackByte(0, 0, kStsTrackHarmLevel, c.harmLevel);
        ExtractPart(0);
        EXPECT_EQ(NoteKeys(Part(0)), c.keys) << c.what;
    }
}

// Notes that come before any recognised chord borrow the shift of the next one. G major moves up
// 5, so the cluster 60, 61, 62 becomes 65, 66, 67.
TEST_F(Extraction, TheFirstNoteTakesTheNextChordAndDrumsStay) {
    // A cluster without chord, then G major one step later; drums over it.
    Prepare({{kStsDrums, 9, {Note(kPartStart, 36, 48, 9)}},
             {kStsChord, 0,
              {Note(kPartStart, 60, 90), Note(kPartStart, 61, 90), Note(kPartStart, 62, 90), Note(kPartStart + 96, 55, 90),
               Note(kPartStart + 96, 59, 90), Note(kPartStart + 96, 62, 90)}}},
            true);
    // Level 0 turns the correction onto chord notes off, so the cluster shows the plain shift.
    SetTrackByte(0, 1, kStsTrackHarmLevel, 0);
    // One octave up takes the drum key 36 to 48; the shift of 5 is not added to it.
    SetTrackWord(0, 0, kStsTrackOctave, 1);
    ExtractPart(0);
    EXPECT_EQ(NoteKeys(Part(1)), (std::vector<int>{65, 66, 67, 60, 64, 67}));
    EXPECT_EQ(NoteKeys(Part(0)), std::vector<int>{48}) << "drums move only by their octave";
}

TEST_F(Extraction, FadesScaleTheVelocities) {
    struct Case {
        bool fadeIn;
        std::int32_t at;   // time in the part
        int velocity;
    };
    // The velocity 100 is scaled by the place in the 768 ticks of the part: at 192, a quarter of
    // the way, fading in gives 25 and fading out 75. Both give 50 halfway.
    const Case cases[] = {{false, 384, 50}, {true, 384, 50}, {true, 192, 25}, {false, 192, 75}};
    for (const Case& c : cases) {
        // One tick is taken off because part times are one higher than the distance from the
        // start, so the note lands exactly at the time in the table.
        Prepare({{kStsDrums, 9, {Note(kPartStart + c.at - 1, 36, 10, 9, 100)}}});
        SetPartWord(0, c.fadeIn ? kStsFadeIn : kStsFadeOut, kTrue);
        ExtractPart(0);
        const EventList part = Part(0);
        const MidiEvent* note = Find(part, 9, 36);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Time, c.at);
        EXPECT_EQ(note->Data2, c.velocity) << (c.fadeIn ? "in " : "out ") << c.at;
    }
    // A part of no length fades nothing and divides by nothing.
    Prepare({{kStsDrums, 9, {Note(kPartStart, 36, 10, 9, 100)}}});
    // With a length of 0 bars the fade has no length to divide by; the part must come out holding
    // just its end marker.
    SetPartByte(0, kStsLengthBars, 0);
    SetPartWord(0, kStsFadeIn, kTrue);
    ExtractPart(0);
    EXPECT_EQ(ImpHeaders(0, 0).EventCount, 1);
}

TEST_F(Extraction, KeyWindowsAlwaysHoldTheFoldedNote) {
    struct Case {
        std::uint8_t low, high, note;
    };
    // The windows include ones that are too narrow, reversed, at either end of the keyboard and
    // above 127. A single key at 127 has no room above it, so its window has to grow downwards.
    const Case cases[] = {{50, 52, 70}, {60, 40, 20}, {127, 127, 3}, {0, 0, 127}, {31, 48, 100}, {200, 255, 64}};
    for (const Case& c : cases) {
        const auto [low, high] = StsKeyWindow(c.low, c.high);
        EXPECT_LE(low, high);
        // A difference of 11 means twelve keys, so every note has an octave equivalent inside the
        // window and folding can succeed.
        EXPECT_GE(high - low, 11);
        EXPECT_LE(high, 127);
        // Folding changes the note in place, so it works on a copy of the table value.
        std::uint8_t note = c.note;
        FoldNoteIntoRange(low, high, note);
        EXPECT_GE(note, low) << int(c.low) << "-" << int(c.high);
        EXPECT_LE(note, high) << int(c.low) << "-" << int(c.high);
    }
}

TEST_F(Extraction, UpdateBeforeASongChangesNothing) {
    Prepare({{kStsChord, 0, {Note(kPartStart, 60, 96)}}});
    // The song buffer does hold a note that would fall into the part, so the cleared flag is what
    // keeps UpdatePart from cutting it.
    StsSongLoaded = false;
    const std::int32_t before = ImpHeaders(0, 0).EventCount;
    UpdatePart(0, true);
    EXPECT_EQ(ImpHeaders(0, 0).EventCount, before);
}

TEST_F(Extraction, StyleTracksLandInTheDestinationsSlots) {
    struct Case {
        std::uint8_t model;
        int styleTrack, slot;
    };
    // The slot depends on the destination model and is not one fixed offset: for model 37, style
    // track 2 goes to slot 3 but style track 3 to slot 5.
    const Case cases[] = {{33, 0, 1}, {33, 2, 3}, {37, 3, 5}, {37, 2, 3}, {38, 8, 10}, {6, 2, 2}, {1, 0, 0}, {13, 4, 5}};
    for (const Case& c : cases) EXPECT_EQ(StsTargetSlot(c.model, c.styleTrack), c.slot) << int(c.model) << "/" << c.styleTrack;

    // Yamaha: the drum track fills work slots 0 and 1; a style track without a song track is empty.
    Prepare({{kStsDrums, 9, {Note(kPartStart, 36, 48, 9)}}, {kStsChord, 0, {Note(kPartStart, 60, 48)}}});
    ExtractPart(0);
    // The second index is the style track and the value the song track that feeds it, with -1 for
    // none. Song track 1 feeds style track 2, which has slot 3 on model 33, so its key 60 is
    // expected there.
    StsTrackSlots[0][0] = 0;
    StsTrackSlots[0][2] = 1;
    StsTrackSlots[0][3] = -1;
    TmpHeaders.Dim(DestinationPartCount, 30);
    ClearTmpData();
    // Style track 3 has no song track, yet the call still succeeds and leaves slot 4 with its end
    // marker alone.
    for (std::uint8_t t = 0; t < 4; ++t) ASSERT_TRUE(MoveStsTrackToTemp(0, t));
    EXPECT_EQ(NoteKeys(TrackEvents(TmpData, 0, 0)), std::vector<int>{36});
    EXPECT_EQ(NoteKeys(TrackEvents(TmpData, 0, 1)), std::vector<int>{36});
    EXPECT_EQ(NoteKeys(TrackEvents(TmpData, 0, 3)), std::vector<int>{60});
    EXPECT_EQ(TmpHeaders(0, 4).EventCount, 1);
    EXPECT_FALSE(MoveStsTrackToTemp(0, 9)) << "no tenth style track";
}

}  // namespace
}  // namespace qv
