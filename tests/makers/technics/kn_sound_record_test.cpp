// User-sound records raised from the KN2000 form to the KN3000/KN5000 form, KN2000 sound
// memories read into the newer destinations, and the default sound of the template set.
#include <gtest/gtest.h>

#include "makers/technics/kn_sound_record.h"
#include "makers/technics/technics_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

// Raises user-sound records from older forms towards the 470-byte form and checks the bytes that
// result. The first tests convert hand-built records directly, with the destination model and its
// limits set as globals in SetUp. The later ones write whole sets to a temporary folder and load
// them through LoadTechnicsFiles, which needs the destination template loaded first. The same
// template load also brings in the default sound, whose form depends on the destination.
class KnSoundRecord : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        DestinationModel = kKn5000;
        SetKnDestinationLimits(kKn5000);
    }
    // A KN2000 record with layer k playing program 61 of bank 128 (no translation, no rescale).
    static Bytes Record() {
        Bytes r(144, 0);
        for (int k = 0; k < 3; ++k) {
            r[static_cast<std::size_t>(40 + 34 * k + 1)] = 61;
            r[static_cast<std::size_t>(40 + 34 * k + 2)] = 200;
            r[static_cast<std::size_t>(40 + 34 * k + 5)] = 90;
        }
        return r;
    }
    // Bytes the conversion does not write keep 0xEE, which lets a test tell them from a written 0.
    static Bytes Convert(const Bytes& r) {
        Bytes out(470, 0xEE);
        EXPECT_TRUE(ConvertKn2000SoundToKn3000(r, 0, out, 0));
        return out;
    }
    // Here k runs from 0 to 3: the raised record has a fourth layer, at 102 + 81 x 3 = 345, that
    // the KN2000 record lacks.
    static std::uint8_t Layer(const Bytes& out, int k, int n) { return out[static_cast<std::size_t>(102 + 81 * k + n)]; }
};

TEST_F(KnSoundRecord, LayerFlagsAndTheFourthLayer) {
    struct Case {
        std::uint8_t flags0, flags1, flags2;
        std::uint8_t d17, d103;
    };
    // Bit 7 of a source layer's first byte becomes bit 2k of byte 17, so layers 0 and 1 give 1 + 4
    // = 5 and layer 2 alone gives 16. Byte 103 changes from 64 to 90 in the rows where layer 1 or
    // 2 is active.
    for (const Case& c : {Case{0, 0, 0, 0, 64}, Case{0x80, 0, 0, 1, 64}, Case{0x80, 0x80, 0, 5, 90}, Case{0, 0, 0x80, 16, 90}}) {
        Bytes r = Record();
        r[40] = c.flags0, r[74] = c.flags1, r[108] = c.flags2;
        const Bytes out = Convert(r);
        EXPECT_EQ(out[17], c.d17);
        EXPECT_EQ(out[103], c.d103);
        EXPECT_EQ(out[346], 90);
        // The fourth layer is a copy of layer 0 except for byte 1, which is 90 in every case. It
        // is filled in but not marked active, as byte 17 never gets the 64 for it here.
        for (int n = 0; n < 81; ++n) {
            if (n != 1) { EXPECT_EQ(out[static_cast<std::size_t>(345 + n)], Layer(out, 0, n)) << n; }
        }
        EXPECT_EQ(Layer(out, 1, 1), 38);
        EXPECT_EQ(Layer(out, 2, 1), 64);
        EXPECT_EQ(out[426], 0xEE);   // the tail is not written
    }
}

