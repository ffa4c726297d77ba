// A track's start levels: the value in force at its first note, what setting it writes, and the
// settling that makes a header and a track's start controllers agree, as the player renders it.
#include "convert/start_levels.h"

#include "track_render_test_support.h"

namespace qv {
namespace {

using namespace testing_render;

MidiEvent Cc(std::int32_t time, std::uint8_t number, std::uint8_t value) { return Ev(time, 0xB0, number, value); }
MidiEvent Program(std::int32_t time, std::uint8_t program) { return Ev(time, 0xC0, program, 0); }
MidiEvent Note(std::int32_t time, std::uint8_t key) { return Ev(time, 0x90, key, 100, 96); }

// The (time, number, value) of the track's controllers of `number` in the style buffer.
std::vector<std::tuple<int, int, int>> Controllers(std::uint8_t part, int slot, std::uint8_t number) {
    std::vector<std::tuple<int, int, int>> out;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (!IsEndMarker(e) && (e.Status & 0xF0) == 0xB0 && e.Data1 == number) out.emplace_back(e.Time, e.Data1, e.Data2);
    }
    return out;
}

// The controllers of `number` the player sends from the part's last beat on (the restoring
// ones before the part's end).
std::vector<Ev4> SentAtTheEnd(const Rendered& r, std::uint8_t number) {
    std::vector<Ev4> out;
    for (const Ev4& e : OfKind(r.events, 0xB))
        if (std::get<0>(e) >= 768 - 192 && std::get<2>(e) == number) out.push_back(e);
    return out;
}

class StartLevels : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRender();
        TracksPerChord = 8;
        ChordGroups = 1;
        DestinationPartCount = 1;
        StyleHeaders.Dim(1, 8);
        ClearStyleData();
    }
};

TEST_F(StartLevels, SettlingGivesTheHeaderTheStartLevelThatPlays) {
    // A Wersi Open Art System track plays its header's volume from its start, then its own:
    // set twice before the first note, the second value plays, and the player put the
    // header's volume back before the part's end, where the next loop starts with the track's.
    DestinationModel = 22;
    PutStyleTrackBars(0, 2, {Cc(0, 7, 100), Cc(0, 10, 30), Cc(0, 7, 50), Note(0, 60), Cc(384, 7, 70), Note(384, 62)}, 1);
    StyleHeaders(0, 2).Volume = 100;
    StyleHeaders(0, 2).Pan = 30;
    ASSERT_EQ(PlayedStartLevel(22, 0, 2, TrackLevel::Volume), 50);
    EXPECT_FALSE(SentAtTheEnd(Render({.part = 0, .track = 2}), 7).empty());

    EXPECT_EQ(SettleStartLevels(22), 1) << "the header's volume";
    EXPECT_EQ(StyleHeaders(0, 2).Volume, 50);
    EXPECT_EQ(Controllers(0, 2, 7), (std::vector<std::tuple<int, int, int>>{{0, 7, 100}, {0, 7, 50}, {384, 7, 70}}))
        << "the track's own controllers stay";
    EXPECT_EQ(StyleHeaders(0, 2).Pan, 30);
    EXPECT_EQ(PlayedStartLevel(22, 0, 2, TrackLevel::Volume), 50) << "what plays does not change";
    const Rendered settled = Render({.part = 0, .track = 2});
    EXPECT_EQ(SentAtTheEnd(settled, 7), (std::vector<Ev4>{{766, 0xB0, 7, 50}})) << "back to the start level";
    EXPECT_EQ(SettleStartLevels(22), 0) << "settled once is settled";

    // Headers that keep no start level of the track's own stay as the file's record holds them:
    // a GEM volume, a Solton volume (the style's one for the track number), a Technics level.
    for (const std::uint8_t model : {std::uint8_t{17}, std::uint8_t{24}, std::uint8_t{5}}) {
        SCOPED_TRACE(int{model});
        DestinationModel = model;
        ClearStyleData();
        PutStyleTrackBars(0, 3, {Cc(0, 7, 90), Cc(2, 7, 32), Note(2, 60)}, 1);
        StyleHeaders(0, 3).Volume = 80;
        EXPECT_EQ(SettleStartLevels(model), 0);
        EXPECT_EQ(StyleHeaders(0, 3).Volume, 80);
    }
}

TEST_F(StartLevels, ALevelSetIsWhatTheTrackPlaysAtItsFirstNote) {
    struct Case {
        const char* what;
        std::uint8_t model;
        EventList events;
        std::int16_t header;        // the header's value of the level before
        TrackLevel level;
        std::int16_t value;         // set, in the header's unit
        std::int16_t headerAfter;
        std::vector<std::tuple<int, int, int>> controllersAfter;
        std::int16_t plays;
    };
    const Case cases[] = {
        {"a GEM track without a start volume gets one behind its sound", 17, {Program(0, 5), Note(0, 60)}, 80,
         TrackLevel::Volume, 40, 80, {{0, 7, 40}}, 40},
        {"a Roland pan: the header and every controller before the first note, not the later one", 8,
         {Cc(0, 10, 38), Cc(1, 10, 40), Note(2, 60), Cc(400, 10, 90)}, 82, TrackLevel::Pan, 10, 10,
         {{0, 10, 10}, {1, 10, 10}, {400, 10, 90}}, 10},
        {"an SFF header keeps the level: no controller is added", 33, {Note(0, 60)}, 100, TrackLevel::Reverb, 96, 96, {}, 96},
        {"a Kawai CP reverb is one of its 16 levels", 38, {Cc(0, 91, 46), Note(0, 60)}, 9, TrackLevel::Reverb, 7, 7,
         {{0, 91, KawaiCpLevel(7)}}, KawaiCpLevel(7)},
        {"a track that plays nothing gets no controller", 17, {Program(0, 5)}, 80, TrackLevel::Pan, 16, 80, {}, -1},
        {"not set: the start controllers go, the header's default plays", 8, {Cc(0, 7, 38), Note(0, 60), Cc(9, 7, 20)}, 90,
         TrackLevel::Volume, -1, -1, {{9, 7, 20}}, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        ClearStyleData();
        PutStyleTrackBars(0, 2, c.events, 1);
        const std::uint8_t number = TrackLevelController(c.level);
        std::int16_t TrackHeader::*field = c.level == TrackLevel::Volume ? &TrackHeader::Volume
                                           : c.level == TrackLevel::Pan  ? &TrackHeader::Pan
                                                                         : &TrackHeader::Reverb;
        StyleHeaders(0, 2).*field = c.header;
        ASSERT_TRUE(SetStartLevel(c.model, 0, 2, c.level, c.value));
        EXPECT_EQ(StyleHeaders(0, 2).*field, c.headerAfter);
        EXPECT_EQ(Controllers(0, 2, number), c.controllersAfter);
        EXPECT_EQ(PlayedStartLevel(c.model, 0, 2, c.level), c.plays);
        if (c.value >= 0) {
            EXPECT_EQ(ShownStartLevel(c.model, 0, 2, c.level), c.model == 38 ? c.value : c.plays);
        }
    }
}

}  // namespace
}  // namespace qv
