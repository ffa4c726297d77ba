// Reading the WK2/3 style file: the walk over its blocks and the events of one track of a
// block. The file image is in WorkBuffer (FileSize bytes).
#include <algorithm>

#include "common/file_io.h"
#include "makers/gem/gem.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

constexpr std::int32_t kMaxEvents = 16385;
constexpr std::int32_t kHeadBytes = 206;   // the head up to the first block number

std::int32_t ImageSize() { return std::clamp<std::int32_t>(FileSize, 0, static_cast<std::int32_t>(WorkBuffer.size())); }

std::uint8_t At(std::int32_t i) { return i >= 0 && i < ImageSize() ? WorkBuffer[static_cast<std::size_t>(i)] : 0; }

std::int32_t RoundUp256(std::int32_t q) { return (q + 255) / 256 * 256; }

// The file head of a block-number byte at q: the block it announces and where it starts.
// Behind a 0xFF comes the next section's nine-byte head (section number first) and the
// number of its first block; a section without a block has 0xFF there again.
bool NextBlock(std::int32_t q, std::int32_t& section, std::int32_t& block, std::int32_t& start, bool& clean) {
    clean = false;
    std::int32_t k = At(q);
    if (q >= ImageSize()) return false;
    while (k == 0xFF) {
        ++q;
        if (q >= ImageSize()) return false;
        section = At(q);
        // A second 0xFF closes the last section: the file's clean end.
        clean = section == 0xFF;
        if (section == 0xFF || section > 3) return false;
        q += 9;
        if (q >= ImageSize()) return false;
        k = At(q);
    }
    block = k;
    start = RoundUp256(q + 1);
    return true;
}

std::int32_t ShiftOf(std::uint8_t r) {
    if (r == 0) return 0;
    if (r <= 4) return -r;
    return 12 - r;
}

}  // namespace

TimeSignature Wk2TimeSignature(std::uint8_t x) {
    TimeSignature s;
    if ((x / 12) % 2 == 0) {
        s.Numerator = static_cast<std::uint8_t>(std::max(1, x / 24));
        s.Denominator = 4;
    } else {
        s.Numerator = static_cast<std::uint8_t>(std::max(1, x / 12));
        s.Denominator = 8;
    }
    s.BeatCount = static_cast<std::uint8_t>(s.Numerator - 1);
    return s;
}

bool ScanWk2Blocks(bool intoStyle) {
    GemBlockOffset.fill(-1);
    GemBlockSize.fill(0);
    if (ImageSize() < kHeadBytes) return false;
    const std::int16_t tempo = static_cast<std::int16_t>(2 * At(200));
    if (intoStyle) DestinationTempo = tempo; else SourceTempo = tempo;
    std::int32_t section = At(196);
    if (section > 3) return false;
    std::int32_t q = 205;
    std::int32_t block = 0;
    std::int32_t start = 0;
    bool clean = false;
    // Blocks lie at rising offsets, so the walk ends; a block met twice ends it as well.
    while (NextBlock(q, section, block, start, clean)) {
        if (block > 11 || start + 16 > ImageSize()) return false;
        const std::int32_t n = 12 * section + block;
        if (GemBlockOffset[static_cast<std::size_t>(n)] >= 0) return false;
        std::int32_t r = start + 16;
        while (r + 6 <= ImageSize() && At(r) != 0x90) r += 6;
        if (r + 6 > ImageSize()) return false;
        r += 6;
        GemBlockOffset[static_cast<std::size_t>(n)] = start;
        GemBlockSize[static_cast<std::size_t>(n)] = r - start;
        q = r;
    }
    return clean;
}

std::int32_t GetWk2BlockOffset(std::uint8_t p, std::uint8_t v) {
    static constexpr std::array<std::int32_t, 4> kAdd = {0, 3, 9, 6};
    const std::int32_t a = p / 4 < 4 ? kAdd[p / 4] : 0;
    const std::int32_t n = 12 * (p % 4) + v + a;
    return n >= 0 && n < 65 ? GemBlockOffset[static_cast<std::size_t>(n)] : -1;
}

std::int32_t GetWk2PartLength(std::uint8_t p) {
    std::int32_t best = 0;
    for (std::uint8_t v = 0; v < 3; ++v) {
        const std::int32_t o = GetWk2BlockOffset(p, v);
        if (o < 0) continue;
        best = std::max(best, 8 * At(o + 8) * At(o + 10));
    }
    return best;
}