TEST_F(KnSoundRecord, CommonBytes) {
    // The map has a step between 126 and 127, from 42 to 214, so these values pin down both sides
    // of it.
    for (auto [s26, d47] : {std::pair{126, 42}, {127, 214}, {255, 171}}) {
        Bytes r = Record();
        r[26] = static_cast<std::uint8_t>(s26);
        EXPECT_EQ(Convert(r)[47], d47) << s26;
    }
    Bytes r = Record();
    r[16] = 0x08;
    r[19] = 10, r[20] = 20, r[21] = 7;
    r[26] = 99, r[27] = 60;
    Bytes out = Convert(r);
    // Byte 20 is scaled by 1.7 on its way up, so 20 gives 34, while byte 21 passes unchanged as 7.
    EXPECT_EQ(Bytes(out.begin() + 43, out.begin() + 47), (Bytes{8, 34, 0, 7}));
    EXPECT_EQ(Bytes(out.begin() + 47, out.begin() + 51), (Bytes{10, 34, 0, 7}));
    // The low half of byte 31 picks how the next two bytes are read. With 0x2A both are divided by
    // eight, 40 to 5 and 80 to 10. With 9 the first passes unchanged and the second goes through a
    // map that turns 5 into 24.
    for (auto [d93, d95, out95] : {std::tuple{9, 0, 0}, {9, 5, 24}, {0x2A, 80, 10}}) {
        r = Record();
        r[31] = static_cast<std::uint8_t>(d93), r[32] = 40, r[33] = static_cast<std::uint8_t>(d95);
        out = Convert(r);
        EXPECT_EQ(out[95], out95) << d93;
        EXPECT_EQ(out[94], d93 == 0x2A ? 5 : 40) << d93;
    }
}

TEST_F(KnSoundRecord, RulesOfTheCommonLayerBytes) {
    // S[25]: bit 7 with mode 3 gives 96, 112, 96; with mode 0 only layer 0 gets 96.
    for (auto [s25, l0, l1, l2] : {std::tuple{0xB0, 96, 112, 96}, {0x80, 96, 32, 32}, {0x30, 32, 32, 32}}) {
        Bytes r = Record();
        r[25] = static_cast<std::uint8_t>(s25);
        // Every layer gets its 0x40 bit, so that any difference between the layers below comes
        // from byte 25 alone.
        for (int k = 0; k < 3; ++k) r[static_cast<std::size_t>(40 + 34 * k)] = 0x40;
        const Bytes out = Convert(r);
        EXPECT_EQ(Layer(out, 0, 6), l0) << s25;
        EXPECT_EQ(Layer(out, 1, 6), l1) << s25;
        EXPECT_EQ(Layer(out, 2, 6), l2) << s25;
    }
    // The values of bytes 7 to 18 in a layer that byte 22 does not address; they are written as
    // fixed numbers, not left at zero.
    const Bytes plain = {50, 0, 30, 0, 30, 0, 30, 0, 30, 0, 0, 0};
    Bytes r = Record();
    r[22] = 0x30;
    Bytes out = Convert(r);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Bytes(out.begin() + 102 + 81 * k + 7, out.begin() + 102 + 81 * k + 19), plain) << k;
    r[22] = 0x40, r[23] = 22, r[24] = 3;
    out = Convert(r);
    EXPECT_EQ(Layer(out, 0, 7), 26);                // 22 x 1.2, not divided by 5
    EXPECT_EQ(Layer(out, 0, 9), 48);                // T0[3]
    EXPECT_EQ(Layer(out, 0, 17), 0);
    EXPECT_EQ(Layer(out, 0, 18), 0);
    // Index 183 is where layer 1 starts. With only 0x40 set, layer 0 alone takes the new values.
    EXPECT_EQ(Bytes(out.begin() + 183 + 7, out.begin() + 183 + 19), plain);
    // Byte 23 is signed: 200 stands for -56, a fifth of it is -11, and that is stored as 256 - 11
    // = 245. Layer 1 receives the opposite sign, 11.
    r[22] = 0xF3, r[23] = 200;                      // mode 3, selector 3, bit 7: all layers
    out = Convert(r);
    EXPECT_EQ(Layer(out, 0, 7), 245);               // 256 - 56 div 5
    EXPECT_EQ(Layer(out, 1, 7), 11);                // negated for layer 1
    EXPECT_EQ(Layer(out, 2, 13), 48);               // round(72 x 0.66)
    EXPECT_EQ(Layer(out, 2, 17), 5);
    EXPECT_EQ(Layer(out, 2, 18), 40);
}

