// The platform layer: what the program takes from the desktop, behind small interfaces.
// The core calls only these; the real implementations (Qt, ALSA, FluidSynth) live in
// src/platform and the windows library, and a scripted fake (fake_platform.h) answers
// for tests and fuzz targets. The fake is installed until the desktop program installs
// the real ones, so the core never opens a window on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/dialog_views.h"

namespace qv {


// One request to the file select dialog, as the core has prepared it.
struct FileDialogRequest {
    bool save = false;              // save dialog, else open dialog
    std::string title;
    std::string initialFolder;
    std::string fileName;           // proposed name, may hold a wildcard ("*.STY")
    std::string defaultExtension;   // without the dot; empty for none
    std::string filter;             // "Description|pattern|Description|pattern"
    int filterIndex = 0;            // 1-based entry to preselect; 0 = the first
    std::uint32_t flags = 0;        // OFN_ values of the dialog
    bool nameFollowsFilter = false; // a save whose filters are the forms it takes: the name takes the chosen one's ending
    bool makeInitialFolder = false; // the initial folder is the user's own, made when the dialog opens
    std::string hint;               // a line under the file types saying which file to choose; empty for none
};

struct FileDialogAnswer {
    bool accepted = false;          // false: cancelled or failed
    std::string path;               // the chosen full path
    int filterIndex = 0;            // 1-based entry the user left chosen
};

// Everything that shows a window and waits for the user.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual MessageBoxAnswer ShowMessageBox(const MessageBoxView& view) = 0;
    virtual PopupAnswer ShowPopupList(const PopupView& view) = 0;
    // The one-line input box: nullopt when cancelled, else the text as typed.
    virtual std::optional<std::string> ShowInputBox(const std::string& caption,
                                                    const std::string& initialText) = 0;
    virtual FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) = 0;
};

// Font of a text whose width the core needs (message box text area, popup list).
enum class TextFont { MessageBox, PopupList };

// Small feedback of long jobs, the status labels and text measurement.
class FeedbackHost {
public:
    virtual ~FeedbackHost() = default;
    // Mouse pointer over every window: 11 hourglass, 0 default.
    virtual void SetMousePointer(int code) = 0;
    virtual void Beep() = 0;
    // Processes pending window events (painting, timers) without user input, so no
    // command can start while a job that yields is running.
    virtual void YieldEvents() = 0;
    // A status label's caption changed: the window showing it repaints now.
    virtual void StatusChanged(int page, const std::string& caption) = 0;
    // Repaints the background page of the main window.
    virtual void RepaintBackground() = 0;
    virtual int TextWidthPixels(const std::string& text, TextFont font) = 0;
    virtual int TextHeightPixels(const std::string& text, TextFont font) = 0;
};

// Per-user settings of one application name, in sections of keys. Keys are compared
// without regard to case; any key text (slashes, trailing blanks) is stored unharmed.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> Get(const std::string& app, const std::string& section,
                                           const std::string& key) = 0;
    virtual void Save(const std::string& app, const std::string& section, const std::string& key,
                      const std::string& value) = 0;
    virtual void Delete(const std::string& app, const std::string& section, const std::string& key) = 0;
    // The keys and values of a section in the order they were first stored.
    virtual std::vector<std::pair<std::string, std::string>> List(const std::string& app,
                                                                  const std::string& section) = 0;
};

// Starting other programs: always an argument vector, never a shell command line.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program detached in the given working folder; false when it cannot start.
    virtual bool Start(const std::vector<std::string>& argv, const std::string& workingFolder) = 0;
};

// Files and disks.
class FileSystemHost {
public:
    virtual ~FileSystemHost() = default;
    // Moves exactly the named files to the desktop trash; true when none was left behind.
    virtual bool MoveToTrash(const std::vector<std::string>& paths) = 0;
    // Free bytes on the file system holding the path; -1 when the query fails.
    virtual std::int64_t FreeBytes(const std::string& path) = 0;
};

