/*
 * Holds the four global event buffers and the operations that size, address and empty them. A
 * track is reached by turning chord group and track into a slot (SlotOf), looking up its header
 * and reading the block of events that the header points to; TrackOf does this with bounds checks.
 * The separately named lists and tables are references into the same buffers, so a change through
 * either name shows in both. ResetModelState brings everything back to the starting shape.
 */
#include "model/buffers.h"

#include "model/template_headers.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "state/program_state.h"
#include "model/memory_manager.h"

namespace qv {

// Emptying and dimensioning clear these records with memset, which is only valid for trivially
// copyable types.
static_assert(std::is_trivially_copyable_v<MidiEvent> && std::is_trivially_copyable_v<TrackHeader>);

namespace {
// Turns a last index into a count: -1 gives 0, 24 gives 25, 300 gives 256.
int Bound(int last) { return last < 0 ? 0 : std::min(last, 255) + 1; }

// An event array as the emptying leaves it (kMinBufferEvents events, those behind the end
// markers zero). An array of that size is kept: only the events in use are zeroed, which
// spares a reset the allocation and the writing of the whole array.
void EmptyEvents(EventList& events, std::int32_t usedEnd) {
    if (events.size() != kMinBufferEvents) {
        events.clear();
        ResizeEvents(events, kMinBufferEvents);
        return;
    }
    // Events from usedEnd on are not touched, so they must be zero already. A negative end clears
    // nothing, and one past the array is cut to its size.
    const std::size_t used = static_cast<std::size_t>(std::max<std::int32_t>(usedEnd, 0));
    // A zero event is all zero bytes.
    std::memset(static_cast<void*>(events.data()), 0, std::min(used, events.size()) * sizeof(MidiEvent));
}
}  // namespace

void ResizeEvents(EventList& events, std::size_t n) {
    if (n <= events.size()) {
        events.resize(n);
        return;
    }
    // The array still grows by at least half when it must move.
    if (events.capacity() < n) events.reserve(std::max(n, events.capacity() + events.capacity() / 2));
    // Shared source of zero events, appended block by block: growing from 0 to 20000 takes 8192,
    // 8192 and 3616.
    static const EventList zeros(8192);
    while (events.size() < n) {
        const std::size_t k = std::min(n - events.size(), zeros.size());
        events.insert(events.end(), zeros.begin(), zeros.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

TrackHeader ZeroTrackHeader() {
    // Fields are set one by one, so a field added to the record needs its own line here.
    TrackHeader h;
    h.FirstEvent = 0;
    h.EventCount = 0;
    h.TrackType = 0;
    h.SongChannel = 0;
    h.Spare1[0] = h.Spare1[1] = 0;
    h.Sound = 0;
    h.Volume = h.Expression = h.Pan = h.Resonance = h.Brightness = h.Chorus = h.Reverb = 0;
    h.Spare2[0] = h.Spare2[1] = 0;
    h.LengthTicks = 0;
    h.LengthBars = 0;
    h.ModelParam = 0;
    h.Spare3 = 0;
    h.BankSelectMsb = h.BankSelectLsb = 0;
    h.ModelParam1 = h.ModelParam2 = h.ModelParam3 = 0;
    h.Spare4[0] = h.Spare4[1] = 0;
    return h;
}

void HeaderTable::Dim(int lastPart, int lastSlot) {
    parts_ = Bound(lastPart);
    slots_ = Bound(lastSlot);
    // If either dimension is empty both become 0, so Contains refuses every place.
    if (parts_ == 0 || slots_ == 0) parts_ = slots_ = 0;
    // A zero header is all zero bytes (the record has no padding): one block write.
    const std::size_t count = static_cast<std::size_t>(parts_) * static_cast<std::size_t>(slots_);
    headers_.resize(count);
    if (count > 0) std::memset(static_cast<void*>(headers_.data()), 0, count * sizeof(TrackHeader));
}

void HeaderTable::ReDimPreserve(int lastPart, int lastSlot) {
    // The index of a header depends on the slot count, so a plain resize would misplace the parts
    // after the first: (1, 0) moves from index 25 to 30 when 25 slots become 30.
    HeaderTable fresh;
    fresh.Dim(lastPart, lastSlot);
    for (int p = 0; p < std::min(parts_, fresh.parts_); ++p)
        for (int s = 0; s < std::min(slots_, fresh.slots_); ++s) fresh(p, s) = (*this)(p, s);
    *this = std::move(fresh);
}

int EventBuffer::SlotOf(int chordGroup, int track) const {
    switch (kind) {
        case BufferKind::Style:
            // With 5 tracks per chord, group 2 and track 3 give slot 13; the cast wraps results
            // above 255.
            return static_cast<std::uint8_t>(chordGroup * TracksPerChord + track);
        case BufferKind::Imp:
        case BufferKind::Tmp:
            return chordGroup * ImpTrackStride + track;
        case BufferKind::Song:
            break;
    }
    return track;
}

EventBuffer StyleData(BufferKind::Style);
EventBuffer ImpData(BufferKind::Imp);
EventBuffer TmpData(BufferKind::Tmp);
EventBuffer SongData(BufferKind::Song);

EventList& StyleEvents = StyleData.events;
HeaderTable& StyleHeaders = StyleData.headers;
EventList& ImpEvents = ImpData.events;
HeaderTable& ImpHeaders = ImpData.headers;
EventList& TmpEvents = TmpData.events;
HeaderTable& TmpHeaders = TmpData.headers;
EventList& SongEvents = SongData.events;
HeaderTable& SongHeaders = SongData.headers;

std::uint8_t ChordGroups = 3;
std::uint8_t TracksPerChord = 5;
std::uint8_t DestinationPartCount = 0;

EventBuffer* BufferOf(const EventList& events) {
    for (EventBuffer* b : {&StyleData, &ImpData, &TmpData, &SongData})
        if (&b->events == &events) return b;
    return nullptr;
}

TrackSpan TrackOf(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    TrackSpan span;
    EventBuffer* buffer = BufferOf(events);
    if (buffer == nullptr) return span;
    const int slot = buffer->SlotOf(chordGroup, track);
    if (!buffer->HasHeader(part, slot)) return span;
    const TrackHeader& h = buffer->Header(part, slot);
    const std::int64_t size = static_cast<std::int64_t>(events.size());
    // A block may start exactly at the end of the list, which gives a count of 0.
    if (h.FirstEvent < 0 || h.EventCount < 0 || h.FirstEvent > size) return span;
    span.buffer = buffer;
    span.first = h.FirstEvent;
    // Cuts a block that runs past the list: first 90, count 20 and size 100 give 10 events.
    span.count = std::min<std::int64_t>(h.EventCount, size - h.FirstEvent);
    return span;
}

void ResetModelState() {
    ChordGroups = 3;
    TracksPerChord = 5;
    DestinationPartCount = 0;
    // The arrays the emptying makes at the first start, every event zero.
    EmptyEvents(SongEvents, GetSongEventEnd());
    SongHeaders.Dim(0, SongTrackCount - 1);
    ClearSongData();
    EmptyEvents(ImpEvents, GetImpEventEnd());
    ImpHeaders.Dim(0, 24);
    ClearImpData();
    EmptyEvents(TmpEvents, GetTmpEventEnd());
    TmpHeaders.Dim(0, 24);
    ClearTmpData();
    EmptyEvents(StyleEvents, GetStyleEventEnd());
    // Slots 0 to 14 are the 3 chord groups times the 5 tracks set above.
    StyleHeaders.Dim(96, 14);
    ClearStyleData();
    ResetTemplateHeadersState();
}

}  // namespace qv
