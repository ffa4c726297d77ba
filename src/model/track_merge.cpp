#include "model/track_merge.h"

#include <algorithm>
#include <iterator>

#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

constexpr std::uint8_t kStyleEditorPage = 4;
constexpr std::uint8_t kNoteOff = 8;
constexpr std::uint8_t kNoteOn = 9;

enum class HeaderSwap { AllButPlace, AllButFirstEvent, None };

// The block of a header lies inside the used events of the array.
bool BlockInside(const EventBuffer& buffer, const TrackHeader& h) {
    const std::int64_t end = static_cast<std::int64_t>(h.FirstEvent) + h.EventCount;
    return h.FirstEvent >= 0 && h.EventCount >= 1 && end <= GetEventEnd(buffer) &&
           end <= static_cast<std::int64_t>(buffer.events.size());
}

bool SwapTracks(EventBuffer& buffer, int partA, int slotA, int partB, int slotB, HeaderSwap rule) {
    if (!buffer.HasHeader(partA, slotA) || !buffer.HasHeader(partB, slotB)) return false;
    TrackHeader& a = buffer.Header(partA, slotA);
    TrackHeader& b = buffer.Header(partB, slotB);
    if (&a == &b) return true;
    if (!BlockInside(buffer, a) || !BlockInside(buffer, b)) return false;
    const TrackHeader savedA = a;
    const TrackHeader savedB = b;
    const std::int32_t nA = a.EventCount;
    const std::int32_t nB = b.EventCount;

    EventList eventsA;
    CopyEvents(buffer.events, a.FirstEvent, eventsA, 0, nA);
    // A's block becomes nB long; every later block (B's too when it lies behind) moves.
    if (!ShiftEvents(buffer, a.FirstEvent, nB - nA)) return false;
    CopyEvents(buffer.events, b.FirstEvent, buffer.events, a.FirstEvent, nB);
    if (!ShiftEvents(buffer, b.FirstEvent, nA - nB)) {
        // Cannot happen on a layout that held a moment ago; put A's events back in B's
        // former size so that the buffer stays whole.
        ShiftEvents(buffer, a.FirstEvent, nA - nB);
        CopyEvents(eventsA, 0, buffer.events, a.FirstEvent, nA);
        return false;
    }
    CopyEvents(eventsA, 0, buffer.events, b.FirstEvent, nA);

    switch (rule) {
        case HeaderSwap::AllButPlace:
        case HeaderSwap::AllButFirstEvent: {
            // The counts already travelled with the events, so both rules give the same.
            const TrackHeader placeA = a;
            const TrackHeader placeB = b;
            a = savedB;
            b = savedA;
            a.FirstEvent = placeA.FirstEvent;
            a.EventCount = placeA.EventCount;
            b.FirstEvent = placeB.FirstEvent;
            b.EventCount = placeB.EventCount;
            break;
        }
        case HeaderSwap::None:
            break;
    }
    return true;
}

// Cursor over one track's events up to (not including) its closing end marker. The
// block, not the first marker met, ends the track, so a stray marker inside a damaged
// block hides none of the events behind it.
struct TrackCursor {
    std::int64_t at = 0;
    std::int64_t end = 0;   // index of the closing end marker
    bool Finished(const EventList&) const { return at >= end; }
};

bool Takes(const MidiEvent& e, bool noteOffs, bool allEvents) {
    if (IsEndMarker(e)) return false;
    if (allEvents) return true;
    const std::uint8_t type = GetEventType(e.Status);
    return type == kNoteOn || (noteOffs && type == kNoteOff);
}

