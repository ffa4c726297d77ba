// Starting other programs (the help viewer, the file manager) without a shell.
#pragma once

#include <string>
#include <vector>

#include "common/platform.h"

namespace qv {

class QtProcessLauncher : public ProcessLauncher {
public:
    // argv[0] is the program (a path, or a name looked up in PATH), the rest its arguments,
    // each passed as it is: blanks, quotes and ";" mean nothing. An empty working folder
    // keeps the program's current one.
    bool Start(const std::vector<std::string>& argv, const std::string& workingFolder) override;
};

}  // namespace qv
