// Saving a GEM style: the WK2/3 file with its file-name rules, or the two files of a bank
// folder; the memory information and the empty templates.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/track_names.h"
#include "makers/common/save_flow.h"
#include "makers/gem/gem.h"
#include "model/bar_ticks.h"
#include "model/identical_parts.h"
#include "model/memory_manager.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {


// The files of the folder whose extension is ext (case ignored), in name order.
std::vector<std::string> FilesWithExtension(const std::string& folder, const std::string& ext) {
    std::vector<std::string> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (UpperAscii(GetExtension(name)) == "." + UpperAscii(ext)) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The style buffer and the work buffer as before a build: the writers reduce parts to one
// chord group, vary equal parts and insert program changes on their way. A save keeps that
// (the style in memory plays what the file holds); the memory information does not.
struct StyleSnapshot {
    EventBuffer style{BufferKind::Style};
    EventBuffer tmp{BufferKind::Tmp};
    std::int16_t barTicks = 768;
    StyleSnapshot() : style(StyleData), tmp(TmpData), barTicks(BarTicks) {}
    ~StyleSnapshot() {
        StyleData.events = style.events;
        StyleData.headers = style.headers;
        TmpData.events = tmp.events;
        TmpData.headers = tmp.headers;
        BarTicks = barTicks;
    }
};

std::string BankNameField(const std::string& name) {
    std::string field = name.substr(0, std::min<std::size_t>(name.size(), 15));
    field.resize(15, ' ');
    return field + std::string(1, '\0');
}

std::int32_t BuildImages(std::int32_t& headerLength) {
    SaveBuffer.assign(0x20001, 0);
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    if (DestinationModel == kGemWk2Model && ComposerParaTable.Contains(0, 13)) {
        // The name field of the head, as the style panel keeps it.
        std::string name = TrimBlanks(StyleSlotNames[0]).substr(0, 8);
        name.resize(8, ' ');
        for (long i = 0; i < 8; ++i) ComposerParaTable.At(0, 6 + i) = static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]);
    }
    if (DestinationModel >= kGemWk4Model) {
        const std::string field = BankNameField(TrimBlanks(StyleSlotNames[0]));
        for (std::size_t b : {std::size_t{4}, std::size_t{0}}) {
            std::string& block = GemStyleNames[b];
            if (block.size() < 22) block.resize(22, '\0');
            block.replace(6, 16, field);
        }
    }
    StoreGemStyleSettings(DestinationModel);
    InsertGemProgramChanges();
    headerLength = 0;
    if (DestinationModel == kGemWk2Model) {
        BarTicks = GetBarTicks(DestinationTimeSignature);
        return WriteWk2StyleFile();
    }
    const std::int32_t length = WriteGemBankFile();
    FileBuffer.assign(4097, 0);
    headerLength = WriteGemBankHeader(FileBuffer, length);
    return length;
}

// The files of the style in SaveBuffer (and the bank header in FileBuffer); 0 when the style
// does not fit, the user having been told.
std::int32_t BuildGemFiles(const std::string& target, std::int32_t& headerLength) {
    const std::int32_t length = BuildImages(headerLength);
    if (length > 0) return length;
    // Only a WK2/3 file over the file's limit even with one chord group per part is not built:
    // a bank always holds its name and info blocks, which the build fills in.
    const std::int32_t needed = LastWk2Write().oneGroup;
    const std::string told = MessageWith(kWk2RefusedText, {ModelName(DestinationModel), std::to_string(needed),
                                                           std::to_string(kWk2FileLimit), std::to_string(needed - kWk2FileLimit)});
    LogError("GEM save " + target + ": " + told);
    ShowMessage(48, told);
    return length;
}

// A bank is saved into a folder: the path without a closing slash.
std::string BankFolder(const std::string& target) {
    std::string folder = target;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string GemDiskFolder(const std::string& target) {
    return DestinationModel == kGemWk2Model ? GetFolder(target) : BankFolder(target);
}

// Parts longer than a GEM file's times reach were written up to a bar within them: the user
// learns which, and how many of their bars the file holds.
void TellPartsCut(const std::string& target) {
    const std::vector<GemPartCut>& cuts = LastGemPartCuts();
    if (cuts.empty()) return;
    std::string parts;
    for (const GemPartCut& c : cuts)
        parts += (parts.empty() ? "" : ", ") + TrimBlanks(GetPartName(DestinationModel, c.part)) + ": " +
                 std::to_string(c.written) + " / " + std::to_string(c.bars);
    const std::string told = MessageWith(kGemPartsCutText, {ModelName(DestinationModel), std::to_string(kGemMaxPartTicks), parts});
    LogError("GEM save " + target + ": " + told);
    ShowMessage(64, told);
}

bool WriteGemFiles(const std::string& target, const std::string& replaced, std::int32_t length, std::int32_t headerLength) {
    if (DestinationModel == kGemWk2Model) {
        if (SaveMemoryToFile(target, length) != length) return false;
        if (!replaced.empty() && replaced != target) RecycleFiles({replaced});
        CurrentFileName = target;
        // The user heard of the notes left out before the write.
        if (const std::int32_t left = Wk2NotesLeftOut(); left > 0)
            LogError("GEM save " + target + ": over the WK2/3 memory with all chord groups; saved with one chord group per part, " +
                     std::to_string(left) + " notes of the other chord groups left out");
        return true;
    }
    const std::string folder = BankFolder(target);
    MakeFolderPath(folder + "/BANK.BNK");
    const std::string bankPath = FindFileNoCase(folder, "BANK.BNK").empty() ? folder + "/BANK.BNK" : FindFileNoCase(folder, "BANK.BNK");
    const std::string headerPath =
        FindFileNoCase(folder, "HEADER.HDR").empty() ? folder + "/HEADER.HDR" : FindFileNoCase(folder, "HEADER.HDR");
    const bool bankWritten = SaveMemoryToFile(bankPath, length) == length;
    if (!bankWritten) return false;
    SaveBuffer.assign(FileBuffer.begin(), FileBuffer.begin() + headerLength);
    const bool headerWritten = SaveMemoryToFile(headerPath, headerLength) == headerLength;
    // The style's own folder: File > Load and the selector find the bank there.
    CurrentFileName = folder;
    return headerWritten;
}

}  // namespace

