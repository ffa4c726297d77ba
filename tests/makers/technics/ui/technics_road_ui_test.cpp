// The KN road in the running program, with the Technics module joined to the assembled
// program as its registration will join it: a KN model chosen from the Config menu loads its
// template, File > Load reads a KN set, and the converter's Load reads a composer file of
// another KN model as its source.
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "common/fake_platform.h"
#include "convert/maker_module.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "frame/ui/quintaverde_main.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_test_support.h"
#include "model/buffers.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

using namespace technicstest;

class TechnicsInTheProgram : public AssembledProgram {
protected:
    // Picks the entry of the next popup menu whose caption holds `caption`.
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text().contains(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
};

TEST_F(TechnicsInTheProgram, ChooseAKnModelLoadASetAndAComposerFileAsSource) {
    Start();
    RegisterTechnicsModule();
    Choose(3, "select_kn3000");
    ASSERT_EQ(DestinationModel, kKn3000);
    EXPECT_EQ(FileModel, kKn3000);
    EXPECT_EQ(SoundGroupNames[14], "Memory A");
    EXPECT_EQ(StyleSlotNames[0], "INIT__");
    EXPECT_EQ(EndCalls(), 0);

    // File > Load: a KN3000 set written in code.
    KnFile set(kKn3000);
    set.Track(0, 1, {0x90, 0, 48, 100, 0, 1}).Name(0, "Road Beat");
    const std::string setPath = Home().File("04ROAD.CMP");
    WriteFile(setPath, set.Image());
    AnswerFileDialog(setPath);
    Choose(0, "lod_kn");
    EXPECT_EQ(LastLoadedFile, setPath);
    EXPECT_EQ(StyleSlotNames[0], "ROAD");
    EXPECT_EQ(TrackEvents(0, 1), (std::vector<Ev>{{0, 0x90, 48, 100, 192}}));

    // The converter: a KN2000 composer file picked as the source.
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
    ASSERT_NE(converter, nullptr);
    KnFile source(kKn2000);
    source.Track(1, 1, {0x90, 0, 52, 100, 0, 1}).Name(1, "Latin Source");
    const std::string sourcePath = Home().File("01LATIN.CMP");
    WriteFile(sourcePath, source.Image());
    AnswerPopupMenu("KN2000");
    AnswerFileDialog(sourcePath);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{7, false});   // no save right after the load
    QTest::mouseClick(converter->btSourceFormat[0], Qt::LeftButton);
    Settle();
    EXPECT_EQ(SourceModel, kKn2000);
    EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_NE(ComposerNames[1].find("Latin Source"), std::string::npos);
    EXPECT_EQ(TrackEvents(1, 1), (std::vector<Ev>{{0, 0x90, 52, 100, 192}}));
    EXPECT_EQ(EndCalls(), 0);
    ResetMakerRegistry();
}

}  // namespace
}  // namespace qv::testing
