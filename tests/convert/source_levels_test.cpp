// A converted track plays the levels of the source channel whose notes it plays, as each
// destination's format keeps them: also a track the conversion cut from a channel at a sound
// change, and a Korg PA-80/60 or Roland track, which keeps one level.
#include "convert/source_levels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "convert/style_roads.h"
#include "convert/work_tracks.h"
#include "engine_test_state.h"
#include "makers/yamaha/sff_test_support.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace roads;

void WriteStyle(const std::string& path, const sfftest::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SourceLevelRoads : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }

    // The style converted into `model`, what it plays and the source channel of each track.
    struct Converted {
        played::PlayedStyle played;
        played::SourceSide side;
        std::map<std::tuple<int, int, int>, played::TrackSource> sources;
    };
    Converted Convert(std::uint8_t model, const std::string& file) {
        Converted c;
        StartProgram(model, nullptr);
        AutoVari = kFalse;
        EXPECT_TRUE(LoadSource({file, std::uint8_t{33}})) << MessagesShown();
        c.side = played::TakeSourceSide();
        EXPECT_TRUE(ConvertStyle(SourceModel, DestinationModel)) << MessagesShown();
        for (int p = 0; p < DestinationPartCount; ++p)
            c.side.partOf.push_back(PartAssignment[static_cast<std::size_t>(IsE600BasicPart(p, DestinationPartCount) ? p + 1 : p)]);
        c.played = played::TakePlayed();
        c.sources = played::FindTrackSources(c.played, c.side);
        return c;
    }

    testing::TempFolder folder_;
};

