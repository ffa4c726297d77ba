/*
 * Checks how loading, saving and sorting a style are passed on to the maker modules, and what
 * happens around each step. The fixture puts a recording fake in place of each maker and counting
 * callbacks in Engine. A test then sets the globals the dispatchers read, such as
 * DestinationModel, calls LoadStyle, SaveStyle or SortTracks, and compares the log and the
 * counters with what it expects. The globals are shared by the tests, so each one starts from a
 * reset state.
 */
#include "convert/dispatchers.h"

#include <gtest/gtest.h>

#include "engine_test_state.h"

namespace qv {
namespace {

using testing::MakerCall;

// Every maker registered as a recording fake; the callbacks of the neighbours counted.
class Dispatchers : public ::testing::Test {
protected:
    // The reset comes first so that neither globals nor callbacks of an earlier test remain. The
    // callbacks capture this, so a test can change mapName_ between two loads and the next load
    // sees the new name.
    void SetUp() override {
        testing::ResetEngineState();
        for (MakerId maker : testing::kAllMakers) fakes_.push_back(testing::RegisterRecordingMaker(maker, log_));
        Engine.CurrentMapName = [this] { return mapName_; };
        Engine.ApplyReferenceMap = [this](const std::string& mode) { applied_.push_back(mode); };
        Engine.ForgetConverterSource = [this] { ++forgotten_; };
        Engine.NewMidifile = [this] { ++newMidifiles_; };
        Engine.ShowStyleInfo = [this] { ++styleInfos_; };
        Engine.InitStyleEditor = [this] { ++editorInits_; };
    }
    // The fakes record into log_, which ends with the fixture, so they leave the registry before
    // it is destroyed.
    void TearDown() override { ResetMakerRegistry(); }

