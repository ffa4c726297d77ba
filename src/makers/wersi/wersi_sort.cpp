// Track placement of a converted Pegasus part and the Pegasus2 chord-type patterns.
#include <algorithm>

#include "makers/wersi/wersi.h"
#include "model/content_tests.h"
#include "model/track_merge.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

bool MoveWersiTrackToFreeSlot(std::uint8_t part) {
    const auto count = [&](int g, int t) { return StyleHeaders.Contains(part, 8 * g + t) ? StyleHeaders(part, 8 * g + t).EventCount : 0; };
    if (part >= FillParts[1] && InFiEndAdvOnOff != 0) {
        for (int g = 0; g < ChordGroups; ++g) {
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
            std::int32_t sound = h.Sound + h.BankSelectMsb * 128;
            if (sound == -1) continue;
            std::int16_t shift = 0;
            const int m = MapWersiSoundToGm(sound, shift) & 127;
            if ((m > best && m < 115) || m == 55 || m == 61) {
                best = (m == 55 || m == 61) ? 120 : m;
                bestTrack = k;
            }
        }
        if (bestTrack > 0 && used > 1 && SolAdv != 0 && SourceModel != 32 && SourceModel != 28)
            SwapStyleTracks(part, static_cast<std::uint8_t>(8 * g + bestTrack), part, static_cast<std::uint8_t>(8 * g + 7));
    }
    return false;
}

std::uint8_t AdaptNoteToChordType(std::uint8_t note, std::uint8_t chordType) {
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
        for (int t = 1; t <= 5; ++t) {
            int source = 0;
            if (t == 3 && ChordGroupHasData(StyleData, 4, static_cast<std::uint8_t>(p))) source = 4;
            if (t == 5) {
                if (ChordGroupHasData(StyleData, 4, static_cast<std::uint8_t>(p))) source = 4;
                else if (ChordGroupHasData(StyleData, 1, static_cast<std::uint8_t>(p))) source = 1;
            }
            if (ChordGroupHasData(StyleData, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(p))) continue;
            for (int k = 0; k < 8; ++k) {
                const TrackHeader h = StyleHeaders(p, 8 * source + k);
                if (h.BankSelectMsb > 127 || h.EventCount <= 1) continue;
                if (!CopyStyleTrack(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(k),
                                    static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(k)))
                    continue;
                const std::int32_t sound = std::max<std::int32_t>(h.BankSelectMsb, 0) * 128 + (h.Sound & 127);
                if (sound >= 512 || sound == 254) continue;
                const TrackHeader& copy = StyleHeaders(p, 8 * t + k);
                for (std::int32_t i = 0; i < copy.EventCount; ++i) {
                    MidiEvent& e = StyleEvents[static_cast<std::size_t>(copy.FirstEvent + i)];
                    if (e.Status >= 0x90 && e.Status <= 0x9F) e.Data1 = AdaptNoteToChordType(e.Data1, static_cast<std::uint8_t>(t));
                }
            }
        }
    }
}

}  // namespace qv
