#include "common/fake_platform.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace qv {
namespace {

bool SameKey(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::unique_ptr<FakePlatformSet>& FakeStorage() {
    static std::unique_ptr<FakePlatformSet> fake = std::make_unique<FakePlatformSet>();
    return fake;
}

Platform FakeServices() {
    FakePlatformSet& f = *FakeStorage();
    return Platform{&f.dialogs, &f.feedback, &f.settings, &f.processes, &f.files, &f.midiOut, &f.sequencer};
}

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

bool FakeSequencer::Open(const std::string& path) {
    commands.push_back("open " + path);
    openPath = path;
    mode = "stopped";
    positionMs = 0;
    return true;
}

bool FakeSequencer::Play(std::int64_t fromMs, std::int64_t toMs) {
    commands.push_back("play " + std::to_string(fromMs) + " " + std::to_string(toMs));
    if (openPath.empty()) return false;
    positionMs = fromMs;
    mode = "playing";
    return true;
}

bool FakeSequencer::Seek(std::int64_t position) {
    commands.push_back("seek " + std::to_string(position));
    if (openPath.empty()) return false;
    positionMs = position;
    mode = "stopped";
    return true;
}

FakePlatformSet& Fake() { return *FakeStorage(); }

void ResetFakePlatform() {
    FakeStorage() = std::make_unique<FakePlatformSet>();
    InstallFakePlatform();
}

Platform& Host() { return Current(); }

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

void InstallFakePlatform() { Current() = FakeServices(); }

}  // namespace qv
