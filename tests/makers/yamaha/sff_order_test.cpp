// Swapping SFF part-tracks, the slot order after a conversion, the editor's channel check
// and the four-to-two part reorder.
#include <gtest/gtest.h>

#include "makers/yamaha/sff_write.h"
#include "sff_test_style.h"

namespace qv {
namespace {

class SffOrderTest : public ::testing::Test {
protected:
    void SetUp() override { sfftest::ResetSffWriterWorld(); }
    // A track whose only note tells where it came from.
    static void Mark(int part, int slot, int tag) {
        sfftest::PutNotes(part, slot, {{0, tag, 100, 48}});
        CasmRecordAt(part, slot)->ChannelName = "tag" + std::to_string(tag);
    }
    static int Tag(int part, int slot) {
        const auto notes = sfftest::StyleTrackNotes(part, slot);
        return notes.empty() ? -1 : notes[0][1];
    }
};

TEST_F(SffOrderTest, SwapsMoveEventsAndRecordsButNotTheSourceChannel) {
    Mark(0, 3, 40);
    Mark(2, 12, 50);
    SwapSffTracks(0, 3, 2, 12);
    EXPECT_EQ(Tag(0, 3), 50);
    EXPECT_EQ(Tag(2, 12), 40);
    EXPECT_EQ(CasmRecordAt(0, 3)->ChannelName, "tag50");
    EXPECT_EQ(CasmRecordAt(0, 3)->SourceChannel, 3);
    EXPECT_EQ(CasmRecordAt(2, 12)->ChannelName, "tag40");
    EXPECT_EQ(CasmRecordAt(2, 12)->SourceChannel, 12);
    SwapSffTracks(0, 3, 0, 3);
    EXPECT_EQ(Tag(0, 3), 50);
}

TEST_F(SffOrderTest, ArrangeInterleavesTheChordVersionsOfEachRole) {
    for (int group = 0; group < 3; ++group)
        for (int role = 0; role < 8; ++role) Mark(1, group * 8 + role, 30 + group * 8 + role);
    ArrangeSffPartTracks(1);
    for (int group = 0; group < 3; ++group) {
        for (int role = 0; role < 8; ++role) {
            SCOPED_TRACE(std::to_string(group) + "/" + std::to_string(role));
            const int slot = (8 + 3 * role + group) % 24;
            EXPECT_EQ(Tag(1, slot), 30 + group * 8 + role);
            EXPECT_EQ(CasmRecordAt(1, slot)->SourceChannel, slot);
        }
    }
}

TEST_F(SffOrderTest, MarkSffChannelTracksTellsWhetherAChannelKeepsItsSlots) {
    EXPECT_TRUE(MarkSffChannelTracks(12));   // no data anywhere
    Mark(0, 13, 60);
    CasmRecordAt(0, 13)->DestChannel = 12;
    Mark(1, 13, 61);
    CasmRecordAt(1, 13)->DestChannel = 12;
    EXPECT_TRUE(MarkSffChannelTracks(12));
    CasmRecordAt(1, 13)->DestChannel = 13;
    EXPECT_FALSE(MarkSffChannelTracks(12));
    EXPECT_FALSE(MarkSffChannelTracks(13));
}

TEST_F(SffOrderTest, ReorderForTwoVariationsGivesTheDocumentedParts) {
    ShapeEmptySffStyle(true);
    for (int part = 0; part < 15; ++part) Mark(part, 10, 40 + part);
    ReorderSffPartsFor2Variations();
    // Main A, Main B, Intro B, Intro C, Fill AA, Fill CC, Break, Fill BB, Ending B,
    // Ending C, Fill DD, Main D, Ending A, Intro A, Main C.
    const int expected[15] = {0, 1, 5, 6, 7, 9, 11, 8, 13, 14, 10, 3, 12, 4, 2};
    for (int part = 0; part < 15; ++part) {
        SCOPED_TRACE(part);
        EXPECT_EQ(Tag(part, 10), 40 + expected[part]);
    }
}

TEST_F(SffOrderTest, TheAssignmentDefaultsAreTheDocumentedOnes) {
    VariationAssignTable.fill(0);
    ResetVariationAssignment();
    EXPECT_EQ(VariationAssignTable, (std::array<std::uint8_t, 10>{1, 3, 5, 6, 7, 9, 11, 8, 13, 14}));
}

}  // namespace
}  // namespace qv
