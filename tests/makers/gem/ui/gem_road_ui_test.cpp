// The GEM models in the running program: a WK model chosen from the Config menu, a Yamaha
// style converted into it in the style converter, saved with the converter's button and
// loaded back with File > Load; a bank saved into a new position of the WK file selector; a
// WK2/3 file of our writer as the source of a Yamaha style.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <filesystem>
#include <functional>

#include "common/fake_platform.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/gem/gem.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"
#include "makers/gem/ui/gem_road_support.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

class GemInTheProgram : public GemRoad {
protected:
    // Converts a real Yamaha style into the destination in the converter; the parts filled.
    std::vector<int> ConvertYamahaStyle(F_StyleConverter& converter, const std::string& style) {
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(style);
        QTest::mouseClick(converter.btSourceFormat[5], Qt::LeftButton);
        Settle();
        EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
        EXPECT_EQ(SourceModel, 33);
        QTest::mouseClick(converter.btConvert, Qt::LeftButton);
        Settle();
        std::vector<int> converted;
        for (int p = 0; p < DestinationPartCount; ++p)
            if (StylePartHasData(static_cast<std::uint8_t>(p))) converted.push_back(p);
        return converted;
    }
    // The notes of the style in memory; a repeat of a key within 7 ticks counts once when
    // asked (a Yamaha file keeps one of them).
    static int StyleNotes(bool withoutDoubleTriggers = false) {
        int notes = 0;
        for (const TrackHeader& h : StyleHeaders.InOrder()) {
            std::array<std::int64_t, 128> last;
            last.fill(-1000);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                if (at >= StyleEvents.size() || (StyleEvents[at].Status & 0xF0) != 0x90) continue;
                const MidiEvent& e = StyleEvents[at];
                notes += !(withoutDoubleTriggers && e.Time - last[e.Data1 & 0x7F] < 7);
                last[e.Data1 & 0x7F] = e.Time;
            }
        }
        return notes;
    }
};

TEST_F(GemInTheProgram, AYamahaStyleConvertedToAWk2IsSavedAndLoadedBack) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_wk2");
    ASSERT_EQ(DestinationModel, kGemWk2Model);
    EXPECT_EQ(TracksPerChord, 5);
    EXPECT_EQ(DestinationPartCount, 16);
    EXPECT_TRUE(TextFilePath.ends_with("wk2_rom.snd")) << TextFilePath;
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    const std::vector<int> converted = ConvertYamahaStyle(*converter, *style);
    ASSERT_FALSE(converted.empty()) << "the conversion left the style empty";

    const std::string saved = Home().File("ROAD.U01");
    AnswerFileDialog(saved);
    QTest::mouseClick(converter->btSave, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_GT(std::filesystem::file_size(saved), 512u);

    QTest::mouseClick(converter->btExit, Qt::LeftButton);
    Settle();
    Choose(3, "select_sff");
    Choose(3, "select_wk2");
    ASSERT_EQ(DestinationModel, kGemWk2Model);
    for (int p : converted) ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "template part " << p;
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(GemInTheProgram, AWk4BankIsSavedIntoANewPositionOfTheSelectorAndLoadedBack) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_wk4");
    ASSERT_EQ(DestinationModel, kGemWk4Model);
    EXPECT_EQ(TracksPerChord, 8);
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    const std::vector<int> converted = ConvertYamahaStyle(*converter, *style);
    ASSERT_FALSE(converted.empty());
    QTest::mouseClick(converter->btExit, Qt::LeftButton);
    Settle();

    // The selector, as the user works it: the WK folder, the block, position 5, Okay.
    std::filesystem::create_directories(Home().File("WK/ROCK.ALL"));
    // The selector opens once the queued command runs: look for it until it is up.
    std::function<void(int, int)> answerSelector = [this, &answerSelector](int line, int tries) {
        QTimer::singleShot(20, [this, line, tries, &answerSelector] {
            auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                if (tries > 0) answerSelector(line, tries - 1);
                return;
            }
            form->MakeBlockList(Home().File("WK"));
            form->SelectBlock("ROCK.ALL");
            form->ctlStyleList->setCurrentRow(line);
            QTest::mouseClick(form->btOkay, Qt::LeftButton);
        });
    };
    answerSelector(5, 100);
    Choose(0, "sav_kn");
    const std::string bank = Home().File("WK/ROCK.ALL/PSTYLES.002/BANK.005");
    ASSERT_TRUE(std::filesystem::exists(bank + "/BANK.BNK"));
    ASSERT_TRUE(std::filesystem::exists(bank + "/HEADER.HDR"));

    Choose(3, "select_sff");
    Choose(3, "select_wk4");
    answerSelector(5, 100);
    Choose(0, "lod_kn");
    for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;
    EXPECT_EQ(EndCalls(), 0);
}

