// Sorting the accompaniment tracks of a Korg destination style so that each track slot
// holds one sound across all parts, as the style header keeps one program per slot.
#include <algorithm>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_info.h"
#include "model/content_tests.h"
#include "model/track_merge.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

// The PA80 keeps one byte per style track in its style information (from offset 24) that
// says what kind of instrument the track plays, from the sound's family (sound / 8) in the
// main parts: 2 wins over 1, 1 over 0; families 1 and 5 and the drum and percussion tracks
// 0 and 1 stay 0.
void SetPa80TrackBytes() {
    // Only grows the block, so style information already loaded is kept.
    if (KorgStyleInfo.size() < kKorgStyleInfoBytes) KorgStyleInfo.resize(kKorgStyleInfoBytes, 0);
    for (int t = 0; t < 8; ++t) {
        std::uint8_t& kind = KorgStyleInfo[24 + static_cast<std::size_t>(t)];
        // Cleared before the skip below, so tracks that are not examined do not keep a value from
        // an earlier style.
        kind = 0;
        if (t < 2 || t >= TracksPerChord) continue;
        for (int p = 0; p < 4 && p < DestinationPartCount; ++p) {
            if (!StyleHeaders.Contains(p, t) || StyleHeaders(p, t).EventCount <= 1) continue;
            // Sound 33 gives family 4 and so kind 2.
            const std::int32_t family = StyleHeaders(p, t).Sound / 8;
            switch (family) {
            case 0: case 3: case 12:
                // Kind 1 only replaces 0, which makes the result independent of the order of the
                // parts.
                if (kind == 0) kind = 1;
                break;
            case 2: case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 13:
                kind = 2;
                break;
            default:
                break;
            }
        }
    }
}

}  // namespace

