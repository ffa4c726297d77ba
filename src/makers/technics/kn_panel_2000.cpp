// Panel records between the KN2000 layout and the KN3000 layout, both ways.
#include <algorithm>
#include <array>

#include "makers/technics/kn_panel.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

// The offset `last` is inclusive: position 0 with last 1110 needs an array of 1111 bytes. The sum
// is made in 64 bits, so it cannot overflow, and a negative position fails. The converters test
// with this before their first write to the destination, so a failed test leaves no half-written
// record.
bool Reaches(const KnBytes& a, std::int64_t at, std::int64_t last) {
    return at >= 0 && at + last < static_cast<std::int64_t>(a.size());
}

std::uint8_t B(std::int64_t v) { return static_cast<std::uint8_t>(v & 255); }
std::uint8_t Limit99(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 99)); }
int Bit(int v, int n) { return (v >> n) & 1; }

// Number lists of the ten panel groups, -1 ending a row.
constexpr std::array<std::array<std::int16_t, 15>, 10> kGroupLists = {{
    {25, 120, 22, 65, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {28, 120, 22, 65, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {35, 90, 12, 50, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {41, 45, 16, 65, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {45, 30, 6, 50, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {50, 90, 24, 50, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {88, 2, 88, 2, 88, 2, 88, 2, 0, 30, 60, 99, 60, 0, -1},
    {144, 1, 88, 2, 144, 1, 88, 2, 0, 30, 60, 99, 34, 0, -1},
    {45, 170, 18, 50, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {45, 94, 18, 50, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
}};
constexpr std::array<std::uint8_t, 8> kLevelsA = {40, 56, 64, 74, 82, 90, 94, 99};
constexpr std::array<std::uint8_t, 8> kLevelsB = {1, 4, 7, 12, 21, 33, 48, 65};

// Part code of KN2000 entry i.
std::uint8_t Kn2000EntryCode(int i) {
    static constexpr std::array<std::uint8_t, 23> kCodes = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                            12, 13, 15, 17, 19, 21, 26, 27, 28, 29, 30};
    return kCodes[static_cast<std::size_t>(i)];
}

}  // namespace

// Each code takes one branch: 5 becomes 196 and 26 becomes 161, and codes outside the ranges pass
// through. 0 and 22 share 64, so MapKn3000PanelCodeToKn2000 returns both as 22.
std::uint8_t MapKn2000PanelCode(std::uint8_t code) {
    if (code == 0 || code == 22) return 64;
    if (code >= 1 && code <= 16) return B(code + 191);
    if (code == 17) return 144;
    if (code == 18) return 136;
    if (code >= 19 && code <= 21) return B(code + 127);
    if (code == 23) return 150;
    if (code == 24) return 153;
    if (code >= 25 && code <= 27) return B(code + 135);
    if (code == 28) return 176;
    if (code >= 38 && code <= 45) return B(code + 170);
    if (code == 46) return 157;
    if (code == 47) return 151;
    if (code == 48) return 152;
    return code;
}

// The normalised type is written back to the caller's byte, and it keeps the table index within 1
// to 8. KN2000 type 5, for example, gives KN3000 type 9, which MapKn3000ParamBlockTypeToKn2000
// turns back into 5.
std::uint8_t MapKn2000ParamBlockType(std::uint8_t& type) {
    // 0, a multiple of 8 above 8 and the types without a KN3000 block all become type 1.
    if (type == 0 || type > 8) type = 1;
    static constexpr std::array<std::uint8_t, 9> kTypes = {1, 1, 32, 33, 35, 9, 10, 4, 5};
    return kTypes[type];
}

// `type` is the KN3000 type, already mapped, and p0 points at the first of eight KN2000 parameter
// bytes. They are copied into P before the destination is cleared, so the clearing cannot disturb
// them. Block bytes 1 to 29 start from zero; a type without a case leaves them so.
void ConvertKn2000ParamBlockToKn3000(std::uint8_t type, const KnBytes& source, std::int32_t p0, KnBytes& destination,
                                     std::int32_t at) {
    if (!Reaches(source, p0, 7) || !Reaches(destination, at, 28)) return;
    std::array<int, 8> P{};
    for (int i = 0; i < 8; ++i) P[static_cast<std::size_t>(i)] = source[static_cast<std::size_t>(p0 + i)];
    // D[n] is block byte n (byte 1 at `at`).
    std::uint8_t* D = &destination[static_cast<std::size_t>(at) - 1];
    std::fill(D + 1, D + 30, 0);
    switch (type) {
    case 1:
        D[1] = Limit99(2 * P[0]);
        D[2] = B(P[1]);
        D[4] = Limit99(RoundHalfEven(1.2 * P[6]));
        D[21] = Limit99(4 * P[7]);
        break;
    case 32:
    case 33:
        D[1] = B((10 * P[0] + P[1]) / 19 + 88);
        D[2] = 70;
        D[3] = Limit99(P[6] / 2 + 60);
        D[4] = type == 33 ? 1 : 0;
        D[21] = B(P[7] / 3);
        break;
    case 35: {
        static constexpr std::array<std::uint8_t, 6> kFixed = {30, 86, 19, 0, 70, 84};
        std::copy(kFixed.begin(), kFixed.end(), D + 1);
        D[21] = 0;
        break;
    }
    case 9:
        D[1] = B(P[0]);
        D[2] = B(P[1]);
        D[3] = B(P[0]);
        D[4] = B(P[1]);
        // Centres the value on 50: 60 becomes 20, 50 becomes 0, and 48 becomes -4, which B wraps
        // to 252. H in ConvertKn3000ParamBlockToKn2000 undoes this, wrap included.
        D[5] = D[6] = B(2 * P[2] - 100);
        D[7] = 18;
        D[8] = Limit99(3 * P[6]);
        D[21] = B(P[7]);
        break;
    case 10:
        D[1] = B(P[0]);
        D[3] = B(P[1]);
        D[5] = B(P[2]);
        D[7] = B(P[3]);
        D[10] = 33;
        D[11] = 66;
        D[12] = 99;
        // The sum passes 255 from P[4] = 50 on and wraps: 40 gives 241, and 50 gives 256, stored
        // as 0. Limiting instead of wrapping would lose the values above the centre.
        D[13] = B(RoundHalfEven(1.5 * P[4] + 181));
        D[15] = Limit99(4 * P[6]);
        D[21] = B(P[7]);
        break;
    case 4:
        D[1] = Limit99(8 * P[0]);
        D[2] = B(P[2] / 2);
        D[3] = B(2 * P[3] - 100);
        D[4] = B(P[4]);
        D[5] = B(P[5]);
        D[7] = B(P[6]);
        D[21] = B(P[7]);
        break;
    case 5:
        D[1] = static_cast<std::uint8_t>(std::min(255, RoundHalfEven(1.2 * P[0])));
        D[2] = B(P[1]);
        D[3] = B(2 * P[2] - 100);
        D[4] = B(P[3]);
        D[5] = 90;
        D[7] = B(P[6]);
        D[21] = B(P[7]);
        break;
    default: break;
    }
}

std::uint8_t MapKnPanelGroupCode(std::uint8_t group) {
    static constexpr std::array<std::uint8_t, 10> kCodes = {16, 17, 18, 19, 25, 23, 10, 10, 26, 26};
    // Groups 10-15 have no code of their own; they are taken as group 0.
    return kCodes[group < 10 ? group : 0];
}

// Splits `code` into group and selector and drops its lowest bit: 103 gives group 6 and selector
// 3. The group's numbers go to the block bytes from 33 on, and the level picked by the selector
// follows right after them, at byte 37 for the four-number groups and byte 47 for groups 6 and 7.
// FindKnLevelStep looks for the level in those places.
void FillKnPanelGroupList(KnBytes& destination, std::int32_t block, std::uint8_t& code) {
    const int sel = (code / 2) & 7;
    const int g = code / 16;
    code = static_cast<std::uint8_t>(g);
    if (!Reaches(destination, block, 61)) return;
    std::uint8_t* D = &destination[static_cast<std::size_t>(block)];
    std::fill(D + 33, D + 33 + (DestinationModel == kKn5000 ? 23 : 29), 0);
    const auto& row = kGroupLists[static_cast<std::size_t>(g < 10 ? g : 0)];
    int i = 0;
    for (; i < 15 && row[static_cast<std::size_t>(i)] >= 0; ++i) D[33 + i] = B(row[static_cast<std::size_t>(i)]);
    D[33 + i] = (g == 6 || g == 7) ? kLevelsB[static_cast<std::size_t>(sel)] : kLevelsA[static_cast<std::size_t>(sel)];
}

// S reads through the caller's `s`, so raising `s` midway moves the later reads through it. In an
// MKB file the first bytes lie 162 further on and the rest 164: S(339) reads s0 + 501 and S(480)
// reads s0 + 644. The mode byte is counted from the untouched s0, because its own shift is 160.
void ConvertKn2000PanelGlobalsToKn3000(const KnBytes& source, std::int32_t& s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad) {
    const bool mkb = KnMkbFile;
    const std::int32_t s0 = s;
    if (!Reaches(source, s0, mkb ? 660 : 496) || !Reaches(destination, d, 1110)) {
        if (mkb) s += 164;
        return;
    }
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    auto S = [&source, &s](int n) { return source[static_cast<std::size_t>(s + n)]; };
    if (mkb) s += 162;
    D[1043] = S(339);
    D[1045] = S(341);
    D[1046] = S(342);
    D[1049] = 32;
    D[1050] = 0;
    D[1062] = MapKn2000PanelCode(S(357));
    D[1063] = MapKn2000PanelCode(S(358));
    if (mkb) s += 2;
    D[1090] = S(480);
    D[1092] = S(481);
    const std::uint8_t mode = source[static_cast<std::size_t>(s0 + (mkb ? 535 : 375))];
    // The flag is set here and not cleared. ConvertKn2000PanelToKn3000 reads it for its kit codes,
    // so the global block has to be converted before the panels.
    if ((mode & 0x80) != 0 && fromPanelLoad) {
        D[1093] = 4;
        KnPanelMode4 = kTrue;
    } else {
        D[1093] = 0;
    }
    D[1106] = S(494);
    D[1110] = S(496);
}

// Converts the panel entries, then the tail with its two typed blocks. A current panel (stride 32)
// has its tail at 768 and its first block at 844; a stored panel (stride 24) has them at 576 and
// 647. Because source bytes 306 and 309 are rewritten, a record can be converted just once: a
// second run would take a group byte already reduced to 6 as group 0.
void ConvertKn2000PanelToKn3000(KnBytes& source, std::int32_t& s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride) {
    if (stride != 32) stride = 24;
    const bool mkb = KnMkbFile;
    // An MKB entry is 16 bytes instead of 12, and 23 entries with 4 more bytes each push the tail
    // back by the 92 of tailShift.
    const int spacing = mkb ? 16 : 12;
    const std::int32_t tailShift = mkb ? 92 : 0;
    const int t = 24 * stride;
    const int blockAt = t + (stride == 32 ? 76 : 71);
    const int groupAt = t + (stride == 32 ? 170 : 158);
    if (!Reaches(source, s, tailShift + 322) || !Reaches(source, s, 23 * spacing + 11) ||
        !Reaches(destination, d, groupAt + 31) || !Reaches(destination, d, blockAt + 68)) {
        s += tailShift;
        return;
    }
    // The KN2000 global block kept before its conversion (all zero when none was kept).
    const KnBytes& w = Kn2000GlobalCopy;
    const int wShift = mkb ? 160 : 0;
    const int wArrays = mkb ? 168 : 0;
    // Yields 0 past the end, so an empty copy reads as all zero: haveGlobals is then false, and
    // the entries' bytes 14 and 15 and the ten group bytes keep what the destination held.
    auto W = [&w](int n) -> int { return n >= 0 && static_cast<std::size_t>(n) < w.size() ? w[static_cast<std::size_t>(n)] : 0; };
    const bool haveGlobals = W(wShift) != 0;
    // Maps a KN3000 entry to the KN2000 global byte pair for its bytes 14 and 15: entry 0 uses
    // pair 6, at 382 + 4 * 6 = 406 without the MKB shift. Entries 19 and 22 share pair 2. The loop
    // in ConvertKn3000PanelGlobalsToKn2000 holds the same relation turned round, so change the two
    // together.
    static constexpr std::array<int, 24> kPerPart = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                                     18, 19, 20, 21, 3,  4,  5,  2,  1,  22, 2,  0};
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    const bool levels = DestinationModel == kKn3000 || DestinationModel == kKn1500 || DestinationModel == kKn5000;
    for (int i = 0; i < 24; ++i) {
        const std::uint8_t* e = &source[static_cast<std::size_t>(s + spacing * i)];
        std::uint8_t* o = D + stride * i;
        if (i < 23) {
            o[1] = B(stride - 2);
            const int c = e[2];
            const int bank = e[6] & 7;
            // Below 128 the code is a sound number and is translated as bank * 256 + code. From
            // 128 to 239 it is copied with its bank. From 240 it is a kit, numbered from 0 by
            // taking 240 off, which is put back after the mapping.
            if (c < 128) {
                std::int32_t sound = bank * 256 + c;
                const std::int32_t x = TranslateTechnicsSound(sound, FileModel, DestinationModel);
                o[2] = B(x);
                o[3] = B(x / 256);
            } else if (c < 240) {
                o[2] = B(c);
                o[3] = B(bank);
            } else {
                const std::int32_t kit = MapTechnicsKit(bank * 256 + (c - 240), FileModel, DestinationModel);
                o[2] = B((kit & 255) + 240);
                o[3] = KnPanelMode4 != 0 ? 1 : 0;
            }
            if (levels) {
                const int v = e[3];
                const float f = c == 112 ? 0.9f : (c >= 120 && c <= 127 ? 1.15f : 1.0f);
                const float level = static_cast<float>(static_cast<double>(v & 127) * static_cast<double>(f) + (v / 128) * 128);
                o[5] = B(RoundHalfEven(std::clamp(static_cast<double>(level), 0.0, 127.0)));
            }
            o[6] = B(e[4] + (i < 2 ? 16 : 0));
            o[7] = B(128 * Bit(e[6], 6) + 64 * Bit(e[4], 5));
            o[9] = B(64 * Bit(e[5], 7));
            // When byte 1 of the kept global block is 10, the first 16 entries take bytes 10 to 13
            // from four arrays, in the order 938, 992, 974, 956, which is not ascending. Otherwise
            // bytes 11 to 13 get fixed values and byte 10 is left as it was.
            if (W(1 + wShift) == 10 && i < 16) {
                o[10] = B(W(938 + wArrays + i));
                o[11] = B(W(992 + wArrays + i));
                o[12] = B(W(974 + wArrays + i));
                o[13] = B(W(956 + wArrays + i));
            } else {
                o[11] = 64;
                o[12] = 128;
                o[13] = 2;
            }
        }
        if (haveGlobals) {
            const int f = kPerPart[static_cast<std::size_t>(i)];
            const int part = W(382 + wShift + 4 * f);
            const int level = W(383 + wShift + 4 * f) & 7;
            o[14] = B(i == 23 ? level : (e[9] & 0x20) + level);
            o[15] = B(part & ((part & 0x20) ? 239 : 111));
        }
        if (i <= 2) {
            o[16] = e[8];
            o[17] = e[11];
            o[19] = 128;
        }
    }

    // Raised only now, because the entries above are counted from the unshifted position. From
    // here on the offsets are the same for both file kinds.
    s += tailShift;
    std::uint8_t* S = &source[static_cast<std::size_t>(s)];
    std::uint8_t* T = D + t;
    int v = S[278];
    // The two models number the values 4 to 9 differently: 4 and 5 become 8 and 9, and 6 to 9
    // become 4 to 7, so 132 turns into 136. ConvertKn3000PanelToKn2000 has the opposite shift.
    if (FileModel == kKn2000 && (v & 0x80) != 0) {
        const int l = v & 127;
        if (l >= 4 && l <= 5) v = 128 + l + 4;
        else if (l >= 6 && l <= 9) v = 128 + l - 2;
    }
    T[38] = B(v);
    T[39] = S[288] & 7;
    T[41] = B(224 + 8 * Bit(S[280], 2) + (S[280] & 3));
    T[42] = S[282];
    T[43] = S[283];
    T[44] = 0;
    T[45] = S[278] < 128 ? B(16 * (1 + Bit(S[288], 4))) : 0;
    // S[290] and S[291] form one number, the second being its lowest bit. From 240 on it is split
    // into seven low bits and the rest: 150 and 0 give 300, stored as 44 and 2. Smaller numbers
    // fit in one byte with a zero beside them.
    const int u = 2 * S[290] + S[291];
    T[46] = B(u < 240 ? u : (u & 127));
    T[47] = B(u < 240 ? 0 : u / 128);
    const int near = stride == 32 ? 0 : 4;   // a stored panel keeps these bytes 4 (5) lower
    T[54 - near] = S[296];
    T[55 - near] = S[297];
    T[57 - near] = S[301];
    T[63 - (stride == 32 ? 0 : 5)] = S[307] & 128;
    D[blockAt] = MapKn2000ParamBlockType(S[309]);
    ConvertKn2000ParamBlockToKn3000(D[blockAt], source, s + 310, destination, d + blockAt + 1);
    // Must come before FillKnPanelGroupList, which replaces S[306] by the bare group; after that
    // the division by 16 would give 0.
    D[blockAt + 32] = MapKnPanelGroupCode(static_cast<std::uint8_t>(S[306] / 16));
    FillKnPanelGroupList(destination, d + blockAt, S[306]);
    D[blockAt + 64] = S[304];
    D[blockAt + 65] = S[319];
    D[blockAt + 66] = S[305];
    D[blockAt + 68] = S[307] & 15;
    D[groupAt + 16] = S[322];
    if (haveGlobals) {
        for (int n = 0; n < 10; ++n) D[groupAt + 22 + n] = B(W(370 + wShift + n));
        // Bits 5 and 6 sit in the second of these bytes on the KN2000 but in the first on the
        // KN3000, so they are merged after the copy.
        D[groupAt + 22] = B((D[groupAt + 23] & 0x60) + (D[groupAt + 22] & 0x1F));
        D[groupAt + 27] &= 0x7F;
        D[groupAt + 28] |= 4;
        D[groupAt + 29] |= 0x20;
    }
}

// ---- Down from KN3000

std::uint8_t MapKn3000PanelCodeToKn2000(std::uint8_t code) {
    if (code == 0 || code == 64) return 22;
    if (code == 136) return 18;
    if (code == 144) return 17;
    if (code >= 146 && code <= 148) return B(code - 127);
    if (code == 149) return 21;
    if (code == 150) return 23;
    if (code == 151 || code == 173) return 47;
    if (code == 152) return 48;
    if (code == 153) return 24;
    if (code >= 156 && code <= 159) return 46;
    if (code >= 160 && code <= 162) return B(code - 135);
    if (code == 176) return 28;
    if (code >= 192 && code <= 207) return B(code - 191);
    if (code >= 208 && code <= 215) return B(code - 170);
    return code;
}

// A result of 0 means there is no matching KN2000 block; ConvertKn3000PanelToKn2000 then writes a
// fixed type 1 block instead of converting.
std::uint8_t MapKn3000ParamBlockTypeToKn2000(std::uint8_t type) {
    switch (type) {
    case 1: case 2: case 6: case 50: case 53: case 71: case 74: return 1;
    case 32: case 96: case 98: return 2;
    case 33: case 34: case 97: case 99: return 3;
    case 3: case 35: return 4;
    case 9: case 64: case 65: case 66: case 67: case 68: case 69: case 70: case 72: return 5;
    case 10: return 6;
    case 4: case 73: return 7;
    case 5: return 8;
    default: return 0;
    }
}

// `type` is still the KN3000 type and P(n) counts from the type byte at `block`, while D starts at
// the first KN2000 parameter, after the type. The eight bytes are cleared first, so the cases that
// write through `word` leave bytes 3 to 5 zero.
void ConvertKn3000ParamBlockToKn2000(std::uint8_t type, const KnBytes& source, std::int32_t block, KnBytes& destination,
                                     std::int32_t at) {
    if (!Reaches(source, block, 21) || !Reaches(destination, at, 7)) return;
    auto P = [&source, block](int n) -> int { return source[static_cast<std::size_t>(block + n)]; };
    // The mask undoes the wrapped negatives: 252 / 2 + 50 = 176, whose low seven bits are 48. A
    // source value of 20 gives 60 without needing it.
    auto H = [](int x) { return B((x / 2 + 50) & 0x7F); };
    std::uint8_t* D = &destination[static_cast<std::size_t>(at)];
    std::fill(D, D + 8, 0);
    // Joins low and high byte, caps the value at 500 and splits it again: 88 and 2 are 600,
    // written as 244 and 1.
    auto word = [D](int a, int b) {
        const int v = std::min(500, a + 256 * b);
        D[0] = B(v);
        D[1] = B(v / 256);
    };
    auto V = [](int a, int b) { return B(std::min(250, a + 256 * b)); };
    auto set = [D](std::initializer_list<int> values) {
        int i = 0;
        for (int v : values) D[i++] = B(v);
    };
    switch (type) {
    case 1: case 6: set({P(1) / 2, P(2), 0, 0, 0, 0, 45, P(21) / 4}); break;
    case 71: set({P(4) / 2, P(5), 0, 0, 0, 0, 45, P(21) / 4}); break;
    case 2: case 50: case 53: case 74: set({30, 7, 0, 0, 0, 0, 45, 20}); break;
    case 3: case 35: set({9, 10, 60, 0, 0, 0, 70, 50}); break;
    case 4: set({P(1) / 7, P(1) / 7, P(2) * 2, H(P(3)), P(4), P(5), 45, P(21)}); break;
    case 73: set({P(4) / 7, P(4) / 7, P(5) * 2, H(P(6)), P(7), P(8), 45, P(21)}); break;
    case 5: set({RoundHalfEven(P(1) * 0.85), P(2), H(P(3)), P(4), 0, 0, 45, P(21)}); break;
    case 9: word(P(1), P(2)); D[2] = H(P(5)); D[6] = B(P(8) / 7); D[7] = B(P(21) / 3); break;
    case 64: case 67: word(P(2), P(3)); D[2] = H(P(6)); D[6] = B(P(12) / 7); D[7] = B(P(21) / 3); break;
    case 65: case 66: case 68: word(P(2), P(3)); D[2] = H(P(6)); D[6] = B(P(15) / 7); D[7] = B(P(21) / 3); break;
    case 69: word(P(2), P(3)); D[2] = H(P(6)); D[6] = B(P(8) / 7); D[7] = B(P(21) / 3); break;
    case 70: word(P(5), P(6)); D[2] = H(P(9)); D[6] = B(P(11) / 7); D[7] = B(P(21) / 3); break;
    case 72: word(P(4), P(5)); D[2] = H(P(8)); D[6] = B(P(10) / 7); D[7] = B(P(21) / 3); break;
    case 10:
        set({V(P(5), P(6)), V(P(7), P(8)), V(P(1), P(2)), V(P(3), P(4)), H(P(13)), H(P(13)), RoundHalfEven(P(15) * 0.6),
             P(21)});
        break;
    case 32: case 33:
        set({1, (P(1) + P(2)) / 4, 0, 0, 0, 0, RoundHalfEven(std::min(99.0, P(3) * 0.8)), std::min(99, P(21) * 2)});
        break;
    case 96: case 97:
        set({1, (P(7) + P(8)) / 4, 0, 0, 0, 0, RoundHalfEven(std::min(99.0, P(9) * 0.8)), std::min(99, P(21) * 2)});
        break;
    case 98: case 99:
        set({1, (P(3) + P(4)) / 4, 0, 0, 0, 0, RoundHalfEven(std::min(99.0, P(12) * 0.8)), std::min(99, P(21) * 2)});
        break;
    default: break;
    }
}

std::uint8_t MapKn3000GroupTypeToKn2000(std::uint8_t type) {
    switch (type) {
    case 9: return 7;
    case 10: return 9;
    case 17: case 22: return 1;
    case 20: return 2;
    case 18: case 21: return 3;
    case 19: case 24: case 25: return 4;
    case 23: case 26: case 27: return 5;
    default: return 0;
    }
}

// The type byte lies one before `at` and decides where the level is: byte 8 for type 9, byte 15
// for type 10, byte 5 otherwise. The search returns the first step whose table value, less 5
// percent, reaches the level: 70 under type 16 is above 64 * 0.95 = 60.8 and stops at 74 * 0.95 =
// 70.3, step 3. A level above the seven tested steps, or a position outside the array, gives 7.
std::uint8_t FindKnLevelStep(const KnBytes& source, std::int32_t at) {
    if (!Reaches(source, at - 1, 15)) return 7;
    auto P = [&source, at](int n) -> int { return source[static_cast<std::size_t>(at - 1 + n)]; };
    const int t = P(0);
    const int v = t == 9 ? RoundHalfEven(P(8) * 1.1) : (t == 10 ? RoundHalfEven(P(15) * 1.1) : P(5));
    const auto& table = t < 16 ? kLevelsB : kLevelsA;
    for (int k = 0; k < 7; ++k)
        if (table[static_cast<std::size_t>(k)] * 0.95 >= v) return static_cast<std::uint8_t>(k);
    return 7;
}

void ConvertKn3000PanelGlobalsToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                       bool fromPanelLoad) {
    if (!Reaches(source, s, 1110) || !Reaches(destination, d, 1007)) return;
    const std::uint8_t* S = &source[static_cast<std::size_t>(s)];
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    D[339] = S[1043];
    D[341] = S[1045];
    D[342] = S[1046];
    D[357] = MapKn3000PanelCodeToKn2000(S[1062]);
    D[358] = MapKn3000PanelCodeToKn2000(S[1063]);
    // The whole run is copied first and bytes 371, 375 and 378 are then corrected, so the copy
    // cannot move below them.
    std::copy_n(S + 960, 10, D + 370);
    D[371] = B((S[960] & 0x60) + (S[961] & 0x1F));
    D[375] = S[965] & 0x7F;
    if (fromPanelLoad && (S[965] & 0x04) != 0) {
        D[375] = B((S[965] & 0x7F) + ((S[1093] & 0x04) ? 0x80 : 0));
        if (D[375] & 0x80) KnPanelMode4 = kTrue;
    }
    D[378] = S[968] & ~0x40;
    for (int j = 0; j <= 22; ++j) {
        // Gives the KN3000 entry m for KN2000 pair j: pair 0 is the last entry, 23, pair 3 is
        // entry 16 and pair 6 is entry 0.
        const int m = j == 0 ? 23 : j == 1 ? 20 : j == 2 ? 19 : j <= 5 ? j + 13 : j <= 21 ? j - 6 : 21;
        D[382 + 4 * j] = S[32 * m + 15];
        D[383 + 4 * j] = B((S[32 * m + 14] & 7) + 0x10 + (j >= 2 ? 0x20 : 0));
    }
    D[480] = S[1090];
    D[481] = S[1092];
    D[494] = S[1106];
    D[496] = S[1110];
    for (int i = 0; i < 16; ++i) {
        D[938 + i] = S[32 * i + 10];
        D[992 + i] = S[32 * i + 11];
        D[974 + i] = S[32 * i + 12];
        D[956 + i] = S[32 * i + 13];
    }
}

// Writes the typed block first, because defaultBlock is needed in the entry loop, then 23 entries
// of 12 bytes and the tail. The `at` helper picks the offset for the current panel or a stored
// one, 806 or 614 for example.
void ConvertKn3000PanelToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d,
                                std::uint8_t& stride) {
    if (stride != 32) stride = 24;
    const bool current = stride == 32;
    const int a = 24 * stride;
    const int l = a + (current ? 76 : 71);
    if (!Reaches(source, s, current ? 954 : 750) || !Reaches(destination, d, 335)) return;
    const std::uint8_t* S = &source[static_cast<std::size_t>(s)];
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    auto at = [current](int c, int p) { return current ? c : p; };

    const std::uint8_t code = MapKn3000ParamBlockTypeToKn2000(S[l]);
    const bool defaultBlock = code == 0;
    if (!defaultBlock) {
        D[309] = code;
        ConvertKn3000ParamBlockToKn2000(S[l], source, s + l, destination, d + 310);
    } else {
        static constexpr std::array<std::uint8_t, 9> kDefault = {1, 30, 7, 0, 0, 0, 0, 70, 20};
        std::copy(kDefault.begin(), kDefault.end(), D + 309);
    }
    const bool soundBit = PanelMemoryImage.size() > 940 && (PanelMemoryImage[940] & 0x04) != 0;
    std::int32_t d0 = 0;
    for (int i = 0; i <= 22; ++i) {
        const std::uint8_t* E = S + 2 + stride * i;
        std::uint8_t* o = D + 12 * i;
        o[0] = Kn2000EntryCode(i);
        o[1] = 10;
        bool special = false;
        // This one sound has to be caught before the range test below it, which would copy code
        // 128 unchanged instead of translating 7 * 256 + 128.
        if (E[0] == 128 && E[1] == 7) {
            std::int32_t sound = 7 * 256 + 128;
            d0 = TranslateTechnicsSound(sound, FileModel, DestinationModel);
            o[2] = B(d0);
            special = true;
        } else if (E[0] >= 128 && E[0] < 240) {
            o[2] = E[0];
        } else if (E[0] < 128) {
            std::int32_t sound = E[0] + 256 * (E[1] & 7);
            d0 = TranslateTechnicsSound(sound, FileModel, DestinationModel);
            o[2] = B(d0);
        } else {
            d0 = E[0] == 240 && (E[1] & 7) == 6 ? 1536 : MapTechnicsKit(256 * (E[1] & 7) + E[0] % 240, FileModel, DestinationModel);
            o[2] = B((d0 & 255) + 240);
        }
        const int q = d0 / 256;
        o[6] = B(q + (q < 3 && (E[5] & 0x80) ? 96 : 0));
        const float f = E[0] == 112 ? 1.1f : (E[0] >= 120 && E[0] <= 127 ? 0.87f : 1.0f);
        const int level = std::clamp(RoundHalfEven(static_cast<double>(static_cast<float>((E[3] & 0x7F) * f))), 0, 127);
        o[3] = B((E[3] & 0x80) + level);
        o[4] = B((E[4] & 0x4F) + ((E[5] & 0x7F) > 30 ? 0x20 : 0));
        if (special) o[4] = B(soundBit ? (o[4] | 0x40) : (o[4] & ~0x40));
        if (defaultBlock) o[4] &= ~0x20;
        o[5] = E[7] > 30 ? 0x80 : 0;
        o[9] = E[12] & 0x20;
        if (i <= 2) {
            o[8] = E[14];
            o[11] = E[15];
        }
    }

    int v = S[at(806, 614)];
    if (v & 0x80) {
        int low = v & 127;
        if (low >= 4 && low <= 7) low += 2;
        else if (low == 8 || low == 9) low -= 4;
        v = 128 + low;
    }
    D[278] = B(v);
    const int mode = S[at(809, 617)];
    D[280] = B(224 + (mode & 3) + ((mode & 0x08) ? 4 : 0));
    D[281] = S[245];
    D[282] = S[at(810, 618)];
    D[283] = B(S[at(811, 619)] + (S[at(812, 620)] & 4));
    D[284] = 0;
    D[285] = 0;
    D[286] = 110;
    D[287] = 128;
    D[288] = B(S[at(807, 615)] + ((S[at(813, 621)] & 0x70) ? 16 : 0));
    // Rebuilds the number that is split on the way up and halves it; the bit lost goes to D[291].
    // High 2 and low 44 give 300, so 150 and 0.
    D[290] = B(std::min(255, (S[at(815, 623)] * 128 + S[at(814, 622)]) / 2));
    D[291] = S[at(814, 622)] & 1;
    D[296] = S[at(822, 626)];
    D[297] = S[at(823, 627)];
    D[301] = S[at(825, 629)];
    D[304] = S[at(908, 711)];
    D[305] = S[at(910, 713)];
    // Packs group, step and a fixed lowest bit: group 3 with step 4 gives 48 + 1 + 8 = 57, which
    // FillKnPanelGroupList splits into 3 and 4 again.
    D[306] = B(MapKn3000GroupTypeToKn2000(S[l + 32]) * 16 + 1 + 2 * FindKnLevelStep(source, s + l + 33));
    D[307] = B((S[at(831, 634)] & 0x80) + S[at(912, 715)]);
    D[319] = S[at(909, 712)];
    D[322] = S[at(954, 750)];
    static constexpr std::array<std::uint8_t, 5> kTail = {69, 29, 51, 0, 118};
    std::copy(kTail.begin(), kTail.end(), D + 328);
}

}  // namespace qv
