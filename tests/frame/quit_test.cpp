/*
 * Exercises leaving the program: QueryUnload asks the user, then either sets its cancel argument
 * or removes the temporary files and ends the process. The fixture replaces the hooks, so that
 * ending just raises a counter and the Korg work folder is a test folder, while message boxes go
 * to the fake platform, which takes queued answers and records what was shown. Further tests pin
 * down which file names the clean-up may remove, which work folders may go, and what the disk test
 * command does when its tool is absent.
 */
#include "frame/quit.h"
#include "model/style_fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/fake_platform.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_test_support.h"
#include "support/program_data.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Writes one byte. The stream is a temporary and closes at the end of the statement, so the file
// is complete before the next line runs. A missing parent folder is not created, and the failure
// goes unreported.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

class QuitTest : public ::testing::Test {
protected:
    // The resets come first because the texts and hooks set below would otherwise be lost. The
    // fingerprint is taken last of the style data, so a test that changes nothing gets the plain
    // question.
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFrameHooks();
        MessageTexts[33] = "Quit QUINTAVERDE now? VERDE!";
        MessageTexts[207] = "Changes not saved.";
        KeepStyleFingerprint();   // the style as loaded
        // Counting instead of ending lets QueryUnload return, so the test can look at what it left
        // behind.
        Hooks().EndProcess = [this] { ++ended_; };
        Hooks().KorgWorkFolder = [this] { return work_.Path(); };
    }
    // The hooks hold a pointer to this fixture, so they are dropped before it is destroyed.
    void TearDown() override {
        ResetFrameHooks();
        RemovePrivateTempFolder();
    }
    // Queues one answer by button index, 0 for Yes and 1 for No. With nothing queued, the dialog's
    // default button is taken.
    static void Answer(int button) { Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{button, false}); }

    testing::TempFolder work_;
    int ended_ = 0;
};

TEST_F(QuitTest, TheQuestionNamesTheProgramInFull) {
    // QUINTAVERDE contains VERDE, yet both names must get their 2000 exactly once. The lower-case
    // text below shows that the match minds case.
    EXPECT_EQ(QuitQuestionText(), "Quit QUINTAVERDE 2000 now? VERDE 2000!");
    MessageTexts[33] = "verde stays";
    EXPECT_EQ(QuitQuestionText(), "verde stays");
}

TEST_F(QuitTest, AnsweringNoKeepsTheProgramAndItsFiles) {
    const std::string temp = PrivateTempFolder();
    // With an empty path the next line would write to the root folder, so the test stops here.
    ASSERT_FALSE(temp.empty());
    Touch(temp + "/temp0.mid");
    Touch(work_.File("STYLE05.TMP"));
    Answer(1);   // No
    std::int16_t cancel = kFalse;
    QueryUnload(cancel);
    EXPECT_EQ(cancel, kTrue);
    EXPECT_EQ(ended_, 0);
    EXPECT_TRUE(fs::exists(temp + "/temp0.mid"));
    EXPECT_TRUE(fs::exists(work_.File("STYLE05.TMP")));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, "Quit QUINTAVERDE 2000 now? VERDE 2000!");
    EXPECT_EQ(Fake().dialogs.messages[0].defaultButton, 0);   // Yes
}

TEST_F(QuitTest, AStyleWithChangesThatAreNotSavedIsNamedAndNoIsTheDefault) {
    // Renaming a slot is enough to make the style differ from its fingerprint; the slot has to
    // exist first.
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    StyleSlotNames[0] += "x";   // the user renamed the style
    std::int16_t cancel = kFalse;
    QueryUnload(cancel);   // Return: the default button
    EXPECT_EQ(cancel, kTrue);
    EXPECT_EQ(ended_, 0);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so more text may follow
    // the sentence.
    EXPECT_EQ(Fake().dialogs.messages[0].text.rfind("Changes not saved.", 0), 0u) << Fake().dialogs.messages[0].text;
    EXPECT_EQ(Fake().dialogs.messages[0].defaultButton, 1);   // No
    // Saved (or loaded) again: the plain question.
    KeepStyleFingerprint();
    Fake().dialogs.messages.clear();
    // The argument still holds kTrue from the refused quit, and the program ends all the same: the
    // incoming value does not decide.
    QueryUnload(cancel);
    EXPECT_EQ(ended_, 1);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, "Quit QUINTAVERDE 2000 now? VERDE 2000!");
}

TEST_F(QuitTest, AnsweringYesRemovesTheTemporaryFilesAndEnds) {
    const std::string temp = PrivateTempFolder();
    Touch(temp + "/tempsong.mid");
    Touch(work_.File("STYLE205.TMP"));
    std::int16_t cancel = kFalse;
    QueryUnload(cancel);   // the default button: Yes
    EXPECT_EQ(cancel, kFalse);
    EXPECT_EQ(ended_, 1);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(work_.File("STYLE205.TMP")));
}

