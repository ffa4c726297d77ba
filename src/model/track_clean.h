// Sorting, note clean-up and end times of tracks, and two small classifiers.
#pragma once

#include <cstdint>
#include <vector>

#include "model/buffers.h"

namespace qv {

// 8 to 14 for a channel message (status / 16), the status byte itself otherwise.
inline std::uint8_t GetEventType(std::uint8_t status) {
    return status >= 0x80 && status <= 0xEF ? static_cast<std::uint8_t>(status / 16) : status;
}

// Orders events[first .. first+count-1] by time, stably, in place. The run is cut where
// the list ends.
void SortEventsByTime(EventList& events, std::int32_t first, std::int32_t count);

// Cleans one track of a buffer: drops note-offs and "all notes off" controllers, notes of
// zero length (or lengthens them to 8 ticks when zeroLengthFix is true, -1) and notes that
// repeat the key of a note started at most 6 ticks earlier. False when the track holds
// fewer than two events (or the list belongs to no buffer); nothing changes then. `removed`,
// where given, receives the note-ons dropped.
bool CleanTrackNotes(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::int16_t zeroLengthFix,
                     EventList* removed = nullptr);
bool CleanTrackNotes(EventList& events, std::uint8_t part, std::uint8_t track, std::int16_t zeroLengthFix);

// The end tick of each event of a track from its first on: its time plus its length for a
// note-on, its time otherwise. Empty for a track outside the table.
std::vector<std::int64_t> TrackEventEnds(const EventBuffer& buffer, std::uint8_t part, std::uint8_t track);

// Where CleanTrackNotes would drop a note as a repeat of its key, the note it keeps for it
// (the first of the chain of repeats) takes the latest end of the chain, so that the key
// sounds as long as the notes held it. A note's end is the later of its end as it stands
// (a zero length counts as 8 ticks when zeroLengthFix is true) and heldUntil[k - first],
// its end before a repair cut it (TrackEventEnds taken then). Nothing is dropped here.
void HoldNotesThroughRepeats(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::int16_t zeroLengthFix,
                             const std::vector<std::int64_t>& heldUntil);

// Pass as last track for "up to the buffer's track count".
inline constexpr int kAllTracks = -1;

// The latest end over tracks first..last of one part of the song, style or import buffer,
// judged by each track's last event before its marker; 0 when no track qualifies.
std::int32_t GetTrackEndTime(const EventBuffer& buffer, std::uint8_t part, int first = 0, int last = kAllTracks,
                             bool ignoreLengths = false);
std::int32_t GetTrackEndTime(const EventList& events, std::uint8_t part, int first = 0, int last = kAllTracks,
                             bool ignoreLengths = false);

// The General MIDI percussion notes treated apart: 39 (not in kit 40), 54, 56, 58, 60 to 85.
bool IsPercussionNote(std::uint8_t note, std::uint8_t kit);

}  // namespace qv
