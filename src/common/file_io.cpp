#include "common/file_io.h"

#include "common/strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "common/app_paths.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "state/program_state.h"
#include "state/korg_state.h"

namespace qv {

std::vector<std::uint8_t> FileBuffer;
std::vector<std::uint8_t> SaveBuffer;
std::int32_t FileSize = 0;

void ResetFileIoState() {
    FileBuffer.clear();
    SaveBuffer.clear();
    FileSize = 0;
}

namespace {

constexpr int kYamahaSff = 33;
constexpr int kKorgPa80 = 13;
// The largest file that fits a 32-bit length with its zero bytes behind it.
constexpr std::int64_t kMaxFileSize = std::numeric_limits<std::int32_t>::max() - kFileGuardBytes;

void ShowFileFailure(const std::string& path, int tailText) {
    ShowMessage(48, MessageTexts[0] + path + MessageTexts[tailText], 0, 0, "MemoryManager", true);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads exactly size bytes; false when the file ends early or a read fails.
bool ReadAll(int fd, std::uint8_t* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* from, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, from + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file a save replaces: a symbolic link is followed, so the link stays a link.
std::string SaveTarget(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Opens a fresh temporary file beside the target; -1 when none can be made.
int OpenTemporaryBeside(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + name + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes the bytes to a temporary file and renames it over the target. A durable write
// reaches the disk before the rename, so that a crash leaves the old file or the new one.
bool ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t size, bool durable) {
    const std::string target = SaveTarget(path);
    struct stat old {};
    const bool hadOld = stat(target.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) return false;
    std::string tempPath;
    const int fd = OpenTemporaryBeside(target, tempPath);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes, size);
    if (ok && hadOld) ok = fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && (!durable || fsync(fd) == 0);
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) unlink(tempPath.c_str());
    return ok;
}

}  // namespace

std::int32_t LoadFileToMemory(const std::string& path) {
    // Non-blocking so that a named pipe cannot hang the open; only regular files are read.
    const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) close(fd);
        ShowFileFailure(path, 168);
        return 0;
    }
    const std::int64_t size = info.st_size;
    if (size < 0 || size > kMaxFileSize) {
        close(fd);
        FileBuffer.assign(kFileGuardBytes, 0);
        ShowFileFailure(path, 168);
        return 0;
    }
    FileBuffer.assign(static_cast<std::size_t>(size) + kFileGuardBytes, 0);
    const bool complete = ReadAll(fd, FileBuffer.data(), static_cast<std::size_t>(size));
    close(fd);
    if (!complete) {
        ShowFileFailure(path, 168);
        return 0;
    }
    return static_cast<std::int32_t>(size);
}

namespace {

std::int32_t SaveBufferTo(const std::string& path, std::int32_t n, bool durable) {
    if (n == 0) return 0;
    const bool ok = n > 0 && static_cast<std::size_t>(n) <= SaveBuffer.size() && !path.empty() &&
                    ReplaceFile(path, SaveBuffer.data(), static_cast<std::size_t>(n), durable);
    if (ok) return n;
    if (TemplateLoad == kFalse) ShowFileFailure(path, 169);
    return 0;
}

}  // namespace

std::int32_t SaveMemoryToFile(const std::string& path, std::int32_t n) { return SaveBufferTo(path, n, true); }

std::int32_t SaveWorkFile(const std::string& path, std::int32_t n) { return SaveBufferTo(path, n, false); }

