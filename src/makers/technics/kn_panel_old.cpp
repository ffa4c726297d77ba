// Panel records of the two oldest models: KN800 to KN1000, KN1000 (or KN800) up to KN2000 and
// KN2000 down to KN1000.
#include <algorithm>
#include <array>
#include <cmath>

#include "common/bytes.h"
#include "makers/technics/kn_panel.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

// `last` is the offset of the final byte needed, not a length, so a 128-byte record is tested with
// 127. The converters test both arrays with it before their first write, so an array that is too
// short leaves everything as it was.
bool Reaches(const KnBytes& a, std::int64_t at, std::int64_t last) {
    return at >= 0 && at + last < static_cast<std::int64_t>(a.size());
}

std::uint8_t B(std::int64_t v) { return static_cast<std::uint8_t>(v & 255); }

// The tempo byte of a tempo: half of it, at most 255.
std::uint8_t TempoByte() { return static_cast<std::uint8_t>(std::clamp<int>(DestinationTempo / 2, 0, 255)); }

// Reads of the source block taken before anything is written, so that a call in place gives
// what a call into another array gives.
template <std::size_t N>
std::array<std::uint8_t, N> Snapshot(const KnBytes& source, std::int32_t s) {
    // There is no bounds check here: the caller must have shown with Reaches that N bytes follow
    // s.
    std::array<std::uint8_t, N> out{};
    std::copy_n(source.begin() + s, N, out.begin());
    return out;
}

}  // namespace

// Ties go to the even number under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundHalfEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// Unlisted codes pass unchanged, and no result is itself a listed case, so mapping a code twice
// does no harm.
std::uint8_t MapKn800PanelCode(std::uint8_t code) {
    switch (code) {
    case 1: case 3: case 21: return 8;
    case 5: return 14;
    case 7: return 15;
    default: return code;
    }
}

std::uint8_t MapKn1000PanelCode(std::uint8_t code) {
    switch (code) {
    case 10: return 2;
    case 11: return 8;
    case 12: return 9;
    case 13: case 14: case 19: case 20: return 21;
    case 16: case 17: case 18: return 15;
    default: return code;
    }
}

// Fields up to offset 165 keep their places; later ones move up by 2, then 10, then 12, so source
// byte 204 lands at 214. DestinationTempo is set here and read through TempoByte in
// AdaptKn800PanelToKn1000, so the globals have to be converted before the panels.
void ConvertKn800PanelGlobalsToKn1000(const KnBytes& source) {
    KnBytes& image = PanelMemoryImage;
    if (!Reaches(source, 0, 231) || !Reaches(image, 32, 243)) return;
    std::uint8_t* d = &image[32];
    const std::uint8_t* s = source.data();
    d[131] = s[131];
    d[149] = s[149];
    std::copy_n(s + 151, 3, d + 151);
    std::copy_n(s + 162, 4, d + 162);
    std::copy_n(s + 170, 32, d + 172);
    std::copy_n(s + 204, 4, d + 214);
    for (int i = 0; i < 6; ++i) d[218 + i] = s[208 + i] & 3;
    d[228] = 6;
    d[230] = s[220];
    std::copy_n(s + 224, 8, d + 236);
    DestinationTempo = static_cast<std::int16_t>(2 * s[130]);
}

// Changes the record in place, then copies chosen ranges into the image. The bytes between the
// ranges, such as 72, 73 and 87 to 89, keep what the image held. A negative index means the global
// panel at 32; index 2 lands at 416 + 256 = 672.
void AdaptKn800PanelToKn1000(KnBytes& record, int index) {
    const std::int64_t base = index < 0 ? 32 : 416 + 128 * static_cast<std::int64_t>(index);
    if (!Reaches(record, 0, 127) || !Reaches(PanelMemoryImage, base, 127)) return;
    record[86] = TempoByte();
    record[83] = record[77];
    record[76] &= 7;
    record[80] = MapKn800PanelCode(record[80]);
    record[81] = MapKn800PanelCode(record[81]);
    for (int i = 0; i < 8; ++i) {
        std::uint8_t& v = record[static_cast<std::size_t>(2 + 12 * i)];
        // The test for 240 has to come first, since such values also pass the test for 160. From a
        // KN800 file 245 becomes 40, from another model 239.
        if (FileModel == kKn800 && v >= 240)
            v = 40;
        else if (v >= 160)
            v = static_cast<std::uint8_t>(v - 6);
    }
    std::uint8_t* d = &PanelMemoryImage[static_cast<std::size_t>(base)];
    std::copy_n(record.begin(), 72, d);
    std::copy_n(record.begin() + 74, 13, d + 74);
    std::copy_n(record.begin() + 90, 3, d + 90);
    std::copy_n(record.begin() + 98, 4, d + 98);
    d[114] = record[114];
}

