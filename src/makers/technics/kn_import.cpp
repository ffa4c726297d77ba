// The Technics import: a KN composer file, with the panel memory and sound memory of the
// same name, read into the import buffer as the source of a conversion into another maker.
#include "makers/technics/kn_import.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "convert/part_assignment.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"
#include "model/memory_manager.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"
#include "state/model_name.h"
#include "state/technics_state.h"

namespace qv {

std::array<std::uint8_t, 9> KnImportLayout{};
std::array<std::uint8_t, 5> KnPanelVolumes{100, 100, 100, 100, 100};

namespace {

using Bytes = std::span<const std::uint8_t>;

// Bytes of the sound memory kept for the drum-kit lookup of the newest models.
constexpr std::size_t kSoundMemoryTailCopied = 10538;


bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && path.back() != '/' && std::filesystem::is_regular_file(path, ec);
}

// The file beside `path` named as it up to its last "." and then `extension`, found without
// regard to case; "" when there is none.
std::string CompanionOf(const std::string& path, const std::string& extension) {
    std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    name.erase(dot + 1);
    name += extension;
    const std::string folder = GetFolder(path);
    return FindFileNoCase(folder.empty() ? "." : folder, name);
}

void WrongFormat() { TellNotOfTheChosenModel(CurrentFileName, ModelName(FileModel)); }

void DamagedFile() { ShowMessage(48, MessageTexts[201] + "|" + GetFileName(CurrentFileName)); }

std::span<const std::uint8_t> FileBytes() {
    const std::size_t n = std::min<std::size_t>(FileBuffer.size(), FileSize > 0 ? static_cast<std::size_t>(FileSize) : 0);
    return Bytes(FileBuffer.data(), n);
}

// The panel memory of the same name: tempo, the five track volumes, the KN1000 bend factor.
// A file too short for the values it should give gives none.
void ReadPanelMemory(Bytes l, std::uint8_t model) {
    std::size_t tempoAt = 0;
    int tempo = 0;
    int stride = 0;
    int base = 0;
    switch (model) {
    case kKn800:
    case kKn1000:
        tempoAt = 118, stride = 12, base = 59;
        break;
    case kKn2000:
        if (KnMkbFile) tempoAt = 415, stride = 16, base = 291;
        else tempoAt = 323, stride = 12, base = 227;
        break;
    case kKn3000:
    case kKn1500:
        tempoAt = 847, stride = 32, base = 549;
        break;
    default:
        tempoAt = 739, stride = 26, base = 473;
        break;
    }
    const std::size_t needed = std::max<std::size_t>({tempoAt, static_cast<std::size_t>(base + 4 * stride),
                                                      model == kKn1000 ? std::size_t{262} : std::size_t{0}}) + 1;
    if (l.size() < needed) return;
    switch (model) {
    case kKn800:
    case kKn1000: tempo = 2 * l[118]; break;
    case kKn2000: tempo = 2 * l[tempoAt - 1] + l[tempoAt]; break;
    default: tempo = 128 * (l[tempoAt] & 3) + l[tempoAt - 1]; break;
    }
    SourceTempo = static_cast<std::int16_t>(tempo);
    const auto at = [&](int k) { return l[static_cast<std::size_t>(base + k * stride)]; };
    KnPanelVolumes = {at(4), at(3), at(0), at(1), at(2)};
    if (model == kKn1000) KnPitchBendRange = l[262];
}

// The sound memory of the same name: the user sound names, and for the newest models the
// block behind the 40 sound records.
void ReadSoundMemory(Bytes t, std::uint8_t model) {
    struct Names {
        int last;
        int read;
        int width;
        std::size_t first;
        std::size_t stride;
    };
    Names n{40, 40, 16, 16, 470};
    switch (model) {
    case kKn800: n = {40, 40, 7, 0, 48}; break;
    case kKn1000: n = {30, 30, 9, 80, 64}; break;
    case kKn2000: n = {36, 36, 16, 80, 144}; break;
    case kKn1500: n = {40, 40, 16, 16, 289}; break;
    default: break;
    }
    UserSoundsLoaded = kTrue;
    UserProgramNames.assign(static_cast<std::size_t>(n.last + 1), std::string());
    for (int i = 0; i < n.read; ++i) {
        std::string name(16, ' ');
        const std::size_t at = n.first + n.stride * static_cast<std::size_t>(i);
        for (int c = 0; c < n.width; ++c)
            if (at + static_cast<std::size_t>(c) < t.size()) name[static_cast<std::size_t>(c)] = static_cast<char>(t[at + static_cast<std::size_t>(c)]);
        UserProgramNames[static_cast<std::size_t>(i)] = name;
    }
    if (IsNewestKn(model)) {
        const std::size_t from = 16 + 40 * n.stride;
        KnSoundMemoryTail.fill(0);
        if (from < t.size()) {
            const std::size_t count = std::min({kSoundMemoryTailCopied, t.size() - from, KnSoundMemoryTail.size()});
            std::copy_n(t.begin() + static_cast<std::ptrdiff_t>(from), count, KnSoundMemoryTail.begin());
        }
    }
}

void SetRoles(std::uint8_t intro1, std::uint8_t fill1, std::uint8_t fill2, std::uint8_t ending1) {
    SourceIntroParts[1] = intro1;
    SourceFillParts[1] = fill1;
    SourceFillParts[2] = fill2;
    SourceEndingParts[1] = ending1;
}

void RolesFromLayout() { SetRoles(KnImportLayout[1], KnImportLayout[2], KnImportLayout[3], KnImportLayout[4]); }

// The composer records of the file in WorkBuffer and the part roles (step 11 of the import).
void TakeComposerRecords(Bytes file, std::uint8_t model) {
    const auto aside = [&](std::size_t from, std::size_t to) {
        return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(from),
                                         file.begin() + static_cast<std::ptrdiff_t>(to + 1));
    };
    const auto layoutBytes = [&](std::size_t count) {
        KnImportLayout.fill(0);
        for (std::size_t i = 0; i < count; ++i) KnImportLayout[i] = file[16 + i];
    };
    switch (model) {
    case kKn800: {
        const std::vector<std::uint8_t> copy = aside(16, 399);
        for (std::size_t i = 0; i < 8; ++i) ConvertOldKnComposerRecord(copy, WorkBuffer, 48 * i, 80 * i);
        KnImportLayout.fill(0);
        KnImportLayout[0] = AssignTechnicsPartsByName(SourcePartCount, KnRoleNames::ImportRecords);
        RolesFromLayout();
        if (KnImportLayout[0] == 0) ShowMessage(48, MessageTexts[155]);
        break;
    }
    case kKn1000: {
        const std::vector<std::uint8_t> copy = aside(80, 1039);
        layoutBytes(5);
        for (std::size_t i = 0; i < 10; ++i) ConvertOldKnComposerRecord(copy, WorkBuffer, 96 * i, 80 * i);
        if (KnImportLayout[0] == 0) KnImportLayout[0] = AssignTechnicsPartsByName(SourcePartCount, KnRoleNames::ImportRecords);
        RolesFromLayout();
        if (KnImportLayout[0] == 0) ShowMessage(48, MessageTexts[156]);
        break;
    }
    case kKn2000: {
        layoutBytes(9);
        for (std::uint8_t i = 0; i < 20; ++i)
            std::copy_n(file.begin() + 96 + 96 * i, kKnImportRecordBytes,
                        WorkBuffer.begin() + static_cast<std::ptrdiff_t>(kKnImportRecordBytes * GetKnComposerSlot(i)));
        if (KnImportLayout[0] != 0) {
            SetRoles(6, 7, 8, 9);
        } else {
            ShowMessage(48, MessageTexts[156]);
            AssignTechnicsPartsByName(SourcePartCount, KnRoleNames::ImportRecords);
        }
        break;
    }
    default: {
        layoutBytes(9);
        for (std::uint8_t i = 0; i < 30; ++i) {
            const std::size_t slot = kKnImportRecordBytes * GetKnComposerSlot(i);
            std::copy_n(file.begin() + 96 + 96 * i, kKnImportRecordBytes, WorkBuffer.begin() + static_cast<std::ptrdiff_t>(slot));
            std::fill_n(WorkBuffer.begin() + static_cast<std::ptrdiff_t>(slot + 77), 3, std::uint8_t{' '});
        }
        if (KnImportLayout[0] != 0 || model == kKn5000) {
            SetRoles(4, 6, 7, 8);
            SourceIntroParts[2] = 5;
            SourceEndingParts[2] = 9;
        } else {
            ShowMessage(48, MessageTexts[156]);
            AssignTechnicsPartsByName(SourcePartCount, KnRoleNames::ImportRecords);
        }
        break;
    }
    }
}

