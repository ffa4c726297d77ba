// Building blocks on top of the memory manager: the structure checks, the one routine that
// copies runs of events, track copies and clears, and the setters of single events.
#pragma once

#include <cstdint>

#include "model/buffers.h"

namespace qv {

// Verifies the layout of a buffer: each block ends with an end marker and the next block
// starts right behind it. On the first break, shows where it is (counted from 1) in the
// message box and returns false.
bool CheckStructure(const EventBuffer& buffer);
bool CheckStyleStructure();
bool CheckImpStructure();
bool CheckTmpStructure();
bool CheckSongStructure();

// Copies count events from source[sourceStart..] to destination[destinationStart..] in
// ascending order and returns how many were copied: the run is cut where the source ends,
// and the destination grows to take it. Nothing is copied for a count below 1 or a
// negative start.
std::int32_t CopyEvents(const EventList& source, std::int32_t sourceStart, EventList& destination,
                        std::int32_t destinationStart, std::int32_t count);

// Copies a track with its header (all but FirstEvent) into another slot of the same
// buffer; false when the put failed (nothing then changes in the destination header).
bool CopyStyleTrack(std::uint8_t sourcePart, std::uint8_t sourceChordGroup, std::uint8_t sourceTrack,
                    std::uint8_t destinationPart, std::uint8_t destinationChordGroup,
                    std::uint8_t destinationTrack);
bool CopyTmpTrack(std::uint8_t sourcePart, std::uint8_t sourceChordGroup, std::uint8_t sourceTrack,
                  std::uint8_t destinationPart, std::uint8_t destinationChordGroup,
                  std::uint8_t destinationTrack);
bool CopySongTrack(std::uint8_t sourceTrack, std::uint8_t destinationTrack);

// Reduce a track, or every track of a part, to its end marker; the result is the put's.
bool ClearStyleTrack(std::uint8_t part, std::uint8_t slot);
bool ClearStylePartTracks(std::uint8_t part);
bool ClearTmpTrack(std::uint8_t part, std::uint8_t slot);
bool ClearTmpPartTracks(std::uint8_t part);
bool ClearSongTrack(std::uint8_t songTrack);

// Write one event at index (growing the list when the index lies beyond it; a negative
// index writes nothing). The spare byte is not written.
void SetEndMarker(EventList& events, std::int32_t index, std::uint8_t data2);
void SetEvent(EventList& events, std::int32_t index, std::int32_t time, std::uint8_t status, std::uint8_t data1,
              std::uint8_t data2 = 0, std::int16_t lengthHigh = 0, std::int16_t lengthLow = 0);

}  // namespace qv
