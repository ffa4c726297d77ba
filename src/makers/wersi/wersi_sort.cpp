// Track placement of a converted Pegasus part and the Pegasus2 chord-type patterns.
#include <algorithm>
#include <array>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "convert/convert_state.h"

#include "makers/wersi/wersi.h"
#include "model/content_tests.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

// Reorders accompaniment tracks within style parts and fills chord groups that have no data. Every
// track is addressed as slot 8 * group + track in the shared style tables, and swaps go through
// SwapStyleTracks. The first function treats one part at a time and returns false on both of its
// paths. The sort instead looks across all parts: it ranks sounds by use, swaps tracks to match,
// and then derives the sustain switches from the new order. Chord filling copies tracks from a
// group that has data and moves their notes to suit the chord type.
bool MoveWersiTrackToFreeSlot(std::uint8_t part) {
    // A slot missing from the table counts 0, which keeps it apart from an existing track with a
    // single event. The fill branch swaps onto a count of exactly 1, so it never picks a missing
    // slot.
    const auto count = [&](int g, int t) { return StyleHeaders.Contains(part, 8 * g + t) ? StyleHeaders(part, 8 * g + t).EventCount : 0; };
    if (part >= FillParts[1] && InFiEndAdvOnOff != 0) {
        for (int g = 0; g < ChordGroups; ++g) {
            // Track 7 is vacated only if it has more than one event. With counts of 20 on track 3,
            // 1 on track 4 and 35 on track 7, tracks 4 and 7 change places and the break ends the
            // search for this group.
            if (count(g, 7) <= 1) continue;
            for (int k = 3; k <= 6; ++k) {
                if (count(g, k) == 1) {
                    SwapStyleTracks(part, static_cast<std::uint8_t>(8 * g + k), part, static_cast<std::uint8_t>(8 * g + 7));
                    break;
                }
            }
        }
        return false;
    }
    for (int g = 0; g < ChordGroups; ++g) {
        int best = -1;
        int bestTrack = 0;
        int used = 0;
        for (int k = 3; k <= 7; ++k) {
            if (count(g, k) <= 1) continue;
            ++used;
            const TrackHeader& h = StyleHeaders(part, 8 * g + k);
            // Works on a local copy because MapWersiSoundToGm changes its argument for sounds 256
            // to 383. With both header fields at -1 the sum is -129, which maps to 127 and is then
            // kept out by the limit of 115.
            std::int32_t sound = h.Sound + h.BankSelectMsb * 128;
            if (sound == -1) continue;
            std::int16_t shift = 0;
            const int m = MapWersiSoundToGm(sound, shift) & 127;
            // The highest program below 115 wins, but 55 and 61 outrank the rest by storing 120.
            // Programs 24, 61 and 80 on tracks 3, 4 and 5 therefore choose track 4, since 80 no
            // longer exceeds 120.
            if ((m > best && m < 115) || m == 55 || m == 61) {
                best = (m == 55 || m == 61) ? 120 : m;
                bestTrack = k;
            }
        }
        // A group with a single used track keeps its layout.
        if (bestTrack > 0 && used > 1 && SolAdv != 0 && SourceModel != 32 && SourceModel != 28)
            SwapStyleTracks(part, static_cast<std::uint8_t>(8 * g + bestTrack), part, static_cast<std::uint8_t>(8 * g + 7));
    }
    return false;
}

namespace {

// GM program of a sound key: the program column of the list line (Open Art System), or the
// Pegasus sound's GM counterpart.
std::int32_t GmProgramOfKey(std::int32_t key, std::uint8_t model) {
    // For the Open Art System the key is a position in SoundList, so it is bounds-checked before
    // the line is read; for the other models it is a bank * 128 + program number.
    if (key < 0) return -1;
    if (model == kOasModel) {
        if (static_cast<std::size_t>(key) >= SoundList.size()) return -1;
        return WersiListColumn(SoundList[static_cast<std::size_t>(key)], 1);
    }
    std::int16_t shift = 0;
    std::int32_t sound = key;
    return MapWersiSoundToGm(sound, shift) & 127;
}

bool SustainedProgram(std::int32_t gm) {
    return (gm >= 16 && gm <= 23) || gm == 44 || (gm >= 48 && gm <= 54) || gm == 62 || gm == 63 || gm == 88 ||
           gm == 89 || (gm >= 91 && gm <= 97) || (gm >= 100 && gm <= 103);
}

}  // namespace

