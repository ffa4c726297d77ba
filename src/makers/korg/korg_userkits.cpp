// The user drum kits of a Korg source bank's program file: an i1-i5 kit becomes a note map
// (drum sound and pitch class per key), an i30-i50 kit is read key by key, and either gives
// the GS drum note of a key and proposes a GS kit for the track.
#include <algorithm>
#include <array>
#include <optional>

#include "makers/korg/korg.h"

namespace qv {

// BuildI3KitNoteMap reads the strings at index 1 and 2, which become kit 0 and kit 1 of the map.
// In each, records of 22 bytes follow a 10-byte head, so a full kit of 60 records ends at byte
// 1330.
std::array<std::string, 3> I3UserKitData;
// This table has two layouts that share the same entries. For the i1-i5, entries 0-255 hold 128
// keys for each of two kits, packed as sound + 256 * pitch class. For the i30-i50, an entry is one
// byte of the kit image, with 896 bytes per kit. Building the i1-i5 map therefore overwrites the
// start of an i30-i50 image.
std::array<std::int32_t, kKorgUserKitTableSize> KorgUserKitTable{};

namespace {

constexpr std::int32_t kI3KitRecords = 60;
constexpr std::int32_t kI3KitRecordBytes = 22;

// Takes the low eight bits as a two's complement byte, so 0xF6 gives -10. Higher bits are dropped
// first, which lets callers pass a wider packed value.
std::int8_t Signed(std::int32_t byte) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(byte & 0xFF)); }

// A pitch class row: the classes for e up to each bound, the last for every larger e.
struct ClassRow {
    std::uint8_t sound;
    std::array<std::int16_t, 5> upTo;   // inclusive bounds; unused bounds are 32767
    // There is one class more than there are bounds. A class is a semitone shift plus 10, so 10
    // means the note is left alone and 12 means two semitones up.
    std::array<std::uint8_t, 6> classes;
};
// The e that gets here comes from a signed byte and stays at or below 127, so this bound matches
// at once and the classes behind it in a row are only filling.
constexpr std::int16_t kOpen = 32767;
constexpr std::array<ClassRow, 12> kPitchClasses = {{
    {59, {-100, -67, -36, 1, 37}, {3, 5, 7, 9, 10, 12}},
    {60, {-32, 37, 57, 80, 110}, {8, 10, 12, 14, 15, 17}},
    {61, {-12, 12, 32, 55, 72}, {0, 2, 4, 6, 7, 9}},
    {62, {-100, -65, -20, kOpen, kOpen}, {7, 9, 10, 12, 12, 12}},
    {63, {-80, -37, 7, 40, 77}, {8, 10, 12, 14, 15, 17}},
    {64, {-15, 20, 57, 82, 105}, {6, 8, 10, 12, 13, 15}},
    {65, {-77, -37, -2, 32, 77}, {6, 8, 10, 12, 13, 15}},
    {66, {-25, kOpen, kOpen, kOpen, kOpen}, {10, 9, 9, 9, 9, 9}},
    {72, {-7, kOpen, kOpen, kOpen, kOpen}, {10, 9, 9, 9, 9, 9}},
    {78, {-51, kOpen, kOpen, kOpen, kOpen}, {14, 10, 10, 10, 10, 10}},
    {80, {-51, kOpen, kOpen, kOpen, kOpen}, {14, 10, 10, 10, 10, 10}},
    {153, {-60, -20, 15, 50, 87}, {8, 10, 12, 14, 15, 17}},
}};

// The first bound not below e picks the class. Sound 60 with e = 40 passes -32 and 37, stops at 57
// and gives class 12, which MapI3UserKitNote later turns into a shift of +2.
std::uint8_t PitchClass(std::int32_t sound, std::int32_t e) {
    for (const ClassRow& row : kPitchClasses) {
        if (row.sound != sound) continue;
        for (std::size_t k = 0; k < row.upTo.size(); ++k)
            if (e <= row.upTo[k]) return row.classes[k];
        return row.classes[5];
    }
    // Class 0 keeps the packed map entry below 256, which the reader takes as "no shift".
    return 0;
}

