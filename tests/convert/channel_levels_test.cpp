#include "convert/channel_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "work_tracks.h"

namespace qv {
namespace {

using testing::Ev;

MidiEvent Cc(std::int32_t time, int channel, std::uint8_t number, std::uint8_t value) {
    return Ev(time, static_cast<std::uint8_t>(0xB0 | channel), number, value);
}
MidiEvent Note(std::int32_t time, int channel, std::int32_t length = 96) {
    return Ev(time, static_cast<std::uint8_t>(0x90 | channel), 60, 100, length);
}

MidiEvent End() { return Ev(kEndMarkerTime, kEndMarkerStatus, 0, 0); }

// (tick, channel, controller, value) of a list's control changes, in order.
std::vector<std::tuple<int, int, int, int>> Controllers(const EventList& events) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xF0) == 0xB0) out.emplace_back(e.Time, e.Status & 15, e.Data1, e.Data2);
    return out;
}

TEST(ChannelLevels, ALevelIsTheLastOfItsChannelBeforeAMomentOrElseTheTracks) {
    const EventList events = {Cc(0, 11, 7, 90), Cc(0, 12, 7, 40), Cc(0, 11, 11, 100), Cc(0, 11, 121, 0),
                              Note(0, 11), Cc(96, 11, 7, 80), Note(96, 12)};
    struct Case {
        const char* what;
        std::size_t end;
        int channel;
        std::int16_t volume, expression;
    };
    const Case cases[] = {
        {"its own channel's, a reset puts the expression to 127", 5, 11, 90, 127},
        {"another channel's are not its", 5, 12, 40, -1},
        {"up to the moment only", 7, 11, 80, 127},
        {"noise keys eight below follow their guitar's channel", 5, 3, 90, 127},
        {"a channel that sets none plays the track's", 5, 5, 40, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelLevels levels = ChannelLevelsBefore(events, c.end, c.channel);
        EXPECT_EQ(levels.value[0], c.volume);
        EXPECT_EQ(levels.value[1], c.expression);
    }
    EXPECT_EQ(LevelChannelOf(events, events.size(), 3), 11);
    EXPECT_EQ(LevelChannelOf(events, events.size(), 5), -1);
}

// (velocity of each note-on, in order)
std::vector<int> Velocities(const EventList& events) {
    std::vector<int> out;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) out.push_back(e.Data2);
    return out;
}

MidiEvent Strike(std::int32_t time, int channel, std::uint8_t velocity, std::int32_t length = 48) {
    return Ev(time, static_cast<std::uint8_t>(0x90 | channel), 36, velocity, length);
}

