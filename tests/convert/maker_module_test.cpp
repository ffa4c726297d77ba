#include "convert/maker_module.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_test_state.h"
#include "model/records.h"

namespace qv {
namespace {

using testing::MakerCall;
using testing::RecordingMaker;
using testing::RegisterRecordingMaker;

class MakerModules : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetEngineState(); }
    void TearDown() override { ResetMakerRegistry(); }
};

TEST_F(MakerModules, EveryModelBelongsToItsMakersRange) {
    struct Range { int first; int last; MakerId maker; };
    const Range ranges[] = {
        {0, 5, MakerId::Technics}, {6, 10, MakerId::Roland}, {11, 13, MakerId::Korg},  {14, 19, MakerId::Gem},
        {20, 22, MakerId::Wersi},  {23, 27, MakerId::Solton}, {28, 32, MakerId::None}, {33, 36, MakerId::Yamaha},
        {37, 38, MakerId::Kawai},  {39, 255, MakerId::None},
    };
    for (const Range& r : ranges)
        for (int model = r.first; model <= r.last; ++model) {
            SCOPED_TRACE(model);
            EXPECT_EQ(MakerOf(static_cast<std::uint8_t>(model)), r.maker);
        }
}

TEST_F(MakerModules, TrackConverterRoutesPerModel) {
    struct Case { int first; int last; TrackConverterRoute source; TrackConverterRoute destination; };
    const TrackConverterRoute none{};
    const Case cases[] = {
        {0, 0, {MakerId::Technics, 1}, none},
        {1, 5, {MakerId::Technics, 1}, {MakerId::Technics, 1}},
        {6, 10, {MakerId::Roland, 1}, none},
        {11, 11, {MakerId::Korg, 2}, {MakerId::Korg, 2}},
        {12, 13, {MakerId::Korg, 2}, {MakerId::Korg, 2}},
        {14, 15, {MakerId::Gem, 1}, none},
        {16, 19, {MakerId::Gem, 1}, {MakerId::Gem, 1}},
        {20, 21, {MakerId::Wersi, 2}, {MakerId::Wersi, 2}},
        {22, 22, {MakerId::Yamaha, 2}, {MakerId::Wersi, 2}},
        {23, 23, {MakerId::Solton, 1}, none},
        {24, 24, {MakerId::Solton, 1}, {MakerId::Solton, 1}},
        {25, 25, {MakerId::Solton, 1}, {MakerId::Solton, 2}},
        {26, 27, {MakerId::Solton, 2}, {MakerId::Solton, 2}},
        {28, 32, none, none},
        {33, 33, {MakerId::Yamaha, 2}, {MakerId::Yamaha, 2}},
        {34, 36, none, none},
        {37, 38, {MakerId::Kawai, 2}, {MakerId::Kawai, 2}},
        {39, 255, none, none},
    };
    for (const Case& c : cases)
        for (int model = c.first; model <= c.last; ++model) {
            SCOPED_TRACE(model);
            const auto m = static_cast<std::uint8_t>(model);
            EXPECT_EQ(SourceConverterRoute(m), c.source);
            EXPECT_EQ(SourceConverterMakerOf(m), c.source.maker);
            EXPECT_EQ(DestinationConverterRoute(m), c.destination);
        }
}

