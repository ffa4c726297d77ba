// Feeds any bytes to the language text and menu file parsers and builds menus from them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/menu_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    const qv::RecordFileContents contents = qv::ParseRecordFile(image);
    for (const auto& [number, text] : contents.records) {
        if (number < 0 || number > 255 || text.size() > qv::kMaxRecordTextLength) __builtin_trap();
    }
    qv::ResetFrameState();
    qv::BuildMenusFromRecords(qv::ParseMenuFile(image));
    (void)qv::DescribeMenuBar();
    return 0;
}