TEST_F(KnSoundRecord, LayerSoundsAndLevels) {
    struct Case {
        std::uint8_t program, bank, level;
        std::uint8_t newProgram, newBank, newLevel;
    };
    // The result depends on program and bank together: program 61 goes to three different places
    // from banks 0, 1 and 2, and only the bank 0 sound has its level rescaled.
    const Case cases[] = {
        {61, 0, 91, 120, 0, 82},    // round(91 x 0.9) = 81.9
        {61, 1, 91, 61, 3, 91},
        {61, 2, 91, 60, 1, 91},
        {8, 130, 91, 5, 2, 91},     // a bank from 128 keeps its level
        {35, 129, 91, 34, 130, 91},
        {35, 128, 91, 35, 128, 91},
        {107, 200, 91, 14, 0, 91},
    };
    for (const Case& c : cases) {
        Bytes r = Record();
        r[41] = c.program, r[42] = c.bank, r[45] = c.level;
        const Bytes out = Convert(r);
        EXPECT_EQ(Layer(out, 0, 2), c.newProgram) << int(c.program) << "/" << int(c.bank);
        EXPECT_EQ(Layer(out, 0, 3), c.newBank) << int(c.program) << "/" << int(c.bank);
        EXPECT_EQ(Layer(out, 0, 23), c.newLevel) << int(c.program) << "/" << int(c.bank);
    }
    Bytes r = Record();
    r[40 + 12] = 77;
    const Bytes out = Convert(r);
    // Byte 40 is 100 although the source record has no such value, while byte 12 of the source
    // layer arrives unchanged in byte 46.
    EXPECT_EQ(Layer(out, 0, 40), 100);
    EXPECT_EQ(Layer(out, 0, 46), 77);
    // A record that does not fit writes nothing.
    Bytes small(400, 1);
    // The size is checked before the first write, so a refused conversion leaves the target whole.
    EXPECT_FALSE(ConvertKn2000SoundToKn3000(r, 0, small, 0));
    EXPECT_EQ(small, Bytes(400, 1));
}

TEST_F(KnSoundRecord, OlderRecordsRaised) {
    // A KN800 sound with e = 0: only layer 0 is marked active.
    Bytes kn800(48, 0);
    kn800[7] = 0x10;                 // e = 0, bit 4 carried into byte 9
    kn800[11] = 5, kn800[12] = 6, kn800[13] = 7;
    kn800[8] = 119, kn800[9] = 112, kn800[10] = 103;
    kn800[22] = 20, kn800[23] = 10;
    Bytes kn1000(64, 0xEE);
    ASSERT_TRUE(ConvertKn800SoundToKn1000(kn800, 0, kn1000, 0));
    EXPECT_EQ(kn1000[9], 64 + 16);
    // Bytes 10 to 12 are the translated sounds of the three layers and bytes 14 to 16 their
    // levels. Bit 7 of a level marks the layer active, so only layer 0 shows 128 + 5.
    EXPECT_EQ(Bytes(kn1000.begin() + 10, kn1000.begin() + 17), (Bytes{113, 115, 100, 0, 128 + 5, 6, 7}));
    EXPECT_EQ(kn1000[26], 27);        // round(4 x 2.4 - 0.5) + 18
    EXPECT_EQ(kn1000[30], 40);        // round(10 x 1.9 - 0.5) + 22, 18.5 to even
    EXPECT_EQ(kn1000[63], 20);
    // With e = 3 every layer that has a value is active.
    kn800[7] = 3;
    ASSERT_TRUE(ConvertKn800SoundToKn1000(kn800, 0, kn1000, 0));
    EXPECT_EQ(kn1000[15] & 0x80, 0x80);
    EXPECT_EQ(kn1000[16] & 0x80, 0x80);
    // The value is signed and its sign is kept: 226 stands for -30, and as 30 gives 16 it becomes
    // -16, stored as 240.
    for (auto [a, out] : {std::pair{0, 0}, {30, 16}, {226, 240}}) EXPECT_EQ(ScaleKn800Value(a), out) << a;

    // KN1000 type numbers 3 and 4-13 become 4 and 6-15.
    for (auto [n, type] : {std::pair{2, 2}, {3, 4}, {4, 6}, {13, 15}}) {
        Bytes record(64, 0);
        record[59] = static_cast<std::uint8_t>(n);
        Bytes out(144, 0);
        ASSERT_TRUE(ConvertKn1000SoundToKn2000(record, 0, out, 0));
        EXPECT_EQ(out[31] & 15, type) << n;
    }
    std::uint8_t wave = 60;
    // The wave is in the high byte of this result, the low byte holds the 1. The new wave is also
    // written back through the first argument, as the next call shows with 38.
    EXPECT_EQ(MapKn1000LayerWave(wave, 0, 0x02), 127 * 256 + 1);
    wave = 39;
    EXPECT_EQ(MapKn1000LayerWave(wave, 1, 0x01), 38 * 256 + 1);
    EXPECT_EQ(wave, 38);
    Bytes record(64, 0);
    record[9] = 3;                    // layers 0 and 1 active, layer 2 not
    // Layer 2 has bit 7 set in its level byte and still must come out inactive, because the layer
    // bits in byte 9 decide.
    record[16] = 0x80;
    Bytes out(144, 0);
    ASSERT_TRUE(ConvertKn1000SoundToKn2000(record, 0, out, 0));
    EXPECT_EQ(out[40] & 0x80, 0x80);
    EXPECT_EQ(out[74] & 0x80, 0x80);
    EXPECT_EQ(out[108] & 0x80, 0);
    // A KN1000 name has nine characters; the rest of the sixteen must be filled with blanks, not
    // zeros.
    EXPECT_EQ(std::string(out.begin() + 9, out.begin() + 16), std::string(7, ' '));
}

