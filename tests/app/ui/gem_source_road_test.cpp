// GEM styles as the source of the style converter in the running program: a WX style folder
// loaded with the Generalmusic button, converted into a Yamaha style, saved and loaded back;
// a WK4 bank chosen in the WK file selector rather than through a file dialog.
#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "common/fake_platform.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/gem/gem.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "makers/gem/wx_test_support.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"
#include "makers/gem/ui/gem_road_support.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

// Drives the converter window by clicks, with the answers for popups and dialogs queued before the
// click that needs them. One test builds a source folder from code, converts it, and compares the
// note count in the style buffer before saving with the count after loading the saved file. The
// other writes a bank with the program's own writer and picks it through a modal form that a timer
// answers. Both go through the same globals (source model, import parts, style in memory), so the
// order of destination, load, convert and save matters.
class GemSourceRoad : public GemRoad {
protected:
    // Waits for the WK file selector and picks a position of the block ROCK.ALL of the WK
    // folder, as the user does; counts the times it was up.
    void AnswerSelector(int line, int tries) {
        // The timer must be started before the click that opens the selector, because a modal
        // window holds that click until it closes. Each miss starts a new 20 ms shot with one try
        // less: 100 tries give up to 101 looks, about two seconds, after which it gives up
        // silently.
        QTimer::singleShot(20, [this, line, tries] {
            auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
            // The cast gives null both when no modal window is up and when a different one is, so
            // either case just waits for the next look.
            if (form == nullptr) {
                if (tries > 0) AnswerSelector(line, tries - 1);
                return;
            }
            ++selectorShown_;
            form->MakeBlockList(Home().File("WK"));
            form->SelectBlock("ROCK.ALL");
            form->ctlStyleList->setCurrentRow(line);
            QTest::mouseClick(form->btOkay, Qt::LeftButton);
        });
    }
    int selectorShown_ = 0;
};

wxtest::Folder FunkStyle() {
    using namespace wxtest;
    Folder f;
    // Byte 15 of the info block carries the tempo; the conversion test expects the same 104 in
    // SourceTempo.
    f.info[15] = 104;
    f.SetTrack(0, "STD KIT", 112, 1);
    f.SetTrack(1, "FINGER", 33, 0);
    f.SetTrack(2, "PIANO", 0, 0);
    // Two bars of 768 ticks, hence the end at 1536. Only the upper chord note varies: over 60, 64
    // is a major third and 63 a minor one. The 700-tick chord stops before the bar line at 768.
    const auto main = [](std::uint8_t third) {
        return Pattern(2, {Note(0, 0, 36, 100, 24), Note(1, 0, 36, 90, 180), Note(2, 0, 60, 80, 700), Note(2, 0, third, 80, 700),
                           Note(0, 384, 38, 100, 24), Bar(768), Note(0, 768, 36, 100, 24), Note(1, 768, 43, 90, 180),
                           End(1536)});
    };
    f.patterns[{0, 0}] = main(64);
    f.patterns[{0, 1}] = main(63);
    f.patterns[{1, 0}] = main(64);
    f.patterns[{3, 0}] = Pattern(1, {Note(0, 0, 38, 110, 24), Note(0, 192, 38, 110, 24), End(768)});
    f.patterns[{5, 0}] = Pattern(1, {Note(0, 0, 49, 110, 24), Note(2, 0, 48, 90, 500), End(768)});
    return f;
}

TEST_F(GemSourceRoad, AWxFolderConvertsIntoAYamahaStyleThatLoadsBack) {
    Start();
    Choose(3, "select_sff");
    ASSERT_EQ(DestinationModel, 33);
    FunkStyle().WriteTo(Home().File("FUNKY.STY"));
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("WX2");
    AnswerFileDialog(Home().File("FUNKY.STY/BASEMAJ.@AP"));
    QTest::mouseClick(converter->btSourceFormat[6], Qt::LeftButton);
    Settle();
    // On failure the text of the last message box, if there was one, is printed as the likely
    // reason.
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded) << (Fake().dialogs.messages.empty() ? "" : Fake().dialogs.messages.back().text);
    ASSERT_EQ(SourceModel, kGemWxModel);
    EXPECT_EQ(TrimBlanks(StyleName), "FUNKY");
    EXPECT_EQ(SourceTempo, 104);
    EXPECT_TRUE(ImpPartHasData(0));
    EXPECT_TRUE(ImpPartHasData(5));

    QTest::mouseClick(converter->btConvert, Qt::LeftButton);
    Settle();
    const int notes = StyleNotes();
    ASSERT_GT(notes, 0);
    EXPECT_TRUE(StylePartHasData(0));
    const std::string sff = Home().File("fromwx.sty");
    AnswerFileDialog(sff);
    QTest::mouseClick(converter->btSave, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(sff));
    QTest::mouseClick(converter->btExit, Qt::LeftButton);
    Settle();

    // Switching the destination away and back replaces the converted style. The zero count
    // asserted next proves that the notes counted at the end come from the saved file and not from
    // leftovers.
    Choose(3, "select_wk2");
    Choose(3, "select_sff");
    ASSERT_EQ(StyleNotes(), 0) << "the template holds notes";
    AnswerFileDialog(sff);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    Choose(0, "lod_kn");
    EXPECT_EQ(StyleNotes(), notes);
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(GemSourceRoad, AWk4SourceIsChosenInTheWkFileSelector) {
    Start();
    Choose(3, "select_wk4");
    ASSERT_EQ(DestinationModel, kGemWk4Model);
    // A bank of the program's writer in position 2 of a block.
    gemtest::PutTrack(0, 0, 0, {{0, 0x99, 36, 100, 24}, {384, 0x99, 38, 100, 24}});
    // The program change shares tick 0 with the first note and is listed ahead of it, so the sound
    // is set before the note plays.
    gemtest::PutTrack(0, 0, 2, {{0, 0xC0, 33, 0, 0}, {0, 0x90, 40, 90, 180}});
    StyleSlotNames.assign(1, "SELECTED");
    // Row 2 of the selector's list stands for BANK.002, and WK is the folder AnswerSelector builds
    // its block list from.
    ASSERT_TRUE(SaveGemStyleTo(Home().File("WK/ROCK.ALL/PSTYLES.002/BANK.002")));

    Choose(3, "select_sff");
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    // Counted before the click, so an unchanged count afterwards shows that no file dialog was
    // opened.
    const std::size_t fileDialogs = Fake().dialogs.fileRequests.size();
    AnswerSelector(2, 100);
    AnswerPopupMenu("WK4");
    QTest::mouseClick(converter->btSourceFormat[6], Qt::LeftButton);
    Settle();
    EXPECT_EQ(selectorShown_, 1);
    EXPECT_EQ(Fake().dialogs.fileRequests.size(), fileDialogs) << "a bank is not chosen by its file";
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, kGemWk4Model);
    EXPECT_EQ(TrimBlanks(StyleName), "SELECTED");
    EXPECT_TRUE(ImpPartHasData(0));
    EXPECT_EQ(ModelPaths[kGemWk4Model], Home().File("WK/ROCK.ALL")) << "the selector opens on the block next time";

    QTest::mouseClick(converter->btConvert, Qt::LeftButton);
    Settle();
    EXPECT_GT(StyleNotes(), 0);
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