// GS note of an i1-i5 drum sound: rows of (note, first sound, last sound).
struct NoteRange {
    std::uint8_t note;
    std::int16_t first;
    std::int16_t last;
};
// The last row matters for unassigned keys: an empty map entry has sound 0, so such a key gives
// note 124 and not its own number.
constexpr NoteRange kI3Sounds[] = {
    {27, 97, 97},   {28, 98, 98},   {29, 100, 101}, {29, 141, 142}, {29, 147, 147}, {30, 99, 99},   {30, 140, 140},
    {31, 109, 109}, {33, 163, 163}, {34, 156, 157}, {34, 164, 164}, {35, 1, 1},     {36, 2, 14},    {37, 37, 37},
    {38, 15, 15},   {38, 17, 17},   {38, 21, 31},   {38, 34, 34},   {38, 36, 36},   {39, 20, 20},   {39, 32, 33},
    {39, 95, 96},   {40, 16, 16},   {40, 18, 19},   {40, 35, 35},   {40, 146, 146}, {42, 49, 49},   {42, 52, 52},
    {43, 60, 60},   {43, 63, 63},   {43, 153, 153}, {44, 51, 51},   {45, 64, 65},   {46, 50, 50},   {46, 53, 53},
    {48, 59, 59},   {48, 62, 62},   {49, 41, 42},   {49, 162, 162}, {51, 55, 55},   {51, 57, 57},   {52, 43, 44},
    {53, 56, 56},   {53, 143, 144}, {54, 86, 86},   {55, 45, 46},   {56, 87, 88},   {57, 47, 48},   {58, 105, 105},
    {59, 58, 58},   {60, 38, 38},   {60, 68, 68},   {60, 78, 78},   {60, 80, 80},   {61, 67, 67},   {62, 69, 69},
    {62, 74, 75},   {62, 79, 79},   {63, 73, 73},   {64, 72, 72},   {65, 89, 90},   {66, 39, 39},   {66, 91, 91},
    {67, 66, 66},   {69, 82, 82},   {70, 81, 81},   {70, 83, 83},   {71, 151, 151}, {72, 152, 152}, {73, 54, 54},
    {73, 106, 106}, {74, 107, 107}, {74, 145, 145}, {75, 70, 71},   {75, 158, 158}, {76, 92, 93},   {76, 112, 112},
    {76, 115, 116}, {76, 119, 119}, {76, 122, 124}, {76, 129, 129}, {76, 131, 131}, {76, 135, 135}, {77, 94, 94},
    {77, 111, 111}, {77, 113, 114}, {77, 117, 118}, {77, 120, 121}, {78, 103, 103}, {79, 104, 104}, {80, 84, 84},
    {81, 85, 85},   {81, 149, 149}, {83, 150, 150}, {83, 161, 161}, {84, 102, 102}, {84, 137, 139}, {84, 148, 148},
    {85, 40, 40},   {85, 108, 108}, {85, 110, 110}, {85, 125, 125}, {85, 159, 160}, {86, 76, 76},   {86, 154, 154},
    {87, 77, 77},   {87, 155, 155}, {124, 0, 0}};

