// Each run of a core test has a home of its own: the tests run side by side, and a test that
// reads the error log before and after a step must find only its own lines there; no test
// touches the user's real settings or data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/error_log.h"
#include "support/own_test_home.h"

namespace qv {
namespace {

// Runs before main, before any test reads the variables.
const std::string kOwnHome = testing::UseOwnTestHome();

TEST(OwnTestHome, TheErrorLogAndSettingsOfATestRunAreItsOwn) {
    ASSERT_FALSE(kOwnHome.empty());
    EXPECT_EQ(ErrorLogPath().rfind(kOwnHome + "/data/", 0), 0u) << ErrorLogPath();
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), kOwnHome + "/config");
    EXPECT_EQ(std::string(std::getenv("HOME")), kOwnHome);
}

}  // namespace
}  // namespace qv
