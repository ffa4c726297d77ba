// File > Save of every maker runs one flow: the dialog, the maker's name rules, the bytes,
// the free-space warning, the write and the remembered folder. The flow on its own with
// steps that record what ran, and every maker's save on a disk short of space.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/status_line.h"
#include "frame/settings_store.h"
#include "makers/common/save_flow.h"
#include "makers/gem/gem_test_support.h"
#include "makers/kawai/kawai_test_support.h"
#include "makers/korg/korg_test_support.h"
#include "makers/roland/roland_test_support.h"
#include "makers/solton/solton_test_support.h"
#include "makers/wersi/wersi.h"
#include "makers/save_flow_rows.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "state/wersi_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

const std::string kShort = "Short of space";

std::string Warning(std::int64_t freeBytes, std::int64_t written) {
    return kShort + " (" + std::to_string(freeBytes - written) + " Bytes)";
}

// ---- The flow with recording steps

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class SaveFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakePlatform();
        ResetFrameState();
        InitModelNames();
        MessageTexts[72] = kShort;
        ModelPaths.assign(ModelCount + 1, std::string());
        DestinationModel = kKawaiZ1000Model;
        StyleSlotNames.assign(1, "Flow");
        steps_.pattern = ".TST";
        steps_.settleName = [this](std::string& chosen) {
            ran_.push_back("name");
            chosen += ".TST";
            return settle_;
        };
        steps_.build = [this](const std::string& chosen) {
            ran_.push_back("build " + GetFileName(chosen));
            SaveBuffer.assign(4096, 7);
            return bytes_;
        };
        steps_.confirm = [this](const std::string& chosen) {
            ran_.push_back("confirm " + GetFileName(chosen));
            return confirm_;
        };
        steps_.saved = [this](const std::string&) { ran_.push_back("saved"); };
        steps_.done = [this](const std::string&, bool saved) { ran_.push_back(saved ? "done saved" : "done"); };
    }
    bool Run(const std::string& answer) {
        Fake().dialogs.fileAnswers.push_back({true, answer, 1});
        return RunMakerSave(steps_);
    }
    MakerSaveSteps steps_;
    std::vector<std::string> ran_;
    bool settle_ = true;
    bool confirm_ = true;
    std::int32_t bytes_ = 1000;
    testing::TempFolder folder_;
};

TEST_F(SaveFlow, RunsTheMakersStepsInOrderAndStopsWhereTheyRefuse) {
    using Ran = std::vector<std::string>;
    ASSERT_TRUE(Run(folder_.File("A")));
    EXPECT_EQ(ran_, (Ran{"name", "build A.TST", "confirm A.TST", "saved", "done saved"}));
    EXPECT_EQ(SizeOf(folder_.File("A.TST")), 1000);
    EXPECT_EQ(CurrentFileName, folder_.File("A.TST"));
    EXPECT_EQ(ModelPaths[ModelCount], folder_.Path());
    EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Path", "Save " + ModelNames[kKawaiZ1000Model]), folder_.Path());
    EXPECT_EQ(Fake().feedback.beeps, 1);
    // A cancelled dialog runs nothing of the maker's.
    ran_.clear();
    Fake().dialogs.fileAnswers.push_back({false, "", 0});
    EXPECT_FALSE(RunMakerSave(steps_));
    EXPECT_TRUE(ran_.empty());
    // A name the maker refuses (the user said No) builds nothing.
    settle_ = false;
    EXPECT_FALSE(Run(folder_.File("B")));
    EXPECT_EQ(ran_, (Ran{"name"}));
    // A style the maker cannot build writes nothing, warns of no disk, and is still done.
    ran_.clear();
    settle_ = true;
    bytes_ = 0;
    Fake().files.freeBytes = 1;
    EXPECT_FALSE(Run(folder_.File("C")));
    EXPECT_EQ(ran_, (Ran{"name", "build C.TST", "done"}));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("C.TST")));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Fake().feedback.beeps, 1);
    // What the maker tells before the write lets the user stop: nothing is written, and no
    // disk is measured for it.
    ran_.clear();
    bytes_ = 1000;
    confirm_ = false;
    EXPECT_FALSE(Run(folder_.File("D")));
    EXPECT_EQ(ran_, (Ran{"name", "build D.TST", "confirm D.TST", "done"}));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("D.TST")));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    // Every road ends with the status line free.
    EXPECT_EQ(Fake().feedback.pointer, 0);
}

