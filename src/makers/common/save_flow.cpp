/*
 * Takes a style from memory to a file and holds the helpers for the dialogs, disk space and texts
 * around it. RunMakerSave fixes the order of the steps, while MakerSaveSteps supplies what differs
 * between makers as texts and callbacks; build is required, the other callbacks are tested before
 * use. The target is settled before the build, since build receives its path, and the style is
 * copied before the build so that a stopped save can put it back. The folder is remembered after a
 * successful write.
 */
#include "makers/common/save_flow.h"

#include "common/text_helpers.h"

#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/track_names.h"
#include "model/buffers.h"
#include "model/identical_parts.h"
#include "state/model_name.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// What a disk of unknown free space counts as having.
constexpr std::int64_t kUnknownFreeBytes = 134217727;

// The folder the save dialog opens in: the one remembered, else the program's.
std::string SaveFolder() {
    // Index ModelCount, one past the models, is the slot that RememberSaveFolder fills.
    std::string folder = GetModelPath(static_cast<std::uint8_t>(ModelCount), AppPath);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes are gone here because AskSaveTarget adds its own; a lone "/" is kept as the
    // root.
    return folder;
}

std::string FolderOrRoot(const std::string& path) {
    const std::string folder = GetFolder(path);
    return folder.empty() ? std::string("/") : folder;
}

}  // namespace

// With the error code a failed query does not throw but counts as "not there", and MayReplace then
// asks nothing.
bool SavePathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool MayReplace(const std::string& path, const std::string& question) {
    // As the file dialog's own question: No is the default, and only Yes replaces.
    return !SavePathExists(path) || ShowMessage(48, question, 2, 4) == 6;
}

void WarnIfShortOfSpace(const std::string& folder, std::int64_t bytes) {
    const std::int32_t freeBytes = GetDiskFree(folder.empty() ? std::string("/") : folder);
    // A negative answer stands for unknown free space and is replaced by a large amount, so that
    // it raises no warning for files of ordinary size.
    const std::int64_t available = freeBytes < 0 ? kUnknownFreeBytes : freeBytes;
    // Rounds up to whole blocks of 1024: 1 and 1024 bytes both need 1024, 1025 bytes need 2048.
    // The message is a warning and does not stop the save.
    const std::int64_t needed = (bytes - 1) / 1024 * 1024 + 1024;
    if (needed > available) ShowMessage(48, MessageTexts[72] + " (" + std::to_string(available - bytes) + " Bytes)", 1, 0);
}

std::string AskSaveTarget(const std::string& proposed, const std::string& pattern, bool longNames) {
    std::string initial = SaveFolder() + "/" + proposed;
    std::string filter = pattern;
    std::string title = GetStatusText(CurrentPage);
    const std::string chosen = SelectFile(initial, filter, title, longNames);
    // A path ending in a slash names no file; it is returned as empty, like a cancelled dialog.
    return chosen.empty() || chosen.back() == '/' ? std::string() : chosen;
}

std::string LoadDialogStart(const std::string& pattern) {
    // The fallbacks are nested: the source model's path, then the save folder with the pattern,
    // then the program's folder with the pattern.
    return GetModelPath(SourceModel, GetModelPath(static_cast<std::uint8_t>(ModelCount), AppPath + "/") + pattern);
}

void RememberSaveFolder(const std::string& folder, const std::string& key) {
    // The slot lies behind those of the models, so the list may still be too short for it.
    if (ModelPaths.size() <= static_cast<std::size_t>(ModelCount)) ModelPaths.resize(ModelCount + 1);
    ModelPaths[ModelCount] = folder;
    Host().settings->Save(AppSettingsName, "Path", key.empty() ? "Save " + ModelName(DestinationModel) : key, folder);
}

