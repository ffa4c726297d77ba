/*
 * Checks where user data goes, how error lines are written and how the private temporary folder
 * lives and dies, plus the record of mouse pointer changes. The tests that touch folders point
 * environment variables into a fresh folder under /tmp, so the code under test works there and not
 * in the real home. The fixture creates that folder before a test and removes it afterwards, and a
 * small guard object restores each variable when its scope ends. The fake platform is reset first,
 * because it gathers the dialogs and pointer changes that the tests read back.
 */
#include "common/error_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "common/app_paths.h"
#include "common/fake_platform.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // it after setenv or unsetenv. An unset variable leaves old_ empty, which makes the
        // destructor unset it again.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFakePlatform();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qv-userdata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // The private folder may lie inside root_, so it is given up through its own function
        // before the whole tree is deleted.
        RemovePrivateTempFolder();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string root_;
};

TEST_F(UserFoldersTest, DataFolderFollowsXdgElseHome) {
    ScopedEnv home("HOME", "/home/someone");
    // A null folder stands for root_ plus "/xdg/quintvrd", which can't be a constant because root_
    // differs per run. The first two rows share that result, so a trailing slash must not produce
    // a double one. A relative path is ignored in favour of HOME.
    const struct { std::optional<std::string> xdg; const char* folder; } cases[] = {
        {root_ + "/xdg", nullptr},
        {root_ + "/xdg/", nullptr},
        {std::nullopt, "/home/someone/.local/share/quintvrd"},
        {std::string(""), "/home/someone/.local/share/quintvrd"},
        {std::string("relative/data"), "/home/someone/.local/share/quintvrd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(UserDataFolder(), c.folder ? c.folder : root_ + "/xdg/quintvrd");
    }
}

TEST_F(UserFoldersTest, LogLinesAreAppendedInOrderWithDateAndTime) {
    ScopedEnv xdg("XDG_DATA_HOME", root_ + "/deep/data");
    const std::string log = root_ + "/deep/data/quintvrd/errors.txt";
    EXPECT_EQ(ErrorLogPath(), log);
    LogError("menu key xyz unknown");
    EXPECT_EQ(ErrorLogPath(), log);
    LogError("");
    LogError("second");
    const std::string text = ReadAll(log);
    const std::regex shape(
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d menu key xyz unknown\r\n)"
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d \r\n)"
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d second\r\n)");
    // regex_match has to cover the whole text, so an extra line, a lost line or a bare newline
    // without its carriage return fails the test.
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST_F(UserFoldersTest, LogLineUsesTheClassicDateAndTime) {
    ScopedEnv tz("TZ", std::string("UTC"));
    // The C library takes over a changed TZ for certain only when tzset is called.
    tzset();
    EXPECT_EQ(FormatLogLine(0, "start"), "01/01/70 00:00:00 start");
    EXPECT_EQ(FormatLogLine(1700000000, ""), "11/14/23 22:13:20 ");
    // Lines of one second share its stamp; the next second gets its own.
    EXPECT_EQ(FormatLogLine(1700000000, "again"), "11/14/23 22:13:20 again");
    EXPECT_EQ(FormatLogLine(1700000001, "next"), "11/14/23 22:13:21 next");
    // Going back to an earlier second must give that second's own stamp, so a remembered stamp may
    // be reused only for an equal time.
    EXPECT_EQ(FormatLogLine(0, "back"), "01/01/70 00:00:00 back");
}

TEST_F(UserFoldersTest, LogThatCannotBeWrittenDoesNotStopTheCaller) {
    std::ofstream(root_ + "/file") << "in the way";
    // A regular file stands where the data folder should be, so no subfolder can be made below it.
    // Unlike removed permissions, this also stops a test run as root.
    ScopedEnv xdg("XDG_DATA_HOME", root_ + "/file");
    testing::internal::CaptureStderr();
    LogError("lost entry");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("lost entry"), std::string::npos);
    EXPECT_EQ(ReadAll(root_ + "/file"), "in the way");
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(UserFoldersTest, PrivateTempFolderIsOwnedAndRemovedWithItsFiles) {
    ScopedEnv tmp("TMPDIR", root_);
    const std::string folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.rfind(root_ + "/quintvrd-", 0), 0u) << folder;
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Asking again returns the same folder until it is removed; after that a new one with another
    // name is made.
    EXPECT_EQ(PrivateTempFolder(), folder);
    std::ofstream(folder + "/temp0.mid") << "MThd";
    RemovePrivateTempFolder();
    EXPECT_FALSE(fs::exists(folder));
    const std::string next = PrivateTempFolder();
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, folder);
}

TEST_F(UserFoldersTest, MousePointerGoesToTheWindows) {
    SetMousePointer(11);
    SetMousePointer(0);
    EXPECT_EQ(Fake().feedback.pointerHistory, (std::vector<int>{11, 0}));
}

}  // namespace
}  // namespace qv
