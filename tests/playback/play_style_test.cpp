/*
 * Checks style playback at three levels: decision functions run over tables of cases, window
 * handlers run on a view over a fake platform, and written play files decoded back into the notes
 * a synthesizer would sound. The window tests share global state such as PlayPart, PlayBank and
 * PlayFileName, so set-up resets it and chooses page and bank before the window loads. Results are
 * read from the view, those globals and the fake sequencer's command log, where the order of
 * close, open and play matters.
 */
#include "playback/play_style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <tuple>

#include "convert/convert_state.h"
#include "frame/model_table.h"
#include "makers/korg/korg_test_support.h"
#include "playback/playback_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using testing_playback::SequencerCommands;

// The expected values follow from reading the leading digits of the first three characters and
// holding the result between 30 and 300: "1234" gives 123, "99x" gives 99, "x99" has no leading
// digit and falls to 30, and "400" is cut to 300.
TEST(PlayStyleDecisions, ReadsTheTempoBoxLikeTheWindow) {
    struct Case { const char* text; int value; };
    for (const Case& c : {Case{"120", 120}, Case{"abc", 30}, Case{"", 30}, Case{"1234", 123}, Case{"25", 30},
                          Case{"400", 300}, Case{"99x", 99}, Case{"x99", 30}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TempoBoxValue(c.text), c.value);
    }
}

TEST(PlayStyleDecisions, TurnsKeysIntoKeyBoxSelections) {
    // A letter picks its key whatever was selected, so 'c' after key 5 gives 0. "+" and "-" step
    // round the twelve keys: 11 goes up to 0, and 0 goes down to 11. A null tag means the choice
    // must carry none.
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
    // The box shows the tag, not the typed letter, and adds "#" when the selection lies one above
    // the tag's key: F is 5, so 6 reads "F#".
    EXPECT_EQ(KeyBoxText("f", 5, "F"), "F");
    EXPECT_EQ(KeyBoxText("f", 6, "F"), "F#");
}

TEST(PlayStyleDecisions, RebuildsTheLayoutOnlyForModelsWhoseLayoutFollowsThePart) {
    // Here part -1 stands for all parts. Part 1 after 0 changes parity and part 2 after 0 does
    // not. The Korg, Kawai and model-range rows therefore use 2 after 0, so that a rebuild there
    // cannot be put down to parity.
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

// Parts are numbered from 0 but captioned from 1, so index 9 is "Composer 10"; an index beyond the
// model's list gives an empty caption.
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
    // GoogleTest runs this even after a failed ASSERT in the test body. The view is new for each
    // test, but the playback globals outlive it and would reach the next test.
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
    // The last command is the play, so the one before it is the open. It names the first file
    // again, which shows that the replay used the existing rendering.
    EXPECT_EQ(SequencerCommands()[SequencerCommands().size() - 2], "open " + first + " type sequencer alias midifile");
}

TEST_F(PlayStyleTest, AStopWhoseCloseFailsKeepsPlaying) {
    PlayStyleLoad(view);
    PlayStyleBtPlayClick(view);
    ASSERT_TRUE(IsPlaying);
    // Set only after playback has started, so that the failure meets the stop alone. IsPlaying
    // must follow the sequencer's answer, not the click.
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
    // Sixteen bars of 768 ticks each, 12288 in all.
    EXPECT_EQ(MidifileLength, 16 * 768);
    // A restart ends in close, open and play, so the close stands third from the end: the old file
    // is let go before the new one starts.
    auto commands = SequencerCommands();
    EXPECT_EQ(commands[commands.size() - 3], "close midifile");
    EXPECT_EQ(commands.back(), "play midifile from 0 ");
    EXPECT_TRUE(IsPlaying);

    // The box says whether the track sounds and the mute says the opposite, so clearing box 0 sets
    // mute 0.
    PlayStyleTrackClick(view, 0, false);
    EXPECT_EQ(PlayTrackMutes[0], kTrue);
    EXPECT_EQ(SequencerCommands().back(), "play midifile from 0 ");
    const std::size_t count = Fake().sequencer.commands.size();
    PlayStyleTrackClick(view, 0, false);   // box and mute agree: nothing
    EXPECT_EQ(Fake().sequencer.commands.size(), count);

    // Button 16 is "All Parts", which PlayPart holds as -1 rather than as 16.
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
    // The bank comes first because the part click adds its offset: bank 1 of ten parts and button
    // 2 give part 12. PlayStyleIndex keeps the bank itself.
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
    // A new rendering would take a new file name, as a part change does, so an unchanged name
    // shows that the second validation wrote nothing.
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
    // A selection set in the view without going through a key press is put back to the key in use,
    // here 7.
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
        // The part must be set before the layout is updated: with three chord groups in the style,
        // Korg part 2 shows all three and part 4 only two.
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
        // For eight tracks this is 270 + 270 * 7 + 360 = 2520, so the frame's height follows the
        // number of visible tracks.
        EXPECT_EQ(layout.frmTracksHeight, 270 + 270 * (c.trackShown - 1) + 360);
        EXPECT_TRUE(layout.partSelected[static_cast<std::size_t>(c.part)]);
        // Buttons count from 0, so the part count is the index of the first button past the last
        // part.
        EXPECT_FALSE(layout.partVisible[static_cast<std::size_t>(c.partCount)]);
    }
}

