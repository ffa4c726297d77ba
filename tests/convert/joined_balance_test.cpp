// The count of joined track parts off balance: a destination track that plays the notes of two
// source channels at the level of one is found, one whose velocities carry each channel's own
// level is not, and a track of one channel is no joined part at all.
#include "convert/joined_balance.h"

#include <gtest/gtest.h>

#include "midifile/render_params.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "convert/style_roads.h"
#include "makers/yamaha/sff_test_support.h"

namespace qv {
namespace {

using namespace roads;

// Notes of two channels: `first` at 0 dB, the other at `apart` dB from their sources.
std::vector<played::BalancedNote> TwoChannels(double apart, int velocity = 100) {
    std::vector<played::BalancedNote> notes;
    for (int i = 0; i < 5; ++i) {
        notes.push_back({8, 100, 0.0});
        notes.push_back({9, velocity, apart});
    }
    return notes;
}

TEST(JoinedBalance, TwoChannelsAreOffBalanceOnlyWhenTheirMediansLieMoreThanThreeDbApart) {
    struct Case {
        const char* what;
        std::vector<played::BalancedNote> notes;
        bool joined, off;
        int clipped;
    };
    std::vector<played::BalancedNote> spreadOut = TwoChannels(0.0);
    // The median, not the mean: two notes far off move the other channel by nothing.
    spreadOut.push_back({9, 100, 20.0});
    spreadOut.push_back({9, 100, 20.0});
    std::vector<played::BalancedNote> threeChannels = TwoChannels(1.0);
    for (int i = 0; i < 3; ++i) threeChannels.push_back({10, 90, -2.5});
    std::vector<played::BalancedNote> atTop = TwoChannels(-6.0, 101);
    for (played::BalancedNote& n : atTop)
        if (n.channel == 9) n.top = true;
    // Held at the top, a channel far below is no measure of the others: with it out, the
    // channel 4 dB below at 127 is held too, not off balance.
    std::vector<played::BalancedNote> heldBelowHeld = TwoChannels(0.0);
    for (played::BalancedNote& n : heldBelowHeld)
        if (n.channel == 9) n = {9, 127, -4.0};
    for (int i = 0; i < 3; ++i) heldBelowHeld.push_back({5, 127, -25.0});
    std::vector<played::BalancedNote> freeBelowHeld = heldBelowHeld;
    for (played::BalancedNote& n : freeBelowHeld)
        if (n.channel == 9) n.velocity = 100;
    const Case cases[] = {
        {"a channel at 127 below its channels, another far below held too", heldBelowHeld, true, false, 8},
        {"a channel free to come up below its channels, another far below held", freeBelowHeld, true, true, 3},
        {"2.9 dB apart", TwoChannels(2.9), true, false, 0},
        {"3.1 dB apart", TwoChannels(3.1), true, true, 0},
        {"3.1 dB below", TwoChannels(-3.1), true, true, 0},
        {"7 dB apart (56 against 84)", TwoChannels(40.0 * std::log10(84.0 / 56.0)), true, true, 0},
        {"a few notes far off", spreadOut, true, false, 0},
        {"three channels 3.5 dB apart at most", threeChannels, true, true, 0},
        {"one channel", {{9, 100, 0.0}, {9, 100, 12.0}}, false, false, 0},
        // At velocity 127 a note too quiet cannot come up: counted apart, out of the medians.
        {"too quiet at velocity 127", TwoChannels(-6.0, 127), true, false, 5},
        {"too loud at velocity 1", TwoChannels(6.0, 1), true, false, 5},
        // At the end of its range the other way it could move: it is off balance.
        {"too loud at velocity 127", TwoChannels(6.0, 127), true, true, 0},
        {"too quiet at velocity 1", TwoChannels(-6.0, 1), true, true, 0},
        {"velocity 127 within 3 dB", TwoChannels(-2.9, 127), true, false, 0},
        // A note saved at the loudest its format plays renders softer than 127 on some sounds.
        {"too quiet at the format's loudest", atTop, true, false, 5},
        {"too quiet, not at the format's loudest", TwoChannels(-6.0, 101), true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const played::PartBalance b = played::BalanceOf(c.notes);
        EXPECT_EQ(b.joined, c.joined);
        EXPECT_EQ(b.off, c.off) << b.spread;
        EXPECT_EQ(b.clipped, c.clipped);
    }
}

TEST(JoinedBalance, LoudnessFollowsTheGeneralMidiCurveOfVelocityVolumeAndExpression) {
    EXPECT_NEAR(played::LoudnessDb(127, 127, 127), 0.0, 1e-9);
    EXPECT_NEAR(played::LoudnessDb(100, 84, 127) - played::LoudnessDb(100, 56, 127), 40.0 * std::log10(84.0 / 56.0), 1e-9);
    // A velocity and a level are on one scale: 100 x 56 / 84 at 84 sounds as 100 at 56.
    EXPECT_NEAR(played::LoudnessDb(100 * 56 / 84, 84, 127), played::LoudnessDb(100, 56, 127), 0.2);
    EXPECT_NEAR(played::LoudnessDb(100, 127, 64), played::LoudnessDb(100, 64, 127), 1e-9);
}

void WriteStyle(const std::string& path, const sfftest::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Main A: the sub-rhythm channel (8, volume 56) and the drum kit (9, volume 84) strike together
// at 0 and then take turns every eighth note, all at velocity 80; a bass (channel 10) plays on
// its own. `subRhythm` false leaves the sub-rhythm channel out.
sfftest::Bytes TwoDrumChannels(bool subRhythm) {
    sfftest::SffTrack track;
    track.Head("Joined");
    track.Marker(0, "Main A");
    track.Program(0, 8, 0, 127, 0);
    track.Program(0, 9, 0, 127, 0);
    track.Program(0, 10, 33, 0, 0);
    track.Controller(0, 8, 7, 56);
    track.Controller(0, 9, 7, 84);
    track.Controller(0, 10, 7, 90);
    // (A kick and a conga: keys whose velocity no destination's drum map changes.)
    track.Note(0, 9, 36, 80, 20);
    if (subRhythm) track.Note(0, 8, 63, 80, 20);
    for (int eighth = 1; eighth < 16; ++eighth) {
        if (eighth % 2 == 0) track.Note(eighth * 96, 9, 36, 80, 20);
        else if (subRhythm) track.Note(eighth * 96, 8, 63, 80, 20);
    }
    for (int beat = 0; beat < 8; ++beat) track.Note(beat * 192, 10, 36 + (beat % 2) * 7, 90, 150);
    return sfftest::SffFile(track, 1536);
}

class JoinedBalanceRoads : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }

    struct Converted {
        played::PlayedStyle played;
        played::SourceSide side;
        std::map<std::tuple<int, int, int>, played::TrackSource> sources;
    };
    Converted Convert(std::uint8_t model, const std::string& file) {
        RegisterMakerModules();
        InitModelNames();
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

// Destinations that give the drum kit and the sub-rhythm one track: a Technics KN model and a
// Solton (one level per track, in the header), a Roland (the level in the expression), a GEM.
constexpr std::uint8_t kSharedDrumTrack[] = {5, 8, 17, 24};

std::string Lines(const played::JoinedBalanceCount& count) {
    std::string text;
    for (const std::string& line : count.first) text += "\n  " + line;
    return text;
}

// The drum track: the sub-rhythm (channel 9, volume 56) and the kit (channel 10, volume
// 84) strike together and alternate in one destination track. Each channel's notes play at their
// own loudness, within 1 dB (a conversion that played one channel at the other's level put their
// medians 40 log10 (84 / 56), about 7 dB, apart).
TEST_F(JoinedBalanceRoads, ADrumTrackThatPlaysTheSubRhythmAndTheKitKeepsEachChannelsLoudness) {
    const std::string file = folder_.File("JOINED.STY");
    WriteStyle(file, TwoDrumChannels(true));
    for (const std::uint8_t model : kSharedDrumTrack) {
        SCOPED_TRACE(ModelNames[model]);
        const Converted c = Convert(model, file);
        played::SourceNoteCache cache(c.side);
        const played::JoinedBalanceCount count = played::CountJoinedBalance(c.played, c.sources, cache, "JOINED.STY");
        EXPECT_GT(count.joined, 0);
        EXPECT_EQ(count.off, 0) << Lines(count);
        EXPECT_EQ(count.withoutSource, 0);
        EXPECT_EQ(count.clipped, 0);
        for (const auto& [key, balance] : count.parts) {
            SCOPED_TRACE(played::PlayedTrackName(key));
            ASSERT_EQ(balance.medians.size(), 2u);
            EXPECT_LT(balance.spread, 1.0);
            EXPECT_EQ(balance.notes.at(8), 9);
            EXPECT_EQ(balance.notes.at(9), 8);
        }
    }
}

// The same track with velocities that carry each channel's level (velocity x own level / the
// level the track plays there) is in balance; so is every other track.
TEST_F(JoinedBalanceRoads, ADrumTrackWhoseVelocitiesCarryEachChannelsLevelIsInBalance) {
    const std::string file = folder_.File("CARRIED.STY");
    WriteStyle(file, TwoDrumChannels(true));
    for (const std::uint8_t model : kSharedDrumTrack) {
        SCOPED_TRACE(ModelNames[model]);
        const Converted c = Convert(model, file);
        played::SourceNoteCache cache(c.side);
        const played::JoinedBalanceCount before = played::CountJoinedBalance(c.played, c.sources, cache, "CARRIED.STY");
        ASSERT_GT(before.joined, 0);
        const auto rendered = played::RenderGroupZero([&] {
            std::vector<std::tuple<int, int, int>> keys;
            for (const auto& [key, balance] : before.parts) keys.push_back(key);
            return keys;
        }());
        played::SourceNoteCache probe(c.side);
        for (const auto& [key, notes] : rendered) {
            const TrackHeader& h = StyleHeaders(std::get<0>(key), std::get<2>(key));
            for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) != 0x90 || e.Data2 == 0) continue;
                const auto played = std::find_if(notes.begin(), notes.end(), [&](const played::RenderedNote& n) { return n.tick == e.Time; });
                ASSERT_NE(played, notes.end());
                const double trackLevel = played->volume * (played->expression < 0 ? 127 : played->expression) / 127.0;
                const int channel = probe.ChannelOf(c.side.partOf[static_cast<std::size_t>(std::get<0>(key))],
                                                    played::StyleTrackEventsOf(std::get<0>(key), std::get<2>(key)), e, 0)
                                        .channel;
                ASSERT_TRUE(channel == 8 || channel == 9) << channel;
                const double ownLevel = channel == 8 ? 56.0 : 84.0;
                e.Data2 = static_cast<std::uint8_t>(std::clamp<long>(std::lround(80 * ownLevel / trackLevel), 1, 127));
            }
        }
        played::SourceNoteCache fresh(c.side);
        const played::JoinedBalanceCount after = played::CountJoinedBalance(c.played, c.sources, fresh, "CARRIED.STY");
        EXPECT_EQ(after.joined, before.joined);
        EXPECT_EQ(after.off, 0) << Lines(after);
        EXPECT_EQ(after.clipped, 0);
        for (const auto& [key, balance] : after.parts) EXPECT_LT(balance.spread, 1.0) << played::PlayedTrackName(key);
    }
}

// Without the sub-rhythm every track plays one channel: no joined part, nothing off balance.
TEST_F(JoinedBalanceRoads, TracksOfOneChannelEachAreNoJoinedPart) {
    const std::string file = folder_.File("ALONE.STY");
    WriteStyle(file, TwoDrumChannels(false));
    for (const std::uint8_t model : kSharedDrumTrack) {
        SCOPED_TRACE(ModelNames[model]);
        const Converted c = Convert(model, file);
        played::SourceNoteCache cache(c.side);
        const played::JoinedBalanceCount count = played::CountJoinedBalance(c.played, c.sources, cache, "ALONE.STY");
        EXPECT_EQ(count.joined, 0) << Lines(count);
        EXPECT_EQ(count.off, 0);
        EXPECT_EQ(count.withoutSource, 0);
    }
}

// The notes of a track part as the style in memory holds them, for a change a test makes.
template <typename Change>
void ChangeNotes(const std::tuple<int, int, int>& key, Change change) {
    const TrackHeader& h = StyleHeaders(std::get<0>(key), std::get<2>(key));
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) change(e);
    }
}

