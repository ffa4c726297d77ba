// A KN2000 user sound (144 bytes) brought down to the KN1000 record (64 bytes): the per-layer
// bytes regrouped into triples, banks and small values packed, the layer sounds renumbered,
// the name shortened to nine characters.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "common/name_cleaning.h"
#include "common/strings.h"
#include "makers/technics/kn_sound_record.h"

namespace qv {

namespace {

bool Bit(int v, int n) { return ((v >> n) & 1) != 0; }
std::uint8_t Wrap(std::int64_t v) { return static_cast<std::uint8_t>(v & 255); }

// KN2000 programs of bank 128 and 129 with their KN1000 program (bank 2), in lookup order.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 82> kBank128 = {{
    {0, 58},   {2, 58},   {3, 58},   {7, 22},   {8, 23},   {15, 18},  {16, 19},  {17, 20},  {21, 21},  {26, 32},
    {74, 10},  {13, 38},  {12, 35},  {11, 35},  {23, 21},  {29, 27},  {30, 27},  {27, 25},  {28, 26},  {32, 41},
    {33, 42},  {34, 41},  {35, 41},  {37, 43},  {38, 44},  {39, 43},  {41, 43},  {42, 16},  {44, 17},  {45, 17},
    {51, 8},   {52, 8},   {53, 8},   {47, 44},  {48, 44},  {54, 36},  {55, 36},  {56, 37},  {57, 37},  {58, 38},
    {59, 40},  {60, 39},  {61, 39},  {62, 39},  {63, 38},  {64, 11},  {65, 12},  {67, 13},  {69, 9},   {70, 10},
    {72, 44},  {76, 8},   {75, 8},   {78, 8},   {79, 8},   {80, 46},  {81, 47},  {82, 47},  {84, 48},  {85, 48},
    {86, 48},  {87, 7},   {88, 7},   {89, 6},   {90, 5},   {91, 45},  {92, 45},  {93, 48},  {94, 51},  {95, 49},
    {107, 1},  {102, 50}, {96, 51},  {97, 52},  {98, 53},  {99, 53},  {112, 55}, {114, 2},  {116, 55}, {118, 58},
    {120, 59}, {122, 59},
}};
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 8> kBank129 = {{
    {0, 58}, {12, 35}, {23, 21}, {35, 41}, {33, 42}, {38, 44}, {45, 17}, {86, 48},
}};

// The KN1000 program of a bank-128/129 pair, -1 when no row has it.
int LookUpPercussive(int program, int bank) {
    // Other banks match nothing and give -1, which sends the caller on to its search through bank
    // 128.
    if (bank == 128) {
        for (const auto& row : kBank128)
            if (row.first == program) return row.second;
    } else if (bank == 129) {
        for (const auto& row : kBank129)
            if (row.first == program) return row.second;
    }
    return -1;
}

// Programs whose KN1000 sound keeps bank 1; above it the bank comes down to 1.
bool KeepsBankOne(int p) {
    switch (p) {
    case 8: case 9: case 16: case 26: case 29: case 38: case 40: case 41: case 46:
    case 48: case 50: case 51: case 65: case 66: case 68: case 96: case 100: case 107: return true;
    default: return false;
    }
}

}  // namespace

// Writes the new pair back through both references and also returns it as bank * 256 + program. An
// unplaced percussive pair is returned unchanged.
std::int32_t MapKn2000LayerSoundToKn1000(std::uint8_t& program, std::uint8_t& bank) {
    int p = program;
    int b = bank;
    if (b >= 128) {
        int tries = p;
        int tryBank = b;
        // The first attempt uses the given bank; up to ten more try the following programs in bank
        // 128. Program 4 of bank 128 has no row, nor have 5 and 6, so 7 supplies 22 and the result
        // is 2 * 256 + 22 = 534.
        for (int attempt = 0; attempt <= 10; ++attempt) {
            const int found = LookUpPercussive(tries, tryBank);
            if (found >= 0) {
                program = static_cast<std::uint8_t>(found);
                bank = 2;
                return 2 * 256 + found;
            }
            tryBank = 128;
            // The program number wraps from 255 to 0, so the search stays within a byte.
            tries = (tries + 1) & 255;
        }
        // No row places it: the pair stays as it was.
        return b * 256 + p;
    }
    switch (p) {
    case 7: p = 8; break;
    case 14: p = 13; break;
    case 17: p = 115; break;
    case 21: p = 20; break;
    case 28: p = 26; break;
    case 36: p = 37; break;
    case 39: p = 38; break;
    case 55: p = 52; break;
    case 61: case 62: p = 60; break;
    case 73: p = 66; break;
    case 74: p = 64; break;
    case 75: p = 65, b = 1; break;
    case 93: p = 90; break;
    case 99: p = 32; break;
    case 104: case 105: case 109: p = 107; break;
    case 112: p = 10, b = 0; break;
    // Here the source bank selects the program, so b must still hold its original value; the bank
    // is reduced further down.
    case 116: p = b == 0 ? 16 : b == 1 ? 120 : 121; break;
    case 118: case 119: case 122: case 123: p = 121; break;
    case 120: p = b < 2 ? 78 : 120; break;
    case 126: p = 113; break;
    // Bank 2 survives the reduction below because program 0 is exempt from it.
    case 127: p = 0, b = 2; break;
    default: break;
    }
    // Tests the renumbered program: 39 in bank 3 becomes 38, which keeps bank 1, giving 294, while
    // 21 in bank 1 becomes 20 in bank 0. Programs 0 and 6 keep their bank whatever its size.
    if (KeepsBankOne(p)) b = std::min(b, 1);
    else if (p != 0 && p != 6) b = 0;
    program = static_cast<std::uint8_t>(p);
    bank = static_cast<std::uint8_t>(b);
    return b * 256 + p;
}

