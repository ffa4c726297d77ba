// The Kawai models in the running program: chosen from the Config menu, their templates
// loaded, a style saved with File > Save and loaded back with File > Load.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <filesystem>

#include "common/fake_platform.h"
#include "converter/ui/f_stylecontrol.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "makers/kawai/kawai.h"
#include "model/buffers.h"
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

}  // namespace
}  // namespace qv::testing
