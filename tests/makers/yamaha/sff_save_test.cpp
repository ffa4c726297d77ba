// File > Save and the memory info of an SFF destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "makers/yamaha/sff_write.h"
#include "sff_test_style.h"
#include "frame/settings_store.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

// Runs the style save against a fake platform and a real temporary folder, then compares what
// reaches the disk with what the user was asked. SetUp leaves a named style holding one note, so a
// test can save at once. Dialogs are scripted: the answers must be queued before SaveYamahaStyle
// runs, and the fake keeps the requests and messages for checking afterwards. LongFileNames is set
// by the tests whose file names matter, -1 keeping long names and 0 cutting them to the short
// form.
class SffSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        sfftest::ResetSffWriterWorld();
        StyleName = "Slow Waltz";
        StyleSlotNames.assign(1, "Slow Waltz");
        sfftest::PutNotes(0, 10, {{0, 40, 100, 96}});
    }
    // Queues an accepted file dialog, so a test that saves in a loop needs one call per save.
    void Answer(const std::string& path) { Fake().dialogs.fileAnswers.push_back({true, path, 1}); }
    testing::TempFolder folder_;
};

TEST_F(SffSaveTest, WritesTheFileAndRemembersItsFolder) {
    LongFileNames = -1;
    const std::string path = folder_.File("Slow Waltz.STY");
    Answer(path);
    ASSERT_TRUE(SaveYamahaStyle());
    // Building the file again fills SaveBuffer with the expected bytes. Its return value limits
    // the comparison to the part of the buffer that belongs to the file.
    const std::int32_t n = WriteSffFile();
    std::ifstream in(path, std::ios::binary);
    const sfftest::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, sfftest::Bytes(SaveBuffer.begin(), SaveBuffer.begin() + n));
    EXPECT_EQ(ModelPaths[ModelCount], folder_.Path());
    // The setting is keyed by the name of kSffModel, while the folder in memory sits in the slot
    // at ModelCount.
    EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Path", "Save " + ModelNames[kSffModel]), folder_.Path());
    EXPECT_GE(Fake().feedback.beeps, 1);
    EXPECT_EQ(Fake().feedback.pointer, 0);

    // The next start reads the folder back from the same key (the slot needs its name, which
    // the language's program texts give).
    ModelPaths[ModelCount].clear();
    ModelNames[ModelCount] = "Unknown format";
    LoadPathSettings();
    EXPECT_EQ(ModelPaths[ModelCount], folder_.Path());
}

TEST_F(SffSaveTest, CancellingTheFileDialogWritesNothing) {
    Fake().dialogs.fileAnswers.push_back({false, "", 0});
    EXPECT_FALSE(SaveYamahaStyle());
    EXPECT_TRUE(std::filesystem::is_empty(folder_.Path()));
}

