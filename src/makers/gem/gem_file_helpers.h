// Small helpers the GEM loaders share (the style in memory and the conversion source read the
// same files): path tests, a whole file read into a vector, the name field of a file head and
// the pan byte of a track record. Internal to the GEM module.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_io.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "state/program_state.h"

namespace qv::gemfiles {

inline bool IsFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

inline bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The whole file, or false for a missing or empty one (an empty one is told).
inline bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& into) {
    const std::int32_t size = LoadFileToMemory(path);
    if (size == 0) TellIfFileIsEmpty(path);   // an empty file is read without a word
    if (size <= 0) return false;
    into.assign(FileBuffer.begin(), FileBuffer.begin() + std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(size)));
    return true;
}

// The name field of a WK2/3 file or a HEADER.HDR: cut at its first zero byte, 16 wide.
inline std::string NameField(std::span<const std::uint8_t> bytes, std::size_t width) {
    std::string name;
    for (std::size_t i = 0; i < width && 6 + i < bytes.size(); ++i) {
        if (bytes[6 + i] == 0) break;
        name += static_cast<char>(bytes[6 + i]);
    }
    name.resize(16, ' ');
    return name;
}

// A track record's pan byte (signed, centre 0) as a MIDI pan.
inline std::int16_t PanOfByte(std::uint8_t b) {
    const int pan = b <= 128 ? 64 + 2 * b : 64 - 2 * (256 - b);
    return static_cast<std::int16_t>(std::clamp(pan, 0, 127));
}

}  // namespace qv::gemfiles
