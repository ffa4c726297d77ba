// User-sound records brought down from the 470-byte form to the KN2000 record and from there
// to the KN1000 record, the KN1500 record raised, sound memories read across those models,
// and the memory sounds of a style replaced by their presets.
#include <gtest/gtest.h>

#include <string>

#include "makers/technics/kn_sound_record.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace technicstest;

// Byte n of layer k of a 470-byte record, and of a KN2000 record.
constexpr std::size_t L3(int k, int n) { return static_cast<std::size_t>(102 + 81 * k + n); }
// Layers run from 0 to 2 and n from 0 to 33, so the last layer byte is 40 + 34 x 2 + 33 = 141.
// Bytes 142 and 143 belong to no layer.
constexpr std::size_t L2(int k, int n) { return static_cast<std::size_t>(40 + 34 * k + n); }

// Converts single 470-byte records with the KN2000 as destination. The model and its limits are
// global, so SetUp sets them again for each test.
class KnSoundDown : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        DestinationModel = kKn2000;
        SetKnDestinationLimits(kKn2000);
    }
    // Layers playing program 1 of bank 0 (no translation, no rescale), everything else 0.
    static Bytes Record470() {
        Bytes r(471, 0);
        for (int k = 0; k < 4; ++k) r[L3(k, 2)] = 1;
        return r;
    }
    // The record comes in by value, so a test can change its own copy step by step and convert it
    // again. The 0xEE fill makes bytes the conversion leaves alone recognisable.
    static Bytes Down(Bytes r) {
        Bytes out(144, 0xEE);
        EXPECT_TRUE(ConvertKn3000SoundToKn2000(r, 0, out, 0));
        return out;
    }
};

TEST_F(KnSoundDown, CommonBytesAndTheBlockGroups) {
    struct Case {
        const char* what;
        std::uint8_t s41, s42;
        std::uint8_t d17;
    };
    // Byte 41 and the two halves of byte 42 each lose 7, stop at 0 and take two bits of byte 17.
    // In the last case 3 gives 0, the high half 9 gives 2 and the low half 8 gives 1, so the byte
    // is 2 x 16 + 1 x 4 = 36.
    for (const Case& c : {Case{"all at 7", 7, 119, 0}, Case{"all at 10", 10, 170, 252}, Case{"below 7 counts 0", 3, 0x98, 36}}) {
        Bytes r = Record470();
        r[41] = c.s41, r[42] = c.s42;
        EXPECT_EQ(Down(r)[17], c.d17) << c.what;
    }

    // No layer selects a block: block 0, map A on it; nothing flags a layer.
    Bytes r = Record470();
    // Block b lies at 43 + 4b, four bytes long. Filling all eight blocks with their indices first
    // makes a read from the wrong block show up as a wrong number.
    for (std::size_t i = 43; i < 75; ++i) r[i] = static_cast<std::uint8_t>(i);
    r[43] = 2, r[44] = 100, r[46] = 0xFF;
    Bytes out = Down(r);
    EXPECT_EQ(out[18], 0);
    EXPECT_EQ(out[19], 3);
    // The second byte of a block is divided by 1.7 and rounded: 100 gives 59 here, and further
    // down 10 gives 6 and 40 gives 24.
    EXPECT_EQ(out[20], 59);
    // Only the low five bits of the block's fourth byte arrive: 0xFF gives 31, and 0x6F below
    // gives 15.
    EXPECT_EQ(out[21], 31);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[L2(k, 0)] & 64, 0);

    // Only the second group (layer 1 selects block 7).
    r[L3(1, 38)] = 224;
    // Block 7 starts at 43 + 4 x 7 = 71. With the first group unused, its values fill bytes 20 and
    // 21 as well as byte 18, while byte 19 stays 0.
    r[71] = 41, r[72] = 10, r[74] = 0x6F;
    out = Down(r);
    EXPECT_EQ(out[18], 10);
    EXPECT_EQ(out[19], 0);
    EXPECT_EQ(out[20], 6);
    EXPECT_EQ(out[21], 15);
    EXPECT_EQ(out[L2(1, 0)] & 64, 64);

    // Both groups: the first group's block (layer 2 selects block 2) gives D19-D21.
    r[L3(2, 6)] = 0xA0;
    // Block 2 starts at 43 + 4 x 2 = 51. Byte 18 keeps its 10 from the second group, because the
    // first group takes over only the bytes after it.
    r[51] = 20, r[52] = 40;
    out = Down(r);
    EXPECT_EQ(out[18], 10);
    EXPECT_EQ(out[19], 24);
    EXPECT_EQ(out[20], 24);

    // No header choice: D25 0, D26/D27 from block 1, D16 bit 6 clear.
    Bytes h = Record470();
    h[24] = 4, h[27] = 9, h[47] = 20, h[48] = 9;
    out = Down(h);
    EXPECT_EQ(out[25], 0);
    EXPECT_EQ(out[26], 60);
    EXPECT_EQ(out[27], 44);
    EXPECT_EQ(out[16] & 64, 0);
    // A header choice: byte 24 at 6 picks block 2, x = 4 gives f = 1.
    h[24] = 6, h[23] = 4, h[51] = 40, h[52] = 30, h[54] = 0xC0;
    out = Down(h);
    EXPECT_EQ(out[16] & 64, 64);
    EXPECT_EQ(out[25], 16 + 3);
    EXPECT_EQ(out[26], 100);
    EXPECT_EQ(out[27], 74);
    // The conversion stops after the third layer, so the last two bytes of the record keep
    // whatever the caller had there.
    EXPECT_EQ(out[142], 0xEE);
    EXPECT_EQ(out[143], 0xEE);
}