// A save may give every note of a track the track's channel: loaded back, each note keeps the
// source channel its converted twin had, and the part stays as far off balance as it was.
TEST_F(JoinedBalanceRoads, ALoadedBackTrackWhoseNotesLostTheirChannelsKeepsItsConvertedChannels) {
    const std::string file = folder_.File("LOADED.STY");
    WriteStyle(file, TwoDrumChannels(true));
    const Converted c = Convert(17, file);
    played::SourceNoteCache cache(c.side);
    const played::JoinedBalanceCount converted = played::CountJoinedBalance(c.played, c.sources, cache, "LOADED.STY");
    ASSERT_GT(converted.joined, 0);
    for (const auto& [key, balance] : converted.parts)
        ChangeNotes(key, [](MidiEvent& e) { e.Status = static_cast<std::uint8_t>(0x90 | 9); });
    const played::JoinedBalanceCount loaded = played::CountJoinedBalance(c.played, c.sources, cache, "LOADED.STY", true);
    EXPECT_EQ(loaded.off, converted.off) << Lines(loaded);
    EXPECT_EQ(loaded.withoutSource, 0);
    for (const auto& [key, balance] : converted.parts) {
        SCOPED_TRACE(played::PlayedTrackName(key));
        ASSERT_TRUE(loaded.parts.count(key));
        EXPECT_EQ(loaded.parts.at(key).notes, balance.notes);
        EXPECT_NEAR(loaded.parts.at(key).spread, balance.spread, 0.01);
    }
}