std::string MakeFolderPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return path;
    std::error_code ec;
    std::filesystem::create_directories(path.substr(0, slash), ec);
    return path;
}

std::string MakeWk2FileName(std::string path, std::string* replaced) {
    std::string ext = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    const std::string folder = GetFolder(path);
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    if (replaced != nullptr) replaced->clear();
    if (UpperAscii(ext).find("U0") == std::string::npos) {
        ext = "U01";
        path = prefix + GetFileName(path, true) + ".U01";
    }
    std::string stem = GetFileName(path, true);
    if (stem.size() > 8) {
        stem = ShortenName(stem, 24, 8).substr(0, 8);
        path = prefix + stem + "." + ext;
    }
    bool search = true;
    // The file system tells "u01" from "U01": the saves themselves write ".u0" and a digit, so
    // a name typed either way is the file of that number, and its replacement is asked about.
    if (ext.size() == 3 && UpperAscii(ext).compare(0, 2, "U0") == 0 && ext[2] >= '1' && ext[2] <= '8') {
        search = false;
        const std::vector<std::string> found = FilesWithExtension(folder, ext);
        if (!found.empty()) {
            const std::int16_t answer =
                ShowMessage(64, MessageTexts[172] + GetFileName(found.front()) + MessageTexts[173], 1, MessageTexts[117]);
            if (answer == 1) {
                // The old file goes once the new one is written whole.
                if (found.front() != path && replaced != nullptr) *replaced = found.front();
            } else if (answer == 2) {
                search = true;
            } else {
                return std::string();
            }
        }
    }
    if (search) {
        for (int i = 1; i <= 8; ++i)
            if (FilesWithExtension(folder, "U0" + std::to_string(i)).empty())
                return prefix + stem + ".u0" + std::to_string(i);
        ShowMessage(64, MessageTexts[174], 0, 0);
        return std::string();
    }
    return path;
}

bool SaveGemStyleTo(const std::string& target, const std::string& replaced) {
    FileModel = DestinationModel;
    std::int32_t headerLength = 0;
    const std::int32_t length = BuildGemFiles(target, headerLength);
    if (length <= 0) return false;
    WarnIfShortOfSpace(GemDiskFolder(target), std::int64_t{length} + headerLength);
    if (!WriteGemFiles(target, replaced, length, headerLength)) return false;
    TellPartsCut(target);
    return true;
}

