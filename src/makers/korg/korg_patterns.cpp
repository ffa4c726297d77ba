// The pattern memory of the i-series writer: every cut of a track as a small track of its
// own, so that cuts can be compared and later written once as shared patterns.
#include <algorithm>

#include "common/message_box.h"
#include "makers/korg/korg.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// Stores many short event lists back to back in KorgPatternEvents, with one entry in
// KorgPatternHeaders for each. Entries follow one another without gaps, hold at least one event
// and end with an end marker. InitKorgPatternMemory has to run first to set up that chain.
// PutKorgPattern then replaces an entry by resizing its place with ShiftKorgPatternEvents, copying
// the events in and checking the result.
constexpr std::int32_t kPatternEntries = 2001;
constexpr std::size_t kPatternEvents = 65537;

MidiEvent EndMarker(std::int32_t entry) {
    MidiEvent e{};
    e.Time = kEndMarkerTime;
    e.Status = kEndMarkerStatus;
    e.Data1 = static_cast<std::uint8_t>(entry / 128);
    e.Data2 = static_cast<std::uint8_t>(entry % 256);
    return e;
}

}  // namespace

void InitKorgPatternMemory(std::int32_t entries) {
    entries = std::clamp<std::int32_t>(entries, 1, kPatternEntries);
    // Each entry starts with room for 16 events, so the full 2001 entries get 32016; the shift
    // enlarges the store later if needed.
    KorgPatternEvents.assign(std::min<std::size_t>(kPatternEvents, static_cast<std::size_t>(entries) * 16), MidiEvent{});
    KorgPatternHeaders.assign(static_cast<std::size_t>(entries), TrackHeader{});
    // Entry i begins as a single end marker at event i, so the chain has no gaps before the first
    // pattern is put.
    for (std::int32_t i = 0; i < entries; ++i) {
        KorgPatternHeaders[static_cast<std::size_t>(i)].FirstEvent = i;
        KorgPatternHeaders[static_cast<std::size_t>(i)].EventCount = 1;
        KorgPatternEvents[static_cast<std::size_t>(i)] = EndMarker(i);
    }
}

std::int32_t GetKorgPatternEnd() {
    if (KorgPatternHeaders.empty()) return 0;
    // Headers stand in the order of their events, so the last one gives the end of everything in
    // use.
    return KorgPatternHeaders.back().FirstEvent + KorgPatternHeaders.back().EventCount;
}

bool ShiftKorgPatternEvents(std::int32_t position, std::int32_t delta) {
    const std::int32_t end = GetKorgPatternEnd();
    if (end == position || position < 0 || position > end) return end == position;
    // No more events can be removed than follow the position: with end 100, position 98 and delta
    // -3 the source would start at 101, so the call is refused before anything changes.
    if (delta < 0 && position - delta > end) return false;
    // The store grows instead of writing past its end.
    const std::size_t needed = static_cast<std::size_t>(end + std::max(delta, 0)) + 1;
    if (needed > KorgPatternEvents.size()) KorgPatternEvents.resize(std::max(needed, KorgPatternEvents.size() * 2));
    // The entry that covers the position changes its length and the later ones move. With an entry
    // at 10 of 3 events, position 10 and delta 2, its count becomes 5 and the next entry goes from
    // 13 to 15.
    for (TrackHeader& h : KorgPatternHeaders) {
        if (h.FirstEvent > position) h.FirstEvent += delta;
        else if (h.FirstEvent <= position && position < h.FirstEvent + h.EventCount) h.EventCount += delta;
    }
    auto& ev = KorgPatternEvents;
    // Source and target overlap, so closing a gap copies from the front and opening one copies
    // from the back; the other direction would overwrite events not yet moved. Here end is still
    // the value from before the headers changed.
    if (delta <= 0) {
        std::copy(ev.begin() + position - delta, ev.begin() + end, ev.begin() + position);
    } else {
        std::copy_backward(ev.begin() + position, ev.begin() + end, ev.begin() + end + delta);
    }
    return true;
}

bool PutKorgPattern(const EventList& list, std::int32_t n, std::int32_t entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= KorgPatternHeaders.size() || n < 1 ||
        static_cast<std::size_t>(n) > list.size())
        return false;
    TrackHeader& h = KorgPatternHeaders[static_cast<std::size_t>(entry)];
    // Since n is at least 1, shrinking leaves the entry at least one event. The shift also updates
    // h.EventCount to n, and h stays valid because the header vector is not resized.
    if (!ShiftKorgPatternEvents(h.FirstEvent, n - h.EventCount)) return false;
    std::copy(list.begin(), list.begin() + n, KorgPatternEvents.begin() + h.FirstEvent);
    // The shift keeps every other entry as it was: the entry put and its place between its
    // neighbours are what can be wrong.
    const bool ok = IsEndMarker(KorgPatternEvents[static_cast<std::size_t>(h.FirstEvent + n - 1)]) &&
                    (entry == 0 || KorgPatternHeaders[static_cast<std::size_t>(entry - 1)].FirstEvent +
                                           KorgPatternHeaders[static_cast<std::size_t>(entry - 1)].EventCount == h.FirstEvent) &&
                    (static_cast<std::size_t>(entry) + 1 == KorgPatternHeaders.size() ||
                     h.FirstEvent + h.EventCount == KorgPatternHeaders[static_cast<std::size_t>(entry) + 1].FirstEvent);
    // The full check runs only after the quick one fails, and then reports the first broken entry.
    // The new events are already stored at that point.
    return ok || CheckKorgPatternStructure();
}

bool CheckKorgPatternStructure() {
    for (std::size_t i = 0; i < KorgPatternHeaders.size(); ++i) {
        const TrackHeader& h = KorgPatternHeaders[i];
        // Worked out in 64 bits so that a damaged header cannot overflow the sum before it is
        // tested.
        const std::int64_t last = static_cast<std::int64_t>(h.FirstEvent) + h.EventCount - 1;
        bool ok = h.EventCount >= 1 && last >= 0 && static_cast<std::size_t>(last) < KorgPatternEvents.size() &&
                  IsEndMarker(KorgPatternEvents[static_cast<std::size_t>(last)]);
        if (ok && i + 1 < KorgPatternHeaders.size()) ok = h.FirstEvent + h.EventCount == KorgPatternHeaders[i + 1].FirstEvent;
        if (!ok) {
            // The number shown counts from 1: index 0 is reported as track 1.
            ShowMessage(16, "Structure Error in Pat Data!|First Error in Track " + std::to_string(i + 1), 0, MessageArg(),
                        "Memory Manager");
            return false;
        }
    }
    return true;
}

}  // namespace qv