// A save may move a note onto its format's grid: loaded back, the note is measured against the
// source note its converted twin was, not against a neighbour of its channel that now lies
// nearer (a soft ghost note 16 ticks behind the kick).
TEST_F(JoinedBalanceRoads, ALoadedBackNoteTheSaveMovedIsMeasuredAgainstItsTwinsSourceNote) {
    sfftest::SffTrack track;
    track.Head("Ghosts");
    track.Marker(0, "Main A");
    track.Program(0, 8, 0, 127, 0);
    track.Program(0, 9, 0, 127, 0);
    track.Controller(0, 8, 7, 56);
    track.Controller(0, 9, 7, 84);
    for (int beat = 0; beat < 8; ++beat) {
        track.Note(beat * 192, 9, 36, 100, 10);
        track.Note(beat * 192 + 16, 9, 38, 30, 10);
        track.Note(beat * 192 + 96, 8, 63, 80, 10);
    }
    const std::string file = folder_.File("GHOSTS.STY");
    WriteStyle(file, sfftest::SffFile(track, 1536));
    const Converted c = Convert(17, file);
    played::SourceNoteCache cache(c.side);
    const played::JoinedBalanceCount converted = played::CountJoinedBalance(c.played, c.sources, cache, "GHOSTS.STY");
    ASSERT_GT(converted.joined, 0);
    ASSERT_EQ(converted.off, 0) << Lines(converted);
    for (const auto& [key, balance] : converted.parts)
        ChangeNotes(key, [](MidiEvent& e) {
            if (e.Data1 == 36) e.Time += 10;
        });
    const played::JoinedBalanceCount loaded = played::CountJoinedBalance(c.played, c.sources, cache, "GHOSTS.STY", true);
    EXPECT_EQ(loaded.off, 0) << Lines(loaded);
    for (const auto& [key, balance] : converted.parts) {
        SCOPED_TRACE(played::PlayedTrackName(key));
        ASSERT_TRUE(loaded.parts.count(key));
        EXPECT_NEAR(loaded.parts.at(key).spread, balance.spread, 0.5);
    }
}

