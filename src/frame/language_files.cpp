/*
 * Turns a language file into a table of numbered texts. A load resolves the path without regard to
 * case, reads the file into FileBuffer, splits it into records and stores each text under its
 * number. A file that cannot be read is logged and runs the installed quit command; a damaged
 * record ends the reading with an error box but keeps the texts before it. The path helpers read
 * LanguageName and HelpFolder, so both must be set before a path is built.
 */
#include "frame/language_files.h"

#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "frame/frame_state.h"
#include "frame/settings_store.h"

namespace qv {

std::function<void()> LanguageFileQuitCommand;

namespace {

// A byte of the image; positions at or past the end read as 0.
std::uint8_t ByteAt(std::span<const std::uint8_t> image, std::size_t p) {
    return p < image.size() ? image[p] : 0;
}

// May look past the end of the image, because ByteAt answers 0 there; callers need no bounds check
// of their own.
bool MarkerAt(std::span<const std::uint8_t> image, std::size_t p) {
    return ByteAt(image, p) == '*' && ByteAt(image, p + 1) == '*' && ByteAt(image, p + 2) == '*';
}

// Folds only A to Z. Any other byte, such as an accented letter, has to match exactly.
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The sub-folder `name` of `parent`, found without regard to case (an exact match wins,
// else the first in byte order); "" when there is none.
std::string FindFolderNoCase(const std::string& parent, const std::string& name) {
    std::error_code ec;
    // An empty parent stands for the working directory; without the prefix the result stays a
    // relative path.
    const std::string prefix = parent.empty() ? std::string() : parent + "/";
    if (std::filesystem::is_directory(prefix + name, ec)) return prefix + name;
    std::string best;
    std::filesystem::directory_iterator it(parent.empty() ? std::string(".") : parent, ec);
    // Stops at the first directory error, which increment reports through ec, and after 100000
    // entries at the latest. The type query has its own error code so that one unreadable entry
    // does not end the search.
    for (int guard = 0; !ec && it != std::filesystem::directory_iterator() && guard < 100000; ++guard) {
        const std::string candidate = it->path().filename().string();
        std::error_code typeError;
        // Taking the smallest name makes the result independent of the order in which the system
        // lists the folder.
        if (SameNoCase(candidate, name) && it->is_directory(typeError) && (best.empty() || candidate < best))
            best = candidate;
        it.increment(ec);
    }
    return best.empty() ? std::string() : prefix + best;
}

enum class TextTable { Program, Message };

void LoadTextTable(const std::string& path, TextTable which) {
    std::array<std::string, 256>& table = which == TextTable::Program ? ProgramTexts : MessageTexts;
    // Cleared before the file is looked for, so a failed load or a record absent from the new file
    // leaves a blank and not a text of the previous language.
    table.fill(std::string());
    const std::string found = FindLanguageFile(path);
    const std::int32_t length = found.empty() ? 0 : LoadFileToMemory(found);
    // A missing file counts as length 0, so it takes the same path as an empty or unreadable one.
    if (length <= 0 || static_cast<std::size_t>(length) > FileBuffer.size()) {
        LogError(which == TextTable::Program ? "LoadProgText, Prog-Text konnte nicht geladen werden!"
                                              : "Load MessageText, MessageBox-Text konnte nicht geladen werden!");
        // The command may return, or none may be installed, so the function leaves here itself
        // with the table blank.
        RunLanguageFileQuitCommand();
        return;
    }
    // The message table reports its path at once; the program table does so when it reaches record
    // 38.
    if (which == TextTable::Message) {
        TextFilePath = path;
        ShowStatus(131);
    }
    const RecordFileContents contents =
        ParseRecordFile(std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(length)));
    for (const auto& [number, text] : contents.records) {
        // The parser lets through only numbers from 0 to 255, which fit the 256 entries. Of two
        // records with the same number the later one stays.
        table[static_cast<std::size_t>(number)] = text;
        if (which != TextTable::Program) continue;
        if (number == 38) {
            TextFilePath = path;
            ShowStatus(131);
        }
        if (number == 23) {
            if (ModelNames.size() < static_cast<std::size_t>(ModelCount) + 1) ModelNames.resize(ModelCount + 1);
            ModelNames[ModelCount] = text;
        }
    }
    // Comes after the loop, so the records read before the damaged one are already in the table.
    if (contents.failed) ShowPlainErrorBox(contents.errorDescription);
}

}  // namespace

std::size_t NextRecordBody(std::span<const std::uint8_t> image, std::size_t p) {
    const std::size_t L = image.size();
    while (p <= L) {
        if (!MarkerAt(image, p)) {
            ++p;
            continue;
        }
        while (ByteAt(image, p + 3) == 13 || ByteAt(image, p + 3) == 10) ++p;
        if (p > L) break;
        if (ByteAt(image, p + 3) != '/') {
            ++p;
            continue;
        }
        return p + 4;
    }
    return kNoRecord;
}

RecordFileContents ParseRecordFile(std::span<const std::uint8_t> image) {
    RecordFileContents out;
    const std::size_t L = image.size();
    std::size_t p = 0;
    while ((p = NextRecordBody(image, p)) != kNoRecord) {
        std::string field;
        while (p <= L && ByteAt(image, p) != '/') {
            // Only the first 64 characters are kept, but p runs on to the next "/", so a damaged
            // field costs little memory.
            if (field.size() < 64) field += static_cast<char>(ByteAt(image, p));
            ++p;
        }
        if (p > L) break;   // no closing "/" of the number field
        ++p;
        const double number = RoundHalfEven(ValText(field));
        // Written as a negated range test so that a value that is not a number is refused too.
        if (!(number >= 0.0 && number <= 255.0)) {
            out.failed = true;
            out.errorDescription = "Subscript out of range";
            break;
        }
        std::size_t e = 0;
        bool closed = false;
        bool tooLong = false;
        for (; p + e < L; ++e) {
            // The marker is tested before the length, so a text of exactly 32767 bytes with its
            // marker behind it still passes.
            if (MarkerAt(image, p + e)) {
                closed = true;
                break;
            }
            if (e >= kMaxRecordTextLength) {
                tooLong = true;
                break;
            }
        }
        if (tooLong) {
            out.failed = true;
            out.errorDescription = "Overflow";
            break;
        }
        if (!closed) break;   // the last record has no closing marker: dropped
        out.records.emplace_back(static_cast<int>(number),
                                 std::string(reinterpret_cast<const char*>(image.data() + p), e));
        // Steps past the first star of the closing marker, so the two stars left cannot open the
        // next record. A record that relies on the previous closing marker as its own head is
        // therefore not found.
        p += e + 1;
    }
    return out;
}

// "English" gives "/help_Eng". The case need not match the folder on disk, since FindLanguageFile
// looks again without regard to case.
std::string HelpFolderFor(const std::string& languageName) {
    return AppPath + "/help_" + languageName.substr(0, 3);
}

// With LanguageName "English" the stem "alert" gives "alert.Eri" in HelpFolder.
std::string LanguageFilePath(const std::string& stem) {
    const std::string letter = LanguageName.empty() ? std::string() : LanguageName.substr(0, 1);
    return HelpFolder + "/" + stem + "." + letter + "ri";
}

std::string FindLanguageFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
    const std::string folder = GetFolder(path);
    const std::string fileName = GetFileName(path);
    if (folder.empty() || fileName.empty()) return {};
    const std::string parent = GetFolder(folder);
    const std::string folderName = GetFileName(folder);
    const std::string foundFolder = folderName.empty() ? std::string() : FindFolderNoCase(parent, folderName);
    if (foundFolder.empty()) return {};
    return FindFileNoCase(foundFolder, fileName);
}

void LoadProgramTexts(const std::string& path) { LoadTextTable(path, TextTable::Program); }

void LoadMessageTexts(const std::string& path) { LoadTextTable(path, TextTable::Message); }

void RunLanguageFileQuitCommand() {
    // Calling an empty std::function throws, hence the test.
    if (LanguageFileQuitCommand) LanguageFileQuitCommand();
}

void ShowPlainErrorBox(const std::string& description) {
    MessageBoxView view;
    view.title = AppSettingsName;
    view.text = description;
    view.picture = 0;
    view.width = 4500;
    view.height = 1800;
    view.textArea = TwipsRect{240, 240, 4020, 600};
    // The button is centred: 1650 plus half of 1200 is 2250, half the box width of 4500. Change
    // these values together.
    view.buttons.push_back(MessageButtonView{"OK", TwipsRect{1650, 1000, 1200, 375}, true});
    view.defaultButton = 0;
    Host().dialogs->ShowMessageBox(view);
}

void ResetLanguageFilesState() { LanguageFileQuitCommand = nullptr; }

}  // namespace qv
