#include "platform/qt_file_system.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {

// Makes sure the user's trash (<data folder>/Trash with files/ and info/) exists. Qt makes
// it itself, but when it cannot (the data folder missing or not writable) Qt 6.4 warns and
// goes on with an empty trash path: the "trashed" files land in files/ and info/ under the
// program's current folder and the call reports success. So nothing is trashed unless this
// trash is in place.
bool HomeTrashReady() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) return false;
    const QString trash = data + QStringLiteral("/Trash");
    const bool made = !QFileInfo(trash).isDir();
    for (const QString& folder : {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (QFileInfo(folder).isDir()) continue;
        if (!QDir().mkpath(folder)) return false;
    }
    // A trash of our making is the user's alone, as the freedesktop.org trash rules ask.
    if (made) QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QFileInfo(trash + QStringLiteral("/files")).isDir() && QFileInfo(trash + QStringLiteral("/info")).isDir();
}

}  // namespace

bool QtFileSystem::MoveToTrash(const std::vector<std::string>& paths) {
    if (paths.empty()) return true;
    if (!HomeTrashReady()) return false;
    bool all = true;
    for (const std::string& path : paths) {
        if (path.empty()) {
            all = false;
            continue;
        }
        const QString name = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
        if (!QFile::moveToTrash(name)) all = false;
    }
    return all;
}

std::int64_t QtFileSystem::FreeBytes(const std::string& path) {
    if (path.empty()) return -1;
    std::error_code error;
    std::filesystem::path at = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error) return -1;
    at = at.lexically_normal();
    // Each pass moves one folder up; the root is its own parent and ends the walk.
    for (;;) {
        if (std::filesystem::exists(at, error)) {
            const std::filesystem::space_info space = std::filesystem::space(at, error);
            if (error) return -1;
            return static_cast<std::int64_t>(space.available);
        }
        const std::filesystem::path parent = at.parent_path();
        if (parent.empty() || parent == at) return -1;
        at = parent;
    }
}

}  // namespace qv
