// Panel records between the KN3000 layout and the KN5000 layout, both ways, their typed
// parameter blocks, and the KN1500 blocks brought into the KN3000 form.
#include <algorithm>
#include <array>

#include "makers/technics/kn_panel.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

bool Reaches(const KnBytes& a, std::int64_t at, std::int64_t last) {
    return at >= 0 && at + last < static_cast<std::int64_t>(a.size());
}

std::uint8_t B(std::int64_t v) { return static_cast<std::uint8_t>(v & 255); }

struct BlockShape {
    int count;                                   // parameter bytes N
    std::array<std::array<int, 2>, 5> pairs;     // swapped positions, {0, 0} unused
};

// Counts stay at 15 or below, so the byte after the parameters is at most byte 16, the furthest
// ConvertKnParamBlock tests the KN5000 source for. An unlisted type has count 0 and no pairs, so
// on the way to the KN5000 its byte 21 lands directly after the type byte.
BlockShape ShapeOf(std::uint8_t type) {
    switch (type) {
    case 1: case 6: case 37: case 52: case 54: return {4, {}};
    case 2: case 35: return {6, {}};
    case 3: return {8, {{{4, 5}, {6, 7}}}};
    case 4: case 5: case 56: return {7, {}};
    case 8: case 36: case 48: case 50: return {5, {}};
    case 9: return {8, {{{1, 2}, {3, 4}}}};
    case 10: return {15, {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}};
    case 15: case 53: return {14, {}};
    case 32: case 33: case 34: return {3, {}};
    case 39: return {11, {{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}}};
    case 64: case 67: return {12, {{{2, 3}, {4, 5}}}};
    case 65: return {15, {{{2, 3}, {4, 5}, {9, 10}, {11, 12}}}};
    case 66: case 68: return {15, {{{2, 3}, {4, 5}}}};
    case 70: return {11, {{{5, 6}, {7, 8}}}};
    case 71: case 74: case 75: return {7, {{{1, 2}}}};
    case 72: return {10, {{{1, 2}, {4, 5}, {6, 7}}}};
    case 73: return {10, {{{1, 2}}}};
    case 96: case 97: return {9, {{{1, 2}}}};
    case 98: case 99: return {12, {{{6, 7}, {8, 9}}}};
    default: return {0, {}};
    }
}

}  // namespace

std::uint8_t MapKn3000PanelCodeToKn5000(std::uint8_t code) {
    if (code >= 156 && code <= 162) return 0;
    // Only the low three bits of the code count, so 192 and 200 both become 208.
    if (code >= 192 && code <= 207) return B(208 + (code & 7));
    return code;
}

std::uint8_t MapKn5000PanelCodeToKn3000(std::uint8_t code) {
    switch (code) {
    case 145: case 177: case 178: case 179: case 180: case 184: case 185: return 0;
    default: return code;
    }
}

// Corrects a block that the caller has already copied: parameters outside the pairs are not
// written here, so the copy must come first. The KN5000 form puts the value of byte 21 right
// behind the N parameters; the KN3000 form holds it at byte 21. For type 9, N is 8, so in
// direction 0 byte 21 moves to byte 9, bytes 10 to 21 are cleared and byte 22 becomes 99.
void ConvertKnParamBlock(std::uint8_t type, const KnBytes& source, std::int32_t srcPos, KnBytes& destination,
                         std::int32_t dstPos, std::uint8_t direction) {
    // Positions count from the type byte, one before the given parameter positions.
    const std::int32_t s = srcPos - 1;
    const std::int32_t d = dstPos - 1;
    if (!Reaches(source, s, direction == 0 ? 21 : 16) || !Reaches(destination, d, direction == 0 ? 23 : 29)) return;
    const BlockShape shape = ShapeOf(type);
    const int n = shape.count;
    auto S = [&source, s](int p) { return source[static_cast<std::size_t>(s + p)]; };
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    if (direction == 0) {
        D[n + 1] = S(21);
        for (int p = n + 2; p <= 21; ++p) D[p] = 0;
        D[22] = 99;
        D[23] = 0;
    } else {
        D[21] = S(n + 1);
        for (int p = n + 2; p <= 20; ++p) D[p] = 0;
        for (int p = 22; p <= 29; ++p) D[p] = 0;
        if (type == 15) D[0] = 53;
    }
    // Swaps the halves of the two-byte values, whose order differs between the models: 44, 1
    // becomes 1, 44. Both halves are read from the source before either is written.
    for (const auto& [a, b] : shape.pairs) {
        if (a == 0) continue;
        const std::uint8_t x = S(a);
        const std::uint8_t y = S(b);
        D[a] = y;
        D[b] = x;
    }
}