// Adds a folder for tests that load whole sets and keeps the KN5000 setup of the base class;
// loading another template changes the destination.
class KnSoundRecordFiles : public KnSoundRecord {
protected:
    qv::testing::TempFolder folder_;
};

TEST_F(KnSoundRecordFiles, AKn2000SoundMemoryIntoAKn5000) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    Bytes tm(6144, 0);
    for (std::size_t i = 0; i < 36; ++i) {
        Bytes r = Record();
        std::string name = "  Pad " + std::to_string(i + 1);
        name.resize(16, ' ');
        std::copy(name.begin(), name.end(), r.begin());
        // The banks go round 128, 129 and 130, so a record that ends up in the wrong place would
        // show a wrong bank. Record 4 gets 128 + 4 % 3 = 129, the value checked below.
        r[42] = static_cast<std::uint8_t>(128 + i % 3);
        std::copy(r.begin(), r.end(), tm.begin() + static_cast<std::ptrdiff_t>(80 + 144 * i));
    }
    WriteFile(folder_.File("03PADS.CMP"), KnFile(kKn2000).Image());
    WriteFile(folder_.File("03PADS.TM"), tm);
    SourceModel = kKn2000;
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("03PADS.CMP"), 1});
    ASSERT_TRUE(LoadTechnicsFiles());
    EXPECT_EQ(UserSoundsLoaded, kTrue);
    EXPECT_EQ(UserProgramNames[0], "Pad 1" + std::string(11, ' '));
    EXPECT_EQ(UserProgramNames[35], "Pad 36" + std::string(10, ' '));
    // The entry begins with a seven-character number and two blanks, so the text from position 8
    // starts with one blank before the name.
    EXPECT_EQ(SoundList[SoundGroupStarts[16] + 35].substr(8), " Pad 36" + std::string(10, ' '));
    // Record 4 in the 470-byte form: its layer sound and its fourth layer.
    const std::size_t at = 16 + 470 * 4;
    EXPECT_EQ(SoundMemoryBuffer[at + 102 + 2], 61);
    EXPECT_EQ(SoundMemoryBuffer[at + 102 + 3], 129);
    // Offset 345 is the fourth layer, which repeats the translated sound of layer 0.
    EXPECT_EQ(SoundMemoryBuffer[at + 345 + 3], 129);
    for (const auto& m : Fake().dialogs.messages) EXPECT_EQ(m.text.find("Sound Memory"), std::string::npos) << m.text;
}

