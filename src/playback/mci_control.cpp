/*
 * Plays MIDI files through the host's sequencer and keeps the play displays in step with them.
 * midi_play opens a file under an alias and PlayFile starts it; each timer call then runs Tick,
 * which asks for the position, updates the displays and starts the file again near its end, until
 * midi_stop ends the loop. Positions count steps of 48 ticks. The displays are global structures
 * that the windows read, told of changes through optional callbacks. The log receives a command
 * text for each sequencer call, while the calls themselves go through the host interface.
 */
#include "playback/mci_control.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>

#include "common/platform.h"
#include "convert/convert_state.h"
#include "state/converter_state.h"
#include "frame/frame_state.h"
#include "model/buffers.h"
#include "playback/playback_state.h"
#include "state/song_to_style_state.h"

namespace qv {

ConverterPlayDisplay ConverterPlay;
SongToStylePlayLink SongToStylePlay;
PlaybackViews PlayViews;
std::array<std::uint32_t, 17> PlayPartColours{};
MciControl F_MCIControl;

namespace {

// A steady clock does not jump when the system time is set, so intervals stay correct.
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Waits in small steps and lets the windows paint meanwhile; no user input is taken, so
// nothing can start another playback during the wait.
void WaitPainting(double seconds) {
    // The limit of 3 seconds bounds how long a wrong estimate can hold up the caller.
    const double until = SteadySeconds() + std::clamp(seconds, 0.0, 3.0);
    while (SteadySeconds() < until) {
        Host().feedback->YieldEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Limits instead of wrapping: 40000 becomes 32767, where a plain conversion would give a negative
// step.
std::int16_t Clamp16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// The leading number of a text as the controls read it: blanks, a sign, digits and one
// decimal point; nullopt when there is no digit.
std::optional<double> LeadingNumber(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t start = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    bool digits = false;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, digits = true;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, digits = true;
    }
    if (!digits) return std::nullopt;
    // strtod sees only the part scanned above, so an exponent or a hexadecimal form is not read:
    // "1e3" gives 1, and "  12.5 bars" gives 12.5.
    return std::strtod(text.substr(start, at - start).c_str(), nullptr);
}

void ConverterChanged() {
    if (PlayViews.ConverterChanged) PlayViews.ConverterChanged();
}
void PartColoursChanged() {
    if (PlayViews.PartColoursChanged) PlayViews.PartColoursChanged();
}
void StsChanged() {
    if (SongToStylePlay.Changed) SongToStylePlay.Changed();
}

// The low byte comes first: 0x34 followed by 0x12 gives 0x1234, or 4660. A part or offset outside
// the table reads as 0, so it adds nothing to the sums in Tick.
std::int16_t StsPartField16(int part, int offset) {
    if (part < 0 || part >= kStsPartCount || offset < 0 || offset + 1 >= kStsPartRecordBytes) return 0;
    const auto& record = StsPartTable[static_cast<std::size_t>(part)];
    return static_cast<std::int16_t>(record[static_cast<std::size_t>(offset)] |
                                     (record[static_cast<std::size_t>(offset) + 1] << 8));
}

}  // namespace

// Clock and wait are variables, so that others can take their place; ResetMciControl puts these
// two back.
std::function<double()> PlaybackClock = SteadySeconds;
std::function<void(double)> PlaybackWait = WaitPainting;

// ---- Command strings

std::string OpenCommand(const std::string& fileName, const std::string& alias) {
    return "open " + fileName + " type sequencer alias " + alias;
}

// The end is named only when it lies before the last step: 0, 64 and 128 give "play song from 0 to
// 64 ", while a stop at 128 leaves out the "to". The blank at the end is part of the text.
std::string PlayCommand(const std::string& alias, std::int32_t startStep, std::int32_t stopStep, std::int32_t maxStep) {
    std::string command = "play " + alias + " from " + std::to_string(startStep);
    if (stopStep < maxStep) command += " to " + std::to_string(stopStep);
    return command + " ";
}

std::string StatusPositionCommand(const std::string& alias) { return "status " + alias + " position"; }

std::string StopCommand(bool closeSong, const std::string& alias) {
    // Closing the song wins over whatever alias is playing. Without it the song is only stopped,
    // and any other alias leads to closing the MIDI file.
    if (closeSong || alias == "song") return closeSong ? "close song" : "stop song";
    return "close midifile";
}

std::string ResetOpenCommand(const std::string& resetPath) { return "open " + resetPath + " alias reset"; }

// ---- Arithmetic

std::int16_t StepsOfTicks(std::int64_t ticks) { return Clamp16(ticks / 48); }

std::int32_t NearestIntegerOfText(const std::string& text) {
    const std::optional<double> value = LeadingNumber(text);
    if (!value) return 0;
    const double rounded = std::nearbyint(*value);   // the default rounding: a half to even
    // The limits come before the conversion, because converting a double outside the integer's
    // range is undefined.
    return static_cast<std::int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

std::int16_t NearestStepOfText(const std::string& text) { return Clamp16(NearestIntegerOfText(text)); }

// 6/8 gives 16 / 8 = 2 steps per beat, six LEDs and a frame of 1440 twips. 12/8 shows only eight
// LEDs but keeps 12 beats per bar for the beat count. A denominator above 16 divides to 0 steps,
// which Tick and BeatOfPosition replace by 16.
LedSetup LedSetupFor(const TimeSignature& signature) {
    LedSetup setup;
    setup.stepsPerBeat = signature.Denominator == 0 ? 0 : static_cast<std::int16_t>(16 / signature.Denominator);
    const int shown = std::clamp<int>(signature.Numerator, 0, 8);
    setup.frameWidthTwips = 240 * shown;
    for (int i = 0; i < shown; ++i) setup.visible[static_cast<std::size_t>(i)] = true;
    setup.beatsPerBar = signature.Numerator;
    return setup;
}

std::array<bool, 8> LitLedsForBeat(int beatInBar) {
    std::array<bool, 8> lit{};
    // Beats past the eighth start again at the second LED: beat 8 lights LED 1 and beat 14 LED 7.
    // Beat 15 would be LED 8 and lights none.
    const int led = beatInBar < 8 ? beatInBar : beatInBar - 7;
    if (led >= 0 && led < 8) lit[static_cast<std::size_t>(led)] = true;
    return lit;
}

std::int32_t BeatOfPosition(std::int32_t position, std::int16_t stepsPerBeat) {
    return position / (stepsPerBeat == 0 ? 16 : stepsPerBeat);
}

std::int32_t LoopedPartPosition(std::int32_t position, int bars, std::int16_t barTicks) {
    // Two bars of 192 ticks span 384 / 48 = 8 steps, so position 19 becomes 3. The product is
    // taken in 64 bits.
    const std::int64_t span = std::int64_t{bars} * barTicks / 48;
    if (bars >= 16 || position <= 0 || span <= 0) return position;
    return static_cast<std::int32_t>(position % span);
}

// The end counts as reached three steps early, which leaves time for the restart;
// RestartWaitSeconds covers most of the rest.
bool PassEndReached(std::int16_t position16, std::int16_t stopStep) { return position16 >= stopStep - 3; }

double RestartWaitSeconds(std::int16_t position16, std::int16_t stopStep, double stepSeconds) {
    // At step 61 of 64, with 0.125 seconds per step, the wait is 3 * 0.125 * 0.7 = 0.2625 seconds.
    const double wait = (static_cast<double>(stopStep) - position16) * stepSeconds * 0.7;
    if (!(wait > 0)) return 0;   // also a NaN from an average of no changes
    return std::min(wait, 3.0);
}

void StepPartButtonColours(std::int32_t position, int partCount, const std::array<std::int32_t, 49>& partStartTicks,
                           std::array<std::uint32_t, 17>& colours, std::int16_t& lastLitPart) {
    const int count = std::min<int>(partCount, 16);
    for (int i = 0; i < count; ++i) {
        // Parts up to lastLitPart are skipped and stay as they are. A button that is still blue
        // above it, as after midi_play sets it back to -1, goes black in this call and blue in the
        // next. Start ticks are divided by 48 to compare with steps: a part at tick 768 lights
        // from step 16.
        if (position < partStartTicks[static_cast<std::size_t>(i)] / 48 || i <= lastLitPart) continue;
        std::uint32_t& colour = colours[static_cast<std::size_t>(i)];
        if (colour != kPartColourBlue) {
            colour = kPartColourBlue;
            lastLitPart = static_cast<std::int16_t>(i);
        } else {
            colour = kPartColourBlack;
        }
    }
}

// ---- The controller

void MciControl::Load() { MiditimerInterval = 1; }

void MciControl::EnableMiditimer(bool on) {
    // The callback hears real changes only, so switching on twice reports once.
    if (MiditimerEnabled == on) return;
    MiditimerEnabled = on;
    if (PlayViews.MiditimerSwitched) PlayViews.MiditimerSwitched(on);
}

bool MciControl::midi_play(const std::string& fileName) {
    if (MiditimerInterval == 0) Load();
    EnableMiditimer(true);
    mMaxStep = StepsOfTicks(MidifileLength);
    alias = "midifile";
    // On page 3 the whole song plays under its own alias unless a single part was chosen. Its
    // length then comes from the bar count: 500 bars of 192 ticks are 96000 ticks, or 2000 steps.
    if (CurrentPage == 3) {
        if (!SongToStylePlay.mPartPlay) {
            alias = "song";
            mMaxStep = StepsOfTicks(std::int64_t{SongToStylePlay.mMaxBar} * BarTicks);
        }
    } else if (CurrentPage == 2) {
        ConverterPlay.ctlRefMapVisible = false;
        ConverterChanged();
    }
    // The start box holds the song-to-style converter's position in its song: only the song
    // starts there. A style part or a style plays from its start, whatever the song left in
    // the box (a play window would otherwise begin bars into the part).
    mStartStep = alias == "song" ? NearestStepOfText(PlayerFromText) : std::int16_t{0};
    mStopStep = mMaxStep;
    // No position from 0 up gives this beat, so the first beat of the new run is always drawn.
    mLastBeat = -9;
    Host().feedback->SetMousePointer(11);
    log.push_back(OpenCommand(fileName, alias));
    Host().sequencer->Open(fileName, alias);   // a failed open leaves the device open under the alias
    Host().feedback->SetMousePointer(0);
    mLastLitPart = -1;
    // Success is judged by the play call alone.
    return PlayFile(mStartStep, mStopStep, mMaxStep) == 0;
}

// The steps are references to the controller's own fields, so a stop step corrected here stays
// corrected for the end test in Tick and for the next pass.
std::int32_t MciControl::PlayFile(std::int16_t& StartStep, std::int16_t& StopStep, std::int16_t& MaxStep) {
    const bool ranged = StopStep < MaxStep;
    if (!ranged) StopStep = MaxStep;
    // On page 3 the value is filled in by Tick; on other pages than 2 and 3 it stays 0.
    mBeatsPerBar = 0;
    if (CurrentPage == 2) {
        // Indexes up to 15 belong to the source side, with its time signature and LED row; from 16
        // on the destination side is used.
        mLedSourceSide = StyleConverterWindow.mLastPlayIndex <= 15;
        const LedSetup setup = LedSetupFor(mLedSourceSide ? SourceTimeSignature : DestinationTimeSignature);
        LedRow& row = mLedSourceSide ? ConverterPlay.source : ConverterPlay.destination;
        mStepsPerBeat = setup.stepsPerBeat;
        row.frameVisible = true;
        row.frameWidthTwips = setup.frameWidthTwips;
        for (std::size_t i = 0; i < 8; ++i)
            if (setup.visible[i]) row.visible[i] = true;
        mBeatsPerBar = setup.beatsPerBar;
        ConverterChanged();
    }
    if (CurrentPage == 3) {
        const std::uint8_t denominator = SourceTimeSignature.Denominator;
        mStepsPerBeat = denominator == 0 ? 0 : static_cast<std::int16_t>(16 / denominator);
    }
    log.push_back(PlayCommand(alias, StartStep, StopStep, MaxStep));
    // -1 stands for no stop step and matches a command text without "to".
    const std::int32_t result = Host().sequencer->Play(alias, StartStep, ranged ? StopStep : -1);
    if (result != 0) {
        // A play call that failed leaves nothing to follow, so the timer goes off and the usual
        // stop cleans up the device and the displays.
        EnableMiditimer(false);
        btStop_Click();
    }
    return result;
}

bool MciControl::midi_stop(bool CloseSong) {
    // The command text also selects the sequencer call below, which keeps the log and the action
    // the same.
    const std::string command = StopCommand(CloseSong, alias);
    log.push_back(command);
    std::int32_t result = 0;
    if (command == "stop song") result = Host().sequencer->Stop("song");
    else if (command == "close song") result = Host().sequencer->Close("song");
    else result = Host().sequencer->Close("midifile");
    // This comes before SendReset, whose wait may let timers run: a timer call then returns at
    // once. It is also how Tick learns of a stop made during its own wait.
    EnableMiditimer(false);

    if (CurrentPage == 2) {
        ConverterPlay.statusInfoBlack = true;
        ConverterPlay.statusInfoCaption.clear();
        ConverterPlay.source = LedRow{};
        ConverterPlay.destination = LedRow{};
        ConverterPlay.ctlRefMapVisible = PlayViews.AutoLoadMapSet && PlayViews.AutoLoadMapSet();
        ConverterChanged();
    }
    if (CurrentPage == 3) {
        // At rest all LEDs of this page are lit, unlike the converter's rows above, which return
        // to their defaults.
        SongToStylePlay.LED.fill(true);
        SongToStylePlay.LbChord.clear();
        StsChanged();
    }
    // With -1 the next run sees its first bar as new and writes the position again. A part played
    // alone keeps its last bar.
    if (!(CurrentPage == 3 && SongToStylePlay.mPartPlay)) mLastPlayBar = -1;
    if (ResetOnStop != 0) SendReset();
    if (PlayStyleWindowOpen) {
        for (int i = 0; i < DestinationPartCount && i < 17; ++i) PlayPartColours[static_cast<std::size_t>(i)] = kPartColourBlack;
        PartColoursChanged();
    }
    return result == 0;
}

void MciControl::SendReset() {
    const std::string path = AppPath + "/system/reset.mid";
    std::error_code error;
    // Without the reset file the stop goes on with no reset. The error code keeps the test from
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) return;
    // Our sequencer takes any path as it is: the path is worked out once, as it stands.
    if (mResetShortPath.empty()) mResetShortPath = path;
    log.push_back(ResetOpenCommand(mResetShortPath));
    Host().sequencer->Open(mResetShortPath, "reset");
    log.push_back(kResetPlayCommand);
    Host().sequencer->Play("reset", 0);
    // Play returns before the file has sounded, so closing at once could cut the reset off.
    PlaybackWait(0.04);
    log.push_back(kResetCloseCommand);
    Host().sequencer->Close("reset");
}

void MciControl::btStart_Click() {
    EnableMiditimer(true);
    mMaxStep = StepsOfTicks(MidifileLength);
    mStopStep = mMaxStep;
    mStartStep = 0;
    // midi_play works out the start, stop and length again, so the song begins at the start box's
    // step rather than at the 0 set above.
    midi_play(mCurrentMidiFile);
}

void MciControl::btStop_Click() { midi_stop(false); }

void MciControl::Miditimer_Timer() {
    // Tick can wait while events are processed, and the timer may fire again in that time. The
    // flag drops the inner call, which would otherwise change positions and averages halfway
    // through the outer one.
    if (!MiditimerEnabled || inTick_) return;
    inTick_ = true;
    Tick();
    inTick_ = false;
}

void MciControl::Tick() {
    // 1. Position.
    log.push_back(StatusPositionCommand(alias));
    const std::optional<std::int32_t> reply = Host().sequencer->PositionSteps(alias);
    if (!reply) return;   // no new position: nothing moves
    std::int32_t P = *reply;
    // P16 keeps the position before the part loop changes P: the chord caption and the end of the
    // pass go by P16, the LEDs and bars by P.
    const std::int16_t P16 = Clamp16(P);
    const double now = PlaybackClock();

    // 2. A song-to-style part played alone loops inside its own bars.
    const int stsPart = SongToStylePlay.StsCurrentPart;
    if (SongToStylePlay.mPartPlay && stsPart >= 0 && stsPart < kStsPartCount) {
        const int bars = StsPartTable[static_cast<std::size_t>(stsPart)][kStsPartBarsOffset];
        P = LoopedPartPosition(P, bars, BarTicks);
    }
    // 3. A new pass.
    if (P < LastPosition || P == 0) {
        // A position that went back also means a part loop began anew. Starting the time at now
        // keeps the pause before it out of the average.
        ChangeCount = 0;
        StepSeconds = 0;
        LastChangeTime = now;
    }
    // 4.
    if (P == LastPosition) return;
    // 5. Part buttons of the play-style window.
    if (PlayPart == -1 && PlayStyleWindowOpen) {
        // The copy lets the view be told only when a colour really changed.
        const auto before = PlayPartColours;
        StepPartButtonColours(P, DestinationPartCount, PartStartTicks, PlayPartColours, mLastLitPart);
        if (before != PlayPartColours) PartColoursChanged();
    }
    // 6. Timing.
    LastPosition = P;
    // Until the end of the pass this is a sum, not an average: four changes within 0.5 seconds end
    // as 0.5 / 4 = 0.125. Ticks without a new position have returned before this point.
    StepSeconds += now - LastChangeTime;
    LastChangeTime = now;
    ChangeCount += 1;
    // 7. Style converter LEDs.
    if (CurrentPage == 2) {
        if (mStepsPerBeat == 0) mStepsPerBeat = 16;
        const std::int32_t beat = BeatOfPosition(P, mStepsPerBeat);
        // The test for beats above 0 also guards the remainder below. With 4 beats per bar, beat 5
        // lights LED 1.
        if (beat != mLastBeat && mBeatsPerBar > 0) {
            mLastBeat = beat;
            (mLedSourceSide ? ConverterPlay.source : ConverterPlay.destination).lit = LitLedsForBeat(beat % mBeatsPerBar);
            ConverterChanged();
        }
    }
    // 8. and 9. The song-to-style converter.
    if (CurrentPage == 3) {
        SongToStylePlayLink& sts = SongToStylePlay;
        mBeatsPerBar = SourceTimeSignature.Numerator;
        if (mStepsPerBeat == 0) mStepsPerBeat = 16;
        const std::int32_t beat = BeatOfPosition(P, mStepsPerBeat);
        if (beat != mLastBeat && mBeatsPerBar >= 1) {
            mLastBeat = beat;
            // The line is placed by beats from the first painted bar, plus a margin of 30. At beat
            // 9, with first bar 6, offset 4, 4 beats per bar and a beat width of 20, it is (9 - 2
            // * 4) * 20 + 30 = 50.
            sts.BarLineX = static_cast<std::int32_t>(
                (std::int64_t{beat} - std::int64_t{sts.MFirstPaintBar - sts.mBarOffset} * mBeatsPerBar) * sts.StsBeatWidth + 30);
            sts.LED = LitLedsForBeat(beat % mBeatsPerBar);
            // The caption is looked up by song position, so a part's start in bars and its extra
            // ticks are added. At step 5, with start bar 3, 768 ticks per bar and 96 extra ticks,
            // that is 5 + 3 * 16 + 2 = 55.
            std::int64_t step = P16;
            if (sts.mPartPlay)
                step += std::int64_t{StsPartField16(stsPart, 0)} * (BarTicks / 48) + StsPartField16(stsPart, 556) / 48;
            if (sts.ChordCaptionAt) {
                const std::string caption = sts.ChordCaptionAt(static_cast<std::int32_t>(step));
                // An empty answer leaves the last chord standing.
                if (!caption.empty()) sts.LbChord = caption;
            }
        }
        const std::int32_t W = BarTicks / 48;
        // Bars shorter than 48 ticks give W = 0, and everything that divides by it is skipped.
        if (W > 0) {
            if (P / W != mLastPlayBar) {
                mLastPlayBar = Clamp16(P / W);
                // The box is left alone while a position is being edited or requested, so playback
                // does not overwrite the entry. Bars are shown from 1: bar 0 with offset 4 reads
                // "5".
                if (!sts.mPosRequest && !sts.editingPosition)
                    SongToStyleWindow.ctlPosition = std::to_string(mLastPlayBar + sts.mBarOffset + 1);
            }
            const int A = mLastPlayBar + sts.mBarOffset;
            if (A >= sts.MLastPaintBar && A < sts.mMaxBar) {
                const int span = sts.MLastPaintBar - sts.MFirstPaintBar;
                // The view moves on by its own width but not past the end. Showing bars 0 to 8 of
                // 20, it moves to 8; showing 8 to 16, it would pass 20 and starts at 20 - 8 = 12.
                sts.MFirstPaintBar = Clamp16(A + span >= sts.mMaxBar ? sts.mMaxBar - span : sts.MFirstPaintBar + span);
                if (sts.GetMidiEventBackground) sts.GetMidiEventBackground();
            }
            // The bar lies before the view, as after a jump back, so the view returns to it, one
            // bar earlier at zoom factors below 4.
            if (A < sts.MFirstPaintBar) {
                sts.MFirstPaintBar = sts.mPartPlay ? StsPartField16(stsPart, 0) : mLastPlayBar;
                if (sts.MFirstPaintBar >= 1 && sts.mZoomFaktor < 4) sts.MFirstPaintBar -= 1;
                if (sts.GetMidiEventBackground) sts.GetMidiEventBackground();
            }
            // A requested position is taken over once a second has passed since the last click.
            // mLastClickTime must therefore come from the same clock as now.
            if (sts.mPosRequest && now - 1 > sts.mLastClickTime) {
                if (sts.ValidatePosition) sts.ValidatePosition();
                sts.mPosRequest = false;
            }
        }
        StsChanged();
    }
    // 10. End of the pass: wait for the rest of the last steps, then start again.
    if (PassEndReached(P16, mStopStep)) {
        LastChangeTime = now;
        StepSeconds = ChangeCount > 0 ? StepSeconds / ChangeCount : 0;
        PlaybackWait(RestartWaitSeconds(P16, mStopStep, StepSeconds));
        if (CurrentPage == 3) {
            // Later passes of this page begin at step 0, even if the first one began at the start
            // box's position.
            mStartStep = 0;
            if (SongToStylePlay.mZoomFaktor != 0 && mLastPlayBar + SongToStylePlay.mBarOffset > SongToStylePlay.MLastPaintBar) {
                SongToStylePlay.MFirstPaintBar = SongToStylePlay.mBarOffset;
                if (SongToStylePlay.GetMidiEventBackground) SongToStylePlay.GetMidiEventBackground();
            }
        }
        if (PlayPart == -1 && PlayStyleWindowOpen) {
            // The buttons go black and become eligible again, so the next pass lights them from
            // the first part on.
            for (int i = 0; i < DestinationPartCount && i < 17; ++i) PlayPartColours[static_cast<std::size_t>(i)] = kPartColourBlack;
            mLastLitPart = -1;
            PartColoursChanged();
        }
        // A stop made during the wait (the windows paint meanwhile) ends the loop.
        if (MiditimerEnabled) PlayFile(mStartStep, mStopStep, mMaxStep);
    }
}

void ResetMciControl() {
    // Everything is replaced by fresh values without a stop or a callback: the sequencer is not
    // called, and views have to register again.
    F_MCIControl = MciControl{};
    ConverterPlay = ConverterPlayDisplay{};
    SongToStylePlay = SongToStylePlayLink{};
    PlayViews = PlaybackViews{};
    PlayPartColours.fill(kPartColourBlack);
    PlaybackClock = SteadySeconds;
    PlaybackWait = WaitPainting;
}

}  // namespace qv
