/*
 * Writes style parts of the current bank as MIDI files, either all parts in one file or one file
 * for each ticked part. ExportStyleParts proposes a name, lets the user choose a path, strips that
 * path to a base and builds the real file names from it. It asks about overwriting before the
 * first file is written, then calls CreateMidifile with CurrentFileName set to the file in hand.
 * The "___" in a proposed name marks the place of the part code and is taken out again by
 * ExportBaseName. After a successful write the folder is remembered for the next MIDI file dialog.
 */
#include "importexport/importexport.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "frame/settings_store.h"
#include "midifile/smf_writer.h"
#include "model/buffers.h"
#include "state/converter_window_state.h"
#include "state/korg_state.h"
#include "state/program_state.h"
#include "state/model_name.h"

namespace qv {

namespace {

constexpr std::int16_t kAnswerYes = 6;


std::string ProgramText(std::size_t n) { return n < ProgramTexts.size() ? ProgramTexts[n] : std::string(); }

bool EndsWithDigit(const std::string& text) { return !text.empty() && text.back() >= '0' && text.back() <= '9'; }

// The folder remembered for MIDI files, without a trailing "/".
std::string MidiFileFolder() {
    // The loop stops at one character, so the root folder "/" is not reduced to an empty text.
    std::string folder = GetModelPath(kMidiFileModel, AppPath + "/");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The error_code overload reports a failed lookup as false instead of throwing; a folder of that
// name also gives false.
bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The parts of the current bank ticked in the part list, in ascending order.
std::vector<int> TickedParts() {
    std::vector<int> parts;
    // The smaller of the two counts bounds the loop, so neither a short box list nor boxes beyond
    // the destination's parts are a problem.
    const int n = std::min<int>(DestinationPartCount, static_cast<int>(ImportExportWindow.PartBoxValues.size()));
    for (int j = 0; j < n; ++j)
        if (ImportExportWindow.PartBoxValues[static_cast<std::size_t>(j)] == 1) parts.push_back(j);
    return parts;
}

std::string PartCode(int part) {
    const auto& codes = ImportExportWindow.PartCodes;
    return part >= 0 && static_cast<std::size_t>(part) < codes.size() ? codes[static_cast<std::size_t>(part)] : std::string();
}

// Every file the export is about to write that exists already: the save dialog asked only
// about the chosen path, not about the files named after it.
bool MayOverwrite(const std::vector<std::string>& files, const std::string& chosen) {
    std::vector<std::string> existing;
    // The chosen path is left out because the save dialog has asked about it already.
    for (const std::string& file : files)
        if (file != chosen && FileExists(file)) existing.push_back(GetFileName(file));
    if (existing.empty()) return true;
    std::string text = existing.size() == 1 ? "This file exists already:|" : "These files exist already:|";
    // At most eight names are listed: with 10 existing files the text shows eight and then "...
    // (10 files)".
    for (std::size_t i = 0; i < existing.size() && i < 8; ++i) text += existing[i] + "|";
    if (existing.size() > 8) text += "... (" + std::to_string(existing.size()) + " files)|";
    text += "|Overwrite?";
    return ShowMessage(32, text, 1, 4) == kAnswerYes;
}

// Every way out of ExportStyleParts after the first status text passes through here, so the
// pointer and the status line are reset on a cancel too.
void EndSteps() {
    SetMousePointer(0);
    ShowStatus(-1);
}

}  // namespace

// Replaces path separators and control characters one for one, so "AC/DC" becomes "AC_DC" and
// cannot point into another folder. The cast to unsigned keeps bytes from 128 up, which a signed
// char would hold as negative numbers, from counting as control characters.
std::string CleanFileNameText(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '/' || c == '\\' || (static_cast<unsigned char>(c) < 32)) c = '_';
    return out;
}

std::string ProposeExportFileName() {
    // A single file of all parts has no part code, so its name needs no marker.
    const std::string marker = ExpAllParts != kFalse ? "" : "___";
    std::string name = TrimBlanks(StyleSlotNames.empty() ? std::string() : StyleSlotNames[0]);
    if (ModelName(DestinationModel).find("Korg") != std::string::npos) {
        // The index is held to 0 to 96 before it reaches the table, so a negative selection takes
        // the first name.
        const std::size_t index = static_cast<std::size_t>(std::clamp<int>(SelectedStyleIndex, 0, 96));
        std::string korgName = BankStyleNames[index];
        name = TrimBlanks(CleanNameForModel(korgName, true));
    }
    std::string proposal = name + marker + ".mid";
    // For these models the name stored in the parameter table replaces the proposal built above.
    if (DestinationModel < 6) {
        const int column = DestinationPartCount * StyleConverterWindow.mToConvertBank;
        // The column is passed as one byte; a larger one would wrap round to another column, so it
        // gives an empty name instead.
        std::string stored = column <= 255 ? ReadParaTableText(static_cast<std::uint8_t>(column), 64, StyleNameLength)
                                           : std::string();
        // The final digit gives way to the marker: "Rock1" is proposed as "Rock___.mid". An empty
        // text does not count as ending in a digit, so pop_back has a character to remove.
        if (EndsWithDigit(stored)) {
            stored.pop_back();
            proposal = TrimBlanks(stored) + marker + ".mid";
        } else {
            // A KN composer name is centred in its field: the blanks are no part of a file name.
            proposal = TrimBlanks(stored) + ".mid";
        }
    }
    return CleanFileNameText(proposal);
}

// Cuts the path at the first ".mid" of the file name, in any case, and removes each "___" after
// the last slash: "/a.mid/Rock___.mid" gives "/a.mid/Rock". The folder part is kept unchanged.
std::string ExportBaseName(const std::string& chosenPath) {
    // Only the file name is searched: a folder whose name holds ".mid" stays whole.
    const std::size_t slash = chosenPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string base = chosenPath;
    const std::size_t at = UpperAscii(chosenPath.substr(nameStart)).find(".MID");
    if (at != std::string::npos) base = chosenPath.substr(0, nameStart + at);
    for (std::size_t pos; (pos = base.find("___", nameStart)) != std::string::npos;) base.erase(pos, 3);
    return base;
}

// Long names put a blank before the code: base "Rock" and code "A" give "Rock A.mid", while an
// empty code gives "Rock.mid". Short names have no blank, and the name gets what the code leaves
// of eight characters: a code of three leaves five.
std::string ExportFileName(const std::string& base, const std::string& code, bool shortNames) {
    std::string stem = base;
    if (shortNames) {
        const std::string name = GetFileName(base, true);
        const int room = std::max<int>(0, 8 - static_cast<int>(code.size()));
        const std::string folder = GetFolder(base);
        const std::string shortened = ShortenName(name, static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)),
                                                  static_cast<std::uint8_t>(room));
        // The slash is left out only when the base has no folder at all; a file directly under the
        // root keeps its "/".
        stem = (folder.empty() && base.find('/') == std::string::npos ? std::string() : folder + "/") + shortened;
    } else if (!code.empty()) {
        stem += " ";
    }
    return stem + code + ".mid";
}

