/*
 * Checks loading a file into FileBuffer, saving SaveBuffer to a file, the free space figure and
 * the hand-over to the trash. Files are real ones in a fresh folder per test, while dialogs, disk
 * space and trash come from the fake platform. Load and save return a byte count, and 0 stands
 * both for failure and for nothing to do, so the tests also look at the message boxes to tell
 * these apart. The failing saves are followed by a look at the folder, because the old file must
 * survive whole and no temporary may stay behind.
 */
#include "common/file_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The order of a directory listing isn't defined, so comparing the result directly works only for
// folders with a single entry, as in the tests below.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFileIoState();
        ResetKorgState();
        // Known texts for the three pieces of an access message. Text 0, the path and then text
        // 168 or 169 make up the full sentence that the tests expect.
        MessageTexts[0] = "Cannot access ";
        MessageTexts[168] = " for reading.";
        MessageTexts[169] = " for writing.";
        char pattern[] = "/tmp/qv-fileio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Fills the buffer with rising bytes that wrap after 255, so shifted or cut data would show.
    // Four bytes starting at 'a' give "abcd".
    void FillSaveBuffer(std::size_t n, std::uint8_t first) {
        SaveBuffer.resize(n);
        for (std::size_t i = 0; i < n; ++i) SaveBuffer[i] = static_cast<std::uint8_t>(first + i);
    }
    std::string folder_;
};

TEST_F(FileIoTest, MissingFileFailsWithTheReadMessageAndCreatesNothing) {
    // A recognisable filling shows whether a load that fails to open its file has already cleared
    // or resized the buffer.
    FileBuffer.assign(5, 0xAA);
    const std::string path = Path("none.sty");
    EXPECT_EQ(LoadFileToMemory(path), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(FileBuffer, std::vector<std::uint8_t>(5, 0xAA));   // the open failed: untouched
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].title, "MemoryManager");
    EXPECT_EQ(Fake().dialogs.messages[0].text, "Cannot access " + path + " for reading.");
    EXPECT_EQ(Fake().feedback.backgroundRepaints, 1);
}

TEST_F(FileIoTest, ThingsThatAreNotFilesFailLikeAMissingFile) {
    const std::string fifo = Path("pipe");
    // Opening a pipe for reading normally waits for a writer. A load that didn't rule pipes out
    // would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder_, fifo, std::string()}) {
        SCOPED_TRACE(path);
        Fake().dialogs.messages.clear();
        EXPECT_EQ(LoadFileToMemory(path), 0);
        EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
    }
}

