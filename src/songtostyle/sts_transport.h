// The control bar's rules: stepping the play position bar by bar, the first bar the song
// view shows after a new position, the transport keys, the beat lights and the play
// position that the sequencer starts from.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// Bars shown per zoom level of the song view.
inline constexpr std::array<int, 5> kStsZoomBars{255, 24, 12, 6, 2};

// One bar back (step -1) or forward (+1) from position (bars from 1).
struct StsBarStep {
    int position = 1;          // the new position
    bool changed = false;      // false: the position stays (back from bar 1)
    bool outsideView = false;  // the new bar is not shown: the view is redrawn once, later
    bool scrollBack = false;   // ... and it lies left of the view
};
// firstPaintBar: the first bar shown (from 0); lastPaintBar: the bar after the last one;
// forward stops at the song's last bar maxBar.
StsBarStep StsStepBar(int position, int step, int firstPaintBar, int lastPaintBar, int maxBar);

// The first bar (from 0) the view shows once position (from 1) is applied: one bar before
// it; after a step back out of the view, a page earlier at a zoom level.
int StsFirstPaintBar(int position, bool scrollBack, int zoom);

// The position box's text as a bar: not a number or 0 gives 1, beyond the song its last bar.
int StsPositionOfText(double value, int maxBar);

// The sequencer's start, in sixteenths, for a position (bars from 1).
std::int32_t StsStartStepOfPosition(int position, std::int32_t barTicks);

// What a transport key does: Enter (13), Space (32) or "0" (48).
enum class StsKeyAction { None, Play, ReplayPart, BackToPart, SongFromPart, Stop };
StsKeyAction StsTransportKey(int key, bool playing, bool partPlay, bool fromPartPlay, int lastPlayPart);

// How many beat lights the window shows for a numerator: one per beat, 1 to 8.
int StsBeatLights(int numerator);

}  // namespace qv
