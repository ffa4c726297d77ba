// Reference maps of a WK destination: the list entries of style folders named from their
// HEADER.HDR, the fill from the positions of a block, and a map built from banks written by
// our own writer.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "frame/model_table.h"
#include "makers/gem/gem_test_support.h"
#include "makers/makers.h"
#include "refmap/refmap_build.h"
#include "refmap/refmap_window.h"
#include "refmap_test_support.h"
#include "state/gem_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace gemtest;

// Sets up a WK destination with a block folder on disk, under which the tests create their bank
// folders. The maker modules are registered for real, since the last test saves and loads styles
// through them.
class GemRefMap : public ::testing::Test {
protected:
    // The model tables are filled before ModelPaths is sized from ModelCount. The one extra entry
    // makes ModelCount itself a valid index.
    void SetUp() override {
        ResetWorld();
        refmaptest::ResetRefMapWorld();
        ResetMakerRegistry();
        InitModelTables();
        AppPath = DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        RegisterMakerModules();
        block_ = folder_.File("WK-disk/ROCK.ALL/PSTYLES.002");
        std::filesystem::create_directories(block_);
    }
    // The registry and the style world are global, so they are cleared again for whatever test
    // runs next.
    void TearDown() override {
        ResetMakerRegistry();
        ResetWorld();
    }
    // Makes the WK4 both source and destination and loads a style with TemplateLoad set, which is
    // raised for this one load and lowered again afterwards.
    void ChooseWk4() {
        DestinationModel = kGemWk4Model;
        SourceModel = kGemWk4Model;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadStyle());
        TemplateLoad = kFalse;
    }
    // A style folder whose HEADER.HDR holds these bytes.
    std::string HeaderFolder(const std::string& name, const Bytes& header) {
        const std::string folder = block_ + "/" + name;
        std::filesystem::create_directories(folder);
        WriteFile(folder + "/HEADER.HDR", header);
        return folder;
    }
    // The style name starts at byte 6, and zeros fill the rest of the 272 bytes. A name of 16
    // characters thus occupies bytes 6 to 21, and a shorter one ends at the first zero.
    static Bytes Header(const std::string& name) {
        Bytes b(272, 0);
        for (std::size_t i = 0; i < name.size(); ++i) b[6 + i] = static_cast<std::uint8_t>(name[i]);
        return b;
    }
    testing::TempFolder folder_;
    std::string block_;
};

TEST_F(GemRefMap, EntriesAreNamedFromTheirHeaders) {
    EXPECT_EQ(GemRefEntry(HeaderFolder("BANK.000", Header("ROCK"))), block_ + "/BANK.000 - ROCK");
    EXPECT_EQ(GemRefEntry(HeaderFolder("BANK.001", Header("A NAME OF 16 CHR"))), block_ + "/BANK.001 - A NAME OF 16 CHR");
    // Three bytes end before the name begins, so the entry still gets its separator but a blank
    // name. The next header stops right behind "HI", and those two letters are used.
    EXPECT_EQ(GemRefEntry(HeaderFolder("BANK.002", Bytes{1, 2, 3})), block_ + "/BANK.002 -                 ");
    EXPECT_EQ(GemRefEntry(HeaderFolder("BANK.003", Bytes{0, 0, 0, 0, 0, 0, 'H', 'I'})), block_ + "/BANK.003 - HI");
    const std::string bare = block_ + "/BANK.004";
    std::filesystem::create_directories(bare);
    EXPECT_EQ(GemRefEntry(bare), bare) << "no header: the folder alone";

    // The path and name are taken apart again, dashes in folder and style names included.
    const std::string entry = GemRefEntry(HeaderFolder("BANK.005", Header("HIP - HOP")));
    // The entry reads "BANK.005 - HIP - HOP". The path ends at the first dash with blanks around
    // it, and the rest stays whole as the name; the dash in "WK-disk" has no blanks and does not
    // split.
    EXPECT_EQ(RefEntryPath(entry, kGemWk4Model), block_ + "/BANK.005");
    EXPECT_EQ(RefEntryStyleName(entry), "HIP - HOP");
    // Under model 33 the same entry is returned uncut, so the model decides whether a name is
    // split off.
    EXPECT_EQ(RefEntryPath(entry, 33), entry);
}

