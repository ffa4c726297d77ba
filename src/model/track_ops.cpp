#include "model/track_ops.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/hot_loop.h"
#include "common/message_box.h"
#include "state/program_state.h"
#include "model/memory_manager.h"

namespace qv {

namespace {

constexpr int kCritical = 16;
// Room kept free behind the song's event end before a track copy; grown by the copy's size
// plus this when short.
constexpr std::int64_t kSongCopyReserve = 1024;
constexpr std::int64_t kSongCopyGrowth = 4096;

const char* CheckName(BufferKind kind) {
    switch (kind) {
        case BufferKind::Style: return "Style";
        case BufferKind::Imp: return "imp";
        case BufferKind::Tmp: return "Tmp";
        case BufferKind::Song: return "Song";
    }
    return "";
}

// The index of the first header (layout order) whose block is not closed by an end marker
// inside the array or is not followed right behind by the next block; count when none.
// The tests are folded so that each header costs few comparisons.
QV_HOT_LOOP std::size_t FirstBrokenHeader(const TrackHeader* headers, std::size_t count, const MidiEvent* events,
                                          std::int64_t eventCount) {
    std::size_t i = 0;
    for (; i < count; ++i) {
        const TrackHeader& h = headers[i];
        const std::int64_t end = static_cast<std::int64_t>(h.FirstEvent) + h.EventCount;
        const std::uint64_t last = static_cast<std::uint64_t>(end - 1);
        if (last >= static_cast<std::uint64_t>(eventCount)) break;  // also catches a negative index
        const MidiEvent& e = events[last];
        const std::int64_t next = i + 1 < count ? headers[i + 1].FirstEvent : end;
        const std::uint64_t wrong = static_cast<std::uint64_t>(e.Status ^ kEndMarkerStatus) |
                                    static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.Time ^ kEndMarkerTime)) |
                                    static_cast<std::uint64_t>(end ^ next);
        if (wrong != 0) break;
    }
    return i;
}

EventList MarkerList(std::uint8_t data1, std::uint8_t data2) {
    EventList list(1);
    SetEndMarker(list, 0, data2);
    list[0].Data1 = data1;
    return list;
}

// Copies the track at source slot into the destination slot with its header.
bool CopyTrack(EventBuffer& buffer, int sourcePart, int sourceSlot, int destinationPart, int destinationSlot) {
    if (!buffer.HasHeader(sourcePart, sourceSlot)) return PutTrack(buffer, EventList(), 0, destinationPart, destinationSlot);
    const TrackHeader source = buffer.Header(sourcePart, sourceSlot);
    const std::int32_t n = source.EventCount;
    // The events the copy takes out of the array: the track's, cut at the array's end.
    const std::int64_t available = static_cast<std::int64_t>(buffer.events.size()) - source.FirstEvent;
    const std::int64_t taken = n < 1 || source.FirstEvent < 0 || available <= 0 ? 0 : std::min<std::int64_t>(n, available);
    if (buffer.kind == BufferKind::Song && taken == n) {
        auto& ev = buffer.events;
        const std::int64_t lastIndex = static_cast<std::int64_t>(ev.size()) - 1;
        if (static_cast<std::int64_t>(GetEventEnd(buffer)) + n >= lastIndex - kSongCopyReserve)
            ResizeEvents(ev, ev.size() + static_cast<std::size_t>(n + kSongCopyGrowth));
    }
    // A put that is refused anyway needs no copy of the events.
    if (!buffer.HasHeader(destinationPart, destinationSlot) || n < 1 || taken < n)
        return RefusePut(buffer, n, static_cast<std::size_t>(taken), destinationPart, destinationSlot);
    // The events go through a list kept from call to call (the put moves the array under
    // them); it only grows, so copying track after track does not allocate each time.
    static EventList list;
    if (list.size() < static_cast<std::size_t>(n)) ResizeEvents(list, static_cast<std::size_t>(n));
    std::copy_n(buffer.events.data() + source.FirstEvent, n, list.data());
    if (!PutTrack(buffer, list, n, destinationPart, destinationSlot)) return false;
    TrackHeader& destination = buffer.Header(destinationPart, destinationSlot);
    const std::int32_t first = destination.FirstEvent;
    destination = source;
    destination.FirstEvent = first;
    return true;
}

bool ClearPartTracks(EventBuffer& buffer, std::uint8_t part, int slotCount) {
    bool ok = true;
    for (int slot = 0; slot < slotCount && slot < buffer.headers.SlotCount(); ++slot)
        ok = PutTrack(buffer, MarkerList(part, static_cast<std::uint8_t>(slot)), 1, part, slot) && ok;
    return ok;
}

}  // namespace