// A format's rule that moves some notes (here: the sub-rhythm's conga played half as strong
// again) is a named row: the count takes the row's dB off those notes, counts them under it, and
// a note loaded back takes the row of its converted twin.
TEST_F(JoinedBalanceRoads, ANamedRowOfTheFormatTakesItsDbOffTheNotesItMoves) {
    const std::string file = folder_.File("ROW.STY");
    WriteStyle(file, TwoDrumChannels(true));
    const Converted c = Convert(17, file);
    played::SourceNoteCache probe(c.side);
    const played::JoinedBalanceCount before = played::CountJoinedBalance(c.played, c.sources, probe, "ROW.STY");
    ASSERT_GT(before.joined, 0);
    ASSERT_EQ(before.off, 0) << Lines(before);
    for (const auto& [key, balance] : before.parts)
        ChangeNotes(key, [](MidiEvent& e) {
            if (e.Data1 != 36) e.Data2 = static_cast<std::uint8_t>(std::lround(e.Data2 * 1.5));
        });
    const double raised = 40.0 * std::log10(1.5);
    const std::vector<played::BalanceRow> rows = {
        {"kick", "a row that matches no moved note", [](const played::BalanceNote& n) -> std::optional<double> {
             return n.sourceKey == 36 ? std::optional<double>(0.0) : std::nullopt;
         }},
        {"conga", "the sub-rhythm's conga plays half as strong again",
         [raised](const played::BalanceNote& n) -> std::optional<double> {
             return n.sourceChannel == 8 && n.sourceKey == 63 ? std::optional<double>(raised) : std::nullopt;
         }}};
    played::SourceNoteCache without(c.side);
    EXPECT_EQ(played::CountJoinedBalance(c.played, c.sources, without, "ROW.STY").off, before.joined);
    played::SourceNoteCache cache(c.side);
    const played::JoinedBalanceCount converted = played::CountJoinedBalance(c.played, c.sources, cache, "ROW.STY", false, 3, rows);
    EXPECT_EQ(converted.off, 0) << Lines(converted);
    EXPECT_GE(converted.rowNotes.at("conga"), 8 * converted.joined);
    EXPECT_GE(converted.rowNotes.at("kick"), 9 * converted.joined);
    // Loaded back with every note on one channel and a row that would match nothing there: the
    // twins' rows hold.
    for (const auto& [key, balance] : before.parts)
        ChangeNotes(key, [](MidiEvent& e) { e.Status = static_cast<std::uint8_t>(0x90 | 9); });
    const std::vector<played::BalanceRow> none = {
        {"conga", "", [](const played::BalanceNote&) -> std::optional<double> { return std::nullopt; }}};
    const played::JoinedBalanceCount loaded = played::CountJoinedBalance(c.played, c.sources, cache, "ROW.STY", true, 3, none);
    EXPECT_EQ(loaded.off, 0) << Lines(loaded);
}

