// GS tracks of the work buffer into the numbering of a KN destination: drum kits and notes
// of the drum track, sounds and octaves of the accompaniment tracks.
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "common/bytes.h"
#include "convert/convert_state.h"
#include "makers/technics/kn_gs.h"
#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/technics.h"
#include "model/memory_manager.h"
#include "model/note_range.h"
#include "model/track_clean.h"

namespace qv {

namespace {

constexpr std::int16_t kGsOrchestraKit = 48;
constexpr std::uint8_t kKnOrchestraKitProgram = 124;  // 112 + KN kit 12
constexpr std::uint8_t kHighestKnNote = 108;

// Applies f to every event of work-buffer track (part, chord group, track) before its end marker.
template <typename F>
void ForWorkTrack(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track, F f) {
    if (&events != &TmpEvents) return;
    const TrackSpan span = TrackOf(events, part, chordGroup, track);
    if (span.buffer == nullptr) return;
    for (std::int64_t i = 0; i < span.count; ++i) {
        MidiEvent& e = events[static_cast<std::size_t>(span.first + i)];
        if (IsEndMarker(e)) break;
        f(e);
    }
}

bool IsNote(const MidiEvent& e) {
    const std::uint8_t type = GetEventType(e.Status);
    return type == 8 || type == 9;
}

std::uint8_t Scaled(int velocity, int numerator, int denominator) {
    return static_cast<std::uint8_t>(Clamp(velocity * numerator / denominator));
}

// A drum note whose velocity the KN drum curve held at 127: its velocity before the curve and
// the key the curve went by, so that the curve can be taken again once the copy has carried
// the note's own level (see RaiseKnDrumNotesAfterTheirLevel).
struct HeldDrumNote {
    std::int32_t time;
    std::uint8_t key, channel, velocity, curveKey;
};
std::map<std::tuple<int, int, int>, std::vector<HeldDrumNote>> heldDrumNotes;   // work part, chord group, track

// A style that starts on the orchestra kit keeps orchestral instruments after a kit change.
std::uint8_t OrchestraNote(std::uint8_t knNote) {
    switch (knNote) {
    case 65: case 66: case 70: case 77: return 58;
    case 67: return 116;
    case 68: case 69: return 47;
    case 74: return 53;
    case 95: return 71;
    case 96: return 55;
    case 103: return 80;
    default: return knNote;
    }
}

// Whether the KN drum curve (KnDrumVelocity) goes on the notes of KN kit `knKit`: the keyboard
// plays the instruments the curve raises softer on each of its kits but the orchestra and SFX
// kits (12 and 13) of the newer models; the KN1000 has neither, and every kit of its own takes
// the curve, also the one a GS orchestra or SFX kit goes to. The kit the keyboard plays decides,
// not the GS kit the note came from.
bool KnKitTakesDrumCurve(int knKit) { return DestinationModel == kKn1000 || (knKit != 12 && knKit != 13); }

}  // namespace

std::uint8_t KnDrumVelocity(std::uint8_t knNote, std::uint8_t velocity) {
    if ((knNote >= 70 && knNote <= 82) || knNote == 85 || (knNote >= 88 && knNote <= 100) ||
        (knNote >= 105 && knNote <= 113))
        return Scaled(velocity, 13, 10);
    if ((knNote >= 24 && knNote <= 26) || knNote == 28 || knNote == 30 || knNote == 51 || knNote == 52 ||
        knNote == 87)
        return Scaled(velocity, 12, 10);
    return velocity;
}

std::int16_t MapGmDrumTrackToTechnics(EventList& events, std::uint8_t part, std::uint8_t chordGroup,
                                      std::uint8_t track, bool refMapFollows) {
    std::int16_t gsKit = 0;
    int knKit = 0;   // the KN kit the notes play on (none set: the standard kit)
    bool firstProgramChange = true;
    bool orchestraStart = false;
    int startKit = 0;
    std::vector<HeldDrumNote>& held = heldDrumNotes[{part, chordGroup, track}];
    held.clear();
    ForWorkTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        if (GetEventType(e.Status) == 12) {
            gsKit = e.Data1;
            const auto program = static_cast<std::uint8_t>(MapGsKitToKn(e.Data1) + 112);
            knKit = program - 112;
            if (firstProgramChange) {
                orchestraStart = program == kKnOrchestraKitProgram;
                startKit = knKit;
            }
            firstProgramChange = false;
            e.LengthLow = 127;
            e.Data1 = program;
            e.Data2 = 1;
        } else if (IsNote(e)) {
            e.Data1 = MapGsDrumNoteToKn(e.Data1, gsKit);
            if (refMapFollows) return;
            const std::uint8_t before = e.Data2, curveKey = e.Data1;
            const bool curve = KnKitTakesDrumCurve(knKit);
            if (curve) e.Data2 = KnDrumVelocity(e.Data1, e.Data2);
            if (gsKit != kGsOrchestraKit && orchestraStart) e.Data1 = OrchestraNote(e.Data1);
            // A KN1000 plays its drum key 31 as the key 42 of its composer's kit (in kit 1 the
            // key 83), and a KN1000 set reads it so: the converted track holds the instrument
            // the keyboard plays.
            if (DestinationModel == kKn1000 && e.Data1 == 31) e.Data1 = KnOlderDrumKey31(startKit);
            if (curve && GetEventType(e.Status) == 9 && before > 0 && e.Data2 == 127 &&
                KnDrumVelocity(curveKey, 100) > 100)
                held.push_back({e.Time, e.Data1, static_cast<std::uint8_t>(e.Status & 15), before, curveKey});
        }
    });
    return 0;
}

