#include "model/track_clean.h"

#include "model/note_removals.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "common/hot_loop.h"
#include "state/program_state.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOff = 8;
constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kController = 11;
constexpr std::uint8_t kAllNotesOff = 123;
// A note that starts within this many ticks after a note of the same key repeats it.
constexpr std::int64_t kRepeatWindow = 7;
constexpr std::int32_t kZeroLengthFix = 8;
// The longest length the two length words hold.
constexpr std::int64_t kMaxNoteLength = 32767LL * 16384 + 16383;

bool IsNoteOn(const MidiEvent& e) { return GetEventType(e.Status) == kNoteOn; }

// The number of tracks GetTrackEndTime looks at by default. The import table places chord
// group g's tracks from slot g * ImpTrackStride on, so its range follows that stride.
int DefaultTrackCount(const EventBuffer& buffer) {
    int n = 0;
    switch (buffer.kind) {
        case BufferKind::Song: n = SongTrackCount; break;
        case BufferKind::Style: n = ChordGroups * TracksPerChord; break;
        case BufferKind::Imp:
            n = ImpChordGroups == 0 ? 0 : (ImpChordGroups - 1) * ImpTrackStride + ImpTracksPerChord;
            break;
        case BufferKind::Tmp: n = 0; break;
    }
    return n;
}

// Runs longer than this are sorted by their time's bytes; shorter ones by comparison.
constexpr std::size_t kRadixRun = 256;

// Copies one event as two machine words: a build with address checks turns a copy of the
// whole 12-byte record into a call per event, which the sort's passes would make millions of.
inline void MoveEvent(MidiEvent& to, const MidiEvent& from) {
    static_assert(sizeof(MidiEvent) == 12);
    std::uint64_t head;
    std::uint32_t tail;
    std::memcpy(&head, &from, 8);
    std::memcpy(&tail, reinterpret_cast<const unsigned char*>(&from) + 8, 4);
    std::memcpy(&to, &head, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&to) + 8, &tail, 4);
}

// A stable sort by time of a long run: one counting pass over the run for all four bytes
// of the time, then a pass a byte, lowest first (sign bit flipped, so negative times come
// first); a byte that every event has the same is left out. The order is the one a stable
// comparison sort gives.
QV_HOT_LOOP void RadixSortByTime(MidiEvent* run, std::size_t n) {
    auto key = [](const MidiEvent& e) { return static_cast<std::uint32_t>(e.Time) ^ 0x80000000u; };
    static thread_local EventList scratch;
    if (scratch.size() < n) scratch.resize(n);
    std::size_t count[4][257] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t k = key(run[i]);
        ++count[0][(k & 0xFF) + 1];
        ++count[1][((k >> 8) & 0xFF) + 1];
        ++count[2][((k >> 16) & 0xFF) + 1];
        ++count[3][(k >> 24) + 1];
    }
    const std::uint32_t firstKey = key(run[0]);
    MidiEvent* from = run;
    MidiEvent* to = scratch.data();
    for (int byte = 0; byte < 4; ++byte) {
        const int shift = 8 * byte;
        std::size_t* const c = count[byte];
        if (c[((firstKey >> shift) & 0xFF) + 1] == n) continue;
        for (int b = 0; b < 256; ++b) c[b + 1] += c[b];
        for (std::size_t i = 0; i < n; ++i) MoveEvent(to[c[(key(from[i]) >> shift) & 0xFF]++], from[i]);
        std::swap(from, to);
    }
    if (from != run) std::copy(from, from + n, run);
}

// Whether the run is in order of time already.
QV_HOT_LOOP bool InTimeOrder(const MidiEvent* run, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i)
        if (run[i].Time < run[i - 1].Time) return false;
    return true;
}