// A destination part longer than its source repeats it: a note of the second round is the
// source's note at its tick within the source part, not a note without a source.
TEST_F(JoinedBalanceRoads, ANoteOfALaterRoundOfItsSourcePartFindsItsSourceNote) {
    const std::string file = folder_.File("ROUNDS.STY");
    WriteStyle(file, TwoDrumChannels(true));
    const Converted c = Convert(17, file);
    played::SourceNoteCache cache(c.side);
    const played::JoinedBalanceCount first = played::CountJoinedBalance(c.played, c.sources, cache, "ROUNDS.STY");
    ASSERT_GT(first.joined, 0);
    for (const auto& [key, balance] : first.parts) ChangeNotes(key, [](MidiEvent& e) { e.Time += 1536; });
    played::SourceNoteCache fresh(c.side);
    const played::JoinedBalanceCount second = played::CountJoinedBalance(c.played, c.sources, fresh, "ROUNDS.STY");
    EXPECT_EQ(second.withoutSource, 0);
    EXPECT_EQ(second.off, first.off) << Lines(second);
    for (const auto& [key, balance] : first.parts) {
        SCOPED_TRACE(played::PlayedTrackName(key));
        ASSERT_TRUE(second.parts.count(key));
        EXPECT_EQ(second.parts.at(key).notes, balance.notes);
    }
}

// Played to the sound card, the second drum track of every destination whose second track is a
// drum track plays on a drum channel of its own, which no other track of the style plays on:
// on channel 9 with the first, the kit would play at whichever level came last.
TEST_F(JoinedBalanceRoads, TheSecondDrumTrackPlaysOnADrumChannelOfItsOwn) {
    RegisterMakerModules();
    InitModelNames();
    int models = 0;
    for (const std::uint8_t model : DestinationModels()) {
        SCOPED_TRACE(ModelNames[model]);
        StartProgram(model, nullptr);
        DeviceMap = 0;
        const std::optional<std::uint8_t> drums = SoundCardDrumChannel(model);
        if (TrackTypeDefaults.size() < 2 || TrackTypeDefaults[1] != 1) {
            EXPECT_FALSE(drums);
            continue;
        }
        ++models;
        ASSERT_TRUE(drums);
        EXPECT_NE(*drums, 9);
        EXPECT_EQ(GetRenderChannel(model, 1), *drums);
        EXPECT_EQ(GetRenderChannel(model, 0), 9);
        for (int slot = 2; slot < TracksPerChord; ++slot)
            EXPECT_NE(GetRenderChannel(model, static_cast<std::uint8_t>(slot)), *drums) << "slot " << slot;
    }
    EXPECT_GT(models, 2);
}

