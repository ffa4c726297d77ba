// Sound, multisample and drum-sample numbers between the i-series variants: the i1-i5/ix300,
// the i30 and the i40/i50 number their sounds differently, and a bank or a program file of
// one variant loaded for another has every number translated here.
#include <algorithm>
#include <array>
#include <optional>

#include "makers/korg/korg.h"

namespace qv {

namespace {

// i1-i5 multisample k is i30 multisample kMultisamples[k].
constexpr std::array<std::int16_t, 360> kMultisamples = {
    0, 2, 3, 10, 12, 13, 15, 17, 17, 18, 20, 27, 27, 28, 30, 31, 33, 34, 35, 36,
    37, 38, 39, 40, 41, 42, 43, 49, 49, 51, 48, 48, 56, 57, 58, 59, 61, 62, 63, 64,
    65, 66, 68, 69, 70, 73, 74, 75, 78, 79, 80, 81, 82, 88, 91, 92, 94, 96, 97, 98,
    100, 101, 102, 103, 104, 107, 108, 109, 113, 113, 119, 120, 121, 124, 125, 126, 129, 130, 131, 132,
    133, 135, 136, 137, 138, 139, 140, 141, 142, 143, 145, 146, 147, 149, 150, 151, 152, 153, 154, 158,
    159, 160, 161, 172, 173, 174, 179, 180, 181, 182, 183, 185, 186, 188, 189, 191, 192, 193, 194, 195,
    191, 192, 196, 202, 196, 204, 207, 208, 210, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222,
    223, 224, 225, 226, 227, 228, 229, 230, 232, 233, 234, 235, 236, 237, 239, 240, 241, 242, 244, 245,
    246, 247, 251, 252, 253, 254, 255, 259, 260, 262, 263, 265, 266, 267, 268, 269, 270, 271, 275, 276,
    277, 278, 279, 281, 284, 284, 295, 299, 296, 297, 410, 411, 303, 304, 305, 307, 312, 313, 503, 311,
    224, 336, 320, 321, 320, 321, 312, 324, 325, 326, 326, 327, 328, 330, 331, 332, 333, 334, 338, 337,
    338, 339, 339, 340, 340, 341, 341, 367, 375, 374, 476, 373, 393, 386, 387, 388, 389, 391, 392, 394,
    395, 399, 400, 412, 413, 429, 430, 437, 438, 416, 443, 439, 440, 441, 442, 382, 444, 402, 405, 407,
    408, 376, 462, 463, 464, 465, 452, 381, 318, 319, 448, 449, 433, 455, 456, 457, 445, 446, 450, 451,
    114, 377, 378, 379, 380, 383, 384, 396, 398, 397, 431, 432, 335, 336, 434, 414, 417, 418, 419, 420,
    421, 423, 424, 423, 426, 427, 435, 435, 453, 454, 466, 467, 468, 469, 470, 471, 344, 342, 345, 346,
    347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 359, 360, 361, 362, 363, 364, 365, 366, 468, 468,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The part of the table the reverse search looks at.
constexpr int kMultisampleSearch = 352;

// i30 sounds 128-191, 192-255, (KORGM) 240-255 and 256-319 as i1-i5 sounds.
constexpr std::array<std::int16_t, 64> kI30ToI3Bank128 = {
    128, 128, 128, 135, 132, 133, 191, 7, 0, 132, 108, 11, 12, 11, 14, 46, 137, 139, 138, 139, 19, 21,
    140, 141, 144, 144, 146, 154, 151, 157, 30, 159, 160, 35, 163, 35, 161, 162, 185, 186, 170, 41, 42, 43,
    48, 52, 146, 50, 48, 48, 50, 50, 171, 171, 54, 55, 57, 180, 187, 179, 182, 183, 188, 61};
// Indexed by the sound minus 192. Its last sixteen entries apply only while KorgMFile is 0,
// otherwise the table below takes over for 240-255.
constexpr std::array<std::int16_t, 64> kI30ToI3Bank192 = {
    65, 66, 66, 178, 68, 176, 176, 177, 72, 73, 74, 75, 76, 77, 78, 79, 35, 189, 82, 83, 84, 85,
    86, 87, 51, 51, 73, 91, 92, 93, 94, 95, 143, 81, 174, 129, 51, 172, 51, 168, 104, 105, 106, 107,
    24, 105, 143, 66, 82, 27, 33, 178, 128, 24, 5, 160, 158, 157, 159, 28, 26, 157, 25, 29};
// Sound 240 becomes 119 through this table and 82 through the one above, so the two may not be
// merged.
constexpr std::array<std::int16_t, 16> kI40ToI3Bank240 = {119, 113, 115, 115, 108, 114, 119, 119,
                                                          125, 123, 122, 125, 124, 125, 126, 127};
// Indexed by the sound minus 256. With KorgMFile set, MapI30SoundToI3 answers 304, 305, 312 and
// 314-317 before it gets here.
constexpr std::array<std::int16_t, 64> kI30ToI3Bank256 = {
    131, 129, 128, 130, 133, 132, 132, 128, 138, 139, 137, 138, 181, 171, 38, 81, 157, 151, 145, 151, 142, 131,
    158, 165, 35, 33, 164, 36, 185, 164, 186, 162, 73, 176, 183, 128, 71, 177, 102, 169, 170, 170, 97, 89,
    95, 95, 49, 170, 40, 173, 172, 174, 172, 48, 82, 213, 122, 92, 181, 182, 65, 57, 97, 61};

// Sounds or samples from first to last, both included, all go to the one number in to. Several
// sources may share a target, so such a table cannot simply be read backwards.
struct Range {
    std::int16_t first;
    std::int16_t last;
    std::int16_t to;
};

// Returns the target of the first row that holds v. An empty result means "not listed", which the
// callers mostly answer by keeping the number.
template <std::size_t N>
std::optional<std::int16_t> Lookup(const Range (&rows)[N], std::int16_t v) {
    for (const Range& r : rows)
        if (v >= r.first && v <= r.last) return r.to;
    return std::nullopt;
}

// Folds samples that the i40 numbering has no counterpart for onto a related one: 153 and 154 both
// become 148. A sample missing here keeps its number, apart from 217-221, which are moved by
// calculation.
constexpr Range kDrumSamplesToI40[] = {
    {159, 159, 2},   {12, 12, 6},     {142, 142, 6},   {10, 10, 8},     {7, 7, 9},       {14, 14, 13},
    {18, 18, 13},    {25, 25, 19},    {27, 28, 19},    {26, 26, 20},    {23, 24, 21},    {29, 29, 21},
    {30, 31, 22},    {45, 46, 35},    {43, 43, 38},    {42, 42, 40},    {67, 68, 41},    {72, 72, 47},
    {55, 55, 49},    {63, 63, 49},    {66, 66, 49},    {69, 69, 49},    {71, 71, 49},    {32, 32, 51},
    {53, 54, 51},    {70, 70, 51},    {64, 64, 58},    {273, 274, 58},  {60, 62, 59},    {65, 65, 59},
    {80, 80, 79},    {90, 90, 82},    {91, 91, 83},    {93, 93, 92},    {100, 100, 94},  {96, 97, 95},
    {101, 101, 95},  {114, 114, 95},  {99, 99, 98},    {102, 102, 98},  {106, 106, 105}, {108, 113, 107},
    {119, 119, 118}, {127, 127, 123}, {126, 126, 124}, {128, 128, 125}, {130, 130, 129}, {141, 141, 137},
    {150, 150, 147}, {156, 156, 147}, {151, 151, 148}, {153, 154, 148}, {157, 157, 148}, {152, 152, 149},
    {158, 158, 149}, {165, 165, 161}, {169, 169, 161}, {166, 166, 162}, {167, 167, 163}, {203, 203, 163},
    {160, 160, 164}, {168, 168, 164}, {182, 182, 178}, {195, 196, 188}, {201, 201, 188}, {198, 200, 191},
    {202, 202, 191}, {193, 194, 192}, {103, 104, 207}, {208, 211, 207}, {278, 278, 207}, {229, 232, 228},
    {237, 237, 236}, {243, 243, 239}, {244, 247, 241}, {248, 249, 242}, {271, 272, 254}, {275, 276, 255},
    {277, 277, 256}, {260, 260, 258}, {262, 262, 261}, {73, 73, 270}};

// Several kits share a target: 512, 513 and 514 all become 256. Kits from 512 up that have no row
// pass through MapI30SoundToI3 unchanged.
constexpr Range kI30KitsToI3[] = {
    {512, 514, 256}, {515, 515, 257}, {527, 527, 257}, {539, 540, 257}, {516, 516, 258}, {518, 518, 258},
    {534, 534, 258}, {541, 541, 258}, {517, 517, 262}, {526, 526, 262}, {519, 519, 259}, {532, 532, 259},
    {520, 520, 260}, {535, 535, 260}, {521, 521, 263}, {522, 522, 261}, {528, 528, 261}, {529, 530, 256},
    {533, 533, 256}, {537, 538, 256}};

// Holds the exceptions only. Sounds 448-511 are moved as a block before this table is asked, and
// anything else not listed is the same number in both variants.
constexpr Range kI30ToI40Sounds[] = {
    {240, 240, 82},  {241, 241, 27},  {242, 242, 33},  {243, 243, 195}, {244, 244, 128}, {245, 245, 24},
    {246, 246, 5},   {247, 247, 160}, {248, 248, 29},  {255, 255, 29},  {249, 249, 157}, {253, 253, 157},
    {250, 250, 159}, {251, 251, 28},  {252, 252, 26},  {254, 254, 25},  {304, 304, 40},  {305, 305, 304},
    {314, 314, 56},  {315, 315, 57},  {317, 317, 57},  {316, 316, 192}, {529, 530, 512},
    {537, 537, 512}, {542, 543, 512}, {533, 533, 514}, {527, 527, 515}, {538, 540, 515}, {526, 526, 517},
    {534, 534, 517}, {536, 536, 517}, {541, 541, 517}, {532, 532, 519}, {535, 535, 520}, {528, 528, 522},
    {531, 531, 523}, {546, 551, 544}};

// This is not the table above turned round: it covers 176-191, which that one does not mention,
// and has no rows for kits.
constexpr Range kI40ToI30Sounds[] = {
    {176, 176, 500}, {177, 177, 113}, {178, 179, 115}, {180, 180, 108}, {181, 181, 497}, {182, 183, 119},
    {184, 184, 505}, {185, 185, 506}, {186, 186, 507}, {187, 187, 508}, {188, 188, 509}, {189, 189, 312},
    {190, 190, 510}, {191, 191, 511}, {304, 304, 305}, {305, 305, 450}, {312, 312, 502}, {314, 314, 499},
    {315, 315, 501}, {316, 316, 95},  {317, 317, 122}};

}  // namespace

// A direct table read, and not one that can be undone exactly: entries 7 and 8 both give 17, and
// the last twenty entries give 0.
std::int16_t MapI3MultisampleToI30(std::int16_t v) {
    // A number past the table (a damaged program file) is kept.
    if (v < 0 || v >= static_cast<int>(kMultisamples.size())) return v;
    return kMultisamples[static_cast<std::size_t>(v)];
}

// Searches the forward table backwards. A number without an exact match takes the nearest lower
// one: 11 finds the value 10 and returns index 3.
std::int16_t MapI30MultisampleToI3(std::int16_t v) {
    // The numbers 519-523 lie above the largest table value, 503, and would otherwise all end at
    // its index, 198.
    if (v == 519) return 225;
    if (v >= 520 && v <= 523) return 237;
    // Below the table's smallest value there is nothing lower to take: the first entry.
    if (v <= 0) return 0;
    // The first index of the largest value not above v.
    int best = 0;
    // The table is not sorted, so the whole search part is scanned. The strict comparison keeps
    // the first of equal values: 17 stands at 7 and 8, and 7 is returned.
    for (int k = 0; k < kMultisampleSearch; ++k)
        if (kMultisamples[static_cast<std::size_t>(k)] <= v && kMultisamples[static_cast<std::size_t>(k)] > kMultisamples[static_cast<std::size_t>(best)])
            best = k;
    return static_cast<std::int16_t>(best);
}

// Samples 217-221 move down by five as a block, so 219 becomes 214. The table handles the
// irregular ones, and the rest keep their number.
std::int16_t MapI30DrumSampleToI40(std::int16_t v) {
    if (v >= 217 && v <= 221) return static_cast<std::int16_t>(v - 5);
    if (const auto to = Lookup(kDrumSamplesToI40, v)) return *to;
    return v;
}

// The two upper banks change places: 128-191 goes to 448-511, while 192-255 goes to 384-447. Eight
// kits follow from a list, and sounds below 128 are the same in both.
std::int16_t MapI3SoundToI30(std::int16_t v) {
    if (v >= 128 && v <= 191) return static_cast<std::int16_t>(v + 320);
    if (v >= 192 && v <= 255) return static_cast<std::int16_t>(v + 192);
    static constexpr std::array<std::int16_t, 8> kKits = {512, 515, 517, 519, 520, 522, 518, 521};
    if (v >= 256 && v <= 263) return kKits[static_cast<std::size_t>(v - 256)];
    return v;
}

// The order of the tests is part of the result, since several ranges overlap and the KorgMFile
// cases have to come before the general tables for the same numbers.
std::int16_t MapI30SoundToI3(std::int16_t v) {
    if (const auto kit = Lookup(kI30KitsToI3, v)) return *kit;
    // Both user banks fold onto 192-255, so 386 and 450 each give 194.
    if (v >= 384 && v <= 511) return static_cast<std::int16_t>(v % 64 + 192);
    if (v >= 128 && v <= 191) return kI30ToI3Bank128[static_cast<std::size_t>(v - 128)];
    // Must stand before the 192-255 line, which would also accept these numbers.
    if (v >= 240 && v <= 255 && KorgMFile != 0) return kI40ToI3Bank240[static_cast<std::size_t>(v - 240)];
    if (v >= 192 && v <= 255) return kI30ToI3Bank192[static_cast<std::size_t>(v - 192)];
    // These few numbers override the 256-319 table: 304 gives 171 here but 40 from the table.
    if (KorgMFile != 0) {
        if (v == 304 || v == 305) return 171;
        if (v == 312 || v == 314 || v == 317) return 122;
        if (v == 315 || v == 316) return 95;
    }
    if (v >= 256 && v <= 319) return kI30ToI3Bank256[static_cast<std::size_t>(v - 256)];
    return v;
}

// The bank at 448-511 moves down to 384-447 in one step. The range has no rows in the table, so
// the order of the two steps does not affect the result.
std::int16_t MapI30SoundToI40(std::int16_t v) {
    if (v >= 448 && v <= 511) return static_cast<std::int16_t>(v - 64);
    if (const auto to = Lookup(kI30ToI40Sounds, v)) return *to;
    return v;
}

// Only listed numbers change. The block move of MapI30SoundToI40 has no counterpart here, so
// 384-447 passes through as it is.
std::int16_t MapI40SoundToI30(std::int16_t v) {
    if (const auto to = Lookup(kI40ToI30Sounds, v)) return *to;
    return v;
}

// Picks the translation from the global load state. Source model 11 decides before any bank flag.
// The flags count only for destination 12, and if both are set the i30 one wins. Everything else
// is brought to the i1-i5 numbering.
std::int16_t MapKorgSlotSound(std::int16_t v) {
    if (SourceModel == 11) return MapI3SoundToI30(v);
    if (DestinationModel == 12 && KorgI30UserBank != 0) return MapI30SoundToI40(v);
    if (DestinationModel == 12 && KorgI40UserBank != 0) return MapI40SoundToI30(v);
    return MapI30SoundToI3(v);
}

}  // namespace qv
