// The PA80/PA60 set reading of the Korg destination loader: bank copies for the unpacker
// and the style names of the slot list.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "convert/format_detection.h"
#include "makers/korg/pa80_exchange.h"
#include "state/korg_state.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kLargestBankFile = 256u << 20;

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The file of folder named like name without regard to case; "" when there is none.
std::string FindNoCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec)) return (folder / name).string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (Upper(it->path().filename().string()) == Upper(name) && it->is_regular_file(ec))
            return it->path().string();
    return {};
}

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& out) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0 || size > kLargestBankFile) return false;
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof() ? out.size() == size : false;
}

}  // namespace

void RemovePa80WorkFiles(const std::string& workFolder) {
    std::error_code ec;
    for (fs::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Upper(it->path().filename().string());
        const bool bankCopy = name == "PATEMP01.STY" || name == "PATEMP02.STY" || name == "PATEMP03.STY";
        bool styleFolder = false;
        for (int slot = 0; slot < 48 && !styleFolder; ++slot) styleFolder = name == Upper(Pa80SlotFolderName(slot));
        std::error_code removeError;
        if (bankCopy && it->is_regular_file(removeError)) fs::remove(it->path(), removeError);
        if (styleFolder && it->is_directory(removeError)) fs::remove_all(it->path(), removeError);
    }
}

Pa80SetReading ReadPa80Set(const std::string& chosenPath, const std::string& workFolder, bool templateLoad) {
    Pa80SetReading reading;
    RemovePa80WorkFiles(workFolder);
    for (int slot = 0; slot < 48; ++slot) BankStyleNames[static_cast<std::size_t>(slot)] = "No Data          ";

    fs::path path(chosenPath);
    const std::string upperPath = Upper(chosenPath);
    if (upperPath.find(".SET") != std::string::npos || templateLoad) {
        reading.saveSet = !templateLoad;
        const std::string name = Upper(path.filename().string());
        if (name.size() >= 6 && (name.ends_with("01.STY") || name.ends_with("02.STY") || name.ends_with("03.STY"))) {
            const std::string stem = path.filename().string().substr(0, name.size() - 6);
            const std::string first = FindNoCase(path.parent_path(), stem + "01.STY");
            if (!first.empty()) path = first;
        }
    }

    for (int b = 0; b < 3; ++b) {
        std::vector<std::uint8_t> image;
        if (!ReadWhole(path.string(), image)) break;
        if (b == 0) reading.firstFile = path.string();
        const std::uint8_t model = DetectFileFormat(image);
        if (model != 13) {
            reading.detectedModel = model;
            if (b == 0) reading.firstFile.clear();
            return reading;
        }
        if (b == 0) reading.ok = true;
        reading.banks = b + 1;
        const std::string copy = workFolder + "/PaTemp0" + std::to_string(b + 1) + ".sty";
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            reading.copyFailed = true;
        } else {
            const auto names = ReadPa80EntryNames(image);
            for (int s = 0; s < 16; ++s)
                if (!names[static_cast<std::size_t>(s)].empty())
                    BankStyleNames[static_cast<std::size_t>(16 * b + s)] = names[static_cast<std::size_t>(s)];
        }
        // The next bank file of a set: 01 -> 02 -> 03.
        const std::string name = Upper(path.filename().string());
        const std::string want = b == 0 ? "01.STY" : b == 1 ? "02.STY" : "";
        if (want.empty() || !name.ends_with(want)) break;
        const std::string stem = path.filename().string().substr(0, name.size() - 6);
        const std::string next = FindNoCase(path.parent_path(), stem + (b == 0 ? "02.STY" : "03.STY"));
        if (next.empty()) break;
        reading.singleFile = false;
        path = next;
    }
    for (int slot = 0; slot < 48; ++slot)
        BankStyleNames[static_cast<std::size_t>(slot)] = CleanPa80SlotName(BankStyleNames[static_cast<std::size_t>(slot)]);
    return reading;
}

}  // namespace qv
