// User sounds of the older models raised: KN800 (48 bytes) to KN1000 (64 bytes), KN1000 to
// the KN2000 record (144 bytes), KN1500 (289 bytes) onto the 470-byte record.
#include <algorithm>
#include <array>
#include <cmath>

#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_sound_record.h"

namespace qv {

namespace {

// B limits a result to 0-255 while Wrap keeps its low eight bits, so a negative difference becomes
// a two's complement byte: Wrap(44 - 50) is 250, where B would give 0. Signed values need Wrap.
std::uint8_t B(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }
std::uint8_t Wrap(std::int64_t v) { return static_cast<std::uint8_t>(v & 255); }
bool Bit(int v, int n) { return ((v >> n) & 1) != 0; }

// Indexed by wave modulo 60. MapKn1000LayerWave derives the bank from the value found here, so
// replacing a 127 or 112 changes the bank as well as the sound.
constexpr std::array<std::uint8_t, 60> kWaves = {127, 107, 114, 112, 99, 90, 89, 88, 76, 69, 70, 64, 65, 67, 67,
                                                 8,   42,  44,  15,  16, 17, 21, 7,  8,  26, 27, 28, 29, 23, 74,
                                                 74,  90,  26,  26,  87, 112, 54, 56, 58, 60, 59, 32, 33, 37, 38,
                                                 91,  80,  81,  85,  95, 102, 96, 97, 98, 114, 116, 116, 116, 118, 120};

}  // namespace

// Compresses a signed byte along a curve that flattens as the magnitude grows. 20 gives 19 / 1.5 -
// 0.5 = 12.17, so 12; 236 (-20) is folded to 20 first and comes back as 256 - 12.17, so 244 (-12).
// Zero skips the formula and stays 0.
std::uint8_t ScaleKn800Value(std::int32_t a) {
    const std::int32_t m = a >= 226 && a <= 255 ? 256 - a : a;
    const float y = m != 0 ? static_cast<float>(m - 1) / (0.025f * static_cast<float>(m) + 1.0f) - 0.5f : 0.0f;
    if (y >= 0 && a <= 128) return B(RoundHalfEven(y));
    return Wrap(RoundHalfEven(256.0 - std::fabs(static_cast<double>(y))));
}

// The layer's two bits in flags choose the numbering: the upper bit selects kWaves, the lower
// alone a bank of 1 with four exceptions, neither bit the plain numbering with a few replacements.
// The result holds the program in the high byte and the bank in the low one, so wave 39 without
// flags gives 38 * 256 + 1. Just the plain case writes the replacement back to wave.
std::int32_t MapKn1000LayerWave(std::uint8_t& wave, int layer, std::uint8_t flags) {
    int w = wave;
    int k = 0;
    if (Bit(flags, 2 * layer + 1)) {
        w = kWaves[wave % 60];
        k = w == 127 ? 1 : w == 112 ? 0 : 128;
    } else if (Bit(flags, 2 * layer)) {
        k = (wave == 100 || wave == 48 || wave == 50 || wave == 66) ? 0 : 1;
    } else {
        if (wave == 62 || wave == 63) wave = 60;
        else if (wave == 119) wave = 37;
        else if (wave == 39) wave = 38, k = 1;
        w = wave;
    }
    return w * 256 + k;
}

// Returns false before writing anything when either record would run past its vector. The two
// records must not overlap, since source bytes are still read after destination bytes have been
// written.
bool ConvertKn800SoundToKn1000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                               std::size_t d) {
    if (s + 48 > source.size() || d + 64 > destination.size()) return false;
    const std::uint8_t* S = &source[s];
    std::uint8_t* D = &destination[d];
    // The layer mode: 0 leaves the first layer alone, 1 and 2 admit the second, 3 admits the third
    // too. The added layers also need a nonzero level.
    const int e = S[7] & 3;
    std::copy_n(S, 7, D);
    // Byte 7 of the source is the mode and not a letter, so the seven-character name is padded
    // with two blanks.
    D[7] = D[8] = 32;
    D[9] = B(64 + (e == 3 ? 3 : 0) + (S[7] & 20));
    D[13] = 0;
    for (int l = 0; l < 3; ++l) {
        int wave = S[8 + l];
        if (wave == 119) wave = 113;
        else if (wave == 112) wave = 115;
        else if (wave == 103) wave = 100;
        D[10 + l] = B(wave);
        const int on = S[11 + l] & 127;
        const bool active = l == 0 || (l == 1 && on != 0 && e != 0) || (l == 2 && on != 0 && e == 3);
        D[14 + l] = B(on + (active ? 128 : 0));
        // In mode 1 the second layer has its own byte here (S[15]) and again for D[49] (S[40]);
        // otherwise the layers share one value.
        D[17 + l] = Wrap((l == 1 && e == 1 ? S[15] : S[14]) - 50);
        D[20 + l] = Wrap(S[16 + l] - 24);
        D[23 + l] = Wrap(S[19 + l] - 50);
        const int v = S[22 + l];
        // One source scale is split over two destination fields at 16: 20 gives 9 + 18 = 27 in the
        // first group with 50 in the other two, while 11 gives 20 + 22 = 42 in the middle group
        // and zeros around it.
        if (v > 15) {
            D[26 + l] = B(RoundHalfEven((v - 16) * 2.4 - 0.5) + 18);
            D[29 + l] = 50;
            D[32 + l] = 50;
        } else {
            D[26 + l] = 0;
            D[29 + l] = B(RoundHalfEven(v * 1.9 - 0.5) + 22);
            D[32 + l] = 0;
        }
        D[35 + l] = D[38 + l] = 0;
        const int r = S[25 + l];
        const double f = r < 10 ? 1.0 : r < 20 ? 1.4 : 1.68;
        D[41 + l] = B(RoundHalfEven(r * f - 0.5));
        D[48 + l] = Wrap((l == 1 && e == 1 ? S[40] : S[39]) - 10);
    }
    D[44] = B(RoundHalfEven(S[35] * 1.4 - 0.5));
    D[45] = 0;
    D[46] = S[36];
    // Three layer bits sit above a five-bit value, the layout ConvertKn1000SoundToKn2000 takes
    // apart again. S[33] = 5 and S[34] = 10 give 170, which marks layers 0 and 2.
    D[47] = B(S[34] + 32 * (S[33] & 7));
    D[51] = D[52] = 0;
    static constexpr std::array<std::uint8_t, 16> kA = {0, 1, 2, 2, 2, 7, 4, 4, 4, 5, 0, 0, 0, 0, 0, 0};
    const int a = kA[S[30] & 15];
    const int c = Bit(S[33], 3) ? 2 : (S[30] & 0x70) != 0 ? 1 : 0;
    const bool b4 = Bit(S[30], 4);
    const bool b5 = Bit(S[30], 5);
    const int b = !b4 && !b5 ? 2 : (b5 && !b4) ? 1 : (b4 && !b5) ? 0 : (e != 0 ? 2 : 0);
    // Packs c into bits 6-7, b into bits 4-5 and a below them. With S[30] = 0x25 and bit 3 of
    // S[33] clear, c is 1, b is 1 and a is 7, giving 87.
    D[53] = B(64 * c + 16 * b + a);
    // Source values 0-29 wrap to 226-255, exactly the range that ScaleKn800Value folds back to a
    // magnitude.
    D[54] = ScaleKn800Value(Wrap(S[28] - 30));
    D[55] = S[29];
    static constexpr std::array<std::uint8_t, 8> kTail = {160, 70, 70, 66, 1, 10, 10, 20};
    std::copy(kTail.begin(), kTail.end(), D + 56);
    if ((D[14] & 0x80) && (S[42] & 0x70) && S[41] != 0) {
        D[59] = 199, D[60] = S[41], D[61] = 20, D[62] = 22, D[63] = 0;
    } else if (e == 1 && S[38] != 0) {
        // Has to follow the layer loop and the default tail, because it replaces bytes of both:
        // the second layer is forced on at level 100 (128 + 100 = 228), and its own level S[12]
        // moves to D[63].
        D[59] = 198, D[60] = B(RoundHalfEven(S[38] * 1.6 - 0.5)), D[61] = 0, D[62] = 0, D[63] = S[12], D[15] = 228;
    }
    return true;
}

