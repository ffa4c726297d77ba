/*
 * Follows a menu file from its bytes to the menus of the main window. ParseMenuFile cuts the bytes
 * into records, BuildMenusFromRecords turns records into titles and items, LoadMenuTexts starts
 * from a path on disk, and DescribeMenuBar reads the result back as a view. An empty record moves
 * on to the next title, which is why the record lists here hold so many empty strings. The menus
 * live in the global QuintaverdeMain, so the fixture resets the shared state before each test.
 */
#include "frame/menu_file.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/model_names.h"
#include "frame_test_folder.h"

namespace qv {
namespace {

using testing_frame::TestFolder;

std::vector<std::string> ParseMenu(const std::string& bytes) {
    // The span only borrows the string's bytes, so they must live until the call returns. The
    // length is passed along, so an empty string gives an empty span.
    return ParseMenuFile(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// A menu file of the given records, one per line.
std::string MenuFile(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& r : records) bytes += "***/" + r + "***\r\n";
    return bytes;
}

TEST(ParseMenuFileTest, RecordFraming) {
    using Texts = std::vector<std::string>;
    const struct Case {
        const char* what;
        std::string bytes;
        Texts expected;
    } cases[] = {
        {"one record per line, empty records kept", MenuFile({"&File", "Load|lod_kn", "", "&Options"}),
         {"&File", "Load|lod_kn", "", "&Options"}},
        {"a last record without a closing marker runs to the end", "***/Title***\r\n***/Quit|quit\r\n",
         {"Title", "Quit|quit\r\n"}},
        {"a shared marker does not open the next record", "***/A***/B***", {"A"}},
        {"line breaks between marker and slash", "***\r\n\r\n/A***", {"A"}},
        {"no slash after the marker: not a record", "*** A***\r\n***/B***", {"B"}},
        {"a marker and slash at the very end give an empty record", "***/A***\r\n***/", {"A", ""}},
        {"empty file", "", {}},
        {"text without markers", "just text", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseMenu(c.bytes), c.expected);
    }
}

class MenuFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFileIoState();
        ResetLanguageFilesState();
        ResetStatusLineState();
        // The play_dev caption takes its maker word from the model names, so they must be filled
        // before a test builds menus.
        InitModelNames();
        // Counts quit requests instead of ending the program, so a test can see that a load
        // failed. It comes after the resets, so none of them can replace it. The lambda captures
        // this and is valid only while the fixture lives.
        LanguageFileQuitCommand = [this] { ++quits_; };
    }
    TestFolder folder_;
    int quits_ = 0;
};

TEST_F(MenuFileTest, SectionsBuildTitlesAndItems) {
    // Record 0 names title 0 and the next two become its items. The empty record moves on, so
    // "&Options" names title 1 and the record after it is that title's first item.
    BuildMenusFromRecords({"&File", "Load|lod_kn", "-|move_c_separator", "", "&Options", "  Mark names  |  mark_file_name  "});
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&File");
    ASSERT_EQ(QuintaverdeMain.File.size(), 2u);
    EXPECT_EQ(QuintaverdeMain.File[0].Caption, "Load");
    EXPECT_EQ(QuintaverdeMain.File[0].Tag, "lod_kn");
    EXPECT_EQ(QuintaverdeMain.File[1].Caption, "-");
    EXPECT_EQ(QuintaverdeMain.File[1].Tag, "move_c_separator");
    EXPECT_EQ(QuintaverdeMain.Titles[1].Caption, "&Options");
    ASSERT_EQ(QuintaverdeMain.Options.size(), 1u);
    EXPECT_EQ(QuintaverdeMain.Options[0].Caption, "Mark names");
    EXPECT_EQ(QuintaverdeMain.Options[0].Tag, "mark_file_name");
    EXPECT_EQ(QuintaverdeMain.Titles[2].Caption, "&Funktionen");   // design caption stands
}

TEST_F(MenuFileTest, ItemRecordsAreSplitAndMarked) {
    const struct Case {
        const char* what;
        std::string record;
        std::string caption;
        std::string key;
        bool enabled;
    } cases[] = {
        {"blanks around caption and key go", "  Save  |  sav_kn ", "Save", "sav_kn", true},
        {"only the first bar splits", "A|b|c", "A", "b|c", true},
        {"no bar: all caption, untrimmed", "  Plain  ", "  Plain  ", "", true},
        {"two underscores disable", "Not__yet|later", "Not__yet", "later", false},
        {"underscores in the key do not disable", "Save|sav__kn", "Save", "sav__kn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuintaverdeMain = MainWindowState{};
        // The existing item starts with its flags the reverse of what an ordinary record must
        // leave: checked, disabled and hidden. A flag that CreateMenuEntry failed to write would
        // show up below.
        QuintaverdeMain.Functions.assign(1, MenuItem{"design", "x", true, false, false});
        // Title 2 is the Functions menu, and item numbers start at 1, so this addresses
        // Functions[0]. The size check that follows shows that the design item was overwritten and
        // not joined by a second one.
        CreateMenuEntry(2, 1, c.record);
        ASSERT_EQ(QuintaverdeMain.Functions.size(), 1u);
        const MenuItem& item = QuintaverdeMain.Functions[0];
        EXPECT_EQ(item.Caption, c.caption);
        EXPECT_EQ(item.Tag, c.key);
        EXPECT_EQ(item.Enabled, c.enabled);
        EXPECT_FALSE(item.Checked);
        EXPECT_TRUE(item.Visible);
    }
}

TEST_F(MenuFileTest, EmptyRecordsMoveTheTitleAndTheFirstRecordIsSpecial) {
    // An empty first record is ignored but counts: the next record is item 1 of title 0.
    BuildMenusFromRecords({"", "Load|lod_kn", "Save|sav_kn", "", "", "&Functions", "Sort|sort_tracks"});
    // Only the first record could have named title 0, and it was empty, so the design caption
    // stays.
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&Datei");
    ASSERT_EQ(QuintaverdeMain.File.size(), 2u);
    EXPECT_EQ(QuintaverdeMain.File[0].Tag, "lod_kn");
    EXPECT_EQ(QuintaverdeMain.File[1].Tag, "sav_kn");
    // Two empty records skip title 1, which keeps its design caption.
    EXPECT_EQ(QuintaverdeMain.Titles[1].Caption, "&Optionen");
    EXPECT_TRUE(QuintaverdeMain.Options.empty());
    EXPECT_EQ(QuintaverdeMain.Titles[2].Caption, "&Functions");
    ASSERT_EQ(QuintaverdeMain.Functions.size(), 1u);
    EXPECT_EQ(QuintaverdeMain.Functions[0].Tag, "sort_tracks");
}

TEST_F(MenuFileTest, HelpKeepsOneItemAndOtherTitlesIgnoreItems) {
    // Counting the empty records places the titles: F is 0, O 1, U 2, C 3, ? 4, Tools 5, the
    // single blank 6 and &Window 7. The blank is not an empty record, so it names title 6 and the
    // two entries after it go to the popup. Ninth would be title 8, past the eight the window has.
    BuildMenusFromRecords({"F", "", "O", "", "U", "", "C", "", "?", "&Help|help", "&Info|info", "", "Tools", "Monitor|m",
                           "", " ", "Entry one|1", "Entry two|2", "", "&Window", "Ignored|w", "", "Ninth", "x|y"});
    // Both Help records go to the same single entry, so the later "&Info|info" replaces
    // "&Help|help".
    ASSERT_EQ(QuintaverdeMain.Help.size(), 1u);
    EXPECT_EQ(QuintaverdeMain.Help[0].Tag, "info");
    EXPECT_EQ(QuintaverdeMain.Help[0].Caption, "&Info");
    EXPECT_EQ(QuintaverdeMain.Titles[5].Caption, "Tools");
    ASSERT_EQ(QuintaverdeMain.Tools.size(), 1u);
    EXPECT_EQ(QuintaverdeMain.Tools[0].Caption, "Monitor StyleData");   // items of section 5 are ignored
    EXPECT_EQ(QuintaverdeMain.Titles[7].Caption, "&Window");
    // Popup entries take the caption only.
    ASSERT_EQ(QuintaverdeMain.PopUpEntry.size(), 2u);
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[1].Caption, "Entry two");
    EXPECT_EQ(QuintaverdeMain.PopUpEntry[1].Tag, "");
}

// The device item keeps the menu file's words of what it does and names the maker whose
// sounds it plays (a caption of the maker alone did not say what the item does).
TEST_F(MenuFileTest, PlayDeviceCaptionFollowsTheModelAndScreen) {
    // The maker is the part of the model name before its first blank, so model 5, "Technics
    // KN5000", adds " (Technics)". With SmallScreen set, the device item gets " (Extern)" whatever
    // the maker, and the play_gm item is renamed as well.
    const struct Case {
        std::uint8_t model;
        std::int16_t smallScreen;
        const char* device;
        const char* gm;
    } cases[] = {
        {10, kFalse, "Device__ (Roland)", "Play GM"},
        {10, kTrue, "Device__ (Extern)", "OAS System"},
        {5, kFalse, "Device__ (Technics)", "Play GM"},
        {30, kFalse, "Device__", "Play GM"},   // "Freestyle" has no blank: the record's words alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << int(c.model) << " small " << c.smallScreen);
        QuintaverdeMain = MainWindowState{};
        // The model and the screen flag are read while the menus are built, so both must be set
        // before that call.
        DestinationModel = c.model;
        SmallScreen = c.smallScreen;
        BuildMenusFromRecords({"F", "", "O", "", "U", "", "&Config", "Device__|play_dev", "Play GM|play_gm"});
        ASSERT_EQ(QuintaverdeMain.Config.size(), 2u);
        EXPECT_EQ(QuintaverdeMain.Config[0].Caption, c.device);
        EXPECT_FALSE(QuintaverdeMain.Config[0].Enabled);   // the record's caption decides
        EXPECT_EQ(QuintaverdeMain.Config[1].Caption, c.gm);
    }
}

TEST_F(MenuFileTest, ALanguageChangeReusesItems) {
    BuildMenusFromRecords({"&File", "Load|lod_kn", "Save|sav_kn", "Quit|quit"});
    QuintaverdeMain.File[0].Checked = true;
    QuintaverdeMain.File[0].Visible = false;
    BuildMenusFromRecords({"&Datei", "Laden|lod_kn"});
    // Items are matched by position, not by key. The one item of the second file rewrites entry 0
    // and clears the flags changed above, while entries 1 and 2 stay, so the size remains 3.
    ASSERT_EQ(QuintaverdeMain.File.size(), 3u);
    EXPECT_EQ(QuintaverdeMain.File[0].Caption, "Laden");
    EXPECT_FALSE(QuintaverdeMain.File[0].Checked);
    EXPECT_TRUE(QuintaverdeMain.File[0].Visible);
    EXPECT_EQ(QuintaverdeMain.File[2].Tag, "quit");   // beyond the new file: kept
}

TEST_F(MenuFileTest, LoadMenuTextsHidesThePopupTitles) {
    // Both titles are made visible first, so finding them hidden afterwards is the work of the
    // load.
    QuintaverdeMain.Titles[5].Visible = true;
    QuintaverdeMain.Titles[6].Visible = true;
    const std::string path = folder_.Write("help_Eng/menu.Eri", MenuFile({"&File", "Quit|quit"}) + "***/");
    // The status line puts this text before the file name in capitals, without the folder.
    ProgramTexts[38] = "Reading";
    LoadMenuTexts(path);
    EXPECT_EQ(GetStatusText(1), "  Reading MENU.ERI ...");
    EXPECT_EQ(QuintaverdeMain.Titles[0].Caption, "&File");
    EXPECT_FALSE(QuintaverdeMain.Titles[5].Visible);
    EXPECT_FALSE(QuintaverdeMain.Titles[6].Visible);
    EXPECT_FALSE(QuintaverdeMain.PopUpEntrySub.Visible);
    EXPECT_EQ(TextFilePath, path);
    EXPECT_EQ(quits_, 0);
}

TEST_F(MenuFileTest, MissingOrEmptyMenuFileLeavesTheMenus) {
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "empty" : "missing");
        QuintaverdeMain = MainWindowState{};
        QuintaverdeMain.File.assign(1, MenuItem{"Keep", "lod_kn"});
        const std::string path = create ? folder_.Write("help_Eng/menu.Eri", "") : folder_.Root() + "/none/menu.Eri";
        LoadMenuTexts(path);
        EXPECT_EQ(QuintaverdeMain.File[0].Caption, "Keep");
        // A successful load hides title 6, and a fresh MainWindowState shows it. Finding it
        // visible proves that a failed load stops before that step.
        EXPECT_TRUE(QuintaverdeMain.Titles[6].Visible);
    }
    // A missing file and an empty one each count as a failed load and ask to quit once, giving two
    // over the loop.
    EXPECT_EQ(quits_, 2);
    // The log is searched for the single byte FC, not for a UTF-8 sequence. The hyphen after it is
    // no hex digit, so the escape ends there.
    EXPECT_NE(folder_.ErrorLog().find("Load Menue, Men\xFC-Text konnte nicht geladen werden!"), std::string::npos);
}

