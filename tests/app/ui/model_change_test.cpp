#include "support/ui/assembled_program.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frame/commands.h"
#include "frame/frame_state.h"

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

}  // namespace
}  // namespace qv::testing
