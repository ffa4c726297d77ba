// The GS form into GEM numbering (drum kits, sounds, the oriental kit's notes) and the program
// changes a GEM style gets before it is written.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "convert/pipeline.h"
#include "convert/track_lookup.h"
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

// Whether the notes of the louder sounds are written at 7/10 (not where a reference map maps the sounds).
bool louderSoundsAtSevenTenths = true;

bool SourceIsGemBankOrWk() { return SourceModel >= 16 && SourceModel <= 19; }

std::int32_t HeaderKey(const TrackHeader& h) { return h.BankSelectMsb * 128 + (h.Sound & 127); }

// The kit a WK keyboard plays a GEM drum sound with, as far as it sets the strength of a key:
// the oriental kit plays its keys at the strengths of the standard kit.
std::int32_t PlayedWkKit(std::int32_t sound) {
    bool kit629 = false, kit630 = false, wsKit = false;
    const std::int32_t kit = GetWkDrumKit(sound, kit629, kit630, wsKit);
    return kit == 51 ? 0 : kit;
}

// The velocity a GEM drum note is written with so that it sounds at `velocity`: the keyboard
// plays some keys of its kits at another strength (GetWxDrumVelocityFactor, in tenths; the
// effect keys always with the effects kit), so the note takes the velocity whose strength
// comes nearest, the softest of equals.
std::uint8_t WrittenWkDrumVelocity(const MidiEvent& e, std::int32_t kit) {
    const std::uint8_t key = e.Data1;
    const bool effects = key == 21 || key == 88 || key == 89 || key == 91 || key == 93 || key == 94 || key == 95;
    const std::int32_t factor = GetWxDrumVelocityFactor(effects ? 56 : kit, key);
    if (factor == 10) return e.Data2;
    std::int32_t best = e.Data2;
    std::int32_t bestApart = 1 << 20;
    for (std::int32_t w = 1; w <= 127; ++w) {
        const std::int32_t apart = std::abs(AudibleVelocity(e, w * factor / 10) - e.Data2);
        if (apart < bestApart) {
            best = w;
            bestApart = apart;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// The velocity a note of a sound track is written with so that the keyboard plays it at its
// velocity: the nearest the touch gives, of equals the nearest to the velocity itself.
std::uint8_t WrittenWkSoundVelocity(const MidiEvent& e, std::int32_t sound, std::int32_t gs) {
    std::int32_t best = e.Data2;
    std::pair<std::int32_t, std::int32_t> bestScore{1 << 20, 0};
    MidiEvent trial = e;
    for (std::int32_t w = 1; w <= 127; ++w) {
        trial.Data2 = static_cast<std::uint8_t>(w);
        const std::pair<std::int32_t, std::int32_t> score{std::abs(WkPlayedVelocity(trial, sound, gs) - e.Data2),
                                                          std::abs(w - e.Data2)};
        if (score < bestScore) {
            best = w;
            bestScore = score;
        }
    }
    return static_cast<std::uint8_t>(best);
}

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

bool IsLouderGemSound(std::int32_t sound) {
    for (const std::int32_t gs : {22, 44, 48, 49, 2079, 3096}) {
        std::int32_t transpose = 0;
        if (MapGsSoundToGem(gs, transpose) == sound) return true;
    }
    return false;
}

void MapGmDrumTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    std::int32_t kit = 0;
    std::int32_t played = 0;   // the kit whose strengths the keyboard plays the notes at
    for (MidiEvent& e : WorkTrack(events, part, chordGroup, track)) {
        if (e.Status == kEndMarkerStatus) break;
        const std::uint8_t type = GetEventType(e.Status);
        if (type == 12) {
            if (SourceIsGemBankOrWk() && e.Data1 >= 112) {
                played = PlayedWkKit(e.Data2 * 128 + e.Data1);
                continue;
            }
            kit = e.Data1;
            const std::int32_t k = MapGmKitToGem(kit);
            e.Data1 = static_cast<std::uint8_t>(k % 128);
            e.Data2 = static_cast<std::uint8_t>(k / 128);
            played = PlayedWkKit(k);
        } else if (type == 8 || type == 9) {
            const std::uint8_t before = e.Data1;
            if (DestinationModel == kGemWk2Model && e.Data1 == 28) e.Data1 = 39;
            if (kit == 51) e.Data1 = MapGemOrientalKitNote(before);
            if (type == 9 && e.Data2 > 0) e.Data2 = WrittenWkDrumVelocity(e, played);
        }
    }
}

void MapGmSoundTrackToGem(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                          bool referenceMap) {
    const std::int32_t low = (track == 1 && RolandBassUp != 0) ? 31 : 0;
    // A conversion writes the louder sounds' notes at 7/10 once its tracks are joined, by the
    // sound each note plays there (WriteGemVelocitiesForTouch).
    const bool conversion = ConversionRunning();
    if (conversion) louderSoundsAtSevenTenths = !referenceMap;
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
            if (!conversion && !referenceMap && (last == 22 || last == 44 || last == 48 || last == 49 || last == 2079 || last == 3096))
                e.Data2 = AudibleVelocity(e, e.Data2 * 7 / 10);
        }
    }
}

