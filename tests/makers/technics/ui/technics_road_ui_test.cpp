// The KN road in the running program as main assembles it: the KN5000 a new user starts in
// comes with its template, a KN model chosen from the Config menu loads its own, File > Load
// reads a KN set, and the converter's Load reads a composer file of another KN model as its
// source. Saving KN files and reading a composer file into another maker are not in this
// version: each says so and writes or changes nothing.
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "convert/maker_module.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "frame/ui/quintaverde_main.h"
#include "makers/technics/kn_panel.h"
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
    // The panel and sound memory beside a KN2000 composer file, so that the set is whole.
    static void WriteKn2000Companions(const std::string& stem) {
        WriteFile(stem + ".LSW", BuildEmptyKnPanelFile(kKn2000));
        WriteFile(stem + ".TM", std::vector<std::uint8_t>(6144, 0));
    }
};

TEST_F(TechnicsInTheProgram, ChooseAKnModelLoadASetAndAComposerFileAsSource) {
    Start();
    ASSERT_TRUE(HasModule(MakerId::Technics));
    ASSERT_EQ(DestinationModel, kKn5000);
    EXPECT_EQ(StyleSlotNames[0], "INIT__");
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
    WriteKn2000Companions(Home().File("01LATIN"));
    // Its empty sequencer memory beside it.
    WriteFile(Home().File("01LATIN.SQF"), Bytes(1024, 0));
    WriteFile(Home().File("01LATIN.SEQ"), Bytes(1024, 0));
    AnswerPopupMenu("KN2000");
    AnswerFileDialog(sourcePath);
    Fake().dialogs.messages.clear();
    // A composer file of another KN model is converted as it loads, and the program offers
    // to save it as a KN3000 set: not now.
    Fake().dialogs.messageAnswers.push_back({1, false});
    QTest::mouseClick(converter->btSourceFormat[0], Qt::LeftButton);
    Settle();
    EXPECT_EQ(SourceModel, kKn2000);
    EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_NE(ComposerNames[1].find("Latin Source"), std::string::npos);
    EXPECT_EQ(TrackEvents(1, 1), (std::vector<Ev>{{0, 0x90, 52, 100, 192}}));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages.front().text.find("Save it now as Technics KN3000"), std::string::npos);
    EXPECT_TRUE(Fake().dialogs.messageAnswers.empty());
    EXPECT_EQ(EndCalls(), 0);
}

// The message boxes shown since the last clear that hold `words`.
int MessagesSaying(const std::string& words) {
    int n = 0;
    for (const MessageBoxView& box : Fake().dialogs.messages)
        if (box.text.find(words) != std::string::npos) ++n;
    return n;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(entry.path().filename());
    return names;
}

