/*
 * Checks the table that InitModelNames builds: slots 0 to 39 hold distinct names and the rest, up
 * to ModelCount, are empty. The position counts as much as the wording, since the names are looked
 * up by model number.
 */
#include "frame/model_names.h"

#include <gtest/gtest.h>

#include <set>

#include "frame/frame_state.h"

namespace qv {
namespace {

TEST(ModelNames, FortyNamedSlotsThenEmptyOnes) {
    ResetFrameState();
    // Starting from a short table of wrong entries shows that the rebuild sets the size itself.
    ModelNames.assign(3, "stale");
    InitModelNames();
    ASSERT_EQ(ModelNames.size(), static_cast<std::size_t>(ModelCount) + 1);
    // ModelCount is itself a valid index, hence the size of ModelCount + 1 and the inclusive
    // bound.
    for (int i = 0; i <= ModelCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ModelNames[i].empty(), i >= 40);
    }
    std::set<std::string> distinct(ModelNames.begin(), ModelNames.begin() + 40);
    EXPECT_EQ(distinct.size(), 40u);
}

TEST(ModelNames, NamesAreExactBlanksAndSlashesIncluded) {
    ResetFrameState();
    InitModelNames();
    const struct { int model; const char* name; } cases[] = {
        {0, "Technics KN800/ 770"},
        {5, "Technics KN5000"},
        {9, "Roland G-1000/EM-2000"},
        {11, "Korg i1-i5/ ix300"},
        {19, "Generalmusic Genesys/ Pro /SG-1"},
        {21, "Wersi Pegasus2/ Pegasus+/ Performer+/ PhonX+"},
        {24, "Solton MS 40/50/60/ 100"},
        {28, "Midi Standard File"},
        {30, "Freestyle"},
        {33, "Yamaha Style File Format"},
        {37, "Kawai Z 1000"},
        {39, "SongToStyle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(ModelNames[c.model], c.name);
    }
}

TEST(ModelNames, RebuildClearsTheUnknownFormatSlot) {
    ResetFrameState();
    InitModelNames();
    ModelNames[ModelCount] = "unknown format";
    // Slot 45 lies beyond the named ones, so the rebuild must empty the whole tail and not just
    // its last slot.
    ModelNames[45] = "junk";
    InitModelNames();
    EXPECT_EQ(ModelNames[ModelCount], "");
    EXPECT_EQ(ModelNames[45], "");
}

}  // namespace
}  // namespace qv
