// The Ketron drum converter's question about a kit it does not know, through the real
// conversion pipeline: asked once per conversion, its answer holding for every such kit of
// that conversion, and asked again by the next conversion, import or load.
#include <gtest/gtest.h>

#include <algorithm>

#include "convert/maker_module.h"
#include "convert/part_assignment.h"
#include "convert/pipeline.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "frame/model_table.h"
#include "makers/makers.h"
#include "solton_test_support.h"

namespace qv {
namespace {

using namespace soltontest;

constexpr const char* kQuestion = "Unknown Ketron drum kit";

class KetronKitQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        // An X1 file of our writer with a drum track in its first two parts.
        SetUpDestination(kKetronX1Model);
        PutTrack(0, 0, 0, {{0, 0x90, 36, 100, 24}, {96, 0x90, 38, 100, 24}});
        PutTrack(1, 0, 0, {{0, 0x90, 36, 100, 24}});
        image_ = SaveImage();
        // It is converted into an MS 40/50 style.
        SetUpDestination(kSoltonMs50Model);
        ResetConverterState();
        ResetMakerRegistry();
        InitModelTables();
        RegisterSoltonModule();
        MessageTexts[180] = kQuestion;
        MessageTexts[181] = "Keep|Drop";
    }
    void TearDown() override { ResetMakerRegistry(); }

    // The file as the converter's source, its drum tracks set to a kit the tables lack.
    void ImportWithUnknownKits() {
        SourceModel = kKetronX1Model;
        InitSourceParas(kKetronX1Model);
        ASSERT_NE(ImportSoltonImage(kKetronX1Model, image_), 0);
        for (int part = 0; part < 2; ++part) {
            const TrackHeader& h = ImpHeaders(part, 0);
            bool set = false;
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                MidiEvent& e = ImpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) != 0xC0) continue;
                e.Data1 = 5;   // bank 3, program 5
                e.Data2 = 3;
                set = true;
            }
            ASSERT_TRUE(set) << "no kit on the drum track of part " << part;
        }
        AssignParts();
    }
    void Convert() {
        std::uint8_t s = kKetronX1Model;
        std::uint8_t d = kSoltonMs50Model;
        ConvertStyle(s, d);
    }
    static int Questions() {
        return static_cast<int>(std::count_if(Fake().dialogs.messages.begin(), Fake().dialogs.messages.end(),
                                              [](const MessageBoxView& m) { return m.text.find(kQuestion) != std::string::npos; }));
    }
    static int Notes(int part) {
        int n = 0;
        for (const Ev& e : TrackEvents(TmpData, part, 0)) n += (e.status & 0xF0) == 0x90 ? 1 : 0;
        return n;
    }

    Bytes image_;
};

TEST_F(KetronKitQuestion, IsAskedOncePerConversionAndItsAnswerHoldsForTheWholeConversion) {
    ImportWithUnknownKits();
    // First conversion: the user drops the tracks of unknown kits; both parts lose theirs.
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    Convert();
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(KetronKitWarningShown);
    EXPECT_TRUE(KetronKitRejected);
    EXPECT_EQ(Notes(0), 0);
    EXPECT_EQ(Notes(1), 0);

    // The next conversion asks again; keeping them gives the standard kit and every note.
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
    Convert();
    EXPECT_EQ(Questions(), 2);
    EXPECT_FALSE(KetronKitRejected);
    EXPECT_EQ(Notes(0), 2);
    EXPECT_EQ(Notes(1), 1);
}

TEST_F(KetronKitQuestion, AnImportForgetsTheAnswerOfTheConversionBefore) {
    ImportWithUnknownKits();
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    Convert();
    ASSERT_TRUE(KetronKitRejected);
    ImportWithUnknownKits();
    EXPECT_FALSE(KetronKitWarningShown);
    EXPECT_FALSE(KetronKitRejected);
}

}  // namespace
}  // namespace qv
