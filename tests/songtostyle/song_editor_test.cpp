// The song editor's edits and list rules on small songs put straight into the song buffer.
#include <gtest/gtest.h>

#include "model/track_ops.h"
#include "songtostyle/song_editor_model.h"
#include "songtostyle/sts_extract.h"
#include "sts_test_support.h"

namespace qv {
namespace {

using namespace sts_testing;

// A controller status on channel 0; other channels are or'ed in, so `kCc | 9` gives 0xB9.
constexpr std::uint8_t kCc = 0xB0;

// Drums, bass and chords, each with a few controllers, a program change and a bend.
std::vector<SongTrack> ThreeTracks() {
    // The drums use channel 9, so the low status digit is 9 in the program change 0xC9 and the
    // controller 0xB9.
    SongTrack drums{kStsDrums, 9, {Event(0, 0xC9, 10), Note(0, 36, 48, 9), Event(0, kCc | 9, 7, 100), Note(192, 38, 48, 9)}};
    // Controllers 97 and 102 stand just outside the range 98 to 101 that one removal kind covers,
    // so removing too much shows up. Keys 5 and 120 are near enough to the ends of the keyboard
    // for an octave shift to pass them. Nine of the twelve events share time 0, which makes a
    // change in their order visible.
    SongTrack bass{kStsBass, 1,
                   {Event(0, 0xC1, 33), Event(0, kCc | 1, 7, 90), Event(0, kCc | 1, 97, 1), Event(0, kCc | 1, 98, 1),
                    Event(0, kCc | 1, 99, 2), Event(0, kCc | 1, 100, 3), Event(0, kCc | 1, 101, 4), Event(0, kCc | 1, 102, 5),
                    Note(0, 36, 150, 1), Event(10, 0xE1, 0, 64), Note(192, 5, 150, 1), Note(384, 120, 150, 1)}};
    SongTrack chords{kStsChord, 0,
                     {Event(0, kCc, 7, 80), Event(0, kCc, 10, 64), Note(0, 60, 90), Event(5, 0xA0, 60, 10), Event(6, 0xD0, 20),
                      Note(192, 64, 90), Event(200, kCc, 121, 0)}};
    return {drums, bass, chords};
}

// Starts the program state and puts the three tracks into the global song buffer, so the edit
// functions and the editor model work on the same data. Tests that go through a table call SetUp
// again for each case, because the edits change that buffer in place. Results are read back with
// TrackEvents and SongHeaders, not from the model alone.
class SongEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartProgram(33);
        PutSong(ThreeTracks(), 4);
        // The sounds are set by hand after PutSong. The drum sound 10 is not the first of its kit
        // group, which the removal list test relies on.
        SongHeaders(0).Sound = 10;
        SongHeaders(1).Sound = 33;
        SongHeaders(2).Sound = 0;
    }
    static std::vector<std::uint8_t> Statuses(int track) {
        std::vector<std::uint8_t> s;
        for (const MidiEvent& e : TrackEvents(SongData, 0, track)) s.push_back(e.Status);
        return s;
    }
    // Counts the events of one song track that satisfy the test passed in.
    static int Count(int track, const std::function<bool(const MidiEvent&)>& which) {
        int n = 0;
        for (const MidiEvent& e : TrackEvents(SongData, 0, track)) n += which(e) ? 1 : 0;
        return n;
    }
    // The mask drops the channel, so the same check works for the drums on 9, the bass on 1 and
    // the chords on 0.
    static bool Controller(const MidiEvent& e, int number) { return (e.Status & 0xF0) == kCc && e.Data1 == number; }
    SongEditorModel editor_;
};