TEST_F(SffSaveTest, ShortNamesAreCutToEightCharactersInUpperCase) {
    LongFileNames = 0;
    struct Case {
        const char* chosen;
        const char* written;
    };
    // "ninechars" has nine letters and loses its last one; "eightchr" has exactly eight and only
    // changes case.
    const Case cases[] = {{"ninechars.sty", "NINECHAR.STY"}, {"eightchr.sty", "EIGHTCHR.STY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Answer(folder_.File(c.chosen));
        ASSERT_TRUE(SaveYamahaStyle());
        // Only the file name is shortened and put in upper case; the folder part must come through
        // unchanged.
        EXPECT_EQ(CurrentFileName, folder_.File(c.written));
        EXPECT_TRUE(std::filesystem::exists(folder_.File(c.written)));
    }
}

TEST_F(SffSaveTest, ANameWithoutAStyleEndingGetsTheDialogsEnding) {
    LongFileNames = -1;
    struct Case {
        const char* chosen;
        const char* written;
    };
    // A style named after its source file keeps the dot of "S120"; the dialog adds no ending.
    const Case cases[] = {{"JazzClub.S120", "JazzClub.S120.STY"}, {"Plain", "Plain.STY"},
                          {"Kept.sty", "Kept.sty"}, {"Kept2.PRS", "Kept2.PRS"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Answer(folder_.File(c.chosen));
        ASSERT_TRUE(SaveYamahaStyle());
        EXPECT_EQ(CurrentFileName, folder_.File(c.written));
        EXPECT_TRUE(std::filesystem::exists(folder_.File(c.written)));
    }
}

TEST_F(SffSaveTest, AnExistingShortNameIsOnlyReplacedWhenTheUserAgrees) {
    LongFileNames = 0;
    { std::ofstream(folder_.File("NINECHAR.STY")) << "old"; }
    // The chosen name does not exist yet. It meets the old file only after the cut to
    // NINECHAR.STY, so the question has to follow the shortening.
    Answer(folder_.File("ninechars.sty"));
    Fake().dialogs.messageAnswers.push_back({1});   // No
    EXPECT_FALSE(SaveYamahaStyle());
    std::ifstream in(folder_.File("NINECHAR.STY"));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(SffSaveTest, TheSizeQuestionComesAboveTheLimit) {
    LongFileNames = -1;
    // Enough long notes to pass 65500 bytes: 8 bytes per note.
    std::vector<sfftest::NoteSpec> notes;
    // 9000 notes of 8 bytes make about 72000 bytes. Notes start one tick apart and last one tick,
    // and a key returns only after 60 ticks, so no two strikes of a key overlap.
    for (int i = 0; i < 9000; ++i) notes.push_back({i, 30 + i % 60, 100, 1});
    sfftest::PutNotes(0, 11, notes);
    ASSERT_EQ(sfftest::StyleTrackNotes(0, 11).size(), notes.size());
    // The last note starts at tick 8999, inside this length.
    StyleHeaders(0, 11).LengthTicks = 9216;   // notes past the length would be cut
    const std::int32_t size = WriteSffFile();
    // Guards the setup: with a smaller file the question would not be due, and the checks below
    // would prove nothing.
    ASSERT_GT(size, kSffSizeWarningBytes);
    Answer(folder_.File("big.sty"));
    Fake().dialogs.messageAnswers.push_back({1});   // No
    EXPECT_FALSE(SaveYamahaStyle());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("big.sty")));
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Fake().dialogs.messages.back().title, "Memory Info");
}

TEST_F(SffSaveTest, LittleFreeSpaceWarnsButStillWrites) {
    LongFileNames = -1;
    // Fewer bytes than the style needs. No message answer is queued, since the save is expected to
    // go on after the warning.
    Fake().files.freeBytes = 10;
    Answer(folder_.File("tight.sty"));
    EXPECT_TRUE(SaveYamahaStyle());
    EXPECT_TRUE(std::filesystem::exists(folder_.File("tight.sty")));
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("Bytes)"), std::string::npos);
}

TEST_F(SffSaveTest, TwoVariationDevicesAskForTheAssignmentFirst) {
    ShapeEmptySffStyle(true);
    DeviceHas4Variations = false;
    std::vector<std::string> order;
    SffEditor.ShowVariationAssignDialog = [&] {
        order.push_back("assign");
        // Checked while the assignment dialog is open: a file request recorded by now would mean
        // the order is reversed.
        EXPECT_TRUE(Fake().dialogs.fileRequests.empty());
    };
    // Cancelling the file dialog ends the save there, as only the order of the dialogs matters
    // here.
    Fake().dialogs.fileAnswers.push_back({false, "", 0});
    SaveYamahaStyle();
    EXPECT_EQ(order, (std::vector<std::string>{"assign"}));
    EXPECT_EQ(Fake().dialogs.fileRequests.size(), 1u);
}

TEST_F(SffSaveTest, MemoryInfoShowsTheSizeRightAligned) {
    const std::int32_t n = WriteSffFile();
    ShowYamahaMemInfo();
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    const std::string& text = Fake().dialogs.messages.back().text;
    std::string number = "      " + std::to_string(n);
    // Keeps the last six characters, which right-aligns the number: 812 becomes three spaces and
    // "812". The maximum follows the same layout, so 65536 has one extra space before it.
    number = number.substr(number.size() - 6);
    EXPECT_NE(text.find("Max. Bytes:  65536"), std::string::npos);
    EXPECT_NE(text.find("Used Bytes: " + number), std::string::npos) << text;
    EXPECT_NE(text.find("< Slow Waltz >"), std::string::npos) << text;
    EXPECT_EQ(Fake().dialogs.messages.back().title, "Memory Info");
}

}  // namespace
}  // namespace qv
