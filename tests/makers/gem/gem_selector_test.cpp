// The WK file selector's lists without a window: blocks of a WK folder, the positions of a
// block with their style names, and what Okay hands back in each mode.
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
    for (const char* block : {"ROCK.ALL", "ballads.all", "NOTES.TXT"}) fs::create_directories(root.File(block));
    const std::string styles = root.File("ROCK.ALL/PSTYLES.002");
    fs::create_directories(styles + "/BANK.000");
    fs::create_directories(styles + "/MINE.01A");
    fs::create_directories(styles + "/BANK.005");
    Bytes header(30, 0);
    const std::string name = "Slow Rock";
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
        std::string selected = "stale";
        EXPECT_EQ(WkSelectorResult(list, c.line, c.save, selected), c.result) << c.line << c.save;
        EXPECT_EQ(selected, c.selected) << c.line << c.save;
    }
    EXPECT_EQ(NewWkBlockName("Twelve chars"), "Twelvech.ALL");
    EXPECT_EQ(NewWkBlockName("POP"), "POP.ALL");
}

}  // namespace
}  // namespace qv
