// Track sorting of a Solton or Ketron style: the most used sounds of the style take the first
// accompaniment tracks, in order of use, in every part and chord variant.
#include <algorithm>
#include <map>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "makers/solton/solton.h"
#include "model/content_tests.h"
#include "model/track_merge.h"
#include "state/module_calls.h"
#include "state/program_state.h"

namespace qv {

// Counts how often each sound occurs in the accompaniment tracks from firstPart to lastPart, ranks
// the sounds by that count, then swaps whole tracks so that the ranked sounds sit in order from
// firstTrack on. Only the counting is limited to the given range: the swapping runs over all parts
// below the parts limit, so a ranking taken from a few parts also reorders the others. With quiet
// set there is neither question nor beep, but the pointer and status line are still reset.
void SortSoltonTracks(bool quiet, std::uint8_t model, std::uint8_t firstPart, std::uint8_t lastPart) {
    if (!quiet && ShowMessage(32, MessageTexts[157], 0, 4) != 6) {
        Host().feedback->Beep();
        SetMousePointer(0);
        ShowStatus(-1);
        return;
    }
    SetMousePointer(11);
    const int firstTrack = IsKetronModel(model) ? 3 : 2;
    const int parts = std::min<int>(DestinationPartCount, StyleHeaders.PartCount());
    const auto keyOf = [&](int p, int v, int t) -> std::int32_t {
        const int slot = v * TracksPerChord + t;
        if (!StyleHeaders.Contains(p, slot) || TrackIsEmpty(StyleData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot)))
            return -1;
        const TrackHeader& h = StyleHeaders(p, slot);
        // The bank wraps at 7, so bank 8 with sound 5 gives 133, the same key as bank 1 with sound
        // 5. Negative fields count as 0.
        std::int32_t key = (std::max<std::int32_t>(h.BankSelectMsb, 0) % 7) * 128 + std::max<std::int32_t>(h.Sound, 0);
        if (key / 128 == 1) {
            std::int16_t s = static_cast<std::int16_t>(key);
            std::int16_t octave = 0;
            std::int16_t note = -1;
            // Sounds of bank 1 are counted under their mapped number; the octave and note results
            // are not needed for counting.
            key = MapSoltonSoundToGm(s, octave, note);
        }
        return key;
    };
    std::map<std::int32_t, int> uses;
    for (int p = firstPart; p <= lastPart && p < parts; ++p)
        for (int v = 0; v < 3; ++v)
            for (int t = firstTrack; t < TracksPerChord; ++t) {
                const std::int32_t key = keyOf(p, v, t);
                if (key < 0) continue;
                // Tracks in the parts from MainParts[1] to MainParts[4] weigh three, so two of
                // them score 6 and beat five tracks elsewhere.
                uses[key] += p >= MainParts[1] && p <= MainParts[4] ? 3 : 1;
            }
    std::vector<std::int32_t> wanted;
    for (int t = firstTrack; t < TracksPerChord; ++t) {
        std::int32_t best = -1;
        int count = 0;
        for (const auto& [key, n] : uses)
            if (n > count) {
                best = key;
                count = n;
            }
        if (count < 1) break;
        // Zeroing the count takes this sound out of later rounds, which keeps the wanted sounds
        // distinct.
        uses[best] = 0;
        wanted.push_back(best);
    }
    for (std::size_t j = 0; j < wanted.size(); ++j) {
        const int target = firstTrack + static_cast<int>(j);
        for (int p = 0; p < parts; ++p)
            for (int v = 0; v < 3; ++v)
                for (int i = firstTrack; i < TracksPerChord; ++i) {
                    // The search includes earlier targets, but one that holds its own wanted sound
                    // has a different key and is left alone.
                    if (i == target || keyOf(p, v, i) != wanted[j]) continue;
                    // A track already holding the wanted sound stays where it is.
                    if (keyOf(p, v, target) == wanted[j]) break;
                    SwapStyleTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(v * TracksPerChord + i),
                                    static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(v * TracksPerChord + target));
                    break;
                }
    }
    if (!quiet) Host().feedback->Beep();
    SetMousePointer(0);
    ShowStatus(-1);
}

}  // namespace qv
