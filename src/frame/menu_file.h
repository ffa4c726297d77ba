// The menu file of the current language and the menu bar it builds in QuintaverdeMain,
// plus a plain description of that menu bar for the window that draws it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame/frame_state.h"

namespace qv {

// The record texts of a menu file in file order, empty records included. Each record is
// "***", any CR and LF bytes, "/", the text, and "***" (the last may run to the end of the
// file). Takes any bytes.
std::vector<std::string> ParseMenuFile(std::span<const std::uint8_t> image);

// Builds the titles and items from the records of a menu file: an empty record starts the
// next title, the first record of a title is its caption, every further one an item
// "caption|key".
void BuildMenusFromRecords(const std::vector<std::string>& records);

// Reads the menu file at the path and builds the menu bar; a missing or empty file is
// logged and runs the quit command, and the menus stay as they were.
void LoadMenuTexts(const std::string& path);

// Creates or updates one title (item 0) or one item (item 1 and up) of a title.
void CreateMenuEntry(std::int16_t title, std::int16_t item, const std::string& record);

// The item list of a title (0 File, 1 Options, 2 Functions, 3 Config, 4 Help, 5 Tools,
// 6 the popup entries); null for title 7 and numbers outside.
std::vector<MenuItem>* MenuItemsOfTitle(int title);

// One menu of the bar as a window builds it: a caption "-" is a separator line, a "&"
// marks the access key; a submenu entry carries its own items.
struct MenuEntryView {
    std::string caption;
    std::string key;
    bool separator = false;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<MenuEntryView> submenu;
};

struct MenuTitleView {
    int title = 0;
    std::string caption;
    bool visible = false;
    bool windowList = false;       // title 7: the window system lists the open child windows
    std::vector<MenuEntryView> entries;
};

// The eight titles of QuintaverdeMain's menu bar with their items, in bar order.
std::vector<MenuTitleView> DescribeMenuBar();

}  // namespace qv
