// The GS form into GEM numbering (drum kits, sounds, the oriental kit's notes) and the program
// changes a GEM style gets before it is written.
#include <algorithm>

#include "makers/gem/gem.h"
#include "makers/gem/gem_tables.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "model/track_queries.h"
#include "state/program_state.h"

namespace qv {

namespace {

std::uint8_t FoldInto(std::int32_t note, std::int32_t low, std::int32_t high) {
    while (note > high) note -= 12;
    while (note < low) note += 12;
    return static_cast<std::uint8_t>(std::clamp(note, 0, 127));
}

// The events of a work-buffer track; empty for any other buffer.
std::span<MidiEvent> WorkTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    if (&events != &TmpEvents) return {};
    const int slot = chordGroup * ImpTrackStride + track;
    if (!TmpHeaders.Contains(part, slot)) return {};
    const TrackHeader& h = TmpHeaders(part, slot);
    if (h.FirstEvent < 0 || h.EventCount <= 0) return {};
    const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(h.EventCount), events.size() > first ? events.size() - first : 0);
    return {events.data() + first, count};
}

bool SourceIsGemBankOrWk() { return SourceModel >= 16 && SourceModel <= 19; }

std::int32_t HeaderKey(const TrackHeader& h) { return h.BankSelectMsb * 128 + (h.Sound & 127); }

}  // namespace

std::int32_t MapGmKitToGem(std::int32_t p) {
    if (p == 51) return 631;
    if (p > 48) return 240;
    return 240 + p / 8 + (p > 24 ? 1 : 0);
}

std::uint8_t MapGemOrientalKitNote(std::uint8_t n) {
    if (n < 28 || n > 87) return 0;
    return kGemOrientalKitNotes[static_cast<std::size_t>(n - 28)];
}

std::int32_t MapGsSoundToGem(std::int32_t s, std::int32_t& transpose) {
    transpose = (s == 3096 || s == 2079) ? 12 : 0;
    if (s < 128 && s != 75) return s;
    for (const GsToGemRow& row : kGsToGemSoundTable)
        if (row.gsProgram == s % 128 && row.gsBank == s / 128) return row.gemBank * 128 + row.gemProgram;
    return s % 128;
}

void MapGmDrumTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    std::int32_t kit = 0;
    for (MidiEvent& e : WorkTrack(events, part, chordGroup, track)) {
        if (e.Status == kEndMarkerStatus) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            if (SourceIsGemBankOrWk() && e.Data1 >= 112) continue;
            kit = e.Data1;
            const std::int32_t k = MapGmKitToGem(kit);
            e.Data1 = static_cast<std::uint8_t>(k % 128);
            e.Data2 = static_cast<std::uint8_t>(k / 128);
        } else if (type == 8 || type == 9) {
            const std::uint8_t before = e.Data1;
            if (DestinationModel == kGemWk2Model && e.Data1 == 28) e.Data1 = 39;
            if (kit == 51) e.Data1 = MapGemOrientalKitNote(before);
        }
    }
}

void MapGmSoundTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool referenceMap) {
    const std::int32_t low = (track == 1 && RolandBassUp != 0) ? 31 : 0;
    std::int32_t transpose = 0;
    std::int32_t last = 0;
    for (MidiEvent& e : WorkTrack(events, part, chordGroup, track)) {
        if (e.Status == kEndMarkerStatus) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            if (SourceIsGemBankOrWk() && e.LengthHigh == 127) {
                e.LengthHigh = 0;
                continue;
            }
            last = e.Data2 * 128 + e.Data1;
            const std::int32_t g = MapGsSoundToGem(last, transpose);
            e.LengthLow = 0;
            e.Data1 = static_cast<std::uint8_t>(g % 128);
            e.Data2 = static_cast<std::uint8_t>(g / 128);
        } else if (type == 8 || type == 9) {
            e.Data1 = FoldInto(e.Data1 + transpose, low, 108);
            if (!referenceMap && (last == 22 || last == 44 || last == 48 || last == 49 || last == 2079 || last == 3096))
                e.Data2 = AudibleVelocity(e, e.Data2 * 7 / 10);
        }
    }
}

void InsertGemProgramChanges() {
    for (int t = 0; t < TracksPerChord; ++t) {
        if (!StyleHeaders.Contains(0, t)) continue;
        const std::int32_t reference = HeaderKey(StyleHeaders(0, t));
        bool marked = false;
        for (int p = 0; p < DestinationPartCount && !marked; ++p)
            for (int c = 0; c < ChordGroups && !marked; ++c) {
                const int slot = c * TracksPerChord + t;
                if (StyleHeaders.Contains(p, slot) && StyleHeaders(p, slot).EventCount > 1 &&
                    HeaderKey(StyleHeaders(p, slot)) != reference)
                    marked = true;
            }
        if (!marked) continue;
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int c = 0; c < ChordGroups; ++c) {
                const int slot = c * TracksPerChord + t;
                if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount <= 1) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                const std::int32_t key = HeaderKey(h);
                if (GetTrackProgramChange(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t)) == key)
                    continue;
                const std::int32_t first = h.FirstEvent;
                const std::uint8_t program = static_cast<std::uint8_t>(h.Sound & 127);
                const std::uint8_t bank = static_cast<std::uint8_t>(h.BankSelectMsb & 127);
                if (!ShiftStyleEvents(first, 1)) continue;
                SetEvent(StyleEvents, first, 0, 0xC0, program, bank, 0, 0);
            }
    }
}

}  // namespace qv