void RaiseKnDrumNotesAfterTheirLevel(std::uint8_t stylePart) {
    if (DestinationPartCount <= 0 || TracksPerChord == 0) return;
    const std::uint8_t from = PartAssignment[static_cast<std::size_t>(stylePart % DestinationPartCount) % kPartAssignmentSize];
    for (int g = 0; g < ChordGroups; ++g) {
        for (int t = 0; t < TracksPerChord; ++t) {
            const int slot = g * TracksPerChord + t;
            if (!StyleHeaders.Contains(stylePart, slot)) continue;
            const TrackHeader& h = StyleHeaders(stylePart, slot);
            if (h.FirstEvent < 0) continue;
            // The work track the copy took: the one of the same chord group first.
            const std::vector<HeldDrumNote>* held = nullptr;
            for (int k = -1; k < 3 && held == nullptr; ++k) {
                const auto found = heldDrumNotes.find({from, k < 0 ? g : k, t});
                if (found != heldDrumNotes.end() && !found->second.empty()) held = &found->second;
            }
            if (held == nullptr) continue;
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if (IsEndMarker(e)) break;
                if (GetEventType(e.Status) != 9 || e.Data2 == 0 || e.Data2 >= 127) continue;
                for (const HeldDrumNote& n : *held) {
                    if (n.time != e.Time || n.key != e.Data1 || n.channel != (e.Status & 15)) continue;
                    // The copy scaled 127 to the note's velocity: its own level against the
                    // track's; the curve goes on the velocity so scaled instead.
                    const int carried = (n.velocity * e.Data2 * 2 + 127) / (127 * 2);
                    e.Data2 = std::max<std::uint8_t>(e.Data2, KnDrumVelocity(n.curveKey, static_cast<std::uint8_t>(std::clamp(carried, 1, 127))));
                    break;
                }
            }
        }
    }
}

std::int16_t MapGmSoundTrackToTechnics(EventList& events, std::uint8_t part, std::uint8_t chordGroup,
                                       std::uint8_t track, bool refMapFollows) {
    const std::uint8_t lowest = track == 1 && RolandBassUp != 0 ? 31 : 0;
    std::int16_t transposition = 0;
    std::int32_t gsSound = 0;
    bool programSeen = false;
    ForWorkTrack(events, part, chordGroup, track, [&](MidiEvent& e) {
        if (GetEventType(e.Status) == 12) {
            gsSound = e.Data2 * 128 + e.Data1;
            programSeen = true;
            const std::int32_t kn = MapGmSoundToKn(gsSound, transposition) & 0xFFFF;
            e.LengthLow = static_cast<std::int16_t>(kn / 256);
            e.Data1 = static_cast<std::uint8_t>(kn & 255);
            e.Data2 = 0;
        } else if (IsNote(e)) {
            // A note pushed below 0 by the transposition comes up by octaves first.
            int raised = e.Data1 + transposition;
            while (raised < 0) raised += 12;
            auto note = static_cast<std::uint8_t>(raised);
            e.Data1 = FoldNoteIntoRange(lowest, kHighestKnNote, note);
            if (refMapFollows || !programSeen) return;
            const std::int32_t program = gsSound % 128;
            if (program == 24 || program == 25) e.Data2 = SoundingVelocity(e, (e.Data2 & 127) * 8 / 10);
            else if (gsSound == 26) e.Data2 = Scaled(e.Data2, 13, 10);
        }
    });
    return 0;
}

}  // namespace qv