// Shifts the whole song by a number of ticks and checks both limits: times stop at 0 and at
// kSongEditLatestTime instead of passing them.
TEST_F(SongEditorTest, MovingInTimeKeepsEveryEventInOrderWithinTheSong) {
    // A scratch track beyond 15 moves too; end markers stay where they are.
    EventList scratch{Note(50, 70, 10), Note(400, 72, 10), Event(kEndMarkerTime, kEndMarkerStatus)};
    ASSERT_TRUE(PutSongTrack(scratch, 3, 20));
    struct Case {
        int shift;
        std::vector<std::int32_t> bass;   // times of the bass events afterwards
        std::vector<std::int32_t> scratch;
    };
    // With -384 the bass notes at 192 and 384 both end at 0, while the scratch note at 400 goes to
    // 16 and the one at 50 stops at 0. With 24, the bend at 10 goes to 34 and the last note to
    // 408. The scratch lists hold two times for three events because TrackEvents leaves out the
    // end marker.
    const Case cases[] = {
        {-384, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 16}},
        {24, {24, 24, 24, 24, 24, 24, 24, 24, 24, 34, 216, 408}, {74, 424}},
    };
    for (const Case& c : cases) {
        // Puts back the unshifted song; otherwise the second shift would start from the times left
        // by the first.
        SetUp();
        ASSERT_TRUE(PutSongTrack(scratch, 3, 20));
        const EventList before = TrackEvents(SongData, 0, 1);
        MoveSongInTime(c.shift);
        const EventList after = TrackEvents(SongData, 0, 1);
        // Stops here on a different count, since the loop below indexes both lists together.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].Time, c.bass[i]) << c.shift << " event " << i;
            // Many events share a time after the shift, so times alone would not reveal a swap;
            // status and first data byte do.
            EXPECT_EQ(after[i].Status, before[i].Status) << "order kept, event " << i;
            EXPECT_EQ(after[i].Data1, before[i].Data1) << "order kept, event " << i;
        }
        std::vector<std::int32_t> times;
        for (const MidiEvent& e : TrackEvents(SongData, 0, 20)) times.push_back(e.Time);
        EXPECT_EQ(times, c.scratch) << c.shift;
        // EventCount includes the end marker, so the last event of the track is at FirstEvent +
        // EventCount - 1.
        EXPECT_TRUE(IsEndMarker(SongEvents[static_cast<std::size_t>(SongHeaders(1).FirstEvent + SongHeaders(1).EventCount - 1)]));
    }
    // The latest time holds.
    SetUp();
    // Starts 10 ticks below the limit, so a shift of 384 would pass it by 374. The event is read
    // again at the same buffer position, because a shift changes times and not places.
    SongEvents[static_cast<std::size_t>(SongHeaders(2).FirstEvent)].Time = kSongEditLatestTime - 10;
    MoveSongInTime(384);
    EXPECT_EQ(SongEvents[static_cast<std::size_t>(SongHeaders(2).FirstEvent)].Time, kSongEditLatestTime);
    EXPECT_TRUE(CheckSongStructure());
}

TEST_F(SongEditorTest, RemovingAKindTakesOutExactlyThoseEvents) {
    struct Case {
        const char* name;
        int track;
        // Values below 128 are controller numbers, with 98 standing for the whole range 98 to 101.
        // From 160 up they are the status byte without its channel, such as 192 for 0xC0.
        int kind;
        int removed;
        // Describes the removed events independently of RemoveSongEvents; the expected tracks are
        // built from it.
        std::function<bool(const MidiEvent&)> gone;
    };
    // The counts follow from ThreeTracks: volume occurs once in each track, so 3 in all and 1 for
    // the bass. The bass-only case also tests the channel, because its condition is applied to the
    // events of all three tracks. Kind 98 takes four bass events and leaves 97 and 102. The
    // sustain case shows that finding nothing returns 0 and leaves the tracks alone.
    const Case cases[] = {
        {"Volume, all tracks", kSongEditAllTracks, 7, 3, [](const MidiEvent& e) { return Controller(e, 7); }},
        {"Volume, bass only", 1, 7, 1, [](const MidiEvent& e) { return Controller(e, 7) && (e.Status & 0x0F) == 1; }},
        {"DataEntry", kSongEditAllTracks, 98, 4,
         [](const MidiEvent& e) { return (e.Status & 0xF0) == kCc && e.Data1 >= 98 && e.Data1 <= 101; }},
        {"Prog Change", kSongEditAllTracks, 192, 2, [](const MidiEvent& e) { return (e.Status & 0xF0) == 0xC0; }},
        {"Pitch Bend", kSongEditAllTracks, 224, 1, [](const MidiEvent& e) { return (e.Status & 0xF0) == 0xE0; }},
        {"Poly Pressure", kSongEditAllTracks, 160, 1, [](const MidiEvent& e) { return (e.Status & 0xF0) == 0xA0; }},
        {"Aftertouch", kSongEditAllTracks, 208, 1, [](const MidiEvent& e) { return (e.Status & 0xF0) == 0xD0; }},
        {"All Notes Off", 2, 121, 1, [](const MidiEvent& e) { return Controller(e, 121); }},
        {"Pan", kSongEditAllTracks, 10, 1, [](const MidiEvent& e) { return Controller(e, 10); }},
        {"Sustain, none there", kSongEditAllTracks, 64, 0, [](const MidiEvent&) { return false; }},
    };
    for (const Case& c : cases) {
        SetUp();
        std::array<EventList, 3> before;
        // All three tracks are kept, even when one is edited, so a removal from the wrong track is
        // noticed.
        for (int t = 0; t < 3; ++t) before[static_cast<std::size_t>(t)] = TrackEvents(SongData, 0, t);
        EXPECT_EQ(RemoveSongEvents(c.track, c.kind), c.removed) << c.name;
        for (int t = 0; t < 3; ++t) {
            // What is left is the old track without the removed events, in the old order.
            EventList expected;
            for (const MidiEvent& e : before[static_cast<std::size_t>(t)])
                if (!c.gone(e)) expected.push_back(e);
            const EventList after = TrackEvents(SongData, 0, t);
            ASSERT_EQ(after.size(), expected.size()) << c.name << ", track " << t;
            for (std::size_t i = 0; i < after.size(); ++i)
                EXPECT_TRUE(after[i].Time == expected[i].Time && after[i].Status == expected[i].Status &&
                            after[i].Data1 == expected[i].Data1)
                    << c.name << ", track " << t << " event " << i;
        }
        EXPECT_TRUE(CheckSongStructure()) << c.name;
    }
}

