// The road of a KN user through the conversion engine's dispatchers with the Technics module
// registered: the destination's template at start-up, a set loaded with File > Load, and a
// composer file of another KN model loaded as the converter's source.
#include <gtest/gtest.h>

#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "midifile/part_info.h"
#include "makers/technics/technics_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

class KnRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetMakerRegistry();
        RegisterTechnicsModule();
    }
    void TearDown() override { ResetMakerRegistry(); }

    void ChooseDestination(std::uint8_t model) {
        DestinationModel = model;
        SourceModel = model;
        TemplateLoad = kTrue;
        ASSERT_TRUE(LoadStyle());
        TemplateLoad = kFalse;
    }
    qv::testing::TempFolder folder_;
};

TEST_F(KnRoad, FileLoadReplacesTheStyleAndAFailedLoadKeepsIt) {
    ChooseDestination(kKn3000);
    EXPECT_EQ(SoundList[FindTechnicsSoundIndex(256 + 2)].substr(8), "Piano&E.Piano 15");   // the KN3000 ROM list is in place
    KnFile set(kKn3000);
    set.Track(1, 2, {0x90, 0, 64, 90, 0, 2}).Name(1, "Swing");
    WriteFile(folder_.File("03swing.cmp"), set.Image());
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("03swing.cmp"), 1});
    ASSERT_TRUE(LoadStyle());
    EXPECT_EQ(StyleSlotNames[0], "swing");
    EXPECT_EQ(TrackEvents(1, 2), (std::vector<Ev>{{0, 0x90, 64, 90, 384}}));
    EXPECT_EQ(LastLoadedFile, folder_.File("03swing.cmp"));
    EXPECT_EQ(ModelPaths[kKn3000], folder_.Path());

    // A file that is not a composer file is refused; the style stays.
    WriteFile(folder_.File("04junk.cmp"), Bytes(100, 7));
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("04junk.cmp"), 1});
    EXPECT_FALSE(LoadStyle());
    EXPECT_EQ(TrackEvents(1, 2), (std::vector<Ev>{{0, 0x90, 64, 90, 384}}));
}

// A set loaded with File > Load names the style in memory as the window shows it: the export
// of its parts writes that name ("SN: ..."), not an empty one nor one a conversion left before.
TEST_F(KnRoad, ALoadedSetNamesTheStyleItsExportWrites) {
    for (const std::uint8_t model : {kKn5000, kKn2000}) {
        SCOPED_TRACE("model " + std::to_string(model));
        ChooseDestination(model);
        KnFile set(model);
        set.Track(0, 1, {0x90, 0, 50, 100, 0, 1}).Name(0, "Groove");
        const std::string file = folder_.File("0" + std::to_string(model) + "GROOVE.CMP");
        WriteFile(file, set.Image());
        StyleName = "Converted before";
        Fake().dialogs.fileAnswers.push_back({true, file, 1});
        ASSERT_TRUE(LoadStyle());
        ASSERT_EQ(StyleSlotNames[0], "GROOVE");
        EXPECT_EQ(StyleName, "GROOVE");

        MidiImage image(64, 0);
        std::int32_t position = 0, remainder = 0;
        WritePartInfoTrack(0, 0, remainder, model, position, image, 0, 0);
        const std::string written(image.begin(), image.begin() + position);
        EXPECT_NE(written.find("SN: GROOVE"), std::string::npos);
    }
}

TEST_F(KnRoad, AComposerFileOfAnotherModelIsTheConvertersSource) {
    ChooseDestination(kKn5000);
    KnFile source(kKn3000);
    source.Track(0, 1, {0x90, 0, 50, 100, 0, 1}).Name(0, "Disco Fox");
    WriteFile(folder_.File("02DISCO.CMP"), source.Image());
    int sourceUpdates = 0;
    TechnicsHooks.UpdateSource = [&sourceUpdates](std::uint8_t model) {
        EXPECT_EQ(model, kKn3000);
        ++sourceUpdates;
    };
    // The converter's Load with a KN3000 source: both are KN models, so the native loader runs.
    SourceModel = kKn3000;
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("02DISCO.CMP"), 1});
    ASSERT_TRUE(MakerFor(DestinationModel).LoadStyle(DestinationModel));
    EXPECT_EQ(sourceUpdates, 1);
    EXPECT_EQ(ComposerNames[0].substr(ComposerNames[0].size() - 13), "Disco Fox    ");
    EXPECT_EQ(TrackEvents(0, 1), (std::vector<Ev>{{0, 0x90, 50, 100, 192}}));
    EXPECT_EQ(KnFileSetNumber, 2);
    // A missing panel memory, a sound memory of another model and a missing sequencer header
    // file are reported, and the load goes on.
    ASSERT_EQ(Fake().dialogs.messages.size(), 3u);
    EXPECT_EQ(Fake().dialogs.messages[0].text.rfind("Panel Memory File '.LSW ", 0), 0u);
    EXPECT_EQ(Fake().dialogs.messages[1].text.rfind("Sound Memory File '.TM ", 0), 0u);
    EXPECT_EQ(Fake().dialogs.messages[2].text.rfind("Sequencer File '.SQF ", 0), 0u);
}

// A loaded style is in its first composer's time signature, with its beat count and bar
// length, also where the destination was of another signature before and the file's later
// composers are of 4/4.
TEST_F(KnRoad, ALoadedStyleTakesItsFirstComposersTimeSignatureAndBarLength) {
    for (std::uint8_t destination : {kKn5000, kKn1000}) {
        SCOPED_TRACE(int(destination));
        ResetWorld();
        RegisterTechnicsModule();
        ChooseDestination(destination);
        DestinationTimeSignature = {3, 2, 4};
        BarTicks = 576;
        KnFile file(kKn5000);
        file.Record(0)[12] = 8;   // 5/4
        file.Record(0)[13] = 1;   // two bars
        file.Track(0, 1, {0x81, 0x81, 0x81, 0x81, 0x90, 48, 60, 100, 48, 0});
        WriteFile(folder_.File("05FIVE.CMP"), file.Image());
        SourceModel = kKn5000;
        Fake().dialogs.fileAnswers.push_back({true, folder_.File("05FIVE.CMP"), 1});
        ASSERT_TRUE(MakerFor(destination).LoadStyle(destination));
        EXPECT_EQ(DestinationTimeSignature.Numerator, 5);
        EXPECT_EQ(DestinationTimeSignature.BeatCount, 4);
        EXPECT_EQ(DestinationTimeSignature.Denominator, 4);
        EXPECT_EQ(BarTicks, 960);
        EXPECT_EQ(StyleHeaders(0, 1).LengthTicks, 2 * 960);
        EXPECT_EQ(TrackEvents(0, 1), (std::vector<Ev>{{4 * 192 + 96, 0x90, 60, 100, 96}}));
    }
}

}  // namespace
}  // namespace qv
