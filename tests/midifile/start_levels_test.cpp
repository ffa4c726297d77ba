// A track's start levels: the value in force at its first note, what setting it writes, and the
// settling that makes a header and a track's start controllers agree, as the player renders it.
#include "convert/start_levels.h"

#include <algorithm>
#include <array>

#include "state/korg_state.h"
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

// The level the player's rendering of a track leaves a controller at once every event of its
// first note's tick has sounded, as a synthesizer hears it (a reset of all controllers puts
// the expression to 127); -1 where it sends none.
int HeardAtFirstNote(const Rendered& r, std::uint8_t number) {
    std::int32_t first = -1;
    for (const MidiEvent& e : r.events)
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && (first < 0 || e.Time < first)) first = e.Time;
    int heard = -1;
    for (const MidiEvent& e : r.events) {
        if ((first >= 0 && e.Time > first) || (e.Status & 0xF0) != 0xB0) continue;
        if (e.Data1 == number) heard = e.Data2;
        if (number == 11 && e.Data1 == 121) heard = 127;
    }
    return heard;
}

// The events of the style track at (part, slot) in order: (time, status high nibble, data1).
std::vector<std::tuple<int, int, int>> Order(std::uint8_t part, int slot) {
    std::vector<std::tuple<int, int, int>> out;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = h.FirstEvent; i < h.FirstEvent + h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (!IsEndMarker(e)) out.emplace_back(e.Time, e.Status >> 4, e.Data1);
    }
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

    // A GEM record keeps one volume per track position, which the player sends at the start of
    // every track of the position: the header of the track takes what it plays (a save keeps
    // the difference as the track's own controller).
    DestinationModel = 17;
    ClearStyleData();
    PutStyleTrackBars(0, 3, {Cc(0, 7, 90), Cc(2, 7, 32), Note(2, 60)}, 1);
    StyleHeaders(0, 3).Volume = 80;
    EXPECT_EQ(SettleStartLevels(17), 1);
    EXPECT_EQ(StyleHeaders(0, 3).Volume, 32);

    // Headers that keep no start level of the track's own stay as the file's record holds them:
    // a Solton volume (the style's one for the track number), a Technics level.
    for (const std::uint8_t model : {std::uint8_t{24}, std::uint8_t{5}}) {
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
        {"a GEM track without a start reverb gets one behind its sound", 17, {Program(0, 5), Note(0, 60)}, 80,
         TrackLevel::Reverb, 40, 80, {{0, 91, 40}}, 40},
        {"a GEM record's volume: the header, no controller added", 17, {Program(0, 5), Note(0, 60)}, 80,
         TrackLevel::Volume, 40, 40, {}, 40},
        {"GEM: a volume behind the first note on its tick is the one set", 17, {Note(0, 60), Cc(0, 7, 35), Note(0, 64)}, -1,
         TrackLevel::Volume, 30, 30, {{0, 7, 30}}, 30},
        {"GEM: a pan moved on the first note's tick, not the later one", 17,
         {Cc(0, 10, 87), Note(2, 60), Cc(2, 10, 94), Cc(48, 10, 68)}, 64, TrackLevel::Pan, 10, 10,
         {{0, 10, 10}, {2, 10, 10}, {48, 10, 68}}, 10},
        {"a Roland expression fade whose 127 follows the note: both on its tick, not the next", 8,
         {Cc(0, 11, 20), Note(0, 60), Cc(0, 11, 127), Cc(2, 11, 126)}, -1, TrackLevel::Expression, 100, -1,
         {{0, 11, 100}, {0, 11, 100}, {2, 11, 126}}, 100},
        {"a Roland pan: the header and every controller before the first note, not the later one", 8,
         {Cc(0, 10, 38), Cc(1, 10, 40), Note(2, 60), Cc(400, 10, 90)}, 82, TrackLevel::Pan, 10, 10,
         {{0, 10, 10}, {1, 10, 10}, {400, 10, 90}}, 10},
        {"an SFF header keeps the level: no controller is added", 33, {Note(0, 60)}, 100, TrackLevel::Reverb, 96, 96, {}, 96},
        {"a Kawai CP reverb is one of its 16 levels", 38, {Cc(0, 91, 46), Note(0, 60)}, 9, TrackLevel::Reverb, 7, 7,
         {{0, 91, KawaiCpLevel(7)}}, KawaiCpLevel(7)},
        {"a track that plays nothing gets no controller", 17, {Program(0, 5)}, 80, TrackLevel::Reverb, 16, 80, {}, -1},
        {"not set: the start controllers go, the header's default plays", 33, {Cc(0, 7, 38), Note(0, 60), Cc(9, 7, 20)}, 90,
         TrackLevel::Volume, -1, -1, {{9, 7, 20}}, 110},
        {"a Roland expression not set: the start controllers go, the start block's level plays", 8,
         {Cc(0, 11, 38), Note(0, 60), Cc(9, 11, 20)}, 90, TrackLevel::Expression, -1, 90, {{9, 11, 20}}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        ClearStyleData();
        PutStyleTrackBars(0, 2, c.events, 1);
        const std::uint8_t number = TrackLevelController(c.level);
        // (A Roland track's level is its start block's, the header's volume.)
        std::int16_t TrackHeader::*field = c.level == TrackLevel::Volume || (c.model >= 6 && c.model <= 10 && c.level == TrackLevel::Expression) ? &TrackHeader::Volume
                                           : c.level == TrackLevel::Pan        ? &TrackHeader::Pan
                                           : c.level == TrackLevel::Expression ? &TrackHeader::Expression
                                                                               : &TrackHeader::Reverb;
        StyleHeaders(0, 2).*field = c.header;
        ASSERT_TRUE(SetStartLevel(c.model, 0, 2, c.level, c.value));
        EXPECT_EQ(StyleHeaders(0, 2).*field, c.headerAfter);
        EXPECT_EQ(Controllers(0, 2, number), c.controllersAfter);
        EXPECT_EQ(PlayedStartLevel(c.model, 0, 2, c.level), c.plays);
        EXPECT_EQ(HeardAtFirstNote(Render({.part = 0, .track = 2}), number), c.plays) << "what the player plays";
        if (c.value >= 0) {
            EXPECT_EQ(ShownStartLevel(c.model, 0, 2, c.level), c.model == 38 ? c.value : c.plays);
        }
    }
}

