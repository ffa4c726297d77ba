// Test main for window and platform tests: one QApplication for the whole run, on the
// offscreen platform unless the environment names another, in a home folder of its own.
#include <QApplication>
#include <gtest/gtest.h>

#include "common/platform.h"
#include "support/own_test_home.h"

int main(int argc, char** argv) {
    qv::testing::UseOwnTestHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