// The source is changed too: the layer loop leaves the renumbered programs and banks in it. Pass a
// copy if the KN2000 record is still needed, as LoadDefaultSoundRecord does. A range that doesn't
// fit returns false with both records untouched.
bool ConvertKn2000SoundToKn1000(std::vector<std::uint8_t>& source, std::size_t s, std::vector<std::uint8_t>& destination,
                                std::size_t d) {
    if (s + 144 > source.size() || d + 64 > destination.size()) return false;
    std::uint8_t* S = &source[s];
    std::uint8_t* D = &destination[d];
    std::string name = TrimBlanks(std::string(S, S + 16)) + std::string(10, ' ');
    name = ShortenName(name, static_cast<std::uint8_t>(name.size()), 9).substr(0, 9);
    // Guarantees exactly nine characters, so the copy overwrites the whole name field and leaves
    // no old letters behind.
    name.resize(9, ' ');
    std::copy(name.begin(), name.end(), D);
    // Bits 6-7 stay in place, bit 4 of S[17] moves to bit 2, and bit 7 of S[16] moves to bit 4.
    // S[17] = 0x50 with S[16] = 0x80 gives 64 + 4 + 16 = 84.
    D[9] = Wrap((S[17] & 192) + (Bit(S[17], 4) ? 4 : 0) + (Bit(S[16], 7) ? 16 : 0));
    std::copy_n(S + 18, 3, D + 44);
    // Bits 5-7 carry the layers' bits: the common value keeps to its five bits.
    D[47] = Wrap(std::min<int>(S[21], 31) + (Bit(S[40], 6) ? 32 : 0) + (Bit(S[74], 6) ? 64 : 0) + (Bit(S[108], 6) ? 128 : 0));
    std::copy_n(S + 22, 6, D + 53);
    D[56] = static_cast<std::uint8_t>(D[56] | 0x80);
    const int n = S[31] & 15;
    // Closes the gaps in the KN2000 numbering, so neighbours can merge: 4 and 5 both give 3, 10
    // and 11 both give 8. Bits 6-7 are kept, so 200 becomes 198.
    D[59] = Wrap(n - (n > 2 ? 1 : 0) - (n > 4 ? 1 : 0) - (n > 10 ? 1 : 0) + (S[31] & 192));
    const int t = D[59] & 15;
    const auto set4 = [D](int a, int b, int c, int e) { D[60] = Wrap(a), D[61] = Wrap(b), D[62] = Wrap(c), D[63] = Wrap(e); };
    // For results up to 2 and for 4, these orders undo the shuffles of ConvertKn1000SoundToKn2000,
    // so the four parameters return to their old places.
    if (t <= 2) set4(S[35], S[34], S[32], S[33]);
    else if (t == 4) set4(S[34], S[32], S[33], S[35]);
    else if (t <= 7) set4(S[32], S[33], S[34], S[35]);
    else if (t == 8) D[61] = S[33], D[63] = S[34];
    // D[13] and D[51] are built up by addition in the loop; without these zeros, old destination
    // bits would be mixed in.
    D[13] = 0;
    D[51] = 0;
    for (int k = 0; k < 3; ++k) {
        std::uint8_t* l = S + 40 + 34 * k;
        // l[1] is the program and l[2] the bank. The bank can still exceed 3 here, because
        // programs 0 and 6 and unplaced percussive pairs keep theirs.
        const std::int32_t sound = MapKn2000LayerSoundToKn1000(l[1], l[2]);
        D[10 + k] = Wrap(sound);
        // Two bits a layer: a bank beyond them is limited to 3.
        D[13] = Wrap(D[13] + std::min(sound >> 8, 3) * (1 << (2 * k)));
        D[14 + k] = Wrap(l[5] + (Bit(l[0], 7) ? 128 : 0));
        D[17 + k] = l[8];
        D[20 + k] = l[3];
        D[23 + k] = l[4];
        D[26 + k] = l[11];
        D[29 + k] = l[13];
        D[32 + k] = l[14];
        // Adding 128 to a value below 128 sets the flag bit that ConvertKn1000SoundToKn2000 looks
        // for. Without it, that conversion would replace this value with 0 and the next one with
        // the value of D[32 + k].
        D[35 + k] = Wrap(l[15] + 128);
        D[38 + k] = Wrap(l[16] + 128);
        D[41 + k] = l[17];
        // Division truncates towards zero, so 46 to 54 all give the centre 10, while 43 gives 9
        // and 60 gives 12.
        D[48 + k] = Wrap((l[6] - 50) / 5 + 10);
        // Adding 2 rounds to the nearest fifth: 30 gives 6 and 33 gives 7. As the first two layers
        // these pack into 6 + 7 * 16 = 118.
        const int q = l[12] > 128 ? 0 : (l[12] + 2) / 5;
        if (k < 2) D[51] = Wrap(D[51] + q * (k == 0 ? 1 : 16));
        else D[52] = Wrap(16 * (q & 15));
    }
    return true;
}

}  // namespace qv
