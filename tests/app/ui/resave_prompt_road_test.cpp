// A style saved and loaded back through the File menu is the style on disk: changing the
// destination model afterwards asks nothing, for every maker's save and load, also after the
// converter was opened on it (it empties the name it keeps for its source). A name typed
// into the style panel is a change that is asked about.
#include "support/ui/assembled_program.h"

#include <filesystem>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/ui/save_road_rows.h"
#include "common/fake_platform.h"
#include "converter/ui/f_stylecontrol.h"
#include "frame/ui/module_bar.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

class ResavePromptRoad : public AssembledProgram {};

TEST_F(ResavePromptRoad, AStyleSavedAndLoadedBackChangesModelWithoutAQuestion) {
    Start();
    for (const SaveRoadRow& row : SaveRoadRows()) {
        SCOPED_TRACE(row.key);
        Choose(3, row.key);
        ASSERT_EQ(DestinationModel, row.model);
        const std::string path = SaveRoadTarget(Home().Path(), row);
        AnswerFileDialog(path);
        Choose(0, "sav_kn");
        ASSERT_TRUE(std::filesystem::exists(path));
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        // The converter opened on the style loaded.
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        Fake().dialogs.messages.clear();
        Choose(3, "select_kn2000");
        for (const MessageBoxView& m : Fake().dialogs.messages)
            EXPECT_EQ(m.text.find("changes that are not saved"), std::string::npos) << m.text;
    }

    // A name typed into the style panel is a change: the question comes (No lets it go).
    Choose(3, "select_pegasus");
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    panel->FileName->setFocus();
    panel->FileName->selectAll();
    QTest::keyClicks(panel->FileName, QStringLiteral("RENAMED"));
    QTest::keyClick(panel->FileName, Qt::Key_Return);
    Settle();
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({1, false});   // No
    Choose(3, "select_kn2000");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("changes that are not saved"), std::string::npos);
    EXPECT_EQ(DestinationModel, 2);
}

}  // namespace
}  // namespace qv::testing
