// Saving the KN file set of the style in memory: the name with its set number, the files the
// set gets, and their writers. The new set is written whole into a hidden folder inside the
// chosen folder first; only then the old set goes to the trash and the new files take their
// places, so a save that fails half way leaves the old set as it was.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "makers/common/save_flow.h"
#include "makers/technics/technics.h"
#include "state/converter_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The set save in progress: where its files are written first, and the files of the old set
// they replace.
struct SetSave {
    bool active = false;
    std::string folder;      // the chosen folder
    std::string staging;     // the hidden folder inside it
    std::vector<std::string> written;    // file names written into the staging folder
    std::vector<std::string> replaced;   // paths of the old set's files
    std::string rememberedSet;           // folder + "/" + stem of the set the user agreed to replace
    std::string answered;                // the name the user chose in the dialog, without extension, in capitals
};
SetSave Save;

const std::array<std::string, 9> kSetExtensions = {".LSW", ".CMP", ".TM", ".SQF", ".MSP", ".PAD", ".PMT", ".SQT", ".SEQ"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSetExtension(const std::string& extension) {
    const std::string upper = UpperAscii(extension);
    return std::find(kSetExtensions.begin(), kSetExtensions.end(), upper) != kSetExtensions.end();
}

std::string TwoDigits(int n) { return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10); }

// The names of the regular files of a folder, sorted; the hidden staging folder is no file.
std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool AnyFileBeginsWith(const std::vector<std::string>& names, const std::string& prefix) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

std::string StemOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string ExtensionOf(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : fileName.substr(dot);
}

// The files of the folder that belong to the set of that stem: the same stem, without regard
// to case, and an extension of a set.
std::vector<std::string> SetFiles(const std::string& folder, const std::string& stem) {
    std::vector<std::string> paths;
    if (stem.empty()) return paths;
    for (const std::string& name : FilesOf(folder))
        if (UpperAscii(StemOf(name)) == UpperAscii(stem) && IsSetExtension(ExtensionOf(name)))
            paths.push_back((folder.empty() ? std::string(".") : folder) + "/" + name);
    return paths;
}

// A name of a set as the save settles it before the set number is chosen: a name that begins
// with one digit gets a "0" in front; a name without a number of 01 to 20 (or one that begins
// like a rhythm name, "8BEAT") keeps six characters behind "00".
struct KnSetName {
    std::string stem;
    int number = 0;   // the set number the name carries; 0 for none
};

KnSetName SettleKnSetName(std::string stem, const std::string& extension) {
    if (!stem.empty() && IsDigit(stem[0]) && (stem.size() < 2 || !IsDigit(stem[1]))) {
        std::string seven = stem.substr(0, 7);
        seven.resize(7, '_');
        stem = "0" + seven;
    }
    int v = stem.size() >= 2 && IsDigit(stem[0]) && IsDigit(stem[1]) ? (stem[0] - '0') * 10 + (stem[1] - '0') : 0;
    const std::string upper = UpperAscii(stem);
    for (const char* lead : {"8BT", "16BT", "8BEA", "16B"})
        if (upper.rfind(lead, 0) == 0) v = 0;
    if (v > 20) v = 0;
    if (v == 0) {
        std::string six = ShortenName(stem + extension, 8, 6).substr(0, 6);
        const std::size_t dot = six.find('.');
        if (dot != std::string::npos) six.erase(dot);
        six.resize(6, '_');
        stem = "00" + six;
    }
    return {stem, v};
}

// The lowest set number from 1 to 20 that no file of the folder begins with; 21 when all are taken.
int LowestFreeKnSetNumber(const std::vector<std::string>& files) {
    int n = 1;
    while (n <= 20 && AnyFileBeginsWith(files, TwoDigits(n))) ++n;
    return n;
}

// The name part of a chosen file as the set takes it: cut to eight characters, filled with "_".
std::string EightCharacterStem(std::string stem) {
    if (stem.size() > 8) stem = ShortenName(stem, static_cast<std::uint8_t>(std::min<std::size_t>(stem.size(), 255)), 8).substr(0, 8);
    stem.resize(8, '_');
    return stem;
}

