/*
 * Checks how the page and the destination model decide which menu items are shown and enabled, and
 * how check marks, captions and titles follow the program's state. PageMenuStates answers with
 * rows of key, visible and enabled, and SetMenuForPage writes such states into the menus of
 * QuintaverdeMain for the model in DestinationModel. The other calls change marks, captions or
 * titles there directly. Each test starts from the same hand-filled menus, so no menu file is
 * needed.
 */
#include "frame/menu_state.h"

#include "frame/menu_caption.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

// New items start unchecked, enabled and visible, so whatever a page or a check rule changes
// stands out.
MenuItem Item(const std::string& caption, const std::string& key) { return MenuItem{caption, key, false, true, true}; }

// Menus as a language's menu file gives them, with one item for every key the page table names.
void FillMenus() {
    // The order matters: tests address "quit" as File[7] and "sort_tracks" as Functions[2], so a
    // new item belongs behind these or the indexes must move with it.
    QuintaverdeMain.File = {Item("&Load", "lod_kn"), Item("-", "separate_bank_separator"),
                            Item("Separate bank", "separate_bank"), Item("-", "lod_gm_song_separator"),
                            Item("Load GM song", "lod_gm_song"), Item("Load STS", "lod_sts"),
                            Item("Save STS", "sav_sts"), Item("&Quit", "quit")};
    QuintaverdeMain.Options = {};
    for (const char* key : {"comps_to_panel", "comp_paras_to_standard", "compressed", "move_c_separator", "auto_vari",
                            "bank1_only", "majonlyvari", "majonlyall", "deleteidentical", "saveallalways", "saveset",
                            "needed_only", "inend7thmajor", "drumsmami7", "optimizesize", "arr8588",
                            "savealldatakorg", "removeminor", "auto_assign", "mark_file_name", "move_c",
                            "auto_vari_a_b"})
        QuintaverdeMain.Options.push_back(Item(std::string("Opt ") + key, key));
    QuintaverdeMain.Functions = {Item("Remove", "remove_prog"), Item("Length", "change_len"),
                                 Item("Sort", "sort_tracks"), Item("Memory", "mem_info"),
                                 Item("Reference", "make_reference"), Item("GM", "gm_mode")};
    QuintaverdeMain.Config = {Item("Message", "give_message"), Item("MS5", "select_ms5"),
                              Item("Pegasus", "select_pegasus"), Item("Pegasus+", "select_pegaplus"),
                              Item("OAS", "select_oas"), Item("-", "modelselectseparator"),
                              Item("KN5000", "select_kn5000"), Item("KN2000", "select_kn2000"),
                              Item("i30", "select_i30"), Item("Device", "play_dev"), Item("GM", "play_gm"),
                              Item("Reset", "reset_on_stop")};
    QuintaverdeMain.Help = {Item("&Info", "info")};
}

// Returns the first item with the key in menu order, or null. Callers use the result without a
// check, so a key must be present in FillMenus. The pointer leads into a menu's vector, so fetch
// it again after items are added or removed. Tools and popup entries are not searched.
const MenuItem* Find(const std::string& key) {
    for (auto* menu : {&QuintaverdeMain.File, &QuintaverdeMain.Options, &QuintaverdeMain.Functions,
                       &QuintaverdeMain.Config, &QuintaverdeMain.Help})
        for (const MenuItem& item : *menu)
            if (item.Tag == key) return &item;
    return nullptr;
}

class MenuStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFrameHooks();
        ResetKorgState();
        InitModelNames();
        // Comes after ResetFrameState, so the reset cannot undo the filled menus.
        FillMenus();
    }
};

