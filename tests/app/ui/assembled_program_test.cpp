#include "support/ui/assembled_program.h"

#include <QMenuBar>

#include <filesystem>

#include "common/platform.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "makers/technics/kn_import.h"
#include "songtostyle/part_editor_model.h"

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

// Several programs built one after the other in one process (a test binary run as a
// whole): each starts as a fresh process would, with its own empty settings file, whatever
// the program before it stored or left behind.
TEST_F(ProgramStart, ASecondProgramInTheSameProcessStartsAsTheFirstDid) {
    Start();
    const std::string firstHome = Home().Path();
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "Deutsch");
    // Another destination, chosen from the Config menu.
    std::string other;
    for (const qv::MenuItem& item : QuintaverdeMain.Config) {
        std::string key = item.Tag;
        NormaliseCommandKey(key);
        const int model = ConfigModelForKey(key);
        if (model >= 0 && model != DestinationModel && item.Visible && item.Enabled) other = item.Tag;
    }
    ASSERT_FALSE(other.empty());
    Choose(3, other);
    ASSERT_NE(DestinationModel, 5);
    // What a session of the song-to-style part editor and a composer import leave behind.
    StsSoloTrack = 3;
    KnPanelVolumes.fill(40);

    TearDown();
    SetUp();
    Start();
    EXPECT_NE(Home().Path(), firstHome);
    EXPECT_FALSE(Host().settings->Get("Quintaverde 2000", "Common", "Language"));
    EXPECT_EQ(LanguageName, "English");
    EXPECT_EQ(DestinationModel, 5);
    EXPECT_EQ(StsSoloTrack, 0);
    EXPECT_EQ(KnPanelVolumes[0], 100);
    // The settings the program writes go to this program's folder.
    Host().settings->Save("Quintaverde 2000", "Common", "Language", "English");
    bool inOwnFolder = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home().Path()))
        inOwnFolder = inOwnFolder || entry.path().extension() == ".ini";
    EXPECT_TRUE(inOwnFolder);
}

}  // namespace
}  // namespace qv::testing
