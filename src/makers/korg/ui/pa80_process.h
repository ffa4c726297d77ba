// The unpacker run as a Qt process for the PA80 exchange: an argument vector, a working
// folder, and a wait that keeps the window painting.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

// The exit code of the program, or no value when it cannot start, crashes, or has not ended
// after timeoutMs (it is then killed). While it runs, pending window events other than user
// input are processed every 100 ms or sooner.
std::optional<int> RunPa80ProcessWithQt(const std::vector<std::string>& argv, const std::string& folder,
                                        int timeoutMs);

}  // namespace qv
