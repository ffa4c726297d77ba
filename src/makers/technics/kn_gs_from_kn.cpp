// Technics tracks into the GS form: drum kits and drum notes of a drum track, sounds and
// their octave of an accompaniment track. The converted track goes to the work buffer (from
// the import buffer) or replaces the style track (from the style buffer).
#include <algorithm>

#include "common/bytes.h"
#include "makers/technics/kn_gs.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/track_clean.h"

namespace qv {

namespace {

// Converts one track on a private copy: ReadTrack takes the events up to the end marker, the drum
// or sound converter rewrites program changes and notes in that copy, and StoreTrack sends it to
// the buffer that fits where it came from. For drums the whole copy is scanned for its kit before
// anything is rewritten, because the scan reads kit and note numbers in their Technics form.
// Sounds are handled in one pass, each program change setting the octave shift of the notes after
// it.
bool IsProgramChange(const MidiEvent& e) { return GetEventType(e.Status) == 12; }
// Note-offs count as well as note-ons, so both get the same new key and the note still ends.
bool IsNote(const MidiEvent& e) {
    const std::uint8_t type = GetEventType(e.Status);
    return type == 8 || type == 9;
}

// The events of the track up to and with its end marker (a track whose marker lies outside
// its span ends where the span does).
struct SourceTrack {
    EventList events;
    bool fromStyle = false;
    // Stays false for a track without a buffer, one in another kind of buffer or an empty one; the
    // converters then store nothing.
    bool ok = false;
};
SourceTrack ReadTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    SourceTrack out;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return out;
    if (span.buffer->kind != BufferKind::Style && span.buffer->kind != BufferKind::Imp) return out;
    out.fromStyle = span.buffer->kind == BufferKind::Style;
    out.events.reserve(static_cast<std::size_t>(span.count));
    for (std::int64_t i = 0; i < span.count; ++i) {
        const MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        out.events.push_back(e);
        if (IsEndMarker(e)) break;
    }
    out.ok = !out.events.empty();
    return out;
}

void StoreTrack(const SourceTrack& source, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    const auto n = static_cast<std::int32_t>(source.events.size());
    if (source.fromStyle) {
        PutStyleTrack(source.events, n, part, chordGroup, track);
        return;
    }
    // Only the import route raises the part count, and a larger count is never lowered.
    if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
    PutTmpTrack(source.events, n, part, chordGroup, track);
}

// The GS program that Technics kit 5 maps to (41 - 1 in the kit table).
constexpr std::int16_t kGsBrushKit = 40;

}  // namespace

// The cases are Technics note numbers, so the caller must pass the note as it was before mapping.
// Integer division rounds down: note 42 at 64 gives 896 / 10 = 89, and note 49 at 1 gives 0, which
// SoundingVelocity lifts back to 1 for a note-on.
std::uint8_t TechnicsDrumVelocity(std::uint8_t technicsNote, std::uint8_t velocity, std::int16_t kit) {
    int v = velocity;
    switch (technicsNote) {
    case 38: case 39: case 40:
        if (kit == kGsBrushKit) v = v * 8 / 10;
        break;
    case 42: case 44: case 46: v = v * 14 / 10; break;
    case 49: case 52: case 57: v = v * 8 / 10; break;
    case 54: v = v * 75 / 100; break;
    default: break;
    }
    return static_cast<std::uint8_t>(Clamp(v));
}

std::int16_t TechnicsDrumTrackGsKit(const EventList& events, std::uint8_t model) {
    // The kit the track ends with serves the whole track; a brush note on the standard kit
    // makes it the brush kit.
    std::int16_t kit = -1;
    // Once set it is never cleared: any note after a later kit change puts the kit back to 40,
    // while a change with no note after it stands.
    bool brushes = false;
    for (const MidiEvent& e : events) {
        if (IsEndMarker(e)) break;
        if (IsProgramChange(e)) {
            // Undoes the 112 + kit packing: length-high 0 and data1 117 give kit 5, and
            // length-high 12 with data1 112 gives 1536.
            kit = static_cast<std::int16_t>(MapTechnicsKit(e.LengthHigh * 128 + e.Data1 - 112, model, kKnGsForm));
        } else if (IsNote(e)) {
            if (kit == 0 && (e.Data1 == 31 || e.Data1 == 32 || e.Data1 == 83 || e.Data1 == 84 || e.Data1 == 86))
                brushes = true;
            if (brushes) kit = kGsBrushKit;
        }
    }
    return kit;
}

void MapTechnicsDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool /*forPlayback*/, bool refMapFollows) {
    SourceTrack source = ReadTrack(events, part, chordGroup, track);
    if (!source.ok) return;
    const std::int16_t kit = TechnicsDrumTrackGsKit(source.events, SourceModel);
    const bool scale = !refMapFollows && !source.fromStyle;
    for (MidiEvent& e : source.events) {
        if (IsEndMarker(e)) break;
        if (IsProgramChange(e)) {
            e.LengthLow = 0;
            e.Status = 0xC0;
            // Every program change gets the same kit. It cannot be -1 here, as the scan met this
            // same event and set a kit.
            e.Data1 = static_cast<std::uint8_t>(kit & 127);
            e.Data2 = 0;
        } else if (IsNote(e)) {
            // Kept because the next line overwrites Data1, and the level goes by the Technics
            // number.
            const std::uint8_t technicsNote = e.Data1;
            e.Data1 = MapTechnicsDrumNote(technicsNote, kit);
            if (scale) e.Data2 = SoundingVelocity(e, TechnicsDrumVelocity(technicsNote, e.Data2, kit));
        }
    }
    StoreTrack(source, part, chordGroup, track);
}

void MapTechnicsSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                           bool /*forPlayback*/, bool /*refMapFollows*/) {
    SourceTrack source = ReadTrack(events, part, chordGroup, track);
    if (!source.ok) return;
    // Notes before the first program change are not shifted.
    std::int16_t shift = 0;
    for (MidiEvent& e : source.events) {
        if (IsEndMarker(e)) break;
        if (IsProgramChange(e)) {
            std::int32_t gs = 0;
            if (e.LengthLow < 127) {
                // Length-low is the bank x 16: 32 with data1 5 gives 2 * 256 + 5 = 517.
                std::int32_t sound = (e.LengthLow / 16) * 256 + e.Data1;
                gs = TranslateTechnicsSound(sound, SourceModel, kKnGsForm, shift);
            } else {
                // Memory sounds are numbered from 32768 and looked up as KN800 sounds, whatever
                // SourceModel is.
                std::int32_t memorySound = e.Data1 + 32768;
                gs = TranslateTechnicsSound(memorySound, kKn800, kKnGsForm, shift);
            }
            e.LengthLow = 0;
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(gs & 127);
            // The GS answer holds the bank in its high byte: 2053 is bank 8, program 5.
            e.Data2 = static_cast<std::uint8_t>(gs / 256);
        } else if (IsNote(e) && !source.fromStyle && shift != 0) {
            std::uint8_t note = static_cast<std::uint8_t>(std::min(255, e.Data1 + shift));
            e.Data1 = FoldNoteIntoRange(0, 127, note);
        }
    }
    StoreTrack(source, part, chordGroup, track);
}

}  // namespace qv
