// Taking paths apart, the remembered folder of each model, and short file names.
// Paths use "/". Every helper keeps the folder part of a path as it was given: only the
// file name after the last "/" is ever cleaned, shortened or upper-cased.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// The folder to start a file dialog in: the remembered folder of the model (ModelPaths;
// savers pass ModelCount) followed by "/", else the default without a trailing "*". A
// remembered folder stored with a trailing "/" is stored without it afterwards.
std::string GetModelPath(std::uint8_t model, const std::string& defaultPath);

// The user's own folder for the styles of a model: ~/QuintVrd/<model name> (a "/" of the
// name becomes "-"); "" when HOME is not known. Only the name is computed.
std::string UserSaveFolder(std::uint8_t model);
// The user's own folder that holds those of every model: ~/QuintVrd ("" without HOME).
std::string UserFilesFolder();

// The part after the last "/" (the whole path when it has none); with the flag, without
// its extension.
std::string GetFileName(const std::string& path, bool withoutExtension = false);

// The part before the last "/"; "" when the path has no "/" or only a leading one.
std::string GetFolder(const std::string& path);

// From the last "." of the file name to its end, dot included; "" when the file name has
// no "." or ends with it. Dots in folder names are never taken for an extension.
std::string GetExtension(const std::string& path);

// The file name (without folder) with the new extension; the pattern may carry the file
// dialog's "*" ("*.sty" and "sty" both give ".sty"). Both variables are changed.
std::string ChangeExtension(std::string& path, std::string& pattern);

// The path with its file name cleaned, trimmed, cut to at most eight characters before the
// extension and put in upper case, extension included; the folder stays as given.
std::string MakeShortFileName(const std::string& path);

// Floppy drives do not exist here and the current folder is never changed: does nothing.
void ResetCurrentDir(const std::string& path);

// The path of the file named `name` in `folder`, found without regard to case (an exact
// match wins); "" when there is none. The folder part is never searched or changed.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

// The file name of the path as the file is named on disk, for the user to read: a name the
// program put into capitals is found again without regard to case; the name as given when
// no such file is there.
std::string OwnFileName(const std::string& path);

}  // namespace qv
