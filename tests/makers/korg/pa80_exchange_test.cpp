// The PA80 bank files' entry tables as the Korg module reads them, and the exchange with the
// real unpacker program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "makers/korg/pa80_exchange.h"
#include "state/korg_state.h"
#include "support/temp_folder.h"
#include "unpacker/pa80_set_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::MakePa80Set;
using testing::ReadBytes;
using testing::WriteBytes;

TEST(Pa80EntryNames, StyleNamesLandAtTheirNumbers) {
    const auto set = MakePa80Set(1, {{kSetEntryPerformance, 2, "Perf only"},
                                     {kSetEntryStyle, 15, "Last Style 18 char"},
                                     {kSetEntryStyle, 0, "First"},
                                     {kSetEntryStyle, 4, "New Style"}});
    const auto names = ReadPa80EntryNames(set);
    EXPECT_EQ(names[15], "Last Style 18 char");
    EXPECT_EQ(names[0], std::string("First") + std::string(13, '\0'));
    EXPECT_TRUE(names[2].empty());  // a performance entry is no style
    EXPECT_EQ(CleanPa80SlotName(names[0]), "First");
    EXPECT_EQ(CleanPa80SlotName(names[4]), "No Data");
    EXPECT_EQ(CleanPa80SlotName(names[3]), "No Data");
    EXPECT_EQ(CleanPa80SlotName("  Jazz  \0\0"), "Jazz");

    // A kind other than 2 and 7 ends the table; a cut image is read as far as it goes.
    auto damaged = set;
    damaged[54 + 24 * 2] = 9;
    EXPECT_TRUE(ReadPa80EntryNames(damaged)[0].empty());
    EXPECT_EQ(ReadPa80EntryNames(damaged)[15], "Last Style 18 char");
    const std::vector<std::uint8_t> cut(set.begin(), set.begin() + 80);
    EXPECT_EQ(ReadPa80EntryNames(cut)[15], "");
    EXPECT_NO_THROW(ReadPa80EntryNames({}));
}

TEST(Pa80EntryNames, AFullTableIsReadUpToPosition800) {
    std::vector<testing::Pa80FixtureEntry> entries;
    for (int i = 0; i < 31; ++i) entries.push_back({kSetEntryPerformance, i % 16, "P"});
    entries.push_back({kSetEntryStyle, 9, "Thirty-second"});
    const auto names = ReadPa80EntryNames(MakePa80Set(0, entries));
    EXPECT_EQ(CleanPa80SlotName(names[9]), "Thirty-second");  // kind byte at 798
}

// Runs the built unpacker as the program's process runner does: an argument vector, a
// working folder, a time limit.
std::optional<int> RunForked(const std::vector<std::string>& argv, const std::string& folder, int timeoutMs) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        std::vector<std::string> copies = argv;
        std::vector<char*> raw;
        for (auto& a : copies) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(121);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) >= 120) return std::nullopt;
    return WEXITSTATUS(status);
}

class Pa80Exchange : public ::testing::Test {
protected:
    void SetUp() override {
        Pa80RunProcess = RunForked;
        Pa80UnpackerPath = QV_VINTREL_PATH;
    }
    void TearDown() override {
        Pa80RunProcess = nullptr;
        Pa80UnpackerPath.clear();
    }
    std::string Path(const std::string& name) const { return work_.File(name); }
    // Everything in the work folder, so a test sees what an exchange left behind.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work_.Path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    testing::TempFolder work_;
};

