// Where the program finds its folders on Linux.
#pragma once

#include <string>

namespace qv {

// The program folder (read-only data: system/, help_<lang>/, init... folders): the
// installed share/quintvrd beside the executable's prefix, else the source tree's data/
// when the program runs from its build tree. QV_DATA_DIR in the environment overrides both.
std::string FindProgramFolder();

// The folder of the running executable ("" when it cannot be found).
std::string ExecutableFolder();

// The per-user data folder (error log, work and exchange folders, saved reference maps):
// $XDG_DATA_HOME/quintvrd, or ~/.local/share/quintvrd when that variable is unset or not
// an absolute path. Only the name is computed; whoever writes there creates it.
std::string UserDataFolder();

// Creates the folder and any missing parents (mode 0700 for the ones it makes); true when
// the folder exists afterwards.
bool EnsureFolder(const std::string& folder);

// A private folder for the temporary play files, made with mode 0700 under $TMPDIR (or
// /tmp) on first use and the same for the rest of the run; "" when it cannot be made.
std::string PrivateTempFolder();

// Removes the private temporary folder with everything in it; the next PrivateTempFolder()
// makes a new one.
void RemovePrivateTempFolder();

}  // namespace qv
