/*
 * Carries out the load, merge and save commands for the reference map and keeps the element table,
 * its counter and the displayed names in step. Loading and merging share one path: choose a file,
 * read it into FileBuffer, judge its header, and only then touch RefMapElements, so a cancelled or
 * refused file leaves the elements as they were. The elements are decoded straight from
 * FileBuffer, so this must happen before another file is read. Saving goes the other way, from the
 * table through an image in SaveBuffer to the file. Other windows hear of changes through the
 * callbacks in RefMapLinks.
 */
#include "refmap/refmap_commands.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/app_paths.h"
#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "frame/refmap_autoload.h"
#include "frame/settings_store.h"
#include "refmap/refmap_grid.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

// The callbacks may be empty, so each is tested before it is called.
RefMapWindowLinks RefMapLinks;

namespace {

constexpr const char* kLoadTitle = "Load Reference Map";
constexpr const char* kSaveTitle = "Save Reference Map";
constexpr const char* kMergeTitle = "Merge reference map with current map";
constexpr const char* kNewMapName = "NEW MAP.RMP";
constexpr const char* kOtherInstrument = "This map has been generated for another instrument. Load nevertheless?";

void Beep() {
    if (Host().feedback != nullptr) Host().feedback->Beep();
}

// The length is compared first because the subtraction would wrap for a text shorter than the
// tail. Case matters: a name ending in ".rmp" does not match ".RMP".
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A path ending in a slash names a folder without a file and counts as no choice.
bool Cancelled(const std::string& path) { return path.empty() || path.back() == '/'; }

std::string ModelName() { return DestinationModel < ModelNames.size() ? ModelNames[DestinationModel] : std::string(); }

// The proposed file name of the load and merge dialogs.
std::string ProposedName(const std::string& nameBox) {
    if (nameBox.empty()) return kNewMapName;
    return EndsWith(nameBox, ".RMP") ? nameBox : GetFileName(nameBox, true) + ".RMP";
}

// A refusal of a map file: the message of this number naming the file, the English text
// where the language file gives none.
std::string Refusal(int number, const std::string& english, const std::string& path) {
    const std::string text = FilledMessageText(number, {path});
    return text.empty() ? english + "|" + path : text;
}

// Reads the chosen file; 0 when it can't be read or is empty. The reader names a file it
// cannot read; an empty one is named here, so no refused file ends without a word.
std::int32_t ReadMapFile(const std::string& path) {
    const std::int32_t size = LoadFileToMemory(path);
    FileSize = size;
    std::error_code ec;
    if (size == 0 && std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec)
        ShowMessage(48, Refusal(15, "The file is empty:", path));
    return size;
}

std::span<const std::uint8_t> FileBytes(std::int32_t size) {
    // The view is held within FileBuffer, and a negative size gives an empty one. It owns nothing
    // and is valid only until the buffer is filled again.
    return {FileBuffer.data(), static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, static_cast<std::int64_t>(FileBuffer.size())))};
}

void Finish() {
    ShowStatus(-1);
    SetMousePointer(0);
}

std::string ChooseMap(const std::string& title, const std::string& proposed) {
    std::string start = RefMapFolder() + "/" + proposed;
    std::string pattern = ".RMP";
    std::string heading = title;
    // The dialog starts in this folder, which may not exist before the first map is saved.
    EnsureFolder(RefMapFolder());
    return SelectFile(start, pattern, heading, true);
}

void ShowNameOnConverters(const std::string& name) {
    if (RefMapLinks.NameShown) RefMapLinks.NameShown(name);
}

}  // namespace

std::string RefMapFolder() { return UserDataFolder() + "/maps"; }

