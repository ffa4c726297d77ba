// The desktop trash and the free space of disks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/platform.h"

namespace qv {

class QtFileSystem : public FileSystemHost {
public:
    // Each path goes to the freedesktop.org trash on its own (no wildcard, no folder walk);
    // true only when every one went. A path that does not exist counts as left behind.
    bool MoveToTrash(const std::vector<std::string>& paths) override;
    // Free bytes for this user on the file system of the path, or of its nearest existing
    // parent folder when the path does not exist (yet); -1 when nothing can be asked.
    std::int64_t FreeBytes(const std::string& path) override;
};

}  // namespace qv