void ConvertKn3000PanelGlobalsToKn5000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad) {
    if (!Reaches(source, s, 1110) || !Reaches(destination, d, 1030)) return;
    const std::uint8_t* S = &source[static_cast<std::size_t>(s)];
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    D[994] = S[1043] & 0x40;
    D[995] = S[1043] & 0x3F;
    D[996] = S[1045];
    D[997] = S[1046];
    D[1001] = S[1049];
    D[1002] = B((D[1002] & 0xFC) + (S[1050] & 3));
    D[1014] = S[1090];
    D[1016] = S[1092];
    if (S[1093] == 4 && fromPanelLoad) {
        D[1017] = 4;
        KnPanelMode4 = kTrue;
    } else {
        D[1017] = 0;
    }
    D[1026] = S[1106];
    if (FileModel > kKn2000) D[1027] = S[1107];
    D[1030] = S[1110];
}

// Moves 24 entries into slots of 26 bytes, whatever the source stride, then the tail to fixed
// places, so current and stored panels end up with the same layout. The globals must be converted
// first, as they can set KnPanelMode4, and the current panel before the stored ones, as it fills
// KnCarriedPanelCodes.
void ConvertKn3000PanelToKn5000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride) {
    if (stride != 32) stride = 24;
    const bool current = stride == 32;
    const int l = current ? 844 : 647;
    if (!Reaches(source, s, current ? 1063 : 765) || !Reaches(destination, d, 936)) return;
    const std::uint8_t* S = &source[static_cast<std::size_t>(s)];
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    auto at = [current](int c, int p) { return current ? c : p; };
    const bool mode4 = KnPanelMode4 != 0;

    for (int i = 0; i < 24; ++i) {
        const std::uint8_t* e = S + 2 + stride * i;
        std::uint8_t* o = D + 2 + 26 * i;
        std::copy_n(e, 24, o);
        if (i == 23) continue;
        if (e[0] < 128) {
            std::int32_t sound = e[0] + 256 * (e[1] & 7);
            const std::int32_t r = TranslateTechnicsSound(sound, FileModel, DestinationModel);
            o[0] = B(r);
            o[1] = B(r / 256);
        } else if (e[0] >= 240 && mode4) {
            o[0] = 0;
            o[1] = 120;
        }
        if (i <= 1) o[22] = 1;
        if (i != 2 && i < 16) o[4] |= 0x20;
    }
    const bool newer = FileModel > kKn2000;
    if (newer) std::copy_n(S + at(768, 576), 36, D + 624);
    std::copy_n(S + at(806, 614), 2, D + 678);
    std::copy_n(S + at(809, 617), 7, D + 681);
    std::copy_n(S + at(822, 626), 4, D + 690);
    D[699] = S[at(831, 634)];
    std::copy_n(S + l, 24, D + 704);
    ConvertKnParamBlock(S[l], source, s + l + 1, destination, d + 705, 0);
    std::copy_n(S + l + 32, 24, D + 730);
    const std::uint8_t second = S[l + 32];
    if (second == 9 || second == 10) {
        ConvertKnParamBlock(second, source, s + l + 33, destination, d + 731, 0);
    } else {
        // Other second blocks have one more byte on the KN5000: parameters 2 to 5 move up one
        // place and a zero goes in at 2. The ranges overlap upward, so the copy runs from the
        // back. The level arrives at D[736], where mode 4 takes 77 percent of it, 90 becoming 69.
        std::copy_backward(D + 732, D + 736, D + 737);
        D[732] = 0;
        if (mode4) D[736] = B(D[736] * 77 / 100);
    }
    std::copy_n(S + at(908, 711), 4, D + 846);
    static constexpr std::array<std::uint8_t, 15> kCodes = {0, 1, 2, 2, 6, 7, 9, 10, 10, 11, 3, 3, 13, 13, 14};
    const std::uint8_t code = S[at(928, 724)];
    // A code past the 15 table entries becomes 13; the way back passes codes beyond its own table
    // through unchanged.
    D[862] = code < kCodes.size() ? kCodes[code] : 13;
    if (newer) std::copy_n(S + at(938, 734), 14, D + 872);
    D[888] = S[at(954, 750)];
    // The two codes are read only with the current panel and kept, so that each stored panel
    // converted later gets the same pair.
    if (current) {
        KnCarriedPanelCodes[0] = MapKn3000PanelCodeToKn5000(S[1062]);
        KnCarriedPanelCodes[1] = MapKn3000PanelCodeToKn5000(S[1063]);
    }
    D[896] = KnCarriedPanelCodes[0];
    D[897] = KnCarriedPanelCodes[1];
    std::copy_n(S + at(960, 756), 10, D + 924);
    D[934] = 0;
    D[935] = 0;
    D[936] = 80;
}