std::string GetFileFilter(std::string& pattern, const std::string& side) {
    const bool load = side == "Load";
    const int model = load ? SourceModel : DestinationModel;
    const std::string p = UpperAscii(pattern);
    const bool tyros = SffDeviceModel == "TYROS";

    if (p == ".CMP") {
        // A loaded set is read through its composer file: the load dialog's hint says so
        // (SelectFile), the file types stay short enough to be read whole.
        std::string filter = "KN Series Composer File - .CMP|*.CMP";
        if (load) filter += std::string("|KN Series Sequencer File - ") + (DestinationModel < 5 ? ".SEQ|*.SEQ" : ".SQT|*.SQT");
        return filter;
    }
    if (p == ".RMP") return "Quintaverde 2000 Reference Map - .RMP|*.RMP";
    if (p == ".STH") {
        const std::string q = model == 9 ? "G-1000" : model == 10 ? "VA-7/ 76" : "";
        if (load) pattern = ".ST*";
        return "Roland " + q + " Style MSE-Format - .STH|*.STH" + "|Roland " + q + " Style MSD-Format - .STL|*.STL";
    }
    if (p == ".STL" || p == ".*S*") return "Roland Style - .STL|*.STL";
    if (p == ".STY" || p == ".BCS" || p == ".SST" || p == ".PRS") {
        switch (model) {
        case 11: return "Korg Style (i1-i5, ix300) - .STY|*.STY";
        case 12:
            if (KorgI30UserBank != 0)
                return load ? "Korg i30 User Style Bank (the .STY inside its NAME.SET folder) - .STY|*.STY"
                            : "Korg i30 User Style Bank - .STY|*.STY";
            if (KorgI40UserBank != 0) return "Korg i40/i50 User Style Bank - .STY|*.STY";
            return "Korg Style (i30, i40, i50) - .STY|*.STY";
        case 13:
            // A bank is saved as a .SET folder tree or as plain bank files, the form the
            // "saveset" option asks for first.
            if (!load) {
                const std::string set = "Korg Style Set (PA80 / PA60) - .SET|*.SET";
                const std::string bank = "Korg Style (PA80 / PA60) - .STY|*.STY";
                return SaveSet != 0 ? set + "|" + bank : bank + "|" + set;
            }
            return "Korg Style (PA80 / PA60; of a set: SET/STYLE/USER01.STY) - .STY|*.STY"
                   "|Korg PA80/ PA60 User Programs - .PCG|*.PCG";
        case 20:
            return std::string("Wersi Style (Pegasus, Perf., PhonX) - .STY|*.STY") +
                   (load ? "|Dump File (Pegasus, Perf., PhonX) - .DMP|*.DMP" : "");
        case kYamahaSff:
            if (!load && !tyros) return "Yamaha Style (SFF-Format) - .STY|*.STY";
            if (load) pattern = ".sty; *.sst; *.bcs; *.prs";
            return "All Yamaha SFF Styles |*.sty; *.sst; *.bcs; *.prs"
                   "|Yamaha SFF Common Style - .sty|*.sty"
                   "|Yamaha SFF Basic Style - .bcs|*.bcs"
                   "|Yamaha SFF Session Style - .sst|*.sst"
                   "|Yamaha SFF Pro Style - .prs|*.prs";
        default: return {};
        }
    }
    if (p == ".PAT") {
        switch (model) {
        case 23: return "Solton Pattern (MS 3/ 4/ 5) - .PAT|*.PAT";
        case 24: return "Solton Pattern (MS 40/50/60/ 100) - .PAT|*.PAT";
        case 25: return "Ketron Pattern (X1/X4) - .PAT|*.PAT";
        case 26: return "Ketron Pattern (SD1) - .PAT|*.PAT";
        case 27: return "Ketron Pattern (XD9/XD3) - .PAT|*.PAT";
        default: return {};
        }
    }
    if (p == ".ALL") return "GEM WS2 All File - .ALL|*.ALL|GEM WS2 Seq. File - .SEQ|*.SEQ";
    if (p == ".@**") return load ? "GEM WX2 - Select any '.@**' file in folder!|*.@**" : "GEM WX2 File - .@**|*.@**";
    if (p == ".U0*") return "GEM WK2 File - .U0*|*.U0*";
    if (p == ".STE") return "Wersi Style (Peg.2/+,Perf.+,PhonX+) - .STE|*.STE";
    if (p == ".STO") return "Wersi Style (Open Art System) - .STO|*.STO";
    if (p == ".AL2") return "Kawai Style (Z 1000) - .AL2|*.AL2";
    if (p == ".E51") return "Kawai Style (CP Piano) - .E51|*.E51";
    if (p == ".STS") return "Song To Style Project File - .STS|*.STS";
    if (p == ".MID") return std::string("Standard Midifile - .MID|*.MID") + (load ? "|Standard Midifile - .RMI|*.RMI" : "");
    return {};
}

