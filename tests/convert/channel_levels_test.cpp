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
        {"... not where its notes sound to the part's end",
         {Cc(0, 9, 7, 100), Cc(0, 8, 7, 50), Note(0, 9, 100), Note(768, 8, 768), End()},
         {{0, 9, 7, 100}, {768, 8, 7, 50}},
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
