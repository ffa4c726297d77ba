// The memory manager: keeps each buffer in its layout while tracks grow and shrink. Per
// buffer: the event end, the shift (opens or closes room and corrects every header), the
// put (replaces one track's events) and the emptying.
//
// The arrays grow instead of overflowing: a shift that needs more room than the array
// has grows it first, so nothing is ever written outside an array. A shift or put whose
// arguments would break the layout (a position outside the used events, closing more than
// the block holds, a header outside the table, a list shorter than its count) is refused
// and changes nothing.
#pragma once

#include <cstdint>
#include <span>

#include "model/buffers.h"

namespace qv {

// FirstEvent + EventCount of the last header of the table (0 for an empty table).
std::int32_t GetEventEnd(const EventBuffer& buffer);
// Opens (count > 0) or closes (count < 0) room at position; false when refused. A shift
// at the event end changes nothing.
bool ShiftEvents(EventBuffer& buffer, std::int32_t position, std::int32_t count);
// Replaces the events of the track at (part, slot) by list[0 .. n-1]. False, with the
// buffer's copy-incomplete message, when the put was refused or the copy fell short; for
// the import and song buffers, otherwise the result of their structure check.
bool PutTrack(EventBuffer& buffer, const EventList& list, std::int32_t n, int part, int slot);
// One track of a PutTracks: the first count events of *events.
struct TrackPut {
    const EventList* events = nullptr;
    std::int32_t count = 0;
};
// Puts puts[i] into (part, firstSlot + i) for every i, with the result of PutTrack called
// for each in turn, but with one shift of the events behind the slots instead of one a
// track (a load fills a part's tracks one after another). Slots whose blocks do not lie
// back to back are put one by one.
bool PutTracks(EventBuffer& buffer, int part, int firstSlot, std::span<const TrackPut> puts);
// The refusal of a put of n events from a list of listSize: logged, the copy-incomplete
// message shown, false.
bool RefusePut(EventBuffer& buffer, std::int32_t n, std::size_t listSize, int part, int slot);
// Makes every header of the table describe an empty track, in layout order from index 0.
void ClearData(EventBuffer& buffer);
// Makes the header table hold at least parts 0..lastPart and slots 0..lastSlot, keeping
// every track's events and parameters; new headers are empty tracks. False (and nothing
// changed) when a track cannot be put back.
bool GrowHeaderTable(EventBuffer& buffer, int lastPart, int lastSlot);

std::int32_t GetStyleEventEnd();
bool ShiftStyleEvents(std::int32_t position, std::int32_t count);
bool PutStyleTrack(const EventList& list, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                   std::uint8_t track);
void ClearStyleData();

std::int32_t GetImpEventEnd();
bool ShiftImpEvents(std::int32_t position, std::int32_t count);
bool PutImpTrack(const EventList& list, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                 std::uint8_t track);
void ClearImpData();

std::int32_t GetTmpEventEnd();
bool ShiftTmpEvents(std::int32_t position, std::int32_t count);
bool PutTmpTrack(const EventList& list, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                 std::uint8_t track);
void ClearTmpData();

std::int32_t GetSongEventEnd();
bool ShiftSongEvents(std::int32_t position, std::int32_t count);
bool PutSongTrack(const EventList& list, std::int32_t n, std::uint8_t songTrack);
void ClearSongData();

}  // namespace qv