void ConvertKn5000PanelGlobalsToKn3000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad) {
    if (!Reaches(source, s, 1030) || !Reaches(destination, d, 1110)) return;
    const std::uint8_t* S = &source[static_cast<std::size_t>(s)];
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    // Folds the number into 1 to 24 and leaves 0 alone: 24 stays 24 and 25 becomes 1. Taking 1 off
    // before the remainder is what keeps 24 from turning into 0.
    const int w = S[995] == 0 ? 0 : ((S[995] - 1) % 24) + 1;
    D[1043] = B((S[994] & 0x40) + w);
    D[1045] = S[996];
    D[1046] = S[997];
    D[1049] = S[1001];
    D[1050] = S[1002] & 3;
    D[1090] = S[1014];
    D[1092] = S[1016];
    if ((S[1017] & 4) != 0 && fromPanelLoad) {
        D[1093] = S[1017];
        KnPanelMode4 = kTrue;
    } else {
        D[1093] = 0;
    }
    D[1106] = S[1026];
    D[1107] = S[1027];
    D[1110] = S[1030];
}

// Brings the slots of 26 bytes back to entries of 32 or 24. The 22 bytes copied end exactly at the
// end of a stored entry; in the current panel, bytes 24 to 31 of an entry keep the destination's
// values.
void ConvertKn5000PanelToKn3000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride) {
    if (stride != 32) stride = 24;
    const bool current = stride == 32;
    const int l3 = 24 * stride + (current ? 76 : 71);
    if (!Reaches(source, s, 933) || !Reaches(destination, d, current ? 1063 : 765)) return;
    const std::uint8_t* S = &source[static_cast<std::size_t>(s)];
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    auto at = [current](int c, int p) { return current ? c : p; };
    const bool mode4 = KnPanelMode4 != 0;

    for (int i = 0; i < 24; ++i) {
        const std::uint8_t* e = S + 2 + 26 * i;
        std::uint8_t* o = D + stride * i;
        std::copy_n(e, 22, o + 2);
        o[0] = B(i < 23 ? i : 25);
        o[1] = B(stride - 2);
        if (i < 23) {
            // Has to be tested before the sound case: a kit stored as 0 with bank 120 has a first
            // byte below 128 and would be translated as a sound. Without mode 4 a kit code is left
            // as copied.
            if (e[0] >= 240 || (e[1] >= 120 && mode4)) {
                if (mode4) o[2] = 240, o[3] = 1;
            } else if (e[0] < 128) {
                std::int32_t sound = e[0] + 256 * (e[1] & 7);
                const std::int32_t r = TranslateTechnicsSound(sound, FileModel, DestinationModel);
                o[2] = B(r);
                o[3] = B(r / 256);
            }
        }
        // Clears bits 4 and 5, among them the 0x20 that the way up sets in the first 16 entries
        // except entry 2.
        o[6] &= 0xCF;
    }
    std::copy_n(S + 624, 36, D + at(768, 576));
    std::copy_n(S + 678, 2, D + at(806, 614));
    std::copy_n(S + 681, 7, D + at(809, 617));
    std::copy_n(S + 690, 4, D + at(822, 626));
    D[at(831, 634)] = S[699];
    std::copy_n(S + 704, 24, D + l3);
    ConvertKnParamBlock(S[704], source, s + 705, destination, d + l3 + 1, 1);
    std::copy_n(S + 730, 24, D + l3 + 32);
    if (S[730] == 9 || S[730] == 10) {
        ConvertKnParamBlock(S[730], source, s + 731, destination, d + l3 + 33, 1);
    } else {
        // Closes the gap the KN5000 form has at parameter 2. The bytes move down, so a forward
        // copy reads each one before it is overwritten. Outside mode 4 the level at byte 37 is
        // then raised to 131 percent and capped: 70 becomes 91, and 80 becomes 99.
        std::copy(D + l3 + 35, D + l3 + 39, D + l3 + 34);
        if (!mode4) D[l3 + 37] = B(std::min(99, D[l3 + 37] * 131 / 100));
        D[l3 + 39] = 0;
    }
    std::copy_n(S + 846, 5, D + at(908, 711));
    static constexpr std::array<std::uint8_t, 19> kCodes = {0, 1, 2, 10, 10, 11, 4, 5, 6, 6, 7, 9, 0, 12, 13, 0, 0, 0, 0};
    const std::uint8_t code = S[862];
    D[at(928, 724)] = code < kCodes.size() ? kCodes[code] : code;
    std::copy_n(S + 872, 14, D + at(938, 734));
    D[at(954, 750)] = S[888];
    std::copy_n(S + 924, 10, D + at(960, 756));
    if (current) {
        D[1062] = MapKn5000PanelCodeToKn3000(S[896]);
        D[1063] = MapKn5000PanelCodeToKn3000(S[897]);
    }
}

