// The scripted stand-in for the desktop: answers every dialog from a queue of scripted
// answers (or the default button when the queue is empty), records what was shown, and
// keeps settings, status labels and a fake file system in memory. Tests reach it through
// Fake() and reset it through ResetFakePlatform().
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/platform.h"

namespace qv {

class FakeDialogs : public DialogHost {
public:
    MessageBoxAnswer ShowMessageBox(const MessageBoxView& view) override;
    PopupAnswer ShowPopupList(const PopupView& view) override;
    std::optional<std::string> ShowInputBox(const std::string& caption, const std::string& initialText) override;
    FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) override;

    // Scripted answers, taken front first; an empty queue answers with the default button,
    // a cancelled popup, the initial text and a cancelled file dialog.
    std::deque<MessageBoxAnswer> messageAnswers;
    std::deque<PopupAnswer> popupAnswers;
    std::deque<std::optional<std::string>> inputAnswers;
    std::deque<FileDialogAnswer> fileAnswers;

    // What was shown, in order.
    std::vector<MessageBoxView> messages;
    std::vector<PopupView> popups;
    std::vector<std::string> inputCaptions;
    std::vector<FileDialogRequest> fileRequests;
};

class FakeFeedback : public FeedbackHost {
public:
    void SetMousePointer(int code) override { pointer = code; pointerHistory.push_back(code); }
    void Beep() override { ++beeps; }
    void YieldEvents() override { ++yields; }
    void StatusChanged(int page, const std::string& caption) override { statusCaptions[page] = caption; }
    void RepaintBackground() override { ++backgroundRepaints; }
    // Every character is 7 pixels wide and a line 13 pixels high, like a small UI font.
    int TextWidthPixels(const std::string& text, TextFont) override {
        return static_cast<int>(text.size()) * charWidth;
    }
    int TextHeightPixels(const std::string&, TextFont) override { return lineHeight; }

    int pointer = 0;
    std::vector<int> pointerHistory;
    int beeps = 0;
    int yields = 0;
    int backgroundRepaints = 0;
    int charWidth = 7;
    int lineHeight = 13;
    std::map<int, std::string> statusCaptions;
};

class FakeSettings : public SettingsStore {
public:
    std::optional<std::string> Get(const std::string& app, const std::string& section,
                                   const std::string& key) override;
    void Save(const std::string& app, const std::string& section, const std::string& key,
              const std::string& value) override;
    void Delete(const std::string& app, const std::string& section, const std::string& key) override;
    std::vector<std::pair<std::string, std::string>> List(const std::string& app,
                                                          const std::string& section) override;
    int saves = 0;

private:
    struct Entry { std::string app, section, key, value; };
    std::vector<Entry>::iterator Find(const std::string& app, const std::string& section, const std::string& key);
    std::vector<Entry> entries_;   // in the order first stored
};

class FakeProcesses : public ProcessLauncher {
public:
    bool Start(const std::vector<std::string>& argv, const std::string& workingFolder) override {
        started.push_back({argv, workingFolder});
        return startSucceeds;
    }
    struct Call { std::vector<std::string> argv; std::string workingFolder; };
    std::vector<Call> started;
    bool startSucceeds = true;
};

class FakeFiles : public FileSystemHost {
public:
    bool MoveToTrash(const std::vector<std::string>& paths) override {
        trashed.push_back(paths);
        return trashSucceeds;
    }
    std::int64_t FreeBytes(const std::string&) override { return freeBytes; }
    std::vector<std::vector<std::string>> trashed;
    bool trashSucceeds = true;
    std::int64_t freeBytes = std::int64_t{1} << 40;
};

class FakeMidiOut : public MidiOutEnumerator {
public:
    std::vector<MidiOutCaps> ListDevices() override { return devices; }
    std::vector<MidiOutCaps> devices;
};

// A sequencer that plays nothing: it keeps the devices the commands open, and a position
// moves only when a test sets it. Every command is recorded as its media-control string.
class FakeSequencer : public Sequencer {
public:
    std::int32_t Open(const std::string& path, const std::string& alias) override;
    std::int32_t Play(const std::string& alias, std::int32_t fromStep, std::int32_t toStep = -1) override;
    std::string Mode(const std::string& alias) override;
    std::optional<std::int32_t> PositionSteps(const std::string& alias) override;
    std::optional<std::int32_t> LengthSteps(const std::string& alias) override;
    std::int32_t Seek(const std::string& alias, std::int32_t step) override;
    std::int32_t Stop(const std::string& alias) override;
    std::int32_t Close(const std::string& alias) override;

    struct Device {
        std::string path;
        std::string mode = "stopped";       // "stopped" or "playing"
        std::int32_t positionSteps = 0;
        std::int32_t lengthSteps = 0;
        std::int32_t toStep = -1;           // the end of the last play command
    };
    std::map<std::string, Device> devices;  // by alias
    // "open F type sequencer alias A", "play A from 0 to 12 " / "play A from 0 ",
    // "status A mode", "status A position", "status A length", "seek A to 8", "stop A", "close A".
    std::vector<std::string> commands;
    std::int32_t lengthSteps = 64;          // the length every file opened reports
    // Scripted failures: a nonzero result is answered (and the command does nothing).
    std::int32_t openResult = kSequencerOk;
    std::int32_t playResult = kSequencerOk;
    std::int32_t stopResult = kSequencerOk;
};

struct FakePlatformSet {
    FakeDialogs dialogs;
    FakeFeedback feedback;
    FakeSettings settings;
    FakeProcesses processes;
    FakeFiles files;
    FakeMidiOut midiOut;
    FakeSequencer sequencer;
};

// The fake services (the same objects InstallFakePlatform installs).
FakePlatformSet& Fake();
// Clears every script, record and stored setting, and installs the fake everywhere.
void ResetFakePlatform();

}  // namespace qv
