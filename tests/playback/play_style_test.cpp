#include "playback/play_style.h"

#include <gtest/gtest.h>

#include "convert/convert_state.h"
#include "playback/playback_test_support.h"

namespace qv {
namespace {

using testing_playback::SequencerCommands;

TEST(PlayStyleDecisions, ReadsTheTempoBoxLikeTheWindow) {
    struct Case { const char* text; int value; };
    for (const Case& c : {Case{"120", 120}, Case{"abc", 30}, Case{"", 30}, Case{"1234", 123}, Case{"25", 30},
                          Case{"400", 300}, Case{"99x", 99}, Case{"x99", 30}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TempoBoxValue(c.text), c.value);
    }
}

TEST(PlayStyleDecisions, TurnsKeysIntoKeyBoxSelections) {
    struct Case { char key; int playKey; int current; bool keyBoxActive; int selection; const char* tag; };
    const Case cases[] = {
        {'c', 5, 5, false, 0, "C"},  {'D', 0, 0, false, 2, "D"},  {'e', 0, 0, false, 4, "E"},
        {'f', 0, 0, false, 5, "F"},  {'g', 0, 0, false, 7, "G"},  {'a', 0, 0, false, 9, "A"},
        {'b', 0, 0, false, 11, "B"}, {'H', 0, 0, false, 11, "B"}, {'#', 0, 0, false, 1, nullptr},
        {'#', 9, 9, false, 10, nullptr}, {'+', 0, 11, false, 0, nullptr}, {'-', 0, 0, false, 11, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " after key " + std::to_string(c.playKey));
        const auto choice = KeyForCharacter(c.key, c.playKey, c.current, c.keyBoxActive);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->selection, c.selection);
        EXPECT_EQ(choice->tag.has_value(), c.tag != nullptr);
        if (c.tag) {
            EXPECT_EQ(*choice->tag, c.tag);
        }
    }
    // "#" after E or B, "+" and "-" in the key box itself, and other keys do nothing.
    EXPECT_FALSE(KeyForCharacter('#', 4, 4, false));
    EXPECT_FALSE(KeyForCharacter('#', 11, 11, false));
    EXPECT_FALSE(KeyForCharacter('+', 0, 0, true));
    EXPECT_FALSE(KeyForCharacter('-', 0, 0, true));
    EXPECT_FALSE(KeyForCharacter('x', 0, 0, false));
    EXPECT_EQ(KeyBoxText("f", 5, "F"), "F");
    EXPECT_EQ(KeyBoxText("f", 6, "F"), "F#");
}

TEST(PlayStyleDecisions, RebuildsTheLayoutOnlyForModelsWhoseLayoutFollowsThePart) {
    struct Case { const char* what; int D, S; bool source, single; int part, old; bool rebuild; };
    const Case cases[] = {
        {"E-600, parity changes", 7, 6, false, true, 1, 0, true},
        {"E-600, same parity", 7, 6, false, true, 2, 0, false},
        {"E-600, all parts", 7, 6, false, false, -1, 2, true},
        {"source E-600", 6, 7, true, true, 3, 0, true},
        {"Korg destination", 11, 6, false, true, 2, 0, true},
        {"Korg source", 6, 12, true, true, 2, 0, true},
        {"Kawai destination", 38, 6, false, true, 2, 0, true},
        {"Kawai source", 6, 37, true, true, 2, 0, true},
        {"source 14 to 19", 6, 15, true, true, 2, 0, true},
        {"destination 16 or more from an older source", 16, 6, false, true, 2, 0, true},
        {"plain model", 6, 6, false, true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlayStyleNeedsRebuild(c.D, c.S, c.source, c.single, c.part, c.old), c.rebuild);
    }
}

TEST(PlayStyleDecisions, CaptionsTechnicsPartsFromTheirOwnLists) {
    EXPECT_EQ(PlayPartCaption(1, 9), "Composer 10");
    EXPECT_EQ(PlayPartCaption(2, 6), "Intro");
    EXPECT_EQ(PlayPartCaption(5, 0), "Variation 1");
    EXPECT_EQ(PlayPartCaption(5, 9), "Ending 2");
    EXPECT_EQ(PlayPartCaption(5, 12), "");
}

class PlayStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_playback::ResetPlaybackTest();
        testing_playback::PutSmallStyle();
        CurrentPage = 1;
        PlayBank = 1;
    }
    void TearDown() override {
        ResetPlaybackState();
        ResetFakePlatform();
        RemovePrivateTempFolder();
    }
    PlayStyleView view;
};