TEST_F(KnSoundDown, TheFourthLayerTakesTheLastFreeSlot) {
    Bytes r = Record470();
    r[L3(3, 2)] = 4;  // layer 3 plays program 4 (program 5 bank 1 on the KN2000)
    r[L3(3, 23)] = 80;
    // Byte 17 marks layer k at bit 2k, so this is layers 0, 1 and 3. Slot 2 is the one left free,
    // and layer 3 moves there with its sound, level and active bit.
    r[17] = 0x40 | 0x01 | 0x04;
    r[23] = 0x0F;
    Bytes out = Down(r);
    EXPECT_EQ(out[L2(2, 0)] & 0x80, 0x80);
    EXPECT_EQ(out[L2(2, 1)], 5);
    EXPECT_EQ(out[L2(2, 2)], 1);
    EXPECT_EQ(out[L2(2, 5)], 80);
    // With all three slots in use the fourth layer is lost.
    r[17] = 0x40 | 0x15;
    out = Down(r);
    // Slot 2 now shows layer 2's own program 1 and level 0, not the 5 and 80 of layer 3.
    EXPECT_EQ(out[L2(2, 1)], 1);
    EXPECT_EQ(out[L2(2, 5)], 0);
    // Without the flag nothing of layer 3 is read.
    r[17] = 0x01;
    Bytes before = r;
    Bytes copy = r;
    Bytes target(144, 0);
    ConvertKn3000SoundToKn2000(copy, 0, target, 0);
    // This compares the source, not the target: the bytes from 345, where layer 3 begins, to the
    // end of the record must be as they were before the call.
    EXPECT_TRUE(std::equal(copy.begin() + 345, copy.begin() + 470, before.begin() + 345));
}

