// The tracks of a WS style in GS: the drum track's kit and keys, the other tracks' programs
// (a WS sound may change with the velocity it is played at) and octaves.
#include <algorithm>
#include <array>

#include "common/bytes.h"
#include "common/file_io.h"
#include "makers/gem/gem.h"
#include "makers/gem/ws.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "state/program_state.h"
#include "state/technics_state.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// Indexed by drum sound minus 21: sound 21 gives key 36 and sound 45, at index 24, gives key 41.
constexpr std::array<std::uint8_t, 100> kWsDrumToGm = {
    36, 40, 38, 40, 50, 45, 69, 43, 54, 41, 56, 37, 36, 39, 38, 36, 40, 38, 40, 50,   // 21-40
    45, 69, 43, 54, 41, 56, 37, 36, 39, 38, 39, 50, 45, 42, 43, 44, 76, 46, 39, 36,   // 41-60
    51, 38, 53, 50, 45, 55, 41, 49, 58, 57, 83, 60, 61, 63, 64, 87, 74, 79, 65, 66,   // 61-80
    68, 81, 71, 36, 28, 63, 62, 87, 50, 42, 45, 44, 85, 56, 64, 78, 54, 38, 40, 42,   // 81-100
    75, 64, 78, 67, 33, 34, 33, 34, 33, 34, 33, 34, 33, 34, 33, 34, 33, 34, 33, 34};  // 101-120
// The lookup subtracts 21 from sounds up to 120, so index 99 has to exist.
static_assert(kWsDrumToGm.size() == 100);

bool IsNote(const MidiEvent& e) {
    const std::uint8_t type = GetEventType(e.Status);
    return type == 8 || type == 9;
}

// The source track's events up to and with its end marker; the buffer it belongs to.
struct SourceTrack {
    // Null when no usable track was found; otherwise its kind decides where StoreTrack puts the
    // result.
    EventBuffer* buffer = nullptr;
    EventList events;
    // Taken from the track's header; -1 when no track was read.
    std::int32_t sound = -1;
};

// The events are copied, so the mapping works on its own list and stores the result only at the
// end. A track that is not found, or lies in a buffer other than the style or import buffer, comes
// back with a null buffer, on which the callers return at once.
SourceTrack ReadSource(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    SourceTrack r;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return r;
    if (span.buffer->kind != BufferKind::Style && span.buffer->kind != BufferKind::Imp) return r;
    r.buffer = span.buffer;
    r.sound = span.buffer->Header(part, span.buffer->SlotOf(chordGroup, track)).Sound;
    for (std::int64_t i = 0; i < span.count; ++i) {
        const MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        r.events.push_back(e);
        if (IsEndMarker(e)) break;
    }
    return r;
}

// A style track goes back to the style, while an import track goes to the temporary buffer and
// leaves the import data as read. An empty list stores nothing.
void StoreTrack(const SourceTrack& source, const EventList& list, std::uint8_t part, std::uint8_t chordGroup,
                std::uint8_t track) {
    if (source.buffer == nullptr || list.empty()) return;
    const auto n = static_cast<std::int32_t>(list.size());
    if (source.buffer->kind == BufferKind::Style) {
        PutStyleTrack(list, n, part, chordGroup, track);
        return;
    }
    if (DestinationModel < 6 && SourcePartCount < DestinationPartCount) SourcePartCount = DestinationPartCount;
    PutTmpTrack(list, n, part, chordGroup, track);
}

// Sounds that point to no particular kit hand back the kit passed in, so -1 stays -1 until a
// telling sound comes.
std::int32_t KitOfDrumSound(std::int32_t d, std::int32_t kit) {
    if ((d >= 21 && d <= 23) || d == 38) return 8;
    if (d == 25 || d == 26 || d == 28 || d == 40 || d == 41 || d == 43 || d == 62) return 0;
    if (d == 33 || d == 35 || d == 39 || d == 99) return 32;
    if (d == 34 || d == 49 || d == 51 || d == 98) return 40;
    return kit;
}

// Integer scaling without a clamp: velocity 100 becomes 140 at 14/10 and 80 at 8/10. A kit of -1
// matches no case and leaves the velocity alone.
std::int32_t DrumVelocity(std::int32_t velocity, std::int32_t key, std::int32_t kit) {
    if (kit >= 0 && kit <= 25 && (key == 35 || key == 36 || key == 37 || key == 38 || key == 40))
        return velocity * 14 / 10;
    if (kit == 32 && (key == 36 || key == 37)) return velocity * 14 / 10;
    if (kit == 32 && (key == 38 || key == 40)) return velocity * 8 / 10;
    if (kit == 40 && key == 39) return velocity * 12 / 10;
    return velocity;
}

}  // namespace

// Sounds up to 20 share the table's first entry, key 36. The kit matters only when it is 40, where
// some sounds override the table: for a WS source, sound 37 gives 39 instead of 40.
std::uint8_t MapWsDrumNoteToGm(std::uint8_t d, std::int32_t kit) {
    // Drum sounds past the table keep their key.
    std::uint8_t key = d > 120 ? static_cast<std::uint8_t>(std::min<int>(d, 127)) : kWsDrumToGm[d <= 20 ? 0 : d - 21];
    if (kit == 40) {
        if (SourceModel == kGemWsModel) {
            if ((d >= 37 && d <= 39) || d == 62 || d == 64) key = 39;
        } else if (d == 49) {
            key = 40;
        } else if (d == 50) {
            key = 39;
        } else if (d == 51) {
            key = 38;
        }
    }
    return key;
}

