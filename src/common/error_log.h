// The error log: failures the user need not see, one line each, and the mouse pointer.
#pragma once

#include <ctime>
#include <string>

namespace qv {

// Appends "date time text" and CR LF to errors.txt in the per-user data folder (made when
// missing). The date is the short date and the time the long time of the C locale. A log
// that cannot be written never stops the caller: the line goes to standard error instead.
void LogError(const std::string& text);

// While one lives, every line LogError writes begins with its text: the lines a job writes
// (a conversion, and the makers' steps inside it) name the job they belong to. The one made
// last counts; the text before it is back when it ends.
class LogLinePrefix {
public:
    explicit LogLinePrefix(std::string prefix);
    ~LogLinePrefix();
    LogLinePrefix(const LogLinePrefix&) = delete;
    LogLinePrefix& operator=(const LogLinePrefix&) = delete;

private:
    std::string previous_;
};

// The path of the error log.
std::string ErrorLogPath();

// One log line for a moment and a text, without the line end.
std::string FormatLogLine(std::time_t when, const std::string& text);

// The pointer over every window: 11 hourglass, 0 default.
void SetMousePointer(int code);

}  // namespace qv
