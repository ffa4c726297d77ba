/*
 * Starts real programs to check that arguments arrive unchanged, that the working folder is used
 * and that impossible commands are refused. A successful Start doesn't say that the program has
 * finished, so the result is polled for.
 */
#include "platform/qt_process_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Gives up after 500 waits of 10 ms, about five seconds.
bool WaitForFile(const QString& path) {
    for (int i = 0; i < 500; ++i) {
        if (QFileInfo::exists(path)) return true;
        QThread::msleep(10);
    }
    return false;
}

TEST(QtProcessLauncher, ArgumentsReachTheProgramLiterallyInTheWorkingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("victim"));
    // Through a shell this would run rm and echo and leave other files behind.
    const std::string name = "a b; rm -rf victim; echo $HOME `id` 'q' > out & x";
    QtProcessLauncher launcher;
    ASSERT_TRUE(launcher.Start({"/usr/bin/touch", name}, dir.path().toStdString()));
    ASSERT_TRUE(WaitForFile(dir.filePath(QString::fromStdString(name))));
    EXPECT_TRUE(QFileInfo(dir.filePath("victim")).isDir());
    // Two entries: the victim folder and one file bearing the whole odd name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

TEST(QtProcessLauncher, RefusesWhatCannotStart) {
    QtProcessLauncher launcher;
    EXPECT_FALSE(launcher.Start({}, "/tmp"));
    EXPECT_FALSE(launcher.Start({""}, "/tmp"));
    EXPECT_FALSE(launcher.Start({"/nonexistent/program-that-is-not-there"}, "/tmp"));
}

}  // namespace
}  // namespace qv