// The extensions of the files the set of the style in memory gets, in writing order.
std::vector<std::string> KnSetFileExtensions() {
    const std::uint8_t d = DestinationModel;
    std::vector<std::string> extensions = {".CMP", ".LSW"};
    if (d == kKn5000) extensions.push_back(".PMT");
    extensions.push_back(".TM");
    if (d >= kKn3000 && !ConvertedFromOtherMaker && (KnStyleProgramsLoaded != 0 || NeededOnly == 0)) extensions.push_back(".MSP");
    const bool skipSequencer = d >= kKn3000 && NeededOnly != 0 && (SequenceDataLength <= 1024 || ConvertedFromOtherMaker);
    if (!skipSequencer) {
        if (d == kKn5000) {
            extensions.push_back(".SQT");
        } else {
            extensions.push_back(".SQF");
            extensions.push_back(".SEQ");
        }
    }
    return extensions;
}

// "01ROAD__.CMP, .LSW, .TM, .SQF, .SEQ": the files of the set of that composer path.
std::string KnSetFileList(const std::string& composerPath) {
    std::string list = UpperAscii(GetFileName(composerPath, true));
    bool first = true;
    for (const std::string& extension : KnSetFileExtensions()) {
        list += (first ? "" : ", ") + extension;
        first = false;
    }
    return list;
}

// A set whose name the save's rules made other than the one chosen in the dialog: the user
// is told the files that will be written and may stop; true when the set may be written.
bool MayWriteKnSetAs(const std::string& composerPath) {
    if (!Save.active || Save.answered.empty() || UpperAscii(GetFileName(composerPath, true)) == Save.answered) return true;
    const std::string folder = GetFolder(composerPath);
    return ShowMessage(64, MessageWith(48, {KnSetFileList(composerPath), folder.empty() ? std::string("/") : folder}), 1, 1) == 1;
}

void DropStaging() {
    if (!Save.staging.empty()) {
        std::error_code ec;
        fs::remove_all(Save.staging, ec);
    }
    Save = SetSave{};
}

bool OpenStaging(const std::string& folder) {
    static std::atomic<int> counter{0};
    const std::string base = folder.empty() ? std::string(".") : folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = base + "/.qv-kn-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        std::error_code ec;
        if (fs::create_directory(path, ec) && !ec) {
            Save.active = true;
            Save.folder = folder;
            Save.staging = path;
            return true;
        }
        if (!fs::exists(base, ec)) break;
    }
    LogError("SaveTechnicsFiles: no folder for the new set could be made in " + base);
    return false;
}

// The old set's files to the trash, then the new files into their places.
bool CommitStaging() {
    std::vector<std::string> old = Save.replaced;
    for (const std::string& name : Save.written)
        for (const std::string& path : SetFiles(Save.folder, StemOf(name)))
            if (std::find(old.begin(), old.end(), path) == old.end()) old.push_back(path);
    for (const std::string& path : old) {
        std::error_code ec;
        const fs::perms perms = fs::status(path, ec).permissions();
        if (!ec && (perms & fs::perms::owner_write) == fs::perms::none)
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    if (!old.empty() && !RecycleFiles(old)) {
        ShowMessage(16, MessageTexts[34], 0, MessageArg(), "Remove Files");
        return false;
    }
    if (old.size() > 1) Host().feedback->RepaintBackground();
    const std::string base = Save.folder.empty() ? std::string(".") : Save.folder;
    for (const std::string& name : Save.written) {
        std::error_code ec;
        fs::rename(Save.staging + "/" + name, base + "/" + name, ec);
        if (ec) {
            LogError("SaveTechnicsFiles: " + name + " could not take its place: " + ec.message());
            ShowMessage(16, "Error while saving " + base + "/" + name + "|" + ec.message());
            return false;
        }
    }
    return true;
}

}  // namespace

bool LastKnSetSaved = false;