bool ConvertKn1000SoundToKn2000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d) {
    if (s + 64 > source.size() || d + 144 > destination.size()) return false;
    const std::uint8_t* S = &source[s];
    std::uint8_t* D = &destination[d];
    std::copy_n(S, 9, D);
    std::fill(D + 9, D + 16, 32);
    D[16] = B((Bit(S[9], 4) ? 0 : 128) + (Bit(S[56], 7) ? 64 : 0));
    // Multiplying by 68 (64 + 4) writes the two-bit field into bits 6-7 and bits 2-3 at once:
    // field 1 gives 68, field 3 gives 204.
    D[17] = B(68 * (S[9] >> 6) + (Bit(S[9], 2) ? 0 : 16));
    D[18] = S[45], D[19] = S[44], D[20] = S[46];
    D[21] = S[47] & 31;
    std::copy_n(S + 53, 6, D + 22);
    // Bit 7 of this byte has already gone into bit 6 of D[16], so it is cleared here.
    D[25] &= 127;
    D[28] = 0, D[29] = 0, D[30] = 8;
    const int n = S[59] & 15;
    // Renumbers the low nibble for the longer KN2000 list, skipping 3 and 5: 3 becomes 4, 6
    // becomes 8. Bits 6-7 pass through, so 198 gives 200.
    D[31] = B(n + (n > 2 ? 1 : 0) + (n > 3 ? 1 : 0) + (S[59] & 192));
    std::fill(D + 32, D + 40, 0);
    const int p = D[31] & 15;
    auto set4 = [D](int a, int b, int c, int e) { D[32] = B(a), D[33] = B(b), D[34] = B(c), D[35] = B(e); };
    // The order of the four parameters depends on the renumbered value p, not on the source
    // number. Bytes a branch doesn't set keep the zeros filled in above.
    if (p <= 3) set4(S[62], S[63], S[61], S[60]), D[36] = 100;
    else if (p == 4) set4(S[60], S[61], S[62], S[63]), D[36] = 10, D[37] = 4;
    else if (p == 5) set4(S[60], S[61], S[62], S[63]), D[36] = 2, D[37] = 0;
    else if (p == 6) set4(S[61], S[62], S[60], S[63]);
    else if (p <= 9) set4(S[60], S[61], S[62], S[63]);
    else if (p <= 11) set4(Bit(S[61], 0) ? 1 : 0, Bit(S[61], 1) ? 50 : 0, S[63], 0), D[39] = 4;
    for (int l = 0; l < 3; ++l) {
        std::uint8_t* L = D + 40 + 34 * l;
        const bool active = (S[9] & 3) == 3 ? l < 2 : Bit(S[14 + l], 7);
        L[0] = B((active ? 128 : 0) + (Bit(S[47], 5 + l) ? 64 : 0));
        // A local copy, because MapKn1000LayerWave may rewrite its argument and the source record
        // is const.
        std::uint8_t wave = S[10 + l];
        const std::int32_t w = MapKn1000LayerWave(wave, l, S[13]);
        L[1] = B(w / 256);
        L[2] = Wrap(w);
        L[3] = S[20 + l];
        L[4] = S[23 + l];
        L[5] = S[14 + l] & 127;
        L[6] = Wrap(4 * ((S[48 + l] + 10) % 256) - 40);
        L[7] = 0;
        const int v = S[17 + l];
        // Halves a signed byte by magnitude: 250 (-6) gives 256 - 3 = 253 (-3). For 255 (-1) the
        // sum is 256, which B limits to 255.
        L[8] = Bit(v, 7) ? B(256 - ((256 - v) >> 1)) : B(v >> 1);
        L[9] = 24, L[10] = 108;
        L[11] = S[26 + l];
        const int nibble = l == 0 ? S[51] >> 4 : l == 1 ? S[51] & 15 : S[52] >> 4;
        L[12] = B(4 * nibble);
        L[13] = S[29 + l] & 127;
        L[14] = S[32 + l] & 127;
        L[15] = Bit(S[35 + l], 7) ? (S[35 + l] & 127) : 0;
        // Without its flag bit this value falls back to L[14], which therefore has to be set
        // first.
        L[16] = Bit(S[38 + l], 7) ? (S[38 + l] & 127) : L[14];
        L[17] = S[41 + l];
        for (int at : {18, 21, 24, 31}) L[at] = 0, L[at + 1] = 12, L[at + 2] = 96;
        L[27] = 95, L[28] = 20, L[29] = 0, L[30] = 0;
    }
    D[142] = D[143] = 0;
    return true;
}

