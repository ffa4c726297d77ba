// The lists of the WK file selector without its window: the block folders of a WK folder,
// the style positions of a block and what the Okay button hands back.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/name_cleaning.h"
#include "common/strings.h"
#include "makers/gem/gem.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The digits must be upper case because the names compared with them go through UpperAscii first;
// 26 gives "1A".
std::string Hex2(int n) {
    static const char* kHex = "0123456789ABCDEF";
    return std::string{kHex[(n >> 4) & 15], kHex[n & 15]};
}

// Good for 0 to 99. The fixed width matters, since WkSelectorResult cuts two characters off a line
// to reach the name.
std::string Dec2(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// The entries of a folder, names in byte order, so every machine lists them alike.
std::vector<std::string> SortedEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error, such as a folder that does not exist, ends the loop without throwing, so callers
    // get an empty or shorter list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the name from the header file inside a style folder: up to 16 bytes from offset 6, cut at
// the first zero byte. Without a header the error text is returned, and a header that is empty or
// cannot be opened gives the folder's own name. One of six bytes or fewer gives an empty name.
std::string StyleNameOfFolder(const std::string& folder, const std::string& entry) {
    std::error_code ec;
    fs::path header;
    for (const std::string& name : SortedEntries(folder))
        if (UpperAscii(name) == "HEADER.HDR") header = fs::path(folder) / name;
    if (header.empty()) return "  Error ";
    std::ifstream in(header, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return entry;
    std::string name = bytes.size() > 6 ? bytes.substr(6, 16) : std::string();
    const std::size_t zero = name.find('\0');
    if (zero != std::string::npos) name.resize(zero);
    return name;
}

}  // namespace

std::vector<std::string> ListWkBlocks(const std::string& root) {
    std::vector<std::string> blocks;
    for (const std::string& name : SortedEntries(root))
        if (name.size() > 4 && UpperAscii(name.substr(name.size() - 4)) == ".ALL") blocks.push_back(name);
    return blocks;
}

// The two lists grow in step, one entry per position, so an index into either is the position
// number that WkSelectorResult works with.
WkStyleList ListWkStyles(const std::string& block, std::uint8_t sourceModel) {
    WkStyleList list;
    const int positions = sourceModel == kGemGenesysModel ? 64 : 32;
    // This spelling stays when the block has no such entry; the listing is then empty and every
    // position shows as free.
    std::string styles = block + "/PSTYLES.002";
    for (const std::string& name : SortedEntries(block))
        if (UpperAscii(name) == "PSTYLES.002") styles = block + "/" + name;
    const std::vector<std::string> entries = SortedEntries(styles);
    for (int n = 0; n < positions; ++n) {
        // The number is hexadecimal here but decimal in the displayed line: position 26 looks for
        // ".01A" and shows "26".
        const std::string extension = ".0" + Hex2(n);
        std::string found;
        for (const std::string& e : entries)
            if (e.size() > 4 && UpperAscii(e.substr(e.size() - 4)) == extension) {
                found = e;
                break;
            }
        if (found.empty()) {
            // The trailing "--" marks a free position; WkSelectorResult tests for it and strips
            // it.
            list.paths.push_back(styles + "--");
            list.lines.push_back(Dec2(n) + "  --");
        } else {
            list.paths.push_back(styles + "/" + found);
            list.lines.push_back(Dec2(n) + "  " + StyleNameOfFolder(styles + "/" + found, found));
        }
    }
    return list;
}

std::string WkSelectorResult(const WkStyleList& list, int line, bool saveMode, std::string& selectedName) {
    selectedName.clear();
    if (line < 0 || static_cast<std::size_t>(line) >= list.paths.size()) return std::string();
    std::string path = list.paths[static_cast<std::size_t>(line)];
    // Set before the tests below, so a name comes back even when the path is empty; a free
    // position gives "--".
    selectedName = TrimBlanks(list.lines[static_cast<std::size_t>(line)].substr(2));
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, "--") == 0) {
        if (!saveMode) return std::string();
        return path.substr(0, path.size() - 2) + "/BANK.0" + Hex2(line);
    }
    if (saveMode && UpperAscii(fs::path(path).filename().string()).find("BANK.0") == std::string::npos) return std::string();
    return path;
}

// Splits a path into the folder of the blocks, the block and the style position. If the block
// folder exists, "/w/A.ALL/PSTYLES.002/BANK.01A" gives root "/w", block "A.ALL" and position 26. A
// blank path returns the default WkLocation.
WkLocation LocateWkPath(const std::string& path, const std::string& home) {
    WkLocation where;
    std::string p = TrimBlanks(path);
    if (!p.empty() && p[0] == '~' && (p.size() == 1 || p[1] == '/') && !home.empty()) p = home + p.substr(1);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty()) return where;
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= p.size();) {
        const std::size_t slash = std::min(p.find('/', from), p.size());
        parts.push_back(p.substr(from, slash - from));
        from = slash + 1;
    }
    // An absolute path begins with an empty part, so its first part alone joins to nothing and
    // stands for "/".
    const auto joined = [&parts](std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : "/") + parts[i];
        return out.empty() ? std::string("/") : out;
    };
    std::error_code ec;
    // Runs from the end, so the innermost .ALL folder wins; part 0 is not tried, as root needs a
    // folder above the block.
    for (std::size_t i = parts.size(); i-- > 1;) {
        const std::string& name = parts[i];
        if (name.size() <= 4 || UpperAscii(name.substr(name.size() - 4)) != ".ALL" || !fs::is_directory(joined(i + 1), ec)) continue;
        where.root = joined(i);
        where.block = name;
        if (i + 2 < parts.size() && UpperAscii(parts[i + 1]) == "PSTYLES.002") {
            const std::string& style = parts[i + 2];
            const std::size_t dot = style.rfind('.');
            const std::string ext = dot == std::string::npos ? std::string() : UpperAscii(style.substr(dot + 1));
            // The digits are checked first because std::stoi throws on text it cannot convert.
            if (ext.size() == 3 && ext[0] == '0' && std::isxdigit(static_cast<unsigned char>(ext[1])) &&
                std::isxdigit(static_cast<unsigned char>(ext[2])))
                where.position = std::stoi(ext.substr(1), nullptr, 16);
        }
        return where;
    }
    where.root = fs::is_regular_file(p, ec) ? joined(parts.size() - 1) : p;
    return where;
}

std::string NewWkBlockName(const std::string& name) {
    // The length is passed as one byte; without the cap, 256 characters would wrap to 0.
    std::string shortName = ShortenName(name, static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)), 8);
    if (shortName.size() > 8) shortName.resize(8);
    return shortName + ".ALL";
}

}  // namespace qv