// The merge: destination events at or below the running threshold first, then the source's,
// the threshold moving to the earliest time still pending in either track. Each round
// takes at least one event, so the merge ends for any times, sorted or not, and every
// event of both tracks is visited.
bool MergeTracks(EventBuffer& buffer, int part, int sourceSlot, int destinationSlot, bool keepSource,
                 bool noteOffs, bool allEvents) {
    if (!buffer.HasHeader(part, sourceSlot) || !buffer.HasHeader(part, destinationSlot)) return false;
    if (sourceSlot == destinationSlot) return true;
    const TrackHeader& s = buffer.Header(part, sourceSlot);
    const TrackHeader& d = buffer.Header(part, destinationSlot);
    if (!BlockInside(buffer, s) || !BlockInside(buffer, d)) return false;
    const EventList& ev = buffer.events;

    EventList list;
    list.reserve(static_cast<std::size_t>(s.EventCount) + static_cast<std::size_t>(d.EventCount));
    TrackCursor dc{d.FirstEvent, static_cast<std::int64_t>(d.FirstEvent) + d.EventCount - 1};
    TrackCursor sc{s.FirstEvent, static_cast<std::int64_t>(s.FirstEvent) + s.EventCount - 1};
    std::int64_t t = 0;
    for (;;) {
        while (!dc.Finished(ev) && ev[static_cast<std::size_t>(dc.at)].Time <= t) {
            const MidiEvent& e = ev[static_cast<std::size_t>(dc.at++)];
            if (!IsEndMarker(e)) list.push_back(e);
        }
        while (!sc.Finished(ev) && ev[static_cast<std::size_t>(sc.at)].Time <= t) {
            const MidiEvent& e = ev[static_cast<std::size_t>(sc.at++)];
            if (Takes(e, noteOffs, allEvents)) list.push_back(e);
        }
        const bool dDone = dc.Finished(ev);
        const bool sDone = sc.Finished(ev);
        if (dDone && sDone) break;
        std::int64_t next = kEndMarkerTime;
        if (!dDone) next = std::min<std::int64_t>(next, ev[static_cast<std::size_t>(dc.at)].Time);
        if (!sDone) next = std::min<std::int64_t>(next, ev[static_cast<std::size_t>(sc.at)].Time);
        t = next;
    }
    const std::int32_t n = static_cast<std::int32_t>(list.size());
    SetEndMarker(list, n, static_cast<std::uint8_t>(destinationSlot));

    if (!keepSource) {
        EventList marker;
        SetEndMarker(marker, 0, static_cast<std::uint8_t>(sourceSlot));
        marker[0].Data1 = buffer.kind == BufferKind::Song ? 0 : static_cast<std::uint8_t>(part);
        if (!PutTrack(buffer, marker, 1, part, sourceSlot)) return false;
    }
    return PutTrack(buffer, list, n + 1, part, destinationSlot);
}

}  // namespace

bool SwapStyleTracks(std::uint8_t partA, std::uint8_t trackA, std::uint8_t partB, std::uint8_t trackB) {
    if (!SwapTracks(StyleData, partA, trackA, partB, trackB, HeaderSwap::AllButPlace)) return false;
    if (CurrentPage == kStyleEditorPage && EditTrackTable.Contains(partA, trackA) &&
        EditTrackTable.Contains(partB, trackB))
        std::swap(EditTrackTable(partA, trackA), EditTrackTable(partB, trackB));
    return true;
}

bool SwapImpTracks(std::uint8_t partA, std::uint8_t trackA, std::uint8_t partB, std::uint8_t trackB) {
    return SwapTracks(ImpData, partA, trackA, partB, trackB, HeaderSwap::AllButFirstEvent);
}

bool SwapSongTracks(std::uint8_t songTrackA, std::uint8_t songTrackB) {
    return SwapTracks(SongData, 0, songTrackA, 0, songTrackB, HeaderSwap::None);
}

bool MergeStyleTracks(std::uint8_t part, std::uint8_t sourceTrack, std::uint8_t destinationTrack, bool keepSource) {
    return MergeTracks(StyleData, part, sourceTrack, destinationTrack, keepSource, false, false);
}

bool MergeTmpTracks(std::uint8_t part, std::uint8_t sourceTrack, std::uint8_t destinationTrack, bool keepSource,
                    bool allEvents) {
    return MergeTracks(TmpData, part, sourceTrack, destinationTrack, keepSource, true, allEvents);
}

bool MergeSongTracks(std::uint8_t sourceTrack, std::uint8_t destinationTrack, bool keepSource) {
    return MergeTracks(SongData, 0, sourceTrack, destinationTrack, keepSource, false, false);
}

std::int32_t CollectTmpPartTracks(std::uint8_t part, std::uint8_t firstTrack, std::uint8_t lastTrack, EventList& list,
                                  bool addEndMarker) {
    if (&list == &TmpEvents) return 0;
    EventList gathered;
    for (int track = firstTrack; track <= lastTrack; ++track) {
        if (!TmpData.HasHeader(part, track)) continue;
        const TrackHeader& h = TmpData.Header(part, track);
        if (h.EventCount <= 1 || !BlockInside(TmpData, h)) continue;
        const auto begin = TmpEvents.begin() + h.FirstEvent;
        std::copy_if(begin, begin + (h.EventCount - 1), std::back_inserter(gathered),
                     [](const MidiEvent& e) { return !IsEndMarker(e); });
    }
    // Stable: at equal times the lower track stays first and each track keeps its order.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const MidiEvent& x, const MidiEvent& y) { return x.Time < y.Time; });
    std::int32_t n = static_cast<std::int32_t>(gathered.size());
    CopyEvents(gathered, 0, list, 0, n);
    if (addEndMarker) {
        SetEndMarker(list, n, 0);
        ++n;
    }
    return n;
}

}  // namespace qv