// The tests run from hopeless to doubtful: not a map, damaged, fitting, made for another
// instrument. A damaged map is thus refused outright, without first asking about the instrument.
bool AcceptRefMapHeader(const RefMapHeader& header, bool withLine, const std::string& path) {
    if (header.fit == RefMapFit::NotAMap) {
        LogError("reference map refused: no \"VersionId = \" and \"Device = \" lines ending in a line feed");
        ShowMessage(48, Refusal(4, "This file is not a reference map:", path));
        return false;
    }
    // A map cut short inside an element would be taken as a smaller whole map.
    if (header.leftOverBytes != 0) {
        LogError("reference map refused: " + std::to_string(header.leftOverBytes) + " bytes behind the last whole element");
        ShowMessage(48, Refusal(5, "This reference map is damaged or cut short and was not loaded:", path));
        return false;
    }
    if (header.fit == RefMapFit::Fits) return true;
    std::string text = kOtherInstrument;
    if (withLine) text += "|(" + header.questionLine + ")";
    // Only the answer 6 accepts the map; any other result refuses it.
    return ShowMessage(48, text, 2, 4) == 6;
}

void TakeRefMapElements(std::span<const std::uint8_t> file, const RefMapHeader& header) {
    std::vector<RefMapElement> elements = ReadRefMapElements(file, header);
    // Counted before the table grows by one blank element at its end. A file with 120 elements
    // gives a counter of 120 and a table of 121, so code that walks the map must go by the counter
    // and not by the table's size.
    ReferenceMapWindow.mElementCounter = static_cast<std::int32_t>(elements.size());
    elements.resize(elements.size() + 1);
    RefMapElements = std::move(elements);
}

bool LoadReferenceMap() {
    ShowStatus(101, kLoadTitle);
    const std::string path = ChooseMap(kLoadTitle, "*.RMP");
    // Cancelling returns true, and so does a map refused by its header; false means that the file
    // could not be read or was empty. The result does not tell whether the map was replaced.
    if (Cancelled(path)) return true;
    const std::int32_t size = ReadMapFile(path);
    if (size <= 0) {
        Finish();
        return false;
    }
    SetMousePointer(11);
    const RefMapHeader header = ReadRefMapHeader(FileBytes(size), ModelName(), RefMapDeviceName(DestinationModel), false);
    if (AcceptRefMapHeader(header, true, path)) {
        TakeRefMapElements(FileBytes(size), header);
        ReferenceMapWindow.mCurrentMapName = GetFileName(path, true);
        ShowNameOnConverters(ReferenceMapWindow.mCurrentMapName);
        if (RefMapLinks.MapReplaced) RefMapLinks.MapReplaced();
        Beep();
    }
    Finish();
    return true;
}

// The index selects the task: -1 loads the map set for the start without a dialog, 2 chooses that
// map without loading it now, other values load a chosen file. True is returned only when the
// element table was replaced.
bool LoadMapFromWindow(int index, RefMapNameBoxes& boxes) {
    ShowStatus(101, kLoadTitle);
    // The load at start takes no name from the box: a file it cannot load leaves the map
    // without a name, so no stale elements are applied.
    if (index != -1) ReferenceMapWindow.mCurrentMapName = boxes.mapName;
    const std::string path = index == -1 ? AutoLoadMapPath : ChooseMap(kLoadTitle, ProposedName(boxes.mapName));
    // At start an empty AutoLoadMapPath ends here too, without a message.
    if (Cancelled(path)) return false;
    SetMousePointer(11);
    const std::int32_t size = ReadMapFile(path);
    if (size <= 0) {
        Finish();
        return false;
    }
    const RefMapHeader header = ReadRefMapHeader(FileBytes(size), ModelName(), RefMapDeviceName(DestinationModel), false);
    bool replaced = false;
    if (AcceptRefMapHeader(header, true, path)) {
        // The file has passed the header check, but its elements are not taken. Only its path is
        // stored, under a key of the current model, so each model can have its own map.
        if (index == 2) {
            AutoLoadMapPath = path;
            SaveSetting("RefMaps", ReferenceMapKey(DestinationModel), path);
            boxes.autoLoadName = GetFileName(path, true);
        } else {
            TakeRefMapElements(FileBytes(size), header);
            ReferenceMapWindow.mCurrentMapName = path;
            boxes.mapName = GetFileName(path, true);
            ShowNameOnConverters(boxes.mapName);
            if (RefMapLinks.MapReplaced) RefMapLinks.MapReplaced();
            // The load at start stays silent.
            if (index != -1) Beep();
            replaced = true;
        }
    }
    Finish();
    return replaced;
}