TEST_F(PlayStyleTest, PlayRendersFirstThenPlaysTheSameFileAgainAfterAStop) {
    PlayStyleLoad(view);
    EXPECT_TRUE(PlayStyleWindowOpen);
    EXPECT_TRUE(PlayFileName.empty());
    EXPECT_FALSE(PlayStyleBtPlayClick(view));   // renders and starts; no pause needed
    ASSERT_FALSE(PlayFileName.empty());
    EXPECT_TRUE(IsPlaying);
    const std::string first = PlayFileName;
    EXPECT_EQ(SequencerCommands().back(), "play midifile from 0 ");

    const std::size_t commands = Fake().sequencer.commands.size();
    EXPECT_FALSE(PlayStyleBtPlayClick(view));   // a second Play while playing does nothing
    EXPECT_EQ(Fake().sequencer.commands.size(), commands);

    EXPECT_TRUE(PlayStyleBtStopClick(view));
    EXPECT_FALSE(IsPlaying);
    EXPECT_FALSE(view.btStopEnabled);
    EXPECT_TRUE(PlayStyleBtPlayClick(view));
    EXPECT_FALSE(view.btPlayEnabled);
    EXPECT_EQ(PlayFileName, first);   // played again without rendering
    EXPECT_EQ(SequencerCommands()[SequencerCommands().size() - 2], "open " + first + " type sequencer alias midifile");
}

TEST_F(PlayStyleTest, AStopWhoseCloseFailsKeepsPlaying) {
    PlayStyleLoad(view);
    PlayStyleBtPlayClick(view);
    ASSERT_TRUE(IsPlaying);
    Fake().sequencer.stopResult = kSequencerNotOpen;
    PlayStyleBtStopClick(view);
    EXPECT_TRUE(IsPlaying);
}

TEST_F(PlayStyleTest, ChangesWhilePlayingRenderAndRestartFromTheBeginning) {
    PlayStyleLoad(view);
    PlayStyleBtPlayClick(view);
    ASSERT_TRUE(IsPlaying);
    const std::string before = PlayFileName;
    PlayStylePartClick(view, 1);
    EXPECT_EQ(PlayPart, 1);
    EXPECT_NE(PlayFileName, before);   // the next temporary file
    EXPECT_EQ(MidifileLength, 16 * 768);
    auto commands = SequencerCommands();
    EXPECT_EQ(commands[commands.size() - 3], "close midifile");
    EXPECT_EQ(commands.back(), "play midifile from 0 ");
    EXPECT_TRUE(IsPlaying);

    PlayStyleTrackClick(view, 0, false);
    EXPECT_EQ(PlayTrackMutes[0], kTrue);
    EXPECT_EQ(SequencerCommands().back(), "play midifile from 0 ");
    const std::size_t count = Fake().sequencer.commands.size();
    PlayStyleTrackClick(view, 0, false);   // box and mute agree: nothing
    EXPECT_EQ(Fake().sequencer.commands.size(), count);

    PlayStylePartClick(view, 16);
    EXPECT_EQ(PlayPart, -1);
    EXPECT_TRUE(view.partSelected[16]);
    EXPECT_FALSE(view.partSelected[1]);
    EXPECT_GT(PartStartTicks[1], PartStartTicks[0]);   // all parts rendered with their starts
}

