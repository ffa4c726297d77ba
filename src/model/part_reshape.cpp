/*
 * Works out which tracks to touch, checks that each one's events lie inside the array, and
 * rebuilds or edits them. The trims and repeats collect the new events in a separate list, end it
 * with a marker and hand it to PutTrack; the header length is written after a put that succeeded,
 * so a refused track keeps its old length while the loop goes on to the next. The time shift and
 * the length clip change events in place, since the number of events stays the same. Bar counts
 * become ticks through the shared BarTicks, which must be set beforehand.
 */
#include "model/part_reshape.h"

#include "model/note_reshape.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "model/bar_ticks.h"
#include "state/program_state.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kController = 11;
constexpr std::uint8_t kProgramChange = 12;
constexpr std::uint8_t kDisabledNote = 0xFE;
// The controllers whose values the track header also keeps, in the order a trim writes them.
constexpr std::array<std::uint8_t, 7> kStateControllers = {7, 10, 11, 71, 74, 91, 93};
// The end marker is recognised by its time, so the latest time an ordinary event may carry is one
// tick less.
constexpr std::int64_t kMaxTime = kEndMarkerTime - 1;
constexpr std::int64_t kMaxNoteLength = static_cast<std::int64_t>(std::numeric_limits<std::int16_t>::max()) * 16384 + 16383;
constexpr std::int32_t kLowWordMax = 16383;

bool IsNoteOn(const MidiEvent& e) { return GetEventType(e.Status) == kNoteOn; }

// Takes 64-bit ticks so that callers can multiply bars and ticks without overflow before the
// result is narrowed for the header.
std::int32_t ClampTicks(std::int64_t ticks) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, 0, std::numeric_limits<std::int32_t>::max()));
}

// The slots an operation works on: the given track, or every track of the style's shape.
std::vector<int> SlotsOf(int track) {
    if (track >= 0) return {track};
    // Slots are numbered chord group * TracksPerChord + track, so counting from 0 visits the
    // tracks group by group.
    std::vector<int> slots(static_cast<std::size_t>(ChordGroups * TracksPerChord));
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<int>(i);
    return slots;
}

// The slots of chord groups 0 to 2 whatever the style's shape, as the style's byte
// arithmetic gives them.
std::vector<int> ThreeGroupSlots() {
    std::vector<int> slots;
    for (int g = 0; g < 3; ++g)
        for (int t = 0; t < TracksPerChord; ++t) slots.push_back(StyleData.SlotOf(g, t));
    return slots;
}

// A track whose block lies inside the array, or nullptr.
const TrackHeader* ReadableTrack(const EventBuffer& buffer, int part, int slot) {
    if (!buffer.HasHeader(part, slot)) return nullptr;
    const TrackHeader& h = buffer.Header(part, slot);
    // The sum is formed in 64 bits; in 32 bits a large first event plus the count could wrap and
    // pass the test.
    if (h.FirstEvent < 0 || h.EventCount < 0 ||
        static_cast<std::int64_t>(h.FirstEvent) + h.EventCount > static_cast<std::int64_t>(buffer.events.size()))
        return nullptr;
    return &h;
}

// Writes bars and ticks together so that the two header lengths agree: 4 bars of 768 ticks give
// 3072. It fetches the header anew, so it can be called after a put.
void SetPartLength(int part, int slot, std::uint8_t bars) {
    if (!StyleData.HasHeader(part, slot)) return;
    TrackHeader& h = StyleData.Header(part, slot);
    h.LengthBars = bars;
    h.LengthTicks = ClampTicks(static_cast<std::int64_t>(bars) * BarTicks);
}

// Packs the three fields of a program change into one number that TrimPartStart splits again.
// Data1 5, Data2 2 and LengthLow 1 give 5 + 256 + 16384 = 16645; 16645 & 127 is 5, (16645 / 128) &
// 127 is 2 and 16645 / 16384 is 1.
std::int32_t ProgramValue(const MidiEvent& e) {
    return e.Data1 + 128 * e.Data2 + 16384 * static_cast<std::int32_t>(e.LengthLow);
}

