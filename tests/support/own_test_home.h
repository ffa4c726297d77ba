// Gives a test program a home folder of its own, so that it never touches the user's real
// settings and data, and so that test programs running side by side never read each other's
// settings or error log lines.
#pragma once

#include <string>

namespace qv::testing {

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a new, empty folder for this process under
// the build tree's test home, and removes that folder when the process ends. Call it before
// anything reads those variables. Returns the folder, empty when it could not be made (the
// variables are then left as they were).
std::string UseOwnTestHome();

// The folder UseOwnTestHome gave this process, empty before it ran or when it failed.
const std::string& OwnTestHome();

}  // namespace qv::testing
