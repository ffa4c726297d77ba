// The commands that save, load and merge map files: the File menu's "load_reference", the
// window's Load, Merge and Save buttons, the choice of the map loaded at start and the
// load at start itself. They talk to the user through the status line, the program's
// message box and the file dialog, and change the current map only when a file was read
// and accepted.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "refmap/refmap_file.h"

namespace qv {

// The folder the map dialogs open in: saved maps are the user's files, so they live in
// the per-user data folder (the program folder is read-only).
std::string RefMapFolder();

// The two name boxes of the window, handed in and taken back by the commands.
struct RefMapNameBoxes {
    std::string mapName;        // ctlMapName
    std::string autoLoadName;   // ctlAutoLoadMap
};

// What the window and the converter windows do when the map or its name changed; the
// window module installs these, and an empty function does nothing.
struct RefMapWindowLinks {
    std::function<void()> MapReplaced;                        // refill the value grid
    std::function<void(const std::string& name)> NameShown;   // converters' "Map: " tip
};
extern RefMapWindowLinks RefMapLinks;

// Asks about a file made for another model or device (withLine: the header line in
// brackets below the question); a file that is no map, or is cut short, gets a message that
// names it (path). True: go on.
bool AcceptRefMapHeader(const RefMapHeader& header, bool withLine, const std::string& path);

// Replaces the current map by the elements of a map file image (header already read).
void TakeRefMapElements(std::span<const std::uint8_t> file, const RefMapHeader& header);

// The File command: the user picks a map, which replaces the current map. False only when
// the chosen file can't be read.
bool LoadReferenceMap();

// The window's load buttons: 0 and 1 the Load buttons, -1 the load at start (the path in
// AutoLoadMapPath, no dialog, no beep), 2 the choice of the map loaded at start (the
// current map stays). True when the current map was replaced.
bool LoadMapFromWindow(int index, RefMapNameBoxes& boxes);

// Merges a chosen map file into the current map. True when it was merged.
bool MergeReferenceMap(RefMapNameBoxes& boxes);

// Saves the current map under a chosen name. True when the whole file was written.
bool SaveReferenceMap(RefMapNameBoxes& boxes);

void ResetRefMapCommandState();

}  // namespace qv
