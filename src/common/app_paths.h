// Where the program finds its folders on Linux.
#pragma once

#include <string>

namespace qv {

// The program folder (read-only data: system/, help_<lang>/, init... folders): the
// installed share/quintvrd beside the executable's prefix, else the source tree's data/
// when the program runs from its build tree. QV_DATA_DIR in the environment overrides both.
std::string FindProgramFolder();

// The folder of the running executable ("" when it cannot be found).
std::string ExecutableFolder();

}  // namespace qv