// Has to run before ConvertKn1000PanelToKn2000, which reads the KnSavedGlobalBytes and
// KnGlobalTypeBits set here. Both records are given by their start offsets, and the snapshot lets
// them overlap.
void ConvertKn1000PanelGlobalsToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d) {
    if (!Reaches(source, s, 243) || !Reaches(destination, d, 1006)) return;
    const auto S = Snapshot<244>(source, s);
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    const bool k = FileModel == kKn800;
    // Source offsets of the KN800 global block lie 2 (or 10, 12) below those of the KN1000.
    auto at = [k](int kn1000, int kn800) { return static_cast<std::size_t>(k ? kn800 : kn1000); };

    KnSavedGlobalBytes.fill(0);
    for (int i = 0; i < 8; ++i) KnSavedGlobalBytes[static_cast<std::size_t>(i)] = S[at(236 + i, 224 + i)];
    if (k) {
        D[290] = S[130];
        DestinationTempo = static_cast<std::int16_t>(2 * S[130]);
        // With d at 32 these land at image 360 to 362, where the panel conversion picks them up.
        std::copy_n(S.begin() + 143, 3, D + 328);
    }
    D[331] = S[at(217, 207)];
    KnGlobalTypeBits = D[331] & 7;
    D[339] = S[131];
    D[341] = S[133];
    // Scaled to nine tenths: 100 gives 90, and 127 gives 114.
    D[342] = B(RoundHalfEven(S[75] * 0.9));
    D[357] = S[149];
    std::copy_n(S.begin() + 151, 3, D + 359);
    std::copy_n(S.begin() + 162, 4, D + 370);
    // The addition carries into the bits the mask keeps: 4 + 140 is 0x90 and leaves 0x10, while 0
    // + 140 is 0x8C and leaves 0.
    D[377] = B((S[at(197, 195)] + 140) & 0x53);
    // A KN2000 destination keeps its present byte apart from bit 3; for another one the byte is
    // built from the source.
    const std::uint8_t t = DestinationModel == kKn2000 ? D[378] : B((S[at(198, 196)] & 0x27) + 0x90);
    D[378] = B((t & ~0x08) | (S[at(174, 172)] & 0x08));
    const std::uint8_t u = DestinationModel == kKn2000 ? D[379] : 0;
    // The three masks share no bit, so the sum cannot carry.
    D[379] = B((S[at(179, 177)] & 0x40) + (u & 0x9F) + (S[at(187, 185)] & 0x20));

    std::array<bool, 16> used{};
    auto copy2 = [D](int to, int from) { D[to] = D[from], D[to + 1] = D[from + 1]; };
    for (int c = 0; c < 8; ++c) {
        const std::uint8_t v = S[at(172 + 4 * c, 170 + 4 * c)];
        D[382 + 4 * c] = v;
        // Below 64 the low four bits claim a number, so 0x35 claims 5; larger values claim none.
        if (v < 64) used[v & 15] = true;
        D[383 + 4 * c] = S[at(173 + 4 * c, 171 + 4 * c)] & 7;
        switch (c) {
        case 1:
            // The copies are taken before bits 4 and 5 are cleared, so they receive the full
            // value: 0x35 goes to 466 and 410, and 386 becomes 0x05.
            copy2(466, 386), copy2(410, 386);
            D[386] = D[466] & 0xCF;
            break;
        case 2:
            copy2(474, 390), copy2(418, 390), copy2(414, 390);
            D[390] = D[474] & 0xCF;
            break;
        case 3:
            copy2(422, 394);
            D[470] = D[394] & 0xCF;
            D[471] = D[395];
            D[394] = D[422] & 0xCF;
            break;
        case 4:
            copy2(426, 398);
            D[398] = D[426] & 0xCF;
            break;
        case 5:
            copy2(430, 402);
            D[402] = D[430] & 0xCF;
            break;
        default: break;
        }
    }
    // Entries 13 to 22 get the lowest unclaimed numbers in turn. If the parts claim 0 to 7,
    // entries 13 to 20 get 8 to 15 and the loop ends, leaving 21 and 22 as the copies above set
    // them.
    int n = 0;
    for (int f = 13; f <= 22; ++f) {
        while (n <= 15 && used[static_cast<std::size_t>(n)]) ++n;
        if (n > 15) break;
        D[382 + 4 * f] = B(n);
        D[383 + 4 * f] = 48;
        used[static_cast<std::size_t>(n)] = true;
    }
    D[480] = S[at(214, 204)];
    D[481] = S[at(215, 205)];
    D[494] = k ? 6 : S[228];
    // 255 has no successor in a byte; it stays 255.
    D[496] = B(std::min(255, S[at(230, 220)] + 1));
    static constexpr std::array<std::uint8_t, 6> kFirst = {96, 32, 32, 64, 10, 117};
    for (int i = 0; i < 15; ++i) {
        D[956 + i] = D[496];
        D[938 + i] = i < 6 ? kFirst[static_cast<std::size_t>(i)] : 64;
        D[974 + i] = 128;
        D[992 + i] = 64;
    }
}