TEST_F(Pa80Exchange, UnpackPackAndRemoveOneSlotThroughTheProgram) {
    WriteBytes(Path("PaTemp02.sty"), MakePa80Set(1, {{kSetEntryStyle, 1, "Rock"}, {kSetEntryPerformance, 1, "Rock"}}));
    fs::create_directory(Path(Pa80SlotFolderName(17)));
    EXPECT_EQ(Pa80SlotFolderName(17), "Style11");
    EXPECT_EQ(Pa80SlotFolderName(47), "Style2F");

    Pa80ExchangeResult r = RunPa80Unpacker(work_.Path(), 1, 1, 1);
    ASSERT_EQ(r.result, 0) << r.resultFile;
    EXPECT_EQ(Listing(), std::vector<std::string>({"PaTemp02.sty", "Style11"}));
    auto info = ReadBytes(Path("Style11/Info.dat"));
    ASSERT_EQ(info.size(), 1800u);
    EXPECT_EQ(ReadBytes(Path("Style11/SE3CV5.mid")), testing::Pa80ElementImage(2, 3, 5));

    // The folder packed back under a new name reaches the bank copy.
    std::fill(info.begin(), info.begin() + 18, 0);
    const std::string name = "Hard Rock";
    std::copy(name.begin(), name.end(), info.begin());
    WriteBytes(Path("Style11/Info.dat"), info);
    r = RunPa80Unpacker(work_.Path(), 1, 1, 2);
    ASSERT_EQ(r.result, 0) << r.resultFile;
    EXPECT_EQ(CleanPa80SlotName(ReadPa80EntryNames(ReadBytes(Path("PaTemp02.sty")))[1]), "Hard Rock");

    // Removed: the bank copy holds it no more.
    r = RunPa80Unpacker(work_.Path(), 1, 49, 2);
    ASSERT_EQ(r.result, 0) << r.resultFile;
    EXPECT_EQ(CleanPa80SlotName(ReadPa80EntryNames(ReadBytes(Path("PaTemp02.sty")))[1]), "No Data");
    EXPECT_EQ(Listing(), std::vector<std::string>({"PaTemp02.sty", "Style11"}));
}

TEST_F(Pa80Exchange, FailuresAreTheUnpackersOwnAndLeaveTheBankCopyAlone) {
    // A result file planted in the work folder answers for nothing.
    WriteBytes(Path("Okay.txt"), {'O', 'k', 'a', 'y', '.', 't', 'x', 't'});
    Pa80ExchangeResult r = RunPa80Unpacker(work_.Path(), 0, 0, 1);  // no PaTemp01.sty
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.resultFile, "Err1.txt");

    // A pack that fails leaves the bank copy as it was and the style folder in place.
    const auto set = MakePa80Set(0, {{kSetEntryStyle, 3, "Bossa"}, {kSetEntryPerformance, 3, "Bossa"}});
    WriteBytes(Path("PaTemp01.sty"), set);
    fs::create_directory(Path("Style03"));
    ASSERT_EQ(RunPa80Unpacker(work_.Path(), 0, 3, 1).result, 0);
    fs::remove(Path("Style03/SE0CV0.mid"));
    r = RunPa80Unpacker(work_.Path(), 0, 3, 2);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.resultFile, "Err8.txt");
    EXPECT_EQ(ReadBytes(Path("PaTemp01.sty")), set);
    EXPECT_TRUE(fs::exists(Path("Style03/Info.dat")));

    // No unpacker program: it is named, not taken for a time-out, and the exchange leaves
    // nothing behind.
    Pa80UnpackerPath = work_.File("no-such-program");
    r = RunPa80Unpacker(work_.Path(), 0, 3, 1);
    EXPECT_EQ(r.result, 3);
    EXPECT_EQ(r.program, work_.File("no-such-program"));
    EXPECT_TRUE(r.programMissing);
    EXPECT_EQ(Listing(), std::vector<std::string>({"Okay.txt", "PaTemp01.sty", "Style03"}));
    // No way to run it: no answer.
    Pa80UnpackerPath = QV_VINTREL_PATH;
    Pa80RunProcess = nullptr;
    EXPECT_EQ(RunPa80Unpacker(work_.Path(), 0, 3, 1).result, 2);
    EXPECT_EQ(Listing(), std::vector<std::string>({"Okay.txt", "PaTemp01.sty", "Style03"}));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(Pa80SetReading, ASetFolderIsReadFromItsFirstBankFile) {
    testing::TempFolder dir;
    const std::string style = dir.File("MY.SET/STYLE");
    fs::create_directories(style);
    fs::create_directory(dir.File("work"));
    WriteBytes(style + "/BANK01.STY", MakePa80Set(0, {{kSetEntryStyle, 2, "Polka"}, {kSetEntryPerformance, 2, "Polka"}}));
    WriteBytes(style + "/bank02.sty", MakePa80Set(1, {{kSetEntryStyle, 0, "New Style"}, {kSetEntryStyle, 15, "Salsa"}}));
    WriteBytes(style + "/BANK03.STY", MakePa80Set(2, {{kSetEntryStyle, 7, "  Waltz"}}));
    // Work files of an earlier bank go; anything else in the work folder stays.
    WriteBytes(dir.File("work/PaTemp03.sty"), {1, 2, 3});
    fs::create_directories(dir.File("work/Style2F"));
    fs::create_directories(dir.File("work/Style3F"));
    WriteBytes(dir.File("work/notes.txt"), {1});

    const Pa80SetReading r = ReadPa80Set(style + "/BANK03.STY", dir.File("work"), false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.firstFile, style + "/BANK01.STY");
    EXPECT_EQ(r.banks, 3);
    EXPECT_FALSE(r.singleFile);
    EXPECT_TRUE(r.saveSet);
    EXPECT_EQ(BankStyleNames[2], "Polka");
    EXPECT_EQ(BankStyleNames[16], "No Data");
    EXPECT_EQ(BankStyleNames[31], "Salsa");
    EXPECT_EQ(BankStyleNames[39], "Waltz");
    EXPECT_EQ(BankStyleNames[0], "No Data");
    EXPECT_EQ(ReadBytes(dir.File("work/PaTemp03.sty")), ReadBytes(style + "/BANK03.STY"));
    EXPECT_FALSE(fs::exists(dir.File("work/Style2F")));
    EXPECT_TRUE(fs::exists(dir.File("work/Style3F")));
    EXPECT_TRUE(fs::exists(dir.File("work/notes.txt")));
}