MidiEvent StateEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int16_t lengthLow) {
    MidiEvent e{};
    e.Status = status;
    e.Data1 = data1;
    e.Data2 = data2;
    e.LengthLow = lengthLow;
    return e;
}

// The number of events from the track's first one up to and including its last note-on.
std::int64_t EventsThroughLastNote(const EventBuffer& buffer, const TrackHeader& h) {
    // Stays 0 when the track has no note. For a controller, two notes, a controller and the marker
    // the result is 3, so the trailing controller is left out.
    std::int64_t m = 0;
    for (std::int64_t k = 0; k < h.EventCount; ++k) {
        const MidiEvent& e = buffer.events[static_cast<std::size_t>(h.FirstEvent + k)];
        if (IsEndMarker(e)) break;
        if (IsNoteOn(e)) m = k + 1;
    }
    return m;
}

// Appends the marker and puts the list into the style track; false when the put was refused.
bool PutWithMarker(EventList& list, int part, int slot, std::uint8_t markerData2) {
    // The count is taken before the marker goes in: n is the marker's index, and n + 1 events are
    // stored.
    const auto n = static_cast<std::int32_t>(list.size());
    SetEndMarker(list, n, markerData2);
    return PutTrack(StyleData, list, n + 1, part, slot);
}

}  // namespace

bool TrimPartStart(std::uint8_t part, std::uint8_t oldBars, std::uint8_t newBars, int track) {
    if (BarTicks <= 0) return false;
    // Ticks that go from the front: from 8 bars to 4 at 768 ticks a bar, 3072. An event at 3100 is
    // kept and lands at 28.
    const std::int64_t cut = static_cast<std::int64_t>(oldBars) * BarTicks - static_cast<std::int64_t>(newBars) * BarTicks;
    const std::int64_t shift = (static_cast<std::int64_t>(oldBars) - newBars) * BarTicks;
    bool ok = true;
    for (const int slot : SlotsOf(track)) {
        const TrackHeader* h = ReadableTrack(StyleData, part, slot);
        if (h == nullptr) continue;
        // A track with fewer than two events has nothing to move, and a longer target drops
        // nothing; both go straight to the new header length.
        if (h->EventCount >= 2 && newBars <= oldBars) {
            const EventList& ev = StyleEvents;
            const std::int64_t f = h->FirstEvent;
            const std::int64_t n = h->EventCount;
            std::int64_t k = f + n - 1;
            while (k > f && ev[static_cast<std::size_t>(k)].Time >= cut) --k;
            // The backward scan stops either on the last event before the cut, which must go, or
            // on the track's first event, which may itself be kept. Only the former moves k on by
            // one.
            if (ev[static_cast<std::size_t>(k)].Time < cut) ++k;

            // The state in force at the first kept event: the latest value at or before it.
            bool programFound = false;
            std::int64_t program = 0;
            std::array<std::int16_t, kStateControllers.size()> values;
            // -1 means not found yet. 0 cannot serve for that, as it is a valid controller value.
            values.fill(-1);
            // Walking backwards makes the first value met the latest one, so later finds of the
            // same controller are ignored. The walk begins at k itself, so a value set by the
            // first kept event wins over older ones.
            for (std::int64_t i = k; i >= f; --i) {
                const MidiEvent& e = ev[static_cast<std::size_t>(i)];
                const std::uint8_t type = GetEventType(e.Status);
                if (type == kProgramChange && !programFound) {
                    program = ProgramValue(e);
                    programFound = true;
                }
                if (type != kController) continue;
                for (std::size_t c = 0; c < kStateControllers.size(); ++c)
                    if (e.Data1 == kStateControllers[c] && values[c] < 0) values[c] = e.Data2;
            }

            EventList list;
            // The 8 extra places are for one program change and seven controllers.
            list.reserve(static_cast<std::size_t>(f + n - k + 8));
            if (programFound)
                list.push_back(StateEvent(0xC0, static_cast<std::uint8_t>(program & 127),
                                          static_cast<std::uint8_t>((program / 128) & 127),
                                          static_cast<std::int16_t>(program / 16384)));
            // The state events go in before the kept ones, so that at time 0 they precede the
            // first note.
            for (std::size_t c = 0; c < kStateControllers.size(); ++c)
                if (values[c] >= 0)
                    list.push_back(StateEvent(0xB0, kStateControllers[c], static_cast<std::uint8_t>(values[c]), 0));
            for (std::int64_t i = k; i < f + n; ++i) {
                MidiEvent e = ev[static_cast<std::size_t>(i)];
                // The marker keeps its time, because a shifted one would no longer be recognised
                // as the end.
                if (!IsEndMarker(e) && e.Time > 0) e.Time = static_cast<std::int32_t>(std::max<std::int64_t>(e.Time - shift, 0));
                list.push_back(e);
            }
            if (!PutTrack(StyleData, list, static_cast<std::int32_t>(list.size()), part, slot)) {
                ok = false;
                continue;
            }
        }
        SetPartLength(part, slot, newBars);
    }
    return ok;
}