// Copies a track to a new one with its notes moved by 12 semitones, limiting keys to 0 to 127
// instead of folding them back by an octave.
TEST_F(SongEditorTest, AnOctaveCopyIsADuplicateWithItsNotesClampedToTheKeyboard) {
    struct Case {
        int shift;
        std::vector<int> keys;
    };
    // Up an octave, 36, 5 and 120 become 48, 17 and 132, which is held at 127. Down an octave they
    // become 24, -7, which is held at 0, and 108.
    for (const Case& c : {Case{12, {48, 17, 127}}, Case{-12, {24, 0, 108}}}) {
        SetUp();
        const EventList source = TrackEvents(SongData, 0, 1);
        ASSERT_TRUE(OctaveCopySongTrack(1, c.shift));
        // Three tracks were in use, so the copy is the fourth, at index 3.
        EXPECT_EQ(GetNrOfActiveGmTracks(), 4);
        EXPECT_EQ(SongHeaders(3).TrackType, kStsDuplicate);
        EXPECT_EQ(NoteKeys(TrackEvents(SongData, 0, 3)), c.keys) << c.shift;
        EXPECT_EQ(NoteKeys(TrackEvents(SongData, 0, 1)), (std::vector<int>{36, 5, 120})) << "the source stays";
        // Controllers and the bend are copied as they are.
        EXPECT_EQ(Count(3, [](const MidiEvent& e) { return (e.Status & 0xF0) != 0x90; }),
                  Count(1, [](const MidiEvent& e) { return (e.Status & 0xF0) != 0x90; }));
    }
    // No free track: nothing is copied.
    std::vector<SongTrack> sixteen(16, SongTrack{kStsChord, 0, {Note(0, 60, 10)}});
    PutSong(sixteen, 1);
    EXPECT_FALSE(OctaveCopySongTrack(0, 12));
    EXPECT_EQ(GetNrOfActiveGmTracks(), 16);
}

