// Track converters between the Wersi sounds and drum notes and the GS form.
#include <algorithm>
#include <array>
#include <cmath>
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

std::int32_t PegasusSoundLevel(std::int32_t gsSound) {
    const std::int32_t c = gsSound & 127;
    const std::int32_t b = (gsSound & 0xFFFF) / 128;
    switch (c) {
    case 0: case 1: case 2: case 3: case 13: case 55: return 6;
    case 11: case 25: return 7;
    case 26: return 12;
    case 21: case 27: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 90: return 8;
    case 56: return b >= 1 ? 6 : 10;
    case 62: return b == 0 ? 14 : 10;
    default: return 10;
    }
}

std::uint8_t PegasusSoundVelocity(std::int32_t gsSound, std::uint8_t velocity) {
    const std::int32_t v = std::clamp(velocity * PegasusSoundLevel(gsSound) / 10, 0, 127);
    return ClampByte(static_cast<std::int64_t>(RoundHalfEven(v * (1.0 + (127.0 - v) / 200.0))));
}

std::int32_t PegasusVelocityAsGs(std::int32_t wersiSound, std::int32_t gsSound, std::int32_t velocity) {
    std::int32_t v = velocity;
    if (gsSound % 128 == 24 || gsSound % 128 == 26) v = v * 8 / 10;
    if (wersiSound == 16 || wersiSound == 18) v = v * 5 / 10;
    const std::int32_t f = (v < 100 || v > 127) ? 10 + (100 - v) / 10 : 10;
    return v * f / 10;
}

std::int32_t PegasusVelocityAsGs(std::int32_t wersiSound, std::int32_t velocity) {
    std::int16_t shift = 0;
    const std::int32_t gs = MapWersiSoundToGm(wersiSound, shift);
    return PegasusVelocityAsGs(wersiSound, gs, velocity);
}

namespace {

// Calls `each` with every note-on of the style's track (part, column) and the Pegasus sound in
// force at it: its track's last program change in front of it, else the track header's.
template <typename F>
void ForEachNoteAndItsSound(int part, int column, F each) {
    if (!StyleHeaders.Contains(part, column)) return;
    const TrackHeader& h = StyleHeaders(part, column);
    if (h.FirstEvent < 0) return;
    std::int32_t sound = h.Sound >= 0 && h.BankSelectMsb >= 0 ? h.BankSelectMsb * 128 + (h.Sound & 127) : 0;
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const auto at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= StyleEvents.size()) break;
        MidiEvent& e = StyleEvents[at];
        if (IsEndMarker(e)) break;
        if (IsProgram(e)) sound = e.Data2 * 128 + e.Data1;
        if ((e.Status & 0xF0) == 0x90) each(e, sound);
    }
}

