#include "support/ui/assembled_program.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/platform.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "platform/windows1252.h"
#include "state/program_state.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace qv::testing {
namespace {

using DestinationChange = AssembledProgram;

// Every destination model the Config menu offers, chosen through the menu in turn and the
// start model chosen back after each: the menus are rebuilt while the chosen menu is still
// handling the click, and start-up runs again for the new model each time.
TEST_F(DestinationChange, EveryModelOfTheConfigMenuInTurnAndBack) {
    Start();
    const int start = DestinationModel;
    std::string startKey;
    std::vector<std::pair<std::string, int>> models;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        const int model = ConfigModelForKey(key);
        if (model < 0) continue;
        if (model == start) startKey = item.Tag;
        else if (item.Visible && item.Enabled) models.emplace_back(item.Tag, model);
    }
    ASSERT_FALSE(startKey.empty());
    // The Yamaha destination is built, whatever else is.
    ASSERT_TRUE(std::any_of(models.begin(), models.end(), [](const auto& m) { return m.second == 33; }));
    for (const auto& [key, model] : models) {
        SCOPED_TRACE(key);
        Choose(3, key);
        EXPECT_EQ(DestinationModel, model);
        EXPECT_EQ(EndCalls(), 0);
        ASSERT_NE(MenuItem(3, startKey), nullptr) << "the menus were not built again";
        Choose(3, startKey);
        EXPECT_EQ(DestinationModel, start);
        EXPECT_EQ(EndCalls(), 0);
    }
}

// The converter maximised, then another destination model from the Config menu: the
// converter closes and the title names the new model, not the one it had when the
// converter was maximised.
TEST_F(DestinationChange, TheTitleNamesTheNewModelAfterAMaximisedConverterClosed) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    std::string kawaiKey;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        if (ConfigModelForKey(key) == 37 && item.Visible && item.Enabled) kawaiKey = item.Tag;
    }
    ASSERT_FALSE(kawaiKey.empty());
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    ASSERT_NE(Window().ModuleWindow(0), nullptr);
    Window().ModuleWindow(0)->showMaximized();
    Settle();
    const QString before = Window().windowTitle();
    Choose(3, kawaiKey);
    Settle();
    EXPECT_EQ(DestinationModel, 37);
    EXPECT_EQ(Window().ModuleWindow(0), nullptr);
    const QString title = Window().windowTitle();
    EXPECT_NE(title, before);
    EXPECT_EQ(title, FromWindows1252(QuintaverdeMain.Caption));
    EXPECT_TRUE(title.contains(FromWindows1252(ModelNames[37]))) << title.toStdString();
    EXPECT_FALSE(title.contains(FromWindows1252(ModelNames[33]))) << title.toStdString();
    EXPECT_FALSE(Window().ModulesWindow->isMaximized());
}

}  // namespace
}  // namespace qv::testing
