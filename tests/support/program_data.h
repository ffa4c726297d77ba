// The program's shipped data (language files, sound lists, templates) as the tests find it in
// the source tree, and the language set-up a user's program makes at start.
#pragma once

#include <string>

namespace qv::testing {

// The data folder of the source tree.
std::string DataFolder();

// Points the program at the source tree's data, chooses the language `name` ("English",
// "German") and loads its message texts.
void LoadMessageLanguage(const std::string& name);

}  // namespace qv::testing
