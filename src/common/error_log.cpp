#include "common/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

#include "common/app_paths.h"
#include "common/platform.h"

namespace qv {
namespace {

// Writes all bytes; false on any failure.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The text every line begins with, set by LogLinePrefix.
std::string linePrefix;

}  // namespace

std::string ErrorLogPath() { return UserDataFolder() + "/errors.txt"; }

std::string FormatLogLine(std::time_t when, const std::string& text) {
    // Refusals can log hundreds of lines a second: the date and time of the last second
    // logged is kept rather than formatted again for every line.
    thread_local std::time_t cachedWhen = 0;
    thread_local std::string cachedStamp;
    if (cachedStamp.empty() || when != cachedWhen) {
        std::tm parts{};
        localtime_r(&when, &parts);
        std::ostringstream stamp;
        stamp.imbue(std::locale::classic());   // the same format whatever locale the windows set
        stamp << std::put_time(&parts, "%x %X") << ' ';
        cachedStamp = stamp.str();
        cachedWhen = when;
    }
    std::string line;
    line.reserve(cachedStamp.size() + text.size() + 2);   // room for the caller's line end
    line += cachedStamp;
    line += text;
    return line;
}

LogLinePrefix::LogLinePrefix(std::string prefix) : previous_(std::exchange(linePrefix, std::move(prefix))) {}

LogLinePrefix::~LogLinePrefix() { linePrefix = std::move(previous_); }

void LogError(const std::string& text) {
    std::string line = FormatLogLine(std::time(nullptr), linePrefix.empty() ? text : linePrefix + text);
    line += "\r\n";
    const std::string path = ErrorLogPath();
    auto openLog = [&path] { return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666); };
    // The folder is made only when the log cannot be opened without it.
    int fd = openLog();
    if (fd < 0 && errno == ENOENT && EnsureFolder(UserDataFolder())) fd = openLog();
    bool written = false;
    if (fd >= 0) {
        written = WriteAll(fd, line);   // one write: the line is appended whole
        written = (close(fd) == 0) && written;
    }
    if (!written) std::fprintf(stderr, "quintvrd: error log not writable: %s", line.c_str());
}

void SetMousePointer(int code) { Host().feedback->SetMousePointer(code); }

}  // namespace qv
