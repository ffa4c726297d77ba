// A KN set as the source of a conversion into a Yamaha style, as a user takes the road in the
// assembled program: a real Yamaha style converted into the KN5000 and saved as a set with
// the converter's Save button; then the Yamaha model chosen from the Config menu, the set's
// composer file loaded with the converter's Technics button, a composer played, "Convert >",
// the Yamaha style saved and read back with File > Load.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"
#include "state/program_state.h"
#include "state/technics_state.h"

namespace qv::testing {
namespace {

class KnImportRoad : public AssembledProgram {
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
    F_StyleConverter& OpenConverter() {
        Click(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        return *converter;
    }
    void CloseConverter(F_StyleConverter& converter) {
        Click(converter.btExit);
        Settle();
    }
};

int StyleNotes() {
    int notes = 0;
    for (const TrackHeader& h : StyleHeaders.InOrder())
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
            if (at < StyleEvents.size() && (StyleEvents[at].Status & 0xF0) == 0x90) ++notes;
        }
    return notes;
}

TEST_F(KnImportRoad, AKnSetSavedFromTheConverterBecomesAYamahaStyleWithItsNotes) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, kKn5000);

    // The KN5000 set: a Yamaha style converted and saved with the converter's button.
    F_StyleConverter* converter = &OpenConverter();
    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*style);
    Click(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    Click(converter->btConvert);
    const int knNotes = StyleNotes();
    ASSERT_GT(knNotes, 0);
    const std::string folder = Home().Path() + "/kn set";
    std::filesystem::create_directories(folder);
    AnswerFileDialog(folder + "/Road.cmp");
    Click(converter->btSave);
    const std::string set = folder + "/01ROAD__.CMP";
    ASSERT_TRUE(std::filesystem::exists(set));
    CloseConverter(*converter);

    // The Yamaha destination; the set's composer file loaded with the Technics button.
    const std::string yamaha = ConfigKeyOf(33);
    ASSERT_FALSE(yamaha.empty());
    Choose(3, yamaha);
    ASSERT_EQ(DestinationModel, 33);
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    converter = &OpenConverter();
    Fake().dialogs.messages.clear();
    AnswerPopupMenu("KN5000");
    AnswerFileDialog(set);
    Click(converter->btSourceFormat[0]);
    for (const MessageBoxView& box : Fake().dialogs.messages) ADD_FAILURE() << box.text;
    // The file dialog offers KN composer files and names the model it loads.
    ASSERT_FALSE(Fake().dialogs.fileRequests.empty());
    EXPECT_NE(Fake().dialogs.fileRequests.back().filter.find("*.CMP"), std::string::npos)
        << Fake().dialogs.fileRequests.back().filter;
    EXPECT_NE(Fake().dialogs.fileRequests.back().title.find("KN5000"), std::string::npos)
        << Fake().dialogs.fileRequests.back().title;
    ASSERT_EQ(SourceModel, kKn5000);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_EQ(converter->CtlSrcStyleName->text().trimmed(), QStringLiteral("ROAD__"));
    for (std::uint8_t part : {0, 1, 2, 3}) EXPECT_TRUE(ImpPartHasData(part)) << "main " << int{part};
    // The source side names the composers the file holds.
    // (The part labels are labels of the window's own kind, derived from QLabel.)
    const QString firstPart = reinterpret_cast<QLabel*>(converter->SrcPart[0])->text();
    const std::string composer = ComposerNames[0];
    EXPECT_FALSE(TrimBlanks(ComposerNames[0]).empty());
    EXPECT_TRUE(firstPart.contains(QString::fromLatin1(TrimBlanks(ComposerNames[0]).c_str()))) << firstPart.toStdString();

    // A composer plays from the button beside it.
    QPushButton* play = converter->btPlay[0];
    ASSERT_TRUE(play->isVisible());
    Click(play);
    EXPECT_TRUE(IsPlaying);
    Click(play);
    EXPECT_FALSE(IsPlaying);

    // A composer file the import refuses takes the composer names of the one before with it.
    const std::string text = Home().Path() + "/NOTES.CMP";
    std::ofstream(text, std::ios::binary) << "just text\n";
    AnswerPopupMenu("KN5000");
    AnswerFileDialog(text);
    Click(converter->btSourceFormat[0]);
    EXPECT_FALSE(Fake().dialogs.messages.empty()) << "the refused file is named";
    EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
    const QString refusedPart = reinterpret_cast<QLabel*>(converter->SrcPart[0])->text();
    EXPECT_FALSE(refusedPart.contains(QString::fromLatin1(TrimBlanks(composer).c_str()))) << refusedPart.toStdString();
    Fake().dialogs.messages.clear();
    AnswerPopupMenu("KN5000");
    AnswerFileDialog(set);
    Click(converter->btSourceFormat[0]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);

    Click(converter->btConvert);
    const int notes = StyleNotes();
    EXPECT_GT(notes, 0);
    EXPECT_TRUE(StylePartHasData(0));
    const std::string sff = Home().Path() + "/fromkn.sty";
    AnswerFileDialog(sff);
    Click(converter->btSave);
    ASSERT_TRUE(std::filesystem::exists(sff));
    CloseConverter(*converter);

    // File > Load reads the Yamaha style back with its notes; another model and back start
    // from the empty template.
    Choose(3, "select_kn5000");
    Choose(3, yamaha);
    ASSERT_EQ(StyleNotes(), 0) << "the template holds notes";
    AnswerFileDialog(sff);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
    Choose(0, "lod_kn");
    EXPECT_EQ(StyleNotes(), notes);
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
