// Kawai track sorting: every accompaniment sound keeps one track number through the style,
// the most used sound on track 3, the next ones on tracks 5, 6 and 7.
#include <array>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "state/program_state.h"
#include "makers/kawai/kawai.h"
#include "model/content_tests.h"
#include "model/track_merge.h"

namespace qv {

namespace {

// Rearranges the style in memory so that a sound tends to stay on one track number across parts
// and chord groups. SortKawaiTracks ranks the sounds by use, hands the leaders a target track in
// the order of kSortedTracks, swaps tracks onto those targets and then tries to place what is
// left. SortTable mirrors the sound of each sortable track, and Swap changes style and mirror
// together, because the later steps compare only the mirror.
constexpr std::array<int, 4> kSortedTracks = {3, 5, 6, 7};

struct SortTable {
    int parts = 0;
    int groups = 0;
    std::vector<std::int32_t> keys;   // (part, chord group, track 0-7)
    // Each chord group takes 8 cells here, whatever TracksPerChord is: with 2 groups, part 1,
    // group 0, track 3 is cell (1 * 2 + 0) * 8 + 3 = 19.
    std::int32_t& Key(int part, int g, int t) { return keys[static_cast<std::size_t>((part * groups + g) * 8 + t)]; }
};

bool Empty(int part, int g, int t) {
    return TrackIsEmpty(StyleData, static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(g * TracksPerChord + t));
}

void Swap(SortTable& table, int part, int g, int a, int b) {
    const int base = g * TracksPerChord;
    SwapStyleTracks(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(base + a), static_cast<std::uint8_t>(part),
                    static_cast<std::uint8_t>(base + b));
    std::swap(table.Key(part, g, a), table.Key(part, g, b));
}

}  // namespace

void SortKawaiTracks(bool quiet) {
    if (!quiet && ShowMessage(2, MessageTexts[157], 1, 4) != 6) return;
    // The loops reach track 7, which with fewer tracks per chord would already belong to the next
    // chord group.
    if (TracksPerChord < 8 || ChordGroups == 0) return;
    SetMousePointer(11);
    SortTable table;
    table.parts = DestinationPartCount;
    table.groups = ChordGroups;
    table.keys.assign(static_cast<std::size_t>(table.parts * table.groups * 8), -1);
    std::vector<std::int32_t> counts(SoundList.size(), 0);

    // 1. Which sound each track plays, and how often each sound is used (mains count twice).
    for (int p = 0; p < table.parts; ++p) {
        const bool main = p >= MainParts[1] && p < PartRoleCounts[0];
        for (int g = 0; g < table.groups; ++g) {
            for (int t = 3; t < 8; ++t) {
                const int slot = g * TracksPerChord + t;
                if (t == 4 || Empty(p, g, t) || !StyleHeaders.Contains(p, slot)) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                if (h.Sound < 0 || h.BankSelectMsb < 0) continue;
                const std::int32_t index = FindKawaiSoundIndex(h.Sound + 128 * h.BankSelectMsb);
                table.Key(p, g, t) = index;
                // A sound on one track in each of two mains scores 4 and so beats one used three
                // times elsewhere.
                if (index >= 0) counts[static_cast<std::size_t>(index)] += main ? 2 : 1;
            }
        }
    }

    // 2. The target sound of tracks 3, 5, 6 and 7; the list's last entry never wins.
    std::array<std::int32_t, 8> target;
    target.fill(-1);
    for (int t : kSortedTracks) {
        std::int32_t best = -1;
        // The strict comparison lets the sound listed first win a tie.
        for (std::size_t i = 0; i + 1 < counts.size(); ++i)
            if (counts[i] > 0 && (best < 0 || counts[i] > counts[static_cast<std::size_t>(best)])) best = static_cast<std::int32_t>(i);
        if (best < 0) break;
        counts[static_cast<std::size_t>(best)] = 0;
        target[static_cast<std::size_t>(t)] = GetKawaiSoundKey(best);
    }
    // From here the table holds sound keys instead of list indexes. The -1 cells must be left out:
    // GetKawaiSoundKey masks -1 to 4095 and would return a number that looks like a real sound.
    for (std::int32_t& key : table.keys)
        if (key != -1) key = GetKawaiSoundKey(key);

    // 3. Gather each target sound onto its track.
    for (int t : kSortedTracks) {
        // Targets are filled in this same order, so no later one is set either. Going on would
        // match the -1 of empty tracks against the -1 of a missing target.
        if (target[static_cast<std::size_t>(t)] < 0) break;
        for (int k : kSortedTracks) {
            if (k == t) continue;
            for (int p = 0; p < table.parts; ++p)
                for (int g = 0; g < table.groups; ++g)
                    if (table.Key(p, g, k) == target[static_cast<std::size_t>(t)]) Swap(table, p, g, t, k);
        }
    }

    // 4. Move a remaining track where its sound already plays in the other parts.
    for (int p = 0; p < table.parts; ++p) {
        for (int g = 0; g < table.groups; ++g) {
            for (int k : kSortedTracks) {
                if (Empty(p, g, k)) continue;
                const std::int32_t key = table.Key(p, g, k);
                // Only the program number is compared. Without a target 127 is wanted, which is
                // also what a key of -1 gives, so a track of unknown sound stays where no target
                // exists.
                const std::int32_t wanted = target[static_cast<std::size_t>(k)] < 0 ? 127 : target[static_cast<std::size_t>(k)] & 127;
                if ((key & 127) == wanted) continue;
                for (int other : kSortedTracks) {
                    if (other == k) continue;
                    const std::int32_t otherKey = table.Key(p, g, other);
                    if (!(otherKey == key || Empty(p, g, other))) continue;
                    // A track that already holds its target is left alone. An empty track without
                    // a target is passed over too, as both values are -1.
                    if (otherKey == target[static_cast<std::size_t>(other)]) continue;
                    bool fits = true;
                    for (int q = 1; q < table.parts && fits; ++q)
                        fits = table.Key(q, g, other) == key || Empty(q, g, other);
                    if (!fits) continue;
                    Swap(table, p, g, k, other);
                    // The swap has put other content on track k, so key no longer describes it.
                    break;
                }
            }
        }
    }
    if (!quiet) Host().feedback->Beep();
    SetMousePointer(0);
    ShowStatus(-1);
}

}  // namespace qv
