// The language files: numbered text records for ProgramTexts and MessageTexts, read from
// the folder of the current language (HelpFolder).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// What one record file yields: the records in file order (a later number replaces an
// earlier one when stored) and, when the reading stopped on a bad record, the description
// of the error that the plain message box shows.
struct RecordFileContents {
    std::vector<std::pair<int, std::string>> records;
    bool failed = false;
    std::string errorDescription;
};

// Where the body of the next record begins at or after p: behind "***", any CR and LF
// bytes and "/"; kNoRecord when no record head follows. Language and menu files share it.
inline constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);
std::size_t NextRecordBody(std::span<const std::uint8_t> image, std::size_t p);

// Parses the bytes of a program or message text file. Each record is "***", any CR and LF
// bytes, "/number/", the text and a closing "***" of its own. Takes any bytes.
RecordFileContents ParseRecordFile(std::span<const std::uint8_t> image);

// The longest text a record may hold.
inline constexpr std::size_t kMaxRecordTextLength = 32767;

// The file of a stem ("progtext", "alert", "menu") in HelpFolder for LanguageName:
// HelpFolder + "/" + stem + "." + first letter of the language + "ri".
std::string LanguageFilePath(const std::string& stem);
// The help folder of a language name: AppPath + "/help_" + its first three letters.
std::string HelpFolderFor(const std::string& languageName);
// The existing file a language file path names: the path itself, else the same language
// folder and file name found without regard to case (the program folder part is kept);
// "" when there is none.
std::string FindLanguageFile(const std::string& path);

// Reads the program texts into ProgramTexts (record 23 also names ModelNames(ModelCount)).
void LoadProgramTexts(const std::string& path);
// Reads the message texts into MessageTexts.
void LoadMessageTexts(const std::string& path);

// The quit command that a missing language file runs (the File dispatcher installs it);
// nothing is run while none is installed.
extern std::function<void()> LanguageFileQuitCommand;
void RunLanguageFileQuitCommand();

// Shows the plain message box with an OK button that the record readers use for a damaged
// file (the program's own texts may not be loaded yet).
void ShowPlainErrorBox(const std::string& description);

// Clears the quit command.
void ResetLanguageFilesState();

}  // namespace qv
