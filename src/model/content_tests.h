// Read-only questions about the content of the event buffers: is a track empty, do two
// tracks or parts hold the same music, does a part or chord group hold any events. A
// track holds data when its header counts more than its end marker.
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// True when the track's header counts fewer than 2 events; false for a track outside the
// header table or a list of no buffer. In the song buffer the part is not consulted.
bool TrackIsEmpty(const EventBuffer& buffer, std::uint8_t part, std::uint8_t track);
bool TrackIsEmpty(const EventList& events, std::uint8_t part, std::uint8_t track);

// True when both tracks hold the same events: time, status, data1 and the low length word
// of every event but the end markers (velocities and values are not compared). Also takes
// the Korg pattern buffer, addressed by track number alone. False for a track outside its
// table or a block outside the array.
bool TracksAreEqual(const EventBuffer& buffer, std::uint8_t partA, std::int32_t trackA, std::uint8_t partB,
                    std::int32_t trackB);
bool TracksAreEqual(const EventList& events, std::uint8_t partA, std::int32_t trackA, std::uint8_t partB,
                    std::int32_t trackB);

// True when the tracks 0 to ChordGroups x TracksPerChord - 1 (the style shape, whatever
// buffer) of both parts are equal.
bool PartsAreEqual(const EventBuffer& buffer, std::uint8_t partA, std::uint8_t partB);
bool PartsAreEqual(const EventList& events, std::uint8_t partA, std::uint8_t partB);

bool StylePartHasData(std::uint8_t part);
// Looks at ImpTrackStride x min(ImpChordGroups, 3) combined indexes.
bool ImpPartHasData(std::uint8_t part);

// Whether any track of the chord group of the part holds data, in the style, import or
// work buffer; false for the song buffer, any other list and a place outside the table.
// A Yamaha SFF destination (model 33) answers for the whole style part.
bool ChordGroupHasData(const EventBuffer& buffer, std::uint8_t chordGroup, std::uint8_t part);
bool ChordGroupHasData(const EventList& events, std::uint8_t chordGroup, std::uint8_t part);

// The work buffer's chord group, TracksPerChord tracks from chordGroup x ImpTrackStride;
// false for every group but 0 after a song-to-style source (model 39).
bool TmpChordGroupHasData(std::uint8_t chordGroup, std::uint8_t part);

}  // namespace qv