bool SaveGemStyle() {
    const bool wk2 = DestinationModel == kGemWk2Model;
    std::string replaced;
    std::int32_t headerLength = 0;
    MakerSaveSteps steps;
    steps.longNamesInDialog = false;
    if (wk2) {
        steps.pattern = ".U0*";
    } else {
        steps.choose = [](const std::string& folder) {
            if (GemHooks.SelectWkStyle) {
                const std::uint8_t source = SourceModel;
                SourceModel = static_cast<std::uint8_t>(ModelCount);
                WkSelectorSaveMode = true;
                std::string chosen = GemHooks.SelectWkStyle(folder, true);
                WkSelectorSaveMode = false;
                SourceModel = source;
                return chosen;
            }
            // Without the selector the bank folder is named by its BANK.BNK.
            const std::string chosen = AskSaveTarget("BANK.BNK", ".BNK", false);
            return chosen.empty() ? chosen : GetFolder(chosen);
        };
    }
    // The WK2/3 name rules ask about the file they replace, and a bank about its BANK.BNK.
    steps.askBeforeReplacingRenamed = false;
    steps.settleName = [wk2, &replaced](std::string& chosen) {
        if (wk2) {
            chosen = MakeWk2FileName(chosen, &replaced);
            return !chosen.empty();
        }
        const std::string bank = FindFileNoCase(chosen, "BANK.BNK");
        return MayReplace(bank.empty() ? chosen + "/BANK.BNK" : bank, MessageTexts[125]);
    };
    steps.writeStatus = wk2 ? 161 : 101;
    // The flow counts the bank header with the bank, as the disk must hold both.
    steps.build = [&headerLength](const std::string& chosen) {
        const std::int32_t length = BuildGemFiles(chosen, headerLength);
        return length <= 0 ? length : length + headerLength;
    };
    // A WK2/3 style too big with all its chord groups is built with one per part: the notes
    // that leaves out are told before the write, with the choice to stop.
    steps.confirm = [wk2](const std::string&) {
        const std::int32_t left = wk2 ? Wk2NotesLeftOut() : 0;
        return left <= 0 ||
               ShowMessage(48, MessageWith(kWk2ShortenedText,
                                             {ModelName(DestinationModel), std::to_string(LastWk2Write().allGroups),
                                              std::to_string(kWk2FileLimit), std::to_string(left)}),
                           1, 4) == 6;
    };
    steps.diskFolder = GemDiskFolder;
    steps.write = [&](const std::string& chosen, std::int32_t bytes) {
        if (!WriteGemFiles(chosen, replaced, bytes - headerLength, headerLength)) return false;
        TellPartsCut(chosen);
        return true;
    };
    // The WK2/3 file's folder, or the block folder that holds the bank's PSTYLES.002.
    steps.rememberedFolder = [wk2](const std::string& chosen) {
        return wk2 ? GetFolder(chosen) : GetFolder(GetFolder(CurrentFileName));
    };
    steps.done = [](const std::string&, bool) { SaveBuffer.assign(1025, 0); };
    return RunMakerSave(steps);
}

void ShowGemMemInfo() {
    SetMousePointer(11);
    std::int32_t headerLength = 0;
    std::int32_t n = 0;
    {
        const StyleSnapshot snapshot;
        n = BuildImages(headerLength);
    }
    SaveBuffer.assign(1025, 0);
    SetMousePointer(0);
    const std::string name = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    ShowMessage(64, TrimBlanks(MessageTexts[152]) + " < " + TrimBlanks(name) + " >| " + MemoryInfoText(MemoryInfoWord::UsedBytes) + " " + std::to_string(n + headerLength),
                0, MessageArg(), MemoryInfoText(MemoryInfoWord::Title));
}

GemTemplate BuildEmptyGemTemplate(std::uint8_t model) {
    DestinationModel = model;
    SourceModel = model;
    SetGemPartLayout(model);
    ChordGroups = 3;
    TracksPerChord = model == kGemWk2Model ? 5 : 8;
    StyleHeaders.Dim(31, TracksPerChord * 3 - 1);
    for (TrackHeader& h : StyleHeaders.InOrder()) {
        InitTrackHeader(h);
        h.Sound = 0;
        h.BankSelectMsb = 0;
        h.Volume = 100;
        h.Pan = 64;
    }
    ClearStyleData();
    DestinationTimeSignature = TimeSignature{4, 3, 4};
    DestinationTempo = 120;
    BarTicks = 768;
    StyleName = "INIT";
    StyleSlotNames.assign(1, "INIT");
    const std::int16_t autoVari = AutoVari;
    const std::int16_t majVari = MajOnlyVari;
    const std::int16_t majAll = MajOnlyAll;
    const std::int16_t compressed = Compressed;
    AutoVari = MajOnlyVari = MajOnlyAll = Compressed = 0;
    ComposerParaTable.Resize(3, 3073);
    GemStyleNames.fill(std::string());
    if (model == kGemWk2Model) {
        // The head: the file mark, the name, and five track records (volume, pan, sound).
        const std::uint8_t mark[4] = {0x03, 0x08, 0x01, 0x03};
        for (long i = 0; i < 4; ++i) ComposerParaTable.At(0, i) = mark[i];
        const std::string name = "INIT    ";
        for (long i = 0; i < 8; ++i) ComposerParaTable.At(0, 6 + i) = static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]);
    } else {
        // Opaque blocks of the sizes the writer fills: performance block 0 with its track
        // records, three small performance blocks and the info block.
        const auto block = [&](std::size_t size, std::uint8_t kind) {
            std::string b(size, '\0');
            b[0] = 3;
            b[2] = 1;
            b[3] = static_cast<char>(kind);
            b[5] = 1;
            return b;
        };
        GemStyleNames[0] = block(1728, 2);
        for (std::size_t i = 1; i <= 3; ++i) GemStyleNames[i] = block(24, 2);
        GemStyleNames[4] = block(32, 1);
    }
    std::int32_t headerLength = 0;
    const std::int32_t n = BuildImages(headerLength);
    AutoVari = autoVari;
    MajOnlyVari = majVari;
    MajOnlyAll = majAll;
    Compressed = compressed;
    GemTemplate image;
    image.file.assign(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
    image.header.assign(FileBuffer.begin(), FileBuffer.begin() + std::max(headerLength, 0));
    return image;
}

}  // namespace qv