// Where one track plays the notes of several channels, each note sounds at its own channel's
// loudness: the velocity carries its level against the one the track plays there.
TEST(ChannelLevels, EachNoteOfATrackOfSeveralChannelsKeepsItsOwnLoudness) {
    struct Case {
        const char* what;
        EventList events;
        bool startLevelOnly;
        std::vector<int> velocities;
        int held;
    };
    const Case cases[] = {
        {"a kit at 84 and its percussion at 56 striking together and alternating: the percussion plays 100 x 56 / 84",
         {Cc(0, 9, 7, 84), Cc(0, 8, 7, 56), Strike(0, 9, 100), Strike(0, 8, 100), Strike(96, 9, 100), Strike(192, 8, 100),
          Strike(288, 9, 90), Strike(384, 8, 30), Strike(480, 9, 100)},
         false, {100, 67, 100, 67, 90, 20, 100}, 0},
        {"the expression counts as the volume does: 100 x 64 / 127 is 50.4",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 100), Cc(0, 8, 11, 64), Strike(0, 9, 100), Strike(96, 8, 100), Strike(192, 9, 100)},
         false, {100, 50, 100}, 0},
        {"a soft channel is held at 1",
         {Cc(0, 9, 7, 60), Cc(0, 7, 7, 1), Strike(0, 9, 100), Strike(192, 9, 100), Strike(240, 7, 20), Strike(288, 9, 100)},
         false, {100, 100, 1, 100}, 1},
        {"a louder channel than a format that keeps one level a track is held at 127",
         {Cc(0, 9, 7, 60), Cc(0, 8, 7, 127), Strike(0, 9, 100), Strike(96, 8, 100), Strike(192, 9, 100)},
         true, {100, 127, 100}, 1},
        {"a level behind a note on its tick is the one it sounds with",
         {Cc(0, 9, 7, 84), Strike(0, 9, 100), Strike(0, 8, 100), Cc(0, 8, 7, 42), Strike(96, 9, 100)},
         false, {100, 50, 100}, 0},
        {"a passage of its own brings the channel's levels: its notes keep their velocities",
         {Cc(0, 9, 7, 90), Cc(0, 8, 7, 40), Strike(0, 9, 100), Strike(768, 8, 100), Strike(960, 8, 100)},
         false, {100, 100, 100}, 0},
        {"where the format keeps one level a track, that passage too plays at the track's start level",
         {Cc(0, 9, 7, 90), Cc(0, 8, 7, 40), Strike(0, 9, 100), Strike(768, 8, 90), Strike(960, 8, 100)},
         true, {100, 40, 44}, 0},
        {"a channel that sets no level plays the start volume 100",
         {Cc(0, 9, 7, 90), Strike(0, 9, 100), Strike(96, 5, 81), Strike(192, 9, 100)},
         false, {100, 90, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList events = c.events;
        events.push_back(End());
        const std::vector<int> own = OwnNoteLevels(events);
        PlayEachChannelsLevels(events, 1536);
        EXPECT_EQ(CarryOwnLevelsInVelocities(events, own, c.startLevelOnly), c.held);
        EXPECT_EQ(Velocities(events), c.velocities);
    }
    // A channel whose set-up stayed in the track its notes came from plays those levels; one
    // the track sets a level on plays its own.
    const EventList events = {Cc(0, 9, 7, 84), Cc(0, 10, 91, 20), Strike(0, 9, 100), Strike(96, 8, 100), Strike(144, 10, 100),
                              Strike(192, 9, 100), End()};
    const EventList elsewhere = {Cc(0, 8, 7, 42), Cc(0, 8, 11, 100), Cc(0, 10, 7, 70), Cc(150, 8, 7, 50)};
    EXPECT_EQ(OwnNoteLevels(events, elsewhere), (std::vector<int>{84 * 127, 42 * 100, 70 * 127, 84 * 127}));
    // A guitar's noise key moved eight below its channel (7 for 15) plays the guitar's levels,
    // wherever they are set; a channel below 8 that something sets keeps its own.
    const EventList noise = {Cc(0, 0, 7, 29), Strike(0, 0, 100), Strike(192, 7, 117), Strike(384, 3, 90), End()};
    const EventList guitar = {Cc(0, 15, 7, 38), Cc(0, 3, 7, 60), Cc(0, 11, 7, 20)};
    EXPECT_EQ(OwnNoteLevels(noise, guitar), (std::vector<int>{29 * 127, 38 * 127, 60 * 127}));
}