TEST_F(MenuFileTest, DescribeMenuBarListsTitlesSeparatorsAndTheSubmenu) {
    BuildMenusFromRecords({"&File", "Load|lod_kn", "-|sep", "Quit|quit"});
    QuintaverdeMain.Titles[0].Visible = true;
    // The submenu is stored apart from the titles. DescribeMenuBar hangs it under the first entry
    // of title 6, which exists here although no record filled the popup.
    QuintaverdeMain.SubMenu.push_back(MenuItem{"Sub", "5"});
    const std::vector<MenuTitleView> bar = DescribeMenuBar();
    ASSERT_EQ(bar.size(), 8u);
    EXPECT_EQ(bar[0].caption, "&File");
    EXPECT_TRUE(bar[0].visible);
    ASSERT_EQ(bar[0].entries.size(), 3u);
    EXPECT_FALSE(bar[0].entries[0].separator);
    EXPECT_TRUE(bar[0].entries[1].separator);
    EXPECT_EQ(bar[0].entries[2].key, "quit");
    EXPECT_TRUE(bar[7].windowList);
    ASSERT_FALSE(bar[6].entries.empty());
    ASSERT_EQ(bar[6].entries[0].submenu.size(), 1u);
    EXPECT_EQ(bar[6].entries[0].submenu[0].caption, "Sub");
}

}  // namespace
}  // namespace qv
