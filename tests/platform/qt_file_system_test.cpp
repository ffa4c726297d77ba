/*
 * Checks moving files to the trash and asking for free space, on real temporary folders. A trash
 * test first makes a TrashFolder, which redirects the environment, then creates files, calls
 * MoveToTrash and looks both at the old place and in the trash. The TrashFolder has to exist
 * before the first move and outlive the last one, or the user's own trash would be used.
 */
#include "platform/qt_file_system.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

// Points HOME and XDG_DATA_HOME into a temporary folder, so the trash is a test's own.
class TrashFolder {
public:
    // The data folder is "data" inside the home folder unless the test names another.
    explicit TrashFolder(const QString& dataBelowHome = "data") {
        // The old values are read before they are overwritten; the other way round the destructor
        // would put back the temporary paths.
        home_ = Save("HOME");
        data_ = Save("XDG_DATA_HOME");
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir_.filePath(dataBelowHome).toUtf8());
    }
    // Runs before the members are destroyed, so the variables no longer name the temporary folder
    // when dir_ removes it.
    ~TrashFolder() {
        Restore("HOME", home_);
        Restore("XDG_DATA_HOME", data_);
    }
    bool Valid() const { return dir_.isValid(); }
    QString Home() const { return dir_.path(); }
    // Fits only the default data folder; a test that names another one has its trash elsewhere.
    QString TrashFiles() const { return dir_.filePath("data/Trash/files"); }

private:
    // Tells an unset variable (nullopt) from one set to an empty text, so that Restore can unset
    // it again.
    static std::optional<QByteArray> Save(const char* name) {
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qgetenv(name);
    }
    static void Restore(const char* name, const std::optional<QByteArray>& value) {
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    QTemporaryDir dir_;
    std::optional<QByteArray> home_;
    std::optional<QByteArray> data_;
};

// Truncates a file that is already there; false if it can't be opened, for example because its
// folder is missing.
bool MakeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

TEST(QtFileSystem, MovesExactlyTheNamedFilesToTheTrash) {
    TrashFolder trash;
    ASSERT_TRUE(trash.Valid());
    const QString home = trash.Home();
    ASSERT_TRUE(MakeFile(home + "/STYLE 1.STY"));
    ASSERT_TRUE(MakeFile(home + "/STYLE 2.STY"));
    ASSERT_TRUE(MakeFile(home + "/STYLE*.STY"));   // a name that looks like a wildcard
    QtFileSystem files;
    // Expanded as a wildcard, the first name would match all three files and take STYLE 2.STY
    // along.
    EXPECT_TRUE(files.MoveToTrash({(home + "/STYLE*.STY").toStdString(), (home + "/STYLE 1.STY").toStdString()}));
    EXPECT_FALSE(QFileInfo::exists(home + "/STYLE*.STY"));
    EXPECT_FALSE(QFileInfo::exists(home + "/STYLE 1.STY"));
    EXPECT_TRUE(QFileInfo::exists(home + "/STYLE 2.STY"));
    EXPECT_TRUE(QFileInfo::exists(trash.TrashFiles() + "/STYLE*.STY"));
    EXPECT_TRUE(QFileInfo::exists(trash.TrashFiles() + "/STYLE 1.STY"));
    EXPECT_FALSE(QFileInfo::exists(trash.TrashFiles() + "/STYLE 2.STY"));
}

TEST(QtFileSystem, TrashReportsAFileLeftBehind) {
    TrashFolder trash;
    ASSERT_TRUE(trash.Valid());
    const QString home = trash.Home();
    ASSERT_TRUE(MakeFile(home + "/there.mid"));
    QtFileSystem files;
    // The missing file comes first, so giving up at the first failure would leave there.mid where
    // it was.
    EXPECT_FALSE(files.MoveToTrash({(home + "/missing.mid").toStdString(), (home + "/there.mid").toStdString()}));
    EXPECT_TRUE(QFileInfo::exists(trash.TrashFiles() + "/there.mid"));   // the others still go
    // An empty path is a failure, while an empty list succeeds because nothing is left behind.
    EXPECT_FALSE(files.MoveToTrash({""}));
    EXPECT_TRUE(files.MoveToTrash({}));
}

TEST(QtFileSystem, NoTrashNoMove) {
    // The data folder would lie below a plain file, so no trash can be made there.
    TrashFolder trash("blocker/data");
    ASSERT_TRUE(trash.Valid());
    const QString home = trash.Home();
    ASSERT_TRUE(MakeFile(home + "/blocker"));
    ASSERT_TRUE(MakeFile(home + "/keep.sty"));
    // Taken beforehand, since the working folder may already hold a "files" entry; only a change
    // would show that the move strayed.
    const bool filesBefore = QDir::current().exists("files");
    QtFileSystem files;
    EXPECT_FALSE(files.MoveToTrash({(home + "/keep.sty").toStdString()}));
    EXPECT_TRUE(QFileInfo::exists(home + "/keep.sty"));
    EXPECT_EQ(QDir::current().exists("files"), filesBefore);   // nothing went anywhere else
}

TEST(QtFileSystem, AMadeTrashIsTheUsersAlone) {
    TrashFolder trash;
    ASSERT_TRUE(trash.Valid());
    ASSERT_TRUE(MakeFile(trash.Home() + "/a.sty"));
    QtFileSystem files;
    ASSERT_TRUE(files.MoveToTrash({(trash.Home() + "/a.sty").toStdString()}));
    // Group and other rights only. The owner's bits are left out, so the test doesn't care what
    // the owner may do.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(trash.Home() + "/data/Trash").permissions() & others, QFileDevice::Permissions());
}

TEST(QtFileSystem, FreeSpaceOfAPathOrItsNearestExistingParent) {
    QtFileSystem files;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Where the path itself is missing, the answer comes from the closest folder above it that
    // exists: for no/such/folders/here/NEW.STY that is the temporary folder, for the relative path
    // the working folder.
    const struct { const char* what; std::string path; } answered[] = {
        {"/tmp", "/tmp"},
        {"a folder", dir.path().toStdString()},
        {"a file not yet written", dir.filePath("NEW.STY").toStdString()},
        {"deep missing folders", dir.filePath("no/such/folders/here/NEW.STY").toStdString()},
        {"dot-dot inside", dir.filePath("no/../also/missing/").toStdString()},
        {"relative", "no-such-relative-folder/x.sty"},
    };
    for (const auto& c : answered) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(files.FreeBytes(c.path), 0);
    }
    // -1 means no answer, which keeps it apart from a full disk with 0 bytes free.
    EXPECT_EQ(files.FreeBytes(""), -1);
}

}  // namespace
}  // namespace qv