TEST_F(PlayStyleTest, AKn5000BankChoiceOffsetsThePartOnTheMainPage) {
    DestinationModel = 5;
    DestinationPartCount = 10;
    PlayStyleLoad(view);
    EXPECT_TRUE(view.frmBankVisible);
    EXPECT_TRUE(view.bankVisible[2]);
    EXPECT_FALSE(view.frmStyleVisible);
    EXPECT_EQ(view.partCaption[0], "Variation 1");
    EXPECT_EQ(view.partCaption[9], "Ending 2");
    EXPECT_FALSE(view.partVisible[10]);
    PlayStyleBankClick(view, 1);
    PlayStylePartClick(view, 2);
    EXPECT_EQ(PlayPart, 2 + 10);
    EXPECT_EQ(PlayStyleIndex, 1);
}

TEST_F(PlayStyleTest, TheTempoBoxSetsTheStyleTempoAndRendersOnlyOnAChange) {
    PlayStyleLoad(view);
    view.tempoText = "1234";
    PlayStyleTempoValidate(view);
    EXPECT_EQ(view.tempoText, "123");
    EXPECT_EQ(DestinationTempo, 123);
    ASSERT_FALSE(PlayFileName.empty());
    const std::string rendered = PlayFileName;
    PlayStyleTempoValidate(view);   // the same number: nothing more
    EXPECT_EQ(PlayFileName, rendered);
}

TEST_F(PlayStyleTest, TheKeyboardChoosesKeysOnlyForYamahaStyleFiles) {
    PlayStyleLoad(view);
    EXPECT_FALSE(view.frmKeyVisible);
    PlayStyleKeyPress(view, 'e', false, false);
    EXPECT_EQ(PlayKey, 0);

    DestinationModel = 33;
    UpdatePlayStyle(view, 33);
    ASSERT_TRUE(view.frmKeyVisible);
    PlayStyleKeyPress(view, 'g', true, false);   // the tempo box has the focus
    EXPECT_EQ(PlayKey, 0);
    PlayStyleKeyPress(view, 'g', false, false);
    EXPECT_EQ(PlayKey, 7);
    EXPECT_EQ(view.keyTag, "G");
    PlayStyleKeyPress(view, '#', false, false);
    EXPECT_EQ(PlayKey, 8);
    EXPECT_EQ(view.keyText, "G#");
    PlayStyleKeyPress(view, '-', false, false);
    EXPECT_EQ(PlayKey, 7);
    view.keySelection = 3;
    PlayStyleKeyValidate(view);
    EXPECT_EQ(view.keySelection, 7);
}

