#include "common/app_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qv {
namespace {

bool LooksLikeProgramFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_directory(folder / "system", ec);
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
    return QV_SOURCE_DATA_DIR;
}

}  // namespace qv