std::string KnSaveTarget(const std::string& path) {
    if (!Save.active || GetFolder(path) != Save.folder) return path;
    const std::string name = GetFileName(path);
    if (std::find(Save.written.begin(), Save.written.end(), name) == Save.written.end()) Save.written.push_back(name);
    return Save.staging + "/" + name;
}

std::string ProposedKnSetName(const std::string& name) {
    const KnSetName settled = SettleKnSetName(EightCharacterStem(name), ".CMP");
    if (settled.number > 0) return UpperAscii(settled.stem);
    std::string folder = GetModelPath(static_cast<std::uint8_t>(ModelCount), AppPath);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const int n = LowestFreeKnSetNumber(FilesOf(SaveFolderProposal(folder)));
    return UpperAscii(n > 20 ? settled.stem.substr(2) : TwoDigits(n) + settled.stem.substr(2));
}

std::string ChooseKnSetNumber() {
    KnTargetFreeBytes = 0;
    std::string folder = GetFolder(CurrentFileName);
    const std::string name = GetFileName(CurrentFileName);
    const std::string extension = ExtensionOf(name);
    const auto join = [&folder](const std::string& fileName) { return folder + "/" + fileName; };

    const KnSetName settled = SettleKnSetName(StemOf(name), extension);
    std::string stem = settled.stem;
    const int v = settled.number;
    if (v != 0 && UpperAscii(stem) != UpperAscii(StemOf(name))) CurrentFileName = join(stem + extension);

    const std::vector<std::string> files = FilesOf(folder);
    int b = 0;
    std::string remembered;
    if (v != 0) {
        const std::string digits = TwoDigits(v);
        const auto found = std::find_if(files.begin(), files.end(), [&](const std::string& n) { return n.rfind(digits, 0) == 0; });
        if (found != files.end()) {
            const std::string other = StemOf(*found);
            b = ShowMessage(32, MessageTexts[17] + other.substr(0, 2) + " " + other.substr(2) + MessageTexts[18], 1,
                            MessageTexts[117]);
            remembered = other;
        }
    }

    const std::int32_t free = GetDiskFree(folder.empty() ? std::string(".") : folder);
    KnTargetFreeBytes = free < 0 ? 134217727 : free;
    Save.rememberedSet.clear();
    if (!remembered.empty()) {
        // Only an overwrite replaces the set found; its room counts as free either way.
        if (b == 1) Save.rememberedSet = remembered;
        std::error_code ec;
        for (const std::string& path : SetFiles(folder, remembered)) {
            const std::string ext = UpperAscii(ExtensionOf(GetFileName(path)));
            if (ext == ".SEQ") continue;
            const auto size = fs::file_size(path, ec);
            if (!ec) KnTargetFreeBytes += static_cast<std::int64_t>(size);
        }
    } else {
        Host().feedback->RepaintBackground();
    }

    switch (b) {
    case 1: return MayWriteKnSetAs(CurrentFileName) ? CurrentFileName : std::string("NOFILE");
    case 3: return "NOFILE";
    case 0:
    case 2: {
        int n = LowestFreeKnSetNumber(files);
        if (b == 0 && v > 0) n = v;
        if (n > 20) {
            ShowMessage(48, MessageTexts[19]);
            return "NOFILE";
        }
        const std::string path = join(TwoDigits(n) + stem.substr(std::min<std::size_t>(2, stem.size())) + extension);
        return MayWriteKnSetAs(path) ? path : std::string("NOFILE");
    }
    default: return std::string();
    }
}

bool RemoveKnSetFiles(const std::string& path) {
    // Nothing is removed before the new set is written whole: this lists the old set's
    // files that the new one replaces (CommitStaging moves them to the trash). They are the
    // files of exactly the new set's name and of the set the user agreed to replace.
    const std::string folder = GetFolder(path);
    std::vector<std::string> replaced = SetFiles(folder, StemOf(GetFileName(path)));
    if (!Save.rememberedSet.empty())
        for (const std::string& p : SetFiles(folder, Save.rememberedSet))
            if (std::find(replaced.begin(), replaced.end(), p) == replaced.end()) replaced.push_back(p);
    if (!Save.active) {
        // A composer written on its own replaces the old set right away.
        if (replaced.empty()) return true;
        const bool ok = RecycleFiles(replaced);
        if (replaced.size() > 1) Host().feedback->RepaintBackground();
        return ok;
    }
    Save.replaced = replaced;
    return true;
}