// What a build changes in the style on its way stays with a written file; a save that stops
// before the write (the maker cannot build it, or the user says stop) leaves the style as it
// was.
TEST_F(SaveFlow, OnlyAWrittenFileKeepsWhatTheBuildChangedInTheStyle) {
    StyleHeaders.Dim(1, 1);
    StyleEvents.assign(4, MidiEvent{});
    const EventList before = StyleEvents;
    steps_.build = [this](const std::string&) {
        StyleEvents.pop_back();
        StyleHeaders(1, 1).EventCount = 7;
        SaveBuffer.assign(4096, 7);
        return bytes_;
    };
    struct Case {
        const char* what;
        std::int32_t bytes;
        bool confirm;
        bool kept;
    };
    for (const Case c : {Case{"not built", 0, true, false}, Case{"stopped by the user", 1000, false, false},
                         Case{"written", 1000, true, true}}) {
        SCOPED_TRACE(c.what);
        StyleEvents = before;
        StyleHeaders(1, 1).EventCount = 0;
        bytes_ = c.bytes;
        confirm_ = c.confirm;
        EXPECT_EQ(Run(folder_.File("K")), c.kept);
        EXPECT_EQ(StyleEvents.size(), c.kept ? 3u : 4u);
        EXPECT_EQ(StyleHeaders(1, 1).EventCount, c.kept ? 7 : 0);
    }
}

// The dialog asks before the name the user gave replaces a file; a name the maker's rules
// changed is asked about by the flow, with No the default, and only Yes replaces the file.
TEST_F(SaveFlow, AsksBeforeANameTheRulesChangedReplacesAFile) {
    WriteFile(folder_.File("A.TST"), "old");
    MessageTexts[125] = "Replace it?";
    EXPECT_FALSE(Run(folder_.File("A")));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, "Replace it?\r\nA.TST");
    EXPECT_EQ(ran_, (std::vector<std::string>{"name"}));
    EXPECT_EQ(SizeOf(folder_.File("A.TST")), 3);
    Fake().dialogs.messageAnswers.push_back({0});   // Yes
    EXPECT_TRUE(Run(folder_.File("A")));
    EXPECT_EQ(SizeOf(folder_.File("A.TST")), 1000);
    // A maker whose rules ask themselves is not asked again.
    steps_.askBeforeReplacingRenamed = false;
    Fake().dialogs.messages.clear();
    EXPECT_TRUE(Run(folder_.File("A")));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

// ---- Every maker's save on a disk short of space

void LoadWersiTemplate(std::uint8_t model) {
    kawaitest::ResetWorld();
    ResetWersiModuleState();
    AppPath = kawaitest::DataFolder();
    DestinationModel = model;
    TemplateLoad = kTrue;
    ASSERT_TRUE(LoadWersiStyle());
    TemplateLoad = kFalse;
}

