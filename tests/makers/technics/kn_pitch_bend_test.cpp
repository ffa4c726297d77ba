// Bends of a loaded KN set widened from the keyboard's narrow 7-bit values to 14 bits.
#include <gtest/gtest.h>

#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"

namespace qv {
namespace {

using namespace technicstest;

MidiEvent Bend(std::int32_t time, std::uint8_t stored, std::uint8_t status = 0xE0) {
    MidiEvent e{};
    e.Time = time;
    e.Status = status;
    e.Data2 = stored;
    return e;
}

MidiEvent End() {
    MidiEvent e{};
    e.Time = kEndMarkerTime;
    e.Status = kEndMarkerStatus;
    return e;
}

std::vector<std::pair<int, int>> Values(int part, int slot) {
    std::vector<std::pair<int, int>> out;
    for (const Ev& e : TrackEvents(part, slot)) out.push_back({e.data1, e.data2});
    return out;
}

TEST(KnPitchBend, StoredBendsWidenByTheSetsRange) {
    ResetWorld();
    ASSERT_TRUE(LoadTemplate(kKn3000));
    KnPitchBendRange = 2;
    const EventList track = {Bend(0, 64), Bend(1, 76), Bend(2, 52), Bend(3, 65), Bend(4, 65, 0xB0), End()};
    ASSERT_TRUE(PutStyleTrack(track, 6, 0, 1, 2));
    ASSERT_TRUE(PutStyleTrack(track, 6, 30, 0, 2));   // beyond the set's composers
    ScaleKnPitchBends(StyleEvents, KnPitchBendRange);
    // 8192, limited to 16383 and 0, 8960; a controller with the same bytes stays.
    EXPECT_EQ(Values(0, 7), (std::vector<std::pair<int, int>>{{0, 64}, {127, 127}, {0, 0}, {0, 70}, {0, 65}}));
    EXPECT_EQ(Values(30, 2), (std::vector<std::pair<int, int>>{{0, 64}, {0, 76}, {0, 52}, {0, 65}, {0, 65}}));
    // Run twice, the bends widen twice.
    ScaleKnPitchBends(StyleEvents, KnPitchBendRange);
    EXPECT_EQ(Values(0, 7)[3], (std::pair<int, int>{0, 100}));

    // The style programs' events.
    InitProgramMemory();
    ASSERT_TRUE(StoreProgramTrack({Bend(0, 65), End()}, 2, 0, 1));
    KnStyleProgramCount = 12;
    ScaleKnPitchBends(ProgramEvents, KnPitchBendRange);
    const MidiEvent& e = ProgramEvents[static_cast<std::size_t>(ProgramHeaders[0][1].first)];
    EXPECT_EQ(std::make_pair(int(e.Data1), int(e.Data2)), (std::pair<int, int>{0, 70}));
}

}  // namespace
}  // namespace qv