// Where the conversion split a channel's level controllers over two tracks, the order they had
// at one tick is lost: a reset of the expression to 127 in the track goes before the setting
// another track makes at that tick. And a channel's volume set within a strum after its first
// note (its set-up, put at the tick of the next note of its passage) is the one that note
// plays, not the start volume 100.
TEST(ChannelLevels, ANoteTakesTheSettingAfterAResetOfItsTickAndItsChannelsSetUpJustBehindIt) {
    const EventList track = {Cc(0, 11, 7, 45), Strike(0, 11, 100), Cc(768, 14, 11, 127), Strike(772, 14, 100),
                             Cc(1536, 14, 11, 127), Strike(1540, 14, 100), End()};
    const EventList elsewhere = {Cc(0, 14, 7, 55), Cc(0, 14, 11, 82), Cc(768, 14, 11, 82), Cc(1530, 14, 11, 90)};
    EXPECT_EQ(OwnNoteLevels(track, elsewhere), (std::vector<int>{45 * 127, 55 * 82, 55 * 127}))
        << "a reset of the tick where the other track sets 82 plays 82; one after another track's setting stays";

    const EventList later = {Strike(0, 12, 70), Strike(0, 14, 73), Cc(4, 12, 7, 74), Strike(4, 12, 75), Strike(40, 13, 60),
                             Cc(60, 13, 7, 30), End()};
    const EventList otherSetUp = {Cc(0, 14, 7, 75)};
    EXPECT_EQ(OwnNoteLevels(later, otherSetUp), (std::vector<int>{74 * 127, 75 * 127, 74 * 127, 100 * 127}))
        << "a volume 4 ticks behind the note is its channel's; one 20 ticks behind is not";
}