bool SaveTechnicsFile(const std::string& extension, bool followOn) {
    Host().feedback->SetMousePointer(0);
    FileModel = DestinationModel;
    if (!followOn) {
        std::string name = StyleSlotNames.empty() ? std::string() : TrimBlanks(StyleSlotNames[0]);
        CleanNameForModel(name);
        CurrentFileName = AskSaveTarget(ProposedKnSetName((KnFileSetNumber > 0 ? TwoDigits(KnFileSetNumber) : std::string()) + name),
                                        extension, false);
    }
    if (CurrentFileName.empty() || CurrentFileName.back() == '/') return false;
    const std::string answered = UpperAscii(GetFileName(CurrentFileName, true));
    const std::string stem = EightCharacterStem(GetFileName(CurrentFileName, true));
    const std::string folder = GetFolder(CurrentFileName);
    CurrentFileName = folder + "/" + UpperAscii(stem + extension);

    if (!followOn && !Save.active) {
        if (!OpenStaging(folder)) {
            ShowMessage(16, "Error while saving " + CurrentFileName + "|the folder cannot take new files.");
            return false;
        }
        Save.answered = answered;
    }
    Host().feedback->YieldEvents();
    Host().feedback->SetMousePointer(11);
    bool written = false;
    if (extension == ".CMP") {
        written = SaveComposer(extension);
    } else {
        const std::string finalPath = CurrentFileName;
        CurrentFileName = KnSaveTarget(finalPath);
        if (extension == ".PMT" || extension == ".LSW") written = SavePanelMemory(extension);
        else if (extension == ".TM") written = SaveSoundMemory(extension);
        else if (extension == ".SQT" || extension == ".SQF") written = SaveSequencerHeaders(extension);
        else if (extension == ".SEQ") written = SaveSequenceData(extension);
        else if (extension == ".MSP" || extension == ".PAD") written = SaveStylePrograms(extension);
        CurrentFileName = finalPath;
    }
    if (written) {
        const std::string saved = GetFileName(CurrentFileName, true);
        if (StyleSlotNames.size() <= CurrentStyleSlot) StyleSlotNames.resize(CurrentStyleSlot + 1u);
        if (saved.size() >= 2 && IsDigit(saved[0]) && IsDigit(saved[1])) {
            KnFileSetNumber = static_cast<std::int16_t>((saved[0] - '0') * 10 + (saved[1] - '0'));
            StyleSlotNames[CurrentStyleSlot] = saved.substr(2);
        } else {
            KnFileSetNumber = -1;
            StyleSlotNames[CurrentStyleSlot] = saved;
        }
        RememberSaveFolder(folder);
        ShowStyleInfo();
    }
    return written;
}

void SaveTechnicsFiles() {
    ShowStatus(191);
    DropStaging();
    bool saved = SaveTechnicsFile(".CMP", false);
    // The set is known by its composer file: that is the file the program holds afterwards,
    // whichever companion was written last.
    const std::string composer = CurrentFileName;
    if (saved && Save.active) {
        // A companion that cannot be written fails the whole set: the old set stays.
        const std::vector<std::string> extensions = KnSetFileExtensions();
        for (std::size_t i = 1; saved && i < extensions.size(); ++i) {
            if (!SaveTechnicsFile(extensions[i], true)) {
                LogError("SaveTechnicsFiles: the " + extensions[i] + " file of the set was not written");
                saved = false;
            }
        }
        if (saved) saved = CommitStaging();
        else ShowMessage(16, "Error while saving " + composer + "|the set was not written whole; the old set is kept.");
    }
    DropStaging();
    CurrentFileName = composer;
    if (saved) {
        Host().feedback->Beep();
        ShowStyleInfo();
    }
    LastKnSetSaved = saved;
    Host().feedback->SetMousePointer(0);
    ShowStatus(-1);
}

}  // namespace qv
