// The panel record converters between the KN models, on small records built in code.
#include <gtest/gtest.h>

#include "makers/technics/kn_panel.h"
#include "makers/technics/technics_test_support.h"

namespace qv {
namespace {

using namespace technicstest;

// Runs the converters that rewrite panel records, global blocks and parameter blocks from one KN
// model's layout to another's, and compares single output bytes with hand-worked values. A test
// names the models in FileModel and DestinationModel, fills a source array at known offsets, calls
// a converter and reads the target. The converters also depend on shared state: KnPanelMode4,
// KnSavedGlobalBytes, DestinationTempo and the global image arrays. The fixture resets these
// before a test, and tests with several cases set them again between calls. Targets are often
// prefilled with a marker such as 0xEE, so that a byte the converter must leave alone can be told
// from one it wrote.
class KnPanelConvert : public ::testing::Test {
protected:
    void SetUp() override {
        // ResetWorld comes first, and the lines after it give the arrays the sizes and zero
        // contents that the tests rely on. Tests index PanelMemoryImage directly, so it must be
        // allocated before they take pointers into it. A mode 4 flag left set by an earlier test
        // would change the expected levels.
        ResetWorld();
        PanelMemoryImage.assign(180225, 0);
        SongHeaderMemory.assign(20481, 0);
        Kn2000GlobalCopy.assign(1281, 0);
        KnPanelMode4 = kFalse;
        DestinationTempo = 120;
    }
};

TEST_F(KnPanelConvert, CodeMaps) {
    // The maps share one signature, so a single table of function pointers covers them. The rows
    // mix listed codes with unlisted ones. An unlisted code either passes through, as 9 does in
    // MapKn800PanelCode, or gives 0, as 16 does in MapKn2000TypeToKn1000.
    struct Case {
        std::uint8_t (*map)(std::uint8_t);
        std::uint8_t in;
        std::uint8_t out;
    };
    const Case cases[] = {
        {MapKn800PanelCode, 21, 8},           {MapKn800PanelCode, 7, 15},           {MapKn800PanelCode, 9, 9},
        {MapKn1000PanelCode, 20, 21},         {MapKn1000PanelCode, 16, 15},         {MapKn1000PanelCode, 15, 15},
        {MapKn2000PanelCode, 0, 64},          {MapKn2000PanelCode, 16, 207},        {MapKn2000PanelCode, 21, 148},
        {MapKn2000PanelCode, 27, 162},        {MapKn2000PanelCode, 45, 215},        {MapKn2000PanelCode, 29, 29},
        {MapKn3000PanelCodeToKn2000, 64, 22}, {MapKn3000PanelCodeToKn2000, 149, 21}, {MapKn3000PanelCodeToKn2000, 207, 16},
        {MapKn3000PanelCodeToKn2000, 173, 47}, {MapKn3000PanelCodeToKn5000, 158, 0}, {MapKn3000PanelCodeToKn5000, 199, 215},
        {MapKn3000PanelCodeToKn5000, 210, 210}, {MapKn5000PanelCodeToKn3000, 185, 0}, {MapKn5000PanelCodeToKn3000, 186, 186},
        {MapKn2000TypeToKn1000, 15, 1},       {MapKn2000TypeToKn1000, 13, 4},       {MapKn2000TypeToKn1000, 16, 0},
        {MapKn2000GroupToKn1000, 5, 3},       {MapKn2000GroupToKn1000, 9, 7},       {MapKn2000GroupToKn1000, 12, 0},
        {MapKn3000GroupTypeToKn2000, 25, 4},  {MapKn3000GroupTypeToKn2000, 10, 9},  {MapKn3000GroupTypeToKn2000, 28, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.map(c.in), c.out) << int(c.in);
    // The KN2000 block type is normalised where it stands.
    for (auto [in, normal, type] : {std::tuple{0, 1, 1}, {16, 1, 1}, {3, 3, 33}, {8, 8, 5}, {2, 2, 32}}) {
        // The map takes its argument by reference and rewrites it, so each case needs its own
        // variable. For 16 the call returns type 1 and leaves 1 in the byte; for 3 it returns 33
        // and leaves the 3 as it was.
        std::uint8_t byte = static_cast<std::uint8_t>(in);
        EXPECT_EQ(MapKn2000ParamBlockType(byte), type) << in;
        EXPECT_EQ(byte, normal) << in;
    }
}

TEST_F(KnPanelConvert, Kn800PanelIntoKn1000AndKn2000) {
    FileModel = kKn800;
    DestinationModel = kKn1000;
    Bytes record(128, 0);
    record[2] = 245, record[14] = 170, record[26] = 100;
    record[77] = 9, record[76] = 0xFF, record[80] = 5;
    AdaptKn800PanelToKn1000(record, 2);
    // The converter is given only a panel number and writes into the global image. KN1000 panels
    // start at 416 and are 128 bytes long, so panel 2 starts at 416 + 256 = 672.
    const std::uint8_t* panel = &PanelMemoryImage[416 + 128 * 2];
    EXPECT_EQ(panel[2], 40);
    EXPECT_EQ(panel[14], 164);
    EXPECT_EQ(panel[26], 100);
    EXPECT_EQ(panel[86], 60);   // the destination's tempo, halved
    EXPECT_EQ(panel[83], 9);
    EXPECT_EQ(panel[76], 7);
    EXPECT_EQ(panel[80], 14);

    // The same KN800 record straight into the KN2000 layout.
    DestinationModel = kKn2000;
    // Source entries are 12 bytes long with the sound in byte 2, so 2, 14 and 26 are the sounds of
    // entries 0, 1 and 2. Entry 1 feeds both target entries 1 and 2, which is why 170 is expected
    // twice, and entry 2 moves to target entry 4.
    Bytes kn800(128, 0);
    kn800[2] = 245, kn800[14] = 170, kn800[26] = 100;
    kn800[86] = 40;
    Bytes out(400, 0);
    ConvertKn1000PanelToKn2000(kn800, 0, out, 0);
    EXPECT_EQ(out[2], 165);
    EXPECT_EQ(out[12 + 2], 170);
    EXPECT_EQ(out[24 + 2], 170);
    EXPECT_EQ(out[48 + 2], 100);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[14 * 12], 15);
    EXPECT_EQ(out[22 * 12], 30);
    EXPECT_EQ(out[290], 40);
}

TEST_F(KnPanelConvert, Kn1000PanelIntoKn2000) {
    FileModel = kKn1000;
    DestinationModel = kKn2000;
    struct Case {
        std::uint8_t tempo, group, saved;
        std::uint8_t tempoOut, groupOut;
    };
    const Case cases[] = {{15, 0x3F, 0, 60, 60}, {21, 0x9A, 3, 21, 105}, {30, 0x00, 0, 30, 1}};
    for (const Case& c : cases) {
        Bytes record(128, 0);
        record[86] = c.tempo;
        record[100] = c.group;
        // The panel converter reads these saved bytes as well as the record, and the global block
        // conversion is what fills them. Clearing the whole array for each case keeps the 3 of the
        // second case from leaking into the third.
        KnSavedGlobalBytes.fill(0);
        KnSavedGlobalBytes[0] = c.saved;
        Bytes out(336, 0);
        ConvertKn1000PanelToKn2000(record, 0, out, 0);
        EXPECT_EQ(out[290], c.tempoOut) << int(c.tempo);
        EXPECT_EQ(out[306], c.groupOut) << int(c.group);
    }
    // Entries: 0 = E0, 1 and 2 = E1, 3 = E5, 4 = E2, 5 = E3, 6 = E4, 16-19 = E2-E5.
    Bytes record(128, 0);
    // Each source entry gets its own sound, 10 plus its number, so a target sound names the entry
    // it came from. Target entry 3 holding 15 was taken from source entry 5, since 15 - 10 = 5.
    for (int e = 0; e < 6; ++e) record[12 * e + 2] = static_cast<std::uint8_t>(10 + e);
    Bytes out(336, 0);
    ConvertKn1000PanelToKn2000(record, 0, out, 0);
    const int expected[][2] = {{0, 10}, {1, 11}, {2, 11}, {3, 15}, {4, 12}, {5, 13}, {6, 14}, {16, 12}, {19, 15}, {21, 12}, {22, 15}};
    for (const auto& [entry, sound] : expected) EXPECT_EQ(out[12 * entry + 2], sound) << entry;
}

TEST_F(KnPanelConvert, Kn1000GlobalsIntoKn2000) {
    FileModel = kKn1000;
    DestinationModel = kKn3000;
    Bytes global(384, 0);
    // Byte 75 arrives at 342 one lower: 5 gives 4 here, and 15 gives 14 further down.
    global[75] = 5;
    // Eight different part numbers below 64 leave eight free numbers for entries 13-20.
    for (int c = 0; c < 8; ++c) global[172 + 4 * c] = static_cast<std::uint8_t>(c);
    global[230] = 255;
    Bytes out(1100, 0xEE);
    ConvertKn1000PanelGlobalsToKn2000(global, 0, out, 0);
    EXPECT_EQ(out[342], 4);
    // The source uses part numbers 0 to 7, so the lowest free ones are 8 to 15, handed out in
    // rising order. Entry 13 gets 13 - 5 = 8 and entry 20 gets 15. If the source numbers above
    // change, these expectations change with them.
    for (int f = 13; f <= 20; ++f) {
        EXPECT_EQ(out[382 + 4 * f], f - 5) << f;
        EXPECT_EQ(out[383 + 4 * f], 48) << f;
    }
    EXPECT_EQ(out[382 + 4 * 21], 1);           // the copy of entry 1
    EXPECT_EQ(out[382 + 4 * 22], 3 & 0xCF);    // the copy of entry 3
    EXPECT_EQ(out[386], 1 & 0xCF);
    EXPECT_EQ(out[496], 255);                  // no successor in a byte
    global[75] = 15;
    ConvertKn1000PanelGlobalsToKn2000(global, 0, out, 0);
    EXPECT_EQ(out[342], 14);

    // A KN800 global block: 6 at 494 whatever the source holds; saved bytes from 224-231.
    FileModel = kKn800;
    global[228] = 77;
    for (int i = 0; i < 8; ++i) global[224 + i] = static_cast<std::uint8_t>(50 + i);
    ConvertKn1000PanelGlobalsToKn2000(global, 0, out, 0);
    EXPECT_EQ(out[494], 6);
    EXPECT_EQ(KnSavedGlobalBytes[0], 50);
    EXPECT_EQ(KnSavedGlobalBytes[7], 57);
}

TEST_F(KnPanelConvert, InPlaceEqualsIntoAnotherArray) {
    FileModel = kKn1000;
    DestinationModel = kKn3000;
    // 37 is odd, so the pattern takes 256 different values before it repeats and a byte read from
    // a nearby wrong place shows up as a difference.
    for (std::size_t i = 0; i < 1100; ++i) PanelMemoryImage[32 + i] = static_cast<std::uint8_t>(i * 37 + 11);
    // The copy is taken before any conversion, so bytes that the converters leave alone are equal
    // on both sides. The separate-array run must also come first, because the in-place run
    // overwrites its own source. In place, the panel converter reads an image that the global
    // converter has already written to, so equality also shows that the first step does not spoil
    // the input of the second.
    Bytes other(PanelMemoryImage.begin(), PanelMemoryImage.begin() + 1400);
    ConvertKn1000PanelGlobalsToKn2000(PanelMemoryImage, 32, other, 32);
    ConvertKn1000PanelToKn2000(PanelMemoryImage, 32, other, 32);
    ConvertKn1000PanelGlobalsToKn2000(PanelMemoryImage, 32, PanelMemoryImage, 32);
    ConvertKn1000PanelToKn2000(PanelMemoryImage, 32, PanelMemoryImage, 32);
    EXPECT_TRUE(std::equal(other.begin() + 32, other.begin() + 1039, PanelMemoryImage.begin() + 32));
}

TEST_F(KnPanelConvert, Kn2000PanelIntoKn3000) {
    FileModel = kKn2000;
    DestinationModel = kKn3000;
    Bytes record(336, 0);
    // Source entries are 12 bytes apart with the sound in byte 2, the level in byte 3 and the bank
    // in byte 6. In the 32-byte target entries the sound is in byte 2, the bank in byte 3 and the
    // level in byte 5.
    auto entry = [&record](int i) { return &record[static_cast<std::size_t>(12 * i)]; };
    entry(0)[2] = 200, entry(0)[6] = 3;
    entry(1)[2] = 120, entry(1)[3] = 10;
    entry(2)[2] = 120, entry(2)[3] = 30;
    entry(3)[2] = 112, entry(3)[3] = 10;
    entry(4)[2] = 5, entry(4)[3] = 130;
    entry(5)[2] = 245, entry(5)[6] = 2;   // kit 5 in bank 2: kit number 517
    entry(6)[2] = 255;                     // kit 15, which the KN3000 lacks
    // The KN2000 keeps half the tempo in 290 and the odd unit in 291, so 60 and 1 mean 2 x 60 + 1
    // = 121, which fits the single byte at 814.
    record[290] = 60, record[291] = 1;
    record[309] = 3;
    record[306] = 0x63;
    Bytes out(1000, 0xEE);
    std::int32_t s = 0;
    std::uint8_t stride = 32;
    ConvertKn2000PanelToKn3000(record, s, out, 0, stride);
    auto o = [&out](int i) { return &out[static_cast<std::size_t>(32 * i)]; };
    EXPECT_EQ(o(0)[1], 30);
    EXPECT_EQ(o(0)[2], 200);
    EXPECT_EQ(o(0)[3], 3);
    EXPECT_EQ(o(1)[5], 12);    // 10 x 1.15 in single precision is 11.5: to even
    EXPECT_EQ(o(2)[5], 34);    // 34.5
    EXPECT_EQ(o(3)[5], 9);
    EXPECT_EQ(o(4)[5], 127);
    // Drum kits go through the kit table with their bank.
    for (auto [i, kit] : {std::pair{5, 2 * 256 + 5}, {6, 15}}) {
        // The expected kit is computed with MapTechnicsKit instead of being written out, so this
        // checks that kit and bank are joined before the lookup (2 x 256 + 5 = 517) and that the
        // result is put back above 240, not the contents of the kit table.
        EXPECT_EQ(o(i)[2], (MapTechnicsKit(kit, kKn2000, kKn3000) & 255) + 240) << i;
        EXPECT_EQ(o(i)[3], 0) << i;
    }
    EXPECT_NE(o(6)[2], 255);
    EXPECT_EQ(out[814], 121);
    EXPECT_EQ(out[815], 0);
    EXPECT_EQ(out[844], 33);
    EXPECT_EQ(out[848], 1);
    EXPECT_EQ(out[876], 10);
    const Bytes list = {88, 2, 88, 2, 88, 2, 88, 2, 0, 30, 60, 99, 60, 0, 4};
    EXPECT_EQ(Bytes(out.begin() + 877, out.begin() + 892), list);
    EXPECT_EQ(record[306], 6);   // the source byte is left holding its group
    // Without a kept KN2000 global block, bytes 14 and 15 of the entries keep their values.
    EXPECT_EQ(o(0)[14], 0xEE);

    // This time the tempo is 2 x 125 = 250, too high for the one-byte form, so it is stored as 250
    // - 128 = 122 with a 1 in the byte after it.
    record[290] = 125, record[291] = 0;
    // The first conversion left only the group in this byte, so it has to be written again before
    // the record is converted a second time.
    record[306] = 0x2E;
    s = 0;
    // Stored panels use entries of 24 bytes, not 32. Over 24 entries that saves 24 x 8 = 192
    // bytes, which moves the tempo from 814 to 622. The second block does not move by the same
    // amount: it goes from 876 to 679.
    stride = 24;
    Bytes stored(800, 0);
    ConvertKn2000PanelToKn3000(record, s, stored, 0, stride);
    EXPECT_EQ(stored[622], 122);
    EXPECT_EQ(stored[623], 1);
    EXPECT_EQ(stored[679], 18);
    EXPECT_EQ(Bytes(stored.begin() + 680, stored.begin() + 685), (Bytes{35, 90, 12, 50, 99}));
}

TEST_F(KnPanelConvert, Kn2000GroupListClearsLessOnKn5000) {
    // The count is the length of the written span starting at 33. For the KN3000 the last cleared
    // byte is 33 + 28 = 61 and 62 keeps its marker; for the KN5000 the last is 55 and 56 keeps it.
    // One byte too many would run into whatever follows the list.
    for (auto [model, cleared] : {std::pair{kKn3000, 29}, {kKn5000, 23}}) {
        DestinationModel = model;
        Bytes block(100, 0xEE);
        std::uint8_t code = 0x12;
        // The code is passed by reference and comes back as its upper four bits, 0x12 giving 1.
        FillKnPanelGroupList(block, 0, code);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(block[33], 28);
        EXPECT_EQ(block[37], 56);   // A(1)
        EXPECT_EQ(block[33 + cleared - 1], 0) << int(model);
        EXPECT_EQ(block[33 + cleared], 0xEE) << int(model);
    }
}

TEST_F(KnPanelConvert, ParamBlocksForwardAndBackReproduceTheirPositions) {
    const std::uint8_t types[] = {0, 1, 2, 3, 4, 8, 9, 10, 15, 32, 39, 53, 64, 65, 66, 70, 71, 72, 73, 96, 98, 120};
    for (std::uint8_t type : types) {
        Bytes kn3000(40, 0);
        kn3000[0] = type;
        // Multiples of three make each position's value unique, from 3 at position 1 to 87 at
        // position 29, with 63 as the level at 21. The search for the level further down depends
        // on this.
        for (int p = 1; p < 30; ++p) kn3000[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p * 3);
        Bytes kn5000(26, 0xEE);
        // The target first receives the start of the source, type byte included, as the converter
        // is handed positions from 1 onwards. The way back is prepared in the same manner.
        std::copy_n(kn3000.begin(), 24, kn5000.begin());
        ConvertKnParamBlock(type, kn3000, 1, kn5000, 1, 0);
        EXPECT_EQ(kn5000[22], 99);
        EXPECT_EQ(kn5000[23], 0);
        Bytes back(40, 0xEE);
        std::copy_n(kn5000.begin(), 24, back.begin());
        // The last argument selects the direction: 0 goes from the KN3000 order to the KN5000
        // order, and 1 goes back.
        ConvertKnParamBlock(type, kn5000, 1, back, 1, 1);
        // Positions 0 to N + 1: the type (15 comes back as 53), the parameters, the level at 21.
        EXPECT_EQ(back[0], type == 15 ? 53 : type);
        EXPECT_EQ(back[21], kn3000[21]) << int(type);
        // In the KN5000 order the level directly follows the parameters, so n, the number of
        // parameters the type has, is found by looking for the level 63. Only those n positions
        // can be expected back, since the rest are not carried over. For a type the table lacks,
        // the level is at position 1, n is 0 and the loop below checks nothing.
        int n = 0;
        while (n < 21 && kn5000[static_cast<std::size_t>(n + 1)] != kn3000[21]) ++n;
        for (int p = 1; p <= n; ++p) EXPECT_EQ(back[static_cast<std::size_t>(p)], kn3000[static_cast<std::size_t>(p)]) << int(type) << " " << p;
        for (int p = 22; p <= 29; ++p) EXPECT_EQ(back[static_cast<std::size_t>(p)], 0) << int(type);
    }
    // A type the table lacks keeps only its level, moved to position 1.
    Bytes kn3000(40, 7);
    kn3000[0] = 0, kn3000[21] = 55;
    Bytes kn5000(26, 7);
    ConvertKnParamBlock(0, kn3000, 1, kn5000, 1, 0);
    EXPECT_EQ(kn5000[1], 55);
    EXPECT_EQ(kn5000[2], 0);
    EXPECT_EQ(kn5000[21], 0);
    // A swapped pair: type 9 exchanges 1 and 2.
    kn3000[0] = 9, kn3000[1] = 1, kn3000[2] = 2;
    ConvertKnParamBlock(9, kn3000, 1, kn5000, 1, 0);
    EXPECT_EQ(kn5000[1], 2);
    EXPECT_EQ(kn5000[2], 1);
}

TEST_F(KnPanelConvert, Kn3000PanelIntoKn5000) {
    // FileModel names the model of the original file, not the layout of this record. A KN2000
    // panel already brought to the KN3000 layout still counts as KN2000 here, and that decides
    // which target bytes are left untouched.
    FileModel = kKn2000;
    DestinationModel = kKn5000;
    Bytes record(1100, 0);
    auto entry = [&record](int i) { return &record[static_cast<std::size_t>(2 + 24 * i)]; };
    entry(0)[0] = 150, entry(0)[1] = 5;
    entry(1)[0] = 245, entry(1)[1] = 3;
    entry(23)[0] = 20, entry(23)[1] = 9;
    record[679] = 17;                   // the second block: not 9 or 10
    // The level is 5 bytes into the second block on the KN3000 but 6 on the KN5000, whose block
    // starts at 730, so it arrives at 736.
    record[679 + 5] = 100;
    Bytes out(1000, 0xAB);
    std::uint8_t stride = 24;
    KnPanelMode4 = kTrue;
    ConvertKn3000PanelToKn5000(record, 0, out, 0, stride);
    auto o = [&out](int i) { return &out[static_cast<std::size_t>(2 + 26 * i)]; };
    EXPECT_EQ(o(0)[0], 150);
    EXPECT_EQ(o(0)[1], 5);
    EXPECT_EQ(o(1)[0], 0);
    EXPECT_EQ(o(1)[1], 120);
    EXPECT_EQ(o(23)[0], 20);            // copied without a translation
    EXPECT_EQ(o(23)[1], 9);
    EXPECT_EQ(o(0)[22], 1);
    EXPECT_EQ(o(2)[4] & 0x20, 0);
    EXPECT_EQ(o(3)[4] & 0x20, 0x20);
    EXPECT_EQ(out[736], 77);            // 100 x 77 / 100 under mode 4
    EXPECT_EQ(out[624], 0xAB);          // a KN2000 file leaves these bytes
    EXPECT_EQ(out[872], 0xAB);
    EXPECT_EQ(out[936], 80);

    // The global block: 4 in 1093 sets mode 4 only from a panel load.
    Bytes globals(1200, 0);
    globals[1093] = 4;
    globals[1107] = 9;
    // The flag is still set from the panel conversion above. It must be cleared here, or the check
    // that a call with false leaves it alone would fail.
    KnPanelMode4 = kFalse;
    Bytes global5000(1100, 0xAB);
    ConvertKn3000PanelGlobalsToKn5000(globals, 0, global5000, 0, false);
    EXPECT_EQ(global5000[1017], 0);
    EXPECT_EQ(KnPanelMode4, kFalse);
    EXPECT_EQ(global5000[1027], 0xAB);
    ConvertKn3000PanelGlobalsToKn5000(globals, 0, global5000, 0, true);
    EXPECT_EQ(global5000[1017], 4);
    EXPECT_EQ(KnPanelMode4, kTrue);
}

TEST_F(KnPanelConvert, Kn5000PanelIntoKn3000) {
    FileModel = kKn5000;
    DestinationModel = kKn3000;
    Bytes record(1100, 0);
    auto entry = [&record](int i) { return &record[static_cast<std::size_t>(2 + 26 * i)]; };
    entry(0)[0] = 10, entry(0)[1] = 120;
    record[730] = 17;
    record[736] = 60;
    record[896] = 177, record[897] = 3;
    record[862] = 8;
    // The same record is converted in both states of the flag, because mode 4 changes both the
    // sound and the level. Going to the KN3000 the level is scaled only without mode 4: 60 x 131 /
    // 100 = 78.6, cut to 78. Towards the KN5000 it is the other way round, with the 77 per cent
    // applied under mode 4.
    for (auto [mode4, sound, level] : {std::tuple{false, 10, 78}, {true, 240, 60}}) {
        KnPanelMode4 = mode4 ? kTrue : kFalse;
        Bytes out(1100, 0);
        std::uint8_t stride = 32;
        ConvertKn5000PanelToKn3000(record, 0, out, 0, stride);
        EXPECT_EQ(out[2], sound) << mode4;
        EXPECT_EQ(out[23 * 32], 25);
        EXPECT_EQ(out[23 * 32 + 1], 30);
        EXPECT_EQ(out[876 + 5], level) << mode4;   // 60 x 131 / 100 without mode 4
        EXPECT_EQ(out[1062], 0);
        EXPECT_EQ(out[1063], 3);
        EXPECT_EQ(out[928], 6);
    }
    Bytes globals(1100, 0);
    Bytes out(1200, 0);
    // 25 wraps round to 1, while 24 and 0 pass unchanged, so the cases stand on both sides of the
    // wrap.
    for (auto [in, low] : {std::pair{25, 1}, {24, 24}, {0, 0}}) {
        globals[995] = static_cast<std::uint8_t>(in);
        ConvertKn5000PanelGlobalsToKn3000(globals, 0, out, 0, true);
        EXPECT_EQ(out[1043], low) << in;
    }
    KnPanelMode4 = kFalse;
    // 12 is carried over to 1093 and switches mode 4 on as a side effect, whereas 3 is replaced by
    // 0.
    globals[1017] = 12;
    ConvertKn5000PanelGlobalsToKn3000(globals, 0, out, 0, true);
    EXPECT_EQ(out[1093], 12);
    EXPECT_EQ(KnPanelMode4, kTrue);
    globals[1017] = 3;
    ConvertKn5000PanelGlobalsToKn3000(globals, 0, out, 0, true);
    EXPECT_EQ(out[1093], 0);
    // A stored panel leaves 1062 and 1063 alone.
    Bytes stored(1100, 0x5A);
    std::uint8_t stride = 24;
    ConvertKn5000PanelToKn3000(record, 0, stored, 0, stride);
    EXPECT_EQ(stored[1062], 0x5A);
}

TEST_F(KnPanelConvert, Kn3000PanelIntoKn2000) {
    FileModel = kKn3000;
    DestinationModel = kKn2000;
    Bytes record(1100, 0);
    auto entry = [&record](int i) { return &record[static_cast<std::size_t>(2 + 32 * i)]; };
    // The helper starts at byte 2 of an entry, so index 3 is the level. Sound 120 undoes the 1.15
    // of the other direction, 100 / 1.15 = 86.96 giving 87. Sound 112 is raised instead, 100
    // giving 110, and 127 stays at the ceiling.
    entry(0)[0] = 120, entry(0)[3] = 100;
    entry(1)[0] = 112, entry(1)[3] = 100;
    entry(2)[0] = 112, entry(2)[3] = 127;
    entry(3)[0] = 240, entry(3)[1] = 6;
    entry(4)[0] = 150, entry(4)[5] = 0x80;
    entry(5)[0] = 128, entry(5)[1] = 7;
    record[844] = 77;                  // a block type the KN2000 lacks
    record[876] = 17;                  // the second block: group 1
    record[876 + 5] = 60;
    PanelMemoryImage[940] = 4;
    // Filling with 0xFF makes the loop over the 23 entries meaningful: bit 0x20 is set beforehand,
    // so it can only read as 0 if the converter cleared it.
    Bytes out(400, 0xFF);
    std::uint8_t stride = 32;
    ConvertKn3000PanelToKn2000(record, 0, out, 0, stride);
    EXPECT_EQ(out[3], 87);
    EXPECT_EQ(out[12 + 3], 110);
    EXPECT_EQ(out[24 + 3], 127);
    EXPECT_EQ(out[36 + 2], 240);
    EXPECT_EQ(out[36 + 6], 6);
    EXPECT_EQ(out[48 + 2], 150);
    EXPECT_EQ(out[48 + 6], 6 + 0);     // the previous entry's bank; 6 is not below 3
    EXPECT_EQ(out[60 + 4] & 0x40, 0x40);
    EXPECT_EQ(Bytes(out.begin() + 309, out.begin() + 318), (Bytes{1, 30, 7, 0, 0, 0, 0, 70, 20}));
    for (int i = 0; i < 23; ++i) EXPECT_EQ(out[static_cast<std::size_t>(12 * i + 4)] & 0x20, 0) << i;
    EXPECT_EQ(out[306], 21);
    EXPECT_EQ(Bytes(out.begin() + 328, out.begin() + 333), (Bytes{69, 29, 51, 0, 118}));
    // An entry of 128-239 takes its bank from the entry before, plus 96 for a low bank.
    entry(3)[0] = 10, entry(3)[1] = 0;
    ConvertKn3000PanelToKn2000(record, 0, out, 0, stride);
    EXPECT_EQ(out[48 + 6], 96);
}

TEST_F(KnPanelConvert, Kn1500BlocksTakeTheKn3000Order) {
    struct Case {
        std::uint8_t type;
        std::uint8_t o3;
        std::uint8_t newType, p1, p2;
    };
    // In the first two rows position 3 times ten becomes parameter 1, held to 99: 9 gives 90, and
    // 60 would give 600 and so gives 99. Position 4 becomes parameter 2. Type 80 is renumbered to
    // 98, and type 0 keeps its parameters in place.
    const Case cases[] = {{2, 60, 2, 99, 4}, {50, 9, 50, 90, 4}, {80, 1, 98, 88, 92}, {0, 1, 0, 1, 2}};
    for (const Case& c : cases) {
        Bytes record(80, 0);
        record[0] = c.type;
        record[1] = 1, record[2] = 2, record[3] = c.o3, record[4] = 4;
        // The second block holds 10 to 60, so the expected 20, 40, 50, 60, 10, 0 can be read as
        // old positions 2, 4, 5, 6 and 1. Position 3 is dropped and the last place is cleared,
        // whatever the type of the first block.
        for (int q = 1; q <= 6; ++q) record[static_cast<std::size_t>(32 + q)] = static_cast<std::uint8_t>(10 * q);
        AdaptKn1500ParamBlock(record, 0);
        EXPECT_EQ(record[0], c.newType);
        EXPECT_EQ(record[1], c.p1) << int(c.type);
        EXPECT_EQ(record[2], c.p2) << int(c.type);
        EXPECT_EQ(Bytes(record.begin() + 33, record.begin() + 39), (Bytes{20, 40, 50, 60, 10, 0})) << int(c.type);
    }
}

TEST_F(KnPanelConvert, Kn2000IntoKn1000) {
    FileModel = kKn2000;
    DestinationModel = kKn1000;
    Bytes global(1100, 0);
    // The values come out with their low three bits clear: 0x45 gives 0x40 and 10 gives 8. Byte
    // 496 goes to 230 one lower, the reverse of the step up on the way from the KN1000.
    for (auto [in, out] : {std::pair{0, 0}, {0x45, 0x40}, {10, 8}}) {
        global[339] = static_cast<std::uint8_t>(in);
        global[496] = 5;
        ConvertKn2000PanelGlobalsToKn1000(global, PanelMemoryImage);
        EXPECT_EQ(PanelMemoryImage[32 + 131], out) << in;
        EXPECT_EQ(PanelMemoryImage[32 + 230], 4);
    }
    // Into another array the base is 288.
    ConvertKn2000PanelGlobalsToKn1000(global, SongHeaderMemory);
    EXPECT_EQ(SongHeaderMemory[288 + 131], 8);

    Bytes record(336, 0);
    // With 12-byte entries, 2, 26 and 194 are the sounds of entries 0, 2 and 16.
    record[2] = 170, record[26] = 150, record[194] = 100;
    record[291] = 1, record[290] = 40;
    ConvertKn2000PanelToKn1000(record, PanelMemoryImage, 3);
    const std::uint8_t* p = &PanelMemoryImage[416 + 128 * 3];
    EXPECT_EQ(p[2], 164);
    // The translation needs a variable to work on, and its result holds bank x 256 + sound. The
    // panel splits this again, with the sound in byte 2 of the entry and the bank in the low three
    // bits of byte 6.
    std::int32_t sound = 100;
    const std::int32_t moved = TranslateTechnicsSound(sound, kKn2000, kKn1000);
    EXPECT_EQ(p[26], moved & 255);   // KN2000 entry 16, its sound moved to the KN1000's
    EXPECT_EQ(p[30] & 7, moved / 256);
    EXPECT_EQ(p[62], 150);       // no listed code: entry 5 is KN2000 entry 2
    EXPECT_EQ(p[86], 41);
    EXPECT_EQ(p[72], 18);
    EXPECT_EQ(p[12 * 5], 12);
    // Entry 7 now holds 44, so target entry 5 is taken from it instead of from entry 2, and 150
    // gives way to 44.
    record[12 * 7 + 2] = 44;
    ConvertKn2000PanelToKn1000(record, PanelMemoryImage, 3);
    EXPECT_EQ(p[62], 44);
}

TEST_F(KnPanelConvert, RecordsBeyondTheirArraysWriteNothing) {
    // Each array has its own fill value, so a stray write is likely to show in the comparisons at
    // the end. Every call breaks a bound: 1950 + 128 runs past 2000, for example, and a KN2000
    // record of 336 bytes does not fit in 300. The converters must check the whole record before
    // the first write, because a partly converted one would fail here too.
    Bytes small(300, 0x11);
    Bytes big(2000, 0x22);
    std::uint8_t stride = 32;
    std::int32_t s = 0;
    ConvertKn1000PanelToKn2000(big, 1950, small, 0);
    ConvertKn2000PanelToKn3000(small, s, big, 0, stride);
    ConvertKn3000PanelToKn5000(small, 0, big, 0, stride);
    ConvertKn5000PanelToKn3000(big, 1500, big, 0, stride);
    ConvertKn3000PanelToKn2000(small, 0, big, 0, stride);
    ConvertKn2000PanelToKn1000(small, small, 40);
    AdaptKn1500ParamBlock(small, 290);
    EXPECT_EQ(small, Bytes(300, 0x11));
    EXPECT_EQ(big, Bytes(2000, 0x22));
}

}  // namespace
}  // namespace qv
