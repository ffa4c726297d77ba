/*
 * Asks whether to quit, clears away the temporary files and ends the process. QueryUnload puts the
 * question and passes on to QuitProgram, which cleans up before it calls the EndProcess hook. The
 * clean-up works through fixed name lists, so the list functions here decide what is deleted in
 * the Korg work folder. File system errors land in error codes, so a file that cannot be removed
 * does not hold up the exit.
 */
#include "frame/quit.h"

#include "model/style_fingerprint.h"

#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/message_box.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"

namespace qv {
namespace {

constexpr std::int16_t kAnswerYes = 6;
constexpr int kIconQuestion = 32;
constexpr int kIconInformation = 64;
constexpr int kButtonsYesNo = 4;

namespace fs = std::filesystem;

// Removes the regular files directly in the folder, then the folder when it is empty.
int RemoveFolderWithFiles(const fs::path& folder) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link that bears the folder's name is left alone,
    // and so are the files behind it.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return 0;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Each entry has its own error variable because ec ends the loop: a file that cannot be
        // deleted is passed over and the rest still go.
        std::error_code entryError;
        if (it->is_regular_file(entryError) && !it->is_symlink(entryError) && fs::remove(it->path(), entryError))
            ++removed;
    }
    if (fs::remove(folder, ec)) ++removed;   // fails, and leaves it, while a subfolder is inside
    return removed;
}

}  // namespace

std::string QuitQuestionText() {
    const std::string& text = MessageTexts[33];
    const std::string from = "VERDE";
    std::string out;
    std::size_t at = 0;
    // The search resumes behind the word just replaced, in the source text, so the VERDE inside
    // the inserted text is not found again.
    for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
        out.append(text, at, hit - at);
        out.append("VERDE 2000");
        at = hit + from.size();
    }
    out.append(text, at, std::string::npos);
    return out;
}

void QueryUnload(std::int16_t& cancel) {
    // A style with changes that are not saved is named in the question, and No is then the
    // answer a Return gives.
    const bool unsaved = StyleChangedSinceKept() && !MessageTexts[207].empty();
    const std::string question = unsaved ? MessageTexts[207] + "|" + QuitQuestionText() : QuitQuestionText();
    // Any answer other than Yes counts as No; cancel is written only then and otherwise keeps the
    // caller's value.
    if (!MessageTexts[33].empty() &&
        ShowMessage(kIconQuestion, question, unsaved ? 2 : 1, kButtonsYesNo) != kAnswerYes) {
        cancel = kTrue;
        return;
    }
    QuitProgram();
}

void QuitProgram() {
    CleanUpTempFiles();
    CallHook(Hooks().EndProcess, "EndProcess");
}

std::vector<std::string> KorgExchangeFolderNames() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<std::string> names;
    // The first digit counts sixteens: i = 27 gives '1' and 'B', hence STYLE1B.
    for (int i = 0; i < 96; ++i) names.push_back(std::string("STYLE") + char('0' + i / 16) + kHex[i % 16]);
    return names;
}

std::vector<std::string> KorgExchangeFileNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 96; ++i) {
        // Adding 100 and dropping the first character keeps the leading zero: 7 becomes 107, then
        // 07.
        names.push_back("STYLE" + std::to_string(i + 100).substr(1) + ".TMP");
        names.push_back("STYLE" + std::to_string(i + 200) + ".TMP");
    }
    return names;
}

int RemoveKorgExchangeFiles(const std::string& folder) {
    // An empty folder would make each name relative to the current directory and delete matching
    // entries there.
    if (folder.empty()) return 0;
    int removed = 0;
    for (const std::string& name : KorgExchangeFolderNames()) removed += RemoveFolderWithFiles(fs::path(folder) / name);
    for (const std::string& name : KorgExchangeFileNames()) {
        std::error_code ec;
        const fs::path path = fs::path(folder) / name;
        if (fs::is_regular_file(fs::symlink_status(path, ec)) && fs::remove(path, ec)) ++removed;
    }
    return removed;
}

std::vector<std::string> Pa80WorkFileNames() { return {"PaTemp01.sty", "PaTemp02.sty", "PaTemp03.sty"}; }

std::vector<std::string> Pa80StyleFolderNames() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::vector<std::string> names;
    // These names differ from the first 48 of KorgExchangeFolderNames only in case, so a
    // case-sensitive file system needs both lists.
    for (int i = 0; i < 48; ++i) names.push_back(std::string("Style") + char('0' + i / 16) + kHex[i % 16]);
    return names;
}

int RemovePa80TempFiles(const std::string& folder) {
    if (folder.empty()) return 0;
    const auto removeIn = [](const fs::path& at) {
        int removed = 0;
        for (const std::string& name : Pa80StyleFolderNames()) removed += RemoveFolderWithFiles(at / name);
        for (const std::string& name : Pa80WorkFileNames()) {
            std::error_code ec;
            if (fs::is_regular_file(fs::symlink_status(at / name, ec)) && fs::remove(at / name, ec)) ++removed;
        }
        return removed;
    };
    int removed = removeIn(fs::path(folder));
    const fs::path source = fs::path(folder) / "source";
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(source, ec))) {
        removed += removeIn(source);
        // Tested after removeIn has run, so only entries outside the two lists, or ones that could
        // not be removed, keep the folder.
        if (fs::is_empty(source, ec) && !ec && fs::remove(source, ec)) ++removed;
    }
    return removed;
}

void CleanUpTempFiles() {
    RemovePrivateTempFolder();
    if (!Hooks().KorgWorkFolder) return;
    const std::string work = Hooks().KorgWorkFolder();
    RemoveKorgExchangeFiles(work);
    RemovePa80TempFiles(work);
    // Must come last, since the two calls above empty the folder first.
    RemoveOwnKorgWorkFolder(work);
}

void RunDiskTest() { ShowMessage(kIconInformation, kDiskTestMissingText, 1, 0); }

}  // namespace qv
