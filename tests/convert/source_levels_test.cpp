// A converted track plays the levels of the source channel whose notes it plays, as each
// destination's format keeps them: also a track the conversion cut from a channel at a sound
// change, and a Korg PA-80/60 or Roland track, which keeps one level.
#include "convert/source_levels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "convert/style_roads.h"
#include "makers/yamaha/sff_test_support.h"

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

}  // namespace
}  // namespace qv
