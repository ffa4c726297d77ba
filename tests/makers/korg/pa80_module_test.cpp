// The PA80/PA60 through the registered Korg module: its steps reach the set code, which
// refuses a file of another kind with the kind message.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "convert/format_detection.h"
#include "convert/maker_module.h"
#include "makers/korg/pa80_exchange.h"
#include "convert/pipeline.h"
#include "converter/converter.h"
#include "frame/model_table.h"
#include "makers/korg/korg_test_support.h"
#include "makers/makers.h"

namespace qv {
namespace {

using namespace korgtest;

class Pa80Module : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        ResetConverterState();
        ResetMakerRegistry();
        InitModelTables();
        AppPath = DataFolder();
        ModelPaths.assign(ModelCount + 1, std::string());
        KorgWorkFolderPath = work_.Path();
        RegisterMakerModules();
        RegisterKorgModule();
    }
    void TearDown() override { ResetMakerRegistry(); }
    // The one message a refused step showed, or "" when it showed none or several.
    static std::string OnlyMessage() {
        const auto& messages = Fake().dialogs.messages;
        return messages.size() == 1 ? messages.front().text : std::string();
    }
    testing::TempFolder work_;
    testing::TempFolder folder_;
};

TEST_F(Pa80Module, AFileThatIsNoPa80BankIsRefusedAtEveryEntry) {
    const std::string file = folder_.File("BANK01.STY");
    WriteFile(file, Bytes(900, 0));
    const struct {
        const char* step;
        std::function<bool()> run;
    } cases[] = {
        {"import", [&] { return MakerFor(13).ImportStyle(13, file); }},
        {"load", [&] {
             Fake().dialogs.fileAnswers.push_back({true, file, 1});
             return MakerFor(13).LoadStyle(13);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Fake().dialogs.messages.clear();
        DestinationModel = 13;
        SourceModel = 13;
        EXPECT_FALSE(c.run());
        EXPECT_FALSE(OnlyMessage().empty());
    }
}

// The load dialog offers the user program files: one brings its programs, and no set is
// read from it (the unpacker is never asked).
TEST_F(Pa80Module, AUserProgramFileIsLoadedAsProgramsNotAsASet) {
    Bytes programs(900, 0x11);
    const std::string mark = "KORF";
    std::copy(mark.begin(), mark.end(), programs.begin() + 23);
    ASSERT_EQ(DetectFileFormat(programs), 13);
    WriteFile(folder_.File("MYBANK.PCG"), programs);
    WriteFile(folder_.File("USER01.PCG"), programs);
    DestinationModel = 13;
    SourceModel = 13;
    BankStyleNames[0] = "KEPT";
    Pa80RunProcess = [](const std::vector<std::string>&, const std::string&, int) -> std::optional<int> {
        ADD_FAILURE() << "the unpacker was asked for a program file";
        return std::nullopt;
    };
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("MYBANK.PCG"), 1});
    EXPECT_TRUE(MakerFor(13).LoadStyle(13));
    Pa80RunProcess = nullptr;
    EXPECT_EQ(OnlyMessage(), "");
    EXPECT_TRUE(UserSoundsLoaded);
    EXPECT_EQ(KorgProgramImage[24], 0x11);
    EXPECT_EQ(BankStyleNames[0], "KEPT");
    EXPECT_EQ(KorgBankName, "MYBANK");
}

TEST_F(Pa80Module, EveryKorgModelCarriesEveryStep) {
    for (std::uint8_t model : {std::uint8_t{11}, std::uint8_t{12}, std::uint8_t{13}})
        for (MakerStep step : {MakerStep::SaveStyle, MakerStep::ImportStyle, MakerStep::ConvertInto})
            EXPECT_EQ(MakerFor(model).NotAvailableYet(step, model), "") << int(model) << " " << int(step);
}

}  // namespace
}  // namespace qv