// Walks through the four modes in turn. The members mode, track and value are positions in the
// lists, with -1 for no choice, while the data of an entry is what the edit works with. Execute
// becomes available once the choices are complete and make sense together.
TEST_F(SongEditorTest, TheListsFollowTheModeAndRefuseEditsThatMakeNoSense) {
    editor_.Load();
    editor_.Update(false);
    // Mode 0 is chosen by itself; its one track entry stands for every track.
    EXPECT_EQ(editor_.mode, 0);
    ASSERT_EQ(editor_.tracks.size(), 1u);
    EXPECT_EQ(editor_.tracks[0].data, kSongEditAllTracks);
    EXPECT_EQ(editor_.track, 0);
    EXPECT_EQ(editor_.values.size(), 14u);
    EXPECT_FALSE(editor_.executeEnabled);
    editor_.ChooseValue(0);
    EXPECT_TRUE(editor_.executeEnabled);
    EXPECT_EQ(editor_.values[0].data, -384);

    // Merge: the same track on both sides clears the target.
    editor_.ChooseMode(1);
    // Merging needs one particular source and target, so there is no entry for all tracks here,
    // and no track is chosen in advance.
    ASSERT_EQ(editor_.tracks.size(), 3u);
    EXPECT_EQ(editor_.values.size(), 3u);
    EXPECT_EQ(editor_.track, -1);
    editor_.ChooseTrack(1);
    editor_.ChooseValue(1);
    EXPECT_EQ(editor_.value, -1);
    EXPECT_FALSE(editor_.executeEnabled);
    editor_.ChooseValue(2);
    EXPECT_TRUE(editor_.executeEnabled);

    // Remove: every track and "All Events" together are refused; one of them alone is not.
    editor_.ChooseMode(2);
    // Three song tracks plus the entry for all of them, which comes last, at index 3.
    ASSERT_EQ(editor_.tracks.size(), 4u);
    EXPECT_EQ(editor_.tracks.back().data, kSongEditAllTracks);
    EXPECT_EQ(editor_.values.size(), 18u);
    editor_.ChooseTrack(3);
    editor_.ChooseValue(0);
    EXPECT_EQ(editor_.value, -1);
    EXPECT_FALSE(editor_.executeEnabled);
    editor_.ChooseValue(4);
    EXPECT_TRUE(editor_.executeEnabled);
    editor_.ChooseTrack(0);
    editor_.ChooseValue(0);
    EXPECT_TRUE(editor_.executeEnabled);
    // Listing the tracks for removal shows a drum track by its kit group (10 is in 8's).
    EXPECT_EQ(SongHeaders(0).Sound, 8);

    // Octave copy: offered with a free track, not with sixteen in use.
    editor_.ChooseMode(3);
    EXPECT_EQ(editor_.mode, 3);
    EXPECT_EQ(editor_.values.size(), 2u);
    // The song is replaced behind the model's back, so Update has to run before the lists reflect
    // the sixteen tracks.
    PutSong(std::vector<SongTrack>(16, SongTrack{kStsChord, 0, {Note(0, 60, 10)}}), 1);
    editor_.Update(false);
    // The mode keeps its place in the list with an empty text, so the positions of the modes do
    // not shift.
    EXPECT_TRUE(editor_.modes[3].text.empty());
    EXPECT_EQ(editor_.mode, -1);
    EXPECT_FALSE(editor_.executeEnabled);
    // The empty entry cannot be chosen: the editor falls back to the move.
    editor_.ChooseMode(3);
    EXPECT_EQ(editor_.mode, 0);
    EXPECT_FALSE(editor_.executeEnabled);
    // The answer to the question is yes, yet nothing is applied, because no value is chosen after
    // the fall back to mode 0.
    EXPECT_FALSE(editor_.Execute([] { return true; }).applied);
    EXPECT_EQ(GetNrOfActiveGmTracks(), 16);
}