bool TrimPartEnd(std::uint8_t part, std::uint8_t /*oldBars*/, std::uint8_t newBars, int track) {
    if (BarTicks <= 0) return false;
    const std::int64_t end = static_cast<std::int64_t>(newBars) * BarTicks;
    bool ok = true;
    for (const int slot : SlotsOf(track)) {
        const TrackHeader* h = ReadableTrack(StyleData, part, slot);
        if (h == nullptr) continue;
        if (h->EventCount >= 2) {
            EventList list;
            for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                // Stopping at the first late event relies on the track being in time order.
                if (IsEndMarker(e) || e.Time >= end) break;
                list.push_back(e);
            }
            if (!PutWithMarker(list, part, slot, static_cast<std::uint8_t>(slot))) {
                ok = false;
                continue;
            }
        }
        SetPartLength(part, slot, newBars);
        // Must follow SetPartLength: with fix set, the check cuts notes at the track length, and
        // the old length would let them ring past the new end.
        CheckNoteOverlaps(StyleData, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot), true);
    }
    return ok;
}

bool RepeatPartToLength(std::uint8_t part, std::uint8_t oldBars, std::uint8_t newBars, int track) {
    if (oldBars == 0 || newBars == 0) return true;
    if (BarTicks <= 0) return false;
    // Rounds up, so that the last copy may be partial: 2 bars repeated to 5 give 2 + 1 = 3 copies.
    const std::int64_t repeats = newBars / oldBars + (newBars % oldBars != 0 ? 1 : 0);
    const std::int64_t period = static_cast<std::int64_t>(oldBars) * BarTicks;
    const std::int64_t end = static_cast<std::int64_t>(newBars) * BarTicks;
    bool ok = true;
    for (const int slot : SlotsOf(track)) {
        const TrackHeader* h = ReadableTrack(StyleData, part, slot);
        if (h == nullptr || h->EventCount < 2) continue;
        // Controllers after the last note are left out of every copy, the first one included.
        const std::int64_t m = EventsThroughLastNote(StyleData, *h);
        EventList list;
        list.reserve(static_cast<std::size_t>(repeats * m + 17));
        bool cut = false;
        for (std::int64_t j = 0; j < repeats && !cut; ++j) {
            for (std::int64_t k = 0; k < m; ++k) {
                MidiEvent e = StyleEvents[static_cast<std::size_t>(h->FirstEvent + k)];
                const std::int64_t time = static_cast<std::int64_t>(e.Time) + j * period;
                // With 2 bars repeated to 5 at 768 ticks, the third copy starts at 3072 and the
                // end is 3840, so its events from tick 768 of the pattern on are dropped. The flag
                // also ends the outer loop, since further copies would start later still.
                if (time >= end) {
                    cut = true;
                    break;
                }
                e.Time = static_cast<std::int32_t>(time);
                list.push_back(e);
            }
        }
        if (!PutWithMarker(list, part, slot, static_cast<std::uint8_t>(slot))) {
            ok = false;
            continue;
        }
        SetPartLength(part, slot, newBars);
    }
    return ok;
}

