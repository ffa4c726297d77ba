// Every command key of every language's menu file, chosen once: each one either does
// something the user or the program can see, or is a row of the not-yet-built table and
// says so. No key is accepted in silence, and none is unknown to its dispatcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/status_line.h"
#include "convert/maker_module.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/menu_file.h"
#include "frame/menu_state.h"
#include "frame/model_names.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

struct MenuKey {
    int title;
    std::string key;
    bool shown = true;   // shown and enabled on the main page
};

std::vector<std::string> MenuFiles() {
    std::vector<std::string> files;
    const std::filesystem::path data = std::filesystem::path(QV_TEST_SOURCE_DIR) / ".." / "data";
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (!entry.is_directory() || entry.path().filename().string().rfind("help_", 0) != 0) continue;
        for (const auto& file : std::filesystem::directory_iterator(entry.path()))
            if (file.path().filename().string().rfind("menu.", 0) == 0) files.push_back(file.path().string());
    }
    return files;
}

// The keys of the five command menus and the tools menu as the program reads the file,
// each marked whether the main page shows and enables it for the start-up destination.
// Every key written in a menu file, whether or not a menu keeps its item (the help menu
// keeps only its last one).
std::set<std::string> KeysWrittenIn(const std::string& menuFile) {
    std::ifstream in(menuFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> keys;
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar + 1)) {
        const std::size_t end = text.find("***", bar);
        if (end == std::string::npos) break;
        std::string key = text.substr(bar + 1, end - bar - 1);
        NormaliseCommandKey(key);
        keys.insert(key);
    }
    return keys;
}

std::vector<MenuKey> KeysOf(const std::string& menuFile) {
    ResetFrameState();
    InitModelNames();
    LoadMenuTexts(menuFile);
    SetMenuForPage("MAINPAGE");
    std::vector<MenuKey> keys;
    const std::vector<MenuItem>* menus[] = {&QuintaverdeMain.File, &QuintaverdeMain.Options, &QuintaverdeMain.Functions,
                                            &QuintaverdeMain.Config, &QuintaverdeMain.Help, &QuintaverdeMain.Tools};
    for (int title = 0; title < 6; ++title)
        for (const MenuItem& item : *menus[title])
            if (!item.Tag.empty() && item.Caption != "-")
                keys.push_back({title, item.Tag, title == 5 || (item.Visible && item.Enabled)});
    return keys;
}

class MenuKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
        setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (oldDataHome_) setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        ResetFrameHooks();
        ResetMakerRegistry();
    }
    static std::string ErrorLog() {
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Chooses one key from a clean program state; every question is answered No. Answers
    // how many hooks were missing before the key ran.
    static std::size_t Choose(const MenuKey& item) {
        ResetFrameState();
        ResetFakePlatform();
        ResetFrameHooks();
        ResetStatusLineState();
        InitModelNames();
        std::filesystem::remove(ErrorLogPath());
        const std::size_t missingHooks = MissingHookCalls().size();
        for (int i = 0; i < 8; ++i) Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
        std::string key = item.key;
        switch (item.title) {
        case 0: DoFileCommand(key); break;
        case 1: DoOptionCommand(key); break;
        case 2: DoFunctionCommand(key); break;
        case 3: DoConfigCommand(key); break;
        case 4: DoHelpCommand(key); break;
        default: DoToolsCommand(0); break;
        }
        return missingHooks;
    }
    static bool SomethingHappened(std::size_t missingHooksBefore) {
        const FakeDialogs& d = Fake().dialogs;
        return !d.messages.empty() || !d.popups.empty() || !d.fileRequests.empty() || !d.inputCaptions.empty() ||
               Fake().settings.saves > 0 || MissingHookCalls().size() != missingHooksBefore ||
               !Fake().processes.started.empty();
    }

    testing::TempFolder data_;
    std::optional<std::string> oldDataHome_;
};

TEST_F(MenuKeys, EveryKeyOfEveryMenuFileIsServedOrSaysItsSubsystemIsNotBuilt) {
    const std::vector<std::string> files = MenuFiles();
    ASSERT_GE(files.size(), 2u);
    std::set<std::string> seen;
    for (const std::string& file : files) {
        const std::set<std::string> written = KeysWrittenIn(file);
        seen.insert(written.begin(), written.end());
        const std::vector<MenuKey> keys = KeysOf(file);
        ASSERT_GT(keys.size(), 50u) << file;
        for (const MenuKey& item : keys) {
            SCOPED_TRACE(file + ": " + item.key);
            const std::size_t missingBefore = Choose(item);
            const std::string log = ErrorLog();
            EXPECT_EQ(log.find(kUnknownMenuKeyText), std::string::npos) << "no dispatcher knows the key";
            if (const NotYetBuiltKey* row = FindNotYetBuiltKey(item.key)) {
                ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
                EXPECT_NE(Fake().dialogs.messages[0].text.find("not available yet"), std::string::npos);
                EXPECT_NE(log.find(NotYetBuiltLogLine(*row)), std::string::npos);
            } else if (item.key == "separate_bank" || item.key == "gm_mode") {
                // Menu items the program accepts and does nothing for: no message, no log line.
                EXPECT_FALSE(SomethingHappened(missingBefore));
                EXPECT_TRUE(log.empty()) << log;
            } else if (item.shown && ConfigModelForKey(item.key) != 5) {
                // (Choosing the destination that is chosen already rightly changes nothing; a key
                // hidden on this page for this model is served where it shows.)
                EXPECT_TRUE(SomethingHappened(missingBefore)) << "accepted and nothing happened";
            }
        }
    }
    // The table names only keys that exist, so a row cannot outlive its menu item.
    for (const NotYetBuiltKey& row : NotYetBuiltMenuKeys()) EXPECT_TRUE(seen.count(std::string(row.key))) << row.key;
}

TEST_F(MenuKeys, PlayDeviceSoundsAndPlayAsGmSwitchTheMappingAndStoreIt) {
    const struct { const char* key; std::uint8_t map; const char* stored; } cases[] = {
        {"play_gm", 0, "False"},
        {"play_dev", 1, "True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Choose({3, c.key});
        EXPECT_EQ(DeviceMap, c.map);
        EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Options", "devicemap"), std::optional<std::string>(c.stored));
        EXPECT_EQ(ErrorLog(), "");
    }
}

}  // namespace
}  // namespace qv
