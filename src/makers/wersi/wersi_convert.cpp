// Track converters between the Wersi sounds and drum notes and the GS form.
#include <algorithm>
#include <random>

#include "common/rounding.h"
#include "convert/pipeline.h"
#include "makers/wersi/wersi.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/track_clean.h"
#include "state/program_state.h"

namespace qv {

namespace {

bool IsNote(const MidiEvent& e) { return e.Status >= 0x80 && e.Status <= 0x9F; }
bool IsProgram(const MidiEvent& e) { return (e.Status & 0xF0) == 0xC0; }
std::uint8_t ClampByte(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 127)); }

// A scaled velocity for a note as it was read: a note-on that sounded keeps sounding (a soft
// note of velocity 1 scaled down would come out as velocity 0, a note end).
std::uint8_t Audible(const MidiEvent& read, std::int64_t scaled) {
    const std::uint8_t v = ClampByte(scaled);
    return (read.Status & 0xF0) == 0x90 && read.Data2 > 0 ? std::max<std::uint8_t>(v, 1) : v;
}

// The track's events up to its end marker, and where the result goes.
struct SourceTrack {
    EventList list;
    bool style = false;
    bool ok = false;
};

SourceTrack ReadSource(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    SourceTrack s;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return s;
    s.style = span.buffer->kind == BufferKind::Style;
    if (!s.style && span.buffer->kind != BufferKind::Imp) return s;
    for (std::int64_t i = 0; i < span.count; ++i) {
        const MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        s.list.push_back(e);
        if (IsEndMarker(e)) break;
    }
    s.ok = !s.list.empty();
    return s;
}

void WriteResult(const SourceTrack& s, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    const auto n = static_cast<std::int32_t>(s.list.size());
    if (s.style) {
        PutStyleTrack(s.list, n, part, chordGroup, track);
    } else {
        if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
        PutTmpTrack(s.list, n, part, chordGroup, track);
    }
}

// The tempo of the style a track belongs to, in beats a minute. A conversion gives the
// destination the source's tempo only once its tracks are converted: until then
// DestinationTempo still holds the tempo of the style the destination held before.
std::int32_t TempoOfTheStyle() { return ConversionRunning() ? SourceTempo : DestinationTempo; }

std::uint8_t FoldInto(std::int32_t note, std::uint8_t upper) {
    while (note < 0) note += 12;
    while (note > 127) note -= 12;
    std::uint8_t n = static_cast<std::uint8_t>(note);
    FoldNoteIntoRange(0, upper, n);
    return n;
}

}  // namespace

void MapWersiDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool applyMap) {
    SourceTrack s = ReadSource(events, part, chordGroup, track);
    if (!s.ok) return;
    std::int32_t kit = -1;
    for (const MidiEvent& e : s.list) {
        if (IsEndMarker(e)) break;
        if (IsProgram(e)) kit = MapWersiKitToGs(e.Data1);
        else if (IsNote(e) && kit == 0) {
            if (e.Data1 == 93 || e.Data1 == 95 || e.Data1 == 96) kit = 40;
            else if (e.Data1 == 89) kit = 48;
        }
    }
    const bool shape = !applyMap && !s.style;
    for (MidiEvent& e : s.list) {
        if (IsEndMarker(e)) break;
        if (IsProgram(e)) {
            e.LengthLow = 0;
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(kit < 0 ? 0 : kit % 128);
            e.Data2 = 0;
        } else if (IsNote(e)) {
            const std::uint8_t n = e.Data1;
            e.Data1 = MapWersiDrumNote(kit, n);
            if (shape) {
                if (n == 56 || (n >= 60 && n <= 68) || (n >= 73 && n <= 81)) e.Data2 = ClampByte(e.Data2 * 15 / 10);
                else if (n == 49 || n == 51 || n == 53 || n == 55 || n == 57 || n == 59) e.Data2 = ClampByte(e.Data2 * 12 / 10);
            }
        }
    }
    WriteResult(s, part, chordGroup, track);
}

void MapWersiSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool applyMap) {
    SourceTrack s = ReadSource(events, part, chordGroup, track);
    if (!s.ok) return;
    std::int32_t gs = 0;
    std::int16_t shift = 0;
    std::int32_t wersi = 0;
    const bool shape = !applyMap && !s.style;
    for (MidiEvent& e : s.list) {
        if (IsEndMarker(e)) break;
        if (IsProgram(e)) {
            wersi = e.Data2 * 128 + e.Data1;
            gs = MapWersiSoundToGm(wersi, shift);
            e.LengthLow = 0;
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(gs % 128);
            e.Data2 = static_cast<std::uint8_t>((gs / 128) & 127);
        } else if (IsNote(e)) {
            const MidiEvent read = e;
            if (shift != 0) e.Data1 = FoldInto(e.Data1 + shift, 127);
            e.Status = static_cast<std::uint8_t>(e.Status & 0xF0);
            if (shape) {
                std::int32_t v = e.Data2;
                if (gs % 128 == 24 || gs % 128 == 26) v = v * 8 / 10;
                if (wersi == 16 || wersi == 18) v = v * 5 / 10;
                const std::int32_t f = (v < 100 || v > 127) ? 10 + (100 - v) / 10 : 10;
                e.Data2 = Audible(read, v * f / 10);
            }
            if (track == 7) e.Status = 0x91;
        }
    }
    WriteResult(s, part, chordGroup, track);
}

