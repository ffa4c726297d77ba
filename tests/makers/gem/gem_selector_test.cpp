// The WK file selector's lists without a window: blocks of a WK folder, the positions of a
// block with their style names, what Okay hands back in each mode, and where a path typed
// or remembered lies in the WK storage.
#include <gtest/gtest.h>

#include <filesystem>

#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace gemtest;

TEST(GemSelector, BlocksPositionsAndResults) {
    testing::TempFolder root;
    namespace fs = std::filesystem;
    // All three are folders, so NOTES.TXT is dropped for its extension alone, which is compared
    // without regard to case. In the expected list ROCK.ALL precedes ballads.all, as capitals do
    // in byte order.
    for (const char* block : {"ROCK.ALL", "ballads.all", "NOTES.TXT"}) fs::create_directories(root.File(block));
    const std::string styles = root.File("ROCK.ALL/PSTYLES.002");
    fs::create_directories(styles + "/BANK.000");
    fs::create_directories(styles + "/MINE.01A");
    fs::create_directories(styles + "/BANK.005");
    Bytes header(30, 0);
    const std::string name = "Slow Rock";
    // The style name starts at byte 6 of the header.
    std::copy(name.begin(), name.end(), header.begin() + 6);
    WriteFile(styles + "/BANK.000/HEADER.HDR", header);
    WriteFile(styles + "/MINE.01A/HEADER.HDR", Bytes{});

    EXPECT_EQ(ListWkBlocks(root.File("")), (std::vector<std::string>{"ROCK.ALL", "ballads.all"}));
    const WkStyleList list = ListWkStyles(root.File("ROCK.ALL"), kGemWk4Model);
    ASSERT_EQ(list.lines.size(), 32u);
    EXPECT_EQ(list.lines[0], "00  Slow Rock");
    EXPECT_EQ(list.lines[1], "01  --");
    EXPECT_EQ(list.lines[5], "05    Error ") << "a style folder without its header";
    EXPECT_EQ(list.lines[26], "26  MINE.01A") << "found by its hexadecimal extension; an empty header shows the folder";
    // The number of lines follows the model, not the folders found: the same block gives 32
    // positions for one and 64 for the other.
    EXPECT_EQ(ListWkStyles(root.File("ROCK.ALL"), kGemGenesysModel).lines.size(), 64u);

    struct Case {
        int line;
        bool save;
        std::string result;
        std::string selected;
    };
    for (const Case& c : {Case{10, true, styles + "/BANK.00A", "--"}, Case{10, false, "", "--"},
                          Case{0, true, styles + "/BANK.000", "Slow Rock"}, Case{26, true, "", "MINE.01A"},
                          Case{26, false, styles + "/MINE.01A", "MINE.01A"}, Case{-1, false, "", ""}}) {
        // A value left from before must be overwritten in every case, even with no line chosen
        // (-1), where it becomes empty.
        std::string selected = "stale";
        EXPECT_EQ(WkSelectorResult(list, c.line, c.save, selected), c.result) << c.line << c.save;
        EXPECT_EQ(selected, c.selected) << c.line << c.save;
    }
    // The blank goes before the cut to eight characters: "Twelvechars" gives "Twelvech", while
    // cutting first would leave only "Twelvec".
    EXPECT_EQ(NewWkBlockName("Twelve chars"), "Twelvech.ALL");
    EXPECT_EQ(NewWkBlockName("POP"), "POP.ALL");
}

TEST(GemSelector, APathIsLocatedAsWkFolderBlockAndPosition) {
    testing::TempFolder disk;
    namespace fs = std::filesystem;
    const std::string wk = disk.File("WK");
    fs::create_directories(wk + "/ROCK.ALL/PSTYLES.002/MINE.01A");
    fs::create_directories(wk + "/ROCK.ALL/PSTYLES.002/BANK.000");
    WriteFile(wk + "/ROCK.ALL/PSTYLES.002/BANK.000/BANK.BNK", Bytes{1});
    WriteFile(wk + "/NOTES.TXT", Bytes{1});
    // The home folder is handed in, so "~" can be tested against the temporary disk.
    const std::string home = disk.Path();
    struct Case {
        std::string path;
        std::string root;
        std::string block;
        int position;
    };
    // Blanks around a path and a closing slash do not count, and a file stands for the folder that
    // holds it. Position -1 means that the path names none. A path that does not exist, such as
    // GONE.ALL, comes back whole as the root, without a block.
    for (const Case& c : {Case{wk, wk, "", -1}, Case{wk + "/", wk, "", -1}, Case{"  " + wk + "  ", wk, "", -1},
                          Case{wk + "/ROCK.ALL", wk, "ROCK.ALL", -1}, Case{wk + "/ROCK.ALL/", wk, "ROCK.ALL", -1},
                          Case{wk + "/ROCK.ALL/PSTYLES.002", wk, "ROCK.ALL", -1},
                          Case{wk + "/ROCK.ALL/PSTYLES.002/MINE.01A", wk, "ROCK.ALL", 26},
                          Case{wk + "/ROCK.ALL/PSTYLES.002/BANK.000/BANK.BNK", wk, "ROCK.ALL", 0},
                          Case{wk + "/NOTES.TXT", wk, "", -1}, Case{"~/WK/ROCK.ALL", wk, "ROCK.ALL", -1},
                          Case{"~", home, "", -1}, Case{wk + "/GONE.ALL", wk + "/GONE.ALL", "", -1},
                          Case{"", "", "", -1}}) {
        const WkLocation where = LocateWkPath(c.path, home);
        EXPECT_EQ(where.root, c.root) << c.path;
        EXPECT_EQ(where.block, c.block) << c.path;
        EXPECT_EQ(where.position, c.position) << c.path;
    }
}

}  // namespace
}  // namespace qv
