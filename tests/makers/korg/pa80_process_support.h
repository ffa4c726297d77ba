// The built unpacker run as the program's process runner runs it (an argument vector, a
// working folder, a time limit), for tests that go through the real exchange.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv::testing {

inline std::optional<int> RunUnpackerForked(const std::vector<std::string>& argv, const std::string& folder, int timeoutMs) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        std::vector<std::string> copies = argv;
        std::vector<char*> raw;
        for (auto& a : copies) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(121);
    }
    // Awaited as long as it uses the processor (a checking build runs it slower), stopped
    // after timeoutMs without, or after 24 x timeoutMs in all.
    const auto cpuTicks = [pid] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(in, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) return -1LL;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        long long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14) ticks += std::atoll(field.c_str());
        return ticks;
    };
    const auto start = std::chrono::steady_clock::now();
    auto idleSince = start;
    long long cpu = cpuTicks();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        const long long nowCpu = cpuTicks();
        if (nowCpu != cpu) {
            cpu = nowCpu;
            idleSince = now;
        }
        if (now - idleSince > std::chrono::milliseconds(timeoutMs) || now - start > std::chrono::milliseconds(timeoutMs) * 24) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) >= 120) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace qv::testing
