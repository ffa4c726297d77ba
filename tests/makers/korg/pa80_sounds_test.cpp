// The PA80/PA60 sound list: the shipped list and how its lines are read, and that every
// sound and kit a conversion into the PA80 writes has a name in it.
#include <gtest/gtest.h>

#include <string>

#include "common/sound_lists.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "makers/korg/korg_test_support.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {
namespace {

using namespace korgtest;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string NameAt(std::int32_t index) {
    if (index < 0) return "";
    return TrimBlanks(SoundList[static_cast<std::size_t>(index)].substr(12));
}

class Pa80Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        DestinationModel = kKorgPa80Model;
    }
    void Parse(const std::string& text) { ParseKorgRomSoundList(Text(text), kKorgPa80Model, "PA80"); }
};

TEST_F(Pa80Sounds, TheShippedListHasItsGroupsAndNamesEverySoundAConversionWrites) {
    ParseKorgRomSoundList(ReadFile(DataFolder() + "/initkorg/rom_pa80.snd"), kKorgPa80Model, "PA80");
    ASSERT_EQ(SoundGroupNames.size(), 20u);
    ASSERT_EQ(SoundGroupStarts.size(), 21u);
    for (std::size_t g = 17; g <= 19; ++g) EXPECT_EQ(SoundGroupStarts[g + 1] - SoundGroupStarts[g], 64) << g;
    for (std::size_t g = 0; g < 20; ++g) EXPECT_LT(SoundGroupStarts[g], SoundGroupStarts[g + 1]) << g;
    // The user entries carry the numbers their names say.
    EXPECT_EQ(NameAt(FindKorgSoundIndex(121 * 16384 + 64 * 128 + 0)), "usPg 1-01");
    EXPECT_EQ(NameAt(FindKorgSoundIndex(121 * 16384 + 65 * 128 + 63)), "usPg 2-64");
    EXPECT_EQ(NameAt(FindKorgSoundIndex(120 * 16384 + 64 * 128 + 7)), "usKit 08");

    // Every sound of the program's GS list, as the converter writes it for the PA80 (bank
    // select LSB and MSB 121), and every GS kit (MSB 120), has an entry with a name.
    const Bytes gsList = ReadFile(DataFolder() + "/system/gs_name.snd");
    const std::string gs(gsList.begin(), gsList.end());
    int sounds = 0;
    for (std::size_t at = 0; at + 5 < gs.size() && gs.compare(at, 5, "00D11") != 0; at = gs.find('\n', at) + 1) {
        const int bank = std::stoi(gs.substr(at, 2));
        const int program = (gs[at + 2] - 'A') * 64 + (gs[at + 3] - '1') * 8 + (gs[at + 4] - '1');
        const std::int32_t pa80 = MapGsSoundToPa80(bank * 128 + program);
        EXPECT_NE(NameAt(FindKorgSoundIndex(121 * 16384 + pa80)), "") << "GS bank " << bank << " program " << program;
        ++sounds;
    }
    EXPECT_GT(sounds, 200);
    for (int kit : {0, 8, 16, 24, 25, 32, 40, 48, 56, 127})
        EXPECT_NE(NameAt(FindKorgSoundIndex(120 * 16384 + kit)), "") << "kit " << kit;
    // A bank the keyboard does not have is not found.
    EXPECT_EQ(FindKorgSoundIndex(121 * 16384 + 90 * 128 + 5), -1);
}

TEST_F(Pa80Sounds, LinesAreReadAsTheListFormatSays) {
    // A group line names the group starting at the next sound and takes no entry; the first
    // 23 characters of a line count; a last line without its line break is not taken.
    Parse("*** Keys ***\r\n000 000 121 Piano 1 and more text\r\n001 000 121 Piano 2\r\n"
          "  ***Drums\r\n000 000 120 Standard\r\n005 000 120 Unfinished");
    ASSERT_EQ(SoundGroupNames, (std::vector<std::string>{"Keys", "Drums"}));
    EXPECT_EQ(SoundGroupStarts, (std::vector<std::int16_t>{0, 2, 3}));
    EXPECT_EQ(SoundList.size(), kKorgPa80ListEntries);
    EXPECT_EQ(SoundList[0], "000 000 121 Piano 1 and");
    EXPECT_EQ(SoundList[2], "000 000 120 Standard   ");
    EXPECT_EQ(SoundList[3], "");
    EXPECT_EQ(FindKorgSoundIndex(120 * 16384 + 0), 2);
    EXPECT_EQ(FindKorgSoundIndex(120 * 16384 + 5), -1);
}

TEST_F(Pa80Sounds, AListTooLongIsCutAtItsLimits) {
    std::string text;
    for (int g = 0; g < 25; ++g) text += "*** G" + std::to_string(g) + "\r\n";   // 20 groups are taken
    for (int s = 0; s < 1000; ++s) text += "000 000 121 Sound\r\n";              // 921 sounds are taken
    Parse(text);
    EXPECT_EQ(SoundGroupNames.size(), 20u);
    EXPECT_EQ(SoundGroupNames.back(), "G19");
    EXPECT_EQ(SoundGroupStarts.back(), static_cast<std::int16_t>(kKorgPa80ListEntries));
    EXPECT_EQ(SoundList.size(), kKorgPa80ListEntries);
    EXPECT_EQ(SoundList.back(), "000 000 121 Sound      ");

    // Bytes that are no list at all leave an empty list, never a crash.
    for (const std::string& junk : {std::string(), std::string("\r"), std::string("***"), std::string(5000, '\r')}) {
        Parse(junk);
        EXPECT_EQ(SoundList.size(), kKorgPa80ListEntries);
        EXPECT_EQ(SoundGroupStarts.size(), SoundGroupNames.size() + 1);
        EXPECT_LE(SoundGroupStarts.back(), static_cast<std::int16_t>(kKorgPa80ListEntries));
    }
}

}  // namespace
}  // namespace qv
