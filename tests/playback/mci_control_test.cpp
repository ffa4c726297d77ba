/*
 * Checks playback control against a fake sequencer and clock, from command texts up to whole
 * plays. The plain tests call the arithmetic directly; the fixture tests follow one path:
 * midi_play opens a device and starts it, Miditimer_Timer reads the position and updates LEDs,
 * part buttons or bar display, and midi_stop ends it. What is played is chosen through globals
 * such as CurrentPage, PlayPart and MidifileLength, which have to be set before midi_play. Tests
 * move the fake device's position by hand and then call the timer themselves.
 */
#include "playback/mci_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "convert/convert_state.h"
#include "converter/converter.h"
#include "makers/technics/technics_tables.h"
#include "playback/playback_test_support.h"
#include "playback/reset_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using testing_playback::Clock;
using testing_playback::SequencerCommands;

TEST(MciCommands, AreBuiltExactlyAsTheSequencerLogShowsThem) {
    struct Case { const char* what; std::string built; const char* expected; };
    // PlayCommand adds "to" only for a stop before the end: 100 of 256 gives "to 100", while 256
    // and 300 give none. The trailing blank is part of the text. StopCommand closes the song when
    // its flag is true, whichever alias is passed; when false it only stops a song but closes a
    // part.
    const Case cases[] = {
        {"open", OpenCommand("/tmp/q/temp0.mid", "midifile"), "open /tmp/q/temp0.mid type sequencer alias midifile"},
        {"play to the end", PlayCommand("midifile", 0, 256, 256), "play midifile from 0 "},
        {"play a range", PlayCommand("song", 32, 100, 256), "play song from 32 to 100 "},
        {"stop beyond the end", PlayCommand("midifile", 4, 300, 256), "play midifile from 4 "},
        {"position", StatusPositionCommand("song"), "status song position"},
        {"stop a song", StopCommand(false, "song"), "stop song"},
        {"close a song", StopCommand(true, "song"), "close song"},
        {"close song while a part is open", StopCommand(true, "midifile"), "close song"},
        {"close a part", StopCommand(false, "midifile"), "close midifile"},
        {"reset", ResetOpenCommand("/usr/share/q/system/reset.mid"), "open /usr/share/q/system/reset.mid alias reset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(MciArithmetic, TurnsTicksAndTextsIntoSteps) {
    struct Case { std::int64_t ticks; std::int16_t steps; };
    // 48 ticks make one step and fractions are dropped: 47 gives 0, 12288 gives 256. 40000 steps
    // would overflow 16 bits and are held at 32767.
    for (const Case& c : {Case{0, 0}, Case{47, 0}, Case{48, 1}, Case{12288, 256}, Case{-96, -2},
                          Case{48LL * 40000, 32767}}) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(StepsOfTicks(c.ticks), c.steps);
    }
    struct TextCase { const char* text; std::int16_t step; };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Reading stops where the
    // number ends ("7.6x" is 7.6, hence 8), and text without a number gives 0.
    for (const TextCase& c : {TextCase{"0", 0}, TextCase{"", 0}, TextCase{"abc", 0}, TextCase{" 12", 12},
                              TextCase{"2.5", 2}, TextCase{"3.5", 4}, TextCase{"7.6x", 8}, TextCase{"-4", -4},
                              TextCase{"99999", 32767}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NearestStepOfText(c.text), c.step);
    }
}

TEST(MciArithmetic, SetsLedRowsUpFromTheTimeSignature) {
    struct Case { std::uint8_t numerator, denominator; std::int16_t stepsPerBeat, beats; int width; int visible; };
    // Steps per beat are 16 divided by the denominator in whole numbers: 4 gives 4, 8 gives 2, 32
    // gives 0, and a zero denominator gives 0 as well. The frame takes 240 twips per beat but
    // stops at eight LEDs, so 12/8 keeps 12 beats with a width of 8 x 240 = 1920.
    const Case cases[] = {
        {4, 4, 4, 4, 960, 4},
        {12, 8, 2, 12, 1920, 8},
        {3, 32, 0, 3, 720, 3},
        {5, 0, 0, 5, 1200, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
        const LedSetup setup = LedSetupFor(TimeSignature{c.numerator, 0, c.denominator});
        EXPECT_EQ(setup.stepsPerBeat, c.stepsPerBeat);
        EXPECT_EQ(setup.beatsPerBar, c.beats);
        EXPECT_EQ(setup.frameWidthTwips, c.width);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(setup.visible[static_cast<std::size_t>(i)], i < c.visible) << i;
    }
}

TEST(MciArithmetic, LightsTheLedOfTheBeatWithinTheBar) {
    // 4/4: LED i is lit during sixteenths 4i to 4i + 3 of each bar.
    for (int step = 0; step < 32; ++step) {
        SCOPED_TRACE(step);
        // Step 22, for example, is beat 5; modulo 4 that is beat 1 of the second bar, so LED 1 is
        // lit.
        const auto lit = LitLedsForBeat(BeatOfPosition(step, 4) % 4);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(lit[static_cast<std::size_t>(i)], i == (step % 16) / 4);
    }
    // 12/8: beats 8 to 11 light LEDs 1 to 4.
    for (int beat = 8; beat < 12; ++beat) {
        const auto lit = LitLedsForBeat(beat);
        // LED 0 stays dark here: beat 8 lights LED 1, not LED 0.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(lit[static_cast<std::size_t>(i)], i == beat - 7) << beat;
    }
    EXPECT_EQ(BeatOfPosition(40, 0), 2);   // a zero step count per beat counts as 16
}

TEST(MciArithmetic, LoopsShortSongPartsAndTimesTheRestart) {
    struct Case { std::int32_t position; int bars; std::int32_t looped; };
    // Four bars are 64 steps, so 70 wraps to 6 and 64 to 0. With 16 bars the position 300 comes
    // back unchanged although it lies beyond 256, and a bar count of 0 changes nothing either.
    for (const Case& c : {Case{70, 4, 6}, Case{64, 4, 0}, Case{63, 4, 63}, Case{300, 16, 300}, Case{0, 4, 0},
                          Case{70, 0, 70}}) {
        SCOPED_TRACE(std::to_string(c.position) + " in " + std::to_string(c.bars));
        EXPECT_EQ(LoopedPartPosition(c.position, c.bars, 768), c.looped);
    }
    // The end counts as reached three steps early: at 61 of 64, but not yet at 60.
    EXPECT_FALSE(PassEndReached(60, 64));
    EXPECT_TRUE(PassEndReached(61, 64));
    EXPECT_TRUE(PassEndReached(70, 64));
    // The wait is the steps left times the seconds per step times 0.7: two steps of 0.125 s give
    // 0.175 s. Past the end it is 0, and the 448 s of the last case are cut to 3.
    EXPECT_DOUBLE_EQ(RestartWaitSeconds(62, 64, 0.125), 2 * 0.125 * 0.7);
    EXPECT_DOUBLE_EQ(RestartWaitSeconds(70, 64, 0.125), 0.0);
    EXPECT_DOUBLE_EQ(RestartWaitSeconds(0, 64, 10.0), 3.0);
}

TEST(MciArithmetic, TurnsPartButtonsBlueAsTheirPartsStart) {
    // Part starts are in ticks while positions are in steps: 768 / 48 is step 16 and 2304 / 48 is
    // step 48, the positions used below.
    std::array<std::int32_t, 49> starts{};
    starts[0] = 0;
    starts[1] = 768;
    starts[2] = 2304;
    std::array<std::uint32_t, 17> colours{};
    // Carries the last part lit from one call to the next; -1 means none yet.
    std::int16_t last = -1;
    StepPartButtonColours(1, 3, starts, colours, last);
    EXPECT_EQ(colours[0], kPartColourBlue);
    EXPECT_EQ(colours[1], kPartColourBlack);
    EXPECT_EQ(last, 0);
    StepPartButtonColours(16, 3, starts, colours, last);
    EXPECT_EQ(colours[1], kPartColourBlue);
    EXPECT_EQ(colours[0], kPartColourBlue);   // the parts reached stay blue
    EXPECT_EQ(last, 1);
    StepPartButtonColours(48, 3, starts, colours, last);
    EXPECT_EQ(colours[2], kPartColourBlue);
    EXPECT_EQ(last, 2);
}

class MciControlTest : public ::testing::Test {
protected:
    void SetUp() override { testing_playback::ResetPlaybackTest(); }
    // Playback state and fakes are global, so a timer left on or a device left open would reach
    // into the next test.
    void TearDown() override {
        ResetPlaybackState();
        ResetFakePlatform();
    }
};

// A style part plays from its start to the end, also where the song-to-style converter left
// its song's position in the start box (only the song starts there).
TEST_F(MciControlTest, PlayOpensThePartDeviceAndPlaysFromItsStartToTheEnd) {
    // 12288 / 48 = 256 steps, which become both the maximum and the stop step below.
    MidifileLength = 12288;
    PlayerFromText = "16";
    EXPECT_TRUE(F_MCIControl.midi_play("/tmp/p/temp0.mid"));
    EXPECT_EQ(SequencerCommands(), (std::vector<std::string>{"open /tmp/p/temp0.mid type sequencer alias midifile",
                                                             "play midifile from 0 "}));
    EXPECT_EQ(F_MCIControl.log.back(), "play midifile from 0 ");
    EXPECT_EQ(F_MCIControl.mStartStep, 0);
    EXPECT_TRUE(F_MCIControl.MiditimerEnabled);
    EXPECT_EQ(F_MCIControl.mMaxStep, 256);
    EXPECT_EQ(F_MCIControl.mStopStep, 256);
    // No position from 0 upwards gives beat -9, so it can't be taken for a beat already shown.
    EXPECT_EQ(F_MCIControl.mLastBeat, -9);
    // The hourglass goes up once and is taken down once within the call.
    EXPECT_EQ(Fake().feedback.pointerHistory, (std::vector<int>{11, 0}));
}

TEST_F(MciControlTest, AFailedPlayStopsTheTimerClosesTheDeviceAndReportsFailure) {
    MidifileLength = 768;
    // Only the play fails. The open before it succeeds, so there is a device to close again.
    Fake().sequencer.playResult = kSequencerNoSound;
    EXPECT_FALSE(F_MCIControl.midi_play("/tmp/p/temp0.mid"));
    EXPECT_FALSE(F_MCIControl.MiditimerEnabled);
    EXPECT_EQ(SequencerCommands().back(), "close midifile");
    // Asks the fake's own device list, since the command text alone wouldn't prove that the device
    // is gone.
    EXPECT_EQ(Fake().sequencer.devices.count("midifile"), 0u);
}

TEST_F(MciControlTest, StopsClosePartsButOnlyStopTheSongUnlessAskedToClose) {
    MidifileLength = 768;
    ASSERT_TRUE(F_MCIControl.midi_play("/tmp/p/temp0.mid"));
    EXPECT_TRUE(F_MCIControl.midi_stop());
    EXPECT_EQ(SequencerCommands().back(), "close midifile");
    EXPECT_FALSE(F_MCIControl.MiditimerEnabled);
    EXPECT_EQ(F_MCIControl.mLastPlayBar, -1);

    // The whole song on the song-to-style page: stop keeps the device open, the next
    // open fails harmlessly and the play acts on the open device.
    CurrentPage = 3;
    SongToStylePlay.mPartPlay = false;
    // The song's length comes from its bars, 8 x 16 = 128 steps, not from MidifileLength, which
    // still holds one bar.
    SongToStylePlay.mMaxBar = 8;
    ASSERT_TRUE(F_MCIControl.midi_play("/tmp/p/tempsong.mid"));
    EXPECT_EQ(F_MCIControl.mMaxStep, 128);
    EXPECT_TRUE(F_MCIControl.midi_stop());
    EXPECT_EQ(SequencerCommands().back(), "stop song");
    // The start box counts for the whole song, unlike for a style part: the next play begins at
    // step 32.
    PlayerFromText = "32";
    EXPECT_TRUE(F_MCIControl.midi_play("/tmp/p/tempsong.mid"));
    const auto commands = SequencerCommands();
    EXPECT_EQ(commands[commands.size() - 2], "open /tmp/p/tempsong.mid type sequencer alias song");
    EXPECT_EQ(commands.back(), "play song from 32 ");

    // Closing the song leaves an open part device alone.
    ASSERT_EQ(Fake().sequencer.Open("/tmp/p/temp1.mid", "midifile"), kSequencerOk);
    // The flag turns the usual stop of the song into a close.
    EXPECT_TRUE(F_MCIControl.midi_stop(true));
    EXPECT_EQ(SequencerCommands().back(), "close song");
    EXPECT_EQ(Fake().sequencer.devices.count("midifile"), 1u);
}

TEST_F(MciControlTest, AFailedCloseIsReported) {
    // The fake refuses the close, and midi_stop has to hand that on as false.
    Fake().sequencer.stopResult = kSequencerNotOpen;
    EXPECT_FALSE(F_MCIControl.midi_stop());
}

TEST_F(MciControlTest, EveryStopSendsTheResetFileWhileTheOptionIsOn) {
    testing::TempFolder folder;
    // midi_stop looks for system/reset.mid below this path, so the test supplies its own copy
    // there.
    AppPath = folder.Path();
    std::filesystem::create_directories(AppPath + "/system");
    const auto bytes = BuildResetMidiFile();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first stop reads it.
    std::ofstream(AppPath + "/system/reset.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    ResetOnStop = kFalse;
    F_MCIControl.midi_stop();
    // Nothing was played, yet the close is sent all the same.
    EXPECT_EQ(SequencerCommands(), (std::vector<std::string>{"close midifile"}));

    ResetOnStop = kTrue;
    // Two rounds, because the reset device must be closed again each time for the next stop to
    // open it under the same alias.
    for (int stop = 0; stop < 2; ++stop) {
        Fake().sequencer.commands.clear();
        F_MCIControl.midi_stop();
        const std::string path = AppPath + "/system/reset.mid";
        EXPECT_EQ(SequencerCommands(), (std::vector<std::string>{"close midifile",
                                                                 "open " + path + " type sequencer alias reset",
                                                                 "play reset from 0 ", "close reset"}));
        EXPECT_EQ(F_MCIControl.log.back(), "close reset");
        // The log keeps the text as built, without the "type sequencer" that the fake records for
        // each open.
        EXPECT_EQ(F_MCIControl.log[F_MCIControl.log.size() - 3], "open " + path + " alias reset");
    }
    // One wait of 0.04 s for each stop that sent the reset file; the stop with the option off
    // added none.
    EXPECT_EQ(Clock().waits, (std::vector<double>{0.04, 0.04}));

    // Without the file the step is skipped silently.
    std::filesystem::remove(AppPath + "/system/reset.mid");
    Fake().sequencer.commands.clear();
    F_MCIControl.midi_stop();
    EXPECT_EQ(SequencerCommands(), (std::vector<std::string>{"close midifile"}));
}

TEST_F(MciControlTest, TheTimerDrivesTheConverterLedsAndRestartsBeforeTheEnd) {
    CurrentPage = 2;
    StyleConverterWindow.mLastPlayIndex = 17;   // a destination part
    DestinationTimeSignature = TimeSignature{4, 3, 4};
    // 768 ticks are 16 steps, so this pass ends at step 16.
    MidifileLength = 16 * 48;                   // one bar
    ASSERT_TRUE(F_MCIControl.midi_play("/tmp/p/temp0.mid"));
    EXPECT_FALSE(ConverterPlay.ctlRefMapVisible);
    EXPECT_TRUE(ConverterPlay.destination.frameVisible);
    // Four beats of 240 twips each.
    EXPECT_EQ(ConverterPlay.destination.frameWidthTwips, 960);
    EXPECT_FALSE(ConverterPlay.source.frameVisible);

    auto& device = Fake().sequencer.devices["midifile"];
    // These steps lie in beats 0, 1 and 2, so step / 4 is the LED to light. The clock moves half a
    // second each time, the length of four steps at 0.125 s.
    for (int step : {1, 5, 9}) {
        device.positionSteps = step;
        Clock().now += 0.125 * 4;
        F_MCIControl.Miditimer_Timer();
        const auto& lit = ConverterPlay.destination.lit;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(lit[static_cast<std::size_t>(i)], i == step / 4) << step;
    }
    // An unchanged position only asks again.
    const std::size_t before = Fake().sequencer.commands.size();
    F_MCIControl.Miditimer_Timer();
    // The one extra command is the position query; nothing was played or stopped.
    EXPECT_EQ(Fake().sequencer.commands.size(), before + 1);

    // Within the last three sixteenths the pass starts again after a short wait.
    device.positionSteps = 14;
    Clock().now += 0.5;
    // Step 14 is past 16 - 3 = 13, so this tick waits and then starts the pass over.
    F_MCIControl.Miditimer_Timer();
    EXPECT_EQ(SequencerCommands().back(), "play midifile from 0 ");
    ASSERT_EQ(Clock().waits.size(), 1u);
    // Only the range is checked, from just above 0 up to the 3 s limit of the wait.
    EXPECT_GT(Clock().waits[0], 0.0);
    EXPECT_LE(Clock().waits[0], 3.0);

    // Stopping also hides the LED frame and darkens every LED.
    F_MCIControl.midi_stop();
    EXPECT_FALSE(ConverterPlay.destination.frameVisible);
    for (bool lit : ConverterPlay.destination.lit) EXPECT_FALSE(lit);
    // A tick after the stop finds the timer off.
    const std::size_t after = Fake().sequencer.commands.size();
    F_MCIControl.Miditimer_Timer();
    // Not even a position query is sent.
    EXPECT_EQ(Fake().sequencer.commands.size(), after);
}

TEST_F(MciControlTest, AllPartsPlaybackLightsThePartButtonsAndClearsThemAtTheRestart) {
    PlayStyleWindowOpen = true;
    // -1 chooses all parts instead of a single one.
    PlayPart = -1;
    DestinationPartCount = 3;
    // The starts fall on steps 1, 17 and 33, and the whole file is 2352 / 48 = 49 steps long.
    PartStartTicks[0] = 48;
    PartStartTicks[1] = 48 + 768;
    PartStartTicks[2] = 48 + 2 * 768;
    MidifileLength = 48 + 3 * 768;
    ASSERT_TRUE(F_MCIControl.midi_play("/tmp/p/temp1.mid"));
    auto& device = Fake().sequencer.devices["midifile"];
    device.positionSteps = 2;
    F_MCIControl.Miditimer_Timer();
    EXPECT_EQ(PlayPartColours[0], kPartColourBlue);
    EXPECT_EQ(PlayPartColours[1], kPartColourBlack);
    // Step 20 lies between the starts at 17 and 33, so the second part is reached and the third is
    // not.
    device.positionSteps = 20;
    F_MCIControl.Miditimer_Timer();
    EXPECT_EQ(PlayPartColours[1], kPartColourBlue);
    // 48 is past 49 - 3 = 46, so this tick restarts the pass, and the buttons go black instead of
    // the third one staying blue.
    device.positionSteps = 48;
    F_MCIControl.Miditimer_Timer();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PlayPartColours[static_cast<std::size_t>(i)], kPartColourBlack) << i;
    EXPECT_EQ(F_MCIControl.mLastLitPart, -1);
}

// An all-parts play of the style in memory, written as the play-style window writes it,
// lights each part's button once the play reaches the part, and not before. A Pegasus2
// style plays its shown parts; its hidden second intro (5) and ending (7) have no button.
// A Technics style plays the bank chosen in the window, and its buttons are the bank's.
// A Kawai style plays its intros and endings twice, with the major and then the minor
// chord group; the button lights with the first of the two.
TEST_F(MciControlTest, AnAllPartsPlayLightsEachPartsButtonWhereThePartBegins) {
    struct Again {
        int part;
        std::int16_t bars;   // of the minor group, played right after the major one
    };
    struct Case {
        const char* what;
        std::uint8_t model;
        int bank;                         // the window's bank: its parts follow bank x part count
        int tracks, groups;               // per chord group, and chord groups
        std::vector<std::int16_t> bars;   // of every part of the bank; 0 for an empty part
        std::vector<int> shown;           // the parts played, in order
        std::vector<Again> again = {};
    };
    const std::vector<int> all10 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        {"Roland", 6, 0, 8, 1, {1, 2, 1, 1, 2, 1, 1, 1, 2, 1}, all10},
        {"Pegasus2", 21, 0, 8, 1, {2, 2, 1, 1, 4, 0, 7, 0}, {0, 1, 2, 3, 4, 6}},
        {"Yamaha SFF", 33, 0, 16, 1, {1, 1, 2, 2, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 1},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"Technics, bank A", 2, 0, 5, 3, {2, 1, 1, 2, 1, 1, 2, 1, 1, 3}, all10},
        {"Technics, bank B", 5, 1, 5, 3, {1, 2, 1, 1, 3, 1, 1, 2, 1, 2}, all10},
        {"Technics, bank C", 3, 2, 5, 3, {3, 1, 1, 2, 1, 2, 1, 1, 2, 1}, all10},
        {"Kawai, 14 parts", 37, 0, 8, 2, {1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 3},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {{6, 1}, {13, 2}}},
        {"Kawai, 12 parts", 38, 0, 8, 2, {1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 2, 3},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {{4, 3}, {5, 1}, {10, 1}, {11, 2}}},
        {"GEM", 17, 0, 8, 3, {1, 1, 2, 2, 1, 1, 2, 1, 1, 1, 1, 2, 1, 2, 1, 3},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case has to clear what the one before left
        // behind.
        testing_playback::ResetPlaybackTest();
        DestinationModel = c.model;
        const int count = static_cast<int>(c.bars.size());
        DestinationPartCount = static_cast<std::uint8_t>(count);
        TracksPerChord = static_cast<std::uint8_t>(c.tracks);
        ChordGroups = static_cast<std::uint8_t>(c.groups);
        // Bank B of a style with ten parts starts at row 1 x 10 = 10. The buttons are still
        // numbered from 0.
        const int first = c.bank * count;
        StyleHeaders.Dim(first + count, c.tracks * c.groups - 1);
        // Comes after the table is sized and before put fills it; clearing later would wipe the
        // parts out.
        ClearStyleData();
        // Gives a part one drum note on track 0, then sets the length on every track of the chord
        // group, including those without events. A part of 0 bars gets no note and the length 0.
        auto put = [&](int part, std::uint8_t group, std::int16_t bars) {
            if (bars > 0)
                testing_midifile::PutStyle(static_cast<std::uint8_t>(first + part), group, 0,
                                           {testing_midifile::NoteOn(0, 0x99, 36, 96)}, bars);
            for (int track = 0; track < c.tracks; ++track) {
                // The chord groups lie side by side in a row: with 8 tracks, track 3 of group 1 is
                // column 11.
                TrackHeader& h = StyleHeaders(first + part, group * c.tracks + track);
                h.LengthBars = bars;
                // A 4/4 bar is 16 steps of 48 ticks, which makes 768.
                h.LengthTicks = bars * 768;
            }
        };
        for (int p = 0; p < count; ++p) put(p, 0, c.bars[static_cast<std::size_t>(p)]);
        if (c.model <= 5) {
            // A Technics part's time signature (7: 4/4) and bar count are composer parameters.
            ComposerParaTable.Resize(kKnComposerColumns, kKnComposerRows);
            // Starts at row 0, so the banks before the chosen one get a time signature too; bar
            // counts are set only for the chosen bank, stored as one less than the number of bars.
            for (int p = 0; p < first + count; ++p) {
                ComposerParaTable.At(p, 12) = 7;
                if (p >= first)
                    ComposerParaTable.At(p, 13) = static_cast<std::uint8_t>(c.bars[static_cast<std::size_t>(p - first)] - 1);
            }
        }
        for (const Again& a : c.again) put(a.part, 1, a.bars);
        // Whatever an earlier file left in the part starts.
        PartStartTicks.fill(0);
        CurrentPage = 1;
        PlayStyleWindowOpen = true;
        PlayPart = -1;
        PlayStyleIndex = static_cast<std::int16_t>(c.bank);
        // Needs the style, its lengths and the window's choices in place. The part starts zeroed
        // above must be filled in again from here on, or the buttons checked below would light at
        // the wrong steps.
        NewMidifile(c.bank);
        ASSERT_TRUE(F_MCIControl.midi_play(PlayFileName));
        auto& device = Fake().sequencer.devices["midifile"];

        // The first part of the file starts a beat (4 sixteenths) in; each part then after
        // the bars before it. The timer sees nothing at position 0, so the first part of a
        // file without that beat lights at the first sixteenth.
        std::int32_t step = first == 0 ? 4 : 0;
        // The Roland case begins with parts of 1 and 2 bars, so its first three starts are steps
        // 4, 4 + 16 = 20 and 20 + 32 = 52.
        for (std::size_t k = 0; k < c.shown.size(); ++k) {
            const int part = c.shown[k];
            SCOPED_TRACE(part);
            // One step before its start a part must still be black. The first part is the
            // exception: its button is already blue during the leading beat, at step 3.
            if (step > 1) {
                device.positionSteps = step - 1;
                F_MCIControl.Miditimer_Timer();
                EXPECT_EQ(PlayPartColours[static_cast<std::size_t>(part)], k == 0 ? kPartColourBlue : kPartColourBlack);
            }
            device.positionSteps = std::max(step, 1);
            F_MCIControl.Miditimer_Timer();
            // Parts already reached stay blue, and all later ones must still be black.
            for (std::size_t j = 0; j < c.shown.size(); ++j)
                EXPECT_EQ(PlayPartColours[static_cast<std::size_t>(c.shown[j])], j <= k ? kPartColourBlue : kPartColourBlack)
                    << "part " << c.shown[j];
            step += std::max<std::int16_t>(c.bars[static_cast<std::size_t>(part)], 1) * 16;
            // In the Kawai case with 14 parts, part 6 starts at step 132 and lasts two bars. Its
            // one-bar minor copy follows at 164, and part 7 only at 180.
            for (const Again& a : c.again)
                if (a.part == part) {
                    // The second copy: the part's button stays the last one lit.
                    device.positionSteps = step;
                    F_MCIControl.Miditimer_Timer();
                    for (std::size_t j = 0; j < c.shown.size(); ++j)
                        EXPECT_EQ(PlayPartColours[static_cast<std::size_t>(c.shown[j])],
                                  j <= k ? kPartColourBlue : kPartColourBlack)
                            << "part " << c.shown[j] << " in the second copy of " << part;
                    // Without this the next part would be expected at the start of the second
                    // copy.
                    step += std::max<std::int16_t>(a.bars, 1) * 16;
                }
        }
        F_MCIControl.midi_stop();
        // TearDown comes only after the last case, so the state is reset here as well.
        ResetPlaybackState();
        ResetFakePlatform();
    }
}

TEST_F(MciControlTest, ASongPartPlayedAloneShowsItsOwnBarsAgainAndAgain) {
    CurrentPage = 3;
    // With this set, page 3 plays through the part device "midifile" instead of "song".
    SongToStylePlay.mPartPlay = true;
    SongToStylePlay.StsCurrentPart = 2;
    SongToStylePlay.mMaxBar = 40;
    SongToStylePlay.MLastPaintBar = 40;
    // The part has 4 bars, 64 steps, against the 40 of the song; the positions below wrap at the
    // part's length.
    StsPartTable[2][kStsPartBarsOffset] = 4;
    MidifileLength = 4 * 768;
    ASSERT_TRUE(F_MCIControl.midi_play("/tmp/p/temp0.mid"));
    auto& device = Fake().sequencer.devices["midifile"];
    device.positionSteps = 16 + 3;
    F_MCIControl.Miditimer_Timer();
    // Step 19 is in bar 19 / 16 = 1 counted from 0, which the display shows as 2.
    EXPECT_EQ(SongToStyleWindow.ctlPosition, "2");
    device.positionSteps = 64 + 20;   // the second loop of the part: bar 2 again
    F_MCIControl.Miditimer_Timer();
    // 84 - 64 = 20, again bar 1 counted from 0.
    EXPECT_EQ(F_MCIControl.mLastPlayBar, 1);
    F_MCIControl.midi_stop();
    EXPECT_EQ(F_MCIControl.mLastPlayBar, 1);   // a single part keeps its bar after a stop
    // On this page the LEDs are all lit after a stop, where the converter's go dark.
    for (bool lit : SongToStylePlay.LED) EXPECT_TRUE(lit);
}

}  // namespace
}  // namespace qv
