#include "support/ui/assembled_program.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "converter/ui/f_stylecontrol.h"
#include "common/fake_platform.h"
#include "common/platform.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/korg/pa80_exchange.h"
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
    // The PA-80/60 starts from an empty set that the unpacker built beside the program opens.
    Pa80UnpackerPath = QCoreApplication::applicationDirPath().toStdString() + "/../Vintrel";
    struct ClearPath {
        ~ClearPath() { Pa80UnpackerPath.clear(); }
    } clearPath;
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

// The panel's controls a user sees, each with its place; two that share pixels hide each other.
void ExpectNoVisibleControlsOverlap(const F_StyleControl& panel) {
    std::vector<const QWidget*> shown;
    for (const QWidget* child : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) shown.push_back(child);
    ASSERT_GE(shown.size(), 4u) << "name, tempo and their labels at least";
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->metaObject()->className() << " at " << shown[i]->y() << " and "
                << shown[j]->metaObject()->className() << " at " << shown[j]->y();
}

// The Kawai CP shows its model list below the tempo row in a smaller font; the next
// destination lays the panel out for itself: the Yamaha device list below the tempo row in
// its own font, and for a Technics destination no list at all.
TEST_F(DestinationChange, ThePanelIsLaidOutAnewForEachDestination) {
    Start();
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    const std::string cp = ConfigKeyOf(38), sff = ConfigKeyOf(33), kn5000 = ConfigKeyOf(5);
    ASSERT_FALSE(cp.empty());
    ASSERT_FALSE(sff.empty());
    ASSERT_FALSE(kn5000.empty());

    Choose(3, cp);
    ASSERT_EQ(DestinationModel, 38);
    ASSERT_FALSE(panel->CmbModel->isHidden());
    EXPECT_GT(panel->CmbModel->y(), panel->Tempo->geometry().bottom());
    const int cpFont = panel->CmbModel->font().pointSize();

    Choose(3, sff);
    ASSERT_EQ(DestinationModel, 33);
    EXPECT_FALSE(panel->CmbModel->isHidden());
    EXPECT_FALSE(panel->CmbLabel->isHidden());
    EXPECT_GE(panel->CmbModel->y(), panel->Tempo->geometry().bottom());
    EXPECT_GE(panel->CmbModel->y(), panel->CmbLabel->geometry().bottom());
    EXPECT_NE(panel->CmbModel->font().pointSize(), cpFont);
    EXPECT_LE(panel->CmbModel->geometry().bottom(), panel->height());
    ExpectNoVisibleControlsOverlap(*panel);

    Choose(3, kn5000);
    ASSERT_EQ(DestinationModel, 5);
    EXPECT_TRUE(panel->CmbModel->isHidden());
    EXPECT_TRUE(panel->CmbLabel->isHidden());
    EXPECT_TRUE(panel->CmbStyleSelect->isHidden());
    ExpectNoVisibleControlsOverlap(*panel);

    // Back to the Yamaha destination straight from the CP, once more.
    Choose(3, cp);
    Choose(3, sff);
    ASSERT_EQ(DestinationModel, 33);
    EXPECT_FALSE(panel->CmbModel->isHidden());
    ExpectNoVisibleControlsOverlap(*panel);
    EXPECT_EQ(EndCalls(), 0);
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

namespace qv::testing {
namespace {

// A style with changes that are not saved is offered for saving before the destination model
// changes: Cancel keeps the model and the style, No lets them go; a style as loaded or saved
// changes model without a question.
TEST_F(DestinationChange, AChangedStyleIsOfferedForSavingBeforeTheModelChanges) {
    Start();
    const int start = DestinationModel;
    const int other = start == 33 ? 24 : 33;
    const std::string otherKey = ConfigKeyOf(other);
    const std::string startKey = ConfigKeyOf(start);
    ASSERT_FALSE(otherKey.empty());
    ASSERT_FALSE(startKey.empty());
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);

    // As it started: no question.
    Fake().dialogs.messages.clear();
    Choose(3, otherKey);
    EXPECT_EQ(DestinationModel, other);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    Choose(3, startKey);
    ASSERT_EQ(DestinationModel, start);

    // The user changes the tempo in the style panel.
    auto changeTempo = [&](int tempo) {
        panel->Tempo->setFocus();
        panel->Tempo->selectAll();
        QTest::keyClicks(panel->Tempo, QString::number(tempo));
        QTest::keyClick(panel->Tempo, Qt::Key_Return);
        Settle();
        ASSERT_EQ(DestinationTempo, tempo);
    };
    changeTempo(DestinationTempo == 97 ? 98 : 97);
    const std::int16_t changed = DestinationTempo;

    // Cancel: the model and the changed style stay.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({2, false});   // the third button
    Choose(3, otherKey);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("changes that are not saved"), std::string::npos);
    EXPECT_EQ(DestinationModel, start);
    EXPECT_EQ(DestinationTempo, changed);

    // No: the style is dropped and the new model starts with its own.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({1, false});   // the second button
    Choose(3, otherKey);
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(DestinationModel, other);
}

}  // namespace
}  // namespace qv::testing