// The chord channel's set-up: volume 56, pan 48, reverb 44, chorus 24 and program 0; its notes
// at tick 0, then a program change to 24 at tick 768 and notes there. A pad channel with volume
// 53 and expression 127 beside it.
sfftest::Bytes StyleWithASoundChange() {
    sfftest::SffTrack track;
    track.Head("Cut");
    track.Marker(0, "Main A");
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Program(0, 11, 0, 0, 0);
    track.Program(0, 12, 48, 0, 0);
    track.Controller(0, 11, 7, 56);
    track.Controller(0, 11, 10, 48);
    track.Controller(0, 11, 91, 44);
    track.Controller(0, 11, 93, 24);
    track.Controller(0, 12, 7, 53);
    track.Controller(0, 12, 11, 127);
    for (int beat = 0; beat < 8; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(0, 10, 36, 90, 700);
    track.Note(768, 10, 43, 90, 700);
    track.Note(0, 11, 60, 80, 300);
    track.Note(0, 11, 64, 80, 300);
    track.Note(384, 11, 62, 80, 300);
    track.Program(768, 11, 24, 0, 0);
    track.Note(768, 11, 60, 80, 300);
    track.Note(768, 11, 64, 80, 300);
    track.Note(1152, 11, 67, 80, 300);
    track.Note(0, 12, 67, 70, 1400);
    return sfftest::SffFile(track, 1536);
}

// The two tracks a sound change cuts a channel into both play the channel's levels: the track of
// the second sound starts with them, not with the destination's defaults for a new track.
TEST_F(SourceLevelRoads, BothTracksOfAChannelCutAtASoundChangePlayItsLevels) {
    const std::string file = folder_.File("CUT.STY");
    WriteStyle(file, StyleWithASoundChange());
    for (const std::uint8_t model : {std::uint8_t{8}, std::uint8_t{12}, std::uint8_t{13}, std::uint8_t{17},
                                     std::uint8_t{21}, std::uint8_t{22}, std::uint8_t{33}, std::uint8_t{38}}) {
        RegisterMakerModules();
        InitModelNames();
        SCOPED_TRACE(ModelNames[model]);
        const Converted c = Convert(model, file);
        // The tracks of Main A's parts that the chord channel's notes start, by their first tick.
        std::map<int, std::set<std::int32_t>> cutTracks;
        for (const auto& [key, source] : c.sources)
            if (source.found && source.channel == 11) cutTracks[std::get<0>(key)].insert(source.tick);
        bool cut = false;
        for (const auto& [part, ticks] : cutTracks) cut = cut || (ticks.count(0) && ticks.count(768));
        EXPECT_TRUE(cut) << "no part plays the chord channel's two sounds on two tracks";
        const played::SourceLevelDifferences d =
            played::CompareSourceLevels(c.played, c.sources, "CUT.STY", played::StyleVolumeFactor(c.played, c.sources));
        EXPECT_GT(d.tracks, 0);
        EXPECT_EQ(d.unmatched, 0);
        EXPECT_EQ(d.differ, 0) << (d.first.empty() ? std::string() : d.first.front());
    }
}

// A PA-80/60 track of the parts that play at volume 110 carries the level of its source once, in
// its expression; a Roland track plays its one level once, as its expression at full volume. A
// source at volume 53 and expression 127 plays 53.
TEST_F(SourceLevelRoads, APa80AndARolandTrackPlayTheirSourcesLevelOnce) {
    const std::string file = folder_.File("ONCE.STY");
    WriteStyle(file, StyleWithASoundChange());
    struct Case {
        std::uint8_t model;
        int volume, expression;
    };
    for (const Case m : {Case{13, 110, 53}, Case{8, 127, 53}}) {
        RegisterMakerModules();
        InitModelNames();
        SCOPED_TRACE(ModelNames[m.model]);
        const Converted c = Convert(m.model, file);
        int pads = 0;
        for (const auto& [key, source] : c.sources) {
            if (!source.found || source.channel != 12 || (m.model == 13 && std::get<0>(key) >= 8)) continue;
            ++pads;
            const played::PlayedTrack& track = c.played.at(key);
            EXPECT_EQ(track.levels[played::kVolume], m.volume) << played::PlayedTrackName(key);
            EXPECT_EQ(track.levels[played::kExpression], m.expression) << played::PlayedTrackName(key);
        }
        EXPECT_GT(pads, 0);
    }
}

// The main drum channel (volume 86) plays the pattern; the second drum channel (volume 54)
// strikes once on its own at the part's end, as a pickup into the next round.
sfftest::Bytes StyleWithAPickupOfTheSecondDrums() {
    sfftest::SffTrack track;
    track.Head("Pickup");
    track.Marker(0, "Main A");
    track.Program(0, 8, 0, 127, 0);
    track.Program(0, 9, 0, 127, 0);
    track.Controller(0, 8, 7, 54);
    track.Controller(0, 9, 7, 86);
    for (int beat = 0; beat < 7; ++beat) track.Note(beat * 192, 9, beat % 2 == 0 ? 36 : 38, 100, 20);
    track.Note(1492, 8, 56, 90, 3);
    return sfftest::SffFile(track, 1536);
}

// A Roland style keeps one drum track, which plays both drum channels, and starts each round
// with the level it ended the last one with: the main drums' level comes back behind the second
// drums' pickup, and the part plays it from its first note.
TEST_F(SourceLevelRoads, ARolandDrumTrackStartsWithTheMainDrumsLevelBehindAPickupOfTheOther) {
    const std::string file = folder_.File("PICKUP.STY");
    WriteStyle(file, StyleWithAPickupOfTheSecondDrums());
    RegisterMakerModules();
    InitModelNames();
    const Converted c = Convert(8, file);
    int drums = 0;
    for (const auto& [key, source] : c.sources) {
        if (!source.found || source.channel != 9) continue;
        ++drums;
        const played::PlayedTrack& track = c.played.at(key);
        EXPECT_EQ(track.levels[played::kVolume], 127) << played::PlayedTrackName(key);
        EXPECT_EQ(track.levels[played::kExpression], 86) << played::PlayedTrackName(key);
    }
    EXPECT_GT(drums, 0);
    const played::SourceLevelDifferences d = played::CompareSourceLevels(c.played, c.sources, "PICKUP.STY", 1.0);
    EXPECT_EQ(d.differ, 0) << (d.first.empty() ? std::string() : d.first.front());
}

// The count of track parts that play another level than their source, on styles built by
// hand: a source part 0 in the import buffer (stride 10, one chord group), a style in memory
// of twelve parts of eight tracks, and what each track plays as the test tells it.
class SourceLevelCount : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetEngineState();
        TracksPerChord = 8;
        ChordGroups = 1;
        DestinationPartCount = 12;
        StyleHeaders.Dim(11, 7);
        ClearStyleData();
        ImpTrackStride = 10;
        ImpChordGroups = 1;
        ImpHeaders.Dim(0, 9);
        ClearImpData();
    }

    static MidiEvent Cc(std::int32_t time, int channel, std::uint8_t number, std::uint8_t value) {
        return testing::Ev(time, static_cast<std::uint8_t>(0xB0 | channel), number, value);
    }
    static MidiEvent Note(std::int32_t time, int channel, std::uint8_t key) {
        return testing::Ev(time, static_cast<std::uint8_t>(0x90 | channel), key, 100, 48);
    }
    static void PutSource(int slot, const EventList& events) { ASSERT_TRUE(testing::PutEvents(ImpData, 0, slot, events)); }
    static void PutStyle(int part, int slot, const EventList& events) {
        ASSERT_TRUE(testing::PutEvents(StyleData, part, slot, events));
    }
    // The source side, every destination part fed by source part 0.
    static played::SourceSide Side() {
        played::SourceSide side = played::TakeSourceSide();
        side.partOf.assign(static_cast<std::size_t>(DestinationPartCount), 0);
        return side;
    }
    static played::PlayedTrack Plays(int volume, int expression = -1) {
        played::PlayedTrack track;
        track.levels[played::kVolume] = volume;
        track.levels[played::kExpression] = expression;
        track.notes = 1;
        return track;
    }
};

