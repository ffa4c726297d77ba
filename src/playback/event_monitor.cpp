/*
 * Turns event ranges of the style buffer into text columns and works out where the window showing
 * them can open. HeaderRange is the common entry to the header table: it gives the first event and
 * the count, and the listings walk that range up to the end of the buffer. The placement works on
 * rectangles alone and touches no style data.
 */
#include "playback/event_monitor.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/text_helpers.h"
#include "model/buffers.h"

namespace qv {

namespace {

// Five digits are the minimum, not a limit: 42 gives "00042" and 123456 stays whole.
std::string Padded5(std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%05lld", static_cast<long long>(value));
    return text;
}

std::string HexStatus(std::uint8_t status) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", status);
    return text;
}

// First index and count of a header, or an empty range outside the table.
void HeaderRange(int part, int slot, std::int64_t& first, std::int64_t& count) {
    first = 0;
    count = 0;
    if (!StyleHeaders.Contains(part, slot)) return;
    first = StyleHeaders(part, slot).FirstEvent;
    count = StyleHeaders(part, slot).EventCount;
    // A negative start or count leaves a count of 0, so the callers' loops run no pass.
    if (first < 0 || count < 0) count = 0;
}

}  // namespace

std::string EventMonitorPartEntry(int index) {
    if (index < 0 || index > 29) return {};
    const std::string bank(1, static_cast<char>('A' + index / 10));
    // The tens choose the bank and the units the kind and number. Index 17 is bank B with unit 7,
    // hence "Fill B 2"; index 24 is bank C with unit 4, hence "Intro  C 1".
    const int d = index % 10;
    if (d <= 3) return "Vari " + bank + " " + std::to_string(d + 1);
    if (d <= 5) return "Intro  " + bank + " " + std::to_string(d - 3);
    if (d <= 7) return "Fill " + bank + " " + std::to_string(d - 5);
    return "Ending  " + bank + " " + std::to_string(d - 7);
}

EventMonitorColumns ShowTrackEvents(int part, int chordGroup, int track) {
    EventMonitorColumns columns;
    std::int64_t first = 0;
    std::int64_t count = 0;
    HeaderRange(part, chordGroup * TracksPerChord + track, first, count);
    for (std::int64_t e = first; e < first + count; ++e) {
        // Event numbers only rise here, so the first one past the buffer ends the listing.
        if (e < 0 || e >= static_cast<std::int64_t>(StyleEvents.size())) break;
        const MidiEvent& event = StyleEvents[static_cast<std::size_t>(e)];
        columns.ctlIndex += Padded5(e) + "\r\n";
        columns.ctlTime += Padded5(event.Time) + "\r\n";
        columns.ctlDurLo += std::to_string(event.LengthLow) + "\r\n";
        columns.ctlDurHi += std::to_string(event.LengthHigh) + "\r\n";
        columns.ctlStatus += HexStatus(event.Status) + "\r\n";
        columns.ctlVal1 += std::to_string(event.Data1) + "\r\n";
        columns.ctlVal2 += std::to_string(event.Data2) + "\r\n";
    }
    return columns;
}

EventMonitorChoice EventMonitorFirstFilledTrack(int part) {
    for (int g = 0; g < static_cast<int>(kEventMonitorGenus.size()); ++g)
        for (int t = 0; t < static_cast<int>(kEventMonitorTracks.size()); ++t) {
            std::int64_t first = 0;
            std::int64_t count = 0;
            HeaderRange(part, g * TracksPerChord + t, first, count);
            if (count > 1) return {g, t};
        }
    // The result is group 0, track 0, the same as when the very first track is the filled one; a
    // caller cannot tell the two cases apart.
    return {};
}

EventMonitorColumns EventMonitorOpening() {
    EventMonitorColumns columns;
    std::int64_t first = 0;
    std::int64_t count = 0;
    HeaderRange(0, 0, first, count);
    for (std::int64_t e = first; e < first + count; ++e) {
        // No test for a negative number is needed, since HeaderRange returns a count of 0 with a
        // negative start.
        if (e >= static_cast<std::int64_t>(StyleEvents.size())) break;
        columns.ctlIndex += Padded5(e) + "\r\n";
    }
    return columns;
}

