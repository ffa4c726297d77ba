#include "playback/event_monitor.h"

#include <cstdio>

#include "model/buffers.h"

namespace qv {

namespace {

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
    if (first < 0 || count < 0) count = 0;
}

}  // namespace

std::string EventMonitorPartEntry(int index) {
    if (index < 0 || index > 29) return {};
    const std::string bank(1, static_cast<char>('A' + index / 10));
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
    return {};
}

EventMonitorColumns EventMonitorOpening() {
    EventMonitorColumns columns;
    std::int64_t first = 0;
    std::int64_t count = 0;
    HeaderRange(0, 0, first, count);
    for (std::int64_t e = first; e < first + count; ++e) {
        if (e >= static_cast<std::int64_t>(StyleEvents.size())) break;
        columns.ctlIndex += Padded5(e) + "\r\n";
    }
    return columns;
}

}  // namespace qv
