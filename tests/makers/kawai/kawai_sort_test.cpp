// Kawai track sorting: each accompaniment sound on one track number through the style.
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "makers/kawai/kawai.h"
#include "makers/kawai/kawai_test_support.h"

namespace qv {
namespace {

using namespace kawaitest;

// Sounds of the shipped Z1000 list (program, bank 0), with a note that names them.
struct Sound {
    std::int32_t program;
    std::uint8_t note;
};
constexpr Sound kPiano{0, 60};
constexpr Sound kOrgan{19, 61};
constexpr Sound kStrings{48, 62};
constexpr Sound kGuitar{24, 63};

void Play(std::uint8_t part, std::uint8_t track, Sound sound) {
    PutTrack(part, 0, track, {{0, 0x90, sound.note, 100, 96}});
    StyleHeaders(part, track).Sound = sound.program;
    StyleHeaders(part, track).BankSelectMsb = 0;
}

std::uint8_t NoteOn(std::uint8_t part, std::uint8_t track) {
    const std::vector<Ev> events = TrackEvents(StyleData, part, track);
    return events.empty() ? 0 : events[0].data1;
}

TEST(KawaiSort, MostUsedSoundGoesToTrack3InEveryPart) {
    SetUpDestination(kKawaiZ1000Model);
    // Piano and strings change places between the parts; piano is used in 2 mains and a fill.
    Play(0, 3, kPiano);
    Play(0, 5, kStrings);
    Play(1, 3, kStrings);
    Play(1, 5, kPiano);
    Play(7, 5, kPiano);
    Play(7, 6, kStrings);
    Play(2, 4, kGuitar);   // track 4 never moves
    std::int16_t quiet = -1;
    RegisterKawaiModule();
    ASSERT_TRUE(MakerFor(37).SortTracks(quiet, 37, 0, 13));
    ResetMakerRegistry();
    for (std::uint8_t part : {0, 1, 7}) {
        SCOPED_TRACE(int(part));
        EXPECT_EQ(NoteOn(part, 3), kPiano.note);
        EXPECT_EQ(StyleHeaders(part, 3).Sound, kPiano.program);
        EXPECT_EQ(NoteOn(part, 5), kStrings.note);
    }
    EXPECT_EQ(NoteOn(7, 6), 0);
    EXPECT_EQ(NoteOn(2, 4), kGuitar.note);
    EXPECT_EQ(Fake().feedback.beeps, 0) << "the conversion's call neither asks nor beeps";
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST(KawaiSort, TwoMainsOutweighThreeFills) {
    SetUpDestination(kKawaiZ1000Model);
    for (std::uint8_t fill : {7, 8, 9}) Play(fill, 3, kOrgan);   // 3 x 1
    for (std::uint8_t main : {0, 1}) Play(main, 6, kStrings);    // 2 x 2
    Fake().dialogs.messageAnswers.push_back({0});   // Yes to the question
    SortKawaiTracks(false);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().feedback.beeps, 2) << "the question's and the sort's own";
    for (std::uint8_t main : {0, 1}) EXPECT_EQ(NoteOn(main, 3), kStrings.note) << int(main);
    for (std::uint8_t fill : {7, 8, 9}) {
        EXPECT_EQ(NoteOn(fill, 5), kOrgan.note) << int(fill);
        EXPECT_EQ(NoteOn(fill, 3), 0) << int(fill);
    }
}

TEST(KawaiSort, NoMeansNothingMoves) {
    SetUpDestination(kKawaiZ1000Model);
    Play(0, 6, kStrings);
    Fake().dialogs.messageAnswers.push_back({1});   // No
    SortKawaiTracks(false);
    EXPECT_EQ(NoteOn(0, 6), kStrings.note);
    EXPECT_EQ(NoteOn(0, 3), 0);
    EXPECT_EQ(Fake().feedback.beeps, 1) << "the question's only";
}

}  // namespace
}  // namespace qv