// GS note of an i30-i50 drum sample whose note does not depend on its pitch.
constexpr NoteRange kI30Samples[] = {
    {27, 300, 300}, {28, 263, 263}, {28, 299, 299}, {29, 281, 281}, {29, 302, 302}, {29, 304, 306}, {30, 135, 135},
    {30, 282, 282}, {30, 301, 301}, {30, 303, 303}, {30, 307, 307}, {31, 288, 288}, {33, 404, 405}, {35, 9, 9},
    {35, 21, 21},   {35, 23, 29},   {35, 145, 146}, {35, 159, 159}, {36, 1, 8},     {36, 10, 20},   {36, 22, 22},
    {36, 30, 33},   {36, 180, 181}, {36, 185, 185}, {37, 78, 81},   {38, 34, 34},   {38, 37, 37},   {38, 39, 39},
    {38, 41, 41},   {38, 44, 45},   {38, 48, 50},   {38, 52, 53},   {38, 56, 66},   {38, 68, 68},   {38, 70, 70},
    {38, 72, 72},   {38, 76, 76},   {39, 73, 75},   {39, 269, 270}, {40, 35, 36},   {40, 38, 38},   {40, 40, 40},
    {40, 42, 43},   {40, 46, 47},   {40, 51, 51},   {40, 54, 55},   {40, 67, 67},   {40, 69, 69},   {40, 71, 71},
    {40, 77, 77},   {41, 131, 131}, {41, 287, 287}, {41, 321, 321}, {42, 92, 94},   {42, 100, 100}, {42, 103, 106},
    {42, 113, 113}, {44, 98, 99},   {44, 102, 102}, {45, 143, 143}, {45, 322, 322}, {46, 95, 97},   {46, 101, 101},
    {46, 107, 112}, {46, 114, 114}, {49, 82, 83},   {50, 323, 323}, {51, 115, 115}, {51, 118, 119}, {52, 84, 85},
    {52, 350, 351}, {53, 90, 91},   {53, 116, 116}, {54, 207, 211}, {54, 278, 279}, {54, 345, 345}, {55, 86, 87},
    {56, 232, 233}, {56, 280, 280}, {58, 264, 264}, {59, 88, 89},   {59, 117, 117}, {60, 148, 149}, {60, 151, 152},
    {60, 154, 154}, {60, 214, 214}, {60, 216, 216}, {60, 219, 221}, {60, 231, 231}, {60, 283, 284}, {61, 147, 147},
    {61, 150, 150}, {61, 153, 153}, {61, 176, 177}, {61, 182, 182}, {61, 212, 212}, {61, 250, 252}, {61, 273, 274},
    {62, 155, 155}, {62, 157, 158}, {62, 160, 160}, {62, 162, 164}, {62, 166, 168}, {62, 170, 170}, {62, 172, 173},
    {62, 215, 215}, {63, 174, 174}, {63, 213, 213}, {63, 218, 218}, {63, 285, 286}, {64, 156, 156}, {64, 165, 165},
    {64, 169, 169}, {64, 171, 171}, {64, 175, 175}, {64, 183, 183}, {64, 217, 217}, {65, 144, 144}, {65, 178, 179},
    {65, 234, 240}, {65, 242, 245}, {65, 248, 249}, {66, 184, 184}, {66, 241, 241}, {66, 246, 247}, {68, 227, 227},
    {68, 230, 230}, {68, 324, 324}, {69, 191, 191}, {69, 195, 196}, {69, 198, 203}, {69, 228, 229}, {70, 192, 194},
    {70, 197, 197}, {71, 267, 267}, {72, 268, 268}, {73, 265, 265}, {74, 266, 266}, {75, 256, 257}, {75, 325, 325},
    {76, 139, 139}, {76, 253, 254}, {76, 318, 318}, {77, 255, 255}, {77, 271, 272}, {77, 317, 317}, {78, 186, 186},
    {78, 308, 316}, {78, 375, 375}, {79, 187, 187}, {80, 204, 204}, {80, 206, 206}, {80, 225, 225}, {80, 275, 277},
    {81, 205, 205}, {81, 226, 226}, {81, 319, 320}, {81, 361, 361}, {82, 188, 190}, {83, 222, 222}, {84, 223, 224},
    {85, 258, 262}, {85, 362, 362}, {86, 140, 140}, {86, 142, 142}, {87, 141, 141}};

// Searches the rows in order and returns the note of the first range that holds v, both ends
// included. An empty result lets the caller choose its own fallback, which a note number such as 0
// could not express.
template <std::size_t N>
std::optional<std::int32_t> NoteOf(const NoteRange (&rows)[N], std::int32_t v) {
    for (const NoteRange& r : rows)
        if (v >= r.first && v <= r.last) return r.note;
    return std::nullopt;
}