void SortWersiTracks(std::int16_t silent, std::uint8_t model) {
    // Also runs when the user declines, so the pointer and the status line are reset on that path
    // too. A nonzero silent suppresses both the question and the beep.
    const auto finish = [silent] {
        if (silent == 0) Host().feedback->Beep();
        SetMousePointer(0);
        ShowStatus(-1);
    };
    if (!IsWersiModel(model)) return;
    if (silent == 0 && ShowMessage(32, MessageTexts[157], 1, 4) != 6) return finish();
    SetMousePointer(11);
    const int parts = DestinationPartCount;
    const int groups = ChordGroups;
    // On the models other than Open Art System, track 7 takes no part in the ranking or the swaps.
    const int last = model == kOasModel ? 7 : 6;
    // Flattens part, group and track: with two groups, part 1, group 1, track 3 is 16 + 8 + 3 =
    // 27.
    const auto index = [&](int p, int g, int t) { return static_cast<std::size_t>(p * groups * 8 + g * 8 + t); };
    std::vector<std::int32_t> sounds(static_cast<std::size_t>(std::max(parts * groups * 8, 1)), -1);
    std::vector<std::int32_t> usage(SoundList.size(), 0);
    const auto isMain = [](int p) { return p >= MainParts[1] && p <= MainParts[4]; };

    // Gather: the sound key of every used accompaniment track, counted by the part's weight.
    for (int p = 0; p < parts; ++p)
        for (int g = 0; g < groups; ++g)
            for (int t = 3; t <= last; ++t) {
                const int slot = 8 * g + t;
                if (!StyleHeaders.Contains(p, slot) || TrackIsEmpty(StyleData, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(slot)))
                    continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                // Tracks without a valid sound keep -1 in sounds, which the later passes read as a
                // free place.
                if (h.Sound < 0 || h.BankSelectMsb < 0) continue;
                const std::int32_t key = (h.BankSelectMsb & 255) * 128 + (h.Sound & 127);
                sounds[index(p, g, t)] = key;
                // A main part adds 2 and other parts add 1, so a sound in two main parts (4) beats
                // one in three other parts (3). Keys beyond the list stay in sounds but cannot be
                // ranked.
                if (static_cast<std::size_t>(key) < usage.size()) usage[static_cast<std::size_t>(key)] += isMain(p) ? 2 : 1;
            }

    // Rank: the most used sounds onto the tracks from 3 upward; the lowest key wins a tie.
    std::array<std::int32_t, 11> ranked;
    ranked.fill(-1);
    for (int t = 3; t <= last; ++t) {
        std::int32_t best = -1;
        // The bound is written as k + 1 < size() so that an empty list does not wrap around. The
        // strict comparison is what lets the lowest key win a tie.
        for (std::size_t k = 0; k + 1 < usage.size(); ++k)
            if (usage[k] >= 1 && (best < 0 || usage[k] > usage[static_cast<std::size_t>(best)])) best = static_cast<std::int32_t>(k);
        if (best < 0) break;
        ranked[static_cast<std::size_t>(t)] = best;
        // Clearing the count lets the next round find the runner-up. Since the loop stops when
        // nothing is left, the ranked entries have no gaps, and the later loops can end at the
        // first -1.
        usage[static_cast<std::size_t>(best)] = 0;
    }
    const auto swap = [&](int p, int g, int a, int b) {
        if (a == b) return;
        SwapStyleTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(8 * g + a), static_cast<std::uint8_t>(p),
                        static_cast<std::uint8_t>(8 * g + b));
        // The local table has to follow each swap of the style data, because the passes below
        // decide from sounds and do not read the headers again.
        std::swap(sounds[index(p, g, a)], sounds[index(p, g, b)]);
    };

    // Gather equal sounds on their ranked track.
    for (int s = 3; s <= last && ranked[static_cast<std::size_t>(s)] != -1; ++s)
        for (int t = 3; t <= last; ++t)
            for (int g = 0; g < groups; ++g)
                for (int p = 0; p < parts; ++p)
                    if (sounds[index(p, g, t)] == ranked[static_cast<std::size_t>(s)]) swap(p, g, t, s);

    // From here on sounds compare by their GM programs.
    for (int t = 3; t <= last && ranked[static_cast<std::size_t>(t)] != -1; ++t)
        ranked[static_cast<std::size_t>(t)] = GmProgramOfKey(ranked[static_cast<std::size_t>(t)], model);
    // Has to wait until the exact keys have been gathered. Afterwards different keys can be equal:
    // on a Pegasus model 5 and 261 give the same program, because 261 is first reduced by 256.
    for (std::int32_t& v : sounds)
        if (v != -1) v = GmProgramOfKey(v, model);

    // A sound a part holds twice moves to a track the other parts keep free for it.
    for (int p = 0; p < parts; ++p)
        for (int g = 0; g < groups; ++g)
            for (int s = 3; s <= last; ++s) {
                const std::int32_t sound = sounds[index(p, g, s)];
                // A track without a ranked sound is compared with 127, so program 127 counts as
                // already in place there.
                const std::int32_t rankedLow = ranked[static_cast<std::size_t>(s)] == -1 ? 127 : ranked[static_cast<std::size_t>(s)] & 127;
                if (sound == -1 || (sound & 127) == rankedLow) continue;
                bool earlier = false;
                // Looks at lower tracks only, so the first holder of a sound stays and the later
                // duplicate is the one considered for moving.
                for (int k = 3; k < s; ++k) earlier = earlier || sounds[index(p, g, k)] == sound;
                if (!earlier) continue;
                for (int i = 3; i <= last; ++i) {
                    if (i == s) continue;
                    const std::int32_t at = sounds[index(p, g, i)];
                    // A target must be empty or already hold the same sound; the next test spares
                    // a track that holds its own ranked sound.
                    if (at != sound && at != -1) continue;
                    if (ranked[static_cast<std::size_t>(i)] != -1 && at == ranked[static_cast<std::size_t>(i)]) continue;
                    bool free = true;
                    for (int q = 1; q < parts && free; ++q) free = sounds[index(q, g, i)] == sound || sounds[index(q, g, i)] == -1;
                    if (!free) continue;
                    swap(p, g, s, i);
                    break;
                }
            }

    // Track switch bits: a track is sustained when any of its parts plays a sustained sound.
    if (ComposerParaTable.Slots() >= 1 && ComposerParaTable.Offsets() >= kWersiParaRows) {
        // Covers tracks 0 to 7, including those the sort leaves alone, and reads the headers again
        // because the swaps have changed them.
        for (std::uint8_t t = 0; t < 8; ++t) {
            bool sustained = false;
            for (int p = 0; p < parts && !sustained; ++p)
                for (int g = 0; g < groups && !sustained; ++g) {
                    if (!StyleHeaders.Contains(p, 8 * g + t)) continue;
                    const TrackHeader& h = StyleHeaders(p, 8 * g + t);
                    if (h.BankSelectMsb < 0) continue;
                    const std::int32_t key = (h.BankSelectMsb & 255) * 128 + (h.Sound & 127);
                    sustained = SustainedProgram(GmProgramOfKey(key, model));
                }
            const std::uint8_t s = GetWersiTrackSlot(t, model);
            if (model == kPegasusModel) {
                std::uint8_t& b = ComposerParaTable.At(0, 212 + s);
                // Changes one bit and keeps the others: 0x05 becomes 0x45 when sustained and
                // returns to 0x05 when not.
                b = static_cast<std::uint8_t>(sustained ? (b | 0x40) : (b & ~0x40));
            } else if (model == kPegasus2Model) {
                ComposerParaTable.At(0, 32 + s) = sustained ? 1 : 0;
            } else if (s <= 4) {
                // Slots 0 to 4 use offsets 72 to 88 here and 92 to 108 on the next line. A slot 5
                // would give 92 and run into the second block, hence the limit.
                ComposerParaTable.At(0, 72 + 4 * s) = sustained ? 2 : 0;
                ComposerParaTable.At(0, 92 + 4 * s) = 0;
            }
        }
    }
    finish();
}

