// Captions of the main window's menu items by command key.
#pragma once

#include <string>

namespace qv {

// The caption of the File, Options, Functions, Config or Help menu item whose command key is
// the key, without its access-key "&" ("&&" becomes "&"); empty when no item has that key.
std::string GetMenuCaption(const std::string& key);

}  // namespace qv
