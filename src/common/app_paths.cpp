/*
 * Works out the program's folders from the environment, the running executable and the user
 * database, and makes or removes folders on disk. The program and user folders are computed afresh
 * on each call and not created. The private temporary folder is the only state kept: its path sits
 * in one static string, where empty means not made yet.
 */
#include "common/app_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qv {
namespace {

bool LooksLikeProgramFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder / "system", ec);
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Covers a run without HOME; the returned string is a copy, since the entry belongs to the C
    // library.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// An absolute folder from the environment, else "".
std::string AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    // A relative value counts as unset, because its meaning would change with the current
    // directory.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

std::string& TempFolderState() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string FindProgramFolder() {
    if (const char* fromEnv = std::getenv("QV_DATA_DIR"); fromEnv && *fromEnv) return fromEnv;
    const std::string exeFolder = ExecutableFolder();
    if (!exeFolder.empty()) {
        const std::filesystem::path installed =
            (std::filesystem::path(exeFolder) / QV_DATA_RELATIVE_TO_BIN).lexically_normal();
        if (LooksLikeProgramFolder(installed)) return installed.string();
    }
    // The last resort is returned without checking that it exists.
    return QV_SOURCE_DATA_DIR;
}

std::string UserDataFolder() {
    std::string base = AbsoluteFromEnv("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = HomeFolder();
        base = (home.empty() ? std::string("/tmp") : home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // A base of "/" would otherwise give "//quintvrd"; "/data//" has become "/data" and gives
    // "/data/quintvrd".
    return base == "/" ? "/quintvrd" : base + "/quintvrd";
}

bool EnsureFolder(const std::string& folder) {
    if (folder.empty()) return false;
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    // Make each missing component from the top down.
    std::vector<std::string> missing;
    std::filesystem::path at(folder);
    // With only /a present, "/a/b/c" collects /a/b/c, then /a/b; the loop below makes them in
    // reverse, parents first.
    for (int guard = 0; guard < 256 && !at.empty(); ++guard) {
        if (stat(at.c_str(), &info) == 0) break;
        missing.push_back(at.string());
        const std::filesystem::path parent = at.parent_path();
        if (parent == at) break;
        at = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder meanwhile; the final
        // stat still demands a directory.
        if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PrivateTempFolder() {
    std::string& folder = TempFolderState();
    if (!folder.empty()) return folder;
    std::string base = AbsoluteFromEnv("TMPDIR");
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty() || base == "/") base = "/tmp";
    std::string pattern = base + "/quintvrd-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return {};   // mkdtemp makes it with mode 0700
    // Stored only on success, so a failed call leaves the state empty and the next one tries
    // again.
    folder = buffer.data();
    return folder;
}

void RemovePrivateTempFolder() {
    std::string& folder = TempFolderState();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    folder.clear();
}

}  // namespace qv