    std::vector<MakerCall> log_;
    std::vector<testing::RecordingMaker*> fakes_;
    // Empty stands for no map loaded.
    std::string mapName_;
    std::vector<std::string> applied_;
    int forgotten_ = 0;
    int newMidifiles_ = 0;
    int styleInfos_ = 0;
    int editorInits_ = 0;
};

// The maker whose load, save and sort steps serve each model; None where there are none.
MakerId ExpectedStepMaker(int model) {
    // The ranges are written out here instead of being asked from StyleStepMakerOf, so a shifted
    // range makes the test fail. Models in the gaps, such as 14, 15 or 28 to 32, fall through to
    // None.
    if (model >= 1 && model <= 5) return MakerId::Technics;
    if (model >= 6 && model <= 10) return MakerId::Roland;
    if (model >= 11 && model <= 13) return MakerId::Korg;
    if (model >= 16 && model <= 19) return MakerId::Gem;
    if (model >= 20 && model <= 22) return MakerId::Wersi;
    if (model >= 23 && model <= 27) return MakerId::Solton;
    if (model == 33) return MakerId::Yamaha;
    if (model == 37 || model == 38) return MakerId::Kawai;
    return MakerId::None;
}

TEST_F(Dispatchers, LoadSaveAndSortReachOnlyTheMakerOfTheModelsRange) {
    // Must not be zero here: without parts the Solton sort is not called and its log entry would
    // be missing.
    DestinationPartCount = 12;
    for (int model = 0; model <= 50; ++model) {
        SCOPED_TRACE(model);
        const auto m = static_cast<std::uint8_t>(model);
        const MakerId maker = ExpectedStepMaker(model);
        EXPECT_EQ(StyleStepMakerOf(m), maker);

        log_.clear();
        DestinationModel = m;
        const bool loaded = LoadStyle();
        SaveStyle();
        // Load and save take the model from DestinationModel, while the sort receives it as an
        // argument.
        std::int16_t flag = kTrue;
        std::uint8_t sortModel = m;
        SortTracks(flag, sortModel);

        if (maker == MakerId::None) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(log_.empty());
            continue;
        }
        EXPECT_TRUE(loaded);
        // Only the Roland models hand an extension to the writer: model 7 gives .STL, model 10
        // gives .STH, and the others give an empty text.
        const std::string extension = model >= 6 && model <= 8 ? ".STL" : model == 9 || model == 10 ? ".STH" : "";
        // The part range 0 to DestinationPartCount - 1 (first x 1000 + last in the log)
        // goes to every sort step; only the Solton and Ketron one uses it.
        const int range = 11;
        // Comparing the whole log also proves the order and that no other maker was called.
        const std::vector<MakerCall> expected = {
            {maker, "LoadStyle", model, -1, -1, ""},
            {maker, "SaveStyle", model, -1, -1, extension},
            {maker, "SortTracks", model, kTrue, range, ""},
        };
        EXPECT_EQ(log_, expected);
    }
}

TEST_F(Dispatchers, LoadAnswersTheLoadersResult) {
    DestinationModel = 12;
    fakes_[2]->loadResult = false;   // Korg
    EXPECT_FALSE(LoadStyle());
    fakes_[2]->loadResult = true;
    EXPECT_TRUE(LoadStyle());
}

TEST_F(Dispatchers, SortPassesTheConversionFlagUnchanged) {
    for (std::int16_t flag : {kFalse, kTrue}) {
        SCOPED_TRACE(flag);
        log_.clear();
        // A copy is passed so that a change made to the argument itself would show up against
        // flag.
        std::int16_t passed = flag;
        std::uint8_t model = 3;
        SortTracks(passed, model);
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_EQ(log_[0].a, flag);
        EXPECT_EQ(passed, flag);
    }
}

// With a count of 0 the range would run from part 0 to part -1, so the step is skipped although
// model 25 has a maker.
TEST_F(Dispatchers, SoltonSortWithoutDestinationPartsHasNothingToSort) {
    DestinationPartCount = 0;
    std::int16_t flag = kFalse;
    std::uint8_t model = 25;
    SortTracks(flag, model);
    EXPECT_TRUE(log_.empty());
}

TEST_F(Dispatchers, LoadAppliesTheReferenceMapOnlyToUserLoadsWithTheOptionOn) {
    struct Case { const char* what; std::string map; bool referenceLoad; std::int16_t templateLoad;
                  std::int16_t option; bool applies; };
    // The first row meets all four conditions, and each later row breaks exactly one of them.
    const Case cases[] = {
        {"user load, map, option on",  "Pop.RMP", false, kFalse, kTrue,  true},
        {"no map loaded",              "",        false, kFalse, kTrue,  false},
        {"reference-style load",       "Pop.RMP", true,  kFalse, kTrue,  false},
        {"template load",              "Pop.RMP", false, kTrue,  kTrue,  false},
        {"option off",                 "Pop.RMP", false, kFalse, kFalse, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        applied_.clear();
        mapName_ = c.map;
        ReferenceLoad = c.referenceLoad;
        TemplateLoad = c.templateLoad;
        // All flags are cleared first, so that index 3 alone decides whether the map is applied.
        RefMapApplyFlags.fill(kFalse);
        RefMapApplyFlags[3] = c.option;
        DestinationModel = 33;
        LoadStyle();
        EXPECT_EQ(applied_, c.applies ? std::vector<std::string>{"From Dest"} : std::vector<std::string>{});
        // The bare rule is checked with the same row, so it and LoadStyle cannot drift apart.
        EXPECT_EQ(ShouldApplyMapAfterLoad(!c.map.empty(), c.referenceLoad, c.templateLoad != kFalse,
                                          c.option != kFalse),
                  c.applies);
    }
}

TEST_F(Dispatchers, LoadWithoutALoaderStillResetsTheConverterAndRunsTheMapRule) {
    mapName_ = "Pop.RMP";
    RefMapApplyFlags[3] = kTrue;
    DestinationModel = 0;   // KN800: no loader
    EXPECT_FALSE(LoadStyle());
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(forgotten_, 1);
    EXPECT_EQ(applied_, std::vector<std::string>{"From Dest"});
}

TEST_F(Dispatchers, LoadRebuildsThePlayFileOnlyWhilePlaying) {
    DestinationModel = 6;
    LoadStyle();
    EXPECT_EQ(newMidifiles_, 0);
    IsPlaying = true;
    // Index 1 is the Roland fake, which serves model 6.
    fakes_[1]->loadResult = false;   // also after a failed load
    LoadStyle();
    EXPECT_EQ(newMidifiles_, 1);
}

TEST_F(Dispatchers, SaveRefreshesTheStyleInfoAlsoWithoutAWriter) {
    // Model 5 has a writer, 14 and 39 have none: three refreshes but a single log entry.
    for (std::uint8_t model : {std::uint8_t{5}, std::uint8_t{14}, std::uint8_t{39}}) {
        DestinationModel = model;
        SaveStyle();
    }
    EXPECT_EQ(styleInfos_, 3);
    EXPECT_EQ(log_.size(), 1u);
}

TEST_F(Dispatchers, SortRebuildsTheStyleEditorOnlyWhenItIsTheOpenWindow) {
    std::int16_t flag = kFalse;
    std::uint8_t model = 37;
    CurrentPage = 2;
    SortTracks(flag, model);
    EXPECT_EQ(editorInits_, 0);
    CurrentPage = 4;
    SortTracks(flag, model);
    model = 30;   // no sort step, the editor is rebuilt all the same
    SortTracks(flag, model);
    // The two rebuilds come from models 37 and 30 on page 4; the sort on page 2 adds none.
    EXPECT_EQ(editorInits_, 2);
}

TEST_F(Dispatchers, DispatchersWithNoModuleRegisteredDoNothing) {
    // SetUp has registered the fakes, so they are taken out again; the three models belong to
    // makers that would otherwise answer.
    ResetMakerRegistry();
    for (std::uint8_t model : {std::uint8_t{1}, std::uint8_t{13}, std::uint8_t{33}}) {
        DestinationModel = model;
        EXPECT_FALSE(LoadStyle());
        SaveStyle();
        std::int16_t flag = kTrue;
        SortTracks(flag, model);
    }
    EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace qv
