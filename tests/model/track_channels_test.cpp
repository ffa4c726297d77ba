/*
 * Checks what depends on the keyboard model: which entry of TrackRoleChannels a track slot reads,
 * which channel comes out of that entry, and which events a model accepts. Apart from the filter's
 * own arguments the inputs are globals, so a test sets DestinationModel, CurrentPage, ModelNames,
 * TrackRoleChannels or PartRoleCounts before it calls the function. The fixture resets the frame
 * state and the role channels first, which keeps one test's settings out of the next.
 */
#include "model/track_channels.h"

#include <gtest/gtest.h>

#include "frame/frame_state.h"
#include "model/track_clean.h"

namespace qv {
namespace {

class TrackChannels : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetTrackRoleChannels();
    }
};

TEST_F(TrackChannels, SlotsMapToTheEntryOfTheModelFamily) {
    struct Case {
        std::uint8_t model;
        std::uint8_t page;
        const char* modelName;
        std::array<int, 9> entries;   // slots 0 to 8
    };
    // Slot 8 has no entry and expects -1. The page matters for some families: model 11 reads entry
    // 25 in slot 1 on page 2, but on page 3 the slots simply run from 16 to 23.
    const Case cases[] = {
        {5, 1, "", {15, 3, 4, 5, 6, 7, 8, 9, -1}},
        {5, 3, "", {15, 3, 4, 5, 6, 7, 8, 9, -1}},    // Technics even in the song-to-style window
        {0, 2, "", {15, 3, 4, 5, 6, 7, 8, 9, -1}},
        {11, 2, "", {16, 25, 17, 18, 19, 20, 21, 22, -1}},
        {11, 3, "", {16, 17, 18, 19, 20, 21, 22, 23, -1}},
        {33, 4, "", {16, 25, 17, 18, 19, 20, 21, 22, -1}},
        {21, 2, "Wersi Pegasus2", {16, 25, 17, 18, 19, 20, 21, 24, -1}},
        {21, 2, "WERSI", {16, 25, 17, 18, 19, 20, 21, 22, -1}},       // the name test minds case
        {37, 2, "Wersi", {16, 25, 17, 18, 24, 19, 20, 21, -1}},       // Kawai before Wersi
        {12, 2, "", {16, 25, 17, 18, 19, 20, 21, 22, -1}},
        {23, 2, "", {16, 17, 18, 19, 20, 21, 22, 23, -1}},
        {14, 2, "", {16, 17, 18, 19, 20, 21, 22, 23, -1}},
        {38, 3, "", {16, 17, 18, 19, 20, 21, 22, 23, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << int(c.model) << " page " << int(c.page) << " "
                                          << c.modelName);
        DestinationModel = c.model;
        CurrentPage = c.page;
        // Written for each case, the empty names included, because model 21 appears twice and
        // would otherwise keep the name of the earlier row.
        ModelNames[c.model] = c.modelName;
        for (int slot = 0; slot < 9; ++slot)
            EXPECT_EQ(ModelTrackChannelEntry(static_cast<std::uint8_t>(slot)), c.entries[static_cast<std::size_t>(slot)])
                << "slot " << slot;
    }
}

TEST_F(TrackChannels, ChannelIsTheEntrysLowNibbleAndZeroBeyondSlot7) {
    for (std::size_t i = 0; i < TrackRoleChannels.size(); ++i) TrackRoleChannels[i] = static_cast<std::uint8_t>(i);
    TrackRoleChannels[25] = 0x19;   // a loader's stray high bits
    DestinationModel = 11;
    CurrentPage = 2;
    EXPECT_EQ(GetModelTrackChannel(0), 0);    // entry 16 holds 16 -> channel 0
    // Slot 1 reads entry 25, which holds 0x19, and 0x19 & 0x0F is 9.
    EXPECT_EQ(GetModelTrackChannel(1), 9);
    EXPECT_EQ(GetModelTrackChannel(2), 1);
    DestinationModel = 5;
    EXPECT_EQ(GetModelTrackChannel(0), 15);
    EXPECT_EQ(GetModelTrackChannel(1), 3);
    // The entry lookup gives -1 for slot 8, which must not be used as an index; the channel is 0
    // instead.
    for (std::uint8_t slot : {std::uint8_t{8}, std::uint8_t{255}}) EXPECT_EQ(GetModelTrackChannel(slot), 0);
}

TEST_F(TrackChannels, EventFilterFollowsTheModelRules) {
    // Types are the high nibble of the status byte: 0xB0 gives 11, 0xD0 gives 13 and 0xA0 gives
    // 10.
    constexpr std::uint8_t cc = 11;
    constexpr std::uint8_t chPress = 13;
    constexpr std::uint8_t polyPress = 10;
    struct Case {
        std::uint8_t type, data1, model, part;
        bool allowed;
    };
    // On models 20 and 21 the part decides about controllers 7 and 11. With the count at 4, parts
    // 0 and 3 are refused while parts 4 and 5 pass.
    PartRoleCounts[0] = 4;
    const Case cases[] = {
        {chPress, 40, 5, 0, true},  {chPress, 40, 3, 0, false}, {chPress, 40, 0, 0, true},
        {cc, 1, 3, 0, true},        {cc, 64, 1, 0, true},       {cc, 7, 3, 0, false},
        {polyPress, 60, 5, 0, false}, {polyPress, 60, 6, 0, true},
        {cc, 7, 24, 0, true},       {cc, 7, 23, 0, true},       {cc, 74, 25, 0, false},
        {cc, 93, 27, 0, true},      {chPress, 30, 26, 0, true},
        {cc, 7, 20, 0, false},      {cc, 7, 20, 4, true},       {cc, 11, 21, 3, false},
        {cc, 11, 21, 5, true},      {cc, 66, 20, 0, true},      {cc, 91, 20, 9, false},
        {chPress, 50, 20, 0, true},
        {cc, 32, 6, 0, false},      {cc, 0, 22, 0, false},      {cc, 32, 25, 0, false}, {cc, 32, 28, 0, false}, {cc, 33, 28, 0, true},
        {cc, 100, 6, 0, false},     {cc, 101, 25, 0, false},    {cc, 6, 0, 0, false},
        {chPress, 6, 5, 0, false},  {chPress, 100, 30, 0, false}, {cc, 10, 40, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " data1 " << int(c.data1) << " model "
                                          << int(c.model) << " part " << int(c.part));
        EXPECT_EQ(IsEventAllowedForModel(c.type, c.data1, c.model, c.part), c.allowed);
    }
}

}  // namespace
}  // namespace qv