// Spreads the six 12-byte entries of the source over the 23 of the KN2000 layout. Many steps read
// bytes that earlier steps put into D, so their order matters.
void ConvertKn1000PanelToKn2000(const KnBytes& source, std::int32_t s, KnBytes& destination, std::int32_t d) {
    if (!Reaches(source, s, 127) || !Reaches(destination, d, 335)) return;
    const auto S = Snapshot<128>(source, s);
    std::uint8_t* D = &destination[static_cast<std::size_t>(d)];
    const bool k = FileModel == kKn800;
    const bool imageGlobal = &source == &PanelMemoryImage && s == 32;
    const bool songPanel = &source == &SongHeaderMemory && s % 2048 == 288;

    if (!(imageGlobal && k)) D[290] = S[86];
    // A byte of 20 or less is not taken as a tempo; half of DestinationTempo replaces it.
    if (D[290] <= 20 || (k && (imageGlobal || songPanel))) D[290] = TempoByte();
    std::copy_n(S.begin() + 74, 12, D + 278);
    D[291] = 0;
    bool a = false;
    bool b = false;
    if (k) {
        D[287] = D[281];
        // Both bits have to be read before the mask below drops them. They are applied once the
        // entries are in place.
        a = (D[280] & 0x20) == 0;
        b = (D[280] & 0x40) == 0;
        D[280] &= 7;
        D[282] &= 0xFE;
    }
    if (DestinationModel > kKn1000) {
        D[284] = MapKn1000PanelCode(D[284]);
        D[285] = MapKn1000PanelCode(D[285]);
    }
    D[296] = B((S[90] & 1) + 2 * (((S[90] >> 1) & 1) | (S[92] & 1)));
    D[297] = B(2 * ((S[91] >> 1) & 1));
    D[301] = 0;
    std::copy_n(S.begin() + 98, 4, D + 304);

    const int x = D[306];
    const int low = (x & 15) / 2;
    int h = x & 0xF0;
    // A high nibble above 7 is renumbered with the first saved global byte and cut to 0 to 7. If
    // that byte is 0, nibble 9 becomes 1 + 0 + 2 = 3.
    if (h / 16 > 7) h = ((1 + KnSavedGlobalBytes[0] + 2 * (h / 16 - 8)) * 16) & 0x70;
    // For 0x2A the low nibble 10 is halved to 5 and scaled to 8; with 32 and 1 added the result is
    // 41.
    D[306] = B(RoundHalfEven(low * 0.8 * 2 + h + 1));

    D[309] = 1;
    D[322] = S[114];
    if (!k) {
        std::copy_n(S.begin() + 122, 3, D + 328);
    } else if (PanelMemoryImage.size() > 362) {
        // A KN800 file: the global block's converted bytes at image 360-362.
        std::copy_n(PanelMemoryImage.begin() + 360, 3, D + 328);
    }

    std::copy_n(S.begin(), 72, D);
    // Source entries 2 to 5 are parked at 16 to 19 first, because the next copies overwrite their
    // places. Entries 0 to 6 end up holding source entries 0, 1, 1, 5, 2, 3 and 4.
    std::copy(D + 24, D + 72, D + 192);
    std::copy(D + 12, D + 24, D + 24);
    std::copy(D + 192, D + 228, D + 48);
    std::copy(D + 228, D + 240, D + 36);
    std::copy(D + 228, D + 240, D + 264);
    std::copy(D + 192, D + 204, D + 252);
    // Set after the copying, so entries 4 to 6, which share the same source entries, do not
    // receive the flag.
    if (a) D[195] |= 128;
    if (b) D[207] |= 128, D[219] |= 128;

    // Entry 15 is assembled here and copied to entry 20; the loop below supplies the first two
    // bytes of both.
    D[182] = B(240 + KnGlobalTypeBits);
    D[183] = D[279];
    D[184] = 0;
    D[185] = D[281];
    static constexpr std::array<std::uint8_t, 6> kEntry15 = {0, 15, 128, 0, 2, 0};
    std::copy(kEntry15.begin(), kEntry15.end(), D + 186);
    D[332] = D[279];
    std::copy(D + 180, D + 192, D + 240);

    static constexpr std::array<std::uint8_t, 23> kCodes = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                            12, 13, 15, 17, 19, 21, 26, 27, 28, 29, 30};
    static constexpr std::array<std::uint8_t, 8> kSilent = {0, 100, 5, 128, 0, 9, 128, 32};
    for (int e = 0; e < 23; ++e) {
        std::uint8_t* entry = D + 12 * e;
        if (k) entry[4] = B((entry[4] & 0x48) + 5);
        entry[0] = kCodes[static_cast<std::size_t>(e)];
        entry[1] = 10;
        if (e >= 7 && e <= 14) std::copy(kSilent.begin(), kSilent.end(), entry + 2);
        if (e <= 6) entry[9] = 32;
    }
    for (int e = 0; e < 23; ++e) {
        std::uint8_t* entry = D + 12 * e;
        // Entries 15 and 20 are left out because their 240 plus type bits has to survive. In the
        // others 240 becomes 160.
        if (k && entry[2] >= 240 && e != 15 && e != 20) entry[2] = B(entry[2] - 80);
        entry[6] &= 0xF1;
    }
}

