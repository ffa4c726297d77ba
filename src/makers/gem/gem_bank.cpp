// Reading a WK4, WK6/8 or Genesys bank: the block directory of HEADER.HDR and the events of
// one track of a part block of BANK.BNK (in WorkBuffer, FileSize bytes).
#include <algorithm>

#include "common/file_io.h"
#include "makers/gem/gem.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

constexpr std::int32_t kMaxEvents = 16385;

std::int32_t ImageSize() { return std::clamp<std::int32_t>(FileSize, 0, static_cast<std::int32_t>(WorkBuffer.size())); }

std::uint8_t At(std::int32_t i) { return i >= 0 && i < ImageSize() ? WorkBuffer[static_cast<std::size_t>(i)] : 0; }

int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::int32_t BarOf(std::uint8_t x) { return (x / 16 + 1) * (x % 16 == 8 ? 96 : 192); }

std::int32_t ShiftOf(std::uint8_t r) {
    if (r == 0) return 0;
    if (r <= 4) return -r;
    return 12 - r;
}

std::uint8_t FoldKey(std::int32_t key) {
    while (key < 0) key += 12;
    while (key > 127) key -= 12;
    return static_cast<std::uint8_t>(key);
}

}  // namespace

bool ReadGemBankHeader(std::span<const std::uint8_t> header, std::int32_t bankSize) {
    GemBlockOffset.fill(-1);
    GemBlockSize.fill(0);
    const std::int32_t size = static_cast<std::int32_t>(header.size());
    std::int32_t o = 0;
    for (std::int32_t e = 30; e + 20 <= size && e < size - 5; e += 40) {
        int b = 0;
        for (int i = 8; i <= 10; ++i) {
            const int d = HexDigit(header[static_cast<std::size_t>(e + i)]);
            if (d < 0) return false;
            b = b * 16 + d;
        }
        const std::int32_t blockSize = 256 * header[static_cast<std::size_t>(e + 18)] + header[static_cast<std::size_t>(e + 19)];
        if (b > 64 || blockSize > 32767) return false;
        // A block named twice, or one that reaches past the bank, makes the directory unusable.
        if (GemBlockOffset[static_cast<std::size_t>(b)] >= 0 || o + blockSize > bankSize) return false;
        GemBlockSize[static_cast<std::size_t>(b)] = blockSize;
        GemBlockOffset[static_cast<std::size_t>(b)] = o;
        o += blockSize;
    }
    return true;
}

std::int32_t GetWkBlockOffset(std::uint8_t p, std::uint8_t v) {
    static constexpr std::array<std::int32_t, 4> kAdd = {0, 6, 3, 9};
    const std::int32_t a = p / 4 < 4 ? kAdd[p / 4] : 0;
    const std::int32_t n = 5 + 12 * (p % 4) + v + a;
    return n >= 0 && n < 65 ? GemBlockOffset[static_cast<std::size_t>(n)] : -1;
}

std::int32_t GetWkPartLength(std::uint8_t p) {
    std::int32_t best = 0;
    for (std::uint8_t v = 0; v < 3; ++v) {
        const std::int32_t o = GetWkBlockOffset(p, v);
        if (o < 0) continue;
        best = std::max(best, At(o + 16) * BarOf(At(o + 21)));
    }
    return best;
}