TEST_F(MakerModules, TrackConversionGoesToTheDrumOrSoundConverterOfTheRoute) {
    std::vector<MakerCall> log;
    for (MakerId maker : testing::kAllMakers) RegisterRecordingMaker(maker, log);
    struct Case { const char* what; bool source; std::uint8_t model; TrackAddress at; MakerCall call; };
    const Case cases[] = {
        {"Technics drums", true, 3, {4, 1, 0}, {MakerId::Technics, "SourceDrums", 3, 40100, 1, ""}},
        {"Technics sounds", true, 3, {4, 1, 1}, {MakerId::Technics, "SourceSounds", 3, 40101, 1, ""}},
        {"Korg second drum track", true, 12, {0, 2, 1}, {MakerId::Korg, "SourceDrums", 12, 201, 1, ""}},
        {"Open Art System by Yamaha", true, 22, {1, 0, 0}, {MakerId::Yamaha, "SourceDrums", 22, 10000, 1, ""}},
        {"Ketron X1 track 1 is a sound", true, 25, {0, 0, 1}, {MakerId::Solton, "SourceSounds", 25, 1, 1, ""}},
        {"Ketron X1 destination track 1 is a drum", false, 25, {0, 0, 1},
         {MakerId::Solton, "DestinationDrums", 25, 1, 1, ""}},
        {"Yamaha sounds with part and flags", false, 33, {6, 2, 7},
         {MakerId::Yamaha, "DestinationSounds", 33, 60207, 1211, ""}},
        {"Open Art System destination by Wersi", false, 22, {0, 0, 9},
         {MakerId::Wersi, "DestinationSounds", 22, 9, 1211, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        const bool done = c.source ? ConvertSourceTrack(c.model, ImpEvents, c.at, true)
                                   : ConvertDestinationTrack(c.model, TmpEvents, c.at, 12, true, true);
        EXPECT_TRUE(done);
        EXPECT_EQ(log, std::vector<MakerCall>{c.call});
    }
    // Models without a route call nobody.
    log.clear();
    EXPECT_FALSE(ConvertSourceTrack(34, ImpEvents, {}, false));
    EXPECT_FALSE(ConvertDestinationTrack(8, TmpEvents, {}, 0, false, false));
    EXPECT_FALSE(ConvertDestinationTrack(23, TmpEvents, {}, 0, false, false));
    EXPECT_TRUE(log.empty());
}

TEST_F(MakerModules, MakerForFindsTheRegisteredModuleOfTheModelsMakerOnly) {
    std::vector<MakerCall> log;
    RecordingMaker* roland = RegisterRecordingMaker(MakerId::Roland, log);
    for (int model = 0; model <= 40; ++model) {
        SCOPED_TRACE(model);
        const bool isRoland = model >= 6 && model <= 10;
        EXPECT_EQ(&MakerFor(static_cast<std::uint8_t>(model)) == roland, isRoland);
        EXPECT_EQ(MakerFor(static_cast<std::uint8_t>(model)).Maker(), isRoland ? MakerId::Roland : MakerId::None);
    }
    EXPECT_TRUE(HasModule(MakerId::Roland));
    EXPECT_FALSE(HasModule(MakerId::Korg));

    // A second registration replaces the first; unregistering falls back to the default.
    RecordingMaker* second = RegisterRecordingMaker(MakerId::Roland, log);
    EXPECT_EQ(&MakerFor(7), second);
    UnregisterMakerModule(MakerId::Roland);
    EXPECT_FALSE(HasModule(MakerId::Roland));
    EXPECT_EQ(MakerFor(7).Maker(), MakerId::None);

    // A null module and a module that claims no maker are refused.
    RegisterMakerModule(nullptr);
    RegisterRecordingMaker(MakerId::None, log);
    EXPECT_EQ(MakerFor(28).Maker(), MakerId::None);
    EXPECT_FALSE(HasModule(MakerId::None));
}

TEST_F(MakerModules, DefaultModuleAnswersNotAvailableAndChangesNothing) {
    // Some content in every buffer the converters could touch.
    StyleEvents[0].Status = 0x90;
    StyleEvents[0].Data1 = 60;
    ImpEvents[0].Status = 0xC0;
    TmpEvents[0].Status = 0xB0;
    StyleHeaders(0, 0).Sound = 5;
    const EventList styleBefore = StyleEvents;
    const EventList impBefore = ImpEvents;
    const EventList tmpBefore = TmpEvents;
    const std::vector<TrackHeader> headersBefore = StyleHeaders.InOrder();

    for (int model = 0; model <= 39; ++model) {
        SCOPED_TRACE(model);
        MakerModule& module = MakerFor(static_cast<std::uint8_t>(model));
        const auto m = static_cast<std::uint8_t>(model);
        std::int16_t flag = kTrue;
        bool kit = true;
        EXPECT_FALSE(module.LoadStyle(m));
        EXPECT_FALSE(module.SaveStyle(m, ".STL"));
        EXPECT_FALSE(module.SortTracks(flag, m, 0, 3));
        EXPECT_EQ(flag, kTrue);
        EXPECT_FALSE(module.ImportStyle(m, "/nowhere/style.sty"));
        EXPECT_FALSE(module.MapSourceDrumsToGs(m, ImpEvents, {0, 0, 0}, true));
        EXPECT_FALSE(module.MapSourceSoundsToGs(m, StyleEvents, {0, 0, 1}, false));
        EXPECT_FALSE(module.MapGsDrumsToDestination(m, TmpEvents, {0, 0, 0}, true));
        EXPECT_FALSE(module.MapGsSoundsToDestination(m, TmpEvents, {0, 1, 2}, 0, true, false));
        EXPECT_FALSE(module.AfterPartCopied(m, 0, false));
        EXPECT_FALSE(module.FinishConversion({m, 0, false, 0}));
        EXPECT_FALSE(module.FindSoundIndex(m, 0, {}).has_value());
        EXPECT_FALSE(module.TranslateSound(m, 0, m, m, kit).has_value());
        EXPECT_TRUE(kit);
        EXPECT_FALSE(module.TranslateKit(m, 0, m, m).has_value());
        EXPECT_FALSE(module.ShowMemInfo(m));
    }
    EXPECT_EQ(0, std::memcmp(styleBefore.data(), StyleEvents.data(), styleBefore.size() * sizeof(MidiEvent)));
    EXPECT_EQ(0, std::memcmp(impBefore.data(), ImpEvents.data(), impBefore.size() * sizeof(MidiEvent)));
    EXPECT_EQ(0, std::memcmp(tmpBefore.data(), TmpEvents.data(), tmpBefore.size() * sizeof(MidiEvent)));
    ASSERT_EQ(headersBefore.size(), StyleHeaders.InOrder().size());
    EXPECT_EQ(0, std::memcmp(headersBefore.data(), StyleHeaders.InOrder().data(),
                             headersBefore.size() * sizeof(TrackHeader)));
}

}  // namespace
}  // namespace qv