// Writes selected ranges of the 470 bytes. The gaps, such as D[18]-D[22], D[26]-D[39] and
// everything from D[426] on, keep what the destination held, so the caller decides their contents.
bool ConvertKn1500SoundToKn3000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d) {
    if (s + 289 > source.size() || d + 470 > destination.size()) return false;
    const std::uint8_t* S = &source[s];
    std::uint8_t* D = &destination[d];
    std::copy_n(S, 18, D);
    D[23] = 85, D[24] = 5, D[25] = 64;
    std::copy_n(S + 23, 7, D + 40);
    // Repeats the four-byte block at D[43] eleven times, up to D[90]. The doubling below comes
    // afterwards so that it affects the first copy alone.
    for (int at = 47; at <= 87; at += 4) std::copy_n(D + 43, 4, D + at);
    D[47] = B(2 * D[47]);
    std::copy_n(S + 31, 10, D + 92);
    for (int l = 0; l < 4; ++l) {
        const std::uint8_t* L = S + 62 * l;
        std::uint8_t* T = D + 81 * l;
        std::copy_n(L + 40, 7, T + 102);
        T[109] = 50;
        std::copy_n(L + 47, 4, T + 110);
        T[117] = L[48];
        std::copy_n(L + 51, 16, T + 125);
        T[141] = L[66];
        T[142] = 100;
        std::copy_n(L + 67, 15, T + 143);
        std::copy_n(L + 83, 13, T + 159);
        std::copy_n(L + 96, 6, T + 172);
        T[178] = 0;
        // The copies above skip L[82], because its place is at the end of the destination layer.
        T[179] = L[82];
    }
    return true;
}

}  // namespace qv