// A track that plays another level than its source channel is counted, one that plays its
// source's is not.
TEST_F(SourceLevelCount, ATrackAtAnotherLevelThanItsSourceChannelIsCounted) {
    DestinationModel = 12;
    PutSource(3, {Cc(0, 11, 7, 52), Note(0, 11, 60)});
    PutSource(4, {Cc(0, 12, 7, 80), Note(0, 12, 67)});
    PutStyle(0, 3, {Note(0, 11, 60)});
    PutStyle(0, 4, {Note(0, 12, 67)});
    played::PlayedStyle style;
    style[{0, 0, 3}] = Plays(36);
    style[{0, 0, 4}] = Plays(80);
    const auto sources = played::FindTrackSources(style, Side());
    const played::SourceLevelDifferences d = played::CompareSourceLevels(style, sources, "STYLE", 1.0);
    EXPECT_EQ(d.tracks, 2);
    EXPECT_EQ(d.unmatched, 0);
    EXPECT_EQ(d.differ, 1);
    ASSERT_EQ(d.first.size(), 1u);
    EXPECT_NE(d.first.front().find("level 36"), std::string::npos) << d.first.front();
    EXPECT_NE(d.first.front().find("source 52"), std::string::npos) << d.first.front();
}

// A source part plays a piano on its own channel 4 and a guitar on channel 12 whose noise keys
// the conversion moved to channel 4, onto a track of their own: the noise track's source is the
// guitar, whose notes no other track holds at those ticks, not the piano, whose notes its own
// track holds; the piano track's source stays the piano.
TEST_F(SourceLevelCount, NoiseKeysMovedOntoAChannelASourceTrackPlaysAreTheGuitars) {
    DestinationModel = 37;
    PutSource(2, {Cc(0, 4, 7, 53), Note(0, 4, 60), Note(192, 4, 64)});
    PutSource(3, {Cc(0, 12, 7, 85), Note(0, 12, 52), Note(0, 12, 40), Note(192, 12, 55), Note(192, 12, 41)});
    PutStyle(0, 2, {Note(0, 4, 60), Note(192, 4, 64)});
    PutStyle(0, 3, {Note(0, 12, 52), Note(192, 12, 55)});
    PutStyle(0, 4, {Note(0, 4, 40), Note(192, 4, 41)});
    played::PlayedStyle style;
    style[{0, 0, 2}] = Plays(53);
    style[{0, 0, 3}] = Plays(85);
    style[{0, 0, 4}] = Plays(85);
    const auto sources = played::FindTrackSources(style, Side());
    EXPECT_EQ(sources.at({0, 0, 2}).channel, 4) << "the piano";
    EXPECT_EQ(sources.at({0, 0, 3}).channel, 12) << "the guitar";
    EXPECT_EQ(sources.at({0, 0, 4}).channel, 12) << "the guitar's noise keys";
    const played::SourceLevelDifferences d = played::CompareSourceLevels(style, sources, "STYLE", 1.0);
    EXPECT_EQ(d.tracks, 3);
    EXPECT_EQ(d.differ, 0) << (d.first.empty() ? std::string() : d.first.front());
}

