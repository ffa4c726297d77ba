// File > Save of a style, the same for every maker: the file dialog, the maker's file-name
// rules, the bytes, the free-space warning, the write, the remembered folder and the status
// line. A maker gives its own steps; the flow runs them in its order.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace qv {

// The message that tells the user the short name a file takes on a keyboard that reads DOS
// names of 8 characters in capitals (%1 the model, %2 the file's name).
inline constexpr int kSavedAsShortNameText = 12;

struct MakerSaveSteps {
    // The status line while the dialog is open (code and text of ShowStatus).
    std::int16_t dialogStatus = 191;
    std::string dialogStatusText;
    // The dialog: its extension filter, the proposed name (empty: the style's name cleaned for
    // the model), and whether it offers long names.
    std::string pattern;
    std::string proposedName;
    bool longNamesInDialog = true;
    // Chooses the target instead of the file dialog (a maker's own selector); gets the folder.
    std::function<std::string(const std::string& folder)> choose;
    // The maker's rules for the chosen path (short names, capitals, its own file names); false
    // ends the save without a file, as when the user says No to replacing one.
    std::function<bool(std::string& chosen)> settleName;
    // Whether a file at a name the rules changed is asked about before it is replaced (off for
    // a maker whose rules ask themselves).
    bool askBeforeReplacingRenamed = true;
    // The status line while the bytes are built and written.
    std::int16_t writeStatus = 161;
    // The bytes of the file in SaveBuffer; 0 or less when the style cannot be saved, the maker
    // having said why. Required.
    std::function<std::int32_t(const std::string& chosen)> build;
    // Once the bytes are built and before anything is written: what the user must know of
    // the file (what it leaves out, the name it takes), told in one box that lets the user
    // stop; false ends the save without a file.
    std::function<bool(const std::string& chosen)> confirm;
    // The folder whose disk must hold the bytes (default: the chosen file's folder).
    std::function<std::string(const std::string& chosen)> diskFolder;
    // Writes the bytes (default: the first `bytes` of SaveBuffer to the chosen path).
    std::function<bool(const std::string& chosen, std::int32_t bytes)> write;
    // The folder remembered for the next save (default: the chosen file's folder), and whether
    // a written file is greeted with a beep.
    std::function<std::string(const std::string& chosen)> rememberedFolder;
    std::string settingsKey;   // the key of the folder in the settings (default "Save " + model name)
    std::function<bool()> beep;
    // After a good write, once the folder is remembered: the maker's own notes.
    std::function<void(const std::string& chosen)> saved;
    // Once the status line is free again, whether or not a file was written (not after a
    // cancelled dialog or a refused name). Before it, the flow tells the parts the build's
    // "auto_vari" search made different (status line, error log and a message box) when the
    // file was written.
    std::function<void(const std::string& chosen, bool saved)> done;
};

// Runs a save with the maker's steps; true when every byte was written.
bool RunMakerSave(const MakerSaveSteps& steps);

// The save dialog of every maker: it opens in the remembered save folder with the proposed
// name; the path chosen, or "" when the user cancels or names no file.
std::string AskSaveTarget(const std::string& proposed, const std::string& pattern, bool longNames);

// Remembers the folder of a written style for the next save, in memory and in the settings
// under the key (empty: "Save " + the destination model's name).
void RememberSaveFolder(const std::string& folder, const std::string& key = std::string());

// Warns when `bytes`, taken up to whole kibibytes, need more than the disk of `folder` has
// free; the save goes on after it. A disk whose free space is unknown counts as roomy.
void WarnIfShortOfSpace(const std::string& folder, std::int64_t bytes);

// Whether a file or folder is at the path.
bool SavePathExists(const std::string& path);

// Asks before a save replaces a file the dialog did not ask about (a name the maker's rules
// changed), with the question given; false when the file is there and the user does not say
// Yes (No is the default).
bool MayReplace(const std::string& path, const std::string& question);

// Message text `number` of the user's language with %1, %2, ... replaced by the values, in
// the order given (a save telling what does not fit and by how much).
std::string MessageWith(std::size_t number, std::initializer_list<std::string> values);
// The message text of a save whose file image could not be built though the style is not
// too big for it (%1: the model's name); the error log says what failed.
inline constexpr std::size_t kFileNotBuiltText = 239;

// The words of a maker's memory information box in the user's language.
enum class MemoryInfoWord {
    Title, MaxBytes, UsedBytes, BankMemory,
    // A Korg bank's group line: "Styles 1-4: 2 styles, 900 of 16384 bytes - too large".
    Group, Style, Styles, Of, Bytes, TooLarge
};
std::string MemoryInfoText(MemoryInfoWord word);

// Where a File > Load dialog offering `pattern` ("*.PAT") opens: the folder the source model's
// files last came from; until one was loaded, the folder the last style was saved in; else the
// program's folder.
std::string LoadDialogStart(const std::string& pattern);

}  // namespace qv
