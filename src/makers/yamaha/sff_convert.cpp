// GS tracks of the work buffer into the selected Yamaha device's kits, drum notes and
// sounds, in place: no event is added or removed.
#include "model/note_range.h"
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "model/track_clean.h"

namespace qv {

namespace {

// The events of work-buffer track (part, chord group, track), or an empty range when the
// list is not the work buffer or the header lies outside it.
struct TrackRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
// The sum is taken in 64 bits so it cannot overflow, and both ends are clipped to the list. An end
// at or below first is possible and simply makes the callers' loops run zero times.
TrackRange WorkTrack(const EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    if (&events != &TmpEvents) return {};
    const int slot = chordGroup * ImpTrackStride + track;
    if (!TmpHeaders.Contains(part, slot)) return {};
    const TrackHeader& h = TmpHeaders(part, slot);
    const std::int64_t first = std::max<std::int64_t>(h.FirstEvent, 0);
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{h.FirstEvent} + h.EventCount,
                                                    static_cast<std::int64_t>(events.size()));
    return {first, end};
}

// Splits a packed code into 7-bit fields: program in bits 0 to 6, then LengthLow, then Data2. 126
// * 16384 + 1 gives Data1 1, LengthLow 0 and Data2 126.
void SetYamahaProgram(MidiEvent& e, std::int32_t code) {
    e.Data1 = static_cast<std::uint8_t>(code & 127);
    e.LengthLow = static_cast<std::int16_t>((code >> 7) & 127);
    e.Data2 = static_cast<std::uint8_t>((code >> 14) & 127);
}

bool IsEndOfList(const MidiEvent& e) { return GetEventType(e.Status) == 0xF1; }

}  // namespace

// The special ranges must be tested before the mask, which rounds down to a multiple of 8: kit 42
// gives 40, but 26 would give 24 instead of 25.
std::int32_t MapGsKitToYamaha(std::uint8_t kit) {
    constexpr std::int32_t kDrums = 127 * 16384;
    if (kit >= 25 && kit <= 31) return kDrums + 25;
    if (kit == 56) return 126 * 16384 + 1;
    if (kit >= 64) return kDrums;
    return kDrums + (kit & 56);
}

// Only kit 40 moves notes: 35 becomes 36, and 38 to 40 become 26 to 28.
std::uint8_t MapGsDrumNoteToYamaha(std::uint8_t note, std::uint8_t kit) {
    if (kit != 40) return note;
    if (note == 35) return 36;
    if (note >= 38 && note <= 40) return static_cast<std::uint8_t>(note - 12);
    return note;
}

void MapGmDrumTrackToYamaha(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    const TrackRange range = WorkTrack(events, part, chordGroup, track);
    std::uint8_t kit = 0;
    for (std::int64_t i = range.first; i < range.end; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(i)];
        if (IsEndOfList(e)) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            // The GS number is kept before Data1 is overwritten, since the note mapping below
            // tests GS kits. Until the first program change, kit 0 leaves notes unchanged.
            kit = e.Data1;
            SetYamahaProgram(e, MapGsKitToYamaha(kit));
        } else if (type == 8 || type == 9) {
            e.Data1 = MapGsDrumNoteToYamaha(e.Data1, kit);
        }
    }
}

void MapGmSoundTrackToYamaha(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                             std::uint8_t destinationPart, bool notesAsIs) {
    const TrackRange range = WorkTrack(events, part, chordGroup, track);
    // Looks for a stored note-on of pitch class 10 or 11 over the whole track first, because the
    // answer decides how even its earliest notes are moved.
    bool hasSeventh = false;
    if (chordGroup <= 1) {
        for (std::int64_t i = range.first; i < range.end && !hasSeventh; ++i) {
            const MidiEvent& e = events[static_cast<std::size_t>(i)];
            if (IsEndOfList(e)) break;
            if (GetEventType(e.Status) == 9 && e.Data1 % 12 >= 10) hasSeventh = true;
        }
    }
    const bool bassUp = track == 2 && RolandBassUp != 0;
    const bool chordPart = destinationPart < EndingParts[1] && destinationPart != IntroParts[1] &&
                           destinationPart != IntroParts[2] && destinationPart != IntroParts[3];
    std::int16_t transposition = 0;
    for (std::int64_t i = range.first; i < range.end; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(i)];
        if (IsEndOfList(e)) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            // Bank and program are read before SetYamahaProgram overwrites both fields.
            std::int32_t key = e.Data2 * 128 + e.Data1;
            SetYamahaProgram(e, TranslatePsrSound(key, transposition, UseXgVoices != 0));
        } else if ((type == 8 || type == 9) && !notesAsIs) {
            // Note-offs take the same path as note-ons, so pairs stay matched. Octave steps bring
            // the sum into 0 to 127 before it is narrowed to a byte.
            int moved = e.Data1 + transposition;
            while (moved < 0) moved += 12;
            while (moved > 127) moved -= 12;
            std::uint8_t note = static_cast<std::uint8_t>(moved);
            FoldNoteIntoRange(bassUp ? 31 : 0, 108, note);
            // Without a seventh in the track, 70 becomes 71 and 60 becomes 59, while 48 stays. Had
            // the track held both 59 and 60, they would land on one key, which hasSeventh
            // prevents.
            if (chordPart && chordGroup <= 1 && !hasSeventh) {
                if (note % 12 == 10) ++note;
                if (note % 12 == 0 && note > 48) --note;
            } else if (chordPart && chordGroup == 2 && note % 12 == 11) {
                --note;
            }
            e.Data1 = note;
        }
    }
}

}  // namespace qv