TEST_F(FileIoTest, EmptyFileReadsAsZeroWithoutAMessage) {
    WriteBytes(Path("empty.sty"), "");
    FileBuffer.assign(40, 0xAA);
    EXPECT_EQ(LoadFileToMemory(Path("empty.sty")), 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    // Even an empty file leaves the guard zeros, so code reading a little past the end finds zeros
    // and not the 0xAA bytes of the earlier content.
    EXPECT_EQ(FileBuffer, std::vector<std::uint8_t>(kFileGuardBytes, 0));
}

TEST_F(FileIoTest, ReadLeavesSeventeenZeroBytesBehindTheFile) {
    WriteBytes(Path("ten.bin"), "0123456789");
    FileBuffer.assign(100, 0xFF);   // a longer earlier file must not shine through
    EXPECT_EQ(LoadFileToMemory(Path("ten.bin")), 10);
    // Ten bytes of file plus 17 guard bytes. The buffer shrinks from 100 to this size, so its
    // length isn't the length of the file; the return value is.
    ASSERT_EQ(FileBuffer.size(), 27u);
    EXPECT_EQ(std::string(FileBuffer.begin(), FileBuffer.begin() + 10), "0123456789");
    for (std::size_t i = 10; i < FileBuffer.size(); ++i) EXPECT_EQ(FileBuffer[i], 0) << i;
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    EXPECT_EQ(FileSize, 0);   // callers set it
}

TEST_F(FileIoTest, SaveReplacesALongerFileAndKeepsItsPermissions) {
    const std::string path = Path("style.sty");
    WriteBytes(path, std::string(300, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    FillSaveBuffer(150, 1);
    // The buffer holds 150 bytes and 100 are asked for, so the count decides how much is written
    // and the old 300 bytes leave no tail.
    EXPECT_EQ(SaveMemoryToFile(path, 100), 100);
    const std::string written = ReadBytes(path);
    EXPECT_EQ(written, std::string(SaveBuffer.begin(), SaveBuffer.begin() + 100));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"style.sty"});
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(FileIoTest, SaveThroughALinkWritesTheLinkedFile) {
    const std::string real = Path("real.sty");
    const std::string link = Path("link.sty");
    WriteBytes(real, "old");
    fs::create_symlink(real, link);
    FillSaveBuffer(4, 'a');
    EXPECT_EQ(SaveMemoryToFile(link, 4), 4);
    // Replacing the link itself with a new file would pass the content check on the link's path
    // but leave the real file old, so both are examined.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "abcd");
}

TEST_F(FileIoTest, SaveOfNothingTouchesNothing) {
    const std::string path = Path("keep.sty");
    WriteBytes(path, "precious");
    FillSaveBuffer(10, 0);
    // A count of zero is no error: an existing file isn't emptied, a new one isn't created and no
    // message appears.
    EXPECT_EQ(SaveMemoryToFile(path, 0), 0);
    EXPECT_EQ(SaveMemoryToFile(Path("new.sty"), 0), 0);
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_FALSE(fs::exists(Path("new.sty")));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(FileIoTest, RefusedSavesKeepTheOldFileAndSayWhy) {
    const std::string path = Path("keep.sty");
    WriteBytes(path, "precious");
    FillSaveBuffer(10, 0);
    struct Case { const char* what; std::string path; std::int32_t n; };
    // The buffer holds 10 bytes, so 11 would read past its end. The last two rows ask for a valid
    // count and fail because of the target.
    const Case cases[] = {
        {"more bytes than the image holds", path, 11},
        {"a negative count", path, -1},
        {"a folder that does not exist", Path("missing/x.sty"), 10},
        {"a folder as target", folder_, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fake().dialogs.messages.clear();
        EXPECT_EQ(SaveMemoryToFile(c.path, c.n), 0);
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_EQ(Fake().dialogs.messages[0].text, "Cannot access " + c.path + " for writing.");
        EXPECT_EQ(Fake().dialogs.messages[0].title, "MemoryManager");
    }
    EXPECT_EQ(ReadBytes(path), "precious");
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"keep.sty"});
    EXPECT_TRUE(fs::is_directory(folder_));
}

TEST_F(FileIoTest, WriteThatStopsHalfWayKeepsTheOldFileWhole) {
    const std::string path = Path("keep.sty");
    WriteBytes(path, std::string(300, 'o'));
    FillSaveBuffer(5000, 0);
    // Let the disk "fill up" after 1000 bytes of any file this process writes.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write reports an error that the save can handle.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since a process without privileges can't raise a lowered
    // hard limit again.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::int32_t result = SaveMemoryToFile(path, 5000);
    // Limit and handler go back before the checks, so that a failing check can't leave them in
    // force for later writes and tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(path), std::string(300, 'o'));
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"keep.sty"});   // no temporary left
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
}

TEST_F(FileIoTest, FailedSaveDuringTemplateLoadIsSilent) {
    // The same save as in the refused cases still returns 0, but no message box appears while a
    // template is loading.
    TemplateLoad = kTrue;
    FillSaveBuffer(10, 0);
    EXPECT_EQ(SaveMemoryToFile(Path("missing/x.sty"), 10), 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(FileIoTest, DiskFreeFitsThirtyTwoBits) {
    // Values too large for 32 bits stop at the maximum: 2147483648 gives 2147483647, where a plain
    // cast would turn it negative and look like an error. The -1 passes through unchanged.
    const struct { std::int64_t reported; std::int32_t expected; } cases[] = {
        {-1, -1}, {0, 0}, {1000, 1000}, {2147483647, 2147483647},
        {2147483648LL, 2147483647}, {std::int64_t{1} << 40, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        Fake().files.freeBytes = c.reported;
        EXPECT_EQ(GetDiskFree(folder_), c.expected);
    }
}

TEST_F(FileIoTest, RecycleHandsTheTrashExactlyThePathsGiven) {
    // A space and a star are ordinary characters here; the path must arrive as one entry, neither
    // split nor expanded into matching files.
    const std::vector<std::string> paths = {"/music/a b.sty", "/music/*.mid"};
    EXPECT_TRUE(RecycleFiles(paths));
    Fake().files.trashSucceeds = false;
    EXPECT_FALSE(RecycleFiles(paths));
    // The fake records the refused call as well, so two entries show that both requests reached
    // the trash.
    ASSERT_EQ(Fake().files.trashed.size(), 2u);
    EXPECT_EQ(Fake().files.trashed[0], paths);
}

}  // namespace
}  // namespace qv
