/*
 * Builds a home folder named after the process id and keeps its path in one function-local string,
 * which later calls and the exit handler read.
 */
#include "support/own_test_home.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace qv::testing {

namespace {
std::string& Folder() {
    static std::string folder;
    return folder;
}
}  // namespace

const std::string& OwnTestHome() { return Folder(); }

std::string UseOwnTestHome() {
    if (!Folder().empty()) return Folder();
    const std::string folder = std::string(QV_TEST_HOME) + "/run-" + std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);   // a folder a crashed earlier run of this number left
    for (const char* sub : {"/config", "/data"}) {
        std::filesystem::create_directories(folder + sub, ec);
        if (ec) return {};
    }
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    // Set last, so after a failure it stays empty and a later call tries again.
    Folder() = folder;
    // Folder()'s string was constructed before this registration, so it is destroyed only after
    // the handler has run.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    });
    return folder;
}

}  // namespace qv::testing