// The sub-rhythm (channel 8, a conga at volume 56) and the kit (channel 9, a snare at volume 84)
// take turns every eighth note in one track, all at velocity 80: the source maker's GS mapping
// plays the snare (key 38) 1.3 times as hard, at 104, before the conversion balances the two. At
// 0 the kit strikes a Yamaha key 25 too, softly (40): the GS 70, a maracas.
sfftest::Bytes SnareAndConga() {
    sfftest::SffTrack track;
    track.Head("Snare");
    track.Marker(0, "Main A");
    track.Program(0, 8, 0, 127, 0);
    track.Program(0, 9, 0, 127, 0);
    track.Controller(0, 8, 7, 56);
    track.Controller(0, 9, 7, 84);
    track.Note(0, 9, 38, 80, 20);
    track.Note(0, 9, 25, 40, 20);
    for (int eighth = 1; eighth < 16; ++eighth)
        track.Note(eighth * 96, eighth % 2 == 0 ? 9 : 8, eighth % 2 == 0 ? 38 : 63, 80, 20);
    return sfftest::SffFile(track, 1536);
}

// A source note is measured at the velocity the source maker's mapping gives it, the one the
// conversion balances: the snare at 104, not at the 80 the file holds (measured at 80, the kit's
// notes came out 40 log10 (104 / 80), 4.6 dB, louder than the sub-rhythm's). Taking the mapped
// velocities leaves the import and work buffers as the load left them. The maracas is found as the
// key the mapping moves it to (taken for the snare, the nearest key, it came out 14 dB too soft).
TEST_F(JoinedBalanceRoads, ASourceNoteIsMeasuredAtTheVelocityTheSourceMakersMappingGivesIt) {
    const std::string file = folder_.File("SNARE.STY");
    WriteStyle(file, SnareAndConga());
    for (const std::uint8_t model : kSharedDrumTrack) {
        SCOPED_TRACE(ModelNames[model]);
        StartProgram(model, nullptr);
        AutoVari = kFalse;
        ASSERT_TRUE(LoadSource({file, std::uint8_t{33}})) << MessagesShown();
        const EventBuffer imp = ImpData, tmp = TmpData;
        const played::SourceSide side = played::TakeSourceSide();
        const auto same = [](const EventBuffer& a, const EventBuffer& b) {
            return a.events.size() == b.events.size() && a.headers.InOrder().size() == b.headers.InOrder().size() &&
                   std::memcmp(a.events.data(), b.events.data(), a.events.size() * sizeof(MidiEvent)) == 0 &&
                   std::memcmp(a.headers.InOrder().data(), b.headers.InOrder().data(),
                               a.headers.InOrder().size() * sizeof(TrackHeader)) == 0;
        };
        EXPECT_TRUE(same(ImpData, imp));
        EXPECT_TRUE(same(TmpData, tmp));
        std::set<int> parts;
        for (const auto& [at, velocities] : side.mapped) parts.insert(at.first);
        int snares = 0, congas = 0;
        for (const int part : parts) {
            const played::ChannelNotes kit = played::SourceChannelNotes(side, part, 0, 9);
            for (std::size_t i = 0; i < kit.notes.size(); ++i) {
                if (kit.notes[i].second == 25) {
                    EXPECT_EQ(kit.mapped[i], 40);
                    EXPECT_EQ(kit.mappedKeys[i], 70);
                    continue;
                }
                ++snares;
                EXPECT_EQ(kit.velocities[i].second, 80);
                EXPECT_EQ(kit.mapped[i], 104);
                EXPECT_EQ(kit.mappedKeys[i], 38);
            }
            for (const int velocity : played::SourceChannelNotes(side, part, 0, 8).mapped) {
                EXPECT_EQ(velocity, 80);
                ++congas;
            }
        }
        EXPECT_GT(snares, 0);
        EXPECT_GT(congas, 0);

        const Converted c = Convert(model, file);
        played::SourceNoteCache cache(c.side);
        const played::JoinedBalanceCount count = played::CountJoinedBalance(c.played, c.sources, cache, "SNARE.STY");
        EXPECT_GT(count.joined, 0);
        EXPECT_EQ(count.off, 0) << Lines(count);
        EXPECT_EQ(count.withoutSource, 0);
        for (const auto& [key, balance] : count.parts) {
            SCOPED_TRACE(played::PlayedTrackName(key));
            EXPECT_LT(balance.spread, 1.0);
            const int sourcePart = c.side.partOf[static_cast<std::size_t>(std::get<0>(key))];
            const played::SourceNoteCache::Channel kit{9, played::SourceChannelNotes(c.side, sourcePart, 0, 9).slot};
            const played::SourceNoteCache::SourceNote* maracas = cache.NoteAt(sourcePart, kit, 0, 70, 24);
            ASSERT_NE(maracas, nullptr);
            EXPECT_EQ(maracas->key, 25);
            EXPECT_EQ(maracas->velocity, 40);
        }
    }
}

}  // namespace
}  // namespace qv
