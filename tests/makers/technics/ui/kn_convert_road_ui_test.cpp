// A user's conversion into the KN5000 in the running program: the KN5000 chosen from the
// Config menu, a real Yamaha style loaded with the converter's Yamaha button, "Convert >"
// clicked, and the converted parts played from the buttons beside the destination parts.
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "convert/maker_module.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "convert/convert_state.h"
#include "playback/mci_control.h"
#include "state/program_state.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

class KnConvertRoad : public AssembledProgram {
protected:
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text().startsWith(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    void Click(QWidget* control) {
        QTest::mouseClick(control, Qt::LeftButton);
        Settle();
    }
};

TEST_F(KnConvertRoad, AYamahaStyleConvertedIntoTheKn5000PlaysItsParts) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, kKn5000);
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};

    Click(Window().ModulesBar->btModuleSelect[0]);
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
    ASSERT_NE(converter, nullptr);
    for (int p = 0; p < DestinationPartCount; ++p)
        ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "template part " << p;

    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*style);
    Click(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, 33);
    Fake().dialogs.messages.clear();
    Click(converter->btConvert);
    for (const MessageBoxView& box : Fake().dialogs.messages)
        EXPECT_EQ(box.text.find("not available"), std::string::npos) << box.text;

    // Every main of the KN5000 holds the converted notes, its drum track a KN kit and its
    // composer the time signature of the style (4/4: code 7).
    for (std::uint8_t p : {0, 1, 2, 3}) {
        EXPECT_TRUE(StylePartHasData(p)) << "part " << int{p};
        EXPECT_GE(StyleHeaders(p, 0).Sound, 112 + 128) << "part " << int{p};
        EXPECT_EQ(ComposerParaTable.At(p, kKnRowTimeSignature), 7) << "part " << int{p};
    }

    // The first destination part plays from its button and stops again.
    QPushButton* play = converter->btPlay[16];
    ASSERT_TRUE(play->isVisible());
    Click(play);
    EXPECT_TRUE(IsPlaying);
    EXPECT_EQ(play->text(), F_StyleConverter::PlayingPlayGlyph());
    const auto& commands = Fake().sequencer.commands;
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("play ", 0) == 0; }))
        << "the sequencer was not told to play";
    Click(play);
    EXPECT_FALSE(IsPlaying);
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
