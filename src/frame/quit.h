// The end of the program: the main window's close request with its quit question, the
// removal of the temporary files, and the floppy-disk test command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The main window's close request: asks the quit question (Yes/No, Yes the default).
// Yes ends the program through QuitProgram; No sets cancel and the program goes on.
// Without the message texts (start-up failed on them) there is nothing to ask with, and
// the program ends without asking.
void QueryUnload(std::int16_t& cancel);

// Message text 33 with every "VERDE" made "VERDE 2000".
std::string QuitQuestionText();

// Removes the temporary files and ends the process at once (no other close handler
// runs, the style in memory is not saved).
void QuitProgram();

// Removes the private temporary folder (play files and drawings) and the exchange
// folders and files of the Korg set exchange in the Korg work folder, and the PA80 work
// files there. Nothing is removed by a pattern: only the names KorgExchangeFolderNames,
// KorgExchangeFileNames, Pa80WorkFileNames and Pa80StyleFolderNames give. Whatever
// cannot be removed stays, and the next name is tried. Then the Korg work folder itself goes
// when this run made it and nothing is left in it (RemoveOwnKorgWorkFolder).
void CleanUpTempFiles();

// The per-style folders of the Korg set exchange: "STYLE00" to "STYLE5F" (a decimal digit
// 0-5, then a hexadecimal digit in capitals), 96 names.
std::vector<std::string> KorgExchangeFolderNames();
// Its transfer files: "STYLE00.TMP" to "STYLE95.TMP" and "STYLE200.TMP" to "STYLE295.TMP".
std::vector<std::string> KorgExchangeFileNames();

// Removes, in folder, the exchange files and every exchange folder together with the
// files directly in it; a folder that still holds a subfolder stays. Answers how many
// entries were removed.
int RemoveKorgExchangeFiles(const std::string& folder);

// The PA80 set exchange's work files in the Korg work folder: the bank copies
// "PaTemp01.sty" to "PaTemp03.sty" and the style folders "Style00" to "Style2F" (a bank
// digit 0-2, then a hexadecimal digit in capitals).
std::vector<std::string> Pa80WorkFileNames();
std::vector<std::string> Pa80StyleFolderNames();
// Removes, in folder, the PA80 bank copies and style folders (with the files directly in
// them), and the same in its "source" subfolder (the source import's), which then goes
// when nothing else is left in it. Answers how many entries were removed.
int RemovePa80TempFiles(const std::string& folder);

// The "test_format" command: the floppy-disk test tool does not exist on this system,
// so the command says so and does nothing else.
void RunDiskTest();

// The text of that message.
inline constexpr const char* kDiskTestMissingText =
    "The floppy disk test tool is not available on this system.";

}  // namespace qv
