// The sequencer controller: the one place that talks to the sequencer. It opens the
// temporary play file under an alias ("midifile" for style parts, "song" for the whole
// song of the song-to-style converter), plays it from a position to the end, follows the
// play position with a 1 ms timer that drives the LEDs and part buttons of the playing
// windows, and starts every pass again shortly before the end, so a part loops until it
// is stopped. Positions are sixteenth notes: ticks \ 48 at 192 ticks per quarter.
//
// The windows that show the play displays (converter LEDs, play-style part buttons,
// song-to-style bar line) keep them in the core state below and repaint when told.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/records.h"

namespace qv {

// ---- Command strings as the sequencer log shows them (pure).
std::string OpenCommand(const std::string& fileName, const std::string& alias);
// "play A from S[ to T] ": the range part only when stopStep < maxStep.
std::string PlayCommand(const std::string& alias, std::int32_t startStep, std::int32_t stopStep, std::int32_t maxStep);
std::string StatusPositionCommand(const std::string& alias);
// The command of a stop: "close song" / "stop song" for the song device, else "close midifile".
std::string StopCommand(bool closeSong, const std::string& alias);
std::string ResetOpenCommand(const std::string& resetPath);
inline constexpr const char* kResetPlayCommand = "play reset from 0";
inline constexpr const char* kResetCloseCommand = "close reset";

// ---- Position arithmetic (pure).
// Ticks to sixteenth-note steps (ticks \ 48), as a 16-bit number (clamped, never wrapped).
std::int16_t StepsOfTicks(std::int64_t ticks);
// The number at the start of a text rounded to the nearest integer (a half to even), 0
// when there is none; clamped to the 16-bit range.
std::int16_t NearestStepOfText(const std::string& text);
// The number at the start of a reply, rounded to the nearest 32-bit integer; 0 when none.
std::int32_t NearestIntegerOfText(const std::string& text);

// One LED row of a playing window: which of the eight LEDs are visible and lit, and the
// frame around them.
struct LedRow {
    bool frameVisible = false;
    int frameWidthTwips = 0;
    std::array<bool, 8> visible{};
    std::array<bool, 8> lit{};
};
// The LED row set up for a time signature at the start of a pass: steps per beat
// (16 \ denominator, 0 for a denominator above 16 or of 0), frame width 240 twips per
// shown beat, LEDs 0 to numerator - 1 (at most 8) visible.
struct LedSetup {
    std::int16_t stepsPerBeat = 0;
    std::int16_t beatsPerBar = 0;
    int frameWidthTwips = 0;
    std::array<bool, 8> visible{};
};
LedSetup LedSetupFor(const TimeSignature& signature);
// Which LED shows a beat within its bar: beats below 8 light LED b, beats 8 and above light
// LED b - 7; the rest are unlit.
std::array<bool, 8> LitLedsForBeat(int beatInBar);
// The beat of a position; a zero stepsPerBeat counts as 16.
std::int32_t BeatOfPosition(std::int32_t position, std::int16_t stepsPerBeat);
// A position inside a song-to-style part played alone: position mod (bars x barTicks \ 48)
// for parts of fewer than 16 bars and a position above 0; the position itself otherwise.
std::int32_t LoopedPartPosition(std::int32_t position, int bars, std::int16_t barTicks);
// Whether a pass has reached its end (within the last three sixteenths, or beyond).
bool PassEndReached(std::int16_t position16, std::int16_t stopStep);
// Seconds to wait before the next pass starts: (stopStep - position) x average seconds per
// step x 0.7, never below 0 and never above 3.
double RestartWaitSeconds(std::int16_t position16, std::int16_t stopStep, double stepSeconds);

// Part-button colours of the play-style window during all-parts playback.
inline constexpr std::uint32_t kPartColourBlack = 0x000000;
inline constexpr std::uint32_t kPartColourBlue = 0xFF0000;   // red in the lowest byte: RGB(0, 0, 255)
// One timer step of the part buttons: each part after the last lit one whose start the
// position has reached turns blue and becomes the last lit part (one already blue there
// turns black). Parts beyond the colour table are left out.
void StepPartButtonColours(std::int32_t position, int partCount, const std::array<std::int32_t, 49>& partStartTicks,
                           std::array<std::uint32_t, 17>& colours, std::int16_t& lastLitPart);

// ---- What the controller shows in other windows.
struct ConverterPlayDisplay {
    LedRow source;               // SrcLEDRectangle, SrcLEDRectShadow, SrcLED
    LedRow destination;          // DstLedRectangle, DstLEDRectShadow, DstLED
    bool statusInfoBlack = true; // StatusInfo's text colour after a stop
    std::string statusInfoCaption;
    bool ctlRefMapVisible = true;
};
extern ConverterPlayDisplay ConverterPlay;

// What the song-to-style converter hands the timer (its window fills these fields and
// the callbacks; the timer reads and writes them as the window's own members).
struct SongToStylePlayLink {
    bool mPartPlay = false;
    std::int16_t mMaxBar = 0;
    std::int16_t mBarOffset = 0;
    std::int16_t MFirstPaintBar = 0;
    std::int16_t MLastPaintBar = 0;
    std::int16_t mZoomFaktor = 0;
    bool mPosRequest = false;
    double mLastClickTime = 0;   // seconds on the playback clock
    bool mPartEditVisible = false;
    bool editingPosition = false;   // the user is typing into ctlPosition
    std::int16_t StsCurrentPart = -1;
    std::int32_t StsBeatWidth = 0;   // twips per beat of the song view
    std::array<bool, 8> LED{};       // lit LEDs
    std::int32_t BarLineX = 0;
    std::string LbChord;
    // Chord caption at a position in sixteenths (empty: the label keeps its text).
    std::function<std::string(std::int32_t step)> ChordCaptionAt;
    std::function<void()> GetMidiEventBackground;
    std::function<void()> ValidatePosition;   // the Validate event of ctlPosition
    std::function<void()> NewSongMidifile;    // rewrites the song file and its play length
    std::function<void()> Changed;            // repaint the displays
};
extern SongToStylePlayLink SongToStylePlay;

// Callbacks of the windows that show play displays; an empty one does nothing.
struct PlaybackViews {
    std::function<void()> ConverterChanged;        // ConverterPlay changed
    std::function<void()> PartColoursChanged;      // PlayPartColours changed
    std::function<void(bool on)> MiditimerSwitched;  // the window's timer starts or stops
    std::function<bool()> AutoLoadMapSet;          // a reference map is loaded at start
};
extern PlaybackViews PlayViews;

// The play-style window's part-button text colours (0 to 16).
extern std::array<std::uint32_t, 17> PlayPartColours;

// The clock and wait the controller uses: seconds since some start, and a wait that keeps
// the windows painted. Tests replace them.
extern std::function<double()> PlaybackClock;
extern std::function<void(double seconds)> PlaybackWait;

// ---- The controller.
class MciControl {
public:
    std::int16_t mStartStep = 0;
    std::int16_t mStopStep = 0;
    std::int16_t mMaxStep = 0;
    std::string mCurrentMidiFile;
    std::int16_t mLastPlayBar = -1;
    std::string alias = "midifile";

