// The style-data monitor: the raw events of one track of the style in memory, one event
// per line in seven columns. It only reads the style buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

// Entry i (0 to 29) of the part box: "Vari A 1" ... "Ending  C 2"; empty beyond.
std::string EventMonitorPartEntry(int index);
inline constexpr std::array<const char*, 3> kEventMonitorGenus = {"Major", "Minor", "7th"};
inline constexpr std::array<const char*, 5> kEventMonitorTracks = {"Drums", "Bass", "Acc1", "Acc2", "Acc3"};

// The seven columns: index, time, length low, length high, status, data 1, data 2; every
// line ends with CR LF.
struct EventMonitorColumns {
    std::string ctlIndex, ctlTime, ctlDurLo, ctlDurHi, ctlStatus, ctlVal1, ctlVal2;
};
// The events of track (part, chord group x TracksPerChord + track) of the style buffer.
// A header outside the table lists nothing; events outside the buffer are left out.
EventMonitorColumns ShowTrackEvents(int part, int chordGroup, int track);
// The listing the window opens with: only the index column of part 0, slot 0.
EventMonitorColumns EventMonitorOpening();
// The chord group and track the window opens on: the first of part 0, in the order of the
// boxes (every track of the major group first), that holds more than its end marker; the
// first of all when none does.
struct EventMonitorChoice {
    int chordGroup = 0;
    int track = 0;
};
EventMonitorChoice EventMonitorFirstFilledTrack(int part);

// The headings of the seven columns, fields 9 to 15 of the monitor's program text record 227
// (English where the language file gives none): Index, Time, Length Lo, Length Hi, Status,
// Data 1, Data 2.
inline constexpr int kEventMonitorCaptions = 227;
inline constexpr int kEventMonitorFirstHeading = 9;
std::string EventMonitorColumnHeading(int column);

// A rectangle on the screen, in pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
};
// Where the monitor (its outer size, frame included) opens so that it leaves `keepClear`
// (the Play Style window with its controls) uncovered, inside the screen's free area: beside
// it to the right, else to the left, else below or above it; where no side holds the whole
// monitor, on the side with the most room, narrowed or lowered to that room down to the
// smallest useful size (minWidth x minHeight), and only then over as little of `keepClear`
// as it must. The monitor never grows beyond the screen.
ScreenRect EventMonitorPlace(const ScreenRect& screen, const ScreenRect& keepClear, int width, int height, int minWidth,
                             int minHeight);

}  // namespace qv
