// Moving pattern notes onto chord tones, and note statistics of a track.
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// The note moved onto a tone of the chord type (0 major, 1 minor, 2 seventh; any other
// type leaves it unchanged) within its octave. With octaveUp, major and minor move B flat
// and B to the next octave's root; in seventh patterns G becomes B flat above note 48
// except on bass tracks (type 3). The result always lies within 0 to 127: a tone that
// would lie above is taken an octave lower. The part is not consulted.
std::uint8_t MapNoteToChordTone(std::uint8_t part, std::uint8_t chordType, std::uint8_t note,
                                std::uint8_t trackType = 4, bool octaveUp = false);

// Counts of the note-ons of one track.
struct NoteStatistics {
    std::int32_t NoteCount = 0;   // 32 bits: a long track can hold more than 32,767 notes
    std::int32_t LengthSum = 0;   // sum of the low length words (length mod 16384)
    std::int32_t PitchSum = 0;    // sum of the note numbers
    std::int16_t Spare = 0;
};

// Fills the statistics of the track (part, combined index) of the buffer whose array this
// is; for the song buffer the part is not consulted. All zero for a track outside the
// header table or a list of no buffer.
void ExtractTrackEvents(const EventList& events, std::uint8_t part, std::uint8_t track, NoteStatistics& statistics);
void ExtractTrackEvents(const EventBuffer& buffer, std::uint8_t part, std::uint8_t track, NoteStatistics& statistics);

}  // namespace qv
