// The event pass over destination style tracks and song tracks.
#include "midifile/track_render.h"

#include <algorithm>
#include <array>

#include "track_render_test_support.h"

namespace qv {
namespace {

using namespace testing_render;

// Runs the tests on a 12-part, 23-slot style buffer for destination model 33. Slot t plays on
// channel 10 + (t & 3), so slot 1 renders on 11 and slot 2 on 12. That keeps clear of channels 8
// and 9, which an export of this model exchanges.
class TrackRenderPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRender();
        DestinationModel = 33;
        TracksPerChord = 8;
        StyleHeaders.Dim(12, 23);
        ClearStyleData();
        CasmTable.assign(12, std::vector<CasmRecord>(16));
        for (auto& part : CasmTable)
            for (std::size_t t = 0; t < part.size(); ++t) part[t].DestChannel = static_cast<std::uint8_t>(10 + (t & 3));
    }
};

TEST_F(TrackRenderPassTest, NotesGetTheirNoteOffsWithinThePart) {
    // 48 bars of 768 ticks make 36864. The last note would end at 36000 + 2000 = 38000 and is cut
    // to 36864, while the two others end inside the part at 20000 and 196. The note-offs have to
    // be merged among the later note-ons by time.
    PutStyleTrackBars(0, 1, {NoteOn(0, 0x90, 60, 20000), NoteOn(100, 0x90, 62, 96), NoteOn(36000, 0x90, 64, 2000)}, 48);
    PutStyleTrackBars(0, 2, {NoteOn(0, 0x90, 60, 20000)}, 4);
    Rendered r = Render({.track = 1, .kind = 0});
    EXPECT_EQ(r.result, 36864) << "a part beyond 32767 ticks";
    const std::uint8_t on = static_cast<std::uint8_t>(0x90 + r.channel);
    const std::uint8_t off = static_cast<std::uint8_t>(0x80 + r.channel);
    std::vector<Ev4> expected = {{0, on, 60, 100},      {100, on, 62, 100},    {196, off, 62, 100},
                                 {20000, off, 60, 100}, {36000, on, 64, 100}, {36864, off, 64, 100}};
    EXPECT_EQ(Notes(r.events), expected);

    // Four bars end at 3072, so the same 20000-tick note is now cut there.
    r = Render({.track = 2, .kind = 0});
    expected = {{0, 0x90 + r.channel, 60, 100}, {3072, 0x80 + r.channel, 60, 100}};
    EXPECT_EQ(Notes(r.events), expected);
}

// Walks the list in order: every note-off must end a note that is sounding.
void ExpectEachNoteOffAfterItsNoteOn(const EventList& events) {
    // Counts per key instead of holding a flag, because a key may be struck again while it sounds
    // and then needs one note-off for each note-on.
    std::array<int, 128> sounding{};
    for (const Ev4& e : Notes(events)) {
        const auto [time, status, key, velocity] = e;
        if ((status & 0xF0) == 0x90) {
            ++sounding[static_cast<std::size_t>(key)];
        } else {
            // The walk follows list order, not time, so a note-off placed ahead of its note-on on
            // the same tick fails here too. The check does not stop the walk, and the count then
            // drops below zero.
            EXPECT_GT(sounding[static_cast<std::size_t>(key)], 0) << "note-off of " << key << " at " << time;
            --sounding[static_cast<std::size_t>(key)];
        }
    }
    // A count left above zero is a note that never ends.
    for (int key = 0; key < 128; ++key) EXPECT_EQ(sounding[static_cast<std::size_t>(key)], 0) << key;
}

