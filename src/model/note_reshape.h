// Passes over one track that reshape its notes for a keyboard that cannot play them as
// they are: range folding, the sustain pedal, overlapping repeats of a key, polyphony.
// Every pass reads and writes whole note lengths (both length words). The passes that
// take an event list act on the buffer whose array it is (song buffer: the part is not
// consulted) and do nothing for any other list.
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// Status of a note that the overlap repair merged into the note before it. The event
// stays in the track and is no channel message.
inline constexpr std::uint8_t kDisabledNoteStatus = 0xFE;
// Pedal controllers after the sustain pass carry this number.
inline constexpr std::uint8_t kResolvedPedal = 34;

// Moves every note-on of the track into lowerLimit..upperLimit by octaves (FoldNoteIntoRange).
void FoldTrackNotesIntoRange(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::uint8_t lowerLimit,
                             std::uint8_t upperLimit);
void FoldTrackNotesIntoRange(EventList& events, std::uint8_t part, std::uint8_t track, std::uint8_t lowerLimit,
                             std::uint8_t upperLimit);

// Lengthens every note that the sustain pedal (controller 64, or 34 from an earlier run)
// holds to the release of the last pedal span that starts within the note, and renumbers
// the pedal controllers to 34, so that a second run changes nothing. A release without a
// press before it holds from tick 0; a press that is never released holds nothing.
void ApplySustainPedal(EventBuffer& buffer, std::uint8_t part, std::uint8_t track);
void ApplySustainPedal(std::uint8_t part, std::uint8_t track);   // the style buffer

// Shortens a note still sounding (or ending exactly) when its key is struck again, to
// end 2 ticks before the repeat when it keeps more than 10 ticks; a note that would keep
// fewer than 3 ticks instead takes over the repeat, which is disabled. With fix, a note
// ending after the track length is cut to end there, and a note starting at or after it
// is disabled with length 0. No length ever becomes negative; a repeat that starts before
// the note (an unsorted track) is no overlap. A failure (a note number above 127, a block
// outside the array, a length that does not fit the length words) ends the pass with a
// line in the error log; the changes before it stay. False then.
bool CheckNoteOverlaps(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, bool fix = false);
bool CheckNoteOverlaps(EventList& events, std::uint8_t part, std::uint8_t track, bool fix = false);

// When a note-on would make more than voiceLimit notes sound (limit 0 counts as 1), cuts
// the oldest sounding note (earliest start, the lower key at equal starts) to end 2 ticks
// before it, unless the oldest started within 6 ticks of it (a chord). One cut per note.
void LimitTrackPolyphony(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::uint8_t voiceLimit);
void LimitTrackPolyphony(std::uint8_t part, std::uint8_t track, std::uint8_t voiceLimit);   // the style buffer

}  // namespace qv
