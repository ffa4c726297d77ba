// A user sound of the KN3000 and KN5000 (the 470-byte record) brought down to the KN2000
// record (144 bytes): a fourth layer moved into a free slot, one block of each block group
// chosen, values recoded where the two models count differently, the layer sounds renumbered.
#include <algorithm>
#include <array>

#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_sound_record.h"
#include "makers/technics/technics.h"

namespace qv {

namespace {

// B limits to 0-255; Wrap keeps the low eight bits and so preserves negative results as two's
// complement bytes.
std::uint8_t B(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }
std::uint8_t Wrap(std::int64_t v) { return static_cast<std::uint8_t>(v & 255); }
bool Bit(int v, int n) { return ((v >> n) & 1) != 0; }
// Reads a byte as signed and drops the sign: 250 gives 6. 128 itself counts as positive.
int Magnitude(int x) { return x <= 128 ? x : 256 - x; }

// Falling thresholds whose index is the result. SetGroup22 takes the first entry below its value,
// so the order must be kept, and an index that repeats the previous threshold is not produced.
constexpr std::array<std::uint8_t, 31> kT0 = {67, 60, 54, 48, 42, 39, 38, 36, 34, 32, 30, 30, 30, 29, 29, 29,
                                              28, 28, 26, 24, 22, 20, 18, 17, 16, 15, 14, 13, 12, 11, 10};

// The steps join without falling back: 9 gives 10, 10 gives 14, 26 gives 30, and 27 to 30 stay at
// 30 until 31 maps to itself.
std::uint8_t MapA(int v) {
    if (v == 0) return 0;
    if (v <= 2) return 3;
    if (v <= 9) return B(v + 1);
    if (v <= 26) return B(v + 4);
    if (v <= 30) return 30;
    return B(v);
}

// Stretches the low end and flattens two stretches: 5 gives 10, 12 gives 55, 13 gives 57, 34 to 42
// all give 78, and 91 to 127 give 127.
std::uint8_t MapB(int v) {
    if (v <= 4) return B(v);
    if (v <= 7) return B((v - 4) * 10);
    if (v == 8) return 38;
    if (v <= 12) return B(RoundHalfEven(44 + (v - 9) * 3.8));
    if (v <= 34) return B(v + 44);
    if (v <= 41) return 78;
    if (v <= 91) return B(v + 36);
    if (v <= 127) return 127;
    return B(v);
}

// The divisor shrinks as the value grows: 46 gives 14, 49 gives 49 / 1.9, so 26, and 55 gives 55 /
// 1.15, so 48. 58 belongs to no range and stays 58.
std::uint8_t MapC(int v) {
    if (v <= 13) return B(RoundHalfEven(v / 3.0));
    if (v <= 46) return B(RoundHalfEven(v / 3.3));
    if (v <= 49) return B(RoundHalfEven(v / (2.9 - (v - 47) * 0.5)));
    if (v <= 55) return B(RoundHalfEven(v / (1.7 - (v - 50) * 0.11)));
    if (v <= 57) return B(RoundHalfEven(v / 1.04));
    if (v >= 59 && v <= 84) return B(RoundHalfEven(v / 0.95));
    return B(v);
}

std::uint8_t MapD(int x) {
    int m = Magnitude(x);
    if (m >= 21 && m <= 50) m = RoundHalfEven((1 - (m - 21) * 0.014) * m);
    m = std::min(m, 30);
    return x <= 128 ? B(m) : Wrap(256 - m);
}

std::uint8_t MapE(int v) { return v < 27 ? B(RoundHalfEven(v * 0.67)) : Wrap(v - 50); }

bool AnyOf567(int v) { return (v & 0xE0) != 0; }

// The group D[22]-D[24] from layer k (s: the layer's first byte in the source record).
void SetGroup22(const std::uint8_t* S, const std::uint8_t* s, int k, std::uint8_t* D) {
    // S[191] is byte 8 of the second layer. The caller passes the first layer whose byte 8 is
    // nonzero, so v is 0 for layer 0 alone, 1 for layer 1 alone and 2 for both.
    const int v = k == 0 && S[191] != 0 ? 2 : k;
    D[22] = B(16 * v + 64 + (s[18] > 20 || s[17] > 3 ? 64 : 0));
    // Scales one magnitude by the other with 50 as unity: 25 and 40 give 20. The sign is worked
    // out separately below; with both bytes positive and s[10] zero, the result turns to 236
    // (-20).
    int m = Wrap(RoundHalfEven(Magnitude(s[7]) / 50.0 * Magnitude(s[8])));
    const bool t = s[10] != 0 ? Bit(s[10], 7) != Bit(s[8], 7) : s[8] <= 128;
    if (t != Bit(s[7], 7)) m = (256 - m) & 255;
    D[23] = MapD(m);
    const int n = s[9];
    int q = 30;
    // The bands cover 55 to 99; other values search the table. 40 passes 42 and stops at 39,
    // giving 5, and 100 or more stops at once with 0. Where nothing is lower, q remains 30.
    if (n >= 85 && n <= 99) q = 0;
    else if (n >= 75 && n <= 84) q = 1;
    else if (n >= 69 && n <= 74) q = 2;
    else if (n >= 55 && n <= 68) q = 3;
    else
        for (int i = 0; i < 30; ++i)
            if (kT0[static_cast<std::size_t>(i)] < n) {
                q = i;
                break;
            }
    D[24] = static_cast<std::uint8_t>(q);
}

}  // namespace

// at is the index of the layer's program byte in the destination, which puts the level at at + 4.
// The renumbered pair goes back through the references and is returned with the bank in the high
// byte, the reverse of MapKn1000LayerWave.
std::int32_t MapKn3000LayerSoundToKn2000(std::uint8_t& program, std::uint8_t& bank, std::vector<std::uint8_t>& destination,
                                         std::size_t at) {
    bank = static_cast<std::uint8_t>(bank & ~0x10);
    const int p = program;
    const int b = bank;
    if (p != 61 && at + 4 < destination.size()) {
        bool first = false;
        bool second = false;
        std::uint8_t& level = destination[at + 4];
        // Rescales the level already stored there, truncating: 90 at 75 percent gives 67. The
        // percentage is requested with the source pair, before renumbering.
        level = static_cast<std::uint8_t>(std::clamp(level * GetKnSoundLevelPercent(program, bank, first, second) / 100, 0, 127));
    }
    int np = p;
    int nb = b;
    if (b < 128) {
        // Cases test the original p and b, so replacements don't chain: 60 becomes 61 and 61
        // becomes 60. Where a bank condition fails, the pair stays as it is, so 20 changes in bank
        // 1 alone.
        switch (p) {
        case 4: np = 5, nb = 1; break;
        case 12: np = 9, nb = 1; break;
        case 20: if (b == 1) np = 21, nb = 0; break;
        case 25: if (b == 1) np = 24, nb = 0; break;
        case 26: if (b == 2) np = 28, nb = 1; break;
        case 27: if (b == 3) np = 32, nb = 0; break;
        case 29: if (b == 2) nb = 1; break;
        case 31: if (b == 2) nb = 0; break;
        case 35: np = 38, nb = 1; break;
        case 40: if (b == 4 || b == 5) nb = 2; break;
        case 41: if (b == 4 || b == 5) nb = b - 2; break;
        case 44: np = 45, nb = 2; break;
        case 47:
            if (b == 2 || b == 4) np = 44, nb = 3;
            else if (b == 3) np = 44, nb = 0;
            break;
        case 48: case 50: case 56: case 94: case 100: nb = 0; break;
        case 49: np = 53; break;
        case 60: np = 61, nb = 2; break;
        case 61: np = 60, nb = 0; break;
        case 68: if (b == 2) nb = 0; break;
        case 69: if (b == 1) np = 68, nb = 1; break;
        case 91:
            if (b == 1) np = 90, nb = 0;
            else if (b == 2) np = 74, nb = 1;
            break;
        default: break;
        }
    } else {
        switch (p) {
        case 5: np = b == 129 ? 8 : 7, nb = 128; break;
        case 7: case 39: case 44: case 58: case 63: case 91: nb = 128; break;
        case 18: np = 74; break;
        case 19: np = 12; break;
        case 22: np = 107, nb = 128; break;
        case 24: case 25: np = 26; break;
        case 31:
            if (b == 128) np = 26;
            else np = 17;
            break;
        case 32: if (b == 129) np = 34, nb = 128; break;
        case 34: np = 35, nb = b - 1; break;
        case 40: if (b == 129) np = 39, nb = 128; break;
        case 54: np = 55, nb = 128; break;
        case 55: np = 54; break;
        case 56: np = 57, nb = 128; break;
        case 57: np = 56; break;
        case 73: np = 74; break;
        case 77: np = 80; break;
        case 83: np = 95; break;
        default: break;
        }
    }
    program = static_cast<std::uint8_t>(np);
    bank = static_cast<std::uint8_t>(nb);
    return (nb & 239) * 256 + np;
}

// Works on the source as scratch space: the fourth layer is moved, and recoded values, programs
// and banks are written back. Converting the same bytes twice would recode them twice, so keep a
// copy if the original matters.
bool ConvertKn3000SoundToKn2000(std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d) {
    if (s + 470 > source.size() || d + 144 > destination.size()) return false;
    std::uint8_t* S = &source[s];
    std::uint8_t* D = &destination[d];
    std::copy_n(S, 16, D);

    // A fourth layer takes the last free one of the three slots; with all three in use it is lost.
    if (Bit(S[17], 6)) {
        // S[17] holds two bits per layer, the lower being the on flag. The search runs down from
        // slot 2; the 81-byte layer and its 11-byte companion move together, and the flag set
        // afterwards makes the layer loop treat the slot as on.
        for (int i = 2; i >= 0; --i) {
            if (Bit(S[17], 2 * i)) continue;
            std::copy_n(S + 345, 81, S + 102 + 81 * i);
            std::copy_n(S + 459, 11, S + 426 + 11 * i);
            S[17] = static_cast<std::uint8_t>(S[17] | (1 << (2 * i)));
            for (int j = 0; j < 2; ++j) {
                const int x = S[23 + 3 * j];
                S[23 + 3 * j] = B((x ^ (3 << (2 * i))) + x / 64);
            }
            break;
        }
    }
    const auto layer = [S](int k) { return S + 102 + 81 * k; };

    bool firstFound = false;
    bool secondFound = false;
    int a = 0;
    int b = 0;
    // Bit 5 alone is enough to count as found, yet the division keeps bits 6-7, so 0x20 selects
    // block 0.
    for (int k = 0; k < 3 && !firstFound; ++k)
        if (AnyOf567(layer(k)[6])) firstFound = true, a = layer(k)[6] / 64;
    for (int k = 0; k < 3 && !secondFound; ++k)
        if (AnyOf567(layer(k)[38])) secondFound = true, b = 4 + layer(k)[38] / 64;
    // Blocks are four bytes long from S[43]. The first kind uses blocks 0-3 and takes precedence,
    // the second 4-7: a byte 38 of 0x80 gives 4 + 2 = 6, so G is 67.
    const int g = firstFound ? a : secondFound ? b : 0;
    const int G = 43 + 4 * g;
    int h = -1;
    // Takes the first of two three-byte entries whose type is 5-8 and which names one of the first
    // three layers. Type 7 gives block 3, so E is 55; with no match, block 1 serves.
    for (int c = 0; c < 2 && h < 0; ++c)
        if (S[24 + 3 * c] >= 5 && S[24 + 3 * c] <= 8 && (S[23 + 3 * c] & 63) != 0) h = c;
    const int e = h >= 0 ? S[24 + 3 * h] - 4 : 1;
    const int E = 43 + 4 * e;

    D[16] = B((Bit(S[16], 5) ? 128 : 0) + (S[24] >= 5 && S[24] <= 8 ? 64 : 0) + (Bit(S[16], 4) ? 4 : 0));
    // Maps 7 and below to 0 and 10 and above to 3. S[41] = 9 and S[42] = 0x8A give 2, 1 and 3,
    // packed as 128 + 16 + 12 = 156.
    const auto field = [](int v) { return std::clamp(v - 7, 0, 3); };
    D[17] = B(64 * field(S[41]) + 16 * field(S[42] / 16) + 4 * field(S[42] & 15));
    D[18] = secondFound ? static_cast<std::uint8_t>(S[43 + 4 * b] / 4) : 0;
    if (firstFound || !secondFound) {
        S[G] = MapA(S[G]);
        D[19] = S[G];
    } else {
        D[19] = 0;
    }
    D[20] = B(RoundHalfEven(S[G + 1] * 0.59));
    D[21] = S[G + 3] & 31;
    if (h >= 0) {
        const int x = S[23 + 3 * h] & 63;
        const int f = (x & 21) == 1 || (x & 21) == 4 ? x / 4 : Bit(x, 5) ? 2 : 0;
        D[25] = B(16 * f + S[E + 3] / 64);
    } else {
        D[25] = 0;
    }
    D[26] = B(std::min(S[E] * 3, 100));
    // G and E can name the same block, so D[20] has to be computed from S[G + 1] before this
    // recoding overwrites it.
    S[E + 1] = MapB(S[E + 1]);
    D[27] = S[E + 1];
    D[28] = 0, D[29] = 0;
    D[30] = S[92] / 4;
    std::copy_n(S + 93, 9, D + 31);
    if ((S[93] & 15) >= 10) {
        // Replaces two of the bytes just copied, so it must follow the copy: 5 gives 40, and 13
        // would give 104 and is held at 99.
        D[32] = B(std::min(S[94] * 8, 99));
        D[33] = B(std::min(S[95] * 8, 99));
    }

    bool groupSet = false;
    for (int k = 0; k < 3; ++k) {
        std::uint8_t* l = S + 102 + 81 * k;
        std::uint8_t* t = D + 40 + 34 * k;
        t[0] = B((Bit(S[17], 2 * k) ? 128 : 0) + (AnyOf567(l[6]) || AnyOf567(l[38]) ? 64 : 0));
        // Must come before the call below, which scales this very byte through the destination
        // vector.
        t[5] = l[23];
        const std::int32_t sound = MapKn3000LayerSoundToKn2000(l[2], l[3], destination, d + 40 + 34 * k + 1);
        t[1] = Wrap(sound);
        t[2] = Wrap(sound >> 8);
        t[3] = l[4], t[4] = l[5];
        t[6] = l[24];
        // The top three bits count from -3 to 4: 0x60 gives 0, and 0 gives 253 (-3).
        t[7] = Wrap(l[25] / 32 - 3);
        t[8] = l[29], t[9] = l[27], t[10] = l[28];
        t[11] = l[39] / 2, t[13] = l[41] / 2, t[15] = l[43] / 2, t[17] = l[45] / 2;
        t[12] = l[46];
        t[14] = MapE(l[42]);
        t[16] = MapE(l[44]);
        t[18] = l[51], t[19] = l[49], t[20] = l[50];
        t[21] = l[52], t[22] = l[49], t[23] = l[50];
        t[24] = l[53], t[25] = l[49], t[26] = l[50];
        l[77] = MapC(l[77]);
        int d27 = l[77];
        int v = l[55];
        // When either value is too small, l[64] replaces v and is added to d27: 15 with l[64] = 30
        // gives v = 30 and d27 = 45. The sum can pass 255, hence B at the store.
        if (d27 < 20 || v < 10) {
            v = l[64];
            d27 += l[64];
        }
        if (v > 127) v = 0;
        t[28] = static_cast<std::uint8_t>(v);
        t[29] = Wrap(l[54] / 32 - 3);
        const int kind = l[54] & 7;
        t[30] = kind == 0 || kind == 2 || kind == 4 ? 0 : 2;
        // These three kinds need at least 68, applied after the addition above so that it tests
        // the final value.
        if ((kind == 2 || kind == 4 || kind == 5) && d27 < 68) d27 = 68;
        t[27] = B(d27);
        t[31] = l[60], t[32] = l[58], t[33] = l[59];
        // Runs once at most, for the first suitable layer; SetGroup22 looks at layer 1 itself when
        // called for layer 0. The third layer has no part in this group.
        if (k < 2 && !groupSet && l[8] != 0) {
            SetGroup22(S, l, k, D);
            groupSet = true;
        }
    }
    // Neutral bytes for a record in which neither of the first two layers uses the group, so no
    // old destination values remain.
    if (!groupSet) D[22] = 0, D[23] = 7, D[24] = 20;
    return true;
}

}  // namespace qv
