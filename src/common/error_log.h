// The error log: failures the user need not see, one line each.
#pragma once

#include <string>

namespace qv {

// Appends "date time text" and CR LF to the error log; never fails the caller.
void LogError(const std::string& text);

// The pointer over every window: 11 hourglass, 0 default.
void SetMousePointer(int code);

}  // namespace qv
