// The PA80/PA60 side of the Korg module that talks to the console unpacker: the bank
// files' entry tables (names only; the sets themselves are the unpacker's business) and the
// exchange of one job with the unpacker.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv {

// ---- Entry table of a PA80 bank file

// The names of the style entries of one bank file, by style number: an entry of kind 2 puts
// its 18 name bytes at its number; performance entries are passed over. The table is
// walked from the kind byte at 54 in steps of 24 and ends at the first kind other than 2
// and 7, at the end of the image or at position 800. Numbers above 15 are passed over.
std::array<std::string, 16> ReadPa80EntryNames(std::span<const std::uint8_t> image);
// A listed name as the slot list shows it: NULs become blanks, trimmed, and "New Style" or
// an empty name reads "No Data".
std::string CleanPa80SlotName(const std::string& raw);

// ---- Reading a PA80 bank or set for the destination

struct Pa80SetReading {
    bool ok = false;              // the first bank file was read and is a PA80 bank
    std::string firstFile;        // the set's first bank file
    int banks = 0;                // bank files read (1 to 3)
    bool singleFile = true;       // only one bank file makes the set
    bool saveSet = false;         // a .SET folder was chosen: the bank is saved back as a set
    std::uint8_t detectedModel = 0;  // the kind of a file that is not a PA80 bank
    bool copyFailed = false;      // a bank copy could not be written ("Error while saving temp file!")
};
// The set reading of the Korg destination loader for the PA80/PA60: clears the work
// folder's bank copies and style folders, finds the set's first bank file (names ending in
// 01.STY, 02.STY, 03.STY, matched without regard to case), copies each bank file b to
// "PaTemp0" + (b + 1) + ".sty" in workFolder and reads its style names into BankStyleNames
// 16b to 16b + 15 (cleaned: "No Data" for an empty or "New Style" slot). A template load
// never sets saveSet.
Pa80SetReading ReadPa80Set(const std::string& chosenPath, const std::string& workFolder, bool templateLoad);
// Removes the bank copies PaTemp01.sty to PaTemp03.sty and the style folders Style00 to
// Style2F of the work folder, and nothing else.
void RemovePa80WorkFiles(const std::string& workFolder);

// ---- Checking a whole set before it replaces the bank in memory

// The bank files the set reading takes for chosenPath, in order (one to three): the same
// choice of the first file and of the 02 and 03 files beside it as ReadPa80Set makes.
std::vector<std::string> Pa80SetBankFiles(const std::string& chosenPath);

enum class Pa80SetFault {
    None,
    CutShort,         // a bank file ends before the length it gives
    NotABank,         // a bank file's marks, length or entries are not a set's (also the unpacker's refusal)
    StyleUnreadable,  // a listed style unpacks to files that do not read
    UnpackerFailed,   // the unpacker could not be run or gave no answer: nothing is known of the set
};
struct Pa80SetCheck;
struct Pa80BankImage {
    std::string file;                 // the bank file the bytes come from (named in a refusal)
    std::vector<std::uint8_t> bytes;
};

// Reads every bank of a set whole, each through the unpacker in a folder of its own inside
// workFolder (removed afterwards), and every style it unpacks: nothing of the work folder's
// bank copies or style folders is touched.
Pa80SetCheck CheckPa80Set(const std::vector<Pa80BankImage>& banks, const std::string& workFolder);

// ---- Exchange with the unpacker

// Runs the unpacker with the argument vector (argv[0] its absolute path) in the folder and
// waits for it to end without freezing the window, as long as it makes progress (it is
// stopped once it has made none for idleMs); the exit code, or no value when it could not
// start or stalled.
using Pa80ProcessRunner = std::function<std::optional<int>(const std::vector<std::string>& argv,
                                                           const std::string& folder, int idleMs)>;
// Installed by the program's assembly; without it every exchange times out (result 2).
extern Pa80ProcessRunner Pa80RunProcess;
// The unpacker's path; "" means "Vintrel" beside the running executable.
extern std::string Pa80UnpackerPath;
// How long the unpacker may go without progress.
inline constexpr int kPa80UnpackerTimeoutMs = 25000;

struct Pa80ExchangeResult {
    int result = 2;           // 0 done, 1 the unpacker reported an error, 2 no answer in time,
                              // 3 the unpacker program is not there or cannot be run
    std::string resultFile;   // for 1: the name of its result file ("Err3.txt"), or "Exit<code>"
    std::string program;      // for 3: the path the unpacker program was looked for at
    bool programMissing = false;  // for 3: nothing runnable is there at all (else: not executable)
};

struct Pa80SetCheck {
    Pa80SetFault fault = Pa80SetFault::None;
    std::string file;              // the bank file concerned
    int slot = -1;                 // the style concerned (0-47), -1 for the bank file itself
    std::string name;              // its name as the set lists it
    std::string code;              // the unpacker's result ("Err3"), where it gave one
    Pa80ExchangeResult exchange;   // the unpacker's answer, for UnpackerFailed
    std::string detail;            // for the error log
};

// RunPa80Unpacker: one job on the bank copy "PaTemp0" + (bank + 1) + ".sty" of workFolder
// and the style folders it needs. The job runs in a fresh private exchange folder inside
// workFolder that holds a copy of the bank file and the style folders moved in; the result
// is taken from that folder and the unpacker's exit code, so no file left elsewhere can
// answer for it. After the job the style folders move back, the bank copy is replaced by
// the job's set only on success, and the exchange folder is removed.
Pa80ExchangeResult RunPa80Unpacker(const std::string& workFolder, int bank, int selector, int job);

// What the user is told when a job did not succeed (result 1 to 3), for unpacking
// (writing false) or writing a style: a time-out keeps its "Time Out !!" text, the
// unpacker's own error names its result file, and a program that is not there or cannot be
// run is named with its path, in the language loaded. The details go to the error log.
std::string Pa80ExchangeFailureText(const Pa80ExchangeResult& r, bool writing);

// The style folder name of a slot (0-47): "Style" + bank digit + hexadecimal style digit.
std::string Pa80SlotFolderName(int slot);

}  // namespace qv