bool ExportStyleParts() {
    // Sets every entry of the import map back to kNoImport, so the assignment of an earlier import
    // does not stay.
    SizeImportTrackMap();
    std::string proposal = ProposeExportFileName();
    ShowStatus(101, "Export Style Part/s as Midifile");
    std::string title = GetStatusText(CurrentPage);
    std::string initial = MidiFileFolder() + "/" + proposal;
    std::string pattern = ".mid";
    const std::string chosen = SelectFile(initial, pattern, title, true);
    // An empty path or one that ends in "/" names no file and counts as a cancel.
    if (chosen.empty() || chosen.back() == '/') {
        EndSteps();
        return false;
    }
    SetMousePointer(11);
    ShowStatus(161);

    const std::string base = ExportBaseName(chosen);
    const bool shortNames = ExpShortFileNames != kFalse;
    // Parts are numbered through all banks: with 12 parts per bank, part 3 of bank 1 is 12 + 3 =
    // 15.
    const int bankStart = DestinationPartCount * StyleConverterWindow.mToConvertBank;
    bool written = false;
    if (ExpAllParts != kFalse) {
        const std::string file = ExportFileName(base, "", shortNames);
        if (!MayOverwrite({file}, chosen)) {
            EndSteps();
            return false;
        }
        ShowStatus(101, ProgramText(10) + GetFileName(file) + " ...");
        CurrentFileName = file;
        written = CreateMidifile(DestinationModel, "", static_cast<std::int16_t>(bankStart), kExportAllParts);
    } else {
        const std::vector<int> parts = TickedParts();
        std::vector<std::string> files;
        for (const int j : parts) files.push_back(ExportFileName(base, PartCode(j), shortNames));
        // All names are checked together, so a refusal leaves no part written. With no part ticked
        // the list is empty, nothing is asked, the loop does not run and the result is false.
        if (!MayOverwrite(files, chosen)) {
            EndSteps();
            return false;
        }
        CurrentFileName = chosen;
        // The first failure ends the loop, but written stays true when an earlier part succeeded,
        // so the folder is still remembered and the export reported as saved.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            ShowStatus(101, ProgramText(10) + GetFileName(files[i]) + " ...");
            CurrentFileName = files[i];
            // The part itself, whatever the bank's size: parts from 16 on are parts too.
            if (!CreateMidifile(DestinationModel, "", static_cast<std::int16_t>(bankStart + parts[i]), kExportPart)) break;
            CurrentFileName = chosen;
            written = true;
        }
    }
    if (written) {
        const std::string folder = GetFolder(CurrentFileName);
        // The list may be shorter than this model's index, so it grows before the assignment.
        if (ModelPaths.size() <= kMidiFileModel) ModelPaths.resize(kMidiFileModel + 1);
        ModelPaths[kMidiFileModel] = folder;
        SaveSetting("Path", ModelName(kMidiFileModel), folder);
        Host().feedback->Beep();
    }
    // This comes before the closing message, because its ShowStatus(-1) would otherwise follow the
    // "Saved" text.
    EndSteps();
    // The status line tells where the export went: the one file, or the folder of the part files.
    if (written)
        ShowStatus(101, ProgramTextField(228, 0, "Saved: ") +
                            (ExpAllParts != kFalse ? CurrentFileName : GetFolder(CurrentFileName) + "/"));
    return written;
}

}  // namespace qv
