// A temporary program folder for the frame tests, with the error log redirected into it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qv::testing_frame {

class TestFolder {
public:
    TestFolder() {
        char pattern[] = "/tmp/qv-frame-XXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
        if (const char* old = getenv("XDG_DATA_HOME")) oldXdg_ = old;
        setenv("XDG_DATA_HOME", (root_ + "/xdg").c_str(), 1);
    }
    ~TestFolder() {
        if (oldXdg_) setenv("XDG_DATA_HOME", oldXdg_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Root() const { return root_; }
    // Writes the bytes to root/relative, making the folders on the way.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        const std::string path = root_ + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        return path;
    }
    std::string ErrorLog() const {
        std::ifstream in(root_ + "/xdg/quintvrd/errors.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string root_;
    std::optional<std::string> oldXdg_;
};

// One record of a text file with its own markers and a CR LF after it.
inline std::string Record(int number, const std::string& text) {
    return "***/" + std::to_string(number) + "/" + text + "***\r\n";
}

}  // namespace qv::testing_frame