// The bytes a file of the model must hold: its composer records and the start of its note data.
std::size_t FixedBytes(std::uint8_t model) {
    return static_cast<std::size_t>(KnComposerLayoutOf(model).NoteDataAt());
}

std::int16_t Finish(std::int16_t result) {
    ShowStatus(-1);
    SetMousePointer(0);
    return result;
}

}  // namespace

void ResetKnImportState() {
    KnImportLayout.fill(0);
    KnPanelVolumes.fill(100);
}

std::uint8_t GetKnComposerSlot(std::uint8_t i) {
    if (IsNewestKn(FileModel)) {
        if (i >= 4 && i <= 7) return static_cast<std::uint8_t>(i + 6);
        if (i >= 8 && i <= 11) return static_cast<std::uint8_t>(i + 12);
        if (i >= 12 && i <= 17) return static_cast<std::uint8_t>(i - 8);
        if (i >= 18 && i <= 23) return static_cast<std::uint8_t>(i - 4);
        return i;
    }
    if (FileModel == kKn2000) {
        if (i >= 6 && i <= 11) return static_cast<std::uint8_t>(i + 4);
        if (i >= 12 && i <= 15) return static_cast<std::uint8_t>(i - 6);
    }
    return i;
}

void ConvertOldKnComposerRecord(std::span<const std::uint8_t> s, std::vector<std::uint8_t>& d, std::size_t sourceAt,
                                std::size_t destinationAt) {
    if (sourceAt + 47 > s.size() || destinationAt + kKnImportRecordBytes > d.size()) return;
    const auto S = [&](std::size_t k) { return s[sourceAt + k]; };
    const auto D = [&](std::size_t k) -> std::uint8_t& { return d[destinationAt + k]; };
    for (std::size_t k = 0; k <= 5; ++k) {
        D(2 * k) = S(k);
        D(2 * k + 1) = 0;
    }
    D(12) = S(6);
    D(13) = S(7);
    D(14) = S(8);
    D(16) = S(9);
    D(17) = S(10);
    D(24) = S(11);
    D(25) = 0;
    for (std::size_t t = 0; t <= 3; ++t) {
        for (std::size_t j = 0; j <= 5; ++j) D(32 + 8 * t + j) = S(16 + 6 * t + j);
        D(36 + 8 * t) = static_cast<std::uint8_t>(RoundHalfEven(std::clamp(D(36 + 8 * t) * 1.25, 0.0, 99.0)));
    }
    for (std::size_t k = 64; k <= 79; ++k) D(k) = ' ';
    for (std::size_t k = 0; k <= 6; ++k) D(64 + k) = S(40 + k);
    for (std::size_t t = 1; t <= 4; ++t) {
        const int lo = D(24 + 8 * t);
        const int hi = D(25 + 8 * t);
        std::int32_t sound = 256 * (lo > 127 ? 128 : hi) + lo;
        const std::int32_t result = TranslateTechnicsSound(sound, FileModel, FileModel);
        D(24 + 8 * t) = static_cast<std::uint8_t>(result & 255);
        D(25 + 8 * t) = static_cast<std::uint8_t>((result / 256) & 127);
    }
}

