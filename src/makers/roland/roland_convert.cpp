// Roland tracks in the GS form: program changes to sounds of the GS list, drum notes of the
// non-standard kits to General MIDI notes, the bass raised into a playable range; and the
// default levels of a Roland track.
#include <algorithm>

#include "convert/convert_state.h"
#include "convert/gs_sound_search.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Rebuilds one track's event list for the GS sound set and hands the result back to the style or
// to the temporary tracks. MapRolandDrumsToGs walks the track; each program change goes through
// FindGsSound, and the kit it names then decides how MapRolandDrumNote treats the notes behind it,
// so events must be handled in track order. MapRolandSoundsToGs runs the same walk in its melodic
// form. OrientalKitActive is shared state: the search can set it and the note step reads it. The
// default level functions stand apart and depend only on their arguments and TracksPerChord.
template <std::size_t N>
bool FromTable(const std::array<std::uint8_t, N>& table, int first, std::uint8_t& note) {
    const int index = note - first;
    // A note outside the table stays as it was, so callers can ignore the result.
    if (index < 0 || index >= static_cast<int>(N)) return false;
    note = table[static_cast<std::size_t>(index)];
    return true;
}

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// The GS fallback search of one program change; false when the list offers no fallback, so
// the event keeps its sound.
bool FindGsSound(int& program, int& variation, bool drumForm, bool drumTrack, bool& kitZero) {
    kitZero = false;
    // The first miss rounds the variation down to a multiple of 8, the second sets it to 0, and in
    // drum form each miss after the first also lowers the program by one. Variation 27 is tried as
    // 27, 24, then 0. The arguments change even when the search fails, so use them only on true.
    for (int misses = 0; misses < 300; ++misses) {
        std::int32_t sound = variation * 128 + program;
        // Drum kits are looked up 16384 (128 * 128) higher, above the sounds of variations 0 to
        // 127.
        if (drumForm && drumTrack) sound += 16384;
        if (DestinationModel >= 17 && DestinationModel <= 19) OrientalKitActive = WkOrientalKit;
        // With the oriental kit active, program 51 is accepted without a list lookup.
        if (program == 51 && OrientalKitActive != 0) return true;
        if (drumForm && drumTrack && program == 51) {
            // Also reached when a higher kit number has been counted down to 51; the caller then
            // writes program 0.
            kitZero = true;
            return true;
        }
        if (program <= 127 && FindSoundListEntry(sound) >= 0) return true;
        const bool lastTry = variation == 0 && (!drumForm || program <= 0);
        if (lastTry || program > 127) return false;
        variation = misses == 0 ? (variation % 128) / 8 * 8 : 0;
        if (misses > 0 && drumForm && program > 0) --program;
    }
    return false;
}

}  // namespace

// Changes the note in place and also returns it. The kit picks the table; kits without a branch
// keep the note, masked to 7 bits.
std::uint8_t MapRolandDrumNote(std::uint8_t kit, std::uint8_t selector, std::uint8_t& note) {
    note &= 127;
    const int k = kit;
    if (InRange(k, 0, 2) || InRange(k, 8, 16) || InRange(k, 24, 42)) {
        // In these kits only the two ends are remapped: notes 27 to 88 pass unchanged, and note 89
        // is entry 0 of the high table.
        if (note <= 26) note = kRolandDrumTableALow[note];
        else if (note >= 89) note = kRolandDrumTableAHigh[static_cast<std::size_t>(note - 89)];
    } else if (InRange(k, 3, 5) || k == 17 || k == 18 || k == 43) {
        if (note <= 26) note = kRolandDrumTableBLow[note];
        else if (note >= 89) note = kRolandDrumTableBHigh[static_cast<std::size_t>(note - 89)];
    } else if (k == 49) {
        FromTable(kRolandDrumTableC, 25, note);
    } else if (k == 50 || (k == 51 && selector >= 3)) {
        // Kit 51 has two tables, chosen by the selector: 3 and above shares the table of kit 50,
        // lower values take the next branch.
        FromTable(kRolandDrumTableD, 25, note);
    } else if (k == 51) {
        FromTable(kRolandDrumTableE, 28, note);
    } else if (k == 53) {
        FromTable(kRolandDrumTableF, 32, note);
    }
    return note;
}