TEST_F(TrackRenderPassTest, NoNoteOffComesBeforeItsNoteOn) {
    // A part of one bar (768 ticks) with notes of no length, of a negative length, and
    // notes that reach, start at or start past the part's end.
    PutStyleTrackBars(0, 1,
                      {NoteOn(0, 0x90, 60, 0), NoteOn(0, 0x90, 60, 96), Ev(100, 0xB0, 64, 127),
                       NoteOn(100, 0x90, 62, -5), NoteOn(767, 0x90, 64, 50), NoteOn(768, 0x90, 65, 10),
                       NoteOn(900, 0x90, 67, 10)},
                      1);
    // A length of 0 or -5 puts the note-off on the note's own tick, directly after its note-on:
    // the first 60 is released at 0 before the second 60 starts at 0. The note at 767 would end at
    // 817 and is cut to 768. Notes at 768 and 900 cannot be cut back to the part's end without
    // ending before they start, so they end on their own tick.
    const Rendered r = Render({.track = 1, .kind = 0});
    const int on = 0x90 + r.channel;
    const int off = 0x80 + r.channel;
    const std::vector<Ev4> expected = {{0, on, 60, 100},   {0, off, 60, 100},   {0, on, 60, 100},
                                       {96, off, 60, 100}, {100, on, 62, 100},  {100, off, 62, 100},
                                       {767, on, 64, 100}, {768, off, 64, 100}, {768, on, 65, 100},
                                       {768, off, 65, 100}, {900, on, 67, 100}, {900, off, 67, 100}};
    EXPECT_EQ(Notes(r.events), expected);
    ExpectEachNoteOffAfterItsNoteOn(r.events);
    // The style editor's shift and quantise cannot move a note onto or past the end either.
    CurrentPage = 4;
    EditTrackTable.Dim(12, 23);
    EditTrackTable(0, 1).Shift = 700;
    EditTrackTable(0, 1).Quantise = 192;
    // Quantising comes before the shift: tick 0 stays 0 and moves to 700, which is no multiple of
    // 192. Tick 200 goes to 192, then 892, and 700 goes to 768, then 1468; both are held at 767,
    // the last tick in the part. The lengths of 96 are then cut at 768, and the note of no length
    // ends at 767.
    PutStyleTrackBars(0, 1, {NoteOn(0, 0x90, 60, 96), NoteOn(200, 0x90, 62, 96), NoteOn(700, 0x90, 64, 0)}, 1);
    const Rendered edited = Render({.track = 1, .kind = 0});
    EXPECT_EQ(Notes(edited.events), (std::vector<Ev4>{{700, on, 60, 100},
                                                      {767, on, 62, 100},
                                                      {767, on, 64, 100},
                                                      {767, off, 64, 100},
                                                      {768, off, 60, 100},
                                                      {768, off, 62, 100}}));
    ExpectEachNoteOffAfterItsNoteOn(edited.events);
}

TEST_F(TrackRenderPassTest, EveryChannelMessageTakesTheRenderedChannel) {
    // The stored channels 5, 7 and 3 differ from each other and from the rendered one, so a status
    // passed through unchanged would show. The loop below also covers the start parameters and the
    // added note-off.
    PutStyleTrackBars(0, 1, {Ev(0, 0xB5, 64, 127), NoteOn(10, 0x97, 60, 20), Ev(20, 0xE3, 0, 70)}, 1);
    const Rendered r = Render({.track = 1, .kind = 0});
    EXPECT_EQ(r.channel, 11);
    for (const MidiEvent& e : r.events) EXPECT_EQ(e.Status & 15, 11) << std::hex << int(e.Status);
}

TEST_F(TrackRenderPassTest, ControllersThatRepeatTheRunningValueAreDropped) {
    StyleHeaders(0, 1).Volume = 100;   // the start volume
    // The volume starts at 100, so tick 10 repeats it and is dropped. Tick 20 changes it to 90,
    // tick 30 changes it back, and tick 40 repeats 100 and is dropped. Controller 64 is exempt:
    // both zeros stay. The bend at 70 is 64 x 128 = 8192, the centre, and is dropped, while 70 x
    // 128 = 8960 at tick 80 is a change.
    PutStyleTrackBars(0, 1,
                      {Ev(10, 0xB0, 7, 100), Ev(20, 0xB0, 7, 90), Ev(30, 0xB0, 7, 100), Ev(40, 0xB0, 7, 100),
                       Ev(50, 0xB0, 64, 0), Ev(60, 0xB0, 64, 0), Ev(70, 0xE0, 0, 64), Ev(80, 0xE0, 0, 70)},
                      1);
    // Set again once the track is stored, so that the start value is 100 whatever storing leaves
    // in the header.
    StyleHeaders(0, 1).Volume = 100;
    const Rendered r = Render({.track = 1, .kind = 0});
    // The time window leaves out the start parameters at tick 0 and the values put back near the
    // end of the 768-tick bar.
    std::vector<Ev4> kept;
    for (const Ev4& e : All(r.events))
        if (std::get<0>(e) > 0 && std::get<0>(e) < 700) kept.push_back(e);
    const int b = 0xB0 + r.channel;
    const int p = 0xE0 + r.channel;
    const std::vector<Ev4> expected = {{20, b, 7, 90}, {30, b, 7, 100}, {50, b, 64, 0}, {60, b, 64, 0}, {80, p, 0, 70}};
    EXPECT_EQ(kept, expected) << "the centred bend at 70 repeats the start value 8192";
}

