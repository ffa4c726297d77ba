// Pitch bends of a loaded KN set: the keyboard keeps a bend as one 7-bit value around 64 in
// a range narrowed by the set's bend range; the style memory holds full 14-bit bends.
#include <algorithm>

#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "model/track_clean.h"
#include "state/program_state.h"

namespace qv {

namespace {

void WidenBends(EventList& events, std::int64_t first, std::int64_t count, int factor) {
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t at = first + i;
        if (at < 0 || at >= static_cast<std::int64_t>(events.size())) return;
        MidiEvent& e = events[static_cast<std::size_t>(at)];
        if (IsEndMarker(e)) return;
        if (GetEventType(e.Status) != 14) continue;
        const std::int32_t stored = e.Data2 * 128 + e.Data1;
        const std::int32_t v = std::clamp(3 * factor * (stored - 8192) + 8192, 0, 16383);
        e.Data1 = static_cast<std::uint8_t>(v % 128);
        e.Data2 = static_cast<std::uint8_t>(v / 128);
    }
}

}  // namespace

void ScaleKnPitchBends(EventList& events, std::uint8_t /*factor*/) {
    // The routine reads the set's range itself, as the loader leaves it.
    // A range of 0 is read as 2, as the composer writer reads it: the bends are not flattened.
    const int factor = KnPitchBendRange == 0 ? 2 : KnPitchBendRange;
    if (&events == &StyleEvents) {
        const int first = 30 * static_cast<int>(CurrentStyleSlot);
        const int composers = KnWriterModelOf(DestinationModel).composers;
        for (int part = first; part < first + composers; ++part)
            for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot)
                if (StyleHeaders.Contains(part, slot))
                    WidenBends(events, StyleHeaders(part, slot).FirstEvent, StyleHeaders(part, slot).EventCount, factor);
    } else if (&events == &ProgramEvents) {
        const int first = 12 * static_cast<int>(CurrentStyleSlot);
        for (int program = first; program < first + KnStyleProgramCount && program < static_cast<int>(ProgramHeaders.size()); ++program)
            for (const ProgramTrack& track : ProgramHeaders[static_cast<std::size_t>(program)])
                WidenBends(events, track.first, track.count, factor);
    }
}

void ScaleKnTrackPitchBends(int part, int slot) {
    if (StyleHeaders.Contains(part, slot))
        WidenBends(StyleEvents, StyleHeaders(part, slot).FirstEvent, StyleHeaders(part, slot).EventCount,
                   KnPitchBendRange == 0 ? 2 : KnPitchBendRange);
}

}  // namespace qv