// The note that note-on ev[k] repeats: the nearest note-on of its key before it in the
// track that starts at most 6 ticks earlier, looked for in the track as it stands (notes
// dropped as repeats themselves included); -1 for none. f is the track's first event.
std::int64_t RepeatedNote(const EventList& ev, std::int64_t f, std::int64_t k) {
    const MidiEvent& e = ev[static_cast<std::size_t>(k)];
    const std::int64_t t = e.Time;
    std::int64_t p = k;
    for (;;) {
        if (ev[static_cast<std::size_t>(p)].Time <= t - kRepeatWindow || p == f) break;
        --p;
        const MidiEvent& before = ev[static_cast<std::size_t>(p)];
        if (IsNoteOn(before) && before.Data1 == e.Data1) break;
    }
    const MidiEvent& s = ev[static_cast<std::size_t>(p)];
    const bool repeat = p != k && IsNoteOn(s) && s.Data1 == e.Data1 && s.Time > t - kRepeatWindow;
    return repeat ? p : -1;
}

}  // namespace

void SortEventsByTime(EventList& events, std::int32_t first, std::int32_t count) {
    if (first < 0 || count < 2 || static_cast<std::size_t>(first) >= events.size()) return;
    const std::size_t end = std::min(events.size(), static_cast<std::size_t>(first) + static_cast<std::size_t>(count));
    const auto begin = events.begin() + first;
    const auto stop = events.begin() + static_cast<std::ptrdiff_t>(end);
    const auto earlier = [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; };
    // Readers deliver runs that are nearly in order: sorted runs cost one pass.
    const std::size_t n = end - static_cast<std::size_t>(first);
    if (InTimeOrder(&*begin, n)) return;
    if (n > kRadixRun)
        RadixSortByTime(&*begin, n);
    else
        std::stable_sort(begin, stop, earlier);
}

bool CleanTrackNotes(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::int16_t zeroLengthFix,
                     EventList* removed) {
    if (!buffer.HasHeader(part, track)) return false;
    const TrackHeader& h = buffer.Header(part, track);
    const std::int64_t f = h.FirstEvent;
    const std::int64_t n = h.EventCount;
    auto& ev = buffer.events;
    if (n < 2 || f < 0 || f + n > static_cast<std::int64_t>(ev.size())) return false;
    const bool fix = zeroLengthFix != 0;

    // One list for every call: its room stays, so that cleaning track after track does not
    // allocate anew each time.
    static EventList kept;
    kept.clear();
    kept.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n, 1025)));
    for (std::int64_t k = f; k < f + n; ++k) {
        MidiEvent& e = ev[static_cast<std::size_t>(k)];
        const std::uint8_t type = GetEventType(e.Status);
        if (type == kNoteOff) continue;
        if (type == kController && e.Data1 == kAllNotesOff) continue;
        if (type == kNoteOn) {
            std::int64_t length = NoteLength(e);
            if (fix && length == 0) {
                e.LengthLow = kZeroLengthFix;
                e.LengthHigh = 0;
                length = kZeroLengthFix;
            }
            if (RepeatedNote(ev, f, k) >= 0 || length == 0) {
                if (removed != nullptr) removed->push_back(e);
                RecordNoteRemoval(buffer, part, track, e, length == 0 ? NoteRemoval::NoLength : NoteRemoval::Repeat);
                continue;
            }
            kept.push_back(e);
            continue;
        }
        kept.push_back(e);
        if (e.Status == kEndMarkerStatus) break;
    }

    const std::int32_t first = static_cast<std::int32_t>(f);
    const std::int32_t keptCount = static_cast<std::int32_t>(kept.size());
    if (!ShiftEvents(buffer, first, keptCount - static_cast<std::int32_t>(n))) return false;
    CopyEvents(kept, 0, ev, first, keptCount);
    return true;
}

bool CleanTrackNotes(EventList& events, std::uint8_t part, std::uint8_t track, std::int16_t zeroLengthFix) {
    EventBuffer* buffer = BufferOf(events);
    return buffer != nullptr && CleanTrackNotes(*buffer, part, track, zeroLengthFix);
}

std::vector<std::int64_t> TrackEventEnds(const EventBuffer& buffer, std::uint8_t part, std::uint8_t track) {
    std::vector<std::int64_t> ends;
    if (!buffer.HasHeader(part, track)) return ends;
    const TrackHeader& h = buffer.Header(part, track);
    const auto& ev = buffer.events;
    const std::int64_t f = h.FirstEvent;
    if (f < 0) return ends;
    const std::int64_t end =
        std::min<std::int64_t>(f + std::max<std::int64_t>(h.EventCount, 0), static_cast<std::int64_t>(ev.size()));
    for (std::int64_t k = f; k < end; ++k) {
        const MidiEvent& e = ev[static_cast<std::size_t>(k)];
        ends.push_back(static_cast<std::int64_t>(e.Time) + (IsNoteOn(e) ? NoteLength(e) : 0));
    }
    return ends;
}

