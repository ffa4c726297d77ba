// The jobs of the console unpacker: unpack a style set into style folders, pack one style
// folder back into the set or remove a style from it, and the command line around them.
// Every path is taken relative to an explicit folder (the process's current folder when
// the program runs), which is never changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Result of a job that the command line refuses before any job runs: fewer than four
// arguments, a path longer than 255 characters, a bank above 2, a job other than 1 or 2,
// or a selector outside the job's range. Its result file is "ErrF.txt".
inline constexpr int kVintrelBadCommandLine = 15;

// Job 1. Selector 0-15 unpacks one style (adding an empty "New Style" when the set lacks
// it), 99 every style. Returns 0 on success or the job's result code.
int UnpackStyles(const std::string& folder, const std::string& setPath, std::uint8_t bank,
                 std::uint8_t selector);
// Job 2. Selector 0-15 packs the style folder into the set, 48-63 removes style
// selector - 48. Returns 0 on success or the job's result code.
int PackStyle(const std::string& folder, const std::string& setPath, std::uint8_t bank, std::uint8_t selector);

// "Okay.txt" for 0, "Err" + one character + ".txt" otherwise: the digit for 1-9 and the
// upper-case hexadecimal digit for 10-15 ("ErrA.txt" to "ErrF.txt").
std::string VintrelResultFileName(int result);
// A number as the C library's atol reads it, kept to its low eight bits.
std::uint8_t VintrelArgumentByte(const std::string& text);
// The whole program on its arguments (without the program name), in folder: runs the job,
// writes the result file and returns the process's exit code (1, or 8 when the result file
// cannot be created, 9 when it was written short).
int RunVintrel(const std::string& folder, const std::vector<std::string>& args);

// The style folder of style (0-15) in bank (0-2): "Style" + bank digit + hexadecimal digit.
std::string Pa80StyleFolderName(int bank, int style);
// The path of name inside folder, each part matched without regard to case when a file or
// folder of that spelling does not exist; unmatched parts keep the spelling given.
std::string FindPathNoCase(const std::string& folder, const std::string& relative);

}  // namespace qv
