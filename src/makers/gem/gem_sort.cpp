// Sorting the tracks of a GEM style so that each accompaniment position carries one sound
// in every part as far as possible; positions 0 and 1 stay.
#include <algorithm>
#include <vector>

#include "common/message_box.h"
#include "common/platform.h"
#include "common/sound_lists.h"
#include "common/status_line.h"
#include "convert/track_lookup.h"
#include "common/error_log.h"
#include "convert/convert_state.h"
#include "makers/gem/gem.h"
#include "state/yamaha_state.h"
#include "model/content_tests.h"
#include "model/track_merge.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Builds the key by which sounds are compared: column 1 fills the low seven bits while it stays
// below 128, and column 5 sits above it. With 5 in column 1 and 2 in column 5 the key is 5 + 128 *
// 2 = 261. A line outside the list gives -1, the same value as an empty position.
std::int32_t ListKey(std::int32_t line) {
    if (line < 0 || static_cast<std::size_t>(line) >= SoundList.size()) return -1;
    const std::string& text = SoundList[static_cast<std::size_t>(line)];
    return GemColumn(text, 1) + 128 * GemColumn(text, 5);
}

std::int32_t TrackSoundIndex(int part, int slot) {
    const std::int32_t sound = GetTrackSound(DestinationModel, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(slot));
    if (sound < 0) return -1;
    return FindGemSoundLine(sound & 0x7FFF);
}

}  // namespace

// Ranks the sounds by use, then makes two passes over a table that mirrors the style: the first
// swaps ranked sounds into their positions, the second moves repeats within a chord group to
// positions open to them. A nonzero silent skips the question and the beeps.
void SortGemTracks(std::int16_t silent) {
    if (silent == 0 && ShowMessage(32, MessageTexts[157], 0, 4) != 6) {
        Host().feedback->Beep();
        SetMousePointer(0);
        ShowStatus(-1);
        return;
    }
    SetMousePointer(11);
    const int parts = DestinationPartCount;
    const int groups = ChordGroups;
    // The cap matches the 11 entries of ranked, which is indexed by position.
    const int positions = std::min<int>(TracksPerChord, 11);
    const std::size_t lines = std::max<std::size_t>(SoundList.size(), 1);
    std::vector<std::int32_t> usage(lines, 0);
    std::vector<std::int32_t> sound(static_cast<std::size_t>(parts * groups * positions), -1);
    const auto at = [&](int p, int g, int t) -> std::int32_t& {
        return sound[static_cast<std::size_t>(p * groups * positions + g * positions + t)];
    };
    for (int p = 0; p < parts; ++p) {
        // Tracks in this range of parts count double, so a sound on two of them weighs as much as
        // one on four tracks elsewhere.
        const int weight = p >= MainParts[1] && p <= MainParts[4] ? 2 : 1;
        for (int g = 0; g < groups; ++g)
            for (int t = 2; t < positions; ++t) {
                const int slot = g * TracksPerChord + t;
                if (!StyleHeaders.Contains(p, slot) || TrackIsEmpty(StyleData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot)))
                    continue;
                at(p, g, t) = TrackSoundIndex(p, slot);
                if (at(p, g, t) >= 0 && static_cast<std::size_t>(at(p, g, t)) < lines) usage[static_cast<std::size_t>(at(p, g, t))] += weight;
            }
    }
    std::array<std::int32_t, 11> ranked;
    ranked.fill(-1);
    for (int t = 2; t < positions; ++t) {
        std::int32_t best = -1;
        std::int32_t count = 0;
        for (std::size_t i = 0; i + 1 < lines; ++i)
            if (usage[i] > count) {
                count = usage[i];
                best = static_cast<std::int32_t>(i);
            }
        if (count < 1) break;
        ranked[static_cast<std::size_t>(t)] = best;
        // Taken out of the count so that the next position gets the next most used sound; on a tie
        // the earlier list line goes first.
        usage[static_cast<std::size_t>(best)] = 0;
    }
    // From here both tables change from line numbers to keys, so list lines with equal keys count
    // as one sound.
    for (int t = 2; t < positions && ranked[static_cast<std::size_t>(t)] >= 0; ++t)
        ranked[static_cast<std::size_t>(t)] = ListKey(ranked[static_cast<std::size_t>(t)]);
    for (std::int32_t& s : sound)
        if (s >= 0) s = ListKey(s);
    const auto swap = [&](int p, int g, int a, int b) {
        SwapStyleTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g * TracksPerChord + a), static_cast<std::uint8_t>(p),
                        static_cast<std::uint8_t>(g * TracksPerChord + b));
        // The table has to follow the style, or later tests would pick the wrong tracks to swap.
        std::swap(at(p, g, a), at(p, g, b));
    };
    // With A ranked for position 2 and B for 3, a chord group holding B, A becomes A, B after one
    // swap. The displaced track takes the place the other left, so no track is lost.
    for (int s = 2; s < positions && ranked[static_cast<std::size_t>(s)] >= 0; ++s)
        for (int t = 2; t < positions; ++t)
            for (int g = 0; g < groups; ++g)
                for (int p = 0; p < parts; ++p)
                    if (at(p, g, t) == ranked[static_cast<std::size_t>(s)] && t != s) swap(p, g, t, s);
    for (int p = 0; p < parts; ++p)
        for (int g = 0; g < groups; ++g)
            for (int s = 2; s < positions; ++s) {
                const std::int32_t S = at(p, g, s);
                // Only the low seven bits are compared, so key 261 counts as in place where key 5
                // is ranked.
                if (S < 0 || (S & 127) == (ranked[static_cast<std::size_t>(s)] & 127)) continue;
                bool earlier = false;
                // A sound that occurs for the first time in its chord group stays where it is;
                // only a repeat looks for another position.
                for (int k = 2; k < s; ++k) earlier = earlier || at(p, g, k) == S;
                if (!earlier) continue;
                for (int i = 2; i < positions; ++i) {
                    if (i == s) continue;
                    const std::int32_t here = at(p, g, i);
                    if (here != S && here != -1) continue;
                    // A position already carrying its ranked sound is left alone. The test for -1
                    // keeps an empty, unranked position usable, as both values are -1 there.
                    if (ranked[static_cast<std::size_t>(i)] != -1 && ranked[static_cast<std::size_t>(i)] == here) continue;
                    bool free = true;
                    // The move must not mix sounds at position i: parts 1 and up may hold only S
                    // or nothing there in this chord group.
                    for (int q = 1; q < parts && free; ++q) free = at(q, g, i) == S || at(q, g, i) == -1;
                    if (!free) continue;
                    swap(p, g, i, s);
                    break;
                }
            }
    if (silent == 0) Host().feedback->Beep();
    SetMousePointer(0);
    ShowStatus(-1);
}

}  // namespace qv