TEST_F(TechnicsInTheProgram, KnSetsSaveFromFileSaveAndTheConverterAndKnFilesAreAnImportSource) {
    Start();
    ASSERT_EQ(DestinationModel, kKn5000);
    KnFile set(kKn5000);
    set.Track(0, 1, {0x90, 0, 48, 100, 0, 1}).Name(0, "Kept Beat");
    const std::string setPath = Home().File("05KEPT.CMP");
    WriteFile(setPath, set.Image());
    AnswerFileDialog(setPath);
    Choose(0, "lod_kn");
    ASSERT_EQ(StyleSlotNames[0], "KEPT");
    const std::vector<Ev> loaded = TrackEvents(0, 1);
    ASSERT_FALSE(loaded.empty());
    const std::set<std::string> before = FilesIn(Home().Path());

    // File > Save in the KN destination asks for the set's name; cancelled, nothing changes.
    Fake().dialogs.messages.clear();
    Fake().dialogs.fileRequests.clear();
    Choose(0, "sav_kn");
    EXPECT_EQ(Fake().dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(MessagesSaying("not available yet"), 0);
    EXPECT_EQ(FilesIn(Home().Path()), before);

    // The converter: a KN2000 composer file as the source, then Convert and Save.
    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    auto* converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    KnFile source(kKn2000);
    source.Track(1, 1, {0x90, 0, 52, 100, 0, 1}).Name(1, "Latin Source");
    const std::string sourcePath = Home().File("01LATIN.CMP");
    WriteFile(sourcePath, source.Image());
    WriteKn2000Companions(Home().File("01LATIN"));
    // Its empty sequencer memory beside it.
    WriteFile(Home().File("01LATIN.SQF"), Bytes(1024, 0));
    WriteFile(Home().File("01LATIN.SEQ"), Bytes(1024, 0));
    AnswerPopupMenu("KN2000");
    AnswerFileDialog(sourcePath);
    Fake().dialogs.messages.clear();
    // The offer to save the converted composer file right away: not now.
    Fake().dialogs.messageAnswers.push_back({1, false});
    QTest::mouseClick(converter->btSourceFormat[0], Qt::LeftButton);
    Settle();
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(MessagesSaying("Save it now as Technics KN5000"), 1);
    // Converting into the KN5000 runs (the composer file of another KN model is converted
    // like any other source) and asks nothing.
    Fake().dialogs.messages.clear();
    QTest::mouseClick(converter->btConvert, Qt::LeftButton);
    Settle();
    EXPECT_EQ(MessagesSaying("not available yet"), 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages.front().text;
    // The converter's Save writes the converted style as the next free set of the folder,
    // with the style programs of the KN source.
    Fake().dialogs.messages.clear();
    AnswerFileDialog(Home().File("Latin.cmp"));
    QTest::mouseClick(converter->btSave, Qt::LeftButton);
    Settle();
    EXPECT_EQ(MessagesSaying("not available yet"), 0);
    EXPECT_EQ(MessagesSaying("Error"), 0);
    const std::set<std::string> withSource = [&] {
        auto b = before;
        b.insert({"01LATIN.CMP", "01LATIN.LSW", "01LATIN.TM", "01LATIN.SQF", "01LATIN.SEQ"});
        b.insert({"02LATIN_.CMP", "02LATIN_.LSW", "02LATIN_.MSP", "02LATIN_.PMT", "02LATIN_.TM"});
        return b;
    }();
    EXPECT_EQ(FilesIn(Home().Path()), withSource);

    // Another maker's destination: the KN composer file is its conversion source.
    Choose(3, "select_sff");
    ASSERT_EQ(DestinationModel, 33);
    // The model change builds the converter anew.
    if (Window().ModuleWindow(0) == nullptr) {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
        Settle();
    }
    ASSERT_NE(Window().ModuleWindow(0), nullptr);
    converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    StyleConverterWindow.mStyleLoaded = false;
    Fake().dialogs.messages.clear();
    AnswerPopupMenu("KN2000");
    AnswerFileDialog(sourcePath);
    QTest::mouseClick(converter->btSourceFormat[0], Qt::LeftButton);
    Settle();
    EXPECT_EQ(MessagesSaying("cannot be read into another maker"), 0);
    EXPECT_TRUE(Fake().dialogs.fileAnswers.empty()) << "the file dialog was not shown";
    Fake().dialogs.fileAnswers.clear();
    EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_EQ(SourceModel, 2);
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(TechnicsInTheProgram, AnEmptyAndATextComposerFileEachGetAMessageAndKeepTheStyle) {
    Start();
    ASSERT_EQ(DestinationModel, kKn5000);
    const struct { const char* file; std::string bytes; const char* says; } cases[] = {
        {"05EMPTY.CMP", "", "The file is empty:"},
        {"05NOTES.CMP", "Shopping list\r\nmilk, bread\r\n", "It was recognised as:"},
        {"05SHORT.CMP", std::string("\x00\x00\x00\x00", 4), "It was recognised as:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Home().File(c.file);
        WriteFile(path, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
        Fake().dialogs.messages.clear();
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
        EXPECT_EQ(MessagesSaying(c.says), 1);
        EXPECT_EQ(StyleSlotNames[0], "INIT__");
        EXPECT_EQ(DestinationModel, kKn5000);
        EXPECT_EQ(EndCalls(), 0);
    }
}

}  // namespace
}  // namespace qv::testing