TEST_F(KnSoundDown, LayerBytesAndTheirMaps) {
    // Map C through d27 (s55 high enough to keep it), map E, the kinds of byte 54.
    struct Case {
        std::uint8_t s77, s54, d27, d30;
    };
    // The neighbours 57, 58 and 59 become 55, 58 and 62, and 84 ends above 85, so the map cannot
    // be replaced by a scale factor. The last two rows repeat one value of byte 77 to show that
    // byte 54 alone changes the outcome, in the second of them byte 30 too.
    for (const Case& c : {Case{58, 0, 58, 0}, Case{57, 0, 55, 0}, Case{59, 0, 62, 0}, Case{84, 0, 88, 0}, Case{85, 0, 85, 0},
                          Case{30, 2, 68, 0}, Case{30, 1, 9, 2}}) {
        Bytes r = Record470();
        r[L3(0, 77)] = c.s77;
        r[L3(0, 55)] = 50;
        r[L3(0, 54)] = c.s54;
        const Bytes out = Down(r);
        EXPECT_EQ(out[L2(0, 27)], c.d27) << int(c.s77);
        EXPECT_EQ(out[L2(0, 30)], c.d30) << int(c.s77);
    }
    Bytes r = Record470();
    // Byte 77 stays 0 here, which takes the other path from the cases above: byte 64, not byte 55,
    // decides the result. Byte 25 shows that a zero source need not give a zero, as it comes out
    // as 253.
    r[L3(0, 42)] = 20, r[L3(0, 44)] = 60, r[L3(0, 25)] = 0, r[L3(0, 64)] = 7, r[L3(0, 55)] = 3;
    const Bytes out = Down(r);
    EXPECT_EQ(out[L2(0, 14)], 13);
    EXPECT_EQ(out[L2(0, 16)], 10);
    EXPECT_EQ(out[L2(0, 7)], 253);
    EXPECT_EQ(out[L2(0, 28)], 7);   // d27 below 20: byte 64 instead of 55
    EXPECT_EQ(out[L2(0, 27)], 7);
}

TEST_F(KnSoundDown, TheGroupOfBytes22To24) {
    struct Case {
        const char* what;
        std::uint8_t s7, s8, s9, s10, s191, s18;
        std::uint8_t d22, d23, d24;
    };
    // Byte 8 decides whether a layer takes part: at 0 the fixed pair 7 and 20 is written, although
    // byte 9 is 100 as in the next row, which gives 0. Otherwise byte 23 starts from 256 minus
    // byte 8: 20 gives 236, which stays, while 127 gives 129, which map D turns into 226.
    const Case cases[] = {
        {"no layer", 50, 0, 100, 0, 0, 0, 0, 7, 20},
        {"map D of 129", 50, 127, 100, 0, 0, 0, 64, 226, 0},
        {"236 stays", 50, 20, 30, 0, 0, 0, 64, 236, 13},
        {"128 gives 30", 50, 128, 10, 0, 0, 0, 64, 30, 30},
        {"layer 1 too", 50, 20, 80, 0, 5, 0, 96, 236, 1},
        {"wide", 50, 20, 80, 0, 5, 30, 160, 236, 1},
    };
    for (const Case& c : cases) {
        Bytes r = Record470();
        r[L3(0, 7)] = c.s7, r[L3(0, 8)] = c.s8, r[L3(0, 9)] = c.s9, r[L3(0, 10)] = c.s10, r[L3(0, 18)] = c.s18;
        // Index 191 is byte 8 of layer 1, 102 + 81 + 8, the same byte that switches layer 0 on.
        r[191] = c.s191;
        const Bytes out = Down(r);
        EXPECT_EQ(out[22], c.d22) << c.what;
        EXPECT_EQ(out[23], c.d23) << c.what;
        EXPECT_EQ(out[24], c.d24) << c.what;
    }
}