void MapGmDrumTrackToWersi(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool applyMap) {
    if (&events != &TmpEvents) return;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    std::int32_t kit = 0;
    const bool pegasus = DestinationModel != kOasModel;
    const auto scale = [](MidiEvent& e, double f) { e.Data2 = ClampByte(static_cast<std::int64_t>(RoundHalfEven(e.Data2 * f))); };
    for (std::int64_t i = 0; i < span.count; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        if (IsEndMarker(e)) break;
        if (IsProgram(e)) {
            kit = e.Data1;
            if (!pegasus) {
                e.LengthLow = 127;
            } else {
                const std::int32_t w = MapGsKitToWersi(e.Data1 & 127);
                e.LengthLow = 0;
                e.Data1 = static_cast<std::uint8_t>(w & 127);
                e.Data2 = static_cast<std::uint8_t>(w / 128);
            }
        } else if (IsNote(e) && pegasus) {
            const std::uint8_t n = e.Data1;
            if (kit < 48 && !applyMap) {
                if (n == 31 || n == 32 || n == 33 || n == 49 || n == 52 || n == 57) scale(e, 0.6);
                else if (n == 51 || n == 53 || n == 56 || (n >= 60 && n <= 68) || (n >= 73 && n <= 81)) scale(e, 0.7);
            }
            if (kit == 40) {
                if (!applyMap) {
                    if (n == 39) scale(e, 0.8);
                    else if (n == 38 || n == 40) scale(e, 0.6);
                }
                e.Data1 = MapGsDrumNoteToWersi(n, 40);
            }
        }
    }
}

void MapGmSoundTrackToWersi(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool applyMap) {
    if (&events != &TmpEvents) return;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    const bool pegasus = DestinationModel != kOasModel;
    std::int32_t gs = 0;
    std::int16_t transposition = 0;
    bool moved = false;
    // The tick of the program change that gives the notes after it their sound: a note played
    // ahead of the beat starts no earlier, or it would sound with the sound before (a track
    // that plays the sounds of two source tracks in turn).
    std::int32_t soundFrom = 0;
    static std::minstd_rand random(12345);
    for (std::int64_t i = 0; i < span.count; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        if (IsEndMarker(e)) break;
        if (IsProgram(e)) {
            gs = e.Data2 * 128 + e.Data1;
            soundFrom = e.Time;
            if (!pegasus) {
                const std::int32_t v = MapGsSoundToOas(gs);
                e.LengthLow = static_cast<std::int16_t>(v / 16384);
                e.Data2 = static_cast<std::uint8_t>((v / 128) & 127);
                e.Data1 = static_cast<std::uint8_t>(v & 127);
            } else {
                const std::int32_t w = MapGmSoundToWersi(gs, transposition);
                e.LengthLow = 0;
                e.Data1 = static_cast<std::uint8_t>(w & 127);
                e.Data2 = static_cast<std::uint8_t>(w / 128);
            }
            continue;
        }
        if (!IsNote(e)) continue;
        const MidiEvent read = e;
        e.Data1 = FoldInto(e.Data1 + transposition, 108);
        if (!pegasus || applyMap) continue;
        const std::int32_t c = gs & 127;
        const std::int32_t b = gs / 128;
        std::int32_t f = 10;
        std::int32_t divisor = 0;
        switch (c) {
        case 0: case 1: case 2: case 3: case 13: f = 6; break;
        case 11: case 25: f = 7; break;
        case 26: f = 12; break;
        case 27: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 90: f = 8; break;
        case 55: f = 6; FoldNoteIntoRange(0, 60, e.Data1); break;
        case 56: f = b >= 1 ? 6 : 10; break;
        case 62: f = b == 0 ? 14 : 10; break;
        case 21: f = 8; divisor = 10; break;
        case 48: case 57: case 58: case 59: divisor = 15; break;
        case 49: case 50: case 51: case 60: case 64: case 65: case 66: case 67: case 72: divisor = 10; break;
        case 119: e.Data1 = 69; break;
        case 120: e.Data1 = 72; break;
        case 122: e.Data1 = 68; break;
        case 123: if (b == 1 || b == 2) e.Data1 = 68; break;
        case 124: e.Data1 = 66; break;
        case 125:
            if (b == 2 || b == 3 || b == 6) e.Data1 = 68;
            else if (b == 4) e.Data1 = 67;
            else if (b == 5) e.Data1 = 58;
            break;
        case 126: e.Data1 = static_cast<std::uint8_t>(60 + RoundHalfEven(std::uniform_real_distribution<double>(0.0, 1.0)(random) * 4)); break;
        case 127: e.Data1 = 57; break;
        default: break;
        }
        if (divisor > 0) {
            const std::int32_t d = TempoOfTheStyle() / divisor;
            const std::int32_t start = std::max<std::int32_t>(std::clamp<std::int32_t>(soundFrom, 0, e.Time), e.Time - d);
            SetNoteLength(e, NoteLength(e) + d);
            e.Time = start;
            moved = true;
        }
        std::int32_t v = std::clamp(e.Data2 * f / 10, 0, 127);
        v = static_cast<std::int32_t>(RoundHalfEven(v * (1.0 + (127.0 - v) / 200.0)));
        e.Data2 = Audible(read, v);
    }
    if (moved) SortEventsByTime(events, static_cast<std::int32_t>(span.first), static_cast<std::int32_t>(span.count));
}

}  // namespace qv
