// The Roland models in the running program: a Roland model chosen from the Config menu, a
// real Yamaha style converted into it in the style converter, saved with the converter's Save
// button, loaded back with File > Load, and the saved file converted into the Yamaha
// destination as a Roland source.
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/roland/roland.h"
#include "model/content_tests.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"
#include "support/ui/assembled_program.h"
#include "../roland_test_support.h"

namespace qv::testing {
namespace {

class RolandInTheProgram : public AssembledProgram {
protected:
    F_StyleConverter* OpenConverter() {
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        return frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    }

    void CloseConverter(F_StyleConverter* converter) {
        ClickAsUser(converter->btExit);
        Settle();
    }
};

TEST_F(RolandInTheProgram, EveryRolandModelCanBeChosenWithItsTemplate) {
    Start();
    for (int model = 6; model <= 10; ++model) {
        const std::string key = ConfigKeyOf(model);
        ASSERT_FALSE(key.empty()) << model;
        Choose(3, key);
        ASSERT_EQ(DestinationModel, model);
        EXPECT_EQ(DestinationPartCount, 12);
        EXPECT_EQ(StyleName.substr(0, 4), "INIT");
        EXPECT_TRUE(TextFilePath.ends_with(RolandRomSoundListName(static_cast<std::uint8_t>(model)))) << TextFilePath;
        EXPECT_EQ(SoundGroupNames.size(), static_cast<std::size_t>(model <= 7 ? 17 : 17 * (model - 6)));
        EXPECT_EQ(EndCalls(), 0);
    }
}

// For the G-800 (.STL) and the G-1000 (.STH): Yamaha SFF -> Roland -> saved -> File > Load ->
// imported as a Roland source into the Yamaha destination.
TEST_F(RolandInTheProgram, ASffStyleConvertedToARolandStyleIsSavedLoadedAndImportedBack) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    for (const int model : {8, 9}) {
        SCOPED_TRACE(model);
        const std::string key = ConfigKeyOf(model);
        ASSERT_FALSE(key.empty());
        Choose(3, key);
        ASSERT_EQ(DestinationModel, model);
        F_StyleConverter* converter = OpenConverter();
        ASSERT_NE(converter, nullptr);
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(*style);
        ClickAsUser(converter->btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        ASSERT_EQ(SourceModel, 33);
        ClickAsUser(converter->btConvert);
        std::vector<int> converted;
        for (int p = 0; p < DestinationPartCount; ++p)
            if (StylePartHasData(static_cast<std::uint8_t>(p))) converted.push_back(p);
        ASSERT_GE(converted.size(), 4u) << "the conversion left the style nearly empty";

        const std::string saved = Home().Path() + (model == 8 ? "/ROAD.STL" : "/ROAD.STH");
        AnswerFileDialog(saved);
        const std::size_t shownBefore = Fake().dialogs.fileRequests.size();
        ClickAsUser(converter->btSave);
        EXPECT_EQ(Fake().dialogs.fileRequests.size(), shownBefore + 1) << "Save asked for no file";
        ASSERT_TRUE(std::filesystem::exists(saved));
        std::ifstream in(saved, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(DetectFileFormat(bytes), model);
        EXPECT_GT(bytes.size(), 4000u);
        CloseConverter(converter);

        // The empty template after another destination, then File > Load of the saved file.
        Choose(3, ConfigKeyOf(33));
        Choose(3, key);
        for (int p : converted) ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "template part " << p;
        AnswerFileDialog(saved);
        Choose(0, "lod_kn");
        for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;
        // The next save starts where the last one went, after the destination was changed too
        // (the dialog is cancelled).
        Choose(0, "sav_kn");
        EXPECT_EQ(Fake().dialogs.fileRequests.back().initialFolder, Home().Path());
        EXPECT_TRUE(Fake().dialogs.fileRequests.back().save);

        // The saved file as a Roland source of a Yamaha destination.
        Choose(3, ConfigKeyOf(33));
        ASSERT_EQ(DestinationModel, 33);
        converter = OpenConverter();
        ASSERT_NE(converter, nullptr);
        AnswerPopupMenu(QString::fromStdString(ModelNames[model].substr(ModelNames[model].find(' ') + 1)));
        AnswerFileDialog(saved);
        ClickAsUser(converter->btSourceFormat[1]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded) << "the Roland file was not read as a source";
        ASSERT_EQ(SourceModel, model);
        ClickAsUser(converter->btConvert);
        int filled = 0;
        for (int p = 0; p < DestinationPartCount; ++p) filled += StylePartHasData(static_cast<std::uint8_t>(p));
        EXPECT_GE(filled, 4);
        CloseConverter(converter);
        EXPECT_EQ(EndCalls(), 0);
    }
}

// Files that are no Roland style, or a saved style cut short, chosen with File > Load and as a
// Roland source: each ends in a message, leaves the style in memory as it was, and the program
// goes on. The message for a cut file names the file.
TEST_F(RolandInTheProgram, FilesThatAreNoStyleAreRefusedWithAMessage) {
    Start();
    std::ifstream templateFile(std::string(QV_TEST_SOURCE_DIR) + "/../data/init_rol/INIT.STL", std::ios::binary);
    const std::string init((std::istreambuf_iterator<char>(templateFile)), std::istreambuf_iterator<char>());
    ASSERT_GT(init.size(), 200u);
    struct Case {
        std::string name;
        std::string bytes;
        int model = 8;
        bool named = false;   // the message names the file
    };
    std::vector<Case> cases = {
        {"EMPTY.STL", ""},
        {"TEXT.STL", "a text file, not a style\n"},
        {"HEADONLY.STL", init.substr(0, 100)},
    };
    // A style of two tracks saved with File > Save as a G-800 and a G-1000 file, cut short.
    for (const int model : {8, 9}) {
        Choose(3, ConfigKeyOf(model));
        ASSERT_EQ(DestinationModel, model);
        rolandtest::PutTrack(2, 2, {{0, 0x90, 60, 100, 96}, {384, 0x90, 64, 100, 96}}, 480);
        rolandtest::PutTrack(10, 0, {{0, 0x90, 36, 100, 8}}, 480);
        const std::string extension = model == 8 ? ".STL" : ".STH";
        const std::string saved = Home().Path() + "/WHOLE" + extension;
        AnswerFileDialog(saved);
        Choose(0, "sav_kn");
        std::ifstream in(saved, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t dataStart = static_cast<std::size_t>(RolandDataStart(static_cast<std::uint8_t>(model)));
        ASSERT_GT(whole.size(), dataStart + 12) << "File > Save wrote no style";
        cases.push_back({"HEADER" + extension, whole.substr(0, 200), model, true});
        cases.push_back({"TABLE" + extension, whole.substr(0, model == 8 ? 600 : 2000), model, true});
        cases.push_back({"TRACK" + extension, whole.substr(0, dataStart + 12), model, true});
        cases.push_back({"SHORT" + extension, whole.substr(0, whole.size() - 1), model, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Home().Path() + "/" + c.name;
        std::ofstream(path, std::ios::binary) << c.bytes;

        Choose(3, ConfigKeyOf(c.model));
        ASSERT_EQ(DestinationModel, c.model);
        const std::string before = StyleName;
        std::size_t shown = Fake().dialogs.messages.size();
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1) << "File > Load said nothing";
        if (c.named) {
            EXPECT_NE(Fake().dialogs.messages.back().text.find(c.name), std::string::npos) << Fake().dialogs.messages.back().text;
        }
        EXPECT_EQ(StyleName, before);

        Choose(3, ConfigKeyOf(33));
        F_StyleConverter* converter = OpenConverter();
        ASSERT_NE(converter, nullptr);
        AnswerPopupMenu(QString::fromStdString(ModelNames[c.model].substr(ModelNames[c.model].find(' ') + 1)));
        AnswerFileDialog(path);
        shown = Fake().dialogs.messages.size();
        ClickAsUser(converter->btSourceFormat[1]);
        EXPECT_FALSE(StyleConverterWindow.mStyleLoaded);
        ASSERT_EQ(Fake().dialogs.messages.size(), shown + 1) << "the import said nothing";
        if (c.named) {
            EXPECT_NE(Fake().dialogs.messages.back().text.find(c.name), std::string::npos) << Fake().dialogs.messages.back().text;
        }
        CloseConverter(converter);
        EXPECT_EQ(EndCalls(), 0);
    }
}

// File > Save of a G-800 style whose Intro Basic plays another ACC1 in its seventh group
// than in its major one: with "Intro/Ending 7th as Major" on (chosen in the Options menu) the
// box of the save names the part and the track the replacement changes, and the saved file
// holds the major ACC1 in the seventh group; with the option off the box says nothing of it
// and the file keeps the seventh ACC1.
TEST_F(RolandInTheProgram, TheSaveTellsTheSeventhGroupsItReplacesByTheMajorOnes) {
    Start();
    Choose(3, ConfigKeyOf(8));
    ASSERT_EQ(DestinationModel, 8);
    const std::string told = "Intro/Ending 7th as Major: Intro Basic: the 7th group replaced by the Maj group, which changes ACC1";
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "option on" : "option off");
        if ((InEnd7thMajor != 0) != option) Choose(1, "inend7thmajor");
        ASSERT_EQ(InEnd7thMajor != 0, option);
        for (std::uint8_t p = 0; p < 12; ++p)
            for (const std::uint8_t slot : {0, 16}) rolandtest::PutTrack(p, slot, {{0, 0x90, 36, 100, 2}}, 480);
        rolandtest::PutTrack(0, 2, {{0, 0x90, 60, 100, 96}}, 480);
        rolandtest::PutTrack(0, 18, {{0, 0x90, 70, 100, 96}}, 480);
        const std::string saved = Home().Path() + (option ? "/ON.STL" : "/OFF.STL");
        const std::size_t before = Fake().dialogs.messages.size();
        AnswerFileDialog(saved);
        Choose(0, "sav_kn");
        ASSERT_TRUE(std::filesystem::exists(saved));
        std::string boxes;
        for (std::size_t i = before; i < Fake().dialogs.messages.size(); ++i) boxes += Fake().dialogs.messages[i].text + "\n";
        if (option) {
            EXPECT_NE(boxes.find("\r\n" + told + "\r\n"), std::string::npos) << boxes;
        }
        EXPECT_EQ(boxes.find(option ? "Intro Advanced:" : "7th as Major"), std::string::npos) << boxes;
        AnswerFileDialog(saved);
        Choose(0, "lod_kn");
        std::vector<rolandtest::Ev> seventh;
        for (const rolandtest::Ev& e : rolandtest::TrackEvents(StyleData, 0, 18))
            if ((e.status & 0xF0) == 0x90) seventh.push_back(e);
        ASSERT_EQ(seventh.size(), 1u);
        EXPECT_EQ(seventh[0].data1, option ? 60 : 70);
    }
    EXPECT_EQ(EndCalls(), 0);
}

// A name longer than a Roland disk reads, typed in File > Save, is shortened to 8 characters:
// the user is told the name the file takes, and the file is there under it; a short name is
// saved as typed without a word.
TEST_F(RolandInTheProgram, ALongNameIsSavedShortAndTheUserIsToldWhichName) {
    Start();
    Choose(3, ConfigKeyOf(8));
    ASSERT_EQ(DestinationModel, 8);
    ASSERT_EQ(LongFileNames, 0);
    rolandtest::PutTrack(2, 2, {{0, 0x90, 60, 100, 96}}, 480);
    struct Case {
        const char* typed;
        const char* file;   // the file written; empty: told nothing
        const char* told;   // the name in the message
    };
    for (const Case c : {Case{"roland_trial.STL", "ROLANDTR.STL", "ROLANDTR.STL"}, Case{"SHORT.STL", "SHORT.STL", ""}}) {
        SCOPED_TRACE(c.typed);
        const std::size_t before = Fake().dialogs.messages.size();
        AnswerFileDialog(Home().Path() + "/" + c.typed);
        Choose(0, "sav_kn");
        EXPECT_TRUE(std::filesystem::exists(Home().Path() + "/" + c.file));
        std::string boxes;
        for (std::size_t i = before; i < Fake().dialogs.messages.size(); ++i) boxes += Fake().dialogs.messages[i].text + "\n";
        EXPECT_EQ(boxes.find("8 characters") != std::string::npos, std::string(c.told).size() > 0) << boxes;
        if (std::string(c.told).size() > 0) {
            EXPECT_NE(boxes.find(c.told), std::string::npos) << boxes;
        }
    }
}

}  // namespace
}  // namespace qv::testing
