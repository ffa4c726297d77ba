// The checks the round trips make of a style's levels, on styles built by hand: each must find
// the difference it is named after, and only that.
#include "convert/editor_levels.h"

#include <gtest/gtest.h>

#include "convert/work_tracks.h"
#include "engine_test_state.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"

namespace qv {
namespace {

using testing::Ev;

// A Kawai Z 1000 style in memory (its header keeps a volume per track): one part of two chord
// groups of eight tracks, all empty.
void SetUpStyle() {
    testing::ResetEngineState();
    DestinationModel = 37;
    TracksPerChord = 8;
    ChordGroups = 2;
    DestinationPartCount = 14;
    StyleHeaders.Dim(13, 15);
    ClearStyleData();
}

void PutTrack(std::uint8_t part, std::uint8_t slot, std::vector<MidiEvent> events, std::int16_t volume) {
    SetEndMarker(events, static_cast<std::int32_t>(events.size()), slot);
    ASSERT_TRUE(PutStyleTrack(events, static_cast<std::int32_t>(events.size()), part, slot / 8, slot % 8));
    StyleHeaders(part, slot).Volume = volume;
}

// A track that plays the player's default volume while its file keeps another one is counted;
// a track whose own controller sets the volume up to its first note, whose header keeps 110 or
// none, or that plays another volume, is not.
TEST(DefaultVolumesApart, CountsATrackPlayingTheDefaultVolumeWhereItsHeaderKeepsAnother) {
    const MidiEvent note = Ev(96, 0x90, 60, 100, 48);
    struct Case {
        const char* what;
        std::vector<MidiEvent> events;
        std::int16_t header;   // the volume the header keeps
        int plays;             // the volume the track plays at its first note
        int counted;
    };
    const Case cases[] = {
        {"plays 110, the header keeps 90", {note}, 90, 110, 1},
        {"plays 110 from its own controller on the note's tick", {Ev(96, 0xB0, 7, 110), note}, 90, 110, 0},
        {"plays 110 from its own controller before the note", {Ev(0, 0xB0, 7, 110), note}, 90, 110, 0},
        {"plays 110, the header keeps 110", {note}, 110, 110, 0},
        {"plays 110, the header keeps none", {note}, -1, 110, 0},
        {"plays the header's 90", {note}, 90, 90, 0},
        {"a controller behind the first note is no start level", {note, Ev(192, 0xB0, 7, 110)}, 90, 110, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpStyle();
        PutTrack(6, 8 + 3, c.events, c.header);
        played::PlayedStyle style;
        style[{6, 1, 3}].levels[played::kVolume] = c.plays;
        style[{6, 1, 3}].notes = 1;
        std::vector<std::string> first;
        EXPECT_EQ(played::DefaultVolumesApart(style, &first, "STYLE"), c.counted);
        EXPECT_EQ(first.size(), static_cast<std::size_t>(c.counted));
    }

    // All of them side by side in one part: the two that play 110 where their file keeps 90 are
    // counted, and named.
    SetUpStyle();
    played::PlayedStyle style;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto track = static_cast<std::uint8_t>(i);
        PutTrack(6, track, cases[i].events, cases[i].header);
        style[{6, 0, track}].levels[played::kVolume] = cases[i].plays;
        style[{6, 0, track}].notes = 1;
    }
    // A track that plays but holds no events in the style is not counted.
    style[{6, 1, 7}].levels[played::kVolume] = 110;
    std::vector<std::string> first;
    EXPECT_EQ(played::DefaultVolumesApart(style, &first, "STYLE"), 2);
    EXPECT_EQ(first, (std::vector<std::string>{"STYLE part 6 chord group 0 track 0: plays 110, the file keeps 90",
                                               "STYLE part 6 chord group 0 track 6: plays 110, the file keeps 90"}));
}

}  // namespace
}  // namespace qv