TEST_F(KnSoundDown, LayerSoundsAndLevels) {
    struct Case {
        std::uint8_t program, bank, level;
        std::uint8_t d1, d2, d5;
    };
    // The level follows the sound: 118 in bank 0 lifts 100 to the top value 127 and 26 in bank 2
    // lifts 50 to 53, while the other sounds keep theirs. Banks 129 and 130 move down by one.
    for (const Case& c : {Case{61, 0, 100, 60, 0, 100}, Case{118, 0, 100, 118, 0, 127}, Case{26, 2, 50, 28, 1, 53},
                          Case{5, 129, 100, 8, 128, 100}, Case{34, 130, 10, 35, 129, 10}, Case{41, 5 | 16, 20, 41, 3, 20}}) {
        Bytes r = Record470();
        r[L3(0, 2)] = c.program, r[L3(0, 3)] = c.bank, r[L3(0, 23)] = c.level;
        const Bytes out = Down(r);
        EXPECT_EQ(out[L2(0, 1)], c.d1) << int(c.program);
        EXPECT_EQ(out[L2(0, 2)], c.d2) << int(c.program);
        EXPECT_EQ(out[L2(0, 5)], c.d5) << int(c.program);
    }
}

// ---- KN2000 to KN1000

Bytes Record144() {
    Bytes r(144, 0);
    std::string name = "  Pad 1";
    name.resize(16, ' ');
    std::copy(name.begin(), name.end(), r.begin());
    for (int k = 0; k < 3; ++k) r[L2(k, 1)] = 1;
    return r;
}

// The source is passed by value, so a test can go on editing its record after the call. Bytes of
// the 64-byte result that were not written still show the fill.
Bytes To1000(Bytes r, std::uint8_t fill = 0xEE) {
    Bytes out(64, fill);
    EXPECT_TRUE(ConvertKn2000SoundToKn1000(r, 0, out, 0));
    return out;
}

TEST(KnSoundTo1000, TypesAndTheirParameters) {
    // Sixteen KN2000 types fold into thirteen: 2 and 3 share one number, as do 4 and 5, and 10 and
    // 11. The index is the low half of byte 31; the 0x40 beside it must survive.
    const std::uint8_t types[16] = {0, 1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12};
    for (int n = 0; n < 16; ++n) {
        Bytes r = Record144();
        r[31] = static_cast<std::uint8_t>(n | 0x40);
        // Four different values let the expected lists below show where each parameter went.
        r[32] = 1, r[33] = 2, r[34] = 3, r[35] = 4;
        const Bytes out = To1000(r);
        EXPECT_EQ(out[59], types[n] | 0x40) << n;
        const int t = types[n];
        const Bytes params(out.begin() + 60, out.end());
        // The order of the parameters depends on the new type, not the old one. Type 3 keeps the
        // source order, type 8 writes only the second and fourth byte, and from type 9 on nothing
        // is written.
        if (t <= 2) EXPECT_EQ(params, (Bytes{4, 3, 1, 2})) << n;
        else if (t == 4) EXPECT_EQ(params, (Bytes{3, 1, 2, 4})) << n;
        else if (t <= 7) EXPECT_EQ(params, (Bytes{1, 2, 3, 4})) << n;
        else if (t == 8) EXPECT_EQ(params, (Bytes{0xEE, 2, 0xEE, 3})) << n;
        else EXPECT_EQ(params, (Bytes{0xEE, 0xEE, 0xEE, 0xEE})) << n;
    }
}