// A WK2/3 file saved from the converter is loaded with the Generalmusic button while a Yamaha
// model is the destination, converted, saved as a Yamaha style and read back.
TEST_F(GemInTheProgram, AWk2FileConvertsIntoAYamahaStyleThatLoadsBack) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_wk2");
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    ASSERT_FALSE(ConvertYamahaStyle(*converter, *style).empty());
    const std::string wk2 = Home().File("SOURCE.U01");
    AnswerFileDialog(wk2);
    QTest::mouseClick(converter->btSave, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(wk2));
    QTest::mouseClick(converter->btExit, Qt::LeftButton);
    Settle();

    Choose(3, "select_sff");
    ASSERT_EQ(DestinationModel, 33);
    converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("WK2/3");
    AnswerFileDialog(wk2);
    QTest::mouseClick(converter->btSourceFormat[6], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, kGemWk2Model);
    EXPECT_TRUE(ImpPartHasData(0));
    QTest::mouseClick(converter->btConvert, Qt::LeftButton);
    Settle();
    const int notes = StyleNotes(true);
    ASSERT_GT(notes, 0);
    EXPECT_NE(StyleName.find("*WK2"), std::string::npos) << StyleName;
    EXPECT_TRUE(StylePartHasData(0));

    const std::string sff = Home().File("fromwk2.sty");
    AnswerFileDialog(sff);
    QTest::mouseClick(converter->btSave, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(sff));
    QTest::mouseClick(converter->btExit, Qt::LeftButton);
    Settle();

    Choose(3, "select_wk2");
    Choose(3, "select_sff");
    ASSERT_EQ(StyleNotes(), 0) << "the template holds notes";
    AnswerFileDialog(sff);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    Choose(0, "lod_kn");
    EXPECT_EQ(StyleNotes(), notes);
    EXPECT_EQ(EndCalls(), 0);
}

// File > Load of a WK4 bank: the user types the WK folder into "WK Files" and presses Return;
// the selector lists that folder's blocks and opens no folder chooser.
TEST_F(GemInTheProgram, ReturnInTheWkFilesFieldListsTheFolderTyped) {
    Start();
    Choose(3, "select_wk4");
    ASSERT_EQ(DestinationModel, kGemWk4Model);
    std::filesystem::create_directories(Home().File("WK/ROCK.ALL"));
    std::filesystem::create_directories(Home().File("WK/SWING.ALL"));
    QStringList listed;
    QString fieldText;
    bool otherWindow = false;
    std::function<void(int)> work = [&](int tries) {
        QTimer::singleShot(20, [&, tries] {
            auto* form = dynamic_cast<F_WKFileSelect*>(QApplication::activeModalWidget());
            if (form == nullptr) {
                if (tries > 0) work(tries - 1);
                return;
            }
            // Anything that opens over the selector is noted and closed.
            QTimer::singleShot(50, [&, form] {
                QWidget* top = QApplication::activeModalWidget();
                if (top != nullptr && top != form) {
                    otherWindow = true;
                    top->close();
                }
            });
            form->WkFolder->setFocus();
            form->WkFolder->setText(QString::fromStdString(Home().File("WK")));
            QTest::keyClick(form->WkFolder, Qt::Key_Return);
            for (int i = 0; i < form->ctlWKBlocks->count(); ++i) listed << form->ctlWKBlocks->item(i)->text();
            fieldText = form->WkFolder->text();
            QTest::mouseClick(form->btCancel, Qt::LeftButton);
        });
    };
    work(100);
    Choose(0, "lod_kn");
    EXPECT_FALSE(otherWindow) << "Return opened another window over the selector";
    EXPECT_EQ(listed, (QStringList{QStringLiteral("ROCK.ALL"), QStringLiteral("SWING.ALL")}));
    EXPECT_EQ(fieldText.toStdString(), Home().File("WK"));
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