TEST_F(PlayStyleTest, BesideTheConverterASameMakerSourcePlaysTheStyleInMemory) {
    CurrentPage = 2;
    // Starts on bank 0 so that the 1 found afterwards can only be Load's doing.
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

// Positions count sixteenths, and 48 ticks make one, so 768 ticks are 16 of them. Position 22 in a
// 576-tick bar of 12 leaves 10 after the first bar; at two to an eighth that is the sixth beat of
// bar 2.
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
    // Zero partBars means all parts. Otherwise the position is divided by the part's length: 271
    // sixteenths in a three-bar part of 48 make five whole repeats and 31 over, which is bar 2,
    // beat 4 of repeat 6. The total is the file's bars over the part's, 18 / 3 = 6, and the repeat
    // line is left out when that is 1.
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

// ---- A Korg i-series style's two drum tracks as the sound card plays them.

namespace qv {
namespace {

using testing_midifile::Bytes;

// What a General MIDI synthesizer makes of a play file: each note-on with the volume its
// channel has then and whether the channel plays drum kits (channel 9 from the start, another
// one once a GS message makes it a rhythm part). The tracks' events go in time order, those of
// one tick in the order of the tracks, as the sequencer sends them.
struct HeardNote {
    int key = 0;
    int channel = 0;
    int volume = 0;
    bool drums = false;
};
// Merges the tracks into one time-ordered list and walks it once, keeping the current volume and
// drum state of the 16 channels. Each note copies the state at its own moment, so a later change
// does not alter notes already heard.
std::vector<HeardNote> HeardNotes(const std::string& file) {
    struct Timed {
        std::int64_t time;
        std::size_t track;
        std::size_t order;
        testing_midifile::TrackEvent event;
    };
    std::vector<Timed> events;
    const std::vector<testing_midifile::Chunk> chunks = testing_midifile::Chunks(testing_midifile::ReadFileBytes(file));
    for (std::size_t t = 1; t < chunks.size(); ++t) {   // chunk 0 is the header
        const auto track = testing_midifile::DecodeTrack(chunks[t].body);
        for (std::size_t i = 0; i < track.size(); ++i) events.push_back({track[i].time, t, i, track[i]});
    }
    // Track breaks ties in time, and order breaks ties within a track. A volume change in a later
    // track therefore comes too late for a note of an earlier track on the same tick.
    std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
        return std::tie(a.time, a.track, a.order) < std::tie(b.time, b.track, b.order);
    });
    // A channel that has received no volume message plays at 100, the General MIDI default.
    std::array<int, 16> volume;
    volume.fill(100);
    std::array<bool, 16> drums{};
    drums[9] = true;
    std::vector<HeardNote> heard;
    for (const Timed& t : events) {
        const testing_midifile::TrackEvent& e = t.event;
        const int channel = e.status & 0x0F;
        if (e.status == 0xF0) {
            // 41 dev 42 12 40 1x 15 map checksum F7: part block x (0 is channel 9, 1-9 are
            // channels 0-8, 10-15 the same channels).
            const Bytes& d = e.data;
            // The data starts after the F0 status byte, so 41 is d[0] and the checksum d[8]. The
            // device byte d[1] is not compared. Address, map and checksum must add up to a
            // multiple of 128: 40 1A 15 with map 1 is 112, so the checksum must be 16.
            if (d.size() == 10 && d[0] == 0x41 && d[2] == 0x42 && d[3] == 0x12 && d[4] == 0x40 && (d[5] & 0xF0) == 0x10 &&
                d[6] == 0x15 && (d[4] + d[5] + d[6] + d[7] + d[8]) % 128 == 0) {
                const int block = d[5] & 0x0F;
                // Block 0 gives channel 9, block 1 channel 0, block 9 channel 8, and block 10
                // stays 10. A map of 0 turns the channel back into a melodic one.
                drums[static_cast<std::size_t>(block == 0 ? 9 : block < 10 ? block - 1 : block)] = d[7] != 0;
            }
        } else if ((e.status & 0xF0) == 0xB0 && e.data.size() == 2 && e.data[0] == 7) {
            volume[static_cast<std::size_t>(channel)] = e.data[1];
        } else if ((e.status & 0xF0) == 0x90 && e.data.size() == 2 && e.data[1] > 0) {
            // Only note-ons with a velocity above 0 get here, since velocity 0 is MIDI's other way
            // to write a note-off.
            heard.push_back({e.data[0], channel, volume[static_cast<std::size_t>(channel)],
                             drums[static_cast<std::size_t>(channel)]});
        }
    }
    return heard;
}

// The empty bank of an i-series model with one style in memory: in part 0 the first drum track
// plays a kick and a snare at volume 64, the second a tambourine at volume 51, and the bass a
// note at volume 90.
class KorgDrumTracksPlayed : public ::testing::Test {
protected:
    // Called from the test body rather than by GoogleTest, because the model varies within one
    // test. It resets everything first, so that each round starts from the same state, and puts
    // the tracks in only after the destination is set up.
    void SetUpStyle(std::uint8_t model) {
        testing_playback::ResetPlaybackTest();
        korgtest::SetUpDestination(model, work_.Path());
        TrackTypeDefaults.assign(TrackTypeRow(model)->begin(), TrackTypeRow(model)->end());
        DeviceMap = 0;   // "Play as GM/GS": the sound card
        CurrentPage = 1;
        PlayBank = 1;
        PlayPart = -1;
        using korgtest::Ev;
        korgtest::PutTrack(0, 0, 0, {{0, 0xB9, 7, 64}, {0, 0x99, 36, 100, 48}, {384, 0x99, 38, 100, 48}});
        // Status 0x9A is channel 10, which is not a drum channel by default, while the first drum
        // track's 0x99 is channel 9, which is.
        korgtest::PutTrack(0, 0, 1, {{0, 0xBA, 7, 51}, {192, 0x9A, 54, 90, 48}, {576, 0x9A, 54, 90, 48}});
        korgtest::PutTrack(0, 0, 2, {{0, 0xB1, 7, 90}, {0, 0x91, 40, 80, 700}});
    }
    void TearDown() override {
        ResetPlaybackState();
        ResetFakePlatform();
        RemovePrivateTempFolder();
    }
    // The play file Play Style writes for the part chosen (16: "All Parts"), as the synthesizer
    // hears it.
    std::vector<HeardNote> Played(int partButton) {
        PlayStyleView view;
        PlayStyleLoad(view);
        PlayStylePartClick(view, partButton);
        // Play is pressed only if the part click has not already started playback.
        if (!IsPlaying) PlayStyleBtPlayClick(view);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(IsPlaying);
        EXPECT_FALSE(PlayFileName.empty());
        std::vector<HeardNote> heard = HeardNotes(PlayFileName);
        PlayStyleBtStopClick(view);
        PlayStyleUnload();
        return heard;
    }

    testing::TempFolder work_;
};

TEST_F(KorgDrumTracksPlayed, EachDrumTrackPlaysAtItsOwnVolumeOnADrumChannel) {
    for (const std::uint8_t model : {std::uint8_t{11}, std::uint8_t{12}}) {
        for (const int button : {16, 0}) {
            SCOPED_TRACE("model " + std::to_string(model) + (button == 16 ? ", all parts" : ", part 0"));
            SetUpStyle(model);
            const std::vector<HeardNote> heard = Played(button);
            // Sets keep the distinct results for a key, so one expected pair means that all its
            // notes, repeats included, sounded alike. A key that was never heard leaves an empty
            // set and fails the comparison.
            std::map<int, std::set<std::tuple<int, bool>>> byKey;   // key -> (volume, drums) heard
            std::set<int> drumChannels;
            for (const HeardNote& n : heard) {
                byKey[n.key].insert({n.volume, n.drums});
                // Key 40 is the bass; the other keys belong to the two drum tracks.
                if (n.key != 40) drumChannels.insert(n.channel);
            }
            using Heard = std::set<std::tuple<int, bool>>;
            EXPECT_EQ(byKey[36], (Heard{{64, true}})) << "the first drum track's kick";
            EXPECT_EQ(byKey[38], (Heard{{64, true}})) << "the first drum track's snare";
            EXPECT_EQ(byKey[54], (Heard{{51, true}})) << "the second drum track's tambourine";
            EXPECT_EQ(byKey[40], (Heard{{90, false}})) << "the bass";
            // Volume belongs to a channel, so the drum tracks need one each. On a shared channel
            // both volumes would arrive at tick 0, the later 51 would win, and the snare at tick
            // 384 would sound at 51 instead of 64. The channel other than 9 counts as drums only
            // if the file holds the GS message for it.
            EXPECT_EQ(drumChannels.size(), 2u);
            EXPECT_TRUE(drumChannels.count(9));
        }
    }
}

}  // namespace
}  // namespace qv
