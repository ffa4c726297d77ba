#include "support/ui/assembled_program.h"

#include <QMenuBar>

#include "frame/frame_state.h"

namespace qv::testing {
namespace {

using ProgramStart = AssembledProgram;

TEST_F(ProgramStart, StartsInEnglishWithTheDefaultDestinationAndItsMenus) {
    Start();
    std::vector<QString> titles;
    for (QAction* action : Window().menuBar()->actions()) titles.push_back(action->text());
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Options", "F&unctions", "&Config", "&?", "&Window"}));
    EXPECT_EQ(DestinationModel, 5);
    EXPECT_TRUE(Window().windowTitle().contains("KN5000"));
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
