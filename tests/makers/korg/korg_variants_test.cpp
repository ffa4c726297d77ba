// The number maps between the i-series variants and the user drum kits of a source bank, as
// case tables.
#include <gtest/gtest.h>

#include "makers/korg/korg.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {
namespace {

struct MapCase {
    const char* map;
    std::int16_t (*f)(std::int16_t);
    std::int16_t in;
    bool mFile;
    std::int16_t out;
};

TEST(KorgVariantMaps, TranslateTheNumbersOfOneVariantIntoAnother) {
    const MapCase cases[] = {
        {"i3 multisample", MapI3MultisampleToI30, 0, false, 0},
        {"i3 multisample", MapI3MultisampleToI30, 3, false, 10},
        {"i3 multisample", MapI3MultisampleToI30, 198, false, 503},
        {"i3 multisample", MapI3MultisampleToI30, 340, false, 0},
        {"i3 multisample past the table", MapI3MultisampleToI30, 400, false, 400},
        {"i30 multisample", MapI30MultisampleToI3, 10, false, 3},
        {"i30 multisample, first of two", MapI30MultisampleToI3, 17, false, 7},
        {"i30 multisample, next lower", MapI30MultisampleToI3, 11, false, 3},
        {"i30 multisample 519", MapI30MultisampleToI3, 519, false, 225},
        {"i30 multisample 522", MapI30MultisampleToI3, 522, false, 237},
        {"i30 multisample past the table", MapI30MultisampleToI3, 600, false, 198},
        {"i30 multisample below the table", MapI30MultisampleToI3, -5, false, 0},
        {"user bank F", MapI30SoundToI3, 400, false, 208},
        {"user bank G", MapI30SoundToI3, 449, false, 193},
        {"bank D 240", MapI30SoundToI3, 240, false, 82},
        {"bank D 240 of an i40 bank", MapI30SoundToI3, 240, true, 119},
        {"bank E 304", MapI30SoundToI3, 304, false, 40},
        {"bank E 304 of an i40 bank", MapI30SoundToI3, 304, true, 171},
        {"bank E 306 of an i40 bank", MapI30SoundToI3, 306, true, 172},
        {"bank C 128", MapI30SoundToI3, 128, false, 128},
        {"bank C 191", MapI30SoundToI3, 191, false, 61},
        {"kit 512", MapI30SoundToI3, 512, false, 256},
        {"kit 521", MapI30SoundToI3, 521, false, 263},
        {"kit 523 stays", MapI30SoundToI3, 523, false, 523},
        {"GM stays", MapI30SoundToI3, 100, false, 100},
        {"i3 user kit", MapI3SoundToI30, 262, false, 518},
        {"i3 preset", MapI3SoundToI30, 130, false, 450},
        {"i3 user program", MapI3SoundToI30, 200, false, 392},
        {"i3 GM", MapI3SoundToI30, 5, false, 5},
        {"i30 drum sample 219", MapI30DrumSampleToI40, 219, false, 214},
        {"i30 drum sample 216", MapI30DrumSampleToI40, 216, false, 216},
        {"i30 drum sample 73", MapI30DrumSampleToI40, 73, false, 270},
        {"i30 drum sample 110", MapI30DrumSampleToI40, 110, false, 107},
        {"i30 on i40: bank G", MapI30SoundToI40, 470, false, 406},
        {"i30 on i40: 243", MapI30SoundToI40, 243, false, 195},
        {"i30 on i40: kit 548", MapI30SoundToI40, 548, false, 544},
        {"i30 on i40: kit 542", MapI30SoundToI40, 542, false, 512},
        {"i30 on i40: 300 stays", MapI30SoundToI40, 300, false, 300},
        {"i40 on i30: 176", MapI40SoundToI30, 176, false, 500},
        {"i40 on i30: 179", MapI40SoundToI30, 179, false, 115},
        {"i40 on i30: 317", MapI40SoundToI30, 317, false, 122},
        {"i40 on i30: 313 stays", MapI40SoundToI30, 313, false, 313},
    };
    for (const MapCase& c : cases) {
        KorgMFile = c.mFile ? kTrue : kFalse;
        EXPECT_EQ(c.f(c.in), c.out) << c.map << " " << c.in;
    }
    KorgMFile = kFalse;
}

// Every i30 multisample the reverse map gives names an i1-i5 multisample that maps back to
// a number at or below the one it came from.
TEST(KorgVariantMaps, TheReverseMultisampleMapNeverGoesAbove) {
    for (std::int16_t v = 0; v < 519; ++v) {
        const std::int16_t back = MapI3MultisampleToI30(MapI30MultisampleToI3(v));
        EXPECT_LE(back, v) << v;
    }
}

TEST(KorgVariantMaps, TheSlotReaderChoosesTheMapByTheVariants) {
    const struct {
        std::uint8_t source, destination;
        std::int16_t i30Bank, i40Bank;
        std::int16_t out;
    } cases[] = {
        {11, 12, 0, 0, 518},   // an i1-i5 bank on the i30: 262 is its user kit
        {12, 12, 1, 0, 262},   // an i30 bank on an i40: 262 stays
        {12, 12, 0, 1, 262},
        {12, 11, 0, 0, 132},   // an i30 bank on the i1-i5: preset 262 is 132
    };
    for (const auto& c : cases) {
        SourceModel = c.source;
        DestinationModel = c.destination;
        KorgI30UserBank = c.i30Bank;
        KorgI40UserBank = c.i40Bank;
        EXPECT_EQ(MapKorgSlotSound(262), c.out) << int(c.source) << " " << int(c.destination);
    }
    KorgI30UserBank = KorgI40UserBank = 0;
}

// ---- User drum kits

class KorgUserKits : public ::testing::Test {
protected:
    void SetUp() override {
        KorgUserKitTable.fill(0);
        I3UserKitData.fill(std::string());
        kit_.assign(10 + 60 * 22, '\0');
    }
    // Record r of i1-i5 kit 1: sound, key, fine tune, reference key.
    void Record(int r, int sound, int key, int fine, int reference) {
        const std::size_t at = 10 + static_cast<std::size_t>(r) * 22;
        kit_[at] = static_cast<char>(sound);
        kit_[at + 2] = static_cast<char>(key);
        kit_[at + 4] = static_cast<char>(fine);
        kit_[at + 5] = static_cast<char>(reference);
    }
    void Build() {
        I3UserKitData[1] = kit_;
        BuildI3KitNoteMap();
    }
    std::string kit_;
};

TEST_F(KorgUserKits, AnI3KitMapsItsTunedTomsOntoTheGsToms) {
    const struct {
        int sound, key, fine, reference;
        int gsNote;
    } cases[] = {
        {59, 60, 0, 60, 47},     // offset 0: class 9, tom 48 - 1
        {59, 60, 250, 60, 47},   // fine tune -6 adds nothing
        {59, 64, 0, 60, 50},     // +40 tenths: class 12
        {59, 50, 0, 60, 41},     // -100 tenths: class 3
        {60, 60, 0, 60, 43},     // class 10: no shift
        {2, 60, 0, 60, 36},      // a kick has no class
        {61, 60, 0, 60, 60 - 8}, // in the class table only: the key, moved by class - 10
        {0, 60, 0, 60, 124},
    };
    for (const auto& c : cases) {
        SetUp();
        Record(0, c.sound, c.key, c.fine, c.reference);
        Build();
        std::uint8_t proposal = 0;
        EXPECT_EQ(MapI3UserKitNote(0, c.key, proposal), c.gsNote) << c.sound << " key " << c.key << " fine " << c.fine;
    }
}

TEST_F(KorgUserKits, KeysBelowTheKitPlayTheNextSoundAboveTransposed) {
    Record(0, 59, 40, 0, 40);
    Record(1, 2, 60, 0, 60);
    Record(2, 63, 50, 236, 50);   // fine tune -20: -2 tenths
    Record(3, 60, 50, 0, 50);     // the same key later: this one wins
    Build();
    // Key 39 borrows the tom of key 40, 10 tenths lower: class 9 -> 47.
    std::uint8_t proposal = 0;
    EXPECT_EQ(KorgUserKitTable[39] % 256, 59);
    EXPECT_EQ(KorgUserKitTable[0] % 256, 59);
    EXPECT_EQ(MapI3UserKitNote(0, 50, proposal), 43);   // sound 60, class 10
    EXPECT_EQ(KorgUserKitTable[55] % 256, 2);            // between 50 and 60: the kick above
    EXPECT_EQ(KorgUserKitTable[61], 0);                  // above the kit's last key
    EXPECT_EQ(KorgUserKitTable[128 + 60], 0);            // kit 2 is empty
}

TEST_F(KorgUserKits, TheFirstKeyThatAsksForAKitFixesTheProposal) {
    Record(0, 27, 36, 0, 36);   // proposes 1
    Record(1, 30, 38, 0, 38);   // proposes 2
    Build();
    std::uint8_t proposal = 0;
    MapI3UserKitNote(0, 38, proposal);
    MapI3UserKitNote(0, 36, proposal);
    EXPECT_EQ(proposal, 2);
}

TEST_F(KorgUserKits, AnI30KitKeyGivesItsSamplesNoteOrTom) {
    const auto setKey = [](int kit, int key, int sample, int pitch) {
        const std::size_t at = static_cast<std::size_t>(kit * 896 + 16 + (key - 21) * 10);
        KorgUserKitTable[at] = sample & 0xFF;
        KorgUserKitTable[at + 1] = sample >> 8;
        KorgUserKitTable[at + 5] = pitch & 0xFF;
    };
    const struct {
        int kit, key, sample, pitch;
        int gsNote, proposal;
    } cases[] = {
        {0, 60, 300, 0, 27, 0},
        {3, 36, 1, 0, 36, 3},
        {7, 108, 120, -9, 43, 0},
        {1, 40, 132, -60, 40, 4},   // so low it keeps its key
        {1, 40, 132, 0, 47, 4},
        {2, 50, 138, 5, 52, 0},
        {2, 50, 161, 0, 64, 0},
        {2, 50, 161, 50, 63, 0},
        {2, 50, 345, 0, 54, 0},
        {2, 50, 346, 0, 50, 0},     // no note of its own: the key
        {0, 50, 12, 0, 36, 7},
    };
    for (const auto& c : cases) {
        KorgUserKitTable.fill(0);
        setKey(c.kit, c.key, c.sample, c.pitch);
        std::uint8_t proposal = 0;
        EXPECT_EQ(MapI30UserKitNote(c.key, c.kit, proposal), c.gsNote) << "sample " << c.sample << " pitch " << c.pitch;
        EXPECT_EQ(proposal, c.proposal) << "sample " << c.sample;
    }
    // Keys and kits without a record keep the key and never read past the table.
    std::uint8_t proposal = 0;
    EXPECT_EQ(MapI30UserKitNote(10, 0, proposal), 10);
    EXPECT_EQ(MapI30UserKitNote(120, 7, proposal), 120);
    EXPECT_EQ(MapI30UserKitNote(60, 40, proposal), 60);
}

}  // namespace
}  // namespace qv