std::uint8_t AdaptNoteToChordType(std::uint8_t note, std::uint8_t chordType) {
    // Rows are chord types and columns are the note within the octave, in semitones. For type 1,
    // note 65 is in column 5 and becomes 70; for type 3, note 64 is in column 4 and becomes 63.
    static constexpr int kMove[6][12] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0, -1},
        {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, -1, 4, 0, -1, 0, 0, 0, 0},
        {0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, -1, 5, 0, -1, 0, 1, 0, -1},
    };
    if (chordType < 1 || chordType > 5) return note;
    int n = note + kMove[chordType][note % 12];
    // The highest notes would leave the note range: they move an octave lower.
    if (n > 127) n -= 12;
    return static_cast<std::uint8_t>(std::clamp(n, 0, 127));
}

void FillWersiChordPatterns() {
    for (int p = 0; p < 8; ++p) {
        if (!ChordGroupHasData(StyleData, 0, static_cast<std::uint8_t>(p))) continue;
        // The ascending order matters: when type 5 is reached, group 4 may already hold the copy
        // made one round earlier and then serves as its source. A note 64 lowered to 63 there
        // stays 63, because column 3 of row 5 is 0.
        for (int t = 1; t <= 5; ++t) {
            int source = 0;
            if (t == 3 && ChordGroupHasData(StyleData, 4, static_cast<std::uint8_t>(p))) source = 4;
            if (t == 5) {
                if (ChordGroupHasData(StyleData, 4, static_cast<std::uint8_t>(p))) source = 4;
                else if (ChordGroupHasData(StyleData, 1, static_cast<std::uint8_t>(p))) source = 1;
            }
            // A group with data of its own is never overwritten.
            if (ChordGroupHasData(StyleData, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(p))) continue;
            for (int k = 0; k < 8; ++k) {
                // Taken by value, so the sound test after the copy still uses the source header as
                // it was before CopyStyleTrack ran.
                const TrackHeader h = StyleHeaders(p, 8 * source + k);
                if (h.BankSelectMsb > 127 || h.EventCount <= 1) continue;
                if (!CopyStyleTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(k),
                                    static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(k)))
                    continue;
                const std::int32_t sound = std::max<std::int32_t>(h.BankSelectMsb, 0) * 128 + (h.Sound & 127);
                // Tracks with sound 254, or from bank 4 upward (4 * 128 = 512, where the kits
                // begin), are copied but keep their notes.
                if (sound >= 512 || sound == 254) continue;
                const TrackHeader& copy = StyleHeaders(p, 8 * t + k);
                for (std::int32_t i = 0; i < copy.EventCount; ++i) {
                    MidiEvent& e = StyleEvents[static_cast<std::size_t>(copy.FirstEvent + i)];
                    // Limited to note-on status bytes, because Data1 means something else in other
                    // events, such as the controller number in a control change.
                    if (e.Status >= 0x90 && e.Status <= 0x9F) e.Data1 = AdaptNoteToChordType(e.Data1, static_cast<std::uint8_t>(t));
                }
            }
        }
    }
}

}  // namespace qv