// A source may play a channel below 8 itself (a bass on channel 2) while the conversion moves a
// guitar's noise keys there from channel 10: the source converter's record of which notes it
// moved tells them apart, by tick and key, else by the recorded note nearest in time.
TEST(ChannelLevels, ASourcesOwnChannelBelowEightAndTheNoiseKeysMovedOntoItKeepTheirOwnLevels) {
    NoiseKeyChannels record;
    record.known = true;
    record.own[2] = {{0, 36}, {480, 43}};
    record.moved[2] = {{4, 60}, {480, 49}};
    record.own[4] = {{0, 50}};
    record.moved[7] = {{0, 62}};
    struct Case {
        const char* what;
        int channel;
        std::int32_t tick;
        int key;
        NoteOrigin origin;
    };
    const Case cases[] = {
        {"the bass's note of a tick where a moved key sounds too", 2, 480, 43, NoteOrigin::OwnChannel},
        {"the moved key of that tick", 2, 480, 49, NoteOrigin::MovedNoiseKey},
        {"a note a later step moved by a few ticks: the nearest recorded note's kind", 2, 6, 61, NoteOrigin::MovedNoiseKey},
        {"as near to both kinds", 2, 2, 40, NoteOrigin::Unknown},
        {"a channel that holds only the source's own notes", 4, 960, 50, NoteOrigin::OwnChannel},
        {"a channel that holds only moved keys", 7, 960, 62, NoteOrigin::MovedNoiseKey},
        {"a channel of its own above 7", 11, 0, 60, NoteOrigin::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(record.OriginOf(c.channel, c.tick, c.key), c.origin);
    }
    EXPECT_EQ(NoiseKeyChannels{}.OriginOf(2, 0, 36), NoteOrigin::Unknown);

    // The bass's track holds the guitar's set-up (its source track's channels): the bass note
    // plays its own channel's volume 64, set in another track, not the guitar's 39. The moved
    // noise key in the phrase track plays the guitar's 39, not the bass's 64.
    const auto keyed = [](MidiEvent e, std::uint8_t key) {
        e.Data1 = key;
        return e;
    };
    const EventList bassTrack = {Cc(0, 10, 7, 39), Cc(0, 13, 7, 50), keyed(Strike(0, 2, 45), 36), keyed(Strike(96, 13, 90), 60), End()};
    const EventList phraseTrack = {Cc(0, 15, 7, 62), keyed(Strike(0, 15, 90), 62), keyed(Strike(4, 2, 77), 60), End()};
    const EventList bassElsewhere = {Cc(0, 2, 7, 64), Cc(0, 15, 7, 62)};
    const EventList phraseElsewhere = {Cc(0, 2, 7, 64), Cc(0, 10, 7, 39)};
    EXPECT_EQ(OwnNoteLevels(bassTrack, bassElsewhere, record), (std::vector<int>{64 * 127, 50 * 127}));
    EXPECT_EQ(OwnNoteLevels(phraseTrack, phraseElsewhere, record), (std::vector<int>{62 * 127, 39 * 127}));
    // Without the record, each takes the other's.
    EXPECT_EQ(OwnNoteLevels(bassTrack, bassElsewhere), (std::vector<int>{39 * 127, 50 * 127}));
    EXPECT_EQ(OwnNoteLevels(phraseTrack, phraseElsewhere), (std::vector<int>{62 * 127, 64 * 127}));
}

// A destination that keeps no level of a track's own plays it at one fixed level: the channels
// the track joins are balanced against the loudest of them, so nothing has to pass 127; a track
// of one channel keeps its velocities, whatever its levels.
TEST(ChannelLevels, ATrackWithoutALevelOfItsOwnBalancesItsChannelsAgainstTheLoudest) {
    struct Case {
        const char* what;
        EventList events;
        std::vector<int> velocities;
        int held;
    };
    const Case cases[] = {
        {"the quiet channel first: the loud one keeps its velocities, the quiet one plays 100 x 31 / 57",
         {Cc(0, 12, 7, 31), Cc(0, 14, 7, 57), Strike(0, 12, 100), Strike(96, 14, 120), Strike(192, 12, 90), Strike(288, 14, 127)},
         {54, 120, 49, 127}, 0},
        {"the expression counts: 80 x 100 x 64 against 100 x 127",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 100), Cc(0, 8, 11, 64), Strike(0, 8, 80), Strike(96, 9, 80)},
         {40, 80}, 0},
        {"a channel far below is held at 1",
         {Cc(0, 9, 7, 127), Cc(0, 8, 7, 1), Strike(0, 9, 100), Strike(96, 8, 30)},
         {100, 1}, 1},
        {"one channel that fades keeps its velocities",
         {Cc(0, 9, 7, 100), Strike(0, 9, 100), Cc(96, 9, 7, 40), Strike(96, 9, 100)},
         {100, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList events = c.events;
        events.push_back(End());
        const std::vector<int> own = OwnNoteLevels(events);
        EXPECT_EQ(CarryOwnLevelsAgainstLoudest(events, own), c.held);
        EXPECT_EQ(Velocities(events), c.velocities);
    }
}

// A note whose velocity cannot carry its loudness raises the track's level on its tick to its
// own; the other notes come down instead, and the track's own level comes back behind its last
// note, so that a part that loops starts its next round as the first.
TEST(ChannelLevels, ANoteLouderThanItsTrackRaisesTheTracksLevelForItself) {
    using Controls = std::vector<std::tuple<int, int, int, int>>;
    struct Case {
        const char* what;
        EventList events;
        Controls controls;
        std::vector<int> velocities;
    };
    const Case cases[] = {
        {"the kit at 127 behind a first note at 60",
         {Cc(0, 9, 7, 60), Cc(0, 8, 7, 127), Strike(0, 9, 100), Strike(96, 8, 100), Strike(192, 9, 100)},
         {{0, 9, 7, 60}, {96, 8, 7, 127}, {240, 9, 7, 60}},
         {100, 100, 47}},
        {"the rise takes the place of the track's own volume on its tick",
         {Cc(0, 9, 7, 60), Cc(0, 8, 7, 127), Strike(0, 9, 100), Cc(96, 9, 7, 50), Strike(96, 8, 100), Strike(96, 9, 100),
          Strike(192, 9, 100)},
         {{0, 9, 7, 60}, {96, 8, 7, 127}, {240, 9, 7, 50}},
         {100, 100, 39, 39}},
        {"beyond the volume, the expression rises too",
         {Cc(0, 9, 7, 100), Cc(0, 9, 11, 40), Cc(0, 8, 7, 120), Strike(0, 9, 100), Strike(96, 8, 120), Strike(192, 9, 100)},
         {{0, 9, 7, 100}, {0, 9, 11, 40}, {96, 8, 7, 127}, {96, 8, 11, 120}, {240, 9, 7, 100}, {240, 9, 11, 40}},
         {100, 120, 26}},
        {"a flam rises at once, on its first tick",
         {Cc(0, 9, 7, 60), Cc(0, 8, 7, 127), Cc(0, 7, 7, 100), Strike(0, 9, 100), Strike(192, 7, 100), Strike(196, 8, 100),
          Strike(288, 9, 100)},
         {{0, 9, 7, 60}, {192, 8, 7, 127}, {336, 9, 7, 60}},
         {100, 79, 100, 47}},
        {"a velocity a destination's sound scaling left above 127 rises as far as the note needs to fit",
         {Cc(0, 9, 7, 60), Cc(0, 8, 7, 80), Strike(0, 9, 100), Strike(96, 8, 157), Strike(192, 9, 100)},
         {{0, 9, 7, 60}, {96, 8, 7, 99}, {240, 9, 7, 60}},
         {100, 127, 61}},
        {"never at the first note: it is held there",
         {Cc(0, 9, 7, 60), Cc(0, 8, 7, 127), Strike(0, 9, 100), Strike(0, 8, 100), Strike(8, 8, 100), Strike(96, 9, 100)},
         {{0, 9, 7, 60}},
         {100, 127, 127, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList events = c.events;
        events.push_back(End());
        const std::vector<int> own = OwnNoteLevels(events);
        PlayEachChannelsLevels(events, 1536);
        CarryOwnLevelsInVelocities(events, own, false, 1536);
        EXPECT_EQ(Controllers(events), c.controls);
        EXPECT_EQ(Velocities(events), c.velocities);
        EXPECT_TRUE(IsEndMarker(events.back()));
    }
}

// A track that notes of several channels feed plays each channel's levels where that channel
// plays on its own, and starts with the levels of the channel of its first note.
TEST(ChannelLevels, ATrackOfSeveralChannelsPlaysTheLevelsOfTheChannelThatPlays) {
    using Controls = std::vector<std::tuple<int, int, int, int>>;
    struct Case {
        const char* what;
        EventList events;
        Controls after;
        std::int32_t partEnd = 0;
    };
    const Case cases[] = {
        {"one channel: its levels stay, another channel's without notes go",
         {Cc(0, 11, 7, 90), Cc(0, 12, 7, 40), Note(0, 11), Cc(96, 11, 11, 70)},
         {{0, 11, 7, 90}, {96, 11, 11, 70}}},
        {"notes without a channel of levels: the track is left as it is",
         {Cc(0, 12, 7, 40), Note(0, 5)},
         {{0, 12, 7, 40}}},
        {"a passage of another channel brings its levels, and the first channel's come back with it",
         {Cc(0, 11, 7, 90), Cc(0, 11, 10, 30), Cc(0, 12, 7, 40), Cc(0, 12, 10, 100), Note(0, 11, 700), Note(768, 12, 700),
          Note(1536, 11)},
         {{0, 11, 7, 90}, {0, 11, 10, 30}, {768, 12, 7, 40}, {768, 12, 10, 100}, {1536, 11, 7, 90}, {1536, 11, 10, 30}}},
        {"the first note's channel starts the track, whichever sets up first",
         {Cc(0, 12, 7, 40), Cc(0, 11, 7, 90), Note(96, 11, 600), Note(768, 12)},
         {{0, 11, 7, 90}, {768, 12, 7, 40}}},
        {"notes that alternate closely (two drums of a pattern) share the first channel's level",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 50), Note(0, 9, 10), Note(96, 8, 10), Note(192, 9, 10), Note(288, 8, 10),
          Note(384, 9, 10)},
         {{0, 9, 7, 100}}},
        {"a passage of another channel that ends the part gives the levels back once its notes end",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 50), Cc(0, 8, 91, 30), Note(0, 9, 100), Note(768, 8, 100), End()},
         {{0, 9, 7, 100}, {768, 8, 7, 50}, {768, 8, 91, 30}, {868, 9, 7, 100}},
         1536},
        {"... in time order, in front of a later event the track ends with",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 50), Note(0, 9, 100), Note(768, 8, 100), Cc(1500, 8, 1, 0), End()},
         {{0, 9, 7, 100}, {768, 8, 7, 50}, {868, 9, 7, 100}, {1500, 8, 1, 0}},
         1536},
        {"... and a passage whose note sounds to the part's end brings none: the next round would start with them",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 50), Note(0, 9, 100), Note(768, 8, 768), End()},
         {{0, 9, 7, 100}},
         1536},
        {"... one tick shorter, it does",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 50), Note(0, 9, 100), Note(768, 8, 767), End()},
         {{0, 9, 7, 100}, {768, 8, 7, 50}, {1535, 9, 7, 100}},
         1536},
        {"a strum over two channels is one gesture",
         {Cc(0, 11, 7, 90), Cc(0, 12, 7, 40), Note(0, 11, 4), Note(6, 12, 300)},
         {{0, 11, 7, 90}}},
        {"a channel that sets no expression plays at full expression",
         {Cc(0, 11, 7, 90), Cc(0, 11, 11, 64), Cc(0, 12, 7, 40), Note(0, 11, 700), Note(768, 12)},
         {{0, 11, 7, 90}, {0, 11, 11, 64}, {768, 12, 7, 40}, {768, 12, 11, 127}}},
        {"the set-up of a channel none of the notes play is left out",
         {Cc(0, 11, 7, 90), Cc(0, 13, 7, 20), Cc(0, 12, 7, 40), Note(0, 11, 700), Note(768, 12)},
         {{0, 11, 7, 90}, {768, 12, 7, 40}}},
        {"noise keys on the channel eight below play with their guitar's levels",
         {Cc(0, 11, 7, 90), Cc(0, 13, 7, 40), Note(0, 13, 700), Note(768, 3, 100), Note(1536, 11)},
         {{0, 13, 7, 40}, {768, 11, 7, 90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList events = c.events;
        PlayEachChannelsLevels(events, c.partEnd);
        EXPECT_EQ(Controllers(events), c.after);
        // The notes stay, in their order.
        std::vector<std::int32_t> before, after;
        for (const MidiEvent& e : c.events)
            if ((e.Status & 0xF0) == 0x90) before.push_back(e.Time);
        for (const MidiEvent& e : events)
            if ((e.Status & 0xF0) == 0x90) after.push_back(e.Time);
        EXPECT_EQ(before, after);
    }
}

// Where another channel's passage begins, its levels come in when the playing channel has
// stopped: its notes have ended by then (ending on that very tick counts) and it strikes none
// within a quarter note (192 ticks) after (a strike exactly a quarter note later counts).
TEST(ChannelLevels, APassageBeginsWhereThePlayingChannelHasEndedAndRestsAQuarterNote) {
    using Controls = std::vector<std::tuple<int, int, int, int>>;
    const Controls comeIn = {{0, 9, 7, 100}, {384, 8, 7, 50}};
    const Controls stayOut = {{0, 9, 7, 100}};
    struct Case {
        const char* what;
        EventList notes;
        Controls after;
    };
    const Case cases[] = {
        {"it strikes again exactly a quarter note later", {Note(0, 9, 10), Note(384, 8, 10), Note(576, 9, 10)},
         {{0, 9, 7, 100}, {384, 8, 7, 50}, {576, 9, 7, 100}}},
        {"... one tick sooner", {Note(0, 9, 10), Note(384, 8, 10), Note(575, 9, 10)}, stayOut},
        {"its last note ends on the passage's first tick", {Note(0, 9, 384), Note(384, 8, 10)}, comeIn},
        {"... one tick later", {Note(0, 9, 385), Note(384, 8, 10)}, stayOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList events = {Cc(0, 9, 7, 100), Cc(0, 8, 7, 50)};
        events.insert(events.end(), c.notes.begin(), c.notes.end());
        PlayEachChannelsLevels(events);
        EXPECT_EQ(Controllers(events), c.after);
    }
}

}  // namespace
}  // namespace qv
