// Provisional: appends to errors.txt in the program folder.
#include "common/error_log.h"

#include <fstream>

#include "common/platform.h"
#include "frame/frame_state.h"

namespace qv {

void LogError(const std::string& text) {
    std::ofstream out(AppPath + "/errors.txt", std::ios::binary | std::ios::app);
    out << text << "\r\n";
}

void SetMousePointer(int code) { Host().feedback->SetMousePointer(code); }

}  // namespace qv