std::int16_t ImportTechnicsStyle(std::uint8_t model) {
    const std::string title = ProgramTexts[138] + ModelName(model);
    ShowStatus(101, title);
    std::string start = GetModelPath(model, AppPath + "/*.CMP");
    std::string pattern = ".CMP";
    std::string caption = title;
    const std::string path = SelectFile(start, pattern, caption);
    return ImportTechnicsStyleFile(model, path);
}

std::int16_t ImportTechnicsStyleFile(std::uint8_t model, const std::string& path) {
    UserSoundsLoaded = kFalse;
    if (!IsFile(path)) {
        ShowStatus(-1);
        return kFalse;
    }
    SetMousePointer(11);
    CurrentFileName = path;
    const std::int32_t size = LoadFileToMemory(path);
    // A file that cannot be read is of no known format: nothing of an earlier file is taken.
    FileSize = std::max(size, 0);
    if (size <= 0) {
        FileModel = static_cast<std::uint8_t>(ModelCount);
        if (!TellIfFileIsEmpty(path)) WrongFormat();
        return Finish(kFalse);
    }
    FileModel = DetectFileFormat(FileBytes());
    if (FileModel != model) {
        WrongFormat();
        return Finish(kFalse);
    }
    // The companions replace FileBuffer: the composer file is kept aside and put back.
    std::vector<std::uint8_t> composer(FileBuffer.begin(), FileBuffer.begin() + FileSize);
    const bool mkb = KnMkbFile;
    KnPitchBendRange = 2;
    KnPanelVolumes.fill(100);
    if (const std::string lsw = CompanionOf(path, "LSW"); !lsw.empty()) {
        const std::int32_t n = LoadFileToMemory(lsw);
        if (n > 0) ReadPanelMemory(Bytes(FileBuffer.data(), std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(n))), model);
    }
    if (const std::string tm = CompanionOf(path, "TM"); !tm.empty()) {
        const std::int32_t n = LoadFileToMemory(tm);
        if (n > 0) ReadSoundMemory(Bytes(FileBuffer.data(), std::min<std::size_t>(FileBuffer.size(), static_cast<std::size_t>(n))), model);
    }
    // The newer models' first accompaniment track sounds louder: its panel volume x 0.8.
    if (model >= kKn2000) KnPanelVolumes[1] = static_cast<std::uint8_t>(RoundHalfEven(KnPanelVolumes[1] * 0.8));
    FileBuffer = std::move(composer);
    FileSize = static_cast<std::int32_t>(FileBuffer.size());
    KnMkbFile = mkb;
    FileModel = model;

    // The style name: the last six characters of the name, the set number before them dropped.
    std::string name = GetFileName(path, true);
    if (name.size() > 6) name.erase(0, name.size() - 6);
    StyleName = UpperAscii(name);
    StyleName.resize(16, ' ');

    const std::int16_t result = ImportKnComposerImage(model);
    if (result == 0) return result;
    if (model < ModelPaths.size()) {
        ModelPaths[model] = GetFolder(path);
        if (Host().settings != nullptr) Host().settings->Save(AppSettingsName, "Path", ModelName(model), ModelPaths[model]);
    }
    ResetCurrentDir(path);
    if (!StyleConverterWindow.mImmediateConvert) Host().feedback->Beep();
    return result;
}