bool CheckStructure(const EventBuffer& buffer) {
    const HeaderTable& table = buffer.headers;
    // The headers in layout order: the next of (part, slot) is the one behind it, and the
    // last header has no next. One pass over the flat table, no per-header lookups.
    const std::vector<TrackHeader>& all = table.InOrder();
    const TrackHeader* const headers = all.data();
    const std::size_t count = all.size();
    const MidiEvent* const events = buffer.events.data();
    const std::int64_t eventCount = static_cast<std::int64_t>(buffer.events.size());
    const std::size_t i = FirstBrokenHeader(headers, count, events, eventCount);
    if (i == count) return true;
    const int slots = table.SlotCount();
    const int part = static_cast<int>(i / static_cast<std::size_t>(slots));
    const int slot = static_cast<int>(i % static_cast<std::size_t>(slots));
    std::string text = std::string("Structure Error in ") + CheckName(buffer.kind) + " Data!\r\n";
    if (buffer.kind == BufferKind::Song)
        text += "First Error in Track " + std::to_string(slot + 1);
    else
        text += "First Error in Part " + std::to_string(part + 1) + ", Track " + std::to_string(slot + 1);
    ShowMessage(kCritical, text, 0, 0, "Memory Manager");
    return false;
}

bool CheckStyleStructure() { return CheckStructure(StyleData); }
bool CheckImpStructure() { return CheckStructure(ImpData); }
bool CheckTmpStructure() { return CheckStructure(TmpData); }
bool CheckSongStructure() { return CheckStructure(SongData); }

std::int32_t CopyEvents(const EventList& source, std::int32_t sourceStart, EventList& destination,
                        std::int32_t destinationStart, std::int32_t count) {
    if (count < 1 || sourceStart < 0 || destinationStart < 0) return 0;
    const std::int64_t available = static_cast<std::int64_t>(source.size()) - sourceStart;
    const std::int64_t n = std::min<std::int64_t>(count, available);
    if (n <= 0) return 0;
    const std::size_t needed = static_cast<std::size_t>(destinationStart + n);
    if (&source != &destination && destination.size() <= static_cast<std::size_t>(destinationStart)) {
        // Appended behind the destination's end: the new events are taken as they are
        // copied, not made zero first.
        destination.resize(static_cast<std::size_t>(destinationStart));
        const auto from = source.begin() + sourceStart;
        destination.insert(destination.end(), from, from + n);
        return static_cast<std::int32_t>(n);
    }
    if (destination.size() < needed) destination.resize(needed);
    // Ascending, index by index: when both runs lie in one array this order decides. Only a
    // run copied forward onto its own tail repeats what it has just written; every other
    // copy is a plain block move.
    MidiEvent* const to = destination.data() + destinationStart;
    const MidiEvent* const from = source.data() + sourceStart;
    if (&source == &destination && to > from && to < from + n) {
        for (std::int64_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
        std::copy(from, from + n, to);
    }
    return static_cast<std::int32_t>(n);
}

bool CopyStyleTrack(std::uint8_t sourcePart, std::uint8_t sourceChordGroup, std::uint8_t sourceTrack,
                    std::uint8_t destinationPart, std::uint8_t destinationChordGroup,
                    std::uint8_t destinationTrack) {
    return CopyTrack(StyleData, sourcePart, StyleData.SlotOf(sourceChordGroup, sourceTrack), destinationPart,
                     StyleData.SlotOf(destinationChordGroup, destinationTrack));
}

bool CopyTmpTrack(std::uint8_t sourcePart, std::uint8_t sourceChordGroup, std::uint8_t sourceTrack,
                  std::uint8_t destinationPart, std::uint8_t destinationChordGroup,
                  std::uint8_t destinationTrack) {
    return CopyTrack(TmpData, sourcePart, TmpData.SlotOf(sourceChordGroup, sourceTrack), destinationPart,
                     TmpData.SlotOf(destinationChordGroup, destinationTrack));
}

bool CopySongTrack(std::uint8_t sourceTrack, std::uint8_t destinationTrack) {
    return CopyTrack(SongData, 0, sourceTrack, 0, destinationTrack);
}

bool ClearStyleTrack(std::uint8_t part, std::uint8_t slot) {
    return PutTrack(StyleData, MarkerList(part, slot), 1, part, slot);
}

bool ClearStylePartTracks(std::uint8_t part) {
    return ClearPartTracks(StyleData, part, ChordGroups * TracksPerChord);
}

bool ClearTmpTrack(std::uint8_t part, std::uint8_t slot) {
    return PutTrack(TmpData, MarkerList(part, slot), 1, part, slot);
}

bool ClearTmpPartTracks(std::uint8_t part) {
    // The table's last slot lies one beyond the tracks in use and is left as it is.
    return ClearPartTracks(TmpData, part, TmpHeaders.LastSlot());
}

bool ClearSongTrack(std::uint8_t songTrack) {
    return PutTrack(SongData, MarkerList(0, songTrack), 1, 0, songTrack);
}

void SetEndMarker(EventList& events, std::int32_t index, std::uint8_t data2) {
    SetEvent(events, index, kEndMarkerTime, kEndMarkerStatus, 0, data2, 0, 0);
}

void SetEvent(EventList& events, std::int32_t index, std::int32_t time, std::uint8_t status, std::uint8_t data1,
              std::uint8_t data2, std::int16_t lengthHigh, std::int16_t lengthLow) {
    if (index < 0) return;
    if (events.size() <= static_cast<std::size_t>(index)) events.resize(static_cast<std::size_t>(index) + 1);
    MidiEvent& e = events[static_cast<std::size_t>(index)];
    e.Time = time;
    e.LengthHigh = lengthHigh;
    e.LengthLow = lengthLow;
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
}

}  // namespace qv
