// Each run of a core test has a data folder of its own, under the one the test run gives: the
// tests run side by side, and a test that reads the error log before and after a step must
// find only its own lines there. The folder goes when the run ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "common/error_log.h"

namespace qv {
namespace {

std::string& OwnFolder() {
    static std::string folder;
    return folder;
}

const bool kOwnDataFolder = [] {
    const char* base = std::getenv("XDG_DATA_HOME");
    if (base == nullptr || *base == '\0') return false;
    OwnFolder() = std::string(base) + "/run-" + std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::create_directories(OwnFolder(), ec);
    if (ec) return false;
    setenv("XDG_DATA_HOME", OwnFolder().c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(OwnFolder(), ignored);
    });
    return true;
}();

TEST(OwnDataFolder, TheErrorLogOfATestRunIsItsOwn) {
    if (!kOwnDataFolder) GTEST_SKIP() << "the run gives no data folder";
    EXPECT_EQ(ErrorLogPath().rfind(OwnFolder(), 0), 0u) << ErrorLogPath();
}

}  // namespace
}  // namespace qv
