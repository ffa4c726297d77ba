// A maker's row of the save-flow tests: how to set up a style and save it into a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "common/fake_platform.h"

namespace qv {

struct MakerRow {
    const char* name;
    std::function<void(const std::string& folder)> setUp;
    // Answers the dialog and saves into the folder.
    std::function<bool(const std::string& folder)> save;
    // The bytes the save wrote.
    std::function<std::int64_t(const std::string& folder)> written;
    // Checks of the files of the first save, where a maker has them.
    std::function<void(const std::string& folder)> check = {};
};

inline std::int64_t SizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

inline void AnswerFileDialog(const std::string& path) { Fake().dialogs.fileAnswers.push_back({true, path, 1}); }

// A save that writes one file of the given name.
inline MakerRow OneFile(const char* name, std::function<void(const std::string&)> setUp, std::string file,
                        std::function<bool()> save) {
    return MakerRow{name, std::move(setUp),
                    [file, save](const std::string& folder) {
                        AnswerFileDialog(folder + "/" + file);
                        return save();
                    },
                    [file](const std::string& folder) { return SizeOf(folder + "/" + file); }};
}

// The Yamaha row lives apart: the Yamaha and Wersi headers both name the OAS model.
MakerRow YamahaSaveRow();

}  // namespace qv