TEST_F(GemRefMap, FillTakesThePositionsOfTheChosenBlockInOrder) {
    // The endings are hexadecimal: 01A is position 26 and 01F is position 31.
    for (const char* name : {"BANK.000", "BANK.002", "BANK.005", "BANK.01A", "BANK.01F", "OTHER.003"})
        HeaderFolder(name, Header(std::string("S") + name));
    std::array<std::string, kRefFileSlots> files;
    // Marks all slots, so that those the fill leaves alone can be told apart.
    files.fill("OLD");
    // The chosen bank only points to its block. The list starts at the lowest position found, and
    // the gaps between positions take up no slots.
    FillGemRefFileList(block_ + "/BANK.005", files);
    EXPECT_EQ(files[0], block_ + "/BANK.000 - SBANK.000");
    EXPECT_EQ(files[1], block_ + "/BANK.002 - SBANK.002");
    EXPECT_EQ(files[2], block_ + "/BANK.005 - SBANK.005");
    EXPECT_EQ(files[3], block_ + "/BANK.01A - SBANK.01A");
    EXPECT_EQ(files[4], "OLD") << "position 31 lies past the probes; other names are not probed";
    EXPECT_EQ(files[9], "OLD");

    // From a bank the start is two levels up, the folder holding the block; a folder of another
    // shape is returned as it is.
    EXPECT_EQ(GemRefSelectorStart(block_ + "/BANK.005"), folder_.File("WK-disk/ROCK.ALL"));
    EXPECT_EQ(GemRefSelectorStart(folder_.File("WK-disk")), folder_.File("WK-disk"));
}

TEST_F(GemRefMap, AMapIsBuiltFromWkBanksAndTheStyleInMemoryComesBack) {
    ChooseWk4();
    // Two reference banks of our writer: drums and a bass line of program 33.
    for (const char* position : {"BANK.003", "BANK.007"}) {
        PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 24}, {192, 0x99, 38, 90, 24}, {384, 0x99, 36, 110, 24}});
        // The program change stands before the first note at the same time 0, so both notes belong
        // to program 33.
        PutTrack(0, 0, 1, {{0, 0xC0, 33, 0, 0}, {0, 0x90, 40, 70, 96}, {192, 0x90, 43, 90, 96}});
        StyleSlotNames.assign(1, std::string("REF ") + position);
        ASSERT_TRUE(SaveGemStyleTo(block_ + "/" + position));
    }
    // The user's own style, never saved.
    ChooseWk4();
    // Uses slot 2, which the reference banks leave alone, so a bank still in memory after the
    // build could not pass for this track.
    PutTrack(0, 0, 2, {{0, 0x90, 60, 33, 48}});
    const std::vector<Ev> mine = TrackEvents(StyleData, 0, 2);

    std::array<std::string, kRefFileSlots> files;
    FillGemRefFileList(block_ + "/BANK.007", files);
    ASSERT_EQ(RefEntryPath(files[0], kGemWk4Model), block_ + "/BANK.003");
    ASSERT_EQ(RefEntryStyleName(files[0]), "REF BANK.003");
    ASSERT_EQ(RefEntryPath(files[1], kGemWk4Model), block_ + "/BANK.007");
    const CreateMapResult result = CreateReferenceMap(files);
    EXPECT_TRUE(result.anyEvents);
    EXPECT_EQ(result.name, "REF BANK.003");
    EXPECT_GE(ReferenceMapWindow.mElementCounter, 2);
    bool bass = false;
    // Runs to the counter and not to the vector's size, because entries behind the counter are not
    // part of the map.
    for (std::int32_t i = 0; i < ReferenceMapWindow.mElementCounter; ++i)
        bass = bass || RefMapElements[static_cast<std::size_t>(i)].SoundKey == 33;
    EXPECT_TRUE(bass) << "the bass sound of the references is in the map";
    EXPECT_EQ(TrackEvents(StyleData, 0, 2), mine);
    EXPECT_FALSE(ReferenceLoad);
}

}  // namespace
}  // namespace qv