std::int32_t ReadWk2BlockEvents(std::int32_t o, std::uint8_t t, std::uint8_t p, std::uint8_t v, std::int32_t L,
                                std::int16_t& B, bool intoStyle) {
    if (o < 0 || o + 16 > ImageSize()) return -1;
    const std::int32_t bars = At(o + 10);
    const std::uint8_t x = At(o + 8);
    B = static_cast<std::int16_t>(8 * x);
    if (intoStyle) DestinationTimeSignature = Wk2TimeSignature(x); else SourceTimeSignature = Wk2TimeSignature(x);
    const std::int32_t shift = ShiftOf(At(o + 11));
    std::int32_t q = o + 16;
    std::int32_t n = 0;
    std::int32_t bar = 0;
    bool firstBarPassed = false;
    bool programFlag = false;
    bool noteFlag = false;
    std::uint8_t bankMsb = 0;
    std::uint8_t bankLsb = 0;
    std::int32_t end = 0;
    bool ended = false;
    const auto put = [&](std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::int32_t length,
                         std::int16_t high) {
        if (n >= kMaxEvents - 1) return false;
        SetEvent(GemTrackEvents, n, time, status, d1, d2, status == 0x90 ? static_cast<std::int16_t>(length / 16384) : high,
                 status == 0x90 ? static_cast<std::int16_t>(length % 16384) : 0);
        ++n;
        return true;
    };
    // The import plays drum notes as hits of one tick; the style in memory keeps the lengths
    // the file holds, so that a save writes back what was loaded.
    const bool drumHits = t == 0 && !intoStyle;
    const auto writeNote = [&](std::int32_t T, std::uint8_t key, std::uint8_t velocity, std::int32_t length) {
        if (!intoStyle && !programFlag) {
            const std::int32_t s = ImpHeaders.Contains(p, t) ? ImpHeaders(p, t).Sound : 0;
            const std::int32_t sound = s < 0 ? 0 : s;
            if (!put(T, 0xC0, static_cast<std::uint8_t>(sound % 128), static_cast<std::uint8_t>((sound / 128) & 255), 0, 0))
                return false;
            programFlag = true;
        }
        std::int32_t k = key;
        if (t != 0) k += shift;
        if (k < 0 || k > 127) return false;
        if (!put(T, 0x90, static_cast<std::uint8_t>(k), velocity, std::max(length, 0), 0)) return false;
        noteFlag = true;
        return true;
    };
    while (true) {
        if (q + 6 > ImageSize()) return -1;
        const std::uint8_t y = At(q);
        std::int32_t T = 8 * At(q + 1) + bar * B;
        if (T > 32767) return -1;
        if (y == 0xA0) {
            if (firstBarPassed) ++bar; else firstBarPassed = true;
        } else if (y == 0x90) {
            if (B > 0 && T % B != 0) ++T;
            end = T;
            ended = true;
            break;
        } else if (y == 0xD0) {
            const std::int32_t w = 2 * At(q + 3);
            if (!put(T, 0xF3, static_cast<std::uint8_t>(w / 256), static_cast<std::uint8_t>(w % 256), 0, 0)) return -1;
        } else if (y <= 16 && At(q + 3) == t) {
            const std::uint8_t d1 = At(q + 4);
            std::uint8_t d2 = At(q + 5);
            const std::uint8_t z = At(q + 2);
            const std::uint8_t h = z / 16;
            bool other = false;
            if (y == 16) {
                if (!writeNote(T, d1, d2, drumHits ? 1 : 8 * z)) return -1;
            } else if (h == 9) {
                if (d2 != 0) {
                    // The note lasts to the velocity-0 record of its key; bar lines between
                    // count (the program's own files mark bars with 0xA0 only).
                    std::int32_t length = bars * B - T;
                    std::int32_t c = bar;
                    for (std::int32_t r = q + 6; r + 6 <= ImageSize(); r += 6) {
                        const std::uint8_t ry = At(r);
                        if (ry == 0x90) break;
                        if (ry == 0x80 || ry == 0xA0) {
                            ++c;
                            continue;
                        }
                        if (ry == 0 && At(r + 2) == z && At(r + 3) == At(q + 3) && At(r + 4) == d1) {
                            length = 8 * At(r + 1) + c * B - T;
                            break;
                        }
                    }
                    if (!writeNote(T, d1, d2, drumHits ? 1 : length)) return -1;
                }
            } else if (h == 12) {
                d2 = bankMsb;
                other = true;
            } else if (h == 11) {
                if (d1 == 0) bankMsb = d2;
                else if (d1 == 32) bankLsb = d2;
                else other = true;
            } else {
                other = true;
            }
            if (other) {
                if (h == 12 && intoStyle && !noteFlag) {
                    const int column = TracksPerChord * v + t;
                    if (StyleHeaders.Contains(p, column)) {
                        StyleHeaders(p, column).Sound = 128 * d2 + d1;
                        StyleHeaders(p, column).BankSelectMsb = d2;
                    }
                } else if (!put(T, static_cast<std::uint8_t>(z & 0xF0), d1, d2, 0, h == 12 ? bankLsb : 0)) {
                    return -1;
                }
                // Only a program change gives the track its sound: a controller ahead of the
                // first note (volume, effects) leaves the sound of the file head to come before it.
                if (h == 12) programFlag = true;
            }
        }
        q += 6;
    }
    if (!ended || !noteFlag) return ended ? 0 : -1;
    // A main variation shorter than its part repeats until the part is full.
    if (p < 4 && end > 0 && end < L) {
        const std::int32_t m = n;
        for (std::int32_t k = 1; static_cast<std::int64_t>(k) * end < L; ++k) {
            for (std::int32_t i = 0; i < m; ++i) {
                if (n >= kMaxEvents - 1) return -1;
                MidiEvent e = GemTrackEvents[static_cast<std::size_t>(i)];
                e.Time += k * end;
                if (static_cast<std::size_t>(n) >= GemTrackEvents.size()) GemTrackEvents.resize(static_cast<std::size_t>(n) + 1);
                GemTrackEvents[static_cast<std::size_t>(n++)] = e;
            }
        }
        for (std::int32_t i = 0; i < n; ++i)
            if (GemTrackEvents[static_cast<std::size_t>(i)].Time >= L) {
                n = i;
                break;
            }
    }
    return n;
}

}  // namespace qv