// Here `at` is the type byte, not parameter 1. The parameters are saved in O first, so a case can
// read an old value whatever it has already written. A position a case does not name keeps its old
// byte, which is why zeros are listed explicitly. Running this twice on one record would shuffle
// the values again.
void AdaptKn1500ParamBlock(KnBytes& record, std::int32_t at) {
    if (!Reaches(record, at, 38)) return;
    std::uint8_t* P = &record[static_cast<std::size_t>(at)];
    std::array<int, 23> O{};
    for (int i = 1; i <= 22; ++i) O[static_cast<std::size_t>(i)] = P[i];
    auto o = [&O](int n) { return O[static_cast<std::size_t>(n)]; };
    auto min99 = [](int v) { return B(std::min(99, v)); };
    auto rnd = [](double v) { return B(RoundHalfEven(v)); };
    auto put = [P](std::initializer_list<std::pair<int, int>> values) {
        for (const auto& [pos, v] : values) P[pos] = B(v);
    };
    switch (P[0]) {
    case 1: case 6: put({{1, o(3)}, {2, o(4)}, {3, 0}, {4, o(1)}, {21, o(2)}}); break;
    case 2: put({{1, min99(o(3) * 2)}, {2, o(4)}, {3, o(5)}, {4, 50}, {5, 0}, {6, o(1)}, {21, o(2)}}); break;
    case 4: case 5: put({{1, 80}, {2, o(3)}, {3, o(4)}, {4, o(5)}, {5, 90}, {6, 0}, {7, o(1)}, {21, o(2)}}); break;
    case 9:
        put({{1, o(4)}, {2, o(3)}, {3, o(6)}, {4, o(5)}, {5, o(7)}, {6, o(8)}, {7, 18}, {8, o(1)}, {21, o(2)}});
        break;
    case 32: case 33: put({{1, rnd(o(3) * 0.8)}, {2, o(4)}, {3, rnd(o(1) * 0.8)}, {21, o(2)}}); break;
    case 35: put({{1, 30}, {2, 86}, {3, 19}, {4, 0}, {5, o(3)}, {6, o(1)}, {21, o(2)}}); break;
    case 39:
        put({{1, o(4)}, {2, o(3)}, {3, o(6)}, {4, o(5)}, {5, o(8)}, {6, o(7)}, {7, 152}, {8, 91}, {9, 88}, {10, 92},
             {11, o(1)}, {21, o(2)}});
        break;
    case 48: put({{1, o(3)}, {2, o(4)}, {3, 90}, {4, 0}, {5, o(1)}, {21, o(2)}}); break;
    case 50: put({{1, min99(o(3) * 10)}, {2, o(4)}, {3, 90}, {4, 0}, {5, o(1)}, {21, o(2)}}); break;
    case 52: put({{1, 2}, {2, 0}, {3, 99}, {4, o(1)}, {21, o(2)}}); break;
    case 53:
        put({{1, o(8)}, {2, rnd(o(9) * 0.9)}, {3, 64}, {6, 10}, {7, 10}, {8, 60}, {9, o(6)}, {10, o(7)}, {11, 72},
             {12, 79}, {13, o(2)}, {14, o(1)}, {21, o(3)}});
        break;
    case 54: put({{1, o(3)}, {2, 70}, {3, 0}, {4, o(1)}, {21, o(2)}}); break;
    case 64:
        put({{1, o(3)}, {2, o(5)}, {3, o(4)}, {4, o(7)}, {5, o(6)}, {6, o(8)}, {7, o(9)}, {8, o(10)},
             {9, min99(o(11) * 2)}, {10, o(12)}, {11, 0}, {12, o(1)}, {21, o(2)}});
        break;
    case 66: case 68:
        put({{1, o(3)}, {2, o(5)}, {3, o(4)}, {4, o(7)}, {5, o(6)}, {6, o(8)}, {7, o(9)}, {8, o(10)}, {9, 99},
             {10, o(11)}, {11, o(12)}, {12, o(13)}, {13, 90}, {14, 0}, {15, o(1)}, {21, o(2)}});
        break;
    case 70:
        put({{1, 2}, {2, 0}, {3, 99}, {4, o(3)}, {5, o(5)}, {6, o(4)}, {7, o(7)}, {8, o(6)}, {9, o(8)}, {10, o(9)},
             {11, o(1)}, {21, o(2)}});
        break;
    case 80: case 81:
        put({{1, 88}, {2, 92}, {4, rnd(o(4) * 0.8)}, {6, o(7)}, {7, o(6)}, {8, o(9)}, {9, o(8)}, {12, o(1)}, {21, o(2)}});
        // These two types are renamed to 98 and 99, the numbers under which ShapeOf and the KN2000
        // converter handle them.
        P[0] = B(P[0] + 18);
        break;
    default: break;
    }
    // The second block is rearranged whatever the first block's type: old bytes 2, 4, 5, 6 and 1
    // become bytes 1 to 5, and old byte 3 is dropped. The copy in q keeps the early writes from
    // spoiling the later ones. Old byte 1 ends up at byte 5, where FindKnLevelStep reads the level
    // for types other than 9 and 10.
    std::uint8_t* Q = P + 32;
    const std::array<std::uint8_t, 6> q = {Q[1], Q[2], Q[3], Q[4], Q[5], Q[6]};
    Q[1] = q[1];
    Q[2] = q[3];
    Q[3] = q[4];
    Q[4] = q[5];
    Q[5] = q[0];
    Q[6] = 0;
}

}  // namespace qv