std::int16_t ImportKnComposerImage(std::uint8_t model) {
    SetMousePointer(11);
    const Bytes file = FileBytes();
    FileModel = DetectFileFormat(file);
    if (FileModel != model || !IsKnModel(model)) {
        WrongFormat();
        return Finish(kFalse);
    }
    if (file.size() < FixedBytes(model)) {
        DamagedFile();
        return Finish(kFalse);
    }
    const int parts = model == kKn2000 ? 20 : IsNewestKn(model) ? 30 : SourcePartCount;
    // The file's bytes, then the records over them: the old records keep the file's own bytes
    // at the offsets they do not write.
    WorkBuffer.assign(std::max(file.size() + 1, kKnImportRecordBytes * static_cast<std::size_t>(std::max(parts, 1))), 0);
    std::copy(file.begin(), file.end(), WorkBuffer.begin());
    TakeComposerRecords(file, model);
    // Roles found by name move the parts they name: the assignment follows the role lists.
    AssignParts();

    ImpHeaders.Dim(parts, ImpChordGroups * ImpTrackStride);
    ClearImpData();
    bool ok = true;
    for (int i = 0; i < parts; ++i) {
        ShowStatus(101, ProgramTexts[141] + GetPartName(model, static_cast<std::uint8_t>(i)) + " ...");
        Host().feedback->YieldEvents();
        if (!ReadKnImportPart(static_cast<std::uint8_t>(i))) {
            ok = false;
            break;
        }
        const std::size_t at = kKnImportRecordBytes * static_cast<std::size_t>(i) + 64;
        ComposerNames[static_cast<std::size_t>(i)].assign(WorkBuffer.begin() + static_cast<std::ptrdiff_t>(at),
                                                          WorkBuffer.begin() + static_cast<std::ptrdiff_t>(at + 16));
    }
    // Each part was read in its own time signature; the style's is its first composer's, as the
    // loader takes it, not that of the part read last (an empty composer of 4/4 in a newer
    // file's last bank).
    if (parts > 0) TakeKnPartTimeSignature(0);
    if (TechnicsHooks.UpdateSource) TechnicsHooks.UpdateSource(model);
    return Finish(ok ? kTrue : kFalse);
}

}  // namespace qv
