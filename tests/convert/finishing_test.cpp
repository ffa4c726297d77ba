/*
 * Runs the engine's finishing steps on small styles built by hand and checks what they leave
 * behind. The style lives in shared global buffers: SetUpStyle clears them and sets the layout, a
 * test then adds its events and header levels, and RunFinishingSteps changes them in place. Where
 * a maker takes part, a FinishingMaker is registered that only logs its calls, so its log gives
 * the order of the steps while the buffers show the engine's own work. The registration has to
 * follow SetUpStyle, because that empties the maker registry.
 */
#include "convert/finishing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/convert_state.h"
#include "converter/converter.h"
#include "engine_test_state.h"
#include "frame/frame_state.h"
#include "model/buffers.h"
#include "model/track_ops.h"
#include "work_tracks.h"

namespace qv {
namespace {

using testing::KeysOf;
using testing::NoteOn;
using testing::PutEvents;

// Records which finishing steps of the maker ran, in order.
class FinishingMaker : public MakerModule {
public:
    FinishingMaker(MakerId maker, std::vector<std::string>& log) : maker_(maker), log_(log) {}
    MakerId Maker() const override { return maker_; }
    // The three steps touch neither events nor headers and report success, so a changed level, key
    // or length in a test comes from the engine itself.
    bool FinishStyleTrack(const FinishContext&, std::uint8_t part, std::uint8_t track) override {
        log_.push_back("track " + std::to_string(part) + "/" + std::to_string(track));
        return true;
    }
    bool FinishStylePart(const FinishContext&, std::uint8_t part) override {
        log_.push_back("part " + std::to_string(part));
        return true;
    }
    bool FinishConversion(const FinishContext& context) override {
        log_.push_back("finish " + std::to_string(context.destinationModel));
        return true;
    }

private:
    MakerId maker_;
    // Held by reference: the log belongs to the test and must live as long as the module may be
    // called, which is why tests that register one end with ResetMakerRegistry.
    std::vector<std::string>& log_;
};

// The resets come first, as they would wipe the values set below. Five tracks in three chord
// groups give 15 slots per part; a test that needs another layout changes it after this call. The
// table gets the row 0 in which the Korg and Roland tests look for bar counts and the style name.
void SetUpStyle(std::uint8_t destination, int parts = 1) {
    testing::ResetEngineState();
    ResetConverterState();
    DestinationModel = destination;
    DestinationPartCount = static_cast<std::uint8_t>(parts);
    TracksPerChord = 5;
    ChordGroups = 3;
    ComposerParaTable.Resize(1, 4097);
}

// The destination given here must be the one SetUpStyle put in DestinationModel. The default
// source 6 lets the maker's last step run; source 28 makes the steps for destinations 33 and 24
// skip it.
FinishContext Context(std::uint8_t destination, std::uint8_t source = 6) {
    FinishContext context;
    context.destinationModel = destination;
    context.sourceModel = source;
    return context;
}

TEST(FinishingSteps, KawaiVolumesAverageTheUsedTracks) {
    SetUpStyle(37);
    PutEvents(StyleData, 0, 0, {NoteOn(0, 36)});
    PutEvents(StyleData, 0, 1, {NoteOn(0, 40)});
    StyleHeaders(0, 0).Volume = 100;
    StyleHeaders(0, 1).Volume = 60;
    StyleHeaders(0, 2).Volume = 10;   // empty: not in the average, raised to the floor
    std::string why;
    ASSERT_TRUE(RunFinishingSteps(Context(37), why));
    // Both results fit one common factor of about 1.06: 100 becomes 106, and 60 becomes 63.6,
    // rounded to 64. The empty track would only reach 11 that way, so its 20 comes from the floor.
    EXPECT_EQ(StyleHeaders(0, 0).Volume, 106);
    EXPECT_EQ(StyleHeaders(0, 1).Volume, 64);
    EXPECT_EQ(StyleHeaders(0, 2).Volume, 20);

    // The tracks' own volume controllers take the style's factor too: a track's level at its
    // start and after a change keep their balance with the others.
    SetUpStyle(37);
    PutEvents(StyleData, 0, 0, {testing::Control(0, 7, 100), NoteOn(0, 36), testing::Control(96, 7, 60), NoteOn(96, 38)});
    PutEvents(StyleData, 0, 1, {NoteOn(0, 40)});
    StyleHeaders(0, 0).Volume = 100;
    StyleHeaders(0, 1).Volume = 60;
    ASSERT_TRUE(RunFinishingSteps(Context(37), why));
    std::vector<int> volumes;
    for (const MidiEvent& e : testing::EventsOf(StyleData, 0, 0))
        if ((e.Status & 0xF0) == 0xB0 && e.Data1 == 7) volumes.push_back(e.Data2);
    // The controllers end on the same values as headers of 100 and 60 do above, so header and
    // events stay in step.
    EXPECT_EQ(volumes, (std::vector<int>{106, 64}));

    // All tracks empty: there is no average, and nothing changes.
    SetUpStyle(38);
    StyleHeaders(0, 2).Volume = 10;
    ASSERT_TRUE(RunFinishingSteps(Context(38), why));
    // Without an average the floor is not applied either: the 10 stays, where the first style
    // raised it to 20.
    EXPECT_EQ(StyleHeaders(0, 2).Volume, 10);
}

// A PA-80/60 track of the parts 0 to 7, which play every track at volume 110, carries its level
// once, in its expression: its volume x expression / 127, also where its volume or expression
// changes; an ending keeps its volume and expression.
TEST(FinishingSteps, APa80TrackCarriesItsLevelOnceInItsExpression) {
    SetUpStyle(13, 10);
    TracksPerChord = 8;
    std::vector<std::string> log;
    RegisterMakerModule(std::make_unique<FinishingMaker>(MakerId::Korg, log));
    // A set-up of volume 53 and expression 127; then volume 80 and a reset of all controllers.
    PutEvents(StyleData, 0, 2, {NoteOn(0, 60), testing::Control(96, 7, 80), testing::Control(192, 121, 0), NoteOn(288, 62)});
    // 53 x 127 / 127 = 53, so the whole level moves into the expression and the volume is free to
    // become 110.
    StyleHeaders(0, 2).Volume = 53;
    StyleHeaders(0, 2).Expression = 127;
    // Part 8 lies just outside the parts 0 to 7, with the same kind of set-up, so it shows where
    // the fold stops.
    PutEvents(StyleData, 8, 2, {NoteOn(0, 60)});
    StyleHeaders(8, 2).Volume = 60;
    StyleHeaders(8, 2).Expression = 127;
    std::string why;
    ASSERT_TRUE(RunFinishingSteps(Context(13, 33), why)) << why;
    EXPECT_EQ(StyleHeaders(0, 2).Volume, 110);
    EXPECT_EQ(StyleHeaders(0, 2).Expression, 53);
    std::vector<std::pair<int, int>> controllers;
    for (const MidiEvent& e : testing::EventsOf(StyleData, 0, 2))
        if ((e.Status & 0xF0) == 0xB0) controllers.emplace_back(e.Data1, e.Data2);
    // The volume 80 turns into expression 80 x 127 / 127 = 80 on its own tick. The reset of all
    // controllers stays but puts the expression back to 127, so the 80 has to be sent again behind
    // it; without that the track would jump to full level.
    EXPECT_EQ(controllers, (std::vector<std::pair<int, int>>{{11, 80}, {121, 0}, {11, 80}}));
    EXPECT_EQ(StyleHeaders(8, 2).Volume, 60) << "an ending keeps its volume";
    EXPECT_EQ(StyleHeaders(8, 2).Expression, 127);
    ResetMakerRegistry();
}

// The level a PA-80/60 track's expression carries is the volume and expression in force at
// each change: an expression inside the track changes the level a later volume folds with, and
// the level is rounded (90 x 100 / 127 = 70.9 plays 71).
TEST(FinishingSteps, APa80TrackFoldsEachChangeWithTheLevelInForce) {
    struct Case {
        const char* what;
        std::int16_t volume, expression;
        std::vector<MidiEvent> events;
        std::int16_t headerExpression;
        std::vector<std::pair<int, int>> controllers;   // (tick, expression) after the fold
    };
    // In the first case the expression 64 gives 100 x 64 / 127 = 50.4, so 50, and the later volume
    // 80 folds with that 64, not with the header's 127: 80 x 64 / 127 = 40.3, so 40. The second
    // case reaches the same 40 in the other order. In the last, the header gives 100 x 100 / 127 =
    // 78.7, so 79.
    const Case cases[] = {
        {"an expression, then a volume",
         100,
         127,
         {NoteOn(0, 60), testing::Control(96, 11, 64), testing::Control(192, 7, 80), NoteOn(288, 62)},
         100,
         {{96, 50}, {192, 40}}},
        {"a volume, then an expression",
         100,
         127,
         {NoteOn(0, 60), testing::Control(96, 7, 80), testing::Control(192, 11, 64), NoteOn(288, 62)},
         100,
         {{96, 80}, {192, 40}}},
        {"the header's level is rounded", 90, 100, {NoteOn(0, 60)}, 71, {}},
        {"a volume inside the track is rounded", 100, 100, {NoteOn(0, 60), testing::Control(96, 7, 90)}, 79, {{96, 71}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpStyle(13, 10);
        TracksPerChord = 8;
        std::vector<std::string> log;
        RegisterMakerModule(std::make_unique<FinishingMaker>(MakerId::Korg, log));
        PutEvents(StyleData, 0, 3, c.events);
        StyleHeaders(0, 3).Volume = c.volume;
        StyleHeaders(0, 3).Expression = c.expression;
        std::string why;
        ASSERT_TRUE(RunFinishingSteps(Context(13, 33), why)) << why;
        EXPECT_EQ(StyleHeaders(0, 3).Volume, 110);
        EXPECT_EQ(StyleHeaders(0, 3).Expression, c.headerExpression);
        std::vector<std::pair<int, int>> controllers;
        for (const MidiEvent& e : testing::EventsOf(StyleData, 0, 3))
            if ((e.Status & 0xF0) == 0xB0) {
                // No volume controller may be left in the track: it would lower a level the
                // expression already carries.
                EXPECT_EQ(e.Data1, 11) << "at " << e.Time;
                controllers.emplace_back(e.Time, e.Data2);
            }
        EXPECT_EQ(controllers, c.controllers);
        ResetMakerRegistry();
    }
}

TEST(FinishingSteps, KorgBarsLongerThan960TicksAreSplit) {
    struct Case {
        std::uint8_t numerator;
        std::uint8_t newNumerator;
        int bars;
        int barTicks;
        bool logged;
    };
    // A quarter has 192 ticks here, so 5/4 is exactly 960 and stays whole. 6/4 has 1152 ticks and
    // becomes two bars of 3/4, turning 2 bars into 4. 12/4 needs three parts, as halves of 6/4
    // would still be too long, so 2 bars become 6. 7/4 with 1344 ticks stays whole and is logged
    // instead.
    const Case cases[] = {
        {6, 3, 4, 576, false},
        {12, 4, 6, 768, false},
        {5, 5, 2, 960, false},
        {7, 7, 2, 1344, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.numerator));
        SetUpStyle(12, 5);
        PartRoleCounts = {4, 1, 0, 0};
        DestinationTimeSignature = {c.numerator, static_cast<std::uint8_t>(c.numerator - 1), 4};
        for (int p = 0; p < 5; ++p)
            for (int s = 0; s < 15; ++s) StyleHeaders(p, s).LengthBars = 2;
        const std::size_t logBefore = testing::ErrorLogText().size();
        std::string why;
        ASSERT_TRUE(RunFinishingSteps(Context(12), why)) << why;
        EXPECT_EQ(DestinationTimeSignature.Numerator, c.newNumerator);
        EXPECT_EQ(BarTicks, c.barTicks);
        EXPECT_EQ(StyleHeaders(0, 7).LengthBars, c.bars);
        // Parts from 4 on have no seventh group to split.
        EXPECT_EQ(StyleHeaders(4, 10).LengthBars, 2);
        // A split must also reach the composer table, or it would disagree with the headers; the
        // two cells work out to columns 73 and 121 of row 0. Unsplit cases make no claim about
        // them.
        if (c.bars != 2) {
            EXPECT_EQ(ComposerParaTable.At(0, 12 * 0 + 2 * 1 + 63 + 8), c.bars);
            EXPECT_EQ(ComposerParaTable.At(0, 4 * (4 - 4) + 2 * 1 + 111 + 8), c.bars);
        }
        // Other test programs may write to the log meanwhile: look for this case's line.
        const std::string added = testing::ErrorLogText().substr(logBefore);
        const std::string line = "a bar of " + std::to_string(c.numerator) + "/4 is longer than the Korg pattern allows";
        // Compares both ways: the line must be there for 7/4 and must be missing for the bars that
        // fit or were split.
        EXPECT_EQ(added.find(line) != std::string::npos, c.logged);
    }
}

TEST(FinishingSteps, RolandTracksGetTheMakersSteps) {
    SetUpStyle(6);
    std::vector<std::string> log;
    RegisterMakerModule(std::make_unique<FinishingMaker>(MakerId::Roland, log));
    LowBassRoland = kTrue;
    // Nine characters against a length of eight, so the name step has to cut the name.
    StyleName = "latin pop";
    StyleNameLength = 8;
    StyleNameRow = 100;
    PutEvents(StyleData, 0, 1, {NoteOn(0, 48), NoteOn(200, 40), NoteOn(400, 20)});
    PutEvents(StyleData, 0, 2, {NoteOn(0, 48)});
    std::string why;
    ASSERT_TRUE(RunFinishingSteps(Context(6), why));
    // The low-bass fold is the module's own step: with a module that does not fold, the engine
    // leaves the bass where it was.
    EXPECT_EQ(KeysOf(StyleData, 0, 1), (std::vector<int>{48, 40, 20}));
    EXPECT_EQ(KeysOf(StyleData, 0, 2), (std::vector<int>{48}));
    // Five tracks in three chord groups make 15 track calls, empty tracks included, followed by
    // one for the part and one for the whole conversion. It is an ASSERT because the lines below
    // index into the log.
    ASSERT_EQ(log.size(), 15U + 2U);
    EXPECT_EQ(log.front(), "track 0/0");
    EXPECT_EQ(log[14], "track 0/14");
    EXPECT_EQ(log[15], "part 0");
    EXPECT_EQ(log[16], "finish 6");
    // The name step wrote exactly StyleNameLength characters.
    std::string written;
    for (int i = 0; i < 8; ++i) written += static_cast<char>(ComposerParaTable.At(0, 100 + i));
    // The padding covers a name shorter than eight characters; substr then cuts a longer one to
    // the same width.
    EXPECT_EQ(written, (StyleName + std::string(8, ' ')).substr(0, 8));
    // Column 108 is the first one behind the name, 100 + 8, and shows that the ninth character was
    // not written.
    EXPECT_EQ(ComposerParaTable.At(0, 108), 0);
    // The slot name drops trailing blanks. For a name of blanks only, find_last_not_of gives npos,
    // and npos + 1 wraps to 0, so the expected name is empty.
    EXPECT_EQ(StyleSlotNames[0], StyleName.substr(0, StyleName.find_last_not_of(' ') + 1));
    EXPECT_TRUE(CheckStyleStructure());
    ResetMakerRegistry();
}

TEST(FinishingSteps, GemFillsKeepOnlyTheirLastBar) {
    SetUpStyle(17, 4);
    std::vector<std::string> log;
    RegisterMakerModule(std::make_unique<FinishingMaker>(MakerId::Gem, log));
    BarTicks = 768;
    PartRoleCounts = {2, 0, 1, 0};
    FillParts[1] = 2;
    // With bars of 768 ticks the second note, at 1536, opens the third and last bar. The first
    // note lies in a bar that is cut, so only key 43 is left.
    PutEvents(StyleData, 2, 1, {NoteOn(0, 40), NoteOn(768 * 2, 43)});
    for (int s = 0; s < 15; ++s) StyleHeaders(2, s).LengthBars = 3;
    std::string why;
    ASSERT_TRUE(RunFinishingSteps(Context(17), why));
    // Slot 0 holds no notes, yet its length shrinks too: the tracks of a fill have to stay equally
    // long.
    EXPECT_EQ(StyleHeaders(2, 0).LengthBars, 1);
    EXPECT_EQ(KeysOf(StyleData, 2, 1), (std::vector<int>{43}));
    // For this destination the module gets only the closing call, none per track or part.
    EXPECT_EQ(log, (std::vector<std::string>{"finish 17"}));
    ResetMakerRegistry();
}

TEST(FinishingSteps, SffAndSoltonStepsSkipMidiFileSources) {
    for (std::uint8_t destination : {std::uint8_t{33}, std::uint8_t{24}}) {
        SCOPED_TRACE(static_cast<int>(destination));
        SetUpStyle(destination);
        std::vector<std::string> log;
        RegisterMakerModule(
            std::make_unique<FinishingMaker>(destination == 33 ? MakerId::Yamaha : MakerId::Solton, log));
        std::string why;
        // The source 28 run has to come first: both runs share one log, and it can be checked for
        // emptiness only before source 6 adds its entry. That second run proves the module was
        // registered and reachable, so the empty log comes from the source model.
        ASSERT_TRUE(RunFinishingSteps(Context(destination, 28), why));
        EXPECT_TRUE(log.empty());
        ASSERT_TRUE(RunFinishingSteps(Context(destination, 6), why));
        EXPECT_EQ(log, (std::vector<std::string>{"finish " + std::to_string(destination)}));
        ResetMakerRegistry();
    }
}

}  // namespace
}  // namespace qv