TEST_F(KnSoundRecordFiles, OlderSoundMemoriesIntoNewerDestinations) {
    // A KN1000 sound memory into the KN5000, and a KN800 one into the KN1000 with its overflow.
    struct Case {
        std::uint8_t file, destination;
        std::size_t size, first, stride, count;
        // The offset at which the third sound's name must stand in the loaded buffer, and the
        // length of a name in the destination's form.
        std::size_t nameAt, width;
    };
    // The KN800 row has to stay last, because the overflow checks after the loop read the state it
    // leaves. Its 40 sounds are ten more than the 30 places of a KN1000.
    const Case cases[] = {{kKn1000, kKn5000, 2048, 80, 64, 30, 16 + 470 * 2, 16}, {kKn800, kKn1000, 2048, 0, 48, 40, 80 + 64 * 2, 9}};
    for (const Case& c : cases) {
        // The fixture has prepared a KN5000 once; each case starts from a clean state and its own
        // template instead.
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(c.destination));
        Bytes tm(c.size, 0);
        for (std::size_t i = 0; i < c.count; ++i) {
            std::string name = "Sd" + std::to_string(i + 1);
            name.resize(c.file == kKn800 ? 7 : 9, ' ');
            std::copy(name.begin(), name.end(), tm.begin() + static_cast<std::ptrdiff_t>(c.first + c.stride * i));
        }
        WriteFile(folder_.File("05OLD.CMP"), KnFile(c.file).Image());
        WriteFile(folder_.File("05OLD.TM"), tm);
        SourceModel = c.file;
        Fake().dialogs.fileAnswers.push_back({true, folder_.File("05OLD.CMP"), 1});
        ASSERT_TRUE(LoadTechnicsFiles()) << int(c.file);
        EXPECT_EQ(UserSoundsLoaded, kTrue) << int(c.file);
        std::string expected = "Sd3";
        expected.resize(c.width, ' ');
        EXPECT_EQ(UserProgramNames[2], expected) << int(c.file);
        EXPECT_EQ(std::string(SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(c.nameAt),
                              SoundMemoryBuffer.begin() + static_cast<std::ptrdiff_t>(c.nameAt + 3)), "Sd3");
    }
    // Sounds 31-40 of the KN800 file wait in the overflow area in the KN1000 form.
    EXPECT_EQ(std::string(SoundMemoryBuffer.begin() + 29776, SoundMemoryBuffer.begin() + 29780), "Sd31");
    // The tenth and last overflowing sound, nine records of 64 bytes after the first.
    EXPECT_EQ(std::string(SoundMemoryBuffer.begin() + 29776 + 64 * 9, SoundMemoryBuffer.begin() + 29776 + 64 * 9 + 4), "Sd40");
}

TEST_F(KnSoundRecordFiles, TheDefaultSoundTakesTheDestinationsForm) {
    // Keeps the supplied file and the function that builds it in step; a change to only one of
    // them fails here.
    EXPECT_EQ(ReadFile(DataFolder() + "/inittech/left.snd"), BuildDefaultKnSoundFile());
    ASSERT_TRUE(LoadTemplate(kKn5000));
    // One byte more than the 470 of the record form.
    ASSERT_EQ(DefaultSoundRecord.size(), 471u);
    EXPECT_EQ(std::string(DefaultSoundRecord.begin(), DefaultSoundRecord.begin() + 10), "Left Sound");
    // Only layer 0 is active, and byte 103 is 64 as in the direct conversion of such a record. The
    // file itself is in the KN2000 form, so these values exist only after it has been raised.
    EXPECT_EQ(DefaultSoundRecord[17], 1);
    EXPECT_EQ(DefaultSoundRecord[103], 64);
    EXPECT_EQ(DefaultSoundRecord[345 + 79], 57);
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn2000));
    // For a KN2000 the 144 bytes of the file are taken over without conversion.
    EXPECT_EQ(Bytes(DefaultSoundRecord.begin(), DefaultSoundRecord.begin() + 144), BuildDefaultKnSoundFile());
    // A folder without the file keeps the record and says nothing.
    DefaultSoundRecord.assign(471, 9);
    LoadDefaultSoundRecord(folder_.File("left.snd"));
    EXPECT_EQ(DefaultSoundRecord, Bytes(471, 9));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

}  // namespace
}  // namespace qv
