// The bank files' entry tables and the exchange with the console unpacker.
#include "makers/korg/pa80_exchange.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "makers/korg/korg.h"
#include "state/program_state.h"

namespace qv {

Pa80ProcessRunner Pa80RunProcess;
std::string Pa80UnpackerPath;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFirstKindAt = 54;
constexpr std::size_t kEntryStride = 24;
constexpr std::size_t kTableLimit = 800;
constexpr std::size_t kNameLength = 18;

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A new folder only this exchange uses (mode 0700); "" when none can be made.
std::string MakeExchangeFolder(const std::string& workFolder) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = workFolder + "/exchange-" + std::to_string(random() % 100000000u);
        std::error_code ec;
        if (fs::create_directory(path, ec) && !ec) {
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
            return path;
        }
    }
    return {};
}

// The entry of folder spelt like name without regard to case; "" when there is none.
std::string FindEntryNoCase(const std::string& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder + "/" + name, ec))) return name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameNoCase(it->path().filename().string(), name)) return it->path().filename().string();
    return {};
}

// Whether the file starts as a program this system starts does: an ELF image or a script
// with its interpreter line. Anything else (a copy of another system's program, a text)
// fails to start.
bool LooksRunnable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    return (got == 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') ||
           (got >= 2 && head[0] == '#' && head[1] == '!');
}

std::string UnpackerPath() {
    if (!Pa80UnpackerPath.empty()) return Pa80UnpackerPath;
    const std::string folder = ExecutableFolder();
    return folder.empty() ? std::string() : folder + "/Vintrel";
}

}  // namespace

std::array<std::string, 16> ReadPa80EntryNames(std::span<const std::uint8_t> image) {
    std::array<std::string, 16> names;
    for (std::size_t q = kFirstKindAt; q < kTableLimit && q + 2 < image.size(); q += kEntryStride) {
        const std::uint8_t kind = image[q];
        if (kind != 2 && kind != 7) break;
        const std::uint8_t number = image[q + 2];
        if (kind != 2 || number > 15) continue;
        names[number] = std::string(reinterpret_cast<const char*>(image.data() + q - kNameLength), kNameLength);
    }
    return names;
}

std::string CleanPa80SlotName(const std::string& raw) {
    std::string name = raw;
    std::replace(name.begin(), name.end(), '\0', ' ');
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "No Data";
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    return name == "New Style" ? "No Data" : name;
}

std::string Pa80SlotFolderName(int slot) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int bank = std::clamp(slot, 0, 47) / 16;
    return std::string("Style") + static_cast<char>('0' + bank) + kHex[slot & 15];
}

Pa80ExchangeResult RunPa80Unpacker(const std::string& workFolder, int bank, int selector, int job) {
    Pa80ExchangeResult answer;
    if (bank < 0 || bank > 2) return answer;
    // A program that is not there, or not one that may be run, is told apart from a time-out
    // before anything in the work folder is touched.
    const std::string program = UnpackerPath();
    {
        std::error_code ec;
        const bool present = !program.empty() && fs::is_regular_file(program, ec);
        const char* fault = !present                                   ? "was not found"
                            : ::access(program.c_str(), X_OK) != 0    ? "is there but not executable for this user"
                            : !LooksRunnable(program)                 ? "is there but is no program this system runs"
                                                                      : nullptr;
        if (fault != nullptr) {
            answer.result = 3;
            answer.program = program.empty() ? std::string("Vintrel") : program;
            answer.programMissing = !present;
            LogError("PA80 unpacker " + answer.program + " " + fault);
            return answer;
        }
    }
    const std::string setName = "PaTemp0" + std::to_string(bank + 1) + ".sty";
    const std::string exchange = MakeExchangeFolder(workFolder);
    if (exchange.empty()) return answer;
    std::error_code ec;

    // The bank copy is copied in; the style folders the job works on move in.
    const std::string workSet = FindEntryNoCase(workFolder, setName);
    if (!workSet.empty()) fs::copy_file(workFolder + "/" + workSet, exchange + "/" + setName, ec);
    std::vector<std::string> moved;
    for (int s = 0; s < 16; ++s) {
        const bool wanted = selector == 99 || (selector & 0x0F) == s;
        if (!wanted || (selector != 99 && selector > 15 && (selector < 48 || selector > 63))) continue;
        const std::string folder = FindEntryNoCase(workFolder, Pa80SlotFolderName(16 * bank + s));
        if (folder.empty()) continue;
        fs::rename(workFolder + "/" + folder, exchange + "/" + folder, ec);
        if (!ec) moved.push_back(folder);
    }

    std::optional<int> exitCode;
    if (Pa80RunProcess)
        exitCode = Pa80RunProcess({program, setName, std::to_string(bank), std::to_string(selector), std::to_string(job)},
                                  exchange, kPa80UnpackerTimeoutMs);

    // The result: the unpacker's file in the exchange folder and its exit code together.
    std::string okay;
    std::string error;
    for (fs::directory_iterator it(exchange, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string lower = Lower(name);
        if (lower == "okay.txt") okay = name;
        else if (lower.size() >= 7 && lower.rfind("err", 0) == 0 && lower.substr(lower.size() - 4) == ".txt" &&
                 (error.empty() || name < error))
            error = name;
    }
    if (!exitCode) {
        answer.result = 2;
    } else if (*exitCode == 1 && !okay.empty()) {
        answer.result = 0;
    } else {
        answer.result = 1;
        answer.resultFile = !error.empty() ? error : "Exit" + std::to_string(*exitCode);
    }

    // Back to the work folder: the style folders always, the set only after success.
    bool allBack = true;
    for (const std::string& folder : moved) {
        fs::rename(exchange + "/" + folder, workFolder + "/" + folder, ec);
        allBack = allBack && !ec;
    }
    if (answer.result == 0) {
        fs::rename(exchange + "/" + setName, workFolder + "/" + (workSet.empty() ? setName : workSet), ec);
        if (ec) answer = {1, "Err " + setName, {}, false};
    }
    // A folder that could not move back stays in the exchange folder rather than be lost.
    if (allBack) fs::remove_all(exchange, ec);
    return answer;
}

std::string Pa80ExchangeFailureText(const Pa80ExchangeResult& r, bool writing) {
    if (r.result == 2) return writing ? "Time Out !! Could not write PA-80 Style" : "Time Out !! Could not unpack PA-80 Style File";
    if (r.result != 3) {
        return std::string(writing ? "Error while writing PA-80 Style (" : "Error while unpacking PA-80 Style File (") +
               r.resultFile.substr(0, std::min<std::size_t>(r.resultFile.size(), 4)) + ")";
    }
    return MessageTexts[writing ? 216 : 215] + "|" + FillInKorgText(MessageTexts[r.programMissing ? 213 : 214], {r.program});
}

}  // namespace qv
