// Small text helpers for the byte texts of keyboard, language and settings files. Only the
// ASCII letters change case: bytes above 127 are Windows-1252 characters and stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The text without leading and trailing blanks (" " only; other white space stays).
inline std::string TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// A count of notes as the error log's English lines say it: "1 note", "2 notes".
inline std::string NotesCount(long long notes) { return std::to_string(notes) + (notes == 1 ? " note" : " notes"); }

inline std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

inline std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace qv
