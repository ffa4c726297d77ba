/*
 * Runs start-up against a real main window and the data folder while the platform is faked, then
 * changes model and language through the Config menu. Control goes through the shared hooks, and
 * results are read back from globals and widgets. The fixture resets the shared state and installs
 * the commands and start-up; the test adds the window hooks and the style panel before it calls
 * InitProgram. Menu commands finish in the event queue, so Settle stands between a trigger and its
 * checks.
 */
#include "frame/startup.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "converter/ui/f_stylecontrol.h"
#include "convert/maker_module.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/refmap_autoload.h"
#include "frame/sound_lists.h"
#include "frame/ui/background.h"
#include "frame/ui/quintaverde_main.h"
#include "frame/ui/startup_window_hooks.h"
#include "model/buffers.h"

namespace qv {
namespace {

// No event loop runs here, and processEvents alone does not carry out a deleteLater, so deferred
// deletions are sent by hand. Repeating the round handles work that an earlier round posted.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The position in the vector is also the item index in MenuAction(3, ...), where 3 is the Config
// section counted from 0. An unknown key gives -1.
int ConfigIndexOf(const std::string& key) {
    for (std::size_t i = 0; i < QuintaverdeMain.Config.size(); ++i)
        if (QuintaverdeMain.Config[i].Tag == key) return static_cast<int>(i);
    return -1;
}

class StartUpWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string because setenv may invalidate the pointer from getenv. If the
        // variable was unset, oldDataDir_ stays empty and TearDown unsets it again.
        if (const char* old = getenv("QV_DATA_DIR")) oldDataDir_ = old;
        setenv("QV_DATA_DIR", (std::string(QV_TEST_SOURCE_DIR) + "/../data").c_str(), 1);
        ResetFrameState();
        ResetFakePlatform();
        ResetFrameHooks();
        ResetModelState();
        ResetSoundListState();
        ResetLanguageFilesState();
        ResetLanguageSelectState();
        ResetRefmapAutoloadState();
        ResetMakerRegistry();
        // Installed after the resets, so that ResetFrameHooks cannot undo it. EndProcess is set
        // last, so requests to end the program are counted instead of carried out.
        InstallFrameCommands();
        InstallStartup();
        Hooks().EndProcess = [this] { ++ended_; };
    }
    void TearDown() override {
        // The window given to these hooks is a local of the test body and is already destroyed
        // here, so they must not stay installed.
        ui::RemoveStartupWindowHooks();
        ResetFrameHooks();
        ResetLanguageSelectState();
        if (oldDataDir_) setenv("QV_DATA_DIR", oldDataDir_->c_str(), 1);
        else unsetenv("QV_DATA_DIR");
    }
    std::optional<std::string> oldDataDir_;
    int ended_ = 0;
};

TEST_F(StartUpWindow, StartsWithTheEnglishMenusAndTheConfigMenuChangesModelAndLanguage) {
    ui::QuintaverdeMain window;
    ui::InstallStartupWindowHooks(window);
    InstallStylePanel(window);
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    // Shown explicitly so that the checks below can tell that start-up hid them.
    panel->CmbModel->show();
    panel->LbUserStyleNr->show();
    CallHook(Hooks().InitProgram, "InitProgram");
    window.show();
    Settle();

    // The style panel is laid out for the destination and shown with the background.
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->CmbModel->isVisible());
    EXPECT_FALSE(panel->CmbLabel->isVisible());
    EXPECT_FALSE(panel->LbUserStyleNr->isVisible());
    EXPECT_EQ(panel->Tempo->width(), 1695 / 15);
    // The name box is at least as designed, and wide enough for the longest style name.
    EXPECT_GE(panel->FileName->width(), 2235 / 15);

    // The section titles of help_eng/menu.Eri that the bar shows (title 5, Tools, stays hidden).
    std::vector<QString> titles;
    for (QAction* action : window.menuBar()->actions()) titles.push_back(action->text());
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Options", "F&unctions", "&Config", "&?", "&Window"}));
    EXPECT_EQ(DestinationModel, 5);
    EXPECT_TRUE(window.windowTitle().contains("KN5000"));
    EXPECT_TRUE(window.BackgroundPage->LbMode->text().endsWith(": Technics KN5000"));

    // A module window open before the model changes is closed by start-up.
    window.ModuleSelectClick(0);
    Settle();
    ASSERT_EQ(window.OpenModuleWindowCount(), 1);

    const int kn2000 = ConfigIndexOf("select_kn2000");
    ASSERT_GE(kn2000, 0);
    QAction* item = window.MenuAction(3, kn2000);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Technics KN2000/ 1200");
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    Settle();

    EXPECT_EQ(DestinationModel, 2);
    EXPECT_EQ(TemplateLoad, kFalse);
    EXPECT_EQ(window.OpenModuleWindowCount(), 0);
    EXPECT_TRUE(window.windowTitle().contains("KN2000"));
    EXPECT_FALSE(window.windowTitle().contains("KN5000"));
    EXPECT_TRUE(window.BackgroundPage->LbMode->text().endsWith(": Technics KN2000/ 1200"));
    // Fetched again because the menu is rebuilt after the change, and the earlier pointer may no
    // longer be valid.
    QAction* again = window.MenuAction(3, ConfigIndexOf("select_kn2000"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isChecked());
    titles.clear();
    for (QAction* action : window.menuBar()->actions()) titles.push_back(action->text());
    EXPECT_EQ(titles.size(), 6u);

    // The language item of the Config menu: German is picked from the offered languages.
    const int language = ConfigIndexOf("language");
    ASSERT_GE(language, 0);
    // Fills PopUpEntry in advance to find the index of Deutsch. The queued answer fits only while
    // the command offers the same languages in the same order.
    PrepareLanguagePopup(InstalledLanguages());
    int german = -1;
    for (std::size_t i = 0; i < QuintaverdeMain.PopUpEntry.size(); ++i)
        if (QuintaverdeMain.PopUpEntry[i].Caption == "Deutsch") german = static_cast<int>(i);
    ASSERT_GE(german, 0);
    Fake().dialogs.popupAnswers.push_back(PopupAnswer{false, true, german});
    window.MenuAction(3, language)->trigger();
    Settle();
    titles.clear();
    for (QAction* action : window.menuBar()->actions()) titles.push_back(action->text());
    EXPECT_EQ(titles,
              (std::vector<QString>{"&Datei", "&Optionen", "&Funktionen", "&Konfiguration", "&?", "&Fenster"}));
    EXPECT_EQ(DestinationModel, 2);
    EXPECT_EQ(ended_, 0);
}

}  // namespace
}  // namespace qv