// Works in two passes, because the program change usually stands before the notes that decide the
// kit: the first pass only picks the kit, the second rewrites programs, keys and velocities with
// it.
void MapWsDrumsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track,
                    bool keepVelocities) {
    const SourceTrack source = ReadSource(events, part, chordGroup, track);
    if (source.buffer == nullptr) return;
    const bool userKit = source.sound == 127;
    const auto drumSound = [&](std::uint8_t key) -> std::int32_t {
        if (!userKit) return key;
        // The user kit has 4 bytes per key, so key 60 is looked up 240 bytes into the map. A place
        // outside the loaded file gives sound 0, which maps to key 36.
        const std::size_t at = static_cast<std::size_t>(kWsUserDrumMap) + 4u * key;
        return at < WorkBuffer.size() && at < static_cast<std::size_t>(std::max(FileSize, 0)) ? WorkBuffer[at] : 0;
    };
    std::int32_t kit = -1;
    for (const MidiEvent& e : source.events) {
        if (IsEndMarker(e)) break;
        if (!IsNote(e)) continue;
        const std::int32_t d = drumSound(e.Data1);
        // Until a kit is found every note may choose it; after that only sounds 34, 39, 51 and 98
        // may change it, the last one winning. Notes 36, 21, 34 give -1, then 8, then 40.
        if (d == 34 || d == 39 || d == 51 || d == 98 || kit == -1) {
            kit = KitOfDrumSound(d, kit);
            // Reached only while no kit was set, since 37 and 38 are not among the sounds that may
            // change one; it replaces the 8 that sound 38 would give.
            if ((d == 37 || d == 38) && SourceModel == 15) kit = 16;
        }
    }
    const bool keep = keepVelocities || source.buffer->kind == BufferKind::Style;
    EventList list;
    list.reserve(source.events.size());
    for (MidiEvent e : source.events) {
        const std::uint8_t type = GetEventType(e.Status);
        if (IsEndMarker(e)) {
            list.push_back(e);
            break;
        }
        if (type == 12) {
            // With no telling note the first program change settles on kit 0, which also turns on
            // the velocity scaling for the notes after it.
            if (kit == -1) kit = 0;
            e.Status = 0xC0;
            e.Data1 = static_cast<std::uint8_t>(kit);
            e.Data2 = 0;
            e.LengthLow = 0;
        } else if (type == 8 || type == 9) {
            // The original key is kept, since both the sound lookup and the velocity rule need it
            // after Data1 is overwritten.
            const std::uint8_t v = e.Data1;
            e.Data1 = MapWsDrumNoteToGm(static_cast<std::uint8_t>(drumSound(v)), kit);
            if (!keep) e.Data2 = AudibleVelocity(e, DrumVelocity(e.Data2, v, kit));
        }
        list.push_back(e);
    }
    StoreTrack(source, list, part, chordGroup, track);
}

// Follows the program changes through the track and turns a velocity-layered sound into several GS
// programs: wherever a note falls into another layer than the one before, a program change is set
// ahead of it.
void MapWsSoundsToGs(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    const SourceTrack source = ReadSource(events, part, chordGroup, track);
    if (source.buffer == nullptr) return;
    std::int32_t program = 0;
    std::int16_t shift = 0;
    WsSoundLayers layers;
    // 3 is no layer index, so the first layered note selects its own program.
    int layer = 3;
    EventList list;
    list.reserve(source.events.size() + 16);
    for (MidiEvent e : source.events) {
        const std::uint8_t type = GetEventType(e.Status);
        if (IsEndMarker(e)) {
            list.push_back(e);
            break;
        }
        if (type == 12) {
            program = e.Data1;
            // MapWsSoundToGs sets this flag only for sounds it resolves through their record;
            // without the reset a plain sound would inherit the layers of the previous one.
            layers.layered = false;
            const std::int32_t code = MapWsSoundToGs(program & 0x7F, e.Data2, layers);
            shift = layers.octaveShift;
            e.LengthLow = 0;
            e.Status = 0xC0;
            // The code packs program and variation: 3076 is 24 * 128 + 4, so Data1 becomes 4 and
            // Data2 becomes 24.
            e.Data1 = static_cast<std::uint8_t>(code % 128);
            e.Data2 = static_cast<std::uint8_t>((code / 128) & 127);
        } else if (type == 8 || type == 9) {
            // A key that an octave down would leave the keyboard stays where it is.
            if (shift != 0 && e.Data1 + shift >= 0) e.Data1 = static_cast<std::uint8_t>(e.Data1 + shift);
            if (layers.layered) {
                int j = 0;
                // Searched from the top, so the highest split reached wins: with splits 0, 80 and
                // 110 a velocity of 90 plays layer 1.
                for (int k = 2; k >= 0; --k)
                    if (layers.splits[static_cast<std::size_t>(k)] <= e.Data2) {
                        j = k;
                        break;
                    }
                if (j != layer) {
                    // The sound of the layer the note's own velocity plays.
                    const std::int32_t code = MapWsSoundToGs(program & 0x7F, e.Data2, layers);
                    const auto d1 = static_cast<std::uint8_t>(code % 128);
                    const auto d2 = static_cast<std::uint8_t>((code / 128) & 127);
                    if (!list.empty()) {
                        // A program change directly before the note is overwritten instead of
                        // being followed by a second one.
                        if (GetEventType(list.back().Status) == 12) {
                            list.back().Data1 = d1;
                            list.back().Data2 = d2;
                        } else {
                            MidiEvent pc{};
                            // The new event takes the note's time and is pushed first, so the
                            // program is in force when the note starts.
                            pc.Time = e.Time;
                            pc.Status = 0xC0;
                            pc.Data1 = d1;
                            pc.Data2 = d2;
                            list.push_back(pc);
                        }
                    }
                    layer = j;
                }
            }
        }
        list.push_back(e);
    }
    StoreTrack(source, list, part, chordGroup, track);
}

}  // namespace qv
