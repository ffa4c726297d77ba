/*
 * Answers dialog, settings and sequencer calls from memory, and holds the table of services the
 * program reaches through Host(). One FakePlatformSet lives in a static pointer and the table
 * holds plain pointers into it, so the two have to change together. Dialog calls record the
 * request, then take the front scripted answer or a default. Sequencer calls record their command
 * text before anything can fail, so a refused command still shows in the record. InstallPlatform
 * replaces services one by one, while ResetFakePlatform builds a new set and points the whole
 * table at it.
 */
#include "common/fake_platform.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace qv {
namespace {

// The size test comes first because std::equal reads as many characters of b as a has. The
// unsigned char parameters keep bytes above 127 from reaching tolower as negative values, which it
// does not allow.
bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Returns the owning pointer by reference, not the set, so that ResetFakePlatform can put a new
// set in its place.
std::unique_ptr<FakePlatformSet>& FakeStorage() {
    static std::unique_ptr<FakePlatformSet> fake = std::make_unique<FakePlatformSet>();
    return fake;
}

// The initializer is positional, so its order must match the members of Platform. The pointers own
// nothing and are valid only until FakeStorage() gets another set.
Platform FakeServices() {
    FakePlatformSet& f = *FakeStorage();
    return Platform{&f.dialogs, &f.feedback, &f.settings, &f.processes, &f.files, &f.midiOut, &f.sequencer};
}

// Starts out with the fakes, so Host() is usable before anything has been installed.
Platform& Current() {
    static Platform current = FakeServices();
    return current;
}

}  // namespace

MessageBoxAnswer FakeDialogs::ShowMessageBox(const MessageBoxView& view) {
    messages.push_back(view);
    if (messageAnswers.empty()) return MessageBoxAnswer{view.defaultButton, false};
    MessageBoxAnswer answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

PopupAnswer FakeDialogs::ShowPopupList(const PopupView& view) {
    popups.push_back(view);
    if (popupAnswers.empty()) return PopupAnswer{true, false, -1};
    PopupAnswer answer = popupAnswers.front();
    popupAnswers.pop_front();
    return answer;
}

std::optional<std::string> FakeDialogs::ShowInputBox(const std::string& caption, const std::string& initialText) {
    inputCaptions.push_back(caption);
    // An empty queue accepts the initial text; a queued nullopt is an answer of its own and is
    // returned as it is.
    if (inputAnswers.empty()) return initialText;
    std::optional<std::string> answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
}

FileDialogAnswer FakeDialogs::ShowFileDialog(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) return FileDialogAnswer{};
    FileDialogAnswer answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

// The app name must match exactly, section and key in any case. The iterator is good only until
// entries_ grows or shrinks.
std::vector<FakeSettings::Entry>::iterator FakeSettings::Find(const std::string& app, const std::string& section,
                                                              const std::string& key) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.app == app && SameKey(e.section, section) && SameKey(e.key, key);
    });
}

std::optional<std::string> FakeSettings::Get(const std::string& app, const std::string& section,
                                             const std::string& key) {
    auto it = Find(app, section, key);
    if (it == entries_.end()) return std::nullopt;
    return it->value;
}

void FakeSettings::Save(const std::string& app, const std::string& section, const std::string& key,
                        const std::string& value) {
    ++saves;
    auto it = Find(app, section, key);
    // Overwriting keeps the entry's place and first spelling: after saving "Left" and then "LEFT",
    // List gives one pair, "Left" with the newer value.
    if (it != entries_.end()) it->value = value;
    else entries_.push_back({app, section, key, value});
}

void FakeSettings::Delete(const std::string& app, const std::string& section, const std::string& key) {
    auto it = Find(app, section, key);
    if (it != entries_.end()) entries_.erase(it);
}

std::vector<std::pair<std::string, std::string>> FakeSettings::List(const std::string& app,
                                                                    const std::string& section) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Entry& e : entries_)
        if (e.app == app && SameKey(e.section, section)) out.emplace_back(e.key, e.value);
    return out;
}

std::int32_t FakeSequencer::Open(const std::string& path, const std::string& alias) {
    commands.push_back("open " + path + " type sequencer alias " + alias);
    if (openResult != kSequencerOk) return openResult;
    if (devices.count(alias)) return kSequencerAliasInUse;
    Device device;
    device.path = path;
    // The length is copied at opening, so changing the sequencer's lengthSteps later affects only
    // devices opened after that.
    device.lengthSteps = lengthSteps;
    devices[alias] = device;
    return kSequencerOk;
}

