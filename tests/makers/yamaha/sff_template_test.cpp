// The empty SFF template of the data folder is the writer's own output and loads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "makers/yamaha/sff_write.h"
#include "sff_test_style.h"

namespace qv {
namespace {

// The comparison is byte for byte, so a change in what BuildEmptySffTemplate writes fails here
// until INIT.STY holds the same bytes.
TEST(SffTemplate, TheDataFolderHoldsTheWritersTemplate) {
    sfftest::ResetSffWriterWorld();
    std::ifstream in(std::string(QV_TEST_SOURCE_DIR) + "/../data/init_ya/INIT.STY", std::ios::binary);
    // A missing file would otherwise read as an empty vector and show up as a plain mismatch
    // below.
    ASSERT_TRUE(in.good());
    const sfftest::Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, BuildEmptySffTemplate());
}

TEST(SffTemplate, TheTemplateLoadsAsAnEmptyStyle) {
    sfftest::ResetSffWriterWorld();
    const sfftest::Bytes image = BuildEmptySffTemplate();
    // image holds its own bytes, so it outlives this second reset, and the load does not start
    // from what the building left behind.
    sfftest::ResetSffWriterWorld();
    sfftest::LoadImage(image);
    TemplateLoad = -1;
    ASSERT_EQ(LoadSffFromFileBuffer("INIT.STY"), kTrue);
    EXPECT_EQ(StyleName.substr(0, 4), "Init");
    EXPECT_EQ(DestinationTempo, 120);
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < 16; ++slot) EXPECT_FALSE(sfftest::HasData(part, slot)) << part << "/" << slot;
}

}  // namespace
}  // namespace qv