TEST_F(TrackRenderPassTest, ChangedControllersArePutBackBeforeThePartEnds) {
    // The reference is taken before the track is stored and used after it, so storing a track must
    // not reallocate the header table.
    TrackHeader& h = StyleHeaders(0, 1);
    PutStyleTrackBars(0, 1,
                      {Ev(10, 0xB0, 11, 40), Ev(20, 0xB0, 10, 20), Ev(30, 0xB0, 7, 60), Ev(40, 0xE0, 0, 70),
                       Ev(50, 0xB0, 1, 30), Ev(60, 0xB0, 93, 5)},
                      1);
    // These are the values to return to, and each differs from what the track's events set:
    // expression 40 goes back to 100, pan 20 to 64, volume 60 to 100 and chorus 5 to 8. Bend and
    // modulation have no value here and return to the centre and to 0.
    h.Expression = 100;
    h.Pan = 64;
    h.Volume = 100;
    h.Chorus = 8;
    const Rendered r = Render({.track = 1, .kind = 0});
    // Values are put back at 766, two ticks before the end of the one-bar part. The expected list
    // also fixes their order: bend, modulation, expression, pan, chorus, volume, resonance.
    std::vector<Ev4> restored;
    for (const Ev4& e : All(r.events))
        if (std::get<0>(e) == 766) restored.push_back(e);
    const int b = 0xB0 + r.channel;
    const std::vector<Ev4> expected = {{766, 0xE0 + r.channel, 0, 64}, {766, b, 1, 0}, {766, b, 11, 100},
                                       {766, b, 10, 64},               {766, b, 93, 8}, {766, b, 7, 100},
                                       {766, b, 71, 0}};
    EXPECT_EQ(restored, expected) << "a resonance below 100 is always sent back";
}

TEST_F(TrackRenderPassTest, ARaisedExpressionIsNotPutBack) {
    StyleHeaders(0, 1).Expression = 60;
    // Expression rises from 60 to 100 and stays there. In the test before, it fell from 100 to 40
    // and was put back, so the direction of the change decides.
    PutStyleTrackBars(0, 1, {Ev(10, 0xB0, 11, 100)}, 1);
    StyleHeaders(0, 1).Expression = 60;
    const Rendered r = Render({.track = 1, .kind = 0});
    for (const Ev4& e : All(r.events)) EXPECT_FALSE(std::get<0>(e) == 766 && std::get<2>(e) == 11);
}

TEST_F(TrackRenderPassTest, SongTracksStartFromZeroAndGetNothingPutBack) {
    DestinationModel = 6;
    // The running values of a song track start at 0, so the volume of 0 at tick 0 and the
    // expression of 0 at tick 20 are repeats and are dropped. Only the volume of 80 and the note
    // remain, with the note-off at 30 + 96 = 126.
    const EventList list = WithMarker({Ev(0, 0xB3, 7, 0), Ev(10, 0xB3, 7, 80), Ev(20, 0xB3, 11, 0),
                                       NoteOn(30, 0x93, 60, 96)});
    ASSERT_TRUE(PutSongTrack(list, static_cast<std::int32_t>(list.size()), 2));
    SongHeaders(2).TrackType = 4;
    SongHeaders(2).SongChannel = 3;
    SongHeaders(2).LengthTicks = 768;
    SongHeaders(2).LengthBars = 1;
    const Rendered r = Render({.track = 2, .kind = 2, .mode = "For Song"});
    // Compares the whole track, so a start parameter at tick 0 or a volume put back before the end
    // would fail it.
    const std::vector<Ev4> expected = {{10, 0xB3, 7, 80}, {30, 0x93, 60, 100}, {126, 0x83, 60, 100}};
    EXPECT_EQ(All(r.events), expected);
    EXPECT_EQ(r.bars, 1);
    EXPECT_EQ(r.result, 768);
}