// Works on a table of sound keys that mirrors the tracks. It counts how often each sound is used,
// gives each slot from 3 up a preferred sound, and swaps matching tracks into place. Two more
// passes then spread duplicates and move tracks that fit nowhere to slots without a preference.
// Swaps stay inside one part and chord group, so no track changes its part or chord.
void SortKorgTracks(bool silent, std::uint8_t model) {
    // Each way out ends here, so the pointer and the status line are put back even when nothing
    // was sorted.
    const auto finish = [silent] {
        if (!silent) Host().feedback->Beep();
        SetMousePointer(0);
        ShowStatus(-1);
    };
    if (!silent && ShowMessage(32, MessageTexts[157], 1, 4) != 6) return finish();
    SetMousePointer(11);
    const int parts = DestinationPartCount;
    const int groups = ChordGroups;
    // The limit matches the 11 entries of the preferred table. Slots 0 to 2 are never moved, so
    // with three tracks or fewer there is nothing to sort.
    const int tracks = std::min<int>(TracksPerChord, 11);
    if (tracks <= 3) return finish();
    const auto index = [&](int p, int g, int s) { return static_cast<std::size_t>(p * groups * tracks + g * tracks + s); };
    // A key of -1 marks a missing or empty track, and the later passes treat it as free space.
    std::vector<std::int32_t> keys(static_cast<std::size_t>(parts * groups * tracks) + 1, -1);
    std::vector<std::int32_t> counters(SoundList.size(), 0);
    const auto isMain = [](int p) {
        for (int n = 1; n <= 4; ++n)
            if (MainParts[static_cast<std::size_t>(n)] == p) return true;
        return false;
    };
    for (int p = 0; p < parts; ++p)
        for (int g = 0; g < groups; ++g)
            for (int s = 3; s < tracks; ++s) {
                const int slot = g * TracksPerChord + s;
                if (!StyleHeaders.Contains(p, slot) || TrackIsEmpty(StyleData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot))) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                // The mask keeps the program and just those bank bits that are set in the LSB.
                // With LSB 0 only the program stays; with LSB 2 the mask is 383 and sound 261
                // stays 261. A negative LSB counts as 0.
                const std::int32_t key = h.Sound & (std::max<int>(h.BankSelectLsb, 0) * 128 + 127);
                keys[index(p, g, s)] = key;
                // A sound beyond the device's list has no counter.
                if (key >= 0 && static_cast<std::size_t>(key) < counters.size()) counters[static_cast<std::size_t>(key)] += isMain(p) ? 2 : 1;
            }
    std::array<std::int32_t, 11> preferred;
    preferred.fill(-1);
    for (int s = 3; s < tracks; ++s) {
        std::int32_t best = -1;
        // Main parts were counted double above. On a tie the lower sound number wins, since only a
        // larger count replaces the best.
        for (std::size_t i = 0; i + 1 < counters.size(); ++i)
            if (counters[i] > 0 && (best < 0 || counters[i] > counters[static_cast<std::size_t>(best)])) best = static_cast<std::int32_t>(i);
        // There are fewer sounds than slots: the remaining slots keep -1 and serve as free slots
        // in the last pass.
        if (best < 0) break;
        preferred[static_cast<std::size_t>(s)] = best;
        // Takes the sound out of the running, so the next slot gets the next most used one.
        counters[static_cast<std::size_t>(best)] = 0;
    }
    const auto swap = [&](int p, int g, int a, int b) {
        if (a == b) return;
        SwapStyleTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g * TracksPerChord + a), static_cast<std::uint8_t>(p),
                        static_cast<std::uint8_t>(g * TracksPerChord + b));
        // The keys must move with the tracks, or the following passes would decide on places that
        // no longer hold.
        std::swap(keys[index(p, g, a)], keys[index(p, g, b)]);
    };
    // A slot settled in an earlier round stays put, because it holds a different sound from the
    // one now sought. If a part has the sound twice, the last track found ends up in the slot.
    for (int s = 3; s < tracks && preferred[static_cast<std::size_t>(s)] != -1; ++s)
        for (int j = 3; j < tracks; ++j)
            for (int g = 0; g < groups; ++g)
                for (int p = 0; p < parts; ++p)
                    if (keys[index(p, g, j)] == preferred[static_cast<std::size_t>(s)]) swap(p, g, j, s);
    // From here on the passes compare GS sounds, so two Korg sounds that map to the same GS sound
    // count as one. The note shift is not used here.
    const auto toGs = [model](std::int32_t v) {
        if (v == -1) return v;
        std::int16_t shift = 0;
        return model == 11 ? MapI3SoundToGs(v, shift) : MapI30SoundToGs(v, shift);
    };
    for (std::int32_t& v : preferred) v = toGs(v);
    for (std::int32_t& v : keys) v = toGs(v);
    const auto preferredLow = [&](int s) {
        const std::int32_t v = preferred[static_cast<std::size_t>(s)];
        // A slot without a preference answers 127, so a track there with program 127 counts as
        // already in place.
        return v == -1 ? 127 : v & 127;
    };
    for (int p = 0; p < parts; ++p)
        for (int g = 0; g < groups; ++g)
            for (int j = 3; j < tracks; ++j) {
                const std::int32_t key = keys[index(p, g, j)];
                if (key == -1 || (key & 127) == preferredLow(j)) continue;
                bool duplicate = false;
                // Only slots before j are searched, so the first track with a sound stays and a
                // later one is moved.
                for (int k = 3; k < j; ++k) duplicate = duplicate || keys[index(p, g, k)] == key;
                if (!duplicate) continue;
                for (int m = 3; m < tracks; ++m) {
                    if (m == j) continue;
                    const std::int32_t km = keys[index(p, g, m)];
                    // A slot that already holds its preferred sound is not given up.
                    if (preferred[static_cast<std::size_t>(m)] != -1 && km == preferred[static_cast<std::size_t>(m)]) continue;
                    if (km != key && km != -1) continue;
                    bool fits = true;
                    // Outside the PA80 the target slot must hold this sound or nothing in parts 1
                    // to 9 of the same chord group, so that one program can still serve the slot.
                    if (model != 13)
                        for (int q = 1; q < std::min(parts, 10) && fits; ++q) {
                            const std::int32_t kq = keys[index(q, g, m)];
                            fits = kq == key || kq == -1;
                        }
                    if (!fits) continue;
                    swap(p, g, j, m);
                    break;
                }
            }
    for (int p = 0; p < parts; ++p)
        for (int g = 0; g < groups; ++g)
            for (int j = 3; j < tracks; ++j) {
                const std::int32_t key = keys[index(p, g, j)];
                if (key == -1 || (key & 127) == preferredLow(j)) continue;
                // The search starts at j itself: if that slot is free, the swap does nothing and
                // the track stays.
                for (int k = j; k < tracks; ++k)
                    if (preferred[static_cast<std::size_t>(k)] == -1 && keys[index(p, g, k)] != preferred[static_cast<std::size_t>(j)]) {
                        swap(p, g, j, k);
                        break;
                    }
            }
    if (model == 13) {
        // Runs after the last swap because it reads the headers at their final places.
        SetPa80TrackBytes();
        // The element records name each track's expression: it moves with its track.
        SetPa80ElementTracks();
    }
    finish();
}

}  // namespace qv
