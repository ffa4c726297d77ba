#include "common/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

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

}  // namespace

std::string ErrorLogPath() { return UserDataFolder() + "/errors.txt"; }

std::string FormatLogLine(std::time_t when, const std::string& text) {
    std::tm parts{};
    localtime_r(&when, &parts);
    std::ostringstream line;
    line.imbue(std::locale::classic());   // the same format whatever locale the windows set
    line << std::put_time(&parts, "%x %X") << ' ' << text;
    return line.str();
}

void LogError(const std::string& text) {
    const std::string line = FormatLogLine(std::time(nullptr), text) + "\r\n";
    bool written = false;
    if (EnsureFolder(UserDataFolder())) {
        const int fd = open(ErrorLogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            written = WriteAll(fd, line);   // one write: the line is appended whole
            written = (close(fd) == 0) && written;
        }
    }
    if (!written) std::fprintf(stderr, "quintvrd: error log not writable: %s", line.c_str());
}

void SetMousePointer(int code) { Host().feedback->SetMousePointer(code); }

}  // namespace qv