bool RunMakerSave(const MakerSaveSteps& steps) {
    ShowStatus(steps.dialogStatus, steps.dialogStatusText);
    SetMousePointer(0);
    FileModel = DestinationModel;
    const auto finish = [](bool result) {
        ShowStatus(-1);
        SetMousePointer(0);
        return result;
    };
    // The proposed name below reads slot 0, which must exist even when no style has been named.
    if (StyleSlotNames.empty()) StyleSlotNames.resize(1);
    std::string chosen;
    if (steps.choose) {
        chosen = steps.choose(SaveFolder());
    } else {
        std::string proposed = steps.proposedName;
        if (proposed.empty()) {
            proposed = TrimBlanks(StyleSlotNames[0]);
            proposed = CleanNameForModel(proposed, LongFileNames != 0);
        }
        // Long names need both the maker's consent and the user's setting.
        chosen = AskSaveTarget(proposed, steps.pattern, steps.longNamesInDialog && LongFileNames != 0);
    }
    // Tested again because a path from steps.choose has not passed through AskSaveTarget.
    if (chosen.empty() || chosen.back() == '/') return finish(false);
    const std::string answered = chosen;
    // May change chosen in place; answered keeps the user's own name for the comparison below.
    if (steps.settleName && !steps.settleName(chosen)) return finish(false);
    // The dialog asked about the name the user gave; one the maker's rules changed is asked
    // about here, so that no file is replaced unasked.
    if (steps.askBeforeReplacingRenamed && chosen != answered &&
        !MayReplace(chosen, MessageTexts[125] + "|" + GetFileName(chosen)))
        return finish(false);
    // Set after the last question about the name, so a cancelled dialog leaves the current file
    // name alone.
    CurrentFileName = chosen;
    SetMousePointer(11);
    ShowStatus(steps.writeStatus);
    // Only what this build's "auto_vari" search changes is told, and only with a written file.
    ForgetVariedParts();
    // What the build changes in the style on its way (the automatic variations, parts a file
    // holds with fewer chord groups) stays with a file that is written; a save that stops
    // before the write leaves the style as it was.
    const EventList keptEvents = StyleEvents;
    const HeaderTable keptHeaders = StyleHeaders;
    const auto stopped = [&]() {
        StyleEvents = keptEvents;
        StyleHeaders = keptHeaders;
        return false;
    };
    const std::int32_t bytes = steps.build(chosen);
    // Every exit after the build passes through here, so steps.done also hears of failures; the
    // exits before the build do not call it.
    const auto done = [&](bool result) {
        finish(result);
        if (result) ReportVariedParts(chosen, GetTrackName, GetChordTypeName);
        else ForgetVariedParts();
        if (steps.done) steps.done(chosen, result);
        return result;
    };
    // The argument is evaluated first: the style is already restored when done runs its callbacks.
    if (bytes <= 0) return done(stopped());
    if (steps.confirm && !steps.confirm(chosen)) return done(stopped());
    WarnIfShortOfSpace(steps.diskFolder ? steps.diskFolder(chosen) : FolderOrRoot(chosen), bytes);
    // The default writer must report exactly the built size; a short write counts as failed.
    const bool saved = steps.write ? steps.write(chosen, bytes) : SaveMemoryToFile(chosen, bytes) == bytes;
    if (saved) {
        RememberSaveFolder(steps.rememberedFolder ? steps.rememberedFolder(chosen) : GetFolder(chosen), steps.settingsKey);
        // Without a beep callback the signal sounds; a callback can silence it by returning false.
        if (!steps.beep || steps.beep()) Host().feedback->Beep();
        if (steps.saved) steps.saved(chosen);
    }
    // Runs after a failed write as well.
    ResetCurrentDir(CurrentFileName);
    return done(saved);
}

std::string MessageWith(std::size_t number, std::initializer_list<std::string> values) {
    // A number beyond the table gives an empty text instead of reading past its end.
    std::string text = number < MessageTexts.size() ? MessageTexts[number] : std::string();
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const std::size_t k = static_cast<std::size_t>(next - '1');
        // "%2 of %1" with the values a and b becomes "b of a"; a %3 would stay as written, having
        // no value. Inserted values are not searched again, so a % in a file name is copied
        // unchanged.
        if (text[i] == '%' && next >= '1' && next <= '9' && k < values.size()) {
            out += *(values.begin() + k);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string MemoryInfoText(MemoryInfoWord word) {
    // All words are fields of this one program text, so the field numbers below must keep to its
    // order.
    constexpr int kMemoryInfoTexts = 234;
    switch (word) {
    case MemoryInfoWord::Title: return ProgramTextField(kMemoryInfoTexts, 0, "Memory Info");
    case MemoryInfoWord::MaxBytes: return ProgramTextField(kMemoryInfoTexts, 1, "Max. Bytes:");
    case MemoryInfoWord::UsedBytes: return ProgramTextField(kMemoryInfoTexts, 2, "Used Bytes:");
    case MemoryInfoWord::BankMemory: return ProgramTextField(kMemoryInfoTexts, 3, "Memory used by user style bank");
    case MemoryInfoWord::Group: return ProgramTextField(kMemoryInfoTexts, 4, "Styles");
    case MemoryInfoWord::Style: return ProgramTextField(kMemoryInfoTexts, 5, "style");
    case MemoryInfoWord::Styles: return ProgramTextField(kMemoryInfoTexts, 6, "styles");
    case MemoryInfoWord::Of: return ProgramTextField(kMemoryInfoTexts, 7, "of");
    case MemoryInfoWord::Bytes: return ProgramTextField(kMemoryInfoTexts, 8, "bytes");
    case MemoryInfoWord::TooLarge: return ProgramTextField(kMemoryInfoTexts, 9, "too large");
    }
    // Reached by a value outside the enumeration. With no default case, compilers can warn when a
    // new word is left out of the switch.
    return {};
}

}  // namespace qv