void HoldNotesThroughRepeats(EventBuffer& buffer, std::uint8_t part, std::uint8_t track, std::int16_t zeroLengthFix,
                             const std::vector<std::int64_t>& heldUntil) {
    if (!buffer.HasHeader(part, track)) return;
    const TrackHeader& h = buffer.Header(part, track);
    const std::int64_t f = h.FirstEvent;
    const std::int64_t n = h.EventCount;
    auto& ev = buffer.events;
    if (n < 2 || f < 0 || f + n > static_cast<std::int64_t>(ev.size())) return;
    const bool fix = zeroLengthFix != 0;
    // How long note-on k sounds: as it stands (a zero length as the clean-up lengthens it),
    // or as long as it was held before, where that is later.
    const auto endOf = [&](std::int64_t k) {
        const MidiEvent& e = ev[static_cast<std::size_t>(k)];
        const std::int64_t length = NoteLength(e);
        std::int64_t end = static_cast<std::int64_t>(e.Time) + (fix && length == 0 ? kZeroLengthFix : length);
        if (k - f < static_cast<std::int64_t>(heldUntil.size()))
            end = std::max(end, heldUntil[static_cast<std::size_t>(k - f)]);
        return end;
    };
    // kept[k - f]: the note the clean-up keeps for note-on k, the first of its chain of repeats.
    static std::vector<std::int64_t> kept;
    kept.assign(static_cast<std::size_t>(n), -1);
    for (std::int64_t k = f; k < f + n; ++k) {
        const MidiEvent& e = ev[static_cast<std::size_t>(k)];
        if (e.Status == kEndMarkerStatus) break;
        if (!IsNoteOn(e)) continue;
        const std::int64_t p = RepeatedNote(ev, f, k);
        const std::int64_t head = p < 0 ? k : kept[static_cast<std::size_t>(p - f)];
        kept[static_cast<std::size_t>(k - f)] = head;
        if (head == k) continue;
        MidiEvent& held = ev[static_cast<std::size_t>(head)];
        const std::int64_t end = std::max(endOf(head), endOf(k));
        SetNoteLength(held, static_cast<std::int32_t>(std::clamp<std::int64_t>(end - held.Time, 0, kMaxNoteLength)));
    }
}

std::int32_t GetTrackEndTime(const EventBuffer& buffer, std::uint8_t part, int first, int last, bool ignoreLengths) {
    if (buffer.kind == BufferKind::Tmp) return 0;
    const int count = DefaultTrackCount(buffer);
    if (last < 0) last = count;
    const bool wholeLength = buffer.kind == BufferKind::Song || DestinationModel >= 6;
    std::int64_t latest = 0;
    for (int i = first; i >= 0; ++i) {
        if (buffer.HasHeader(part, i)) {
            const TrackHeader& h = buffer.Header(part, i);
            const std::int64_t before = static_cast<std::int64_t>(h.FirstEvent) + h.EventCount - 2;
            if (h.EventCount > 1 && before >= 0 && before < static_cast<std::int64_t>(buffer.events.size())) {
                const MidiEvent& e = buffer.events[static_cast<std::size_t>(before)];
                std::int64_t end = e.Time;
                if (IsNoteOn(e) && !ignoreLengths) {
                    end += e.LengthLow;
                    if (wholeLength) end += static_cast<std::int64_t>(e.LengthHigh) * 16384;
                }
                latest = std::max(latest, end);
            }
        }
        if (i >= last || i >= count - 1) break;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(latest, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t GetTrackEndTime(const EventList& events, std::uint8_t part, int first, int last, bool ignoreLengths) {
    const EventBuffer* buffer = BufferOf(events);
    return buffer == nullptr ? 0 : GetTrackEndTime(*buffer, part, first, last, ignoreLengths);
}

bool IsPercussionNote(std::uint8_t note, std::uint8_t kit) {
    if (note == 39) return kit != 40;
    return note == 54 || note == 56 || note == 58 || (note >= 60 && note <= 85);
}

}  // namespace qv
