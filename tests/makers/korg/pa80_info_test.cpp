// A converted part's chord groups as they reach the PA80 element records.
#include <gtest/gtest.h>

#include "makers/korg/pa80_info.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {
namespace {

class Pa80Info : public ::testing::Test {
protected:
    void SetUp() override {
        keptMain_ = MainParts;
        keptFill_ = FillParts;
        MainParts[4] = 3;  // the PA80 shape: variations 0-3, intros 4-5, fills 6-7, endings 8-9
        FillParts[1] = 6;
        FillParts[2] = 7;
        KorgStyleInfo.assign(kKorgStyleInfoBytes, 0xEE);
    }
    void TearDown() override {
        MainParts = keptMain_;
        FillParts = keptFill_;
        KorgStyleInfo.clear();
    }
    static std::uint8_t At(int element, int offset) { return KorgStyleInfo[40 + 176 * element + offset]; }
    PartRoleList keptMain_{}, keptFill_{};
};

TEST_F(Pa80Info, ChordGroupsBuildTheChordTableOverThePart) {
    ASSERT_TRUE(CompletePa80ChordGroup(2, 0));
    for (int j = 0; j < 22; ++j) EXPECT_EQ(At(2, 2 + j), 0) << j;
    ASSERT_TRUE(CompletePa80ChordGroup(2, 1));
    ASSERT_TRUE(CompletePa80ChordGroup(2, 2));
    // Chord type -> the variation that plays it after all three groups.
    const int expected[22] = {0, 2, 2, 2, 2, 0, 2, 1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 0, 2, 2, 0, 0};
    for (int j = 0; j < 22; ++j) EXPECT_EQ(At(2, 2 + j), expected[j]) << j;
    // Major, minor and seventh as the slot reader takes them (chord types 0, 7, 12).
    EXPECT_EQ(At(2, 2), 0);
    EXPECT_EQ(At(2, 9), 1);
    EXPECT_EQ(At(2, 14), 2);
    for (int v = 0; v < 6; ++v)
        for (int t = 0; t < 8; ++t) {
            EXPECT_EQ(At(2, 80 + 16 * v + 2 * t), v == 1 ? 7 : 0);
            EXPECT_EQ(At(2, 81 + 16 * v + 2 * t), 0);
        }
    // Nothing outside the element changes.
    EXPECT_EQ(At(2, 1), 0xEE);
    EXPECT_EQ(At(2, 24), 0xEE);
    EXPECT_EQ(At(1, 2), 0xEE);
    EXPECT_EQ(At(3, 0), 0xEE);
}

TEST_F(Pa80Info, ElementKindByPartRole) {
    const std::vector<std::pair<int, int>> kinds = {{0, 0}, {3, 0}, {4, 3}, {5, 3}, {6, 0}, {7, 0}, {8, 3}, {9, 3}};
    for (const auto& [part, kind] : kinds) {
        ASSERT_TRUE(CompletePa80ChordGroup(part, 0));
        EXPECT_EQ(At(part, 0), kind) << part;
    }
    EXPECT_FALSE(CompletePa80ChordGroup(10, 0));
    EXPECT_FALSE(CompletePa80ChordGroup(-1, 0));
    KorgStyleInfo.clear();  // an empty record grows to its size first
    ASSERT_TRUE(CompletePa80ChordGroup(9, 1));
    EXPECT_EQ(KorgStyleInfo.size(), kKorgStyleInfoBytes);
}

}  // namespace
}  // namespace qv