TEST(KnSoundTo1000, NameHeaderAndLayerTriples) {
    Bytes r = Record144();
    r[16] = 0x80, r[17] = 0xD0, r[18] = 1, r[19] = 2, r[20] = 3, r[21] = 9;
    r[40] = 0xC0, r[74] = 0x40;
    for (int i = 22; i < 28; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    r[L2(0, 5)] = 100;
    r[L2(0, 15)] = 0, r[L2(1, 15)] = 200;
    r[L2(0, 6)] = 0, r[L2(1, 6)] = 50, r[L2(2, 6)] = 255;
    r[L2(0, 8)] = 11, r[L2(1, 3)] = 12, r[L2(2, 17)] = 13;
    const Bytes out = To1000(r);
    // The two leading blanks are dropped before the name is cut to nine characters; cutting first
    // would lose part of the name.
    EXPECT_EQ(std::string(out.begin(), out.begin() + 9), "Pad 1    ");
    EXPECT_EQ(out[9], 0xC0 + 4 + 16);
    EXPECT_EQ(Bytes(out.begin() + 44, out.begin() + 47), (Bytes{1, 2, 3}));
    EXPECT_EQ(out[47], 9 + 32 + 64);
    // Bytes 22 to 27 move up by 31 as a group, and only the one from byte 25 gains bit 7.
    EXPECT_EQ(Bytes(out.begin() + 53, out.begin() + 59), (Bytes{22, 23, 24, 25 | 0x80, 26, 27}));
    // Level 100 with bit 7 added for an active layer, as marked by the 0x80 in byte 40: 100 + 128
    // = 228.
    EXPECT_EQ(out[14], 228);
    // These values are shifted by 128 and wrap within the byte: 0 gives 128, and 200 gives 328 -
    // 256 = 72.
    EXPECT_EQ(out[35], 128);
    EXPECT_EQ(out[36], 72);
    // One fifth of 0, 50 and 255. The KN1000 record keeps a layer value as three neighbouring
    // bytes, one for each layer, where the KN2000 record keeps a layer's values together.
    EXPECT_EQ(Bytes(out.begin() + 48, out.begin() + 51), (Bytes{0, 10, 51}));
    EXPECT_EQ(out[17], 11);
    // The triple for byte 3 starts at 20, so layer 1 is found at 21; in the same way layer 2 of
    // byte 17 is the last of 41 to 43.
    EXPECT_EQ(out[21], 12);
    EXPECT_EQ(out[43], 13);
    // A name of sixteen letters comes out nine characters long, without blanks.
    std::string longName = "ABCDEFGHIJKLMNOP";
    std::copy(longName.begin(), longName.end(), r.begin());
    const Bytes shortened = To1000(r);
    EXPECT_EQ(std::count(shortened.begin(), shortened.begin() + 9, ' '), 0);
}

TEST(KnSoundTo1000, PackedFourBitValues) {
    struct Case {
        std::uint8_t q0, q1, q2;
        std::uint8_t d51, d52;
    };
    // Each value is divided by five and rounded, then layer 1 and layer 2 are multiplied by 16. So
    // 8 and 13 give 2 + 16 x 3 in byte 51. For 128 the fifth is 26: layer 0 stores it whole, while
    // 26 x 16 = 416 leaves 160 in the byte. 129 counts as negative and gives 0.
    for (const Case& c : {Case{128, 0, 0, 26, 0}, Case{129, 0, 0, 0, 0}, Case{8, 13, 128, 2 + 16 * 3, 160}, Case{0, 128, 0, 160, 0}}) {
        Bytes r = Record144();
        r[L2(0, 12)] = c.q0, r[L2(1, 12)] = c.q1, r[L2(2, 12)] = c.q2;
        const Bytes out = To1000(r);
        EXPECT_EQ(out[51], c.d51) << int(c.q0) << " " << int(c.q1);
        EXPECT_EQ(out[52], c.d52) << int(c.q2);
    }
}

TEST(KnSoundTo1000, LayerSoundsAndTheirBanks) {
    struct Case {
        std::uint8_t program, bank;
        std::uint8_t newProgram, newBank;
    };
    // Program and bank have to be looked up together: 116 becomes 121, 16 or 120 in banks 2, 0 and
    // 1. The new banks lie between 0 and 3, which is what lets them fit into two bits.
    const Case cases[] = {
        {107, 128, 1, 2}, {1, 128, 58, 2}, {23, 129, 21, 2}, {127, 0, 0, 2}, {116, 2, 121, 0}, {116, 0, 16, 0},
        {116, 1, 120, 0}, {120, 1, 78, 0}, {120, 3, 120, 0}, {75, 3, 65, 1}, {40, 3, 40, 1}, {6, 3, 6, 3},
        {112, 1, 10, 0}, {7, 1, 8, 1}, {30, 1, 30, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t p = c.program;
        std::uint8_t b = c.bank;
        // The result carries the bank in the high byte and the program in the low one, and the
        // same pair is written back through both arguments.
        EXPECT_EQ(MapKn2000LayerSoundToKn1000(p, b), c.newBank * 256 + c.newProgram) << int(c.program) << "/" << int(c.bank);
        EXPECT_EQ(p, c.newProgram);
        EXPECT_EQ(b, c.newBank);
    }
    // The banks are packed two bits a layer into D13.
    Bytes r = Record144();
    r[L2(1, 1)] = 127;
    r[L2(2, 1)] = 40, r[L2(2, 2)] = 1;
    const Bytes out = To1000(r);
    // Layer 1 has program 127, which moves to bank 2 and lands at bits 2 and 3 as 8. Layer 2 is in
    // bank 1, which lands at bits 4 and 5 as 16. Layer 0 is in bank 0 and adds nothing.
    EXPECT_EQ(out[13], 2 * 4 + 1 * 16);
    EXPECT_EQ(out[11], 0);
    EXPECT_EQ(out[12], 40);
}

// ---- KN1500 to the 470-byte form

TEST(KnSound1500, OnlyTheKn1500BytesAreWritten) {
    Bytes source(289);
    // Source values stay below 128 apart from byte 26, so a byte copied as it is can never be
    // mistaken for the 0xEE fill.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i & 127);
    source[26] = 200;
    Bytes out(470, 0xEE);
    ASSERT_TRUE(ConvertKn1500SoundToKn3000(source, 0, out, 0));
    // These are the bytes the KN1500 record has no value for. The conversion must leave them
    // alone, so that a caller can lay the result over a complete record and keep that record's
    // values there.
    std::vector<std::size_t> untouched = {91};
    for (std::size_t i = 18; i <= 22; ++i) untouched.push_back(i);
    for (std::size_t i = 26; i <= 39; ++i) untouched.push_back(i);
    for (std::size_t i = 426; i < 470; ++i) untouched.push_back(i);
    // The offsets are written for layer 0 and repeated every 81 bytes for the four layers.
    for (std::size_t b = 0; b < 4 * 81; b += 81) {
        for (std::size_t i = 114; i <= 116; ++i) untouched.push_back(i + b);
        for (std::size_t i = 118; i <= 124; ++i) untouched.push_back(i + b);
        untouched.push_back(158 + b);
    }
    for (std::size_t i : untouched) EXPECT_EQ(out[i], 0xEE) << i;
    EXPECT_EQ(Bytes(out.begin() + 23, out.begin() + 26), (Bytes{85, 5, 64}));
    EXPECT_EQ(out[43], 200);
    EXPECT_EQ(out[47], 255);  // twice 200, limited
    EXPECT_EQ(out[87], 200);
    EXPECT_EQ(out[90], 29);
    // Layer 3: source base 186, destination base 243.
    EXPECT_EQ(out[102 + 243], (40 + 186) & 127);
    EXPECT_EQ(out[117 + 243], (48 + 186) & 127);
    EXPECT_EQ(out[141 + 243], (66 + 186) & 127);
    EXPECT_EQ(out[142 + 243], 100);
    EXPECT_EQ(out[177 + 243], (101 + 186) & 127);
    EXPECT_EQ(out[179 + 243], (82 + 186) & 127);
    EXPECT_EQ(out[178 + 243], 0);
}

// ---- Sound memories across the models

class KnSoundMemoryDown : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
    // A sound memory file of a model with named sounds ("Sound n" at every record).
    static Bytes File(std::uint8_t model) {
        // The starting values are the KN3000 layout, and the lines below change only what differs.
        // The KN1500 keeps the start at 16 and the 40 sounds, but has shorter records with names
        // of 18 characters.
        std::size_t size = 29696, at = 16, stride = 470, count = 40;
        if (model == kKn5000) size = 29354;
        if (model == kKn2000) size = 6144, at = 80, stride = 144, count = 36;
        if (model == kKn1500) size = 12288, stride = 289;
        Bytes tm(size, 0);
        for (std::size_t i = 0; i < count; ++i) {
            std::string name = "Sound " + std::to_string(i + 1);
            name.resize(model == kKn1500 ? 18 : 16, ' ');
            std::copy(name.begin(), name.end(), tm.begin() + static_cast<std::ptrdiff_t>(at + stride * i));
        }
        return tm;
    }
    // Hands the image straight to LoadSoundMemory without files or dialogs. That function works on
    // globals, so buffer, size and both model variables must be set first, and the destination
    // template must already be loaded.
    static bool Load(std::uint8_t model, const Bytes& tm) {
        FileBuffer = tm;
        FileSize = static_cast<std::int32_t>(tm.size());
        SourceModel = model;
        FileModel = model;
        return LoadSoundMemory() == kTrue;
    }
    static std::string Text(std::size_t at, std::size_t n) {
        return std::string(SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(at), SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
};

// Checks both ends of a load between models: the third name in the list and in its converted
// record, and the sounds that find no room. A KN2000 takes 36 of 40 sounds and leaves 4 over; a
// KN1000 takes 30 and leaves 10, or 6 when the file is from a KN2000.
TEST_F(KnSoundMemoryDown, NewerFilesIntoOlderDestinations) {
    struct Case {
        std::uint8_t file, destination;
        std::size_t recordAt, stride, width;
        std::size_t overflowSounds;  // in the overflow area at 29776, in the destination's form
    };
    const Case cases[] = {
        {kKn3000, kKn2000, 80, 144, 16, 4}, {kKn5000, kKn1000, 80, 64, 9, 10}, {kKn2000, kKn1000, 80, 64, 9, 6},
        {kKn1500, kKn2000, 80, 144, 16, 4}, {kKn1500, kKn5000, 16, 470, 16, 0},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each case has to clear the state of the one
        // before.
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(c.destination));
        // The marks are set after the template is loaded, so that loading it cannot disturb them.
        // Their 704 bytes reach past the largest overflow checked, ten KN1000 records of 64 bytes
        // or 640 in all.
        std::fill(SoundMemoryBuffer.begin() + 29776, SoundMemoryBuffer.begin() + 29776 + 64 * 11, std::uint8_t{0xAB});
        ASSERT_TRUE(Load(c.file, File(c.file))) << int(c.file);
        const std::string what = std::to_string(c.file) + " into " + std::to_string(c.destination);
        std::string third = "Sound 3";
        third.resize(c.width, ' ');
        EXPECT_EQ(UserProgramNames[2], third) << what;
        EXPECT_EQ(Text(c.recordAt + c.stride * 2, c.width), third) << what;
        // Overflowing sounds are stored in the destination's record size. The KN5000 case also
        // gets 144 here but does not use it, as nothing overflows there.
        const std::size_t record = c.destination == kKn1000 ? 64 : 144;
        if (c.overflowSounds != 0) {
            const std::size_t firstOver = UserSoundCount + 1;
            EXPECT_EQ(Text(29776, 8), "Sound " + std::to_string(firstOver)) << what;
            EXPECT_EQ(Text(29776 + record * (c.overflowSounds - 1), 8).substr(0, 6), "Sound ") << what;
            // The first byte after the last overflowing record must still carry its mark, which
            // proves that no further record was written.
            EXPECT_EQ(SoundMemoryBuffer[29776 + record * c.overflowSounds], 0xAB) << what;
        } else {
            EXPECT_EQ(SoundMemoryBuffer[29776], 0xAB) << what;
        }
    }
}

TEST_F(KnSoundMemoryDown, TheKn1500RecordLiesOnTheDefaultSound) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    ASSERT_TRUE(Load(kKn1500, File(kKn1500)));
    // Bytes the KN1500 record has no value for come from the default sound.
    const std::size_t at = 16 + 470 * 5;
    for (std::size_t i : {18u, 22u, 30u, 91u, 114u, 426u, 469u}) EXPECT_EQ(SoundMemoryBuffer[at + i], DefaultSoundRecord[i]) << i;
    // Offset 109 is byte 7 of layer 0, which the conversion does write: it is 50 although the
    // file's record is zero after its name.
    EXPECT_EQ(SoundMemoryBuffer[at + 109], 50);
}

TEST_F(KnSoundMemoryDown, MemorySoundKitsOfAKn3000FileInAKn2000) {
    ASSERT_TRUE(LoadTemplate(kKn2000));
    // Slot 2's drum track plays memory sounds: a program change to memory sound 3 (built on
    // preset 17, a drum preset) between two notes.
    Bytes tm = File(kKn3000);
    // Records of this table are 80 bytes long, so record 3 starts at 19110 + 240 = 19350.
    const std::size_t record = 19110 + 80 * 3;  // the memory-sound table's record 3 in the file
    tm[record + 13] = 1;
    tm[record + 17] = 17;
    ComposerParaTable.At(2, 25) = 6;
    ComposerParaTable.At(2, 24) = 0;
    ComposerParaTable.At(3, 25) = 6;
    ComposerParaTable.At(3, 24) = 5;  // a preset kit: left alone
    auto event = [](std::int32_t time, std::uint8_t status, std::uint8_t data1) {
        MidiEvent e{};
        e.Time = time, e.Status = status, e.Data1 = data1, e.Data2 = 100;
        return e;
    };
    for (std::uint8_t part : {2, 3}) {
        MidiEvent end = event(kEndMarkerTime, kEndMarkerStatus, part);
        end.Data2 = 0;
        // The notes and the program change carry the same number 3, so a replacement that did not
        // look at the status byte would alter the drum keys too.
        const EventList list = {event(0, 0x90, 3), event(10, 0xC0, 3), event(20, 0x90, 3), end};
        // The tracks must exist before the sound memory is loaded, because that load is what
        // rewrites their program changes.
        ASSERT_TRUE(PutStyleTrack(list, 4, part, 0, 0));
    }
    ASSERT_TRUE(Load(kKn3000, tm));
    const std::vector<Ev> slot2 = TrackEvents(2, 0);
    ASSERT_EQ(slot2.size(), 3u);
    EXPECT_EQ(slot2[0].data1, 3);   // drum keys stay
    EXPECT_EQ(slot2[1].data1, 38);  // the memory sound became its preset's program
    EXPECT_EQ(slot2[2].data1, 3);
    const TrackHeader& h = StyleHeaders(2, 0);
    // The event count includes the end marker, so the last event of the rewritten track must still
    // be the marker, with its slot number in Data1.
    EXPECT_TRUE(IsEndMarker(StyleEvents[static_cast<std::size_t>(h.FirstEvent + h.EventCount - 1)]));
    EXPECT_EQ(StyleEvents[static_cast<std::size_t>(h.FirstEvent + h.EventCount - 1)].Data1, 2);
    EXPECT_EQ(ComposerParaTable.At(2, 24), MapTechnicsKit(14, kKn3000, kKn2000) & 255);
    // The slot no longer points to a memory kit once its sounds are presets, so both table values
    // change together. Slot 3 runs through the same load with an equal track and must come out
    // unchanged.
    EXPECT_EQ(ComposerParaTable.At(2, 25), 0);
    EXPECT_EQ(TrackEvents(3, 0)[1].data1, 3);
    EXPECT_EQ(ComposerParaTable.At(3, 25), 6);
}

}  // namespace
}  // namespace qv