// The converted events are collected in a new list, and the input is only read. With soundMode
// set, drum notes are not remapped and the kit offset is not used.
void MapRolandDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, bool soundMode) {
    EventBuffer* buffer = BufferOf(events);
    const bool style = buffer == &StyleData;
    const bool drumForm = !soundMode;
    const bool drumTrack = track % std::max<int>(ImpTrackStride, 1) == 0;
    EventList result;
    bool noteSeen = false;
    int kit = 0;
    int selector = 0;
    if (buffer != nullptr && (buffer == &StyleData || buffer == &ImpData)) {
        // The two buffers number their slots with different strides, so the slot must be computed
        // for the buffer the events belong to.
        const int slot = style ? chordGroup * TracksPerChord + track : chordGroup * ImpTrackStride + track;
        if (buffer->headers.Contains(part, slot)) {
            const TrackHeader& h = buffer->headers(part, slot);
            const std::int64_t first = h.FirstEvent;
            // The header's event count is cut to the list's real size, in 64 bits so the sum
            // cannot overflow.
            const std::int64_t last = std::min<std::int64_t>(first + h.EventCount, static_cast<std::int64_t>(events.size()));
            for (std::int64_t i = std::max<std::int64_t>(first, 0); i < last; ++i) {
                MidiEvent e = events[static_cast<std::size_t>(i)];
                if (IsEndMarker(e)) {
                    result.push_back(e);
                    break;
                }
                const int type = e.Status >> 4;
                if (type == 12) {
                    int program = e.Data1;
                    int variation = e.Data2;
                    // The kit is remembered before the search replaces the program, because the
                    // note tables go by the source kit.
                    kit = program;
                    // Imported tracks carry the selector in LengthHigh, which is cleared below
                    // once it is read; style tracks use 0.
                    selector = style ? 0 : static_cast<std::uint8_t>(e.LengthHigh);
                    bool kitZero = false;
                    if (FindGsSound(program, variation, drumForm, drumTrack, kitZero)) {
                        e.Data1 = static_cast<std::uint8_t>(kitZero ? 0 : program);
                        e.Data2 = static_cast<std::uint8_t>(track % std::max<int>(ImpTrackStride, 1) > 0 ? variation : 0);
                    }
                    e.LengthHigh = 0;
                } else if (type == 8 || type == 9) {
                    noteSeen = true;
                    if (!(OrientalKitActive != 0 && kit == 51)) {
                        // Melodic bass notes below 31 rise by octaves until they reach it: 7
                        // becomes 19, then 31.
                        if (drumForm) {
                            std::uint8_t note = e.Data1;
                            e.Data1 = MapRolandDrumNote(static_cast<std::uint8_t>(kit), static_cast<std::uint8_t>(selector), note);
                        } else if (track % std::max<int>(ImpTrackStride, 1) == 1 && RolandBassUp != 0) {
                            while (e.Data1 < 31) e.Data1 = static_cast<std::uint8_t>(e.Data1 + 12);
                        }
                    }
                }
                result.push_back(e);
            }
        }
    }
    if (!noteSeen || result.empty() || !IsEndMarker(result.back())) {
        // A track without notes loses its program changes and controllers too, and keeps just an
        // end marker.
        if (!noteSeen) result.clear();
        if (result.empty() || !IsEndMarker(result.back()))
            SetEndMarker(result, static_cast<std::int32_t>(result.size()), static_cast<std::uint8_t>(chordGroup * 8 + track));
    }
    const std::int32_t n = static_cast<std::int32_t>(result.size());
    if (style) {
        PutStyleTrack(result, n, part, chordGroup, track);
        return;
    }
    // Only the path to the temporary tracks raises the source part count, and never lowers it.
    if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
    PutTmpTrack(result, n, part, chordGroup, track);
}

void MapRolandSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    MapRolandDrumsToGs(events, part, chordGroup, track, true);
}

std::uint8_t GetRolandDefaultPan(std::uint8_t track) {
    const int at = track % std::max<int>(TracksPerChord, 1);
    return at < 8 ? kRolandDefaultPans[static_cast<std::size_t>(at)] : 0;
}

std::uint8_t GetRolandDefaultReverb(std::uint8_t track) {
    return track % std::max<int>(TracksPerChord, 1) == 1 ? 70 : 90;
}

// The higher value needs both a program in these ranges and a track at position 2 or later in its
// group of eight.
std::uint8_t GetRolandDefaultChorus(std::uint8_t track, std::int32_t program) {
    const bool wide = InRange(program, 16, 18) || InRange(program, 50, 51) || InRange(program, 88, 103);
    if (wide && (track & 7) >= 2) return 40;
    return track % std::max<int>(TracksPerChord, 1) == 1 ? 20 : 15;
}

}  // namespace qv
