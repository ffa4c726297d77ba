// A KN2000 user sound (144 bytes) raised to the 470-byte record of the KN3000 and KN5000.
#include <algorithm>
#include <array>

#include "makers/technics/kn_panel.h"
#include "makers/technics/kn_sound_record.h"
#include "makers/technics/technics.h"

namespace qv {

namespace {

// Limits instead of wrapping: -5 gives 0 and 300 gives 255. Places that need byte wraparound mask
// with 255 instead.
std::uint8_t B(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }

// ConvertKn2000SoundToKn3000 picks the row by the low three bits of S[22] and the column by S[24]
// limited to 30, so each row must keep 31 values.
constexpr std::array<std::array<std::uint8_t, 31>, 5> kLayerTables = {{
    {67, 60, 54, 48, 42, 39, 38, 36, 34, 32, 30, 30, 30, 29, 29, 29, 28, 28, 26, 24, 22, 20, 18, 17, 16, 15, 14, 13, 12, 11, 10},
    {55, 51, 47, 43, 40, 37, 35, 33, 32, 31, 29, 28, 27, 25, 24, 23, 22, 21, 20, 18, 17, 16, 15, 13, 12, 10, 9, 9, 8, 7, 6},
    {83, 79, 75, 72, 69, 66, 65, 63, 61, 59, 58, 57, 56, 55, 53, 52, 50, 48, 46, 43, 41, 39, 36, 33, 30, 27, 24, 21, 18, 15, 12},
    {98, 95, 92, 89, 87, 85, 83, 82, 81, 80, 78, 76, 74, 73, 71, 69, 68, 66, 65, 64, 62, 61, 59, 58, 57, 56, 53, 51, 49, 47, 45},
    {91, 89, 87, 85, 83, 81, 79, 77, 75, 73, 71, 69, 67, 65, 63, 61, 60, 59, 58, 57, 55, 54, 53, 52, 51, 50, 50, 49, 49, 48, 48},
}};

// Piecewise and never falling: 4-8 give 3-7, 9-11 all give 8, 12-30 give 8-26, and from 31 up the
// value stays.
std::uint8_t MapA(int v) {
    if (v <= 1) return 0;
    if (v <= 3) return 1;
    if (v <= 8) return B(v - 1);
    if (v <= 11) return 8;
    if (v <= 30) return B(v - 4);
    return B(v);
}

// Ranges up to 56 collapse to the steps 5-12; above that the offset changes at 78, so 77 gives 33
// but 78 gives 42.
std::uint8_t MapB(int v) {
    if (v <= 17) return 5;
    if (v <= 24) return 6;
    if (v <= 34) return 7;
    if (v <= 41) return 8;
    if (v <= 45) return 9;
    if (v <= 49) return 10;
    if (v <= 53) return 11;
    if (v <= 56) return 12;
    if (v <= 77) return B(v - 44);
    if (v <= 127) return B(v - 36);
    return B(v);
}

// Works on the magnitude of a two's-complement byte and puts the sign back at the end. 232 stands
// for -24: the magnitude 24 becomes 36, so the result is 220, or 249 (-7) when divided by 5. The
// mask matters when division leaves 0: 253 (-3) must give 0, not 256.
std::uint8_t MapC(int v, bool divide) {
    int m = v <= 128 ? v : 256 - v;
    if (m >= 21 && m <= 23) m = RoundHalfEven(m * 1.2);
    else if (m >= 24 && m <= 30) m = RoundHalfEven(m * 1.5);
    if (divide) m /= 5;
    return v <= 128 ? B(m) : static_cast<std::uint8_t>((256 - m) & 255);
}

std::uint8_t MapE(int v) { return v == 0 ? 0 : v == 7 ? 3 : 1; }

// The middle range is compressed onto a base of 47: 30 gives 15 / 3.75 + 47 = 51.
std::uint8_t MapF(int v) {
    if (v <= 14) return B(RoundHalfEven(v * 3.4));
    if (v <= 61) return B(RoundHalfEven((v - 15) / 3.75) + 47);
    if (v <= 85) return B(v - 3);
    return B(v);
}

// The two branches do not meet: 10 gives 15, while 18 already gives 68.
std::uint8_t Halfway(int v) { return v >= 18 ? B(v + 50) : B(RoundHalfEven(v * 1.5)); }

}  // namespace

// Both switches test the copies p and b, so one replacement never feeds another, and a pair
// without a matching case keeps its numbers. The references are overwritten only at the end.
std::int32_t MapKn2000LayerSoundToKn3000(std::uint8_t& program, std::uint8_t& bank, std::vector<std::uint8_t>& destination,
                                         std::size_t at) {
    const int p = program;
    const int b = bank;
    // The level is optional: when it would lie past the array, only the numbers are mapped.
    std::uint8_t* level = at + 21 < destination.size() ? &destination[at + 21] : nullptr;
    int np = p;
    int nb = b;
    if (b < 128) {
        // The percentage is looked up with the pair still in KN2000 numbering. Program 61 is left
        // out because its own case below decides its level; banks from 128 up never change the
        // level.
        if (p != 61 && level != nullptr) {
            bool first = false;
            bool second = false;
            *level = B(*level * GetKnSoundLevelPercent(program, bank, first, second) / 100);
        }
        // The comma joins both assignments under one condition: program 9 in bank 1 becomes 12 in
        // bank 0, and in bank 0 it stays as it is.
        switch (p) {
        case 9: if (b == 1) np = 12, nb = 0; else if (b == 2) np = 112, nb = 0; break;
        case 24: np = 25, nb = 1; break;
        case 28: if (b == 1) np = 26, nb = 2; break;
        case 29: if (b == 1) nb = 2; break;
        case 41: if (b == 2 || b == 3) nb = b + 2; break;
        case 44: if (b == 0) np = 47, nb = 3; else if (b == 2 || b == 3) np = 47, nb = 2; break;
        case 45: if (b == 2) nb = 0; break;
        case 46: if (b == 0) nb = 2; else if (b == 3) np = 47, nb = 4; break;
        case 47: if (b == 1) nb = 0; break;
        case 51: nb = 0; break;
        case 60: if (b == 0) np = 61, nb = 3; break;
        case 61:
            if (b == 1) {
                nb = 3;
            } else if (b == 2) {
                np = 60, nb = 1;
            } else {
                np = 120, nb = 0;
                if (level != nullptr) *level = B(RoundHalfEven(*level * 0.9));
            }
            break;
        case 75: if (b == 1) nb = 0; break;
        case 90: np = 91, nb = 1; break;
        case 94: nb = 4; break;
        case 100: if (b == 0) nb = 4; break;
        case 107: if (b == 0) np = 105; break;
        case 114: if (b == 0) np = 115; break;
        case 116: if (b == 2) np = 14, nb = 0; break;
        case 117: np = 68, nb = 2; break;
        case 119: np = 107, nb = 1; break;
        case 121: if (b == 0) nb = 1; break;
        default: break;
        }
    } else {
        // 54 and 55 trade places here, as do 56 and 57, which works only because p is not updated
        // on the way.
        switch (p) {
        case 0: nb = 0; break;
        case 3: np = 2; break;
        case 8: np = 5, nb = 2; break;
        case 11: np = 12; break;
        case 13: np = 5; break;
        case 26: case 28: case 29: case 30: np = 31; break;
        case 27: np = 15; break;
        case 33: nb = 129; break;
        case 34: np = 32, nb = 129; break;
        case 35: if (b == 129) np = 34, nb = 130; break;
        case 45: nb = 128; break;
        case 54: np = 55; break;
        case 55: np = 54, nb = 129; break;
        case 56: np = 57; break;
        case 57: np = 56, nb = 129; break;
        case 74: np = 73; break;
        case 107: np = 14, nb = 0; break;
        case 120: case 122: np = 118; break;
        default: break;
        }
    }
    program = static_cast<std::uint8_t>(np);
    bank = static_cast<std::uint8_t>(nb);
    return nb * 256 + np;
}

// Destination bytes that get no assignment, such as D[19] and everything from D[426] on, keep what
// they held. The two records must not overlap, as source bytes are still read after the first
// writes.
bool ConvertKn2000SoundToKn3000(const std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d) {
    if (s + 144 > source.size() || d + 470 > destination.size()) return false;
    const std::uint8_t* S = &source[s];
    std::uint8_t* D = &destination[d];
    std::copy_n(S, 16, D);
    D[16] = B(((S[16] & 0x04) ? 16 : 0) + ((S[16] & 0x80) ? 32 : 0));
    // The top bit of each source layer's first byte lands in bit 0, 2 or 4, so three set layers
    // give 21.
    D[17] = B(((S[40] >> 7) & 1) | (((S[74] >> 7) & 1) << 2) | (((S[108] >> 7) & 1) << 4));
    D[18] = 0;
    D[20] = 85, D[21] = 129, D[22] = 64;
    const int mode25 = (S[25] / 16) & 3;
    // The bits sit where D[17] has its layers: 1 is the first layer, 4 the second, 21 all three,
    // and 29 all three plus bit 3. This matches rule25 in the layer loop, where mode 3 also treats
    // the second layer apart.
    static constexpr std::array<std::uint8_t, 4> kMode = {1, 4, 21, 29};
    D[23] = kMode[static_cast<std::size_t>(mode25)];
    D[24] = (S[16] & 0x40) ? 5 : 0;
    D[25] = 64;
    D[27] = D[36] = D[39] = 0;
    // S[17] is split into two-bit fields, each raised by 7. With 88 (binary 01 01 10 00), D[41] is
    // 8 and D[42] is 16 * 8 + 9 = 137.
    D[41] = B(7 + S[17] / 64);
    D[42] = B(16 * (7 + ((S[17] / 16) & 3)) + (7 + ((S[17] / 4) & 3)));
    D[43] = MapA(S[19]);
    D[44] = B(RoundHalfEven(S[20] * 1.7));
    D[45] = 0;
    D[46] = S[21];
    D[59] = B(RoundHalfEven(std::clamp(S[18] * 3.5, 0.0, 127.0)));
    D[60] = B(RoundHalfEven(S[20] * 1.7));
    D[61] = 0;
    D[62] = S[21];
    if (S[16] & 0x08) {
        // Needs D[43] to D[46] filled already; the first copied byte is then replaced by 10.
        std::copy_n(D + 43, 4, D + 47);
        D[47] = 10;
    } else {
        D[47] = S[26] < 127 ? B(S[26] / 3) : B(256 - S[26] / 3);
        D[48] = MapB(S[27]);
        D[49] = 0;
        D[50] = B((S[25] & 3) * 64);
    }
    // Wraps on purpose of the mask, unlike B: 70 * 4 = 280 is stored as 24.
    D[92] = static_cast<std::uint8_t>((S[30] * 4) & 255);
    // Fills D[93] to D[101], ending right before the first layer block. The low four bits of D[93]
    // then decide whether the next two bytes are adjusted.
    std::copy_n(S + 31, 9, D + 93);
    if ((D[93] & 15) == 9 && D[95] != 0) {
        D[95] = 24;
    } else if ((D[93] & 15) >= 10) {
        D[94] = B(S[32] / 8);
        D[95] = B(S[33] / 8);
    }

    const int mode22 = (S[22] / 16) & 3;
    const int sel = S[22] & 7;
    const std::size_t i = std::min<std::size_t>(S[24], 30);
    // Source layers are 34 bytes from 40, destination layers 81 bytes from 102. Source bytes 142
    // and 143 belong to no layer and are not read.
    for (int k = 0; k < 3; ++k) {
        const std::uint8_t* sl = S + 40 + 34 * k;
        std::uint8_t* dl = D + 102 + 81 * k;
        const bool rule25 = (S[25] & 0x80) && (mode25 >= 2 || mode25 == k);
        const bool rule22 = S[22] >= 64 && (mode22 >= 2 || mode22 == k);
        dl[0] = 0;
        // Gives 90, 38 and 64 for the three layers; k / 2 is 1 only for the last.
        dl[1] = B(90 - 52 * k + 78 * (k / 2));
        dl[4] = sl[3];
        dl[5] = sl[4];
        dl[6] = !(sl[0] & 0x40) ? 0 : !rule25 ? 32 : (mode25 == 3 && k == 1) ? 112 : 96;
        if (rule22) {
            dl[7] = MapC(S[23], (S[22] & 0x80) != 0);
            // In mode 3 the second layer gets the opposite sign: 36 becomes 220, and 0 stays 0.
            if (k == 1 && mode22 == 3) dl[7] = static_cast<std::uint8_t>((256 - dl[7]) & 255);
            const auto& t0 = kLayerTables[0][i];
            const auto& t1 = kLayerTables[1][i];
            const auto& t2 = kLayerTables[2][i];
            const auto& t3 = kLayerTables[3][i];
            const auto& t4 = kLayerTables[4][i];
            switch (sel) {
            case 0: case 7: dl[9] = t0, dl[11] = 30, dl[13] = 30; break;
            case 1: dl[9] = t1, dl[11] = 6, dl[13] = 30; break;
            case 2: case 6: dl[9] = t1, dl[11] = 30, dl[13] = 30; break;
            case 3: dl[9] = t2, dl[11] = t2, dl[13] = B(RoundHalfEven(t2 * 0.66)); break;
            case 4: dl[9] = t3, dl[11] = 0, dl[13] = B(t3 - 32); break;
            default: dl[9] = t4, dl[11] = 0, dl[13] = 0; break;
            }
            dl[15] = 30, dl[8] = 206, dl[16] = 0;
            switch (sel) {
            case 0: dl[8] = 206, dl[10] = 0, dl[12] = 0, dl[14] = 0; break;
            case 1: case 2: dl[8] = 206, dl[10] = 50, dl[12] = 0, dl[14] = 0; break;
            case 3: dl[8] = 206, dl[10] = 206, dl[12] = 209, dl[14] = 0; break;
            case 4: dl[8] = 0, dl[10] = 252, dl[12] = 206, dl[14] = 0; break;
            case 5: dl[8] = 206, dl[10] = 207, dl[12] = 206, dl[14] = 0; break;
            default: dl[8] = 206; break;
            }
            // The same bit made MapC divide by 5 above, so dl[7] and these two bytes have to
            // change together.
            const bool high = (S[22] & 0x80) != 0;
            dl[17] = high ? 5 : 0;
            dl[18] = high ? 40 : 0;
        } else {
            static constexpr std::array<std::uint8_t, 12> kPlain = {50, 0, 30, 0, 30, 0, 30, 0, 30, 0, 0, 0};
            std::copy(kPlain.begin(), kPlain.end(), dl + 7);
        }
        dl[19] = 60;
        dl[20] = dl[21] = dl[22] = 0;
        // Must be set before the mapping call below, which is given dl + 2 and rescales the byte
        // 21 further on, this very one.
        dl[23] = sl[5];
        std::uint8_t program = sl[1];
        std::uint8_t bank = sl[2];
        const std::int32_t sound = MapKn2000LayerSoundToKn3000(program, bank, destination, d + 102 + 81 * static_cast<std::size_t>(k) + 2);
        dl[2] = static_cast<std::uint8_t>(sound & 255);
        dl[3] = static_cast<std::uint8_t>((sound >> 8) & 255);
        dl[24] = sl[6];
        dl[25] = B((sl[7] + 3) * 32);
        dl[26] = B((sl[9] + sl[10]) / 2);
        dl[27] = sl[9];
        dl[28] = sl[10];
        dl[29] = sl[8];
        dl[30] = dl[31] = 0;
        dl[32] = dl[33] = 127;
        dl[34] = dl[35] = 0;
        dl[36] = dl[37] = 127;
        dl[38] = (sl[0] & 0x40) ? 32 : 0;
        dl[39] = B(sl[11] * 2);
        dl[41] = B(sl[13] * 2);
        dl[43] = B(sl[15] * 2);
        dl[45] = B(sl[17] * 2);
        dl[40] = 100;
        dl[42] = Halfway(sl[14]);
        dl[44] = Halfway(sl[16]);
        dl[46] = sl[12];
        dl[47] = 0;
        const int sum = sl[19] + sl[22] + sl[25];
        dl[48] = B(sum / 3 + 1);
        dl[49] = B(sum / 3);
        dl[50] = B((sl[20] + sl[23] + sl[26]) / 3);
        dl[51] = sl[18];
        dl[52] = sl[21];
        dl[53] = sl[24];
        // The low three bits carry MapE's result and are read again for dl[78]. With sl[29] = 1
        // and sl[30] = 7 this is 128 + 3 = 131, so dl[78] becomes 3. From sl[29] = 5 up the byte
        // is limited to 255 and dl[78] becomes 2.
        dl[54] = B((sl[29] + 3) * 32 + MapE(sl[30] & 7));
        dl[55] = sl[28];
        dl[56] = 0;
        dl[57] = B(sl[32] + 1);
        dl[58] = sl[32];
        dl[59] = sl[33];
        dl[60] = sl[31];
        dl[61] = dl[62] = 0;
        static constexpr std::array<std::uint8_t, 8> kSteps = {30, 0, 30, 0, 30, 0, 30, 0};
        std::copy(kSteps.begin(), kSteps.end(), dl + 63);
        dl[71] = dl[72] = 0;
        dl[73] = 60;
        dl[74] = dl[75] = dl[76] = 0;
        dl[77] = MapF(sl[27]);
        dl[78] = (dl[54] & 7) == 3 ? 3 : 2;
        dl[79] = 57;
        dl[80] = 7;
    }
    // The fourth layer block is a copy of the finished first one, though D[17] gets no bit for it.
    std::copy(D + 102, D + 183, D + 345);
    // Below 2 means neither the second nor the third layer is flagged; the first then takes 64
    // instead of 90. Being after the copy, this leaves the fourth block at 90.
    if (D[17] < 2) D[103] = 64;
    return true;
}

}  // namespace qv