// One MIDI output device as the device list shows it (the fields of a Windows
// MIDIOUTCAPS record; the name is what the user reads).
struct MidiOutCaps {
    std::uint16_t manufacturerId = 0;
    std::uint16_t productId = 0;
    std::uint32_t driverVersion = 0;
    std::string productName;        // at most 31 characters
    std::uint16_t technology = 0;   // 1 port, 2 synthesiser, 3 square wave, 4 FM, 5 mapper, 6 wavetable, 7 software synth
    std::uint16_t voices = 0;
    std::uint16_t notes = 0;
    std::uint16_t channelMask = 0;
    std::uint32_t support = 0;
};

class MidiOutEnumerator {
public:
    virtual ~MidiOutEnumerator() = default;
    virtual std::vector<MidiOutCaps> ListDevices() = 0;
};

// Results of the sequencer commands: 0 is success, anything else names the failure, the way
// media-control commands answer with an error number.
enum SequencerResult : std::int32_t {
    kSequencerOk = 0,
    kSequencerAliasInUse = 1,       // open: a device is already open under that alias
    kSequencerNotOpen = 2,          // no device is open under that alias
    kSequencerFileNotFound = 3,     // open: the file cannot be read
    kSequencerBadFile = 4,          // open: not a Standard MIDI File this sequencer can play
    kSequencerOutOfRange = 5,       // play or seek: a position beyond the file or behind the end
    kSequencerNoSound = 6,          // play: the synthesizer or its SoundFont cannot be loaded
};

// The sequencer that plays Standard MIDI Files, driven by the media-control commands the
// players send. Each open file is a device known by its alias ("midifile", "song", "reset");
// aliases are compared exactly. Positions and lengths are counted in sixteenth notes (a
// quarter note's ticks divided by 4; 48 ticks in files of 192 ticks per quarter), the unit
// the players exchange with the sequencer.
class Sequencer {
public:
    virtual ~Sequencer() = default;
    // "open <path> type sequencer alias <alias>": the device starts stopped at position 0.
    // An alias in use keeps its device and file: the open fails with kSequencerAliasInUse.
    virtual std::int32_t Open(const std::string& path, const std::string& alias) = 0;
    // "play <alias> from <fromStep> [to <toStep>] ": plays from one position to another in real
    // time, then stops there; toStep < 0 plays to the end of the file, and a toStep past the
    // end also ends at the end. A play while the device plays starts again from fromStep.
    virtual std::int32_t Play(const std::string& alias, std::int32_t fromStep, std::int32_t toStep = -1) = 0;
    // "status <alias> mode": "playing", "stopped", or "not ready" when nothing is open there.
    virtual std::string Mode(const std::string& alias) = 0;
    // "status <alias> position" and "status <alias> length", in sixteenth notes; nullopt when
    // no device is open under the alias.
    virtual std::optional<std::int32_t> PositionSteps(const std::string& alias) = 0;
    virtual std::optional<std::int32_t> LengthSteps(const std::string& alias) = 0;
    // "seek <alias> to <step>": stops the device and moves its position.
    virtual std::int32_t Seek(const std::string& alias, std::int32_t step) = 0;
    // "stop <alias>": stops at once (no note goes on sounding); the device stays open and
    // keeps its position.
    virtual std::int32_t Stop(const std::string& alias) = 0;
    // "close <alias>": stops at once and frees the alias.
    virtual std::int32_t Close(const std::string& alias) = 0;
};

// The services in force. Every pointer is set: the fake stands in for any the program
// has not replaced.
struct Platform {
    DialogHost* dialogs = nullptr;
    FeedbackHost* feedback = nullptr;
    SettingsStore* settings = nullptr;
    ProcessLauncher* processes = nullptr;
    FileSystemHost* files = nullptr;
    MidiOutEnumerator* midiOut = nullptr;
    Sequencer* sequencer = nullptr;
};

// The services in force (the scripted fake until InstallPlatform is called).
Platform& Host();
// Installs services; null members keep the fake's.
void InstallPlatform(const Platform& platform);
// Back to the fake for everything (tests call it through their subsystem resets).
void InstallFakePlatform();

}  // namespace qv