// A conversion may move a note a step, where an articulation's program change takes its tick:
// a guitar's chord (channel 7) struck at 0 plays at 2, where the channel eight above strikes the
// same keys, which a track of their own plays (whole octaves off, where its sound plays so). The
// chord is the guitar's; with no other track holding those notes, or where another track plays
// the guitar's own notes too, the answers stay.
TEST_F(SourceLevelCount, ANoteMovedOntoTheStrikeOfAChannelAnotherTrackPlaysKeepsItsOwnChannel) {
    PutSource(2, {Cc(0, 7, 7, 41), Note(0, 7, 53), Note(0, 7, 55), Note(4, 7, 57)});
    PutSource(3, {Cc(0, 15, 7, 66), Note(2, 15, 55), Note(2, 15, 60), Note(2, 15, 64)});
    const played::SourceSide side = Side();
    const std::vector<MidiEvent> moved = {Note(2, 7, 53), Note(2, 7, 55), Note(4, 7, 57)};
    const played::HeldNotes chordElsewhere = {{15, 2, 55}, {15, 2, 60}, {15, 2, 64}};
    // The other track plays the chord an octave down (its sound an octave off).
    const played::HeldNotes chordOctaveDown = {{15, 2, 43}, {15, 2, 48}, {15, 2, 52}};
    const std::vector<MidiEvent> inPlace = {Note(0, 7, 53), Note(0, 7, 55), Note(4, 7, 57)};
    const played::HeldNotes guitarElsewhere = {{7, 0, 53}, {7, 0, 55}, {7, 4, 57}};
    struct Case {
        const char* what;
        const std::vector<MidiEvent>& track;
        std::size_t note;
        played::HeldNotes held;
        int channel;
    };
    const Case cases[] = {
        {"moved onto notes another track holds", moved, 1, chordElsewhere, 7},
        {"moved onto notes another track holds an octave down", moved, 1, chordOctaveDown, 7},
        {"moved, nothing held elsewhere", moved, 1, {}, 15},
        {"in place, the guitar doubled by another track", inPlace, 1, guitarElsewhere, 7},
        {"in place, the other channel's notes held", inPlace, 0, chordElsewhere, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        played::ChannelNotes found;
        EXPECT_EQ(played::SourceChannelOfNote(side, 0, c.track, c.track[c.note], found, c.held), c.channel);
    }
}

// A Roland track of a main part, which loops, starts at the level its source ends the part
// with; one of an intro, a fill or an ending, which play once, at the level of its first note.
TEST_F(SourceLevelCount, ARolandPartThatPlaysOnceIsHeldToTheLevelOfItsFirstNote) {
    DestinationModel = 8;
    PartRoleCounts = {4, 2, 4, 2};
    const std::vector<std::pair<PartRoleList*, std::vector<std::uint8_t>>> roles = {
        {&MainParts, {2, 3, 4, 5}}, {&IntroParts, {0, 1}}, {&FillParts, {6, 7, 8, 9}}, {&EndingParts, {10, 11}}};
    for (const auto& [list, parts] : roles) std::copy(parts.begin(), parts.end(), list->begin() + 1);   // counted from 1
    // The source fades from 100 at its first note to 40.
    PutSource(3, {Cc(0, 11, 7, 127), Cc(0, 11, 11, 100), Note(0, 11, 60), Cc(384, 11, 11, 40), Note(384, 11, 62)});
    struct Case {
        const char* what;
        int part;
        int plays;   // the expression the track starts with
        int counted;
    };
    const Case cases[] = {
        {"an ending at its first note's level", 10, 100, 0}, {"an ending at its last level", 10, 40, 1},
        {"an intro at its first note's level", 0, 100, 0},   {"a fill at its last level", 6, 40, 1},
        {"a main part at its last level", 2, 40, 0},          {"a main part at neither", 2, 70, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutStyle(c.part, 3, {Cc(0, 11, 11, static_cast<std::uint8_t>(c.plays)), Note(0, 11, 60), Cc(384, 11, 11, 40), Note(384, 11, 62)});
        played::PlayedStyle style;
        style[{c.part, 0, 3}] = Plays(127, c.plays);
        const auto sources = played::FindTrackSources(style, Side());
        const played::SourceLevelDifferences d = played::CompareSourceLevels(style, sources, "STYLE", 1.0);
        EXPECT_EQ(d.tracks, 1);
        EXPECT_EQ(d.differ, c.counted) << (d.first.empty() ? std::string() : d.first.front());
    }
}

}  // namespace
}  // namespace qv
