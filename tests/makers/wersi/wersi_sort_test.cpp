// Track sorting of a converted Wersi style: the most used sounds gather on the tracks from 3
// upward, a sound a part holds twice moves to a track kept free for it, and the header's
// track switch bits follow the sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/sound_lists.h"
#include "makers/wersi/wersi.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"
#include "state/program_state.h"
#include "state/wersi_state.h"
#include "state/yamaha_state.h"
#include "support/program_data.h"

namespace qv {
namespace {

using qv::testing::DataFolder;

void LoadTemplate(std::uint8_t model) {
    ResetFrameState();
    ResetFakePlatform();
    ResetModelState();
    ResetConvertState();
    ResetFileIoState();
    ResetTrackRoleChannels();
    ResetYamahaState();
    ResetSoundListState();
    ResetWersiModuleState();
    InitModelNames();
    AppPath = DataFolder();
    DestinationModel = model;
    TemplateLoad = kTrue;
    ASSERT_TRUE(LoadWersiStyle());
    TemplateLoad = kFalse;
}

// A track of one note whose pitch tells the track apart, playing the sound key.
void PutTrack(std::uint8_t part, std::uint8_t group, std::uint8_t track, std::int32_t key, std::uint8_t pitch) {
    EventList list;
    SetEvent(list, 0, 0, 0x90, pitch, 100, 0, 48);
    SetEndMarker(list, 1, static_cast<std::uint8_t>(8 * group + track));
    ASSERT_TRUE(PutStyleTrack(list, 2, part, group, track));
    TrackHeader& h = StyleHeaders(part, 8 * group + track);
    h.Sound = key & 127;
    h.BankSelectMsb = static_cast<std::int16_t>(key >> 7);
}

// The track of a part and group whose note has the pitch; -1 when none.
int TrackOf(std::uint8_t part, std::uint8_t group, std::uint8_t pitch) {
    for (int t = 0; t < 8; ++t) {
        const TrackHeader& h = StyleHeaders(part, 8 * group + t);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i)
            if (StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)].Data1 == pitch) return t;
    }
    return -1;
}

// Pegasus sound keys by the GM program they stand for.
std::int32_t KeyWithGm(bool sustained) {
    for (std::int32_t key = 0; key < 384; ++key) {
        std::int32_t sound = key;
        std::int16_t shift = 0;
        const int gm = MapWersiSoundToGm(sound, shift) & 127;
        const bool isSustained = (gm >= 48 && gm <= 54) || (gm >= 16 && gm <= 23) || (gm >= 91 && gm <= 97);
        const bool isPlucked = gm <= 15 || (gm >= 24 && gm <= 39);
        if (sustained ? isSustained : isPlucked) return key;
    }
    return -1;
}

enum Role { Main1, Main2, Fill1 };

struct Placed {
    Role role;
    std::uint8_t track;
    std::int32_t key;
    std::uint8_t pitch;
    int expectedTrack;
};

struct SortCase {
    const char* what;
    std::vector<Placed> tracks;
};

std::uint8_t PartOf(Role role) {
    switch (role) {
        case Main1: return MainParts[1];
        case Main2: return MainParts[2];
        case Fill1: return FillParts[1];
    }
    return 0;
}

TEST(SortWersiTracks, RanksSoundsOntoTracksAndMovesDuplicates) {
    const SortCase cases[] = {
        {"the sound of the mains (weight 2) takes track 3, the fill's sound track 4",
         {{Main1, 5, 40, 60, 3}, {Main2, 5, 40, 61, 3}, {Fill1, 3, 70, 62, 4}}},
        {"equal counts: the lower key takes track 3",
         {{Main1, 6, 90, 60, 4}, {Main1, 4, 30, 61, 3}}},
        // The ranked track gathers both copies first (their tracks exchange); the second
        // then moves to the first track that every other part keeps free.
        {"a sound a part holds twice moves down to a track free in every other part",
         {{Main1, 3, 40, 60, 4}, {Main1, 6, 40, 61, 3}}},
        {"a second copy passes over a track another part keeps for its own sound",
         {{Main1, 3, 40, 60, 5}, {Main1, 4, 40, 61, 3}, {Main2, 3, 40, 62, 3}, {Main2, 4, 90, 63, 4}}},
        {"tracks 0 to 2 and track 7 of a Pegasus2 style stay",
         {{Main1, 7, 90, 60, 7}, {Main1, 2, 90, 61, 2}, {Main1, 6, 30, 62, 3}}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadTemplate(kPegasus2Model);
        for (const Placed& t : c.tracks) PutTrack(PartOf(t.role), 0, t.track, t.key, t.pitch);
        SortWersiTracks(-1, kPegasus2Model);
        for (const Placed& t : c.tracks)
            EXPECT_EQ(TrackOf(PartOf(t.role), 0, t.pitch), t.expectedTrack) << "the track of pitch " << int{t.pitch};
    }
}

TEST(SortWersiTracks, SwitchBitsFollowTheSounds) {
    const std::int32_t sustained = KeyWithGm(true);
    const std::int32_t plucked = KeyWithGm(false);
    ASSERT_GE(sustained, 0);
    ASSERT_GE(plucked, 0);
    struct Case {
        std::uint8_t model;
        int offset;
        std::uint8_t before;
        std::uint8_t on;
        std::uint8_t off;
    };
    // Pegasus: bit 6 of its byte, the other bits kept; Pegasus2: the whole byte.
    const Case cases[] = {{kPegasusModel, 212, 0x45, 0x45, 0x05}, {kPegasus2Model, 32, 0x07, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        LoadTemplate(c.model);
        PutTrack(MainParts[1], 0, 3, plucked, 60);
        PutTrack(MainParts[2], 1, 3, sustained, 61);   // one part of the track is enough
        PutTrack(MainParts[1], 0, 2, plucked, 62);
        const std::uint8_t slot2 = GetWersiTrackSlot(2, c.model);
        for (int s = 0; s < 8; ++s) ComposerParaTable.At(0, c.offset + s) = c.before;
        SortWersiTracks(-1, c.model);
        const int sustainedTrack = TrackOf(MainParts[2], 1, 61);
        ASSERT_GE(sustainedTrack, 3);
        EXPECT_EQ(ComposerParaTable.At(0, c.offset + GetWersiTrackSlot(static_cast<std::uint8_t>(sustainedTrack), c.model)), c.on);
        EXPECT_EQ(ComposerParaTable.At(0, c.offset + slot2), c.off);
    }
}

TEST(SortWersiTracks, AQuestionAnsweredNoLeavesTheStyle) {
    LoadTemplate(kPegasus2Model);
    PutTrack(MainParts[1], 0, 5, 40, 60);
    Fake().dialogs.messageAnswers.push_back({1, false});
    SortWersiTracks(0, kPegasus2Model);
    EXPECT_EQ(TrackOf(MainParts[1], 0, 60), 5);
    Fake().dialogs.messageAnswers.push_back({0, false});
    SortWersiTracks(0, kPegasus2Model);
    EXPECT_EQ(TrackOf(MainParts[1], 0, 60), 3);
}

}  // namespace
}  // namespace qv