// A Roland track keeps one level, its initial block's (the header's volume), which the keyboard
// plays as the track's expression, the track's own expression at its start replacing it: the
// player plays it once, at full volume, not as both the volume and the expression.
TEST_F(StartLevels, ARolandTrackPlaysItsOneLevelOnceAtFullVolume) {
    struct Case {
        const char* what;
        EventList events;
        std::int16_t level;   // what plays as the expression
    };
    const Case cases[] = {
        {"the initial block's level", {Note(0, 60)}, 82},
        {"the track's own expression at its start replaces it", {Cc(0, 11, 60), Note(0, 60)}, 60},
    };
    for (const std::uint8_t model : {std::uint8_t{6}, std::uint8_t{8}, std::uint8_t{10}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", model " + std::to_string(model));
            DestinationModel = model;
            ClearStyleData();
            PutStyleTrackBars(0, 2, c.events, 1);
            StyleHeaders(0, 2).Volume = 82;
            const Rendered played = Render({.part = 0, .track = 2});
            EXPECT_EQ(HeardAtFirstNote(played, 7), 127);
            EXPECT_EQ(HeardAtFirstNote(played, 11), c.level);
            EXPECT_EQ(PlayedStartLevel(model, 0, 2, TrackLevel::Volume), 127);
            EXPECT_EQ(PlayedStartLevel(model, 0, 2, TrackLevel::Expression), c.level);
            EXPECT_EQ(ShownStartLevel(model, 0, 2, TrackLevel::Expression), c.level) << "what the editor shows";
        }
}

