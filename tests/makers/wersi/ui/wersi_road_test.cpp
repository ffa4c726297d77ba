// The Wersi models on a user's road through the assembled program: each model chosen from
// the Config menu, a real SFF style converted into it with "Convert >", saved with the
// converter's button and loaded back with File > Load; then the saved files imported with
// the Wersi button as the source of a conversion into a Yamaha style.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <tuple>

#include "common/fake_platform.h"
#include "converter/converter_rules.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/converter_window_state.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

int StyleNoteCount() {
    int notes = 0;
    for (const TrackHeader& h : StyleHeaders.InOrder())
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
            if (at < StyleEvents.size() && (StyleEvents[at].Status & 0xF0) == 0x90) ++notes;
        }
    return notes;
}

class WersiRoad : public AssembledProgram {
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
};

TEST_F(WersiRoad, EachWersiModelTakesAConvertedSffStyleSavesItAndLoadsItBack) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    std::vector<std::tuple<int, std::string>> saved;
    for (const auto& [model, file] : {std::tuple{20, "ROAD.STY"}, std::tuple{21, "ROAD.STE"}, std::tuple{22, "Road.sto"}}) {
        SCOPED_TRACE(model);
        const std::string key = ConfigKeyOf(model);
        ASSERT_FALSE(key.empty());
        Choose(3, key);
        ASSERT_EQ(DestinationModel, model);
        EXPECT_EQ(StyleNoteCount(), 0) << "the template holds notes";
        F_StyleConverter& converter = OpenConverter();
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(*style);
        Click(converter.btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        Click(converter.btConvert);
        const int notes = StyleNoteCount();
        ASSERT_GT(notes, 0) << "the conversion left the style empty";
        std::vector<int> parts;
        for (int p = 0; p < DestinationPartCount; ++p)
            if (StylePartHasData(static_cast<std::uint8_t>(p))) parts.push_back(p);

        const std::string path = Home().Path() + "/" + file;
        AnswerFileDialog(path);
        Click(converter.btSave);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        Click(converter.btExit);
        ASSERT_EQ(Window().ModuleWindow(0), nullptr);

        // Another destination and back: the empty template; then File > Load of the file.
        Choose(3, ConfigKeyOf(33));
        Choose(3, key);
        ASSERT_EQ(StyleNoteCount(), 0);
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        for (int p : parts) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;
        EXPECT_GT(StyleNoteCount(), 0);
        saved.emplace_back(model, path);
    }

    // The saved files as conversion sources of a Yamaha style.
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    for (const auto& [model, path] : saved) {
        SCOPED_TRACE(path);
        F_StyleConverter& converter = OpenConverter();
        const std::string name = ModelNames[static_cast<std::size_t>(model)];
        AnswerPopupMenu(QString::fromLatin1(name.substr(name.find(' ') + 1, 8)));
        AnswerFileDialog(path);
        Click(converter.btSourceFormat[4]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        ASSERT_EQ(SourceModel, model);
        EXPECT_TRUE(ImpPartHasData(0));
        Click(converter.btConvert);
        EXPECT_GT(StyleNoteCount(), 0);
        EXPECT_TRUE(StylePartHasData(0));
        Click(converter.btExit);
    }
}

}  // namespace
}  // namespace qv::testing