std::uint8_t MapKn2000TypeToKn1000(std::uint8_t type) {
    switch (type) {
    case 1: case 5: case 6: case 12: case 15: return 1;
    case 2: case 11: return 2;
    case 3: case 7: case 10: return 3;
    case 4: case 13: return 4;
    default: return 0;
    }
}

std::uint8_t MapKn2000PartCodeToKn1000(std::uint8_t code) { return MapKn800PanelCode(code); }

// The mask keeps the index inside the table, and a result is at most 7, so the caller can shift it
// into the high nibble.
std::uint8_t MapKn2000GroupToKn1000(std::uint8_t group) {
    static constexpr std::array<std::uint8_t, 16> kGroups = {0, 2, 1, 4, 4, 3, 5, 6, 7, 7, 0, 0, 0, 0, 0, 0};
    return kGroups[group & 15];
}

namespace {

// The image is recognised by its address, so a copy of it would get 288 for the global panel
// instead of 32.
std::int64_t Kn1000Base(const KnBytes& destination, int index) {
    if (index >= 0) return 416 + 128 * static_cast<std::int64_t>(index);
    return &destination == &PanelMemoryImage ? 32 : 288;
}

}  // namespace

void ConvertKn2000PanelGlobalsToKn1000(const KnBytes& source, KnBytes& destination) {
    const std::int64_t base = Kn1000Base(destination, -1);
    if (!Reaches(source, 0, 496) || !Reaches(destination, base, 230)) return;
    const std::uint8_t* S = source.data();
    std::uint8_t* D = &destination[static_cast<std::size_t>(base)];
    const int v = S[339];
    // Zero is handled apart because v - 1 would be -1 and give 8. 1 to 8 give 0, and 73 gives 72.
    D[131] = v == 0 ? 0 : B(((v & 0x40) + 8) & (v - 1));
    D[133] = S[341];
    D[149] = S[357];
    std::copy_n(S + 359, 3, D + 151);
    std::copy_n(S + 370, 4, D + 162);
    for (int i = 0; i < 8; ++i) {
        D[173 + 4 * i] = B((S[383 + 4 * i] & 7) + ((S[377] & 0x10) ? 16 : 0) + ((S[377] & 0x40) ? 64 : 0));
        D[174 + 4 * i] = B((S[378] & 0x27) + (i == 0 && (S[378] & 0x08) ? 8 : 0));
        D[175 + 4 * i] = 0;
    }
    // These have to follow the loop, which sets both bytes to 0.
    if (S[379] & 0x40) D[179] = 64;
    if (S[379] & 0x20) D[187] = 32;
    D[214] = S[480];
    D[215] = S[481];
    D[217] = MapKn2000TypeToKn1000(S[331] & 0x0F);
    D[228] = S[494];
    // Undoes the + 1 of the upward conversion; 0 stays 0 instead of wrapping to 255.
    D[230] = S[496] == 0 ? 0 : B(S[496] - 1);
}