TEST_F(PlayStyleTest, ClosingTheWindowStopsPlayback) {
    PlayStyleLoad(view);
    PlayStyleBtPlayClick(view);
    ASSERT_TRUE(IsPlaying);
    PlayStyleUnload();
    EXPECT_FALSE(PlayStyleWindowOpen);
    EXPECT_FALSE(IsPlaying);
    EXPECT_EQ(SequencerCommands().back(), "close midifile");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(PlayStyleTest, LaysTheButtonsOutAsTheModelNeeds) {
    struct Case { const char* what; int model; int partCount; int tracks; std::int16_t part; int harmShown; int trackShown; };
    const Case cases[] = {
        {"Korg main part: three chord groups", 11, 8, 8, 2, 3, 8},
        {"Korg part 4 or higher: two", 11, 8, 8, 4, 2, 8},
        {"E-600 Advanced part: every track it holds", 7, 10, 8, 1, 3, 8},
        {"E-600 Basic part: every track it holds", 7, 10, 8, 2, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = static_cast<std::uint8_t>(c.model);
        DestinationPartCount = static_cast<std::uint8_t>(c.partCount);
        TracksPerChord = static_cast<std::uint8_t>(c.tracks);
        ChordGroups = 3;
        PlayPart = c.part;
        PlayChordType = 0;
        PlayStyleView layout;
        UpdatePlayStyle(layout, c.model);
        int harm = 0;
        int tracks = 0;
        for (bool v : layout.harmVisible) harm += v ? 1 : 0;
        for (bool v : layout.trackVisible) tracks += v ? 1 : 0;
        EXPECT_EQ(harm, c.harmShown);
        EXPECT_EQ(tracks, c.trackShown);
        EXPECT_EQ(layout.frmTracksHeight, 270 + 270 * (c.trackShown - 1) + 360);
        EXPECT_TRUE(layout.partSelected[static_cast<std::size_t>(c.part)]);
        EXPECT_FALSE(layout.partVisible[static_cast<std::size_t>(c.partCount)]);
    }
}

TEST_F(PlayStyleTest, BesideTheConverterASameMakerSourcePlaysTheStyleInMemory) {
    CurrentPage = 2;
    PlayBank = 0;
    SourceModel = 6;
    PlayStyleLink.ConverterStyleLoaded = [] { return true; };
    PlayStyleLink.SameCompany = [](int, int) { return true; };
    PlayStyleLoad(view);
    EXPECT_EQ(PlayBank, 1);
    EXPECT_FALSE(view.styleEnabled[0]);
    EXPECT_TRUE(view.frmStyleVisible);
    EXPECT_EQ(view.styleCaption[0], "< Import");
    EXPECT_TRUE(view.styleSelected[1]);
    EXPECT_EQ(StyleConverterWindow.mLastPlayIndex, 16);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(PlayPositionCaption, CountsBarsAndBeatsFromOneInTheStylesMetre) {
    const struct { std::int32_t position; std::int32_t barTicks; int denominator; const char* caption; } cases[] = {
        {0, 768, 4, "Bar 1  Beat 1"},
        {5, 768, 4, "Bar 1  Beat 2"},
        {15, 768, 4, "Bar 1  Beat 4"},
        {16, 768, 4, "Bar 2  Beat 1"},
        {22, 576, 8, "Bar 2  Beat 6"},    // 6/8: twelve sixteenths a bar, two to each eighth
        {3, 768, 32, "Bar 1  Beat 1"},    // a beat shorter than a sixteenth counts as a quarter
        {3, 0, 4, ""},                    // no bar length: nothing to show
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(PlayPositionCaption(c.position, c.barTicks, c.denominator), c.caption);
    }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A single part counts its bars within itself; a part shorter than the play file, which the
// writer repeats to whole copies, says which repeat plays.
TEST(PlayPositionCaption, ASinglePartCountsItsOwnBarsAndSaysWhenItRepeats) {
    const struct {
        const char* what;
        std::int32_t position;
        int partBars;
        std::int32_t fileTicks;
        const char* caption;
    } cases[] = {
        {"a one-bar fill in its 12th repeat", 11 * 16 + 4, 1, 16 * 768, "Bar 1 of 1  Beat 2\nrepeat 12 of 16"},
        {"a two-bar ending, second bar of the 8th", 15 * 16, 2, 16 * 768, "Bar 2 of 2  Beat 1\nrepeat 8 of 8"},
        {"a three-bar part fills 18 bars", 16 * 16 + 15, 3, 18 * 768, "Bar 2 of 3  Beat 4\nrepeat 6 of 6"},
        {"a four-bar main, first repeat", 3 * 16, 4, 16 * 768, "Bar 4 of 4  Beat 1\nrepeat 1 of 4"},
        {"a part of 16 bars plays once", 9 * 16, 16, 16 * 768, "Bar 10 of 16  Beat 1"},
        {"a part longer than 16 bars", 19 * 16 + 8, 20, 20 * 768, "Bar 20 of 20  Beat 3"},
        {"all parts: the file's bar", 19 * 16, 0, 40 * 768, "Bar 20  Beat 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlayPositionCaption(c.position, 768, 4, c.partBars, c.fileTicks), c.caption);
    }
}

}  // namespace
}  // namespace qv