bool MergeReferenceMap(RefMapNameBoxes& boxes) {
    ShowStatus(101, kMergeTitle);
    ReferenceMapWindow.mCurrentMapName = boxes.mapName;
    const std::string path = ChooseMap(kMergeTitle, ProposedName(boxes.mapName));
    if (Cancelled(path)) return false;
    const std::int32_t size = ReadMapFile(path);
    if (size <= 0) {
        Finish();
        return false;
    }
    SetMousePointer(11);
    const RefMapHeader header = ReadRefMapHeader(FileBytes(size), ModelName(), RefMapDeviceName(DestinationModel), true);
    if (!AcceptRefMapHeader(header, false, path)) {
        Finish();
        return false;
    }
    // Decoded into a list of its own, so the current map and the incoming one exist side by side
    // for the merge.
    const std::vector<RefMapElement> incoming = ReadRefMapElements(FileBytes(size), header);
    std::int32_t& count = ReferenceMapWindow.mElementCounter;
    // This is a reference to the global counter, so the limited value is written back as well. It
    // keeps the merge from counting elements the table does not have.
    count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(RefMapElements.size()));
    MergeRefMapElements(RefMapElements, count, incoming);
    if (RefMapLinks.MapReplaced) RefMapLinks.MapReplaced();
    // The current name was taken from the box above, so the result reads "Merged: A & B", with A
    // the file just read and B the former map.
    boxes.mapName = "Merged: " + GetFileName(path, true) + " & " + ReferenceMapWindow.mCurrentMapName;
    Beep();
    Finish();
    return true;
}

bool SaveReferenceMap(RefMapNameBoxes& boxes) {
    ShowStatus(101, kSaveTitle);
    ReferenceMapWindow.mCurrentMapName = boxes.mapName;
    std::string proposed = boxes.mapName;
    // Merged maps carry a colon in their name, which file names on Windows can't hold: "Merged: A
    // & B" is proposed as "Merged_ A & B".
    std::replace(proposed.begin(), proposed.end(), ':', '_');
    if (proposed.empty()) {
        proposed = kNewMapName;
    } else if (!EndsWith(proposed, ".RMP")) {
        LongFileNames = kTrue;
        std::string stem = GetFileName(proposed, true);
        proposed = CleanNameForModel(stem, true) + ".RMP";
    }
    const std::string path = ChooseMap(kSaveTitle, proposed);
    // Set back before the test for a cancelled dialog, so no way out leaves long names switched
    // on.
    LongFileNames = kFalse;
    if (Cancelled(path)) {
        Finish();
        return false;
    }
    SetMousePointer(11);
    // The counter leaves out the blank element at the end of a loaded table, and the limit guards
    // against a counter larger than the table.
    const std::int32_t count =
        std::clamp<std::int32_t>(ReferenceMapWindow.mElementCounter, 0, static_cast<std::int32_t>(RefMapElements.size()));
    SaveBuffer = BuildRefMapImage(ModelName(), RefMapDeviceName(DestinationModel), RefMapElements, count);
    const std::int32_t n = static_cast<std::int32_t>(SaveBuffer.size());
    // A short write counts as a failure: there is no beep, and the file is not made the map loaded
    // at start.
    const bool written = SaveMemoryToFile(path, n) == n;
    if (written) Beep();
    // The first map saved for a device, while none is chosen to load at start, becomes the
    // one loaded at start: the box beside the start option names it, and the option is on.
    if (written && AutoLoadMapPath.empty()) {
        AutoLoadMapPath = path;
        SaveSetting("RefMaps", ReferenceMapKey(DestinationModel), path);
        boxes.autoLoadName = GetFileName(path, true);
    }
    ReferenceMapWindow.mCurrentMapName = GetFileName(path, true);
    boxes.mapName = ReferenceMapWindow.mCurrentMapName;
    Finish();
    return written;
}

// Drops the callbacks, so no window is notified until new links are set, and puts the grid back to
// display mode 0.
void ResetRefMapCommandState() {
    RefMapLinks = RefMapWindowLinks{};
    RefGridDisplayMode = 0;
}

}  // namespace qv
