/*
 * Keeps the tracks of an event buffer packed back to back in one array, in header order, and
 * corrects the headers as tracks change length. A put turns the difference between the new and the
 * old event count into a shift at the track's start, then copies the new events into the room. The
 * shift checks its arguments first, then grows the array, corrects the headers and moves the
 * events. Emptying lays down one end marker per header; widening the header table saves the
 * tracks, empties the buffer and puts them back. The event end comes from the last header, so
 * blocks must stay in header order.
 */
#include "model/memory_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/error_log.h"
#include "common/hot_loop.h"
#include "common/message_box.h"
#include "state/program_state.h"
#include "model/track_ops.h"

namespace qv {

namespace {

constexpr int kExclamation = 48;
// Event indices and counts end up in 32-bit header fields, so no shift may push the event end past
// what such a field can hold.
constexpr std::int64_t kMaxEvents = std::numeric_limits<std::int32_t>::max();
// Spare room a shift adds when it must grow an array.
constexpr std::int64_t kShiftGrowth = 2048;

const char* BufferName(BufferKind kind) {
    switch (kind) {
        case BufferKind::Style: return "Style";
        case BufferKind::Imp: return "Imp";
        case BufferKind::Tmp: return "Tmp";
        case BufferKind::Song: return "Song";
    }
    // Reached only by a value outside the enumeration; messages then carry an empty name.
    return "";
}

// One past the block's last event, its end marker included. The sum is taken in 64 bits because
// two large 32-bit fields could overflow.
std::int64_t BlockEnd(const TrackHeader& h) {
    return static_cast<std::int64_t>(h.FirstEvent) + h.EventCount;
}

// Looks at the last header alone, which is right as long as the blocks lie in header order. The
// result is not clamped, so the checks of shift and put can see an end that does not fit the
// array.
std::int64_t EventEnd64(const EventBuffer& buffer) {
    const auto& all = buffer.headers.InOrder();
    return all.empty() ? 0 : BlockEnd(all.back());
}

// Whether closing -q events at p would move a block start in front of p or leave the
// block holding p with fewer than no events.
QV_HOT_LOOP bool ClosingCutsIn(const TrackHeader* headers, std::size_t count, std::int64_t p, std::int64_t q) {
    for (std::size_t i = 0; i < count; ++i) {
        const TrackHeader& h = headers[i];
        // A block that starts exactly at p counts as the block holding p, so a shift at a track's
        // start resizes that track. With blocks (start 3, count 2) and (start 5, count 4), closing
        // 4 events at 3 is refused because 2 - 4 is below zero.
        const bool moves = h.FirstEvent > p;
        const bool grows = !moves && BlockEnd(h) > p;
        if ((moves && h.FirstEvent + q < p) || (grows && h.EventCount + q < 0)) return true;
    }
    return false;
}

// Blocks starting behind p move by q; the block holding p grows by q.
QV_HOT_LOOP void MoveHeaders(TrackHeader* headers, std::size_t count, std::int64_t p, std::int64_t q) {
    for (std::size_t i = 0; i < count; ++i) {
        TrackHeader& h = headers[i];
        // Opening 2 events at 3 with blocks (0,3), (3,2) and (5,4) as start and count: the first
        // ends at 3 and stays, the second becomes (3,4), the third (7,4).
        if (h.FirstEvent > p)
            h.FirstEvent = static_cast<std::int32_t>(h.FirstEvent + q);
        else if (BlockEnd(h) > p)
            h.EventCount = static_cast<std::int32_t>(h.EventCount + q);
    }
}

// Every header (layout order) takes a block of its own end marker alone; style headers
// also take their track type's default.
QV_HOT_LOOP void FillEmptyTracks(TrackHeader* headers, int parts, int slots, MidiEvent* events, BufferKind kind) {
    std::int32_t i = 0;
    for (int part = 0; part < parts; ++part) {
        for (int slot = 0; slot < slots; ++slot, ++i) {
            TrackHeader& h = headers[i];
            // Header i owns event i and nothing else, so the array must already hold parts times
            // slots events; ClearData sees to that before the call.
            h.FirstEvent = i;
            h.EventCount = 1;
            if (kind == BufferKind::Style) {
                // Slots run through the chord groups one after another, so the remainder is the
                // track within its group: with 8 tracks per chord, slot 10 would take default 2.
                // The test for 0 keeps the division valid.
                const std::size_t type = TracksPerChord == 0 ? static_cast<std::size_t>(slot)
                                                             : static_cast<std::size_t>(slot % TracksPerChord);
                if (type < TrackTypeDefaults.size()) h.TrackType = TrackTypeDefaults[type];
            }
            MidiEvent& marker = events[i];
            marker.Time = kEndMarkerTime;
            marker.Status = kEndMarkerStatus;
            // The marker carries its own place in the table as bytes; song markers hold 0 for the
            // part.
            marker.Data1 = kind == BufferKind::Song ? 0 : static_cast<std::uint8_t>(part);
            marker.Data2 = static_cast<std::uint8_t>(slot);
        }
    }
}

void ShowCopyIncomplete(BufferKind kind) {
    ShowMessage(kExclamation, std::string(BufferName(kind)) + " data copy incomplete!", 0, 0, "Memory Manager");
}

void LogRefusal(BufferKind kind, const std::string& what) {
    LogError(std::string(BufferName(kind)) + " buffer: " + what);
}

}  // namespace

std::int32_t GetEventEnd(const EventBuffer& buffer) {
    // Damaged headers can give an end outside the 32-bit range; clamping keeps the cast from
    // wrapping.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(EventEnd64(buffer), 0, kMaxEvents));
}

bool ShiftEvents(EventBuffer& buffer, std::int32_t position, std::int32_t count) {
    const std::int64_t end = EventEnd64(buffer);
    // Widened so that end + q and p - q below cannot overflow, even for a count near the 32-bit
    // limits.
    const std::int64_t p = position;
    const std::int64_t q = count;
    // Both cases succeed before any check is made, so true at the event end does not mean that
    // room was opened there.
    if (p == end || q == 0) return true;
    // Refuse whatever would read or write outside the used events or leave the headers
    // out of step with the events; headers and events change together or not at all.
    if (p < 0 || p > end || end > static_cast<std::int64_t>(buffer.events.size()) || end + q > kMaxEvents ||
        (q < 0 && p - q > end)) {
        LogRefusal(buffer.kind, "shift of " + std::to_string(q) + " at " + std::to_string(p) +
                                    " refused, event end " + std::to_string(end) + ", array " +
                                    std::to_string(buffer.events.size()));
        return false;
    }
    auto& all = buffer.headers.InOrder();
    TrackHeader* const headers = all.data();
    const std::size_t headerCount = all.size();
    // Only a closing can cut into a track; an opening passes every header.
    if (q < 0 && ClosingCutsIn(headers, headerCount, p, q)) {
        LogRefusal(buffer.kind, "closing " + std::to_string(-q) + " events at " + std::to_string(p) +
                                    " would cut into the next track");
        return false;
    }
    // The comparison keeps at least one event free behind the new end, unless the cap is reached.
    // With end 9, q 2 and an array of 11, the array grows to 11 + 2048 + 1 = 2060 events.
    if (q > 0 && static_cast<std::int64_t>(buffer.events.size()) <= end + q)
        ResizeEvents(buffer.events, static_cast<std::size_t>(std::min(end + q + kShiftGrowth + 1, kMaxEvents)));
    // The headers change only once the array has its room, so an exception while growing leaves
    // them as they were.
    MoveHeaders(headers, headerCount, p, q);
    auto& ev = buffer.events;
    // Source and target overlap, so the direction matters: opening copies from the back, closing
    // from the front, and neither overwrites an event before it is read. Opening 2 at 3 with end 9
    // moves events 3 to 8 to 5 to 10; places 3 and 4 keep old values until the caller fills them.
    if (q > 0)
        std::copy_backward(ev.begin() + p, ev.begin() + end, ev.begin() + end + q);
    else
        std::copy(ev.begin() + (p - q), ev.begin() + end, ev.begin() + p);
    return true;
}

bool RefusePut(EventBuffer& buffer, std::int32_t n, std::size_t listSize, int part, int slot) {
    LogRefusal(buffer.kind, "put of " + std::to_string(n) + " events (list of " + std::to_string(listSize) +
                                ") into part " + std::to_string(part) + " slot " + std::to_string(slot) + " refused");
    ShowCopyIncomplete(buffer.kind);
    return false;
}

bool PutTrack(EventBuffer& buffer, const EventList& list, std::int32_t n, int part, int slot) {
    // The count includes the end marker, as EventCount does, so a block never shrinks to nothing.
    // Testing n < 1 first also keeps a negative n from turning into a huge unsigned value.
    if (!buffer.HasHeader(part, slot) || n < 1 || static_cast<std::size_t>(n) > list.size())
        return RefusePut(buffer, n, list.size(), part, slot);
    // A list that is the buffer's own array would move under the shift.
    EventList ownCopy;
    const EventList* source = &list;
    if (&list == &buffer.events) {
        ownCopy.assign(list.begin(), list.begin() + n);
        source = &ownCopy;
    }
    TrackHeader& h = buffer.Header(part, slot);
    const std::int64_t arraySize = static_cast<std::int64_t>(buffer.events.size());
    // Checked here as well as in the shift, because a put of unchanged length makes a shift of 0,
    // which returns before its own checks.
    if (h.FirstEvent < 0 || h.EventCount < 0 || BlockEnd(h) > arraySize || EventEnd64(buffer) > arraySize) {
        LogRefusal(buffer.kind, "put into part " + std::to_string(part) + " slot " + std::to_string(slot) +
                                    " refused: track at " + std::to_string(h.FirstEvent) + " with " +
                                    std::to_string(h.EventCount) + " events, event end " +
                                    std::to_string(EventEnd64(buffer)) + ", array " + std::to_string(arraySize));
        ShowCopyIncomplete(buffer.kind);
        return false;
    }
    // Both counts are non-negative here, so the difference fits 32 bits: 4 new events over 2 old
    // ones open 2, 2 over 4 close 2. The shift at the track's own start leaves FirstEvent alone,
    // so it is still the right target for the copy.
    if (!ShiftEvents(buffer, h.FirstEvent, n - h.EventCount)) {
        ShowCopyIncomplete(buffer.kind);
        return false;
    }
    const std::int32_t copied = CopyEvents(*source, 0, buffer.events, h.FirstEvent, n);
    if (copied != n) {
        ShowCopyIncomplete(buffer.kind);
        return false;
    }
    // The events are already in place at this point, so false from the check does not mean the
    // buffer is as it was before the put.
    if (buffer.kind == BufferKind::Imp || buffer.kind == BufferKind::Song) return CheckStructure(buffer);
    return true;
}

bool PutTracks(EventBuffer& buffer, int part, int firstSlot, std::span<const TrackPut> puts) {
    if (puts.empty()) return true;
    // The batch takes the one shift only when the slots' blocks lie back to back inside the
    // used events, each with at least its end marker, and every list may be copied as it is.
    const std::int64_t arraySize = static_cast<std::int64_t>(buffer.events.size());
    bool together = EventEnd64(buffer) <= arraySize;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t newTotal = 0;
    for (std::size_t i = 0; together && i < puts.size(); ++i) {
        const int slot = firstSlot + static_cast<int>(i);
        const TrackPut& put = puts[i];
        // The buffer's own array as a source goes the single way, because PutTrack takes a copy of
        // it before shifting.
        if (!buffer.HasHeader(part, slot) || put.events == nullptr || put.events == &buffer.events || put.count < 1 ||
            static_cast<std::size_t>(put.count) > put.events->size()) {
            together = false;
            break;
        }
        const TrackHeader& h = buffer.Header(part, slot);
        if (i == 0) start = end = h.FirstEvent;
        // Each block must begin where the one before it ended; for the first slot that holds by
        // the assignment above.
        if (h.FirstEvent != end || h.EventCount < 1 || BlockEnd(h) > arraySize) together = false;
        end = BlockEnd(h);
        newTotal += put.count;
    }
    if (!together || start < 0) {
        // A null list becomes an empty one, which PutTrack refuses for every count. The loop stops
        // at the first failure, and tracks put before it stay put.
        for (std::size_t i = 0; i < puts.size(); ++i) {
            static const EventList none;
            const EventList& list = puts[i].events != nullptr ? *puts[i].events : none;
            if (!PutTrack(buffer, list, puts[i].count, part, firstSlot + static_cast<int>(i))) return false;
        }
        return true;
    }
    // For the shift the slots are one block: the first header holds all their events, the
    // others stand empty at its end (and so move with the events behind it).
    std::vector<TrackHeader*> slots;
    // Start and count of each slot's header, kept so that a refused shift can be undone.
    std::vector<std::pair<std::int32_t, std::int32_t>> before;
    slots.reserve(puts.size());
    before.reserve(puts.size());
    for (std::size_t i = 0; i < puts.size(); ++i) {
        TrackHeader& h = buffer.Header(part, firstSlot + static_cast<int>(i));
        slots.push_back(&h);
        before.emplace_back(h.FirstEvent, h.EventCount);
        // An empty header at the block's end also keeps the event end right when the last slot of
        // the table is in the batch.
        h.FirstEvent = static_cast<std::int32_t>(i == 0 ? start : end);
        h.EventCount = static_cast<std::int32_t>(i == 0 ? end - start : 0);
    }
    // Slots (10,2) and (12,3) taking 4 and 3 events make start 10, end 15 and total 7, so one
    // shift opens 2 at 10. The test of the total comes first because the cast needs a value that
    // fits 32 bits.
    if (newTotal > kMaxEvents || !ShiftEvents(buffer, static_cast<std::int32_t>(start),
                                              static_cast<std::int32_t>(newTotal - (end - start)))) {
        // A refused shift has touched neither events nor headers, so putting back the joined
        // headers restores everything.
        for (std::size_t i = 0; i < slots.size(); ++i) {
            slots[i]->FirstEvent = before[i].first;
            slots[i]->EventCount = before[i].second;
        }
        ShowCopyIncomplete(buffer.kind);
        return false;
    }
    // The shift corrected only the joined block; here it is divided again. In the example above
    // the headers become (10,4) and (14,3).
    std::int64_t at = start;
    for (std::size_t i = 0; i < puts.size(); ++i) {
        slots[i]->FirstEvent = static_cast<std::int32_t>(at);
        slots[i]->EventCount = puts[i].count;
        std::copy_n(puts[i].events->begin(), puts[i].count, buffer.events.begin() + at);
        at += puts[i].count;
    }
    if (buffer.kind == BufferKind::Imp || buffer.kind == BufferKind::Song) return CheckStructure(buffer);
    return true;
}

void ClearData(EventBuffer& buffer) {
    auto& ev = buffer.events;
    // An array that is already large enough keeps its old events behind the markers. They lie
    // beyond the new event end, so no header refers to them.
    if (ev.size() < kMinBufferEvents) {
        // Every event zero; the array's room is kept (a zero event is all zero bytes).
        const std::size_t held = ev.size();
        ResizeEvents(ev, kMinBufferEvents);
        std::memset(static_cast<void*>(ev.data()), 0, held * sizeof(MidiEvent));
    }
    // A table with more headers than kMinBufferEvents needs a larger array, one event for each
    // marker.
    if (ev.size() < buffer.headers.Size()) ResizeEvents(ev, buffer.headers.Size());
    FillEmptyTracks(buffer.headers.InOrder().data(), buffer.headers.PartCount(), buffer.headers.SlotCount(),
                    ev.data(), buffer.kind);
}

bool GrowHeaderTable(EventBuffer& buffer, int lastPart, int lastSlot) {
    HeaderTable& table = buffer.headers;
    // Each axis takes the larger of its present and its wanted bound, so asking for less changes
    // nothing. The cap of 255 is the largest index an end marker's byte can hold.
    const int newLastPart = std::min(std::max(lastPart, table.LastPart()), 255);
    const int newLastSlot = std::min(std::max(lastSlot, table.LastSlot()), 255);
    if (newLastPart == table.LastPart() && newLastSlot == table.LastSlot()) return true;
    // The blocks lie in header order, so a wider table moves every block: take the tracks
    // out, reshape, empty, and put them back in the new order.
    struct Saved { int part; int slot; EventList events; };
    std::vector<Saved> saved;
    const auto eventCount = static_cast<std::int64_t>(buffer.events.size());
    for (int part = 0; part < table.PartCount(); ++part) {
        for (int slot = 0; slot < table.SlotCount(); ++slot) {
            const TrackHeader& h = table(part, slot);
            // A block of one event is its end marker alone, which ClearData lays down anew, so
            // only longer tracks need saving.
            if (h.EventCount < 2 || h.FirstEvent < 0 ||
                static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > eventCount)
                continue;
            const auto first = buffer.events.begin() + h.FirstEvent;
            saved.push_back({part, slot, EventList(first, first + h.EventCount)});
        }
    }
    // A put can fail after others have succeeded, so undoing needs the whole table and array, not
    // just the saved tracks.
    const HeaderTable before = table;
    const EventList eventsBefore = buffer.events;
    table.ReDimPreserve(newLastPart, newLastSlot);
    ClearData(buffer);
    // Each put finds a one-event block and opens the rest of its room, pushing the later blocks
    // back. For import and song buffers a failed structure check also ends here and brings the old
    // state back.
    for (const Saved& track : saved) {
        if (!PutTrack(buffer, track.events, static_cast<std::int32_t>(track.events.size()), track.part, track.slot)) {
            table = before;
            buffer.events = eventsBefore;
            return false;
        }
    }
    return true;
}

// From here on each buffer gets its own entry points, which bind the general functions to one
// global buffer and turn chord group and track into a slot.
std::int32_t GetStyleEventEnd() { return GetEventEnd(StyleData); }
bool ShiftStyleEvents(std::int32_t position, std::int32_t count) { return ShiftEvents(StyleData, position, count); }
bool PutStyleTrack(const EventList& list, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                   std::uint8_t track) {
    return PutTrack(StyleData, list, n, part, StyleData.SlotOf(chordGroup, track));
}
void ClearStyleData() { ClearData(StyleData); }

std::int32_t GetImpEventEnd() { return GetEventEnd(ImpData); }
bool ShiftImpEvents(std::int32_t position, std::int32_t count) { return ShiftEvents(ImpData, position, count); }
bool PutImpTrack(const EventList& list, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                 std::uint8_t track) {
    return PutTrack(ImpData, list, n, part, ImpData.SlotOf(chordGroup, track));
}
void ClearImpData() { ClearData(ImpData); }

std::int32_t GetTmpEventEnd() { return GetEventEnd(TmpData); }
bool ShiftTmpEvents(std::int32_t position, std::int32_t count) { return ShiftEvents(TmpData, position, count); }
bool PutTmpTrack(const EventList& list, std::int32_t n, std::uint8_t part, std::uint8_t chordGroup,
                 std::uint8_t track) {
    return PutTrack(TmpData, list, n, part, TmpData.SlotOf(chordGroup, track));
}
void ClearTmpData() { ClearData(TmpData); }

std::int32_t GetSongEventEnd() { return GetEventEnd(SongData); }
bool ShiftSongEvents(std::int32_t position, std::int32_t count) { return ShiftEvents(SongData, position, count); }
// Song tracks have no chord groups: the part is 0 and the track number is the slot.
bool PutSongTrack(const EventList& list, std::int32_t n, std::uint8_t songTrack) {
    return PutTrack(SongData, list, n, 0, songTrack);
}
void ClearSongData() { ClearData(SongData); }

}  // namespace qv