TEST(Pa80SetReading, SingleFilesTemplatesAndOtherKinds) {
    testing::TempFolder dir;
    WriteBytes(dir.File("BANK01.STY"), MakePa80Set(0, {{kSetEntryStyle, 1, "One"}}));
    WriteBytes(dir.File("BANK02.STY"), MakePa80Set(1, {{kSetEntryStyle, 3, "Three"}}));
    // A 02 file outside a set folder is read alone, as the first bank.
    Pa80SetReading r = ReadPa80Set(dir.File("BANK02.STY"), dir.Path(), false);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.singleFile);
    EXPECT_FALSE(r.saveSet);
    EXPECT_EQ(r.banks, 1);
    EXPECT_EQ(BankStyleNames[3], "Three");
    EXPECT_EQ(BankStyleNames[1], "No Data");

    // The empty templates: three banks, every slot empty, no set saving.
    const std::string templates = std::string(QV_TEST_SOURCE_DIR) + "/../data/initkorg/initpa01.STY";
    r = ReadPa80Set(templates, dir.Path(), true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.banks, 3);
    EXPECT_FALSE(r.saveSet);
    for (int slot = 0; slot < 48; ++slot) EXPECT_EQ(BankStyleNames[slot], "No Data") << slot;

    // Not a PA80 bank: its kind is told, nothing listed.
    WriteBytes(dir.File("OTHER.STY"), std::vector<std::uint8_t>(2000, 'K'));
    r = ReadPa80Set(dir.File("OTHER.STY"), dir.Path(), false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.detectedModel, 13);
    EXPECT_FALSE(ReadPa80Set(dir.File("MISSING.STY"), dir.Path(), false).ok);
}

}  // namespace
}  // namespace qv