// Merge and the removal of a whole track ask through the function given to Execute. A refusal must
// leave the song, the change flags and the current choices as they were; an agreement then carries
// out the same choices.
TEST_F(SongEditorTest, AnEditThatIsNotConfirmedChangesNothing) {
    editor_.Load();
    editor_.ChooseMode(1);
    editor_.ChooseTrack(2);
    editor_.ChooseValue(0);
    // Copies the buffer from its start to the end of the last track, end markers included, to
    // compare with after the refusal.
    const EventList events(SongEvents.begin(), SongEvents.begin() + SongHeaders(2).FirstEvent + SongHeaders(2).EventCount);
    const auto tracks = editor_.tracks;
    int asked = 0;
    const auto outcome = editor_.Execute([&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(outcome.applied);
    EXPECT_FALSE(editor_.songChanged);
    EXPECT_FALSE(editor_.tracksChanged);
    EXPECT_EQ(editor_.track, 2);
    EXPECT_EQ(editor_.value, 0);
    EXPECT_EQ(editor_.tracks.size(), tracks.size());
    for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(SongEvents[i].Time, events[i].Time) << i;
    EXPECT_EQ(GetNrOfActiveGmTracks(), 3);

    // Confirmed, the chords go into the drums and the tracks close up.
    const auto done = editor_.Execute([] { return true; });
    EXPECT_TRUE(done.applied && done.resorted);
    EXPECT_FALSE(done.failed);
    EXPECT_TRUE(editor_.songChanged && editor_.tracksChanged);
    EXPECT_EQ(GetNrOfActiveGmTracks(), 2);
    // The notes are interleaved by time: 36 and 60 at 0, then 38 and 64 at 192. At equal times the
    // target's note comes first.
    EXPECT_EQ(NoteKeys(TrackEvents(SongData, 0, 0)), (std::vector<int>{36, 60, 38, 64}));
    EXPECT_EQ(editor_.tracks.size(), 2u) << "the lists show the tracks left";

    // Emptying a whole track asks too, and the tracks close up again.
    editor_.ChooseMode(2);
    editor_.ChooseTrack(1);
    editor_.ChooseValue(0);
    EXPECT_FALSE(editor_.Execute([] { return false; }).applied);
    EXPECT_EQ(GetNrOfActiveGmTracks(), 2);
    EXPECT_TRUE(editor_.Execute([] { return true; }).applied);
    EXPECT_EQ(GetNrOfActiveGmTracks(), 1);
    EXPECT_TRUE(CheckSongStructure());
}

// Edits change the song at once, but the parts cut from it are renewed only in
// UpdateAfterSongEdit, which looks at whether the song was changed.
TEST_F(SongEditorTest, ClosingBringsThePartsUpToDateOnlyAfterAnEdit) {
    ASSERT_TRUE(LoadGmSongImage(SmfImage(KnownChordSong(), "Edit Me"), "/tmp/EDIT.MID"));
    const int main = MainParts[1];
    editor_.Load();
    int stops = 0;
    // A marker value: if the name is still this after the call, the song file was not written
    // again.
    SongPlayFileName = "kept";
    EXPECT_FALSE(editor_.UpdateAfterSongEdit([&] { ++stops; }));
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(SongPlayFileName, "kept") << "the song file is not written again";

    // An octave copy of the bass: once the editor closes, the part holds the duplicate.
    const int bass = 1;
    ASSERT_EQ(SongHeaders(bass).TrackType, kStsBass);
    editor_.ChooseMode(3);
    editor_.ChooseTrack(bass);
    editor_.ChooseValue(0);
    // The octave copy goes through without a function to ask with, unlike the merge and the
    // emptying of a track above, which ask first.
    ASSERT_TRUE(editor_.Execute(nullptr).applied);
    const int copy = GetNrOfActiveGmTracks() - 1;
    EXPECT_EQ(SongHeaders(copy).TrackType, kStsDuplicate);
    EXPECT_TRUE(TrackEvents(ImpData, main, copy).empty()) << "not extracted before the editor closes";
    EXPECT_TRUE(editor_.UpdateAfterSongEdit([&] { ++stops; }));
    // The callback runs once when there is something to update, and not at all in the unedited
    // case above.
    EXPECT_EQ(stops, 1);
    EXPECT_NE(SongPlayFileName, "kept");
    EXPECT_FALSE(TrackEvents(ImpData, main, copy).empty()) << "the copy is cut into the part";
    // The flag is cleared by the update, so the edit no longer counts as waiting.
    EXPECT_FALSE(editor_.songChanged);
}

// Up to one track gives 150. Two and six tracks both give 390, so the distance has an upper limit:
// six lanes of 390 take 2340 of 3000, but nine would need 3510 and get 290 instead, or 296 in the
// small form. Sixteen tracks in a height of 300 come out at 0.
TEST(SongEditorLanes, TheLaneDistanceSharesThePictureAmongTheTracks) {
    struct Case {
        int tracks, height;
        bool small;
        int distance;
    } const cases[] = {
        {0, 3000, false, 150}, {1, 3000, false, 150}, {2, 3000, false, 390}, {6, 3000, false, 390},
        {9, 3000, false, 290}, {9, 3000, true, 296},  {16, 300, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SongEditorLaneDistance(c.tracks, c.height, c.small), c.distance)
            << c.tracks << " tracks, " << c.height;
}

}  // namespace
}  // namespace qv