TEST_F(TrackRenderPassTest, TheStyleEditorsTrackSettingsApplyWhileItIsOpen) {
    CurrentPage = 4;
    EditTrackTable.Dim(12, 23);
    struct Case {
        const char* what;
        std::int16_t quantise, shift, octave, velocity;
        std::int32_t time;
        std::uint8_t note, noteVelocity;
        std::int32_t expectedTime;
        int expectedNote, expectedVelocity;
    };
    // Quantising goes to the nearest multiple and a tie goes up: with a grid of 48 the midpoint is
    // 72, so 70 gives 48 and 72 gives 96. Results are limited, not wrapped: 100 - 200 gives 0, 100
    // + 5000 gives 767, key 120 + 24 gives 127, key 20 - 36 gives 0 and velocity 100 + 50 gives
    // 127.
    const Case cases[] = {
        {"quantised down", 48, 0, 0, 0, 70, 60, 100, 48, 60, 100},
        {"quantised up", 48, 0, 0, 0, 72, 60, 100, 96, 60, 100},
        {"shifted before the start", 0, -200, 0, 0, 100, 60, 100, 0, 60, 100},
        {"shifted past the end stays in the part", 0, 5000, 0, 0, 100, 60, 100, 767, 60, 100},
        {"octave up, limited", 0, 0, 2, 0, 0, 120, 100, 0, 127, 100},
        {"octave down, limited", 0, 0, -3, 0, 0, 20, 100, 0, 0, 100},
        {"velocity limited", 0, 0, 0, 50, 0, 60, 100, 0, 60, 127},
        {"quantise 1 does nothing", 1, 0, 0, 0, 71, 60, 100, 71, 60, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditTrackRecord& rec = EditTrackTable(0, 1);
        // Each case sets all four settings, so nothing carries over from the case before.
        rec.Quantise = c.quantise;
        rec.Shift = c.shift;
        rec.Octave = c.octave;
        rec.VelocityOffset = c.velocity;
        PutStyleTrackBars(0, 1, {NoteOn(c.time, 0x90, c.note, 10, c.noteVelocity)}, 1);
        const Rendered r = Render({.track = 1, .kind = 0});
        const std::vector<Ev4> notes = Notes(r.events);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(std::get<0>(notes[0]), c.expectedTime);
        EXPECT_EQ(std::get<2>(notes[0]), c.expectedNote);
        EXPECT_EQ(std::get<3>(notes[0]), c.expectedVelocity);
        EXPECT_GE(std::get<0>(notes[1]), std::get<0>(notes[0])) << "the note-off never comes first";
    }
    CurrentPage = 1;
    PutStyleTrackBars(0, 1, {NoteOn(70, 0x90, 60, 10)}, 1);
    EXPECT_EQ(std::get<0>(Notes(Render({.track = 1, .kind = 0}).events).at(0)), 70) << "editor closed";
}

TEST_F(TrackRenderPassTest, SoundingExportsOfKorgStylesPlayTheRequestedChordGroup) {
    DestinationModel = 12;
    TracksPerChord = 8;
    ExpSaveAsSounding = kTrue;
    IntroParts[1] = 3;
    EndingParts[1] = 9;
    // These four keys show which ones move. For the minor group, 64 becomes 63 and 71 becomes 72.
    // For the major group, 63 becomes 64 and 71 becomes 72. Key 60 stays in both.
    const EventList notes = {NoteOn(0, 0x90, 64, 10), NoteOn(10, 0x90, 71, 10), NoteOn(20, 0x90, 63, 10),
                             NoteOn(30, 0x90, 60, 10)};
    // Only slots of the first chord group get data, so a request for group 1 has to be built from
    // the major notes.
    for (std::uint8_t part : {std::uint8_t{0}, std::uint8_t{3}}) PutStyleTrackBars(part, 2, notes, 1);
    PutStyleTrackBars(0, 1, notes, 1);
    PlayChordType = 0;
    struct Case { const char* what; std::uint8_t part, track; std::int16_t group; std::vector<int> expected; };
    const Case cases[] = {
        {"minor from major data", 0, 2, 1, {63, 72, 63, 60}},
        {"major group as stored but Eb to E", 0, 2, 0, {64, 72, 64, 60}},
        {"first intro part stays", 3, 2, 1, {64, 71, 63, 60}},
        {"bass slot stays", 0, 1, 1, {64, 71, 63, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rendered r = Render({.part = c.part, .track = c.track, .kind = 0, .chordGroup = c.group});
        std::vector<int> ons;
        for (const Ev4& e : Notes(r.events))
            if ((std::get<1>(e) & 0xF0) == 0x90) ons.push_back(std::get<2>(e));
        EXPECT_EQ(ons, c.expected);
        for (const Ev4& e : Notes(r.events)) EXPECT_LE(std::get<2>(e), 127);
    }
}

TEST_F(TrackRenderPassTest, SoundingExportsOfGemStylesBuildTheSeventhFromMajorData) {
    DestinationModel = 17;
    TracksPerChord = 8;
    ExpSaveAsSounding = kTrue;
    // The seventh turns 48 and 47 into 46, while 58 and 64 stay. At the low end the keys are not
    // taken down to 34: 36 stays, and 35 moves up to 36.
    PutStyleTrackBars(0, 2,
                      {NoteOn(0, 0x90, 48, 10), NoteOn(10, 0x90, 36, 10), NoteOn(20, 0x90, 58, 10),
                       NoteOn(30, 0x90, 64, 10), NoteOn(40, 0x90, 47, 10), NoteOn(50, 0x90, 35, 10)},
                      1);
    PlayChordType = 0;
    const Rendered r = Render({.track = 2, .kind = 0, .chordGroup = std::int16_t{2}});
    // The group stays at 0, because the notes are read from the major data and only changed for
    // the seventh.
    EXPECT_EQ(PlayChordType, 0);
    std::vector<int> ons;
    std::vector<int> offs;
    for (const Ev4& e : Notes(r.events)) ((std::get<1>(e) & 0xF0) == 0x90 ? ons : offs).push_back(std::get<2>(e));
    EXPECT_EQ(ons, (std::vector<int>{46, 36, 58, 64, 46, 36}));
    EXPECT_EQ(offs.size(), 6u);
    // Sorted, because the comparison is about which keys are released, not about their order in
    // the list.
    std::sort(ons.begin(), ons.end());
    std::sort(offs.begin(), offs.end());
    EXPECT_EQ(ons, offs) << "each note-off moves with its note";
}

TEST_F(TrackRenderPassTest, KnStylesPlayedOnTheDeviceSoundSlotOneAnOctaveUp) {
    DestinationModel = 5;
    TracksPerChord = 5;
    TrackTypeDefaults = {0, 3, 4, 4, 4};
    PutStyleTrackBars(0, 1, {NoteOn(0, 0x90, 40, 10)}, 1);
    PutStyleTrackBars(0, 2, {NoteOn(0, 0x90, 40, 10)}, 1);
    struct Case { std::uint8_t deviceMap, track; int expected; };
    // Only slot 1 on the device moves: 40 + 12 = 52. The same slot on the sound card and slot 2 on
    // the device keep 40. The note-off must move as well, or the raised key would go on sounding.
    for (const Case c : {Case{1, 1, 52}, Case{0, 1, 40}, Case{1, 2, 40}}) {
        SCOPED_TRACE(int(c.deviceMap) * 10 + c.track);
        DeviceMap = c.deviceMap;
        const Rendered r = Render({.track = c.track, .kind = 2});
        const std::vector<Ev4> notes = Notes(r.events);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(std::get<2>(notes[0]), c.expected);
        EXPECT_EQ(std::get<2>(notes[1]), c.expected);
    }
}

TEST_F(TrackRenderPassTest, ARowCutShortOfItsEndMarkerStillEndsTheTrack) {
    PutStyleTrackBars(0, 1, {NoteOn(0, 0x90, 60, 10), NoteOn(20, 0x90, 62, 10)}, 1);
    // The stored list has three entries, two notes and the marker, so a count of 2 ends the row on
    // a note.
    StyleHeaders(0, 1).EventCount = 2;   // the end marker left out
    const Rendered r = Render({.track = 1, .kind = 0});
    EXPECT_EQ(Notes(r.events).size(), 4u);
    ASSERT_TRUE(TmpHeaders.Contains(kWorkPart, 0));
    const TrackHeader& h = TmpHeaders(kWorkPart, 0);
    // The work track's count includes its marker, so the last counted row must be one, although
    // the source row supplied none.
    EXPECT_TRUE(IsEndMarker(TmpEvents[static_cast<std::size_t>(h.FirstEvent + h.EventCount - 1)]));
}

}  // namespace
}  // namespace qv
