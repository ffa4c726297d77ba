// Moving the notes of a pattern recorded for one chord type so that it fits another.
#include "convert/chord_variants.h"

#include "convert/convert_state.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

namespace qv {

// Events are edited in place in ImpEvents, within the range the header gives. In each case a moved
// note lands on a pitch class that the case leaves alone, so running the same group again changes
// nothing more.
void DeriveChordVariantTrack(std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track) {
    const int slot = chordGroup * ImpTrackStride + track;
    if (!ImpHeaders.Contains(part, slot)) return;
    const TrackHeader& h = ImpHeaders(part, slot);
    const int limit = SourceModel == 13 ? 2 : 1;
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(i);
        // Tested before the event is touched. A range that runs outside ImpEvents ends the pass,
        // and notes already moved stay moved.
        if (h.FirstEvent < 0 || at >= ImpEvents.size()) return;
        MidiEvent& e = ImpEvents[at];
        const std::uint8_t type = GetEventType(e.Status);
        if (IsEndMarker(e)) return;
        // Both note types take the same shift, since it depends only on key, group and track, so a
        // note's end still matches its start.
        if (type != 8 && type != 9) continue;
        const int k = e.Data1;
        const int c = k % 12;
        int d = 0;
        switch (chordGroup) {
        case 0:
            // Key 63 becomes 64. On a low track key 46 stays, while 58 becomes 60.
            if (c == 3) d = 1;
            else if (c == 6 || c == 8) d = -1;
            else if (c == 10 && !(k <= 48 && track <= limit)) d = 2;
            else if (c == 11 && track > limit) d = 1;
            break;
        case 1:
            if (c == 1 || c == 4 || c == 8) d = -1;
            else if (c == 6 || c == 11) d = 1;
            else if (c == 10 && !(k <= 48 && track <= limit)) d = 2;
            break;
        case 2:
            if (c == 3) d = 1;
            else if (c == 6 || c == 8 || c == 11) d = -1;
            else if (c == 7 && track > limit) d = 3;
            break;
        default:
            break;
        }
        // Whole octaves keep the pitch class: in group 2, key 127 on a track above the limit gives
        // 130, then 118.
        int key = k + d;
        while (key > 127) key -= 12;
        while (key < 0) key += 12;
        e.Data1 = static_cast<std::uint8_t>(key);
    }
}

}  // namespace qv