    // Controls of the never-shown test panel. The start box From is PlayerFromText
    // (playback_state.h), which the song-to-style converter writes.
    std::string To_ = "64";
    bool MiditimerEnabled = false;
    int MiditimerInterval = 0;   // milliseconds; 1 after Load
    void EnableMiditimer(bool on);

    void Load();
    bool midi_play(const std::string& fileName);
    bool midi_stop(bool CloseSong = false);
    std::int32_t PlayFile(std::int16_t& StartStep, std::int16_t& StopStep, std::int16_t& MaxStep);
    void btStart_Click();
    void btStop_Click();
    void From_Validate() { btStart_Click(); }
    void To__Validate() { btStart_Click(); }
    // One tick of Miditimer.
    void Miditimer_Timer();

    // Every command sent, as its command string (the log of this run).
    std::vector<std::string> log;

    // Private state of the position timer, readable for tests.
    std::int16_t mStepsPerBeat = 0;
    bool mLedSourceSide = false;
    std::int16_t mBeatsPerBar = 0;
    std::int32_t mLastBeat = 0;
    std::string mResetShortPath;
    std::int16_t mLastLitPart = -1;

    std::int32_t LastPosition = 0;
    double LastChangeTime = 0;
    double StepSeconds = 0;
    std::int32_t ChangeCount = 0;

private:
    void SendReset();
    void Tick();
    bool inTick_ = false;
};
extern MciControl F_MCIControl;

void ResetMciControl();

}  // namespace qv
