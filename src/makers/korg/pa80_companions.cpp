// The files of a PA80/PA60 set folder that the program keeps without reading them: the
// performance files PERFORM/BANK*.PRF and the global files GLOBAL/BANK*.GBL, each kind held
// as one directory image, and the user program files written back into PROGRAM.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/status_line.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_bank.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDirectoryBytes = 256;
constexpr std::size_t kDirectoryEntries = 16;
constexpr std::uint32_t kUnusedEntry = 65535;

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::uint32_t GetLong(std::span<const std::uint8_t> image, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 4; k-- > 0;) v = (v << 8) | (at + k < image.size() ? image[at + k] : 0u);
    return v;
}

void PutLong(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k) image[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// The entry of folder named like name without regard to case; "" when there is none.
std::string EntryNoCase(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (Upper(it->path().filename().string()) == Upper(name)) return it->path().string();
    return {};
}

bool ReadAll(const fs::path& path, std::size_t limit, std::vector<std::uint8_t>& out) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size > limit) return false;
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in && out.size() == size;
}

bool WriteAll(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

KorgCompanionFile& ImageOf(KorgCompanion kind) { return KorgCompanions[static_cast<std::size_t>(kind)]; }

// Where the directory image of a kind may reach: the room the keyboard's own files take.
std::size_t CapacityOf(KorgCompanion kind) { return kind == KorgCompanion::Arr ? 92160 : 8192; }

}  // namespace

bool LoadPa80DirectoryFiles(KorgCompanion kind, const std::string& setFolder) {
    KorgCompanionFile& c = ImageOf(kind);
    const bool performance = kind == KorgCompanion::Arr;
    if (!performance && CurrentStyleSlot != 0) return c.loaded = false;
    const std::string folder = EntryNoCase(setFolder, performance ? "PERFORM" : "GLOBAL");
    const std::string extension = performance ? ".PRF" : ".GBL";
    std::vector<fs::path> files;
    std::error_code ec;
    if (!folder.empty())
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = Upper(it->path().filename().string());
            std::error_code typeError;
            if (name.size() > 4 + extension.size() && name.starts_with("BANK") && name.ends_with(extension) &&
                it->is_regular_file(typeError))
                files.push_back(it->path());
        }
    if (files.empty()) return c.loaded = false;
    // The order of a directory listing is the file system's; by name it is the same every time.
    std::sort(files.begin(), files.end());
    if (files.size() > kDirectoryEntries) files.resize(kDirectoryEntries);

    c.image.assign(kDirectoryBytes, 0);
    for (std::size_t i = 0; i < kDirectoryEntries; ++i) PutLong(c.image, 16 * i, kUnusedEntry);
    std::size_t entry = 0;
    for (const fs::path& file : files) {
        std::vector<std::uint8_t> bytes;
        // A file that cannot be read, or that would take the image beyond the room of the
        // keyboard's files, is not kept: its entry goes to the next file.
        if (!ReadAll(file, CapacityOf(kind) - std::min(CapacityOf(kind), c.image.size()), bytes)) continue;
        // Performance files without a byte get no entry (the first file excepted).
        if (performance && bytes.empty() && entry > 0) continue;
        const std::size_t at = 16 * entry;
        PutLong(c.image, at, static_cast<std::uint32_t>(c.image.size()));
        PutLong(c.image, at + 4, static_cast<std::uint32_t>(bytes.size()));
        const std::string name = file.filename().string() + std::string(8, '\0');
        std::copy_n(name.begin(), 8, c.image.begin() + static_cast<std::ptrdiff_t>(at + 8));
        c.image.insert(c.image.end(), bytes.begin(), bytes.end());
        if (++entry == kDirectoryEntries) break;
    }
    return c.loaded = entry > 0;
}

bool SavePa80DirectoryFiles(KorgCompanion kind, const std::string& setFolder) {
    const KorgCompanionFile& c = ImageOf(kind);
    const bool performance = kind == KorgCompanion::Arr;
    const std::string folder = setFolder + (performance ? "/PERFORM/" : "/GLOBAL/");
    bool written = false;
    for (std::size_t i = 0; i < kDirectoryEntries && 16 * i + 16 <= c.image.size(); ++i) {
        const std::uint32_t position = GetLong(c.image, 16 * i);
        const std::uint32_t length = GetLong(c.image, 16 * i + 4);
        if (position == kUnusedEntry || position == 0) continue;
        if (std::size_t{position} + length > c.image.size()) continue;
        std::string name(c.image.begin() + static_cast<std::ptrdiff_t>(16 * i + 8), c.image.begin() + static_cast<std::ptrdiff_t>(16 * i + 16));
        name = name.substr(0, std::min(name.find('.'), name.find('\0')));
        if (name.empty() || name.find('/') != std::string::npos || name == "..") continue;
        ShowStatus(161);
        if (!WriteAll(folder + name + (performance ? ".PRF" : ".GBL"),
                      std::span<const std::uint8_t>(c.image).subspan(position, length)))
            return written;
        written = true;
    }
    return written;
}

bool SavePa80Programs(const std::string& setFolder) {
    static constexpr const char* kNames[3] = {"USER01.PCG", "USER02.PCG", "USERDK.PCG"};
    const std::span<const std::uint8_t> image(KorgProgramImage);
    bool written = false;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t position = GetLong(image, 4 * i);
        const std::uint32_t length = GetLong(image, 12 + 4 * i);
        if (position == kPa80NoUserFile || position < 24 || std::size_t{position} + length > image.size()) continue;
        ShowStatus(161);
        if (!WriteAll(setFolder + "/PROGRAM/" + kNames[i], image.subspan(position, length))) return written;
        written = true;
    }
    return written;
}

}  // namespace qv