namespace {

// The dialog's answer as the path the save or load takes.
std::string AnswerOfFileDialog(FileDialogRequest& request, bool tyrosSff) {
    const FileDialogAnswer answer = Host().dialogs->ShowFileDialog(request);
    std::string result;
    if (answer.accepted) {
        result = answer.path;
        if (request.save && DestinationModel == kKorgPa80 && Contains(request.filter, "*.SET") &&
            answer.filterIndex == 2) {
            // The other form's filter left chosen: the save takes that form, the name its ending.
            SaveSet = SaveSet != 0 ? kFalse : kTrue;
            const std::string ending = SaveSet != 0 ? ".SET" : ".STY";
            const std::string other = SaveSet != 0 ? ".STY" : ".SET";
            if (result.size() >= 4 && UpperAscii(result.substr(result.size() - 4)) == other)
                result = result.substr(0, result.size() - 4) + ending;
        }
        if (request.save && tyrosSff && result.size() >= 3 && answer.filterIndex < 2) {
            const std::string tail = LowerAscii(result.substr(result.size() - 3));
            if (tail == "sty" || tail == "sst" || tail == "bcs" || tail == "prs")
                result = result.substr(0, result.size() - 3) + SffFileKind;
        }
    }
    return result;
}

// The question before a save replaces a file, in the language loaded, as every maker's save
// asks it: the question, then the file's name.
std::string ReplaceQuestion(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (MessageTexts.size() > 125 && !MessageTexts[125].empty()) return MessageTexts[125] + "|" + name;
    return "The file '" + name + "' exists already.|Replace it?";
}

// Asks before a save replaces a file; true for Yes. The question follows the user's own
// choice of the name: it opens without a beep. No is the default button, so Return keeps
// the file that is there.
bool AskToReplace(const std::string& path) {
    const std::int16_t silent = MessageBoxSilent;
    MessageBoxSilent = kTrue;
    const bool yes = ShowMessage(48, ReplaceQuestion(path), 2, 4) == 6;
    MessageBoxSilent = silent;
    return yes;
}

bool IsInside(const std::string& folder, const std::string& root) {
    if (folder.empty() || root.empty()) return false;
    std::error_code ec;
    const std::filesystem::path f = std::filesystem::weakly_canonical(folder, ec);
    const std::filesystem::path r = std::filesystem::weakly_canonical(root, ec);
    const std::string fs = f.generic_string(), rs = r.generic_string();
    return fs == rs || (fs.size() > rs.size() && fs.compare(0, rs.size(), rs) == 0 && fs[rs.size()] == '/');
}

}  // namespace

namespace {

// A folder of the user's: one that exists and lies outside the program folder.
bool IsUserFolder(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec) && !IsInside(folder, AppPath);
}

}  // namespace

std::string SaveFolderProposal(const std::string& initialFolder) {
    // Callers with nothing remembered pass the program folder: any other is the user's.
    if (!IsInside(initialFolder, AppPath)) return initialFolder;
    // A style loaded as it is (not converted) goes back beside the file it came from.
    const std::size_t cut = LastLoadedFile.rfind('/');
    if (SourceModel == DestinationModel && !StyleConvertedSinceLoad && cut != std::string::npos &&
        IsUserFolder(LastLoadedFile.substr(0, cut)))
        return LastLoadedFile.substr(0, cut);
    // Else, a converted style, the user's own folder for the destination model; never the
    // program folder, nor the folder of the source just loaded.
    const std::string own = UserSaveFolder(DestinationModel);
    return own.empty() ? initialFolder : own;
}

std::string LoadFolderProposal(const std::string& initialFolder) {
    if (!IsInside(initialFolder, AppPath)) return initialFolder;
    // Nothing remembered: the user's own files, not the program's data folder.
    const std::string own = UserFilesFolder();
    if (IsUserFolder(own)) return own;
    const char* home = std::getenv("HOME");
    return home != nullptr && IsUserFolder(home) ? std::string(home) : initialFolder;
}

