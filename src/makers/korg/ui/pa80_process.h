// The unpacker run as a Qt process for the PA80 exchange: an argument vector, a working
// folder, and a wait that keeps the window painting.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

// The exit code of the program, or no value when it cannot start, crashes, or stalls: it is
// awaited as long as it makes progress (runs, uses processor time or changes the files
// of its folder), and killed once it has made none for idleMs, or after kPa80HardLimitFactor x
// idleMs in all. While it runs, pending window events other than user input are processed
// every 100 ms or sooner.
inline constexpr int kPa80HardLimitFactor = 24;
std::optional<int> RunPa80ProcessWithQt(const std::vector<std::string>& argv, const std::string& folder, int idleMs);

}  // namespace qv