void WriteGemVelocitiesForTouch() {
    EventList list;
    struct Note {
        std::size_t at;
        std::int32_t sound, gs;
    };
    std::vector<Note> notes;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const int t = slot % TracksPerChord;
            if (static_cast<std::size_t>(t) < TrackTypeDefaults.size() && TrackTypeDefaults[static_cast<std::size_t>(t)] < 3) continue;
            if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount < 2) continue;
            const TrackHeader& h = StyleHeaders(p, slot);
            const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
            const std::size_t count = static_cast<std::size_t>(h.EventCount);
            if (first + count > StyleEvents.size()) continue;
            // The track plays the sound of its header until a program change of its own.
            const std::int32_t start = GetTrackSound(DestinationModel, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot));
            std::int32_t sound = start < 0 ? 0 : (start & 127) + 128 * ((start / 128) & 127);
            std::int32_t gs = MapWkSoundToGs(sound);
            list.assign(StyleEvents.begin() + static_cast<std::ptrdiff_t>(first),
                        StyleEvents.begin() + static_cast<std::ptrdiff_t>(first + count));
            notes.clear();
            std::uint16_t channels = 0;
            for (std::size_t i = 0; i < list.size() && !IsEndMarker(list[i]); ++i) {
                const MidiEvent& e = list[i];
                const std::uint8_t type = GetEventType(e.Status);
                if (type == 12) {
                    sound = e.Data2 * 128 + e.Data1;
                    gs = MapWkSoundToGs(sound);
                } else if (type == 9 && e.Data2 > 0) {
                    notes.push_back({i, sound, gs});
                    channels = static_cast<std::uint16_t>(channels | (1u << (e.Status & 15)));
                }
            }
            // The keyboard plays its harmonica and string sounds louder: their notes are
            // written at 7/10.
            bool changed = false;
            for (const Note& n : notes)
                if (louderSoundsAtSevenTenths && IsLouderGemSound(n.sound)) {
                    list[n.at].Data2 = AudibleVelocity(list[n.at], list[n.at].Data2 * 7 / 10);
                    changed = true;
                }
            // The touch of a sound may not reach the loudest notes (a sound it plays softer
            // plays 127 at 101): where the track joins the notes of several channels, all its
            // notes come down alike, so that they keep their loudness against each other.
            double scale = 1.0;
            if ((channels & (channels - 1)) != 0)
                for (const Note& n : notes) {
                    MidiEvent loudest = list[n.at];
                    loudest.Data2 = 127;
                    const int reach = WkPlayedVelocity(loudest, n.sound, n.gs);
                    if (list[n.at].Data2 > reach) scale = std::min(scale, static_cast<double>(reach) / list[n.at].Data2);
                }
            for (const Note& n : notes) {
                MidiEvent& e = list[n.at];
                MidiEvent wanted = e;
                wanted.Data2 = static_cast<std::uint8_t>(std::clamp<long>(std::lround(e.Data2 * scale), 1, 127));
                const std::uint8_t written = WrittenWkSoundVelocity(wanted, n.sound, n.gs);
                changed = changed || written != e.Data2;
                e.Data2 = written;
            }
            if (!changed) continue;
            PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(p),
                          static_cast<std::uint8_t>(slot / TracksPerChord), static_cast<std::uint8_t>(t));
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