std::vector<MakerRow> Makers() {
    const auto kawai = [](std::uint8_t model) {
        return [model](const std::string&) {
            kawaitest::SetUpDestination(model);
            kawaitest::PutTrack(0, 0, 3, {{0, 0x90, 60, 100, 96}});
        };
    };
    const auto solton = [](std::uint8_t model) {
        return [model](const std::string&) {
            soltontest::SetUpDestination(model);
            soltontest::PutTrack(0, 0, 1, {{0, 0x90, 60, 100, 96}});
        };
    };
    const auto wersi = [](std::uint8_t model) { return [model](const std::string&) { LoadWersiTemplate(model); }; };
    const auto gem = [](std::uint8_t model) {
        return [model](const std::string&) {
            gemtest::SetUpDestination(model);
            gemtest::PutTrack(0, 0, 1, {{0, 0x90, 60, 100, 96}});
        };
    };
    const auto roland = [](const std::string&) {
        rolandtest::SetUpDestination(kRolandG800Model);
        rolandtest::PutTrack(2, 2, {{0, 0x90, 60, 90, 10}}, 480);
    };
    std::vector<MakerRow> rows = {
        OneFile("Kawai Z1000", kawai(kKawaiZ1000Model), "STYLE.AL2", SaveKawaiStyle),
        OneFile("Kawai CP", kawai(kKawaiCpModel), "STYLE.E51", SaveKawaiStyle),
        OneFile("Solton MS50", solton(kSoltonMs50Model), "STYLE.PAT", SaveSoltonStyle),
        OneFile("Ketron X1", solton(kKetronX1Model), "STYLE.PAT", SaveSoltonStyle),
        OneFile("Wersi Pegasus", wersi(kPegasusModel), "STYLE.STY", SaveWersiStyle),
        OneFile("Wersi Pegasus2", wersi(kPegasus2Model), "STYLE.STE", SaveWersiStyle),
        OneFile("Wersi OAS", wersi(kOasModel), "STYLE.sto", SaveWersiStyle),
        OneFile("GEM WK2", gem(kGemWk2Model), "STYLE.U01", SaveGemStyle),
        OneFile("Roland G-800", roland, "STYLE.STL",
                [] {
                    std::string extension = ".STL";
                    return SaveRolandStyle(extension);
                }),
        OneFile("Korg i3", [](const std::string& folder) { korgtest::SetUpDestination(11, folder + "/work"); },
                "BANK.STY", SaveKorgStyleBank),
        YamahaSaveRow(),
    };
    // A GEM bank is a folder of two files, named by its BANK.BNK in the dialog.
    rows.push_back(MakerRow{"GEM WK8 bank", gem(kGemWk8Model),
                            [](const std::string& folder) {
                                AnswerFileDialog(folder + "/ROCK/BANK.BNK");
                                return SaveGemStyle();
                            },
                            [](const std::string& folder) {
                                return SizeOf(folder + "/ROCK/BANK.BNK") + SizeOf(folder + "/ROCK/HEADER.HDR");
                            },
                            // The two files are those the bank writer gives on its own.
                            [](const std::string& folder) {
                                ASSERT_TRUE(SaveGemStyleTo(folder + "/REF"));
                                for (const char* file : {"/BANK.BNK", "/HEADER.HDR"})
                                    EXPECT_EQ(gemtest::ReadFile(folder + "/ROCK" + file), gemtest::ReadFile(folder + "/REF" + file))
                                        << file;
                            }});
    return rows;
}

// The files need their bytes taken up to whole kibibytes: one byte less of free space warns
// with the shortfall, and the file is written all the same; a disk whose free space cannot
// be told counts as roomy.
TEST(MakerSaves, EveryMakerWarnsOfADiskShortOfSpaceAndStillWrites) {
    for (const MakerRow& row : Makers()) {
        SCOPED_TRACE(row.name);
        testing::TempFolder first;
        row.setUp(first.Path());
        MessageTexts[72] = kShort;
        LongFileNames = 0;
        ASSERT_TRUE(row.save(first.Path()));
        const std::int64_t written = row.written(first.Path());
        ASSERT_GT(written, 0);
        if (row.check) row.check(first.Path());
        const std::int64_t rounded = (written - 1) / 1024 * 1024 + 1024;
        struct Case {
            std::int64_t freeBytes;
            bool warned;
        };
        for (const Case c : {Case{rounded, false}, Case{rounded - 1, true}, Case{written - 10, true}, Case{-1, false}}) {
            SCOPED_TRACE(c.freeBytes);
            testing::TempFolder folder;
            Fake().files.freeBytes = c.freeBytes;
            Fake().dialogs.messages.clear();
            EXPECT_TRUE(row.save(folder.Path()));
            EXPECT_EQ(row.written(folder.Path()), written);
            std::vector<std::string> warnings;
            for (const MessageBoxView& m : Fake().dialogs.messages)
                if (m.text.rfind(kShort, 0) == 0) warnings.push_back(m.text);
            EXPECT_EQ(warnings, c.warned ? std::vector<std::string>{Warning(c.freeBytes, written)} : std::vector<std::string>{});
        }
        Fake().files.freeBytes = std::int64_t{1} << 40;
    }
}

}  // namespace
}  // namespace qv
