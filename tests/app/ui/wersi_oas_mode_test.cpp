// The Open Art System's two sound sets on the style panel: the user picks XG or Wersi in the
// panel's box, the choice is kept in the settings and decides which sounds a converted style
// gets in the saved file.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "converter/converter_rules.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/settings_store.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

// The sound code of each internal track in a saved .STO header (tracks 0 and 1 the drums),
// for the tracks that play in main A.
std::vector<std::pair<int, int>> PlayingTrackCodes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static constexpr int kSlot[8] = {6, 7, 5, 0, 1, 2, 3, 4};
    std::vector<std::pair<int, int>> codes;
    for (int t = 0; t < 8; ++t) {
        const TrackHeader& h = StyleHeaders(0, t);
        if (h.EventCount <= 1) continue;
        const std::size_t at = 2480u + 4u * static_cast<std::size_t>(kSlot[t]);
        if (at + 1 >= file.size()) return {};
        codes.emplace_back(t, file[at] * 256 + file[at + 1]);
    }
    return codes;
}

class OasSoundSet : public AssembledProgram {
protected:
    F_StyleConverter& OpenConverter() {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        return *converter;
    }

    static void Click(QWidget* control) {
        QTest::mouseClick(control, Qt::LeftButton);
        Settle();
    }

    // A Yamaha style converted into the Open Art System and saved with the converter's button.
    void ConvertAndSave(const std::string& style, const std::string& path) {
        F_StyleConverter& converter = OpenConverter();
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(style);
        Click(converter.btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        Click(converter.btConvert);
        AnswerFileDialog(path);
        Click(converter.btSave);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        Click(converter.btExit);
    }
};

TEST_F(OasSoundSet, ThePanelBoxChoosesTheSoundsAConvertedStyleIsSavedWith) {
    Start();
    Choose(3, ConfigKeyOf(22));
    ASSERT_EQ(DestinationModel, 22);
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    QComboBox* box = panel->CmbModel;
    ASSERT_TRUE(box->isVisible());
    EXPECT_TRUE(panel->CmbLabel->isVisible());
    EXPECT_EQ(panel->CmbLabel->text(), QStringLiteral("Version"));
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0).trimmed(), QStringLiteral("XG"));
    EXPECT_EQ(box->itemText(1).trimmed(), QStringLiteral("Wersi"));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_LE(box->geometry().right(), panel->width()) << "the box sticks out of the panel";
    EXPECT_FALSE(box->geometry().intersects(panel->Tempo->geometry()));

    // The user picks Wersi: kept, and the destination starts again with the box showing it.
    QTest::keyClick(box, Qt::Key_Down);
    Settle();
    EXPECT_EQ(OasMode, 1);
    EXPECT_EQ(GetSetting("Common", "OasMode"), "1");
    box = StylePanel()->CmbModel;
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(box->count(), 2);

    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    const std::string wersiFile = Home().Path() + "/Wersi set.sto";
    ConvertAndSave(*style, wersiFile);
    const auto wersiCodes = PlayingTrackCodes(wersiFile);
    ASSERT_FALSE(wersiCodes.empty());
    for (const auto& [track, code] : wersiCodes) {
        SCOPED_TRACE("track " + std::to_string(track));
        if (track < 2) EXPECT_TRUE(code >= 3896 && code <= 3937) << code << " is no Wersi kit";
        else EXPECT_TRUE(code >= 3513 && code <= 3640) << code << " is no Wersi sound";
    }

    // Back to XG: the same style gets XG sounds and kits.
    QTest::keyClick(StylePanel()->CmbModel, Qt::Key_Up);
    Settle();
    EXPECT_EQ(OasMode, 0);
    EXPECT_EQ(GetSetting("Common", "OasMode"), "0");
    const std::string xgFile = Home().Path() + "/XG set.sto";
    ConvertAndSave(*style, xgFile);
    const auto xgCodes = PlayingTrackCodes(xgFile);
    ASSERT_FALSE(xgCodes.empty());
    for (const auto& [track, code] : xgCodes) {
        SCOPED_TRACE("track " + std::to_string(track));
        if (track < 2) EXPECT_LT(code, 20) << code << " is no XG kit";
        else EXPECT_TRUE(code >= 2001 && code <= 2631) << code << " is no XG sound";
    }

    // Another destination has no such box.
    Choose(3, ConfigKeyOf(33));
    EXPECT_NE(StylePanel()->CmbModel->itemText(0).trimmed(), QStringLiteral("XG"));
}

}  // namespace
}  // namespace qv::testing
