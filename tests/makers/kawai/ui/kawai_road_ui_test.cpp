// The Kawai models in the running program: chosen from the Config menu, their templates
// loaded, a style saved with File > Save and loaded back with File > Load.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/fake_platform.h"
#include "converter/ui/f_stylecontrol.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/ui/background.h"
#include "makers/kawai/kawai.h"
#include "model/buffers.h"
#include "state/program_state.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

using KawaiInTheProgram = AssembledProgram;

TEST_F(KawaiInTheProgram, ChooseBothModelsSaveAndLoadBack) {
    Start();
    Choose(3, "select_z1000");
    ASSERT_EQ(DestinationModel, kKawaiZ1000Model);
    EXPECT_EQ(SoundList.size(), 212u);
    EXPECT_EQ(DestinationPartCount, 14);
    EXPECT_EQ(StyleName.substr(0, 4), "INIT");
    EXPECT_EQ(EndCalls(), 0);

    Choose(3, "select_cp150");
    ASSERT_EQ(DestinationModel, kKawaiCpModel);
    EXPECT_EQ(SoundList.size(), 741u);
    EXPECT_EQ(DestinationPartCount, 12);

    // The panel offers the CP models; choosing one loads its sound list.
    ASSERT_NE(StylePanel(), nullptr);
    QComboBox* models = StylePanel()->CmbModel;
    ASSERT_EQ(models->count(), 4);
    EXPECT_TRUE(models->isVisible());
    EXPECT_EQ(models->currentText(), QStringLiteral("CP170/150/130"));
    EXPECT_TRUE(TextFilePath.ends_with("rom_150.snd")) << TextFilePath;
    models->setCurrentIndex(0);
    StylePanel()->CmbModelClick();
    Settle();
    EXPECT_EQ(KawaiDeviceName, "CP205/185/175/155");
    EXPECT_TRUE(TextFilePath.ends_with("rom_205.snd")) << TextFilePath;
    EXPECT_EQ(models->count(), 4);

    // The user names the style in the panel; File > Save writes the CP file, File > Load
    // reads it back.
    StylePanel()->FileName->setText(QStringLiteral("My Ballad"));
    const std::string path = Home().File("My Ballad.E51");
    AnswerFileDialog(path);
    Choose(0, "sav_kn");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 2364u);

    AnswerFileDialog(path);
    Choose(0, "lod_kn");
    EXPECT_EQ(LastLoadedFile.substr(LastLoadedFile.rfind('/') + 1), "MY BALLAD.E51");
    EXPECT_EQ(StyleName.substr(0, 9), "My Ballad");
    EXPECT_EQ(EndCalls(), 0);
}

// The panel's controls, as a user sees them, after every destination change: no shown
// control covers another, the tempo row least of all, and all lie inside the panel. The CP
// offers its models below the tempo row, the Z1000 none; the Yamaha destination between
// them has a list of its own.
TEST_F(KawaiInTheProgram, TheCpModelListStandsClearOfTheTempoRowAtEveryModel) {
    Start();
    const auto expectNothingOverlaps = [](const std::string& when) {
        SCOPED_TRACE(when);
        F_StyleControl* panel = StylePanel();
        ASSERT_NE(panel, nullptr);
        std::vector<QWidget*> shown;
        for (QWidget* child : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden()) shown.push_back(child);
        for (QWidget* child : shown)
            EXPECT_TRUE(panel->rect().contains(child->geometry())) << child->metaObject()->className() << " sticks out";
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->metaObject()->className() << " and " << shown[j]->metaObject()->className();
        if (DestinationModel == kKawaiZ1000Model) {
            EXPECT_TRUE(panel->CmbModel->isHidden());
        }
        if (DestinationModel != kKawaiCpModel) return;
        ASSERT_FALSE(panel->CmbModel->isHidden());
        ASSERT_FALSE(panel->CmbLabel->isHidden());
        EXPECT_FALSE(ProgramTexts[108].empty());
        EXPECT_EQ(panel->CmbLabel->text().toStdString(), ProgramTexts[108]);   // "Model"
        // Name, tempo, model: one below the other.
        EXPECT_GT(panel->CmbLabel->geometry().top(), panel->Tempo->geometry().bottom());
        EXPECT_GT(panel->CmbModel->geometry().top(), panel->CmbLabel->geometry().bottom());
        for (QWidget* tempoRow : {static_cast<QWidget*>(panel->Tempo), static_cast<QWidget*>(panel->Label3)}) {
            EXPECT_FALSE(panel->CmbModel->geometry().intersects(tempoRow->geometry()));
            EXPECT_FALSE(panel->CmbLabel->geometry().intersects(tempoRow->geometry()));
        }
    };
    for (const char* key : {"select_cp150", "select_z1000", "select_cp150", "select_sff", "select_cp150", "select_z1000"}) {
        Choose(3, key);
        expectNothingOverlaps(key);
    }
    Choose(3, "select_cp150");
    ASSERT_EQ(DestinationModel, kKawaiCpModel);
    QComboBox* models = StylePanel()->CmbModel;
    for (int i : {0, 3, 1, 2}) {
        models->setCurrentIndex(i);
        StylePanel()->CmbModelClick();
        Settle();
        ASSERT_EQ(KawaiDeviceName, models->itemText(i).toStdString());
        expectNothingOverlaps(KawaiDeviceName);
        // The mode line follows the choice.
        EXPECT_TRUE(Window().BackgroundPage->LbMode->text().endsWith(models->itemText(i)))
            << Window().BackgroundPage->LbMode->text().toStdString();
    }
}

// The Z1000 reads DOS names only: a style is saved under 8 capital characters and the
// extension, the user is told that name when it is not the one typed, and asked before
// it replaces a file of that name.
TEST_F(KawaiInTheProgram, AZ1000StyleIsSavedUnderAShortCapitalNameThatTheUserIsTold) {
    Start();
    Choose(3, "select_z1000");
    ASSERT_EQ(DestinationModel, kKawaiZ1000Model);
    const std::vector<MessageBoxView>& messages = Fake().dialogs.messages;
    const struct { const char* typed; const char* saved; } cases[] = {
        {"kawai8beat.AL2", "KAWAI8BE.AL2"},
        {"road.al2", "ROAD.AL2"},
        {"GROOVE.AL2", "GROOVE.AL2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Fake().dialogs.messages.clear();
        AnswerFileDialog(Home().File(c.typed));
        Choose(0, "sav_kn");
        ASSERT_TRUE(std::filesystem::exists(Home().File(c.saved)));
        EXPECT_EQ(std::filesystem::file_size(Home().File(c.saved)), 2208u);
        if (std::string(c.typed) == c.saved) {
            EXPECT_TRUE(messages.empty()) << messages.front().text;
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(Home().File(c.typed)));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find(c.saved), std::string::npos) << messages[0].text;
    }

    // The short name is taken: the user is asked, naming the file; No keeps it as it was.
    const std::string taken = Home().File("KAWAI8BE.AL2");
    std::ofstream(taken, std::ios::binary | std::ios::trunc) << "keep";
    for (const int answer : {1, 0}) {   // No, then Yes
        SCOPED_TRACE(answer);
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{answer, false});
        AnswerFileDialog(Home().File("kawai8beat.AL2"));
        Choose(0, "sav_kn");
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].text.find("KAWAI8BE.AL2"), std::string::npos) << messages[0].text;
        EXPECT_EQ(std::filesystem::file_size(taken), answer == 1 ? 4u : 2208u);
    }
}

}  // namespace
}  // namespace qv::testing