TEST_F(StartLevels, ALevelIsReadThroughTheFirstNotesTickWhateverTheOrderThere) {
    struct Case {
        const char* what;
        std::uint8_t model;
        EventList events;
        TrackLevel level;
        std::int16_t shown;
    };
    const Case cases[] = {
        {"GEM: a volume behind the note on its tick", 17, {Note(0, 60), Cc(0, 7, 35), Note(0, 64)}, TrackLevel::Volume, 35},
        {"Roland: an expression fade's 127 behind the note, not the 126 two ticks on", 8,
         {Cc(0, 11, 20), Note(0, 60), Cc(0, 11, 127), Cc(2, 11, 126)}, TrackLevel::Expression, 127},
        {"GEM: a pan moved on the note's tick", 17, {Cc(0, 10, 87), Note(2, 60), Cc(2, 10, 94), Cc(48, 10, 68)},
         TrackLevel::Pan, 94},
        {"a controller a tick after the note is not yet heard", 8, {Cc(0, 10, 40), Note(0, 60), Cc(1, 10, 90)},
         TrackLevel::Pan, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        ClearStyleData();
        PutStyleTrackBars(0, 2, c.events, 1);
        EXPECT_EQ(ShownStartLevel(c.model, 0, 2, c.level), c.shown);
        EXPECT_EQ(PlayedStartLevel(c.model, 0, 2, c.level), c.shown);
        EXPECT_EQ(HeardAtFirstNote(Render({.part = 0, .track = 2}), TrackLevelController(c.level)), c.shown);
    }
}

TEST_F(StartLevels, AStartControllerAddedGoesBehindTheSoundTheTrackStartsWith) {
    DestinationModel = 17;
    PutStyleTrackBars(0, 2, {Program(0, 5), Note(0, 60)}, 1);
    ASSERT_TRUE(SetStartLevel(17, 0, 2, TrackLevel::Reverb, 40));
    EXPECT_EQ(Order(0, 2), (std::vector<std::tuple<int, int, int>>{{0, 0xC, 5}, {0, 0xB, 91}, {0, 0x9, 60}}));
}

TEST_F(StartLevels, AResetOfAllControllersPutsTheExpressionTo127AndAnEditPlaysBehindIt) {
    // A PA-80/60 track: its expression byte in the style information is sent at its start,
    // then the reset the source's set-up put there.
    DestinationModel = 13;
    KorgStyleInfo.assign(1800, 0);
    const int at = KorgExpressionPlace(0, 2);
    ASSERT_GE(at, 0);
    KorgStyleInfo[static_cast<std::size_t>(at)] = 90;
    PutStyleTrackBars(0, 2, {Cc(0, 121, 0), Note(0, 60), Cc(96, 11, 90), Note(192, 62)}, 1);
    EXPECT_EQ(ShownStartLevel(13, 0, 2, TrackLevel::Expression), 127);
    EXPECT_EQ(PlayedStartLevel(13, 0, 2, TrackLevel::Expression), 127);
    EXPECT_EQ(HeardAtFirstNote(Render({.part = 0, .track = 2}), 11), 127);
    // The player follows the reset: the 90 at tick 96 equals the byte sent at the start, yet
    // the synthesizer is at 127 by then, so it is sent.
    const std::vector<Ev4> expressions = OfKind(Render({.part = 0, .track = 2}).events, 0xB);
    EXPECT_NE(std::find(expressions.begin(), expressions.end(), Ev4{96, 0xB0, 11, 90}), expressions.end());

    ASSERT_TRUE(SetStartLevel(13, 0, 2, TrackLevel::Expression, 80));
    EXPECT_EQ(KorgStyleInfo[static_cast<std::size_t>(at)], 80);
    EXPECT_EQ(Order(0, 2), (std::vector<std::tuple<int, int, int>>{{0, 0xB, 121}, {0, 0xB, 11}, {0, 0x9, 60}, {96, 0xB, 11}, {192, 0x9, 62}}));
    EXPECT_EQ(Controllers(0, 2, 11), (std::vector<std::tuple<int, int, int>>{{0, 11, 80}, {96, 11, 90}}));
    EXPECT_EQ(ShownStartLevel(13, 0, 2, TrackLevel::Expression), 80);
    EXPECT_EQ(HeardAtFirstNote(Render({.part = 0, .track = 2}), 11), 80) << "the edit plays";
    EXPECT_EQ(SettleStartLevels(13), 0);
}

TEST_F(StartLevels, AHeaderOfStepsSettlesOnTheStepNearestToWhatPlays) {
    struct Case {
        const char* what;
        std::uint8_t model;
        TrackLevel level;
        std::uint8_t plays;
        std::int16_t header, settled;
    };
    const Case cases[] = {
        {"Kawai CP reverb 30 with level 0", 38, TrackLevel::Reverb, 30, 0, 7},
        {"Kawai CP chorus 100 with level 3", 38, TrackLevel::Chorus, 100, 3, 15},
        {"Kawai Z 1000 chorus 60 with step 2", 37, TrackLevel::Chorus, 60, 2, 2},
        {"Kawai Z 1000 reverb 60 with step 0", 37, TrackLevel::Reverb, 60, 0, 2},
        // Between two steps of 30 the nearer one is kept, not the one below or above.
        {"Kawai Z 1000 chorus 80 with step 0: 90 is nearer than 60", 37, TrackLevel::Chorus, 80, 0, 3},
        {"Kawai Z 1000 chorus 40 with step 0: 30 is nearer than 60", 37, TrackLevel::Chorus, 40, 0, 1},
        {"Kawai Z 1000 reverb 110 with step 1: 120 is nearer than 90", 37, TrackLevel::Reverb, 110, 1, 4},
        {"Kawai Z 1000 reverb 100 with step 4: 90 is nearer than 120", 37, TrackLevel::Reverb, 100, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        ClearStyleData();
        const std::uint8_t number = TrackLevelController(c.level);
        PutStyleTrackBars(0, 2, {Cc(0, number, c.plays), Note(0, 60)}, 1);
        std::int16_t& header = c.level == TrackLevel::Reverb ? StyleHeaders(0, 2).Reverb : StyleHeaders(0, 2).Chorus;
        header = c.header;
        EXPECT_EQ(ShownStartLevel(c.model, 0, 2, c.level), c.settled) << "the editor shows the step of what plays";
        EXPECT_EQ(SettleStartLevels(c.model), c.header == c.settled ? 0 : 1);
        EXPECT_EQ(header, c.settled);
        EXPECT_EQ(Controllers(0, 2, number), (std::vector<std::tuple<int, int, int>>{{0, number, c.plays}}));
    }
}

TEST(HeaderLevels, EachModelKeepsTheLevelsItsFileKeepsForATrack) {
    using S = HeaderLevelScale;
    struct Row {
        std::uint8_t model;
        std::array<S, 7> scales;   // volume, expression, pan, reverb, chorus, resonance, brightness
    };
    const S H = S::Header, N = S::None, T = S::Times30, K = S::KawaiCp;
    const Row rows[] = {
        {5, {H, N, H, N, T, N, N}},    // Technics: the composer's volume, pan and digital effect
        {8, {H, N, H, H, H, N, N}},    // Roland
        {11, {H, N, H, N, N, N, N}},   // Korg i-series: a volume and pan per track number
        {12, {H, N, H, N, N, N, N}},
        {13, {H, N, H, H, H, N, N}},   // PA-80/60: the element's mix (its expression is the style information's)
        {14, {N, N, N, N, N, N, N}},   // GEM WS: read as a source only
        {17, {H, N, H, N, N, N, N}},   // GEM WK4: a volume and pan per track position
        {19, {H, N, H, N, N, N, N}},
        {20, {H, N, H, N, N, N, N}},   // Wersi Pegasus
        {21, {H, N, H, H, N, N, N}},   // Wersi Pegasus2: a reverb per track slot
        {22, {H, N, H, H, H, N, N}},   // Wersi Open Art System: a reverb and chorus per track slot
        {24, {H, N, H, H, H, N, N}},   // Solton / Ketron
        {28, {N, N, N, N, N, N, N}},   // a MIDI file
        {33, {H, H, H, H, H, H, H}},   // Yamaha SFF
        {37, {H, N, H, T, T, N, N}},   // Kawai Z 1000: the effects are switches
        {38, {H, N, H, K, K, N, N}},   // Kawai CP: the effects are 16 levels
    };
    for (const Row& row : rows)
        for (std::size_t l = 0; l < kTrackLevels.size(); ++l)
            EXPECT_EQ(HeaderScaleOf(row.model, TrackLevelController(kTrackLevels[l])), row.scales[l])
                << "model " << int{row.model} << " controller " << int{TrackLevelController(kTrackLevels[l])};
}

TEST_F(StartLevels, ATrackPlaysThePanAndVolumeItsFileKeepsWhereItSetsNone) {
    // A track with only a note plays the header's levels: a Wersi Open Art System pan, a GEM
    // record's volume and pan, a Korg i-series and a Kawai volume.
    struct Case {
        std::uint8_t model;
        TrackLevel level;
    };
    for (const Case c : {Case{22, TrackLevel::Pan}, Case{17, TrackLevel::Volume}, Case{17, TrackLevel::Pan},
                         Case{12, TrackLevel::Volume}, Case{38, TrackLevel::Volume}, Case{37, TrackLevel::Volume},
                         Case{13, TrackLevel::Reverb}}) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " controller " + std::to_string(TrackLevelController(c.level)));
        DestinationModel = c.model;
        ClearStyleData();
        PutStyleTrackBars(0, 2, {Note(0, 60)}, 1);
        TrackHeader& h = StyleHeaders(0, 2);
        (c.level == TrackLevel::Volume ? h.Volume : c.level == TrackLevel::Pan ? h.Pan : h.Reverb) = 30;
        EXPECT_EQ(HeardAtFirstNote(Render({.part = 0, .track = 2}), TrackLevelController(c.level)), 30);
        EXPECT_EQ(ShownStartLevel(c.model, 0, 2, c.level), 30);
    }
}

}  // namespace
}  // namespace qv