void ConvertKn2000PanelToKn1000(const KnBytes& source, KnBytes& destination, int index) {
    const std::int64_t base = Kn1000Base(destination, index);
    if (!Reaches(source, 0, 335) || !Reaches(destination, base, 127)) return;
    const std::uint8_t* S = source.data();
    std::uint8_t* D = &destination[static_cast<std::size_t>(base)];
    std::copy_n(S + 278, 14, D + 74);
    D[80] = MapKn2000PartCodeToKn1000(D[80]);
    D[81] = MapKn2000PartCodeToKn1000(D[81]);
    // The copy above brought half the tempo and its odd unit: tempo 121, stored as 60 and 1,
    // becomes 61.
    if (D[87] & 1) D[86] = B(std::min(255, D[86] + 1));
    D[90] = S[296];
    D[91] = 0;
    D[92] = 0;
    std::copy_n(S + 304, 4, D + 98);
    // Only the high nibble is remapped: 0x29 becomes 0x19.
    D[100] = B(MapKn2000GroupToKn1000(static_cast<std::uint8_t>(D[100] >> 4)) * 16 + (D[100] & 15));
    D[101] = B((D[101] & 0x90) + (D[101] & 3));
    D[114] = S[322];
    std::copy_n(S + 328, 3, D + 122);

    std::copy_n(S + 2, 10, D + 2);
    std::copy_n(S + 194, 10, D + 26);
    std::copy_n(S + 206, 10, D + 38);
    std::copy_n(S + 218, 10, D + 50);
    std::int32_t from = 26;
    // The first of 16 entries whose byte 2 is 40 to 47, 94, 98 or 122 to 127 fills entry 5.
    // Without a match `from` stays at 26, which is entry 2.
    for (int i = 0; i < 16; ++i) {
        const int c = S[12 * i + 2];
        if (c < 128 && ((c >= 40 && c <= 47) || c == 94 || c == 98 || c >= 122)) {
            from = 12 * i + 2;
            break;
        }
    }
    std::copy_n(S + from, 10, D + 62);
    if (S[297] != 0) D[91] = 4;
    D[75] = S[183];
    D[77] = S[185] & 0x80;

    static constexpr std::array<std::uint8_t, 6> kCodes = {0, 1, 8, 9, 10, 12};
    for (int j = 0; j < 6; ++j) {
        std::uint8_t* e = D + 12 * j;
        e[0] = kCodes[static_cast<std::size_t>(j)];
        e[4] &= 0x7F;
        const int l = e[2];
        if (l < 128) {
            // The sound number spans two bytes: 5 with low bits 1 in byte 6 means 5 + 256 = 261.
            // The translated number is split the same way, and bits 5 and 6 of byte 6 are kept.
            std::int32_t sound = l + 256 * (e[6] & 7);
            const std::int32_t r = TranslateTechnicsSound(sound, FileModel, DestinationModel);
            e[2] = B(r);
            e[6] = B((e[6] & 0x60) + r / 256);
        } else {
            e[6] = B((e[6] & 0x60) + (e[6] & 7));
            // Values from 128 up are not translated, but from 160 they shift: 170 becomes 164, or
            // 160 for a destination above the KN2000.
            if (l >= 160) e[2] = B(l - (DestinationModel > kKn2000 ? 10 : 6));
        }
    }
    D[72] = 18;
}

}  // namespace qv
