#include "model/track_ops.h"

#include <algorithm>
#include <string>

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

bool BlockClosed(const EventBuffer& buffer, const TrackHeader& h) {
    const std::int64_t last = static_cast<std::int64_t>(h.FirstEvent) + h.EventCount - 1;
    if (last < 0 || last >= static_cast<std::int64_t>(buffer.events.size())) return false;
    const MidiEvent& e = buffer.events[static_cast<std::size_t>(last)];
    return e.Status == kEndMarkerStatus && e.Time == kEndMarkerTime;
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
    EventList list;
    CopyEvents(buffer.events, source.FirstEvent, list, 0, n);
    if (buffer.kind == BufferKind::Song && static_cast<std::int64_t>(list.size()) == n) {
        auto& ev = buffer.events;
        const std::int64_t lastIndex = static_cast<std::int64_t>(ev.size()) - 1;
        if (static_cast<std::int64_t>(GetEventEnd(buffer)) + n >= lastIndex - kSongCopyReserve)
            ev.resize(ev.size() + static_cast<std::size_t>(n + kSongCopyGrowth));
    }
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
    const bool song = buffer.kind == BufferKind::Song;
    for (int part = 0; part < table.PartCount(); ++part) {
        for (int slot = 0; slot < table.SlotCount(); ++slot) {
            const TrackHeader& h = table(part, slot);
            bool ok = BlockClosed(buffer, h);
            const bool lastSlot = slot == table.LastSlot();
            if (ok && !(lastSlot && part == table.LastPart())) {
                const TrackHeader& next = lastSlot ? table(part + 1, 0) : table(part, slot + 1);
                ok = static_cast<std::int64_t>(h.FirstEvent) + h.EventCount == next.FirstEvent;
            }
            if (ok) continue;
            std::string text = std::string("Structure Error in ") + CheckName(buffer.kind) + " Data!\r\n";
            if (song)
                text += "First Error in Track " + std::to_string(slot + 1);
            else
                text += "First Error in Part " + std::to_string(part + 1) + ", Track " + std::to_string(slot + 1);
            ShowMessage(kCritical, text, 0, 0, "Memory Manager");
            return false;
        }
    }
    return true;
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
    if (destination.size() < needed) destination.resize(needed);
    // Ascending, index by index: when both runs lie in one array this order decides.
    for (std::int64_t i = 0; i < n; ++i)
        destination[static_cast<std::size_t>(destinationStart + i)] = source[static_cast<std::size_t>(sourceStart + i)];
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