std::int32_t RepeatTrackToLength(EventList& events, std::uint8_t part, std::uint8_t track, std::uint8_t partBars,
                                 std::uint8_t targetBars) {
    if (partBars == 0 || targetBars == 0 || BarTicks <= 0) return 0;
    EventBuffer* buffer = BufferOf(events);
    if (buffer == nullptr || !buffer->HasHeader(part, track)) return 0;
    const std::int64_t repeats = targetBars / partBars + (targetBars % partBars != 0 ? 1 : 0);
    // In the temporary buffer the events may follow another time signature than BarTicks, so the
    // distance between copies comes from that signature, while the target length is always counted
    // in BarTicks.
    std::int64_t bar = BarTicks;
    if (buffer->kind == BufferKind::Tmp) {
        const std::int16_t signatureBar =
            GetBarTicks(SourceModel == DestinationModel ? DestinationTimeSignature : SourceTimeSignature);
        // A signature without a bar length would stack every copy on the first.
        if (signatureBar > 0) bar = signatureBar;
    }
    const std::int64_t period = static_cast<std::int64_t>(partBars) * bar;
    const std::int64_t targetTicks = static_cast<std::int64_t>(targetBars) * BarTicks;

    const TrackHeader* h = ReadableTrack(*buffer, part, track);
    if (h == nullptr || h->EventCount < 2) return ClampTicks(targetTicks);
    // Leaves out the old end marker, which would otherwise be repeated inside the track; a new one
    // is set after the last copy.
    const std::int64_t m = h->EventCount - 1;
    EventList list;
    list.reserve(static_cast<std::size_t>(repeats * m + 17));
    for (std::int64_t j = 0; j < repeats; ++j) {
        for (std::int64_t k = 0; k < m; ++k) {
            MidiEvent e = buffer->events[static_cast<std::size_t>(h->FirstEvent + k)];
            const std::int64_t time = static_cast<std::int64_t>(e.Time) + j * period;
            // A copy that would reach the end marker's time cannot be stored.
            if (time > kMaxTime) continue;
            e.Time = static_cast<std::int32_t>(time);
            list.push_back(e);
        }
    }
    const auto n = static_cast<std::int32_t>(list.size());
    SetEndMarker(list, n, 0);
    // A refused put leaves the track one period long.
    if (!PutTrack(*buffer, list, n + 1, part, track)) return ClampTicks(period);
    TrackHeader& header = buffer->Header(part, track);
    header.LengthBars = targetBars;
    header.LengthTicks = ClampTicks(targetTicks);
    // Counts whole copies, so it can exceed the header length: 4 bars repeated to 10 return 12
    // bars while the header says 10.
    return ClampTicks(repeats * period);
}

void OffsetStylePartTimes(std::uint8_t part, std::int32_t offset) {
    for (const int slot : ThreeGroupSlots()) {
        const TrackHeader* h = ReadableTrack(StyleData, part, slot);
        if (h == nullptr || h->EventCount < 2) continue;
        for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
            MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
            if (IsEndMarker(e)) continue;
            // The sum is formed in 64 bits and kept below the marker's time. Time order survives,
            // though events can meet at the limit: with offset -100, times 20 and 60 both become
            // 0.
            e.Time = static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(e.Time) + offset, 0, kMaxTime));
        }
    }
}

void ClipNoteLengths() {
    const std::vector<int> slots = ThreeGroupSlots();
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (const int slot : slots) {
            const TrackHeader* h = ReadableTrack(StyleData, part, slot);
            if (h == nullptr) continue;
            for (std::int64_t i = h->FirstEvent; i < static_cast<std::int64_t>(h->FirstEvent) + h->EventCount; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (IsEndMarker(e)) continue;
                // The length has to be tested while the high word still counts. A note of 20000
                // ticks is 1 * 16384 + 3616; clearing the high word first would leave 3616 instead
                // of 16383.
                if (IsNoteOn(e) && NoteLength(e) > kLowWordMax) e.LengthLow = kLowWordMax;
                e.LengthHigh = 0;
            }
        }
    }
}

void CopyStylePart(std::uint8_t sourcePart, std::uint8_t destinationPart) {
    // Group and track are the same on both sides; only the part differs.
    for (int g = 0; g < ChordGroups; ++g)
        for (int t = 0; t < TracksPerChord; ++t)
            CopyStyleTrack(sourcePart, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t), destinationPart,
                           static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
}

}  // namespace qv