TEST_F(QuitTest, WithoutMessageTextsTheProgramEndsWithoutAsking) {
    MessageTexts[33].clear();
    std::int16_t cancel = kFalse;
    QueryUnload(cancel);
    EXPECT_EQ(ended_, 1);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(QuitTest, TheQuitCommandAsksWhenNoMainWindowIsThere) {
    Answer(1);
    std::string key = "quit";
    DoFileCommand(key);
    EXPECT_EQ(ended_, 0);
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
    // The queued No was used up by the first command, so this one gets the default button, Yes.
    DoFileCommand(key);
    EXPECT_EQ(ended_, 1);
}

TEST_F(QuitTest, TheExchangeNamesAreExactlyTheKorgExchangesOwn) {
    const std::vector<std::string> folders = KorgExchangeFolderNames();
    const std::vector<std::string> files = KorgExchangeFileNames();
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // Folder numbers are two upper-case hexadecimal digits from 00 to 5F, 6 * 16 = 96 names. File
    // numbers are decimal, 00 to 95, once plain and once with a 2 in front, as in STYLE05 and
    // STYLE205, which makes 192.
    EXPECT_EQ(folders.size(), 96u);
    EXPECT_EQ(files.size(), 192u);
    EXPECT_TRUE(has(folders, "STYLE00"));
    EXPECT_TRUE(has(folders, "STYLE0A"));
    EXPECT_TRUE(has(folders, "STYLE5F"));
    EXPECT_FALSE(has(folders, "STYLE60"));
    EXPECT_FALSE(has(folders, "STYLE0a"));
    EXPECT_TRUE(has(files, "STYLE05.TMP"));
    EXPECT_TRUE(has(files, "STYLE95.TMP"));
    EXPECT_TRUE(has(files, "STYLE205.TMP"));
    EXPECT_TRUE(has(files, "STYLE295.TMP"));
    EXPECT_FALSE(has(files, "STYLE5.TMP"));
    EXPECT_FALSE(has(files, "STYLE96.TMP"));
}

TEST_F(QuitTest, CleanUpRemovesOnlyTheNamedEntries) {
    fs::create_directory(work_.File("STYLE0A"));
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) Touch(work_.File(std::string("STYLE0A/") + name));
    fs::create_directories(work_.File("STYLE0B/inner"));
    Touch(work_.File("STYLE0B/file.bin"));
    fs::create_directory(work_.File("STYLE60"));
    Touch(work_.File("STYLE60/keep.bin"));
    // The first two are exchange names; the other four merely look like temporary files and have
    // to survive.
    for (const char* name : {"STYLE05.TMP", "STYLE205.TMP", "STYLE5.TMP", "PATemp1.sty", "Temp2.sty", "mine.sty"})
        Touch(work_.File(name));

    CleanUpTempFiles();
    EXPECT_FALSE(fs::exists(work_.File("STYLE0A")));
    EXPECT_TRUE(fs::exists(work_.File("STYLE0B/inner")));      // a folder with a subfolder stays
    EXPECT_FALSE(fs::exists(work_.File("STYLE0B/file.bin")));  // its files go
    EXPECT_TRUE(fs::exists(work_.File("STYLE60/keep.bin")));
    EXPECT_FALSE(fs::exists(work_.File("STYLE05.TMP")));
    EXPECT_FALSE(fs::exists(work_.File("STYLE205.TMP")));
    for (const char* kept : {"STYLE5.TMP", "PATemp1.sty", "Temp2.sty", "mine.sty"}) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(fs::exists(work_.File(kept)));   // nothing goes by a pattern
    }
    // A second clean-up finds nothing and fails silently.
    EXPECT_EQ(RemoveKorgExchangeFiles(work_.Path()), 0);
    EXPECT_EQ(RemoveKorgExchangeFiles(""), 0);
}

// The Korg work folder goes at the quit only when this run made it: the folder an i30 bank
// made for its slot files goes with them, and the next bank makes a new one; a folder made by
// anyone else stays, even when nothing of ours is left in it.
TEST_F(QuitTest, TheKorgWorkFolderGoesOnlyWhereThisRunMadeIt) {
    korgtest::ResetWorld();
    AppPath = testing::DataFolder();
    ModelPaths.assign(ModelCount + 1, std::string());
    KorgDeviceName = "i30";
    DestinationModel = 12;
    SourceModel = 12;
    TemplateLoad = kTrue;
    ASSERT_TRUE(LoadKorgStyleBank());
    TemplateLoad = kFalse;
    // The quit empties KorgWorkFolderPath, so the path is copied for the checks that follow.
    const std::string made = KorgWorkFolderPath;
    ASSERT_TRUE(fs::exists(KorgSlotPath(0)));
    Hooks().EndProcess = [this] { ++ended_; };
    // Reads the global at the time of the call, so the quit works on the folder the bank made and
    // not on the fixture's.
    Hooks().KorgWorkFolder = [] { return KorgWorkFolderPath; };
    std::int16_t cancel = kFalse;
    QueryUnload(cancel);
    EXPECT_EQ(ended_, 1);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(KorgWorkFolderPath.empty());
    const std::string next = KorgDefaultWorkFolder();
    EXPECT_TRUE(fs::is_directory(next));
    EXPECT_NE(next, made);
    // True for a folder made by this run; it also clears away what the line above created. The
    // same call on the fixture's folder at the end gives false.
    EXPECT_TRUE(RemoveOwnKorgWorkFolder(next));

    // Someone else's folder: its exchange files go, the folder stays.
    Touch(work_.File("STYLE00.TMP"));
    Hooks().KorgWorkFolder = [this] { return work_.Path(); };
    QueryUnload(cancel);
    EXPECT_EQ(ended_, 2);
    EXPECT_FALSE(fs::exists(work_.File("STYLE00.TMP")));
    EXPECT_TRUE(fs::is_directory(work_.Path()));
    EXPECT_FALSE(RemoveOwnKorgWorkFolder(work_.Path()));
}

TEST_F(QuitTest, TheDiskTestSaysTheToolIsMissingAndDoesNothingElse) {
    // An empty folder as program path means that the disk test cannot find its tool.
    AppPath = work_.Path();
    std::string key = "test_format";
    DoFunctionCommand(key);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, kDiskTestMissingText);
    EXPECT_TRUE(Fake().processes.started.empty());
    EXPECT_TRUE(fs::is_empty(work_.Path()));   // no parameter file
}

}  // namespace
}  // namespace qv