// The tom rows of the i30-i50: the GS toms 41 to 50 by the sample's pitch.
struct TomRow {
    std::array<std::int16_t, 4> samples;   // -1 = unused
    // A pitch equal to a bound belongs to the lower tom. Sample 127 at pitch 0 meets the third
    // bound and gives note 45, while pitch 1 gives 47.
    std::array<std::int16_t, 5> upTo;      // the bounds between 41|43|45|47|48|50
};
constexpr std::array<TomRow, 8> kToms = {{
    {{120, 122, 123, -1}, {-10, -8, -4, -1, 2}},
    {{121, 124, 125, 126}, {-2, 1, 4, 7, 10}},
    {{129, 136, 137, -1}, {-2, 1, 4, 7, 10}},
    {{127, -1, -1, -1}, {-6, -3, 0, 3, 6}},
    {{128, -1, -1, -1}, {4, 7, 10, 13, 16}},
    {{130, -1, -1, -1}, {-5, -2, 1, 4, 7}},
    {{133, -1, -1, -1}, {-13, -10, -7, -4, -1}},
    {{134, -1, -1, -1}, {-1, 2, 5, 8, 11}},
}};
constexpr std::array<std::uint8_t, 6> kTomNotes = {41, 43, 45, 47, 48, 50};

std::optional<std::int32_t> TomOf(std::int32_t sample, std::int32_t p) {
    for (const TomRow& row : kToms) {
        // The -1 fillers cannot match, because the caller builds the sample number from two
        // unsigned bytes.
        if (std::find(row.samples.begin(), row.samples.end(), sample) == row.samples.end()) continue;
        for (std::size_t k = 0; k < row.upTo.size(); ++k)
            if (p <= row.upTo[k]) return kTomNotes[k];
        return kTomNotes[5];
    }
    if (sample == 132) {
        // Pitched this far down, the sample counts as no tom, and the caller falls back to the key
        // itself.
        if (p <= -57) return std::nullopt;
        constexpr std::array<std::int16_t, 5> upTo = {-7, -4, -1, 2, 5};
        for (std::size_t k = 0; k < upTo.size(); ++k)
            if (p <= upTo[k]) return kTomNotes[k];
        return kTomNotes[5];
    }
    // This sample follows its pitch semitone by semitone around note 47. A signed byte can take
    // the sum from -81 to 174, hence the clamp.
    if (sample == 138) return std::clamp(47 + p, 0, 127);
    if (sample == 161) return p >= 1 && p <= 99 ? 63 : 64;
    return std::nullopt;
}

// Clamping has to come before the narrowing: a note of -3 would otherwise wrap to 253.
std::uint8_t ClampNote(std::int32_t note) { return static_cast<std::uint8_t>(std::clamp(note, 0, 127)); }

// Bytes past the end read as 0, so a short or empty kit string needs no check by the caller. An
// empty one yields records of key 0 and sound 0 and leaves the map empty.
std::int32_t KitByte(const std::string& kit, std::size_t at) {
    return at < kit.size() ? static_cast<std::uint8_t>(kit[at]) : 0;
}

}  // namespace

// Works in three passes over each kit: records become sound plus pitch offset, gaps are filled
// from the next key above, and the offsets are replaced by pitch classes. The order matters, since
// the gap filling calculates with offsets and would go wrong on classes. It must run before
// MapI3UserKitNote is used.
void BuildI3KitNoteMap() {
    std::fill(KorgUserKitTable.begin(), KorgUserKitTable.begin() + 256, 0);
    for (int k = 0; k < 2; ++k) {
        const std::string& kit = I3UserKitData[static_cast<std::size_t>(k + 1)];
        std::int32_t* map = KorgUserKitTable.data() + 128 * k;
        int top = 0;
        for (std::int32_t r = 0; r < kI3KitRecords; ++r) {
            const std::size_t at = 10 + static_cast<std::size_t>(r * kI3KitRecordBytes);
            // The mask keeps a damaged key byte inside this kit's 128 entries.
            const std::int32_t key = KitByte(kit, at + 2) & 127;
            top = std::max(top, key);
            // The offset counts ten units per key. Key 40 with a base of 38 and a fine byte of -30
            // gives 2 * 10 - 3 = 17. The division cuts towards zero, so -35 also counts as -3.
            const std::int32_t offset = (key - KitByte(kit, at + 5)) * 10 + Signed(KitByte(kit, at + 4)) / 10;
            // The offset is stored as a byte, so -5 becomes 251 and is read back through Signed.
            // When two records name the same key, the later one stands.
            map[key] = KitByte(kit, at) + 256 * (offset & 0xFF);
        }
        // Keys above the highest record stay empty. Going upwards means the entry borrowed from is
        // a real record and not one filled in by this loop.
        for (int n = 0; n < 128 && n < top; ++n) {
            if (map[n] != 0) continue;
            int m = n + 1;
            while (m <= top && map[m] <= 0) ++m;
            // Nothing above to borrow from: the key keeps its empty entry.
            if (m > top) continue;
            // Each key further down lowers the pitch by ten units. The stored byte is used
            // unsigned, and the mask makes this come out right: 251 (-5) borrowed two keys down is
            // 251 - 20 = 231, which is -25.
            const std::int32_t offset = map[m] / 256 - (m - n) * 10;
            map[n] = map[m] % 256 + 256 * (offset & 0xFF);
        }
        for (int n = 0; n < 128; ++n) {
            // An empty entry is left at 0 so that it stays recognisable as unassigned.
            if (map[n] == 0) continue;
            const std::int32_t sound = map[n] % 256;
            map[n] = sound + 256 * PitchClass(sound, Signed(map[n] / 256));
        }
    }
}

