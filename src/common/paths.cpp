/*
 * Takes paths apart and rebuilds them as plain strings, cutting at the last "/". GetFileName and
 * GetExtension do the splitting for the helpers that change names. GetModelPath reads the shared
 * ModelPaths table and tidies its entries in place. FindFileNoCase, which OwnFileName relies on,
 * is the one place that asks the file system, and an error there cuts the search short instead of
 * throwing.
 */
#include "common/paths.h"

#include "common/strings.h"

#include "common/name_cleaning.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "state/program_state.h"

namespace qv {
namespace {

// The folder part with its separator ("" when the path has none), so that prefix + name
// rebuilds the path.
std::string FolderPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

}  // namespace

std::string GetModelPath(std::uint8_t model, const std::string& defaultPath) {
    if (model >= ModelPaths.size()) return defaultPath;
    std::string result = defaultPath;
    if (!result.empty() && result.back() == '*') result.pop_back();
    // A reference, so the trimming below changes the shared table itself: "/a/b//" is stored as
    // "/a/b", while the caller receives "/a/b/".
    std::string& entry = ModelPaths[model];
    if (entry.empty()) return result;
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();   // the root keeps its "/"
    result = entry;
    // A remembered root is already "/" and must not become "//".
    if (result.back() != '/') result += '/';
    return result;
}

std::string UserFilesFolder() {
    const char* home = std::getenv("HOME");
    // An empty or relative HOME counts as unknown, since the result would otherwise depend on the
    // current folder.
    if (home == nullptr || *home != '/') return {};
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/QuintVrd";
}

std::string UserSaveFolder(std::uint8_t model) {
    const std::string root = UserFilesFolder();
    if (root.empty()) return {};
    std::string name = model < ModelNames.size() ? TrimBlanks(ModelNames[model]) : std::string();
    for (char& c : name) {
        // Plain char may be signed; without the cast, bytes from 128 up would compare as negative
        // and every accented letter would turn into "-".
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 32) c = '-';
    }
    while (!name.empty() && name.front() == '.') name.erase(name.begin());
    // Reached for a model beyond the table, a blank name, or one made only of dots, which were
    // stripped so that ".." cannot lead out of the root folder. Model 7 then gives "Model 7".
    if (name.empty()) name = "Model " + std::to_string(model);
    return root + "/" + name;
}

std::string GetFileName(const std::string& path, bool withoutExtension) {
    if (path.empty()) return {};
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (withoutExtension) {
        // "/s/Rock.STY" has an extension of 4 characters, so the 8 of "Rock.STY" are cut to
        // "Rock".
        const std::size_t extLength = GetExtension(path).size();
        if (extLength <= name.size()) name.resize(name.size() - extLength);
    }
    return name;
}

std::string GetFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

std::string GetExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // In "/a.b/c" the last dot is at 2 but the name starts at 5, so the dot belongs to the folder
    // and there is no extension.
    if (dot == std::string::npos || dot < nameStart || dot + 1 == path.size()) return {};
    return path.substr(dot);
}

std::string ChangeExtension(std::string& path, std::string& pattern) {
    std::string name = GetFileName(path, true);
    // GetExtension finds none in "Song.", so the dot is still in the name here; left there, it
    // would give "Song..sty".
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (!pattern.empty() && pattern.front() == '*') pattern.erase(0, 1);
    if (pattern.empty() || pattern.front() != '.') pattern.insert(0, ".");
    path = name + pattern;
    return path;
}

std::string MakeShortFileName(const std::string& path) {
    const std::string folder = FolderPrefix(path);
    std::string name = GetFileName(path, true);
    const std::string extension = GetExtension(path);
    CleanNameForModel(name);
    name = TrimBlanks(name);
    if (name.size() > 8) {
        // The length is passed as one byte, so it is capped at 255 rather than allowed to wrap.
        const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
        // The substr holds the limit of eight whatever ShortenName returns, and the second trim
        // removes a blank that the cut may leave at the end.
        name = TrimBlanks(ShortenName(name, length, 8).substr(0, 8));
    }
    return folder + UpperAscii(name + extension);
}

void ResetCurrentDir(const std::string& path) { (void)path; }

std::string FindFileNoCase(const std::string& folder, const std::string& name) {
    // A "/" in the name would let the search leave the given folder.
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::error_code ec;
    if (std::filesystem::is_regular_file(prefix + name, ec)) return prefix + name;
    // Several names may differ only in case: take the first in byte order, so the answer
    // does not depend on the order the folder lists them in.
    std::vector<std::string> matches;
    std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
    for (int guard = 0; !ec && it != std::filesystem::directory_iterator() && guard < 100000; ++guard) {
        const std::string candidate = it->path().filename().string();
        // A separate error code, because the loop stops on ec: one entry whose type cannot be read
        // is skipped without ending the search.
        std::error_code typeError;
        if (SameNoCase(candidate, name) && it->is_regular_file(typeError)) matches.push_back(candidate);
        it.increment(ec);
    }
    if (matches.empty()) return {};
    // Capitals sort before small letters in byte order, so "ROCK.STY" wins over "Rock.sty".
    return prefix + *std::min_element(matches.begin(), matches.end());
}

std::string OwnFileName(const std::string& path) {
    const std::string name = GetFileName(path);
    const std::size_t slash = path.rfind('/');
    // The prefix keeps its "/" so that a file in the root is looked up in "/"; GetFolder would
    // return "" there, which FindFileNoCase takes as the current folder.
    const std::string found = FindFileNoCase(slash == std::string::npos ? std::string() : path.substr(0, slash + 1), name);
    return found.empty() ? name : GetFileName(found);
}

}  // namespace qv