std::string SelectFile(std::string& initialPath, std::string& pattern, std::string& title, bool longNames) {
    static const char* const kAllFiles = "All Files *.*|*.*";
    if (title.empty()) title = "File Select";
    FileDialogRequest request;
    request.title = title;

    const std::size_t slash = initialPath.rfind('/');
    request.fileName = slash == std::string::npos ? initialPath : initialPath.substr(slash + 1);
    if (request.fileName.size() > 128) request.fileName.resize(128);
    request.initialFolder = slash == std::string::npos ? initialPath : initialPath.substr(0, slash);

    if (pattern.empty() || !Contains(pattern, ".")) pattern = "*.*";
    else request.defaultExtension = pattern.substr(1);

    request.flags = longNames ? OFN_LONGNAMES : OFN_NOLONGNAMES;
    request.filterIndex = 0;

    const std::string lowerTitle = LowerAscii(title);
    request.save = Contains(lowerTitle, "speicher") || Contains(lowerTitle, "salva") ||
                   Contains(lowerTitle, "sauv") || Contains(lowerTitle, "save") || Contains(lowerTitle, "export");
    const bool tyrosSff = DestinationModel == kYamahaSff && SffDeviceModel == "TYROS";

    if (request.save) {
        request.filter = pattern != "*.*" ? GetFileFilter(pattern, "Save") : kAllFiles;
        if (DestinationModel == kYamahaSff) {
            if (!tyrosSff) request.filterIndex = 1;
            else if (SffFileKind == "sty") request.filterIndex = 2;
            else if (SffFileKind == "bcs") request.filterIndex = 3;
            else if (SffFileKind == "sst") request.filterIndex = 4;
            else if (SffFileKind == "prs") request.filterIndex = 5;
        }
        const bool pa80Bank = DestinationModel == kKorgPa80 && UpperAscii(pattern) == ".STY";
        if (pa80Bank) {
            // The form the "saveset" option asks for comes first; the name carries its ending
            // and follows the filter the user picks.
            request.defaultExtension = SaveSet != 0 ? "SET" : "STY";
            request.nameFollowsFilter = true;
        }
        request.flags |= OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
        if (Contains(request.filter, "U0*")) {
            request.flags |= OFN_NOVALIDATE;
            request.flags &= ~OFN_OVERWRITEPROMPT;
        }
        if (Contains(request.filter, "KN Series") || (DestinationModel == kKorgPa80 && !Contains(pattern, "RMP")))
            request.flags &= ~OFN_OVERWRITEPROMPT;
    } else {
        if (pattern.empty() || pattern.front() != '.') pattern = "*.*";
        if (pattern != "*.*") {
            request.filter = GetFileFilter(pattern, "Load");
            // Of a KN set the composer file is chosen; the other files are read with it.
            if (UpperAscii(pattern) == ".CMP") request.hint = ProgramTexts[247];
            if (!(pattern == ".mid" && CurrentPage == 10)) request.fileName = "*" + pattern;
        } else {
            request.filter = kAllFiles;
        }
        request.flags |= OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        request.initialFolder = LoadFolderProposal(request.initialFolder);
    }

    // A save that would replace a file asks in the program's own box, whatever dialog chose
    // the name; the dialog itself does not ask as well. No goes back to the dialog.
    const bool askBeforeReplacing = request.save && (request.flags & OFN_OVERWRITEPROMPT) != 0;
    if (request.save) {
        request.initialFolder = SaveFolderProposal(request.initialFolder);
        request.makeInitialFolder = request.initialFolder == UserSaveFolder(DestinationModel);
    }
    std::error_code ec;
    for (;;) {
        std::string result = AnswerOfFileDialog(request, tyrosSff);
        if (result.empty() || !askBeforeReplacing || !std::filesystem::is_regular_file(result, ec) ||
            AskToReplace(result)) {
            Host().feedback->RepaintBackground();
            return result;
        }
        const std::size_t cut = result.rfind('/');
        request.initialFolder = cut == std::string::npos ? request.initialFolder : result.substr(0, cut);
        request.fileName = cut == std::string::npos ? result : result.substr(cut + 1);
    }
}


std::int32_t GetDiskFree(const std::string& root) {
    const std::int64_t free = Host().files->FreeBytes(root);
    if (free < 0) return -1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(free, std::numeric_limits<std::int32_t>::max()));
}

bool RecycleFiles(const std::vector<std::string>& paths) { return Host().files->MoveToTrash(paths); }

}  // namespace qv