std::int32_t FakeSequencer::Play(const std::string& alias, std::int32_t fromStep, std::int32_t toStep) {
    // A negative toStep leaves out the end: 0 and -1 give "play A from 0 ", 0 and 12 give "play A
    // from 0 to 12 ". The closing space is part of the recorded text.
    commands.push_back("play " + alias + " from " + std::to_string(fromStep) +
                       (toStep >= 0 ? " to " + std::to_string(toStep) : std::string()) + " ");
    if (playResult != kSequencerOk) return playResult;
    const auto it = devices.find(alias);
    if (it == devices.end()) return kSequencerNotOpen;
    Device& device = it->second;
    // With a length of 64, a start at 64 is accepted and 65 refused; from 8 to 8 passes, from 8 to
    // 4 does not. toStep is compared with the start only, not with the length.
    if (fromStep < 0 || fromStep > device.lengthSteps || (toStep >= 0 && toStep < fromStep))
        return kSequencerOutOfRange;
    device.positionSteps = fromStep;
    device.toStep = toStep;
    device.mode = "playing";
    return kSequencerOk;
}

std::string FakeSequencer::Mode(const std::string& alias) {
    commands.push_back("status " + alias + " mode");
    const auto it = devices.find(alias);
    return it == devices.end() ? std::string("not ready") : it->second.mode;
}

std::optional<std::int32_t> FakeSequencer::PositionSteps(const std::string& alias) {
    commands.push_back("status " + alias + " position");
    const auto it = devices.find(alias);
    if (it == devices.end()) return std::nullopt;
    return it->second.positionSteps;
}

std::optional<std::int32_t> FakeSequencer::LengthSteps(const std::string& alias) {
    commands.push_back("status " + alias + " length");
    const auto it = devices.find(alias);
    if (it == devices.end()) return std::nullopt;
    return it->second.lengthSteps;
}

std::int32_t FakeSequencer::Seek(const std::string& alias, std::int32_t step) {
    commands.push_back("seek " + alias + " to " + std::to_string(step));
    const auto it = devices.find(alias);
    if (it == devices.end()) return kSequencerNotOpen;
    if (step < 0 || step > it->second.lengthSteps) return kSequencerOutOfRange;
    it->second.positionSteps = step;
    // A seek leaves a playing device stopped at the new step; a refused one changes neither mode
    // nor position.
    it->second.mode = "stopped";
    return kSequencerOk;
}

std::int32_t FakeSequencer::Stop(const std::string& alias) {
    commands.push_back("stop " + alias);
    if (stopResult != kSequencerOk) return stopResult;
    const auto it = devices.find(alias);
    if (it == devices.end()) return kSequencerNotOpen;
    // The position stays where it was; only Play and Seek set it here.
    it->second.mode = "stopped";
    return kSequencerOk;
}

std::int32_t FakeSequencer::Close(const std::string& alias) {
    commands.push_back("close " + alias);
    // Shares stopResult with Stop, so a scripted stop failure also keeps the device open and its
    // alias in use.
    if (stopResult != kSequencerOk) return stopResult;
    return devices.erase(alias) ? kSequencerOk : kSequencerNotOpen;
}

FakePlatformSet& Fake() { return *FakeStorage(); }

void ResetFakePlatform() {
    // The assignment destroys the old set, so references taken earlier from Fake() end here, and
    // the table's pointers dangle until the install that must follow.
    FakeStorage() = std::make_unique<FakePlatformSet>();
    InstallFakePlatform();
}

Platform& Host() { return Current(); }

// A null member keeps the service already installed, so a caller can replace just one. The table
// takes no ownership: what is installed must outlive its use through Host().
void InstallPlatform(const Platform& platform) {
    Platform& current = Current();
    if (platform.dialogs) current.dialogs = platform.dialogs;
    if (platform.feedback) current.feedback = platform.feedback;
    if (platform.settings) current.settings = platform.settings;
    if (platform.processes) current.processes = platform.processes;
    if (platform.files) current.files = platform.files;
    if (platform.midiOut) current.midiOut = platform.midiOut;
    if (platform.sequencer) current.sequencer = platform.sequencer;
}

// Overwrites the whole table, which also undoes earlier partial installs; scripts and records in
// the current set stay.
void InstallFakePlatform() { Current() = FakeServices(); }

}  // namespace qv
