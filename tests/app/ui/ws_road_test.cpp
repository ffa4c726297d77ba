// A GEM WS file as the source of a Yamaha style in the running program: loaded with the GEM
// button of the style converter, its styles listed by their names (style or global area), a
// second style chosen from the list, converted, saved with the converter's button and loaded
// back with File > Load.
#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "makers/gem/ws.h"
#include "makers/gem/ws_image.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "state/program_state.h"
#include "makers/gem/ui/gem_road_support.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

using namespace wstest;

class WsRoad : public GemRoad {};

// A file of the whole memory with two styles: drums, bass and chords in the main pattern, an
// intro and an ending of their own.
Bytes TwoStyleFile() {
    WsImage img(true);
    for (const int style : {0, 3}) {
        img.SetStyle(style, style == 0 ? "First" : "Second", 110 + style * 10);
        img.SetGlobalName(style, style == 0 ? "GlobA" : "GlobB");
        img.SetTrack(style, 0, 31, 0);
        img.SetTrack(style, 1, 30, 0);
        img.SetTrack(style, 2, 0, 0);
        const std::uint8_t root = static_cast<std::uint8_t>(48 + style);
        img.WritePart(style, 3, 96, 0, 2, 0,
                      {Bar(), Note(0, 0, 36, 25, 6), Note(0, 48, 38, 25, 6), Note(1, 0, root, 20, 24),
                       Note(2, 0, 60, 20, 12), Note(2, 0, 64, 20, 12), Note(2, 0, 67, 20, 12), Bar(),
                       Note(0, 0, 36, 25, 6), Note(1, 0, static_cast<std::uint8_t>(root + 7), 20, 24), Bar(), End()});
        img.SetRawPointer(style, 4, 0, 0);
        img.SetRawPointer(style, 5, 0, 0);
        img.WritePart(style, 0, 96, 0, 1, 0, {Bar(), Note(0, 0, 49, 25, 6), Note(1, 0, root, 20, 48), Bar(), End()});
        img.WritePart(style, 2, 96, 0, 1, 0, {Bar(), Note(0, 0, 57, 25, 6), Note(2, 0, 72, 20, 48), Bar(), End()});
    }
    return img.Image();
}

TEST_F(WsRoad, ASecondStyleOfAWsFileConvertsIntoAYamahaStyleThatLoadsBack) {
    const std::string ws = Home().File("ROAD.ALL");
    const Bytes image = TwoStyleFile();
    std::ofstream(ws, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    Start();
    Choose(3, "select_sff");
    ASSERT_EQ(DestinationModel, 33);
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("WS2/WS400");
    AnswerFileDialog(ws);
    QTest::mouseClick(converter->btSourceFormat[6], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, kGemWsModel);
    ASSERT_TRUE(ImpPartHasData(3));

    // The list shows both styles by the letters the keyboard gives them; the Global choice
    // shows the names of their settings.
    QComboBox* list = converter->CmbSrcBank;
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0).trimmed(), QStringLiteral("@ First"));
    EXPECT_EQ(list->itemText(1).trimmed(), QStringLiteral("C Second"));
    ASSERT_TRUE(converter->WsOption[1]->isVisible());
    ASSERT_TRUE(converter->WsOption[1]->isEnabled());
    QTest::mouseClick(converter->WsOption[1], Qt::LeftButton);
    Settle();
    EXPECT_TRUE(StyleConverterWindow.mWsShowGlobals);
    EXPECT_EQ(list->itemText(1).trimmed(), QStringLiteral("C GlobB"));
    QTest::mouseClick(converter->WsOption[0], Qt::LeftButton);
    Settle();
    EXPECT_EQ(list->itemText(1).trimmed(), QStringLiteral("C Second"));

    // The second style, chosen with the keyboard in the list.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    Settle();
    ASSERT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(SourceTempo, 140);
    EXPECT_NE(StyleName.find("Second"), std::string::npos) << StyleName;

    QTest::mouseClick(converter->btConvert, Qt::LeftButton);
    Settle();
    const int notes = StyleNotes();
    ASSERT_GT(notes, 0) << "the conversion left the style empty";
    const std::string sff = Home().File("fromws.sty");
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

// A damaged WS file gets a clear message and leaves no source.
TEST_F(WsRoad, ADamagedWsFileIsRefusedWithAMessage) {
    Bytes image = TwoStyleFile();
    // The first style's main pattern jumps to itself.
    const std::size_t part = static_cast<std::size_t>(kWsAllStyleBase + 17 * 128 - 7);
    image[part + 8] = 0xF3;
    const std::uint16_t self = static_cast<std::uint16_t>(17 * 128 - 7 + 8 + kWsAddressBase);
    image[part + 9] = static_cast<std::uint8_t>(self >> 8);
    image[part + 10] = static_cast<std::uint8_t>(self & 0xFF);
    const std::string ws = Home().File("BAD.ALL");
    std::ofstream(ws, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    Start();
    Choose(3, "select_sff");
    F_StyleConverter* converter = OpenConverter();
    ASSERT_NE(converter, nullptr);
    const std::size_t messagesBefore = Fake().dialogs.messages.size();
    AnswerPopupMenu("WS2/WS400");
    AnswerFileDialog(ws);
    QTest::mouseClick(converter->btSourceFormat[6], Qt::LeftButton);
    Settle();
    EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
    EXPECT_EQ(Fake().dialogs.messages.size(), messagesBefore + 1);
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