std::string EventMonitorColumnHeading(int column) {
    static constexpr std::array<const char*, 7> kHeadings = {"Index", "Time", "Length Lo", "Length Hi",
                                                             "Status", "Data 1", "Data 2"};
    if (column < 0 || column >= static_cast<int>(kHeadings.size())) return {};
    // Column 4 asks for field 9 + 4 = 13, with "Status" as its English text.
    return ProgramTextField(kEventMonitorCaptions, kEventMonitorFirstHeading + column, kHeadings[static_cast<std::size_t>(column)]);
}

ScreenRect EventMonitorPlace(const ScreenRect& screen, const ScreenRect& keepClear, int width, int height, int minWidth,
                             int minHeight) {
    constexpr int kGap = 4;
    // The order matters: the size is limited to the screen first and the minimum to that size, so
    // a minimum larger than the screen cannot rule out every side.
    width = std::clamp(width, 1, std::max(screen.width, 1));
    height = std::clamp(height, 1, std::max(screen.height, 1));
    minWidth = std::clamp(minWidth, 1, width);
    minHeight = std::clamp(minHeight, 1, height);
    // Inside the screen: a place that would reach past an edge moves back in.
    const auto within = [&](int x, int y, int w, int h) {
        // The sizes passed in must not exceed the screen, or the upper bound of std::clamp would
        // fall below the lower one.
        return ScreenRect{std::clamp(x, screen.x, screen.Right() - w), std::clamp(y, screen.y, screen.Bottom() - h), w, h};
    };
    // A room is negative when keepClear comes closer to that edge than the gap, or passes it.
    const int right = screen.Right() - keepClear.Right() - kGap;
    const int left = keepClear.x - screen.x - kGap;
    const int below = screen.Bottom() - keepClear.Bottom() - kGap;
    const int above = keepClear.y - screen.y - kGap;
    // The whole monitor beside the controls: right first, then left, then below, then above.
    if (right >= width) return within(keepClear.Right() + kGap, keepClear.y, width, height);
    if (left >= width) return within(keepClear.x - kGap - width, keepClear.y, width, height);
    if (below >= height) return within(keepClear.x, keepClear.Bottom() + kGap, width, height);
    if (above >= height) return within(keepClear.x, keepClear.y - kGap - height, width, height);
    // Narrowed or lowered into the widest room that still shows a useful monitor.
    const int sideRoom = std::max(right, left);
    const int levelRoom = std::max(below, above);
    const bool sideFits = sideRoom >= minWidth;
    const bool levelFits = levelRoom >= minHeight;
    // When both directions fit, the larger visible area wins. For a 700 x 500 monitor with 596
    // pixels at the side and 376 below, 596 * 500 = 298000 beats 376 * 700 = 263200, so it goes to
    // the side with its width cut to 596.
    if (sideFits && (!levelFits || sideRoom * height >= levelRoom * width)) {
        if (right >= left) return within(keepClear.Right() + kGap, keepClear.y, right, height);
        return within(keepClear.x - kGap - left, keepClear.y, left, height);
    }
    if (levelFits) {
        if (below >= above) return within(keepClear.x, keepClear.Bottom() + kGap, width, below);
        return within(keepClear.x, keepClear.y - kGap - above, width, above);
    }
    // No room anywhere: at the screen's edge on the side with the most room, so that it covers
    // as little of the controls as it must.
    if (sideRoom >= levelRoom)
        return right >= left ? within(screen.Right() - width, keepClear.y, width, height)
                             : within(screen.x, keepClear.y, width, height);
    return below >= above ? within(keepClear.x, screen.Bottom() - height, width, height)
                          : within(keepClear.x, screen.y, width, height);
}

}  // namespace qv
