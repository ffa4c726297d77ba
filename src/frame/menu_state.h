// What the menu bar shows follows the program: check marks mirror the option flags and
// the destination model, and items appear, disappear or grey out with the open page and
// the destination model. Items are found by their command key (compared exactly), never
// by position, so the menus may come from any language's file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Sets the check mark of every item of "Options" or "Config" whose key equals the key
// (checked when value is non-zero); any other section does nothing.
void SetMenuCheck(const std::string& section, const std::string& key, std::int16_t value);

// Sets every check mark of the Options and Config menus from the flags and the destination model.
void UpdateMenuChecks();

// Shows or hides, enables or disables every item of File, Options, Functions, Config and
// Help whose key equals the key. Every call also recaptions the Options items "arr8588"
// for the destination's Korg model.
void SetMenuItemState(const std::string& key, bool visible, bool enabled = true);

// Why a menu item is greyed out, for the item's tip; "" when the item is enabled or needs
// no word.
std::string DisabledMenuItemReason(const std::string& key);

// Applies the page and model table (PageMenuStates) through SetMenuItemState.
void SetMenuForPage(const std::string& page);

// The caption lookup by key, GetMenuCaption, is in menu_caption.h.

// Removes every item but the first of File, Options, Functions, Config, Help and PopUpEntry.
void UnloadMenuItems();

// Titles 0 to 4 and 7 take the visibility; title 5 is always hidden.
void ShowMenuTitles(bool visible);

// ---- The decisions behind the operations above, as plain functions.

struct MenuItemStateRow {
    std::string key;
    bool visible = true;
    bool enabled = true;
};

// The rows of the page and model table, in order, for a page key (any case) and a
// destination model whose name is modelName.
std::vector<MenuItemStateRow> PageMenuStates(const std::string& page, int model, const std::string& modelName);

// The caption of the Options item "arr8588" for the destination model and Korg device.
std::string Arr8588Caption(int model, const std::string& korgDeviceName);

struct MenuCheckRow {
    std::string_view key;
    std::int16_t value;    // non-zero: checked
};
// The check marks of UpdateMenuChecks from the current flags and destination model.
std::vector<MenuCheckRow> OptionMenuChecks();
std::vector<MenuCheckRow> ConfigMenuChecks();

}  // namespace qv
