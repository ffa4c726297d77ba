/*
 * Answers yes-or-no questions about track headers and event blocks without changing either.
 * Presence tests read only a header's event count, while equality tests also walk the events. The
 * overloads that take an event list first find the buffer owning it through BufferOf, answer false
 * when there is none, and otherwise pass on to the buffer overload. Places outside a header table
 * give false instead of being read. Some answers also depend on the global source or destination
 * model, so the same buffer can answer differently when that changes.
 */
#include "model/content_tests.h"

#include <algorithm>

#include "state/program_state.h"
#include "state/korg_state.h"

namespace qv {

namespace {

constexpr std::uint8_t kSffModel = 33;
constexpr std::uint8_t kSongToStyleModel = 39;

// HasHeader must come first, since it keeps Header from being asked for a place outside the table.
// A count of 1 is the end marker alone, so data starts at 2.
bool HasData(const EventBuffer& buffer, int part, int slot) {
    return buffer.HasHeader(part, slot) && buffer.Header(part, slot).EventCount > 1;
}

// Any track of slots first .. first+count-1 of the part holds data.
bool AnyHasData(const EventBuffer& buffer, int part, int first, int count) {
    for (int i = 0; i < count; ++i)
        if (HasData(buffer, part, first + i)) return true;
    return false;
}

bool EqualEvents(const EventList& events, const TrackHeader& a, const TrackHeader& b) {
    if (a.EventCount != b.EventCount) return false;
    // Two tracks with equal counts of 0 or 1 match before their block positions are looked at, so
    // an invalid FirstEvent does not matter here. Counts of 0 and 1 already differed above.
    if (a.EventCount <= 1) return true;
    const std::int64_t size = static_cast<std::int64_t>(events.size());
    const std::int64_t n = a.EventCount;
    // n is 64 bits wide, so the sums cannot overflow. With 100 events, a block of 3 starting at 98
    // ends at 101 and is refused.
    if (a.FirstEvent < 0 || b.FirstEvent < 0 || a.FirstEvent + n > size || b.FirstEvent + n > size) return false;
    // Stops before the end marker: a count of 5 compares offsets 0 to 3.
    for (std::int64_t i = 0; i < n - 1; ++i) {
        const MidiEvent& x = events[static_cast<std::size_t>(a.FirstEvent + i)];
        const MidiEvent& y = events[static_cast<std::size_t>(b.FirstEvent + i)];
        if (x.Time != y.Time || x.Status != y.Status || x.Data1 != y.Data1 || x.LengthLow != y.LengthLow)
            return false;
    }
    return true;
}

}  // namespace

// Not the opposite of HasData: for a track outside the table both are false, so false here does
// not prove that there are events.
bool TrackIsEmpty(const EventBuffer& buffer, std::uint8_t part, std::uint8_t track) {
    return buffer.HasHeader(part, track) && buffer.Header(part, track).EventCount < 2;
}

bool TrackIsEmpty(const EventList& events, std::uint8_t part, std::uint8_t track) {
    const EventBuffer* buffer = BufferOf(events);
    return buffer != nullptr && TrackIsEmpty(*buffer, part, track);
}

bool TracksAreEqual(const EventList& events, std::uint8_t partA, std::int32_t trackA, std::uint8_t partB,
                    std::int32_t trackB) {
    // The Korg list is recognised by its address, so a copy of it would not take this branch. Both
    // part arguments are ignored in it.
    if (&events == &KorgPatternEvents) {
        const auto inTable = [](std::int32_t t) {
            return t >= 0 && static_cast<std::size_t>(t) < KorgPatternHeaders.size();
        };
        if (!inTable(trackA) || !inTable(trackB)) return false;
        return EqualEvents(events, KorgPatternHeaders[static_cast<std::size_t>(trackA)],
                           KorgPatternHeaders[static_cast<std::size_t>(trackB)]);
    }
    const EventBuffer* buffer = BufferOf(events);
    return buffer != nullptr && TracksAreEqual(*buffer, partA, trackA, partB, trackB);
}

bool TracksAreEqual(const EventBuffer& buffer, std::uint8_t partA, std::int32_t trackA, std::uint8_t partB,
                    std::int32_t trackB) {
    if (!buffer.HasHeader(partA, trackA) || !buffer.HasHeader(partB, trackB)) return false;
    return EqualEvents(buffer.events, buffer.Header(partA, trackA), buffer.Header(partB, trackB));
}

bool PartsAreEqual(const EventBuffer& buffer, std::uint8_t partA, std::uint8_t partB) {
    const int tracks = ChordGroups * TracksPerChord;
    // One slot missing from the table in either part makes the parts unequal, even when a part is
    // compared with itself.
    for (int t = 0; t < tracks; ++t)
        if (!TracksAreEqual(buffer, partA, t, partB, t)) return false;
    return true;
}

bool PartsAreEqual(const EventList& events, std::uint8_t partA, std::uint8_t partB) {
    const EventBuffer* buffer = BufferOf(events);
    return buffer != nullptr && PartsAreEqual(*buffer, partA, partB);
}

bool StylePartHasData(std::uint8_t part) { return AnyHasData(StyleData, part, 0, ChordGroups * TracksPerChord); }

bool ImpPartHasData(std::uint8_t part) {
    return AnyHasData(ImpData, part, 0, ImpTrackStride * std::min<int>(ImpChordGroups, 3));
}

bool ChordGroupHasData(const EventList& events, std::uint8_t chordGroup, std::uint8_t part) {
    const EventBuffer* buffer = BufferOf(events);
    return buffer != nullptr && ChordGroupHasData(*buffer, chordGroup, part);
}

bool ChordGroupHasData(const EventBuffer& buffer, std::uint8_t chordGroup, std::uint8_t part) {
    switch (buffer.kind) {
        case BufferKind::Style: {
            // A table that lacks the part or one of the group's tracks answers no.
            if (!buffer.HasHeader(part, chordGroup * TracksPerChord + TracksPerChord - 1) && TracksPerChord > 0)
                return false;
            const bool any = AnyHasData(buffer, part, chordGroup * TracksPerChord, TracksPerChord);
            // The group's place was checked above, so a group outside the table stays false even
            // for model 33.
            return DestinationModel == kSffModel ? StylePartHasData(part) : any;
        }
        case BufferKind::Imp:
        case BufferKind::Tmp:
            if (!buffer.HasHeader(part, chordGroup * ImpTrackStride + ImpTracksPerChord - 1) && ImpTracksPerChord > 0)
                return false;
            return AnyHasData(buffer, part, chordGroup * ImpTrackStride, ImpTracksPerChord);
        case BufferKind::Song:
            break;
    }
    return false;
}

bool TmpChordGroupHasData(std::uint8_t chordGroup, std::uint8_t part) {
    if (SourceModel == kSongToStyleModel && chordGroup != 0) return false;
    // Slots outside the table count as without data one by one, so a group only partly in the
    // table can still answer true, unlike in ChordGroupHasData.
    return AnyHasData(TmpData, part, chordGroup * ImpTrackStride, TracksPerChord);
}

}  // namespace qv