std::int32_t ReadWkBlockEvents(std::int32_t o, std::uint8_t t, std::uint8_t p, std::uint8_t v, std::int32_t L,
                               std::int16_t& B, bool intoStyle) {
    if (o < 0 || o + 20 > ImageSize()) return -1;
    const std::int32_t shift = ShiftOf(At(o + 17));
    B = static_cast<std::int16_t>(BarOf(At(o + 21)));
    std::int32_t q = o + 20;
    std::int32_t n = 0;
    bool programFlag = false;
    bool noteFlag = false;
    std::int32_t T = 0;
    std::int32_t E = 0;
    const auto put = [&](std::int32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, std::int16_t high,
                         std::int16_t low) {
        if (n >= kMaxEvents - 1) return false;
        SetEvent(GemTrackEvents, n++, time, status, d1, d2, high, low);
        return true;
    };
    const auto writeNote = [&](std::uint8_t key, std::uint8_t velocity, std::int32_t length) {
        if (!programFlag && !intoStyle) {
            const std::int32_t s = 1094 + 86 * t;
            const std::int32_t sound = std::max(0, 128 * (At(s + 1) - 1) + (At(s) - 1));
            if (!put(T, 0xC0, static_cast<std::uint8_t>(sound % 128), static_cast<std::uint8_t>((sound / 128) & 255), 0, 0))
                return false;
            programFlag = true;
        }
        noteFlag = true;
        if (t != 0) key = FoldKey(key + shift);
        return put(T, 0x90, key, velocity, static_cast<std::int16_t>(length / 16384), static_cast<std::int16_t>(length % 16384));
    };
    const std::int32_t blockEnd = ImageSize();
    while (T <= L) {
        if (q + 6 > blockEnd) return -1;
        const std::uint8_t y = At(q);
        T = 256 * At(q + 2) + At(q + 3) - 1;
        if (y == 0x28) {
            if (B > 0 && T % B != 0) ++T;
            E = T;
            break;
        }
        if ((y & 1) != 0) {
            // The import plays drum notes as hits of one tick; the style in memory keeps their
            // lengths, and the velocities, as the file holds them.
            if (y / 2 == t + 8 && !writeNote(At(q + 1) & 0x7F, At(q + 4), t == 0 && !intoStyle ? 1 : 4 * At(q + 5)))
                return -1;
        } else if (y != 0x24 && (At(q + 5) & 7) == t) {
            if (y == 4) {
                if (q + 12 > blockEnd) return -1;
                const std::int32_t length = 256 * At(q + 8) + At(q + 9);
                const std::uint8_t velocity = intoStyle ? At(q + 4) : std::max<std::uint8_t>(At(q + 4), 12);
                if (!writeNote(At(q + 1) & 0x7F, velocity, length > 32767 ? length - 65536 : length))
                    return -1;
            } else if (y == 16) {
                const std::int32_t sound = 128 * At(q + 4) + At(q + 1);
                programFlag = true;
                const int column = TracksPerChord * v + t;
                if (intoStyle && !noteFlag) {
                    if (StyleHeaders.Contains(p, column)) {
                        StyleHeaders(p, column).Sound = sound;
                        StyleHeaders(p, column).BankSelectMsb = static_cast<std::int16_t>(sound / 128);
                    }
                } else if (!put(T, 0xC0, static_cast<std::uint8_t>(sound % 128), static_cast<std::uint8_t>(sound / 128), 0, 0)) {
                    return -1;
                }
            } else if (y == 72) {
                if (q + 12 > blockEnd) return -1;
                programFlag = true;
                const int column = TracksPerChord * v + t;
                // As the short record: before the first note it names the track's sound, which
                // the save turned into this program change.
                if (intoStyle && !noteFlag) {
                    if (StyleHeaders.Contains(p, column)) {
                        StyleHeaders(p, column).Sound = 128 * At(q + 10) + At(q + 9);
                        StyleHeaders(p, column).BankSelectMsb = At(q + 10);
                    }
                } else if (!put(T, 0xC0, At(q + 9), At(q + 10), At(q + 4), 0)) {
                    return -1;
                }
            } else if (y == 12 || y == 24 || y == 20 || y == 8) {
                const std::uint8_t status = y == 12 ? 0xB0 : y == 24 ? 0xE0 : y == 20 ? 0xD0 : 0xA0;
                if (!put(T, status, At(q + 1), At(q + 4), 2, 0)) return -1;
            }
        }
        q += (y == 4 || y == 72) ? 12 : 6;
    }
    if (T < 0 || T > 32767) return -1;
    if (!noteFlag) return 0;
    if (p < 4 && E > 0 && E < L) {
        const std::int32_t m = n;
        for (std::int32_t k = 1; static_cast<std::int64_t>(k) * E < L; ++k)
            for (std::int32_t i = 0; i < m; ++i) {
                if (n >= kMaxEvents - 1) return -1;
                MidiEvent e = GemTrackEvents[static_cast<std::size_t>(i)];
                e.Time += k * E;
                if (static_cast<std::size_t>(n) >= GemTrackEvents.size()) GemTrackEvents.resize(static_cast<std::size_t>(n) + 1);
                GemTrackEvents[static_cast<std::size_t>(n++)] = e;
            }
        T = L + 1;   // the copies reach past the part: cut there
    }
    if (T > L)
        for (std::int32_t i = 0; i < n; ++i)
            if (GemTrackEvents[static_cast<std::size_t>(i)].Time >= L) {
                n = i;
                break;
            }
    return n;
}

}  // namespace qv