// Of the velocities `step`, 2 x `step` ... up to 127, the one the Pegasus plays (`heard`, as a GS
// velocity of at least 1) nearest in loudness to `wanted`; of equals, the one nearest `current`.
template <typename H>
std::uint8_t NearestInLoudness(H heard, double wanted, std::int32_t current, std::int32_t step) {
    std::int32_t best = current;
    double bestApart = -1.0;
    for (std::int32_t v = step; v <= 127; v += step) {
        const double apart = std::abs(std::log(std::max<std::int32_t>(heard(v), 1) / wanted));
        if (bestApart < 0.0 || apart < bestApart - 1e-9 ||
            (std::abs(apart - bestApart) <= 1e-9 && std::abs(v - current) < std::abs(best - current))) {
            best = v;
            bestApart = apart;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace

void CarryPegasusLevelsThroughItsCurve(std::uint8_t part) {
    for (int column = 0; column < StyleHeaders.SlotCount(); ++column)
        ForEachNoteAndItsSound(part, column, [](MidiEvent& e, std::int32_t sound) {
            if ((e.Spare & kPegasusVelocityMark) == 0) return;
            const std::int32_t given = e.Spare & 0x7F;
            e.Spare = 0;
            if (given == 0 || e.Data2 == 0 || e.Data2 == given) return;
            // The velocity the Pegasus plays as loud as the GS note the conversion gave, moved
            // by the level the copy carried: that of the Pegasus velocity nearest to it.
            const double wanted = static_cast<double>(PegasusVelocityAsGs(sound, given)) * e.Data2 / given;
            e.Data2 = NearestInLoudness([sound](std::int32_t v) { return static_cast<std::int32_t>(PegasusVelocityAsGs(sound, v)); },
                                        wanted, e.Data2, 1);
        });
}

void PutPegasusVelocitiesOnTheStyGrid() {
    for (int part = 0; part <= StyleHeaders.LastPart(); ++part)
        for (int column = 0; column < StyleHeaders.SlotCount(); ++column) {
            const bool drums = TracksPerChord > 0 && column % TracksPerChord < 2;
            ForEachNoteAndItsSound(part, column, [drums](MidiEvent& e, std::int32_t sound) {
                if (e.Data2 == 0) return;
                // The GS velocity a Pegasus velocity plays as: by the sound in force, or by the
                // kit's key.
                const auto heard = [&](std::int32_t v) -> std::int32_t {
                    return drums ? PegasusDrumVelocityAsGs(e.Data1, static_cast<std::uint8_t>(v)) : PegasusVelocityAsGs(sound, v);
                };
                e.Data2 = NearestInLoudness(heard, static_cast<double>(std::max<std::int32_t>(heard(e.Data2), 1)), e.Data2,
                                            kStyVelocityStep);
            });
        }
}

std::uint8_t PegasusDrumVelocityAsGs(std::uint8_t key, std::uint8_t velocity) {
    if (key == 56 || (key >= 60 && key <= 68) || (key >= 73 && key <= 81)) return ClampByte(velocity * 15 / 10);
    if (key == 49 || key == 51 || key == 53 || key == 55 || key == 57 || key == 59) return ClampByte(velocity * 12 / 10);
    return velocity;
}

std::uint8_t PegasusDrumVelocity(std::int32_t gsKit, std::uint8_t key, std::uint8_t velocity) {
    std::uint8_t v = velocity;
    const auto scale = [&v](double f) { v = ClampByte(static_cast<std::int64_t>(RoundHalfEven(v * f))); };
    if (gsKit < 48) {
        if (key == 31 || key == 32 || key == 33 || key == 49 || key == 52 || key == 57) scale(0.6);
        else if (key == 51 || key == 53 || key == 56 || (key >= 60 && key <= 68) || (key >= 73 && key <= 81)) scale(0.7);
    }
    if (gsKit == 40) {
        if (key == 39) scale(0.8);
        else if (key == 38 || key == 40) scale(0.6);
    }
    return v;
}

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
            if (shape) e.Data2 = PegasusDrumVelocityAsGs(n, e.Data2);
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
            if (shape) e.Data2 = Audible(read, PegasusVelocityAsGs(wersi, gs, e.Data2));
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
            if (!applyMap) e.Data2 = PegasusDrumVelocity(kit, n, e.Data2);
            if (kit == 40) e.Data1 = MapGsDrumNoteToWersi(n, 40);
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
    // that plays the sounds of two source tracks in turn). Nor before the last volume or
    // expression of its own channel: it would sound at the level before (a channel whose level
    // comes back at the start of a bar).
    std::int32_t soundFrom = 0;
    std::array<std::int32_t, 16> levelFrom{};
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
        if ((e.Status & 0xF0) == 0xB0 && (e.Data1 == 7 || e.Data1 == 11 || e.Data1 == 121)) levelFrom[e.Status & 15] = e.Time;
        if (!IsNote(e)) continue;
        const MidiEvent read = e;
        e.Data1 = FoldInto(e.Data1 + transposition, 108);
        if (!pegasus || applyMap) continue;
        const std::int32_t c = gs & 127;
        const std::int32_t b = gs / 128;
        std::int32_t divisor = 0;
        switch (c) {
        case 55: FoldNoteIntoRange(0, 60, e.Data1); break;
        case 21: divisor = 10; break;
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
            const std::int32_t from = std::max(soundFrom, levelFrom[e.Status & 15]);
            const std::int32_t start = std::max<std::int32_t>(std::clamp<std::int32_t>(from, 0, e.Time), e.Time - d);
            SetNoteLength(e, NoteLength(e) + d);
            e.Time = start;
            moved = true;
        }
        e.Data2 = Audible(read, PegasusSoundVelocity(gs, read.Data2));
        // What the copy carries into the velocity moves it through the Pegasus curve once the
        // part is copied (CarryPegasusLevelsThroughItsCurve). A spare byte a caller has taken
        // (a tag that follows the note) is left as it is.
        if ((read.Status & 0xF0) == 0x90 && read.Data2 > 0 && read.Spare == 0) e.Spare = static_cast<std::uint8_t>(kPegasusVelocityMark | e.Data2);
    }
    if (moved) SortEventsByTime(events, static_cast<std::int32_t>(span.first), static_cast<std::int32_t>(span.count));
}

}  // namespace qv
