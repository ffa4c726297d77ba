// Whole-file input and output, the file select dialog and its filter table, free space
// and the trash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The file last read: its bytes at 0 .. size-1 and 17 zero bytes behind them, so a parser
// may look up to 16 bytes past the end without leaving the array.
extern std::vector<std::uint8_t> FileBuffer;
// The image a writer builds; SaveMemoryToFile writes its first n bytes.
extern std::vector<std::uint8_t> SaveBuffer;
// Callers keep the length LoadFileToMemory returned here.
extern std::int32_t FileSize;

inline constexpr int kFileGuardBytes = 17;   // zero bytes behind a file read into FileBuffer

// Flags of the file select dialog.
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::uint32_t OFN_NOVALIDATE = 0x100;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr std::uint32_t OFN_NOLONGNAMES = 0x40000;
inline constexpr std::uint32_t OFN_LONGNAMES = 0x200000;

// Reads the whole file into FileBuffer and returns its length; 0 for an empty file
// (silently) and on failure (with the read failure message). A path that names no regular
// file creates nothing and fails. FileBuffer is replaced once the file is open.
std::int32_t LoadFileToMemory(const std::string& path);

// Writes the first n bytes of SaveBuffer as the whole file and returns n; 0 on failure,
// with the write failure message unless TemplateLoad is set. The bytes go to a temporary
// file in the target folder that then replaces the target, so a failed save leaves the
// old file whole. n = 0 writes nothing and returns 0 without a message.
std::int32_t SaveMemoryToFile(const std::string& path, std::int32_t n);

// The same for a file of the program's own work folder, which it builds again from the
// user's files: the bytes are not forced to the disk before the file is replaced.
std::int32_t SaveWorkFile(const std::string& path, std::int32_t n);

// The file select dialog. The initial path is a folder, usually followed by a proposed
// name; the pattern an extension with its dot (".STY"), "" for all files; an empty title
// becomes "File Select". Pattern and title are changed as the dialog saw them. Returns the
// chosen path, or "" when the user cancels.
std::string SelectFile(std::string& initialPath, std::string& pattern, std::string& title,
                       bool longNames = false);

// The folder a save dialog opens in. A caller with nothing remembered passes the program
// folder, which is no place for the user's files: then, for a style loaded as it is, the
// folder of the file loaded, else (a converted style) the user's own folder for the
// destination model (UserSaveFolder; the dialog makes it when it opens). Any other folder
// stays.
std::string SaveFolderProposal(const std::string& initialFolder);
// The folder a load dialog opens in: for the program folder, the user's own folder
// (UserFilesFolder) when it exists, else the home folder; any other folder stays.
std::string LoadFolderProposal(const std::string& initialFolder);

// The filter text of the file dialog for a pattern; side "Load" takes SourceModel and may
// rewrite the pattern, any other side takes DestinationModel.
std::string GetFileFilter(std::string& pattern, const std::string& side);

// Free bytes on the file system holding the path, at most 2147483647; -1 when unknown.
std::int32_t GetDiskFree(const std::string& root);

// Moves exactly the named files to the desktop trash; true when none was left behind.
bool RecycleFiles(const std::vector<std::string>& paths);

// Clears FileBuffer, SaveBuffer and FileSize.
void ResetFileIoState();

}  // namespace qv
