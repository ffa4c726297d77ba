// The built unpacker run as the program's process runner runs it (an argument vector, a
// working folder, a time limit), for tests that go through the real exchange.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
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