TEST_F(MenuStateTest, PageAndModelDecideWhatIsShownAndEnabled) {
    struct Expect { const char* key; bool visible; bool enabled; };
    struct Case { const char* page; int model; std::vector<Expect> expect; };
    // Visible and enabled are decided separately. On STYLECONVERT lod_kn stays visible but is
    // disabled, needed_only on STYLEEDITOR is hidden yet enabled, and lod_gm_song there is
    // neither. The model counts as much as the page: on MAINPAGE auto_vari shows for model 37 and
    // is hidden for 33.
    const Case cases[] = {
        {"STYLECONVERT", 5,
         {{"lod_kn", true, false}, {"bank1_only", true, true}, {"comps_to_panel", true, true},
          {"needed_only", true, true}, {"separate_bank", false, true}, {"gm_mode", false, true}}},
        {"MainPage", 2,   // page keys are compared in capitals
         {{"gm_mode", true, true}, {"separate_bank", true, true}, {"compressed", true, true},
          {"move_c_separator", false, true}, {"lod_kn", true, true}}},
        {"StyleConvert", 2,
         {{"move_c_separator", true, true}, {"gm_mode", false, true}, {"separate_bank", false, true}}},
        {"MAINPAGE", 37,
         {{"separate_bank_separator", false, true}, {"make_reference", false, true}, {"auto_vari", true, true},
          {"separate_bank", false, true}}},
        {"SONGTOSTYLECONVERTER", 12,
         {{"lod_kn", true, false}, {"lod_gm_song", true, true}, {"sav_sts", true, true},
          {"remove_prog", true, false}, {"sort_tracks", true, false}, {"arr8588", true, true},
          {"separate_bank_separator", true, true}}},
        {"STYLEEDITOR", 0,
         {{"separate_bank", true, true}, {"compressed", true, true}, {"needed_only", false, true},
          {"lod_gm_song", false, false}, {"remove_prog", false, true}}},
        {"MAINPAGE", 33, {{"deleteidentical", true, true}, {"saveallalways", true, true}, {"auto_vari", false, true}}},
        {"MAINPAGE", 13, {{"saveset", true, true}, {"arr8588", false, true}, {"modelselectseparator", true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " model " + std::to_string(c.model));
        std::map<std::string, MenuItemStateRow> rows;
        // Assigning by key keeps the last row if a key came twice, so this map cannot reveal
        // duplicates. The count per key is checked in the next test.
        for (const MenuItemStateRow& row : PageMenuStates(c.page, c.model, ModelNames[c.model])) rows[row.key] = row;
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(e.key);
            // The check must come first and stop the test, because rows[e.key] would quietly
            // insert a default row for a missing key.
            ASSERT_EQ(rows.count(e.key), 1u);
            EXPECT_EQ(rows[e.key].visible, e.visible);
            EXPECT_EQ(rows[e.key].enabled, e.enabled);
        }
    }
}

TEST_F(MenuStateTest, TheHiddenModelItemsStayHiddenEverywhere) {
    for (const char* key : {"select_ms5"}) {
        // The last name, "other", stands for a page that none of the other tests use; the item
        // must stay hidden there too.
        for (const char* page : {"MAINPAGE", "STYLECONVERT", "SONGTOSTYLECONVERTER", "STYLEEDITOR", "other"}) {
            for (int model = 0; model < 40; ++model) {
                int rows = 0;
                for (const MenuItemStateRow& row : PageMenuStates(page, model, ModelNames[model])) {
                    if (row.key != key) continue;
                    ++rows;
                    EXPECT_FALSE(row.visible) << key << " " << page << " " << model;
                }
                // Exactly one row is required. Without this, a key that had vanished from the rows
                // would pass, since the visibility check inside the loop would never run.
                EXPECT_EQ(rows, 1) << key << " " << page << " " << model;
            }
        }
    }
}

TEST_F(MenuStateTest, SetMenuForPageChangesOnlyTheItemsItNamesAndEveryItemOfAKey) {
    QuintaverdeMain.Functions.push_back(Item("Sort again", "sort_tracks"));   // two items share a key
    QuintaverdeMain.File[7].Visible = false;                                   // "quit": no row names it
    // SetMenuForPage takes only the page and reads the model from this global, so it is set first.
    DestinationModel = 5;
    SetMenuForPage("STYLECONVERT");
    EXPECT_FALSE(Find("lod_kn")->Enabled);
    EXPECT_TRUE(Find("lod_kn")->Visible);
    EXPECT_FALSE(Find("separate_bank")->Visible);
    EXPECT_TRUE(Find("bank1_only")->Visible);
    // Still hidden, because a page leaves an item without a row as it found it.
    EXPECT_FALSE(QuintaverdeMain.File[7].Visible);

    SetMenuForPage("SONGTOSTYLECONVERTER");
    // Both items with the key are checked by position, since Find would return only the first of
    // them.
    EXPECT_FALSE(QuintaverdeMain.Functions[2].Enabled);
    EXPECT_FALSE(QuintaverdeMain.Functions.back().Enabled);
    // Going back must undo the previous page: the states of MAINPAGE switch items on again as well
    // as off. For model 5 separate_bank shows here although STYLECONVERT hid it.
    SetMenuForPage("MAINPAGE");
    EXPECT_TRUE(QuintaverdeMain.Functions[2].Enabled);
    EXPECT_TRUE(QuintaverdeMain.Functions.back().Enabled);
    EXPECT_TRUE(Find("separate_bank")->Visible);
    EXPECT_TRUE(Find("lod_kn")->Enabled);
}

TEST_F(MenuStateTest, TheKorgArrangementItemIsRecaptionedOnEveryCall) {
    // Model 11 gets the "85-88" caption even with the i30 as device. For the other models tried
    // the device name decides: "i30" gives "C11-68" and "i1 - i3" gives "11-28". Model 5 shows
    // that the caption is rewritten for a destination other than 11 and 12 too.
    const struct { int model; const char* device; const char* caption; } cases[] = {
        {11, "i30", "User Styles > ARR 85-88"},
        {12, "i30", "User Styles > ARR User C11-68"},
        {12, "i1 - i3", "User Styles > ARR User 11-28"},
        {5, "i30", "User Styles > ARR User C11-68"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        DestinationModel = static_cast<std::uint8_t>(c.model);
        KorgDeviceName = c.device;
        SetMenuItemState("no_such_key", true);   // any key recaptions it
        EXPECT_EQ(Find("arr8588")->Caption, c.caption);
    }
}

TEST_F(MenuStateTest, CheckMarksFollowTheFlagsAndTheDestination) {
    AutoAssign = kTrue;
    MarkFileName = kFalse;
    AutoVariAB = kFalse;
    Compressed = kTrue;
    GiveMessage = kTrue;
    // One value drives two marks: 1 checks play_dev and leaves play_gm unchecked.
    DeviceMap = 1;
    ResetOnStop = kFalse;
    // The destination number decides the marks of the model items: 2 checks select_kn2000, while
    // select_kn5000 and select_i30 lose the stale marks set below.
    DestinationModel = 2;
    // Stale marks must go as well as new ones come.
    for (MenuItem& item : QuintaverdeMain.Options) item.Checked = true;
    // Marking everything first also exposes items without a rule: select_ms5 keeps this mark,
    // because UpdateMenuChecks does not touch it.
    for (MenuItem& item : QuintaverdeMain.Config) item.Checked = true;
    UpdateMenuChecks();
    const std::map<std::string, bool> expected = {
        {"auto_assign", true}, {"mark_file_name", false}, {"move_c", true}, {"auto_vari_a_b", false},
        {"compressed", true}, {"give_message", true}, {"select_kn2000", true}, {"select_kn5000", false},
        {"select_i30", false}, {"play_dev", true}, {"play_gm", false}, {"reset_on_stop", false},
        {"select_ms5", true},   // no check rule: keeps its mark
    };
    for (const auto& [key, checked] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Find(key)->Checked, checked);
    }
    // The item exists, yet the request leaves it unchecked: naming the Help menu sets no mark.
    SetMenuCheck("Help", "info", kTrue);
    EXPECT_FALSE(Find("info")->Checked);
}

TEST_F(MenuStateTest, CaptionsLoseTheirAccessKeyMarks) {
    QuintaverdeMain.Help.push_back(Item("&Info again", "info"));   // the first item of a key answers
    EXPECT_EQ(GetMenuCaption("lod_kn"), "Load");
    EXPECT_EQ(GetMenuCaption("info"), "Info");
    EXPECT_EQ(GetMenuCaption("nothing"), "");
    EXPECT_EQ(GetMenuCaption("LOD_KN"), "");   // keys are compared exactly
}

TEST_F(MenuStateTest, UnloadKeepsTheFirstItemOfEachMenuAndTitlesFollowShowMenuTitles) {
    QuintaverdeMain.PopUpEntry = {Item("a", "1"), Item("b", "2"), Item("c", "3")};
    UnloadMenuItems();
    for (auto* menu : {&QuintaverdeMain.File, &QuintaverdeMain.Options, &QuintaverdeMain.Functions,
                       &QuintaverdeMain.Config, &QuintaverdeMain.Help, &QuintaverdeMain.PopUpEntry})
        EXPECT_EQ(menu->size(), 1u);
    EXPECT_EQ(QuintaverdeMain.File[0].Tag, "lod_kn");
    // Nothing in this test fills Tools, and it still ends with one entry.
    EXPECT_EQ(QuintaverdeMain.Tools.size(), 1u);

    // Title 5 is shown by hand first, so the loop below proves that ShowMenuTitles(true) hides it
    // while showing the other seven.
    QuintaverdeMain.Titles[5].Visible = true;
    ShowMenuTitles(true);
    for (int t = 0; t < 8; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(QuintaverdeMain.Titles[static_cast<std::size_t>(t)].Visible, t != 5);
    }
    ShowMenuTitles(false);
    EXPECT_FALSE(QuintaverdeMain.Titles[0].Visible);
    EXPECT_TRUE(QuintaverdeMain.Titles[6].Visible);   // the popup title is not the bar's
}

TEST_F(MenuStateTest, EveryChangeTellsTheWindow) {
    int changes = 0;
    // The lambda refers to the local counter, so it is valid only while this test runs.
    Hooks().MenuChanged = [&changes] { ++changes; };
    SetMenuForPage("MAINPAGE");
    EXPECT_GT(changes, 0);
    // How often a single change calls the hook is left open. The test therefore remembers the
    // count and asks only that it grows.
    const int before = changes;
    ShowMenuTitles(true);
    EXPECT_GT(changes, before);
}

}  // namespace
}  // namespace qv
