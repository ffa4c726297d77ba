// Sound memory files: the user sounds of a set, their names in the sound lists, the KN3000
// and KN5000 pair, and the repair of KN2000 records.
#include <gtest/gtest.h>

#include "makers/technics/kn_panel.h"
#include "makers/technics/technics_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

// Loads made-up sound memory sets into a KN5000 or KN2000 destination and checks the names, the
// sound list and the raw buffer they leave. SoundMemory builds the image with numbered names,
// LoadSet writes it with its companion files and queues the dialog answer, and LoadTechnicsFiles
// does the work on global state. The destination template has to be loaded before LoadSet runs.
// The last test needs no files and repairs a single record in place.
Bytes SoundMemory(std::uint8_t model, std::size_t size) {
    Bytes tm(size, 0);
    const std::size_t at = model == kKn2000 ? 80 : 16;
    const std::size_t record = model == kKn2000 ? 144 : 470;
    for (std::size_t i = 0; i < 41; ++i) {
        std::string name = "  Sound " + std::to_string(i + 1);
        name.resize(16, ' ');
        // The guard skips a name that would run past a short image. At the sizes used here the
        // 41st still fits: on a KN5000 it starts at 16 + 470 x 40 = 18816.
        if (at + record * i + 16 <= tm.size()) std::copy(name.begin(), name.end(), tm.begin() + static_cast<std::ptrdiff_t>(at + record * i));
    }
    return tm;
}

class KnSoundMemory : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
    qv::testing::TempFolder folder_;

    // SourceModel and the queued answer must be in place before the load, which takes both from
    // global state. The companions share the stem of the chosen CMP file but not always its case.
    bool LoadSet(std::uint8_t model, const Bytes& tm) {
        KnFile set(model);
        WriteFile(folder_.File("01SET.CMP"), set.Image());
        WriteFile(folder_.File("01set.tm"), tm);
        WriteFile(folder_.File("01SET.LSW"), BuildEmptyKnPanelFile(model));
        // An empty sequencer memory beside it.
        WriteFile(folder_.File("01set.sqf"), Bytes(model >= kKn3000 ? 20480 : 1024, 0));
        WriteFile(folder_.File("01set.seq"), Bytes(1024, 0));
        SourceModel = model;
        Fake().dialogs.fileAnswers.push_back({true, folder_.File("01SET.CMP"), 1});
        return LoadTechnicsFiles();
    }
};

TEST_F(KnSoundMemory, ANativeSoundMemoryNamesTheUserSounds) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    ASSERT_TRUE(LoadSet(kKn5000, SoundMemory(kKn5000, 29354)));
    EXPECT_EQ(UserSoundsLoaded, kTrue);
    EXPECT_EQ(UserProgramNames[0], "Sound 1" + std::string(9, ' '));
    EXPECT_EQ(UserProgramNames[39], "Sound 40" + std::string(8, ' '));
    EXPECT_EQ(SoundList[328], "128-000  Sound 1" + std::string(9, ' '));
    // Entry and number advance together: 328 + 39 = 367 and 128 + 39 = 167.
    EXPECT_EQ(SoundList[367].substr(0, 17), "167-000  Sound 40");
    // The 41st name goes only into the list.
    EXPECT_EQ(SoundList[327].substr(8, 8), "Sound 41");
    EXPECT_TRUE(UserProgramNames[40].empty());
}

TEST_F(KnSoundMemory, AKn3000FileMovesItsMemorySoundTableIntoAKn5000) {
    ASSERT_TRUE(LoadTemplate(kKn5000));
    // The marked block covers 18832 to 19110. The table starts at 19110 in the file but at 19111
    // in the buffer, so a copy to the unchanged offset would overwrite the last mark.
    std::fill(SoundMemoryBuffer.begin() + 18832, SoundMemoryBuffer.begin() + 18832 + 279, std::uint8_t{0xAA});
    Bytes tm = SoundMemory(kKn3000, 29696);
    std::fill(tm.begin() + 19110, tm.begin() + 19110 + 10240, std::uint8_t{7});
    ASSERT_TRUE(LoadSet(kKn3000, tm));
    EXPECT_EQ(SoundMemoryBuffer[18832 + 278], 0xAA);   // the destination's own block stays
    EXPECT_EQ(SoundMemoryBuffer[19111], 7);
    EXPECT_EQ(SoundMemoryBuffer[19111 + 10239], 7);
    EXPECT_EQ(SoundMemoryBuffer[19111 + 10240], 0);
    EXPECT_EQ(UserProgramNames[2], "Sound 3" + std::string(9, ' '));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(KnSoundMemory, AKn3000SetInAKn2000BringsItsSoundsDown) {
    ASSERT_TRUE(LoadTemplate(kKn2000));
    ASSERT_TRUE(LoadSet(kKn3000, SoundMemory(kKn3000, 29696)));
    EXPECT_EQ(UserSoundsLoaded, kTrue);
    EXPECT_EQ(SoundList[static_cast<std::size_t>(SoundGroupStarts[14])], "128-000  Sound 1" + std::string(9, ' '));
    EXPECT_EQ(UserProgramNames[35], "Sound 36" + std::string(8, ' '));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST(KnMkbSound, RecordsOfMkbFilesAreRepaired) {
    Bytes record(144);
    // Each byte holds its own index, so a value after the repair tells where it came from.
    for (std::size_t i = 0; i < 144; ++i) record[i] = static_cast<std::uint8_t>(i);
    FixMkbKn2000Sound(record);
    EXPECT_EQ(record[18], 20);     // bytes 20-143 moved down by two
    EXPECT_EQ(record[141], 143);
    EXPECT_EQ(record[142], 0);
    EXPECT_EQ(record[143], 0);
    // The last block (108) leaves its five bytes at 13-17 and its kept byte at 120.
    EXPECT_EQ(record[13], 110);
    EXPECT_EQ(record[17], 114);
    // The move by two alone would leave 122 here; 127 shows the byte was fetched from further up.
    EXPECT_EQ(record[108 + 12], 127);
}

}  // namespace
}  // namespace qv