// Reads the map left by BuildI3KitNoteMap. Kit numbers are forced to 0 or 1 and keys to 0-127, so
// no argument can index outside the map.
std::uint8_t MapI3UserKitNote(std::int32_t kit, std::int32_t key, std::uint8_t& proposal) {
    const std::int32_t entry = KorgUserKitTable[static_cast<std::size_t>(std::clamp(kit, 0, 1) * 128 + (key & 127))];
    const std::int32_t sound = entry % 256;
    // An entry of 3132 is sound 60 with class 12, a shift of +2. With the table's note 43 for that
    // sound the result is 45.
    const std::int32_t shift = entry >= 256 ? entry / 256 - 10 : 0;
    // The first key whose sound points to a kit decides. Later calls for the same track find the
    // proposal set and leave it alone, so the caller starts each track with 0.
    if (proposal == 0) {
        if (sound == 27 || sound == 29) proposal = 1;
        else if (sound == 30 || sound == 31 || (sound >= 62 && sound <= 64)) proposal = 2;
        else if (sound == 20 || (sound >= 34 && sound <= 36) || sound == 146) proposal = 4;
    }
    return ClampNote(NoteOf(kI3Sounds, sound).value_or(key) + shift);
}

// The key comes before the kit here, the reverse of MapI3UserKitNote, and the compiler will not
// notice a swap of the two.
std::uint8_t MapI30UserKitNote(std::int32_t key, std::int32_t kit, std::uint8_t& proposal) {
    // Keys outside the kit's 88 and kits past the eighth have no record: the key stays.
    if (key < 21 || key > 108 || kit < 0 || kit > 7) return ClampNote(key);
    // A kit is a 16-byte head and 88 keys of 10 bytes, together 896. The last entry this function
    // can touch is 7163, for kit 7 and key 108.
    const std::size_t at = static_cast<std::size_t>(kit * 896 + 16 + (key - 21) * 10);
    // The sample number is stored low byte first: bytes 0x2C and 0x01 give 300.
    const std::int32_t sample = (KorgUserKitTable[at] & 0xFF) + 256 * (KorgUserKitTable[at + 1] & 0xFF);
    const std::int32_t p = Signed(KorgUserKitTable[at + 5]);
    if (proposal == 0) {
        const auto in = [&](int a, int b) { return sample >= a && sample <= b; };
        if (in(1, 3) || in(13, 15) || sample == 48 || sample == 50 || sample == 52 || sample == 129 || sample == 130) proposal = 3;
        else if (sample == 132) proposal = 4;
        else if (in(58, 65) || in(103, 112) || sample == 133 || sample == 134) proposal = 5;
        else if (sample == 17) proposal = 6;
        else if (sample == 12) proposal = 7;
        else if (in(73, 77)) proposal = 8;
        else if (sample == 33 || sample == 88 || sample == 89) proposal = 9;
    }
    // Samples with a fixed note are looked up first. Those whose note depends on the pitch are in
    // no row of that table and go on to TomOf, and a sample neither one knows keeps the key.
    if (const auto note = NoteOf(kI30Samples, sample)) return static_cast<std::uint8_t>(*note);
    if (const auto tom = TomOf(sample, p)) return ClampNote(*tom);
    return ClampNote(key);
}

}  // namespace qv
