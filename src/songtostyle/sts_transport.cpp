/*
 * Works out bar steps, view positions, start steps and key actions from plain arguments, without
 * touching shared state. A position counts bars from 1 and the view counts them from 0, hence the
 * repeated position - 1.
 */
#include "songtostyle/sts_transport.h"

#include <algorithm>
#include <cmath>

namespace qv {

StsBarStep StsStepBar(int position, int step, int firstPaintBar, int lastPaintBar, int maxBar) {
    StsBarStep out;
    out.position = std::max(position, 1);
    if (step < 0) {
        if (position <= 1) return out;
        out.position = position - 1;
        out.changed = true;
        out.scrollBack = out.outsideView = out.position - 1 < firstPaintBar;
        return out;
    }
    if (position >= maxBar) return out;
    out.position = position + 1;
    out.changed = true;
    out.outsideView = out.position - 1 >= lastPaintBar;
    return out;
}

int StsFirstPaintBar(int position, bool scrollBack, int zoom) {
    const int z = std::clamp(zoom, 0, 4);
    int first = position - 1;
    // At zoom 2 (12 bars) position 30 gives 29 - 12 = 17, and 16 after the bar of lead below. The
    // two-bar level returns without that lead.
    if (scrollBack) {
        if (z > 0) first -= kStsZoomBars[static_cast<std::size_t>(z)];
        if (first < 1) first = 0;
        if (kStsZoomBars[static_cast<std::size_t>(z)] == 2) return first;
    }
    return first > 0 ? first - 1 : 0;
}

int StsPositionOfText(double value, int maxBar) {
    const double rounded = std::nearbyint(value);
    // The limit of 32767 is applied before the cast, because converting a double beyond the range
    // of int is undefined.
    int bar = std::isfinite(rounded) && rounded >= 1 ? static_cast<int>(std::min(rounded, 32767.0)) : 1;
    if (maxBar > 0) bar = std::min(bar, maxBar);
    return bar;
}

std::int32_t StsStartStepOfPosition(int position, std::int32_t barTicks) {
    // With 192 ticks to the bar, position 3 gives 2 * (192 / 48) = 8.
    return static_cast<std::int32_t>(std::max(position - 1, 0)) * (barTicks / 48);
}

StsKeyAction StsTransportKey(int key, bool playing, bool partPlay, bool fromPartPlay, int lastPlayPart) {
    switch (key) {
    case 13:
        if (playing) return StsKeyAction::None;
        return fromPartPlay && lastPlayPart >= 0 ? StsKeyAction::ReplayPart : StsKeyAction::Play;
    case 32:
        if (!playing || lastPlayPart < 0) return StsKeyAction::None;
        return partPlay ? StsKeyAction::SongFromPart : StsKeyAction::BackToPart;
    case 48: return playing && partPlay && lastPlayPart >= 0 ? StsKeyAction::ReplayPart : StsKeyAction::Stop;
    default: return StsKeyAction::None;
    }
}

int StsBeatLights(int numerator) { return std::clamp(numerator, 1, 8); }

}  // namespace qv
