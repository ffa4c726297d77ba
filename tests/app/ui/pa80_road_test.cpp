// The PA-80/60 as a user takes it in the assembled program: chosen as the destination from
// the Config menu, a real Yamaha style converted into a slot of the empty set, saved with
// the converter's button through the unpacker program, loaded back with File > Load; the
// saved set imported as a source into the Yamaha destination.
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

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/app_paths.h"
#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/strings.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/quit.h"
#include "frame/ui/module_bar.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_bank.h"
#include "makers/korg/pa80_exchange.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every note-on of the style in memory as (part, track slot, time, key, velocity).
std::vector<std::array<int, 5>> StyleNoteList() {
    std::vector<std::array<int, 5>> notes;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            if (!StyleHeaders.Contains(p, slot)) continue;
            const TrackHeader& h = StyleHeaders(p, slot);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const auto at = static_cast<std::size_t>(h.FirstEvent + i);
                if (at >= StyleEvents.size()) break;
                const MidiEvent& e = StyleEvents[at];
                if ((e.Status & 0xF0) == 0x90 && !IsEndMarker(e)) notes.push_back({p, slot, e.Time, e.Data1, e.Data2});
            }
        }
    return notes;
}

// The notes of the style in memory, over every track of every part.
int StyleNotes() {
    int notes = 0;
    for (const TrackHeader& h : StyleHeaders.InOrder())
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            const auto at = static_cast<std::size_t>(h.FirstEvent + i);
            if (at < StyleEvents.size() && (StyleEvents[at].Status & 0xF0) == 0x90) ++notes;
        }
    return notes;
}

class Pa80Road : public AssembledProgram {
protected:
    void SetUp() override {
        AssembledProgram::SetUp();
        // The unpacker built beside the program.
        Pa80UnpackerPath = QV_VINTREL_PATH;
    }
    void TearDown() override {
        Pa80UnpackerPath.clear();
        AssembledProgram::TearDown();
    }

    // Picks the entry of the next popup menu whose caption contains `caption`.
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text().contains(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }

    F_StyleConverter& OpenConverter() {
        ClickAsUser(Window().ModulesBar->btModuleSelect[0]);
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        auto* converter = frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
        if (converter == nullptr) throw std::runtime_error("no converter window");
        return *converter;
    }

    void CloseConverter(F_StyleConverter& converter) {
        ClickAsUser(converter.btExit);
        Settle();
    }

    // File > Load of a bank file, File > Save under a new name after the slot was marked
    // changed, so that the style is packed again from what the load read.
    void LoadAndSaveAgain(const std::string& bank, const std::string& saveAs) {
        AnswerFileDialog(bank);
        Choose(0, "lod_kn");
        ASSERT_EQ(DestinationModel, 13);
        KorgSlotModified = true;
        AnswerFileDialog(saveAs);
        Choose(0, "sav_kn");
    }
};

TEST_F(Pa80Road, AYamahaStyleConvertedIntoAPa80SetIsSavedLoadedBackAndImported) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Start();
    const std::string pa80 = ConfigKeyOf(13);
    ASSERT_FALSE(pa80.empty()) << "the PA-80/60 is not offered in the Config menu";
    Choose(3, pa80);
    ASSERT_EQ(DestinationModel, 13);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages.front().text;

    // Convert into slot U1-01 and save with the converter's button.
    F_StyleConverter& converter = OpenConverter();
    AnswerPopupMenu(QStringLiteral("2 Variations"));
    AnswerFileDialog(*style);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ClickAsUser(converter.btConvert);
    const int notes = StyleNotes();
    ASSERT_GT(notes, 0);
    const auto noteList = StyleNoteList();
    std::vector<int> converted;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (StylePartHasData(static_cast<std::uint8_t>(p))) converted.push_back(p);
    ASSERT_GE(converted.size(), 4u);
    const std::string name = TrimBlanks(BankStyleNames[0]);
    EXPECT_NE(name, "No Data");
    // The set is written as a set folder (the "saveset" option is on by default).
    ASSERT_NE(SaveSet, 0);
    AnswerFileDialog(Home().Path() + "/ROAD.STY");
    ClickAsUser(converter.btSave);
    for (const char* file : {"USER01.STY", "USER02.STY", "USER03.STY"})
        ASSERT_TRUE(fs::exists(Home().Path() + "/ROAD.SET/STYLE/" + file)) << file;
    for (const char* folder : {"PERFORM", "PROGRAM", "GLOBAL"}) EXPECT_TRUE(fs::is_directory(Home().Path() + "/ROAD.SET/" + folder));
    CloseConverter(converter);

    // Another destination, then the PA-80/60 again: its empty set; File > Load the saved one.
    Choose(3, ConfigKeyOf(33));
    Choose(3, pa80);
    ASSERT_EQ(DestinationModel, 13);
    ASSERT_EQ(StyleNotes(), 0);
    AnswerFileDialog(Home().Path() + "/ROAD.SET/STYLE/USER02.STY");
    Choose(0, "lod_kn");
    EXPECT_EQ(TrimBlanks(BankStyleNames[0]), name);
    EXPECT_EQ(StyleNotes(), notes);
    EXPECT_TRUE(StyleNoteList() == noteList) << "a note moved, changed or went";
    for (int p : converted) EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << "part " << p;

    // Load, save, load, save: the two saves are the same bytes.
    LoadAndSaveAgain(Home().Path() + "/ROAD.SET/STYLE/USER01.STY", Home().Path() + "/FIRST.STY");
    LoadAndSaveAgain(Home().Path() + "/FIRST.SET/STYLE/USER01.STY", Home().Path() + "/SECOND.STY");
    for (const char* n : {"USER01.STY", "USER02.STY", "USER03.STY"}) {
        const auto first = FileBytes(Home().Path() + "/FIRST.SET/STYLE/" + n);
        ASSERT_FALSE(first.empty()) << n;
        EXPECT_EQ(first, FileBytes(Home().Path() + "/SECOND.SET/STYLE/" + n)) << n;
    }
    EXPECT_EQ(StyleNotes(), notes);

    // The saved set as a source of the Yamaha destination.
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    F_StyleConverter& yamaha = OpenConverter();
    AnswerPopupMenu(QStringLiteral("PA"));
    AnswerFileDialog(Home().Path() + "/ROAD.SET/STYLE/USER01.STY");
    ClickAsUser(yamaha.btSourceFormat[2]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, 13);
    EXPECT_TRUE(ImpPartHasData(0));
    ClickAsUser(yamaha.btConvert);
    EXPECT_GT(StyleNotes(), 0);
    EXPECT_TRUE(StylePartHasData(0));
}

// The style in memory made anew: one note per given part on the bass track (track 2) of
// chord variation 1, at the given key, as a conversion would leave it.
void PutNotes(std::initializer_list<int> parts, std::uint8_t key) {
    ClearStyleData();
    for (int p : parts) {
        EventList track(1);
        track[0].Status = 0x90;
        track[0].Data1 = key;
        track[0].Data2 = 100;
        track[0].Time = 96 * p;
        track[0].LengthLow = 96;
        SetEndMarker(track, 1, 2);
        PutStyleTrack(track, 2, static_cast<std::uint8_t>(p), 0, 2);
    }
    KorgSlotModified = true;
}

TEST_F(Pa80Road, ChoosingAnotherSlotInThePanelStoresTheOneLeftAndReadsTheChosenOne) {
    Start();
    const std::string pa80 = ConfigKeyOf(13);
    ASSERT_FALSE(pa80.empty());
    Choose(3, pa80);
    ASSERT_EQ(DestinationModel, 13);
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    QComboBox* slotList = panel->CmbStyleSelect;
    ASSERT_GE(slotList->count(), 2);
    const auto choose = [slotList](int slot) {
        slotList->setCurrentIndex(slot);
        Q_EMIT slotList->activated(slot);
        Settle();
    };
    ASSERT_EQ(SelectedStyleIndex, 0);

    // Slot 1 filled as by a conversion; leaving it for slot 2 packs it, and slot 2 is empty.
    BankStyleNames[0] = "First Style";
    PutNotes({0, 1}, 40);
    const auto first = StyleNoteList();
    choose(1);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages.front().text;
    EXPECT_EQ(SelectedStyleIndex, 1);
    EXPECT_EQ(StyleNotes(), 0);
    EXPECT_FALSE(KorgSlotModified);

    // Slot 2 filled too: back on slot 1 its notes are read again, then slot 2's.
    BankStyleNames[1] = "Second Style";
    PutNotes({2, 3, 6}, 45);
    const auto second = StyleNoteList();
    ASSERT_NE(first, second);
    choose(0);
    EXPECT_EQ(SelectedStyleIndex, 0);
    EXPECT_TRUE(StyleNoteList() == first) << "slot 1 was not read back";
    EXPECT_EQ(TrimBlanks(StyleName), "First Style");
    choose(1);
    EXPECT_EQ(SelectedStyleIndex, 1);
    EXPECT_TRUE(StyleNoteList() == second) << "slot 2 was not read";
    EXPECT_EQ(TrimBlanks(StyleName), "Second Style");
    EXPECT_EQ(DestinationStyleName, "Second Style");
    EXPECT_EQ(panel->FileName->text(), QStringLiteral("Second Style"));
    EXPECT_EQ(panel->LbUserStyleNr->text(), QStringLiteral("User Style 1-02"));
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Fake().dialogs.messages.front().text;

    // Without the unpacker the chosen slot cannot be read: the slot left stays selected, and
    // its style in memory.
    Pa80UnpackerPath = Home().Path() + "/no-such-unpacker";
    choose(0);
    EXPECT_EQ(SelectedStyleIndex, 1);
    EXPECT_EQ(slotList->currentIndex(), 1);
    EXPECT_TRUE(StyleNoteList() == second);
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    // The message names the program that is not there; it is no time-out.
    const std::string& told = Fake().dialogs.messages.back().text;
    ASSERT_FALSE(MessageTexts[215].empty());
    EXPECT_NE(told.find(MessageTexts[215]), std::string::npos) << told;
    EXPECT_NE(told.find(Home().Path() + "/no-such-unpacker was not found"), std::string::npos) << told;
    EXPECT_EQ(told.find("Time Out"), std::string::npos) << told;
}

TEST_F(Pa80Road, TheQuitCleanUpRemovesThePa80WorkFilesAndNothingElse) {
    Start();
    Choose(3, ConfigKeyOf(13));
    ASSERT_EQ(DestinationModel, 13);
    const std::string work = KorgWorkFolderPath;
    ASSERT_TRUE(fs::exists(work + "/PaTemp01.sty"));
    ASSERT_TRUE(fs::is_directory(work + "/Style00"));
    // A set imported as a source leaves its own copies and folders under "source".
    const std::string set = Home().Path() + "/SRC01.STY";
    fs::copy_file(work + "/PaTemp01.sty", set);
    ASSERT_TRUE(ImportPa80StyleFile(set));
    const std::string source = Pa80SourceFolder();
    ASSERT_TRUE(fs::exists(source + "/PaTemp01.sty"));
    ASSERT_TRUE(fs::is_directory(source + "/Style2F"));

    // What the user or another program put there stays.
    const auto touch = [](const std::string& path) { std::ofstream(path) << "mine"; };
    touch(work + "/PaTemp04.sty");
    touch(work + "/paTemp01.STY.bak");
    fs::create_directories(work + "/Style30");
    touch(work + "/Style30/keep.mid");
    fs::create_directories(work + "/Style00/Keep");
    touch(work + "/Style00/Keep/inner.txt");
    fs::create_directories(work + "/Elsewhere/Style00");
    touch(work + "/Elsewhere/Style00/SE0CV0.mid");

    CleanUpTempFiles();
    for (const char* gone : {"PaTemp01.sty", "PaTemp02.sty", "PaTemp03.sty", "source"})
        EXPECT_FALSE(fs::exists(work + "/" + gone)) << gone;
    for (const char* kept : {"PaTemp04.sty", "paTemp01.STY.bak", "Style30/keep.mid", "Style00/Keep/inner.txt",
                             "Elsewhere/Style00/SE0CV0.mid"})
        EXPECT_TRUE(fs::exists(work + "/" + kept)) << kept;
    // The files of a style folder go even when the folder stays for what else it holds.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work + "/Style00")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Keep"});

    // A source folder with something of the user's in it keeps that, and itself.
    ASSERT_TRUE(ImportPa80StyleFile(set));
    touch(source + "/notes.txt");
    CleanUpTempFiles();
    EXPECT_TRUE(fs::exists(source + "/notes.txt"));
    EXPECT_FALSE(fs::exists(source + "/PaTemp01.sty"));
    EXPECT_FALSE(fs::exists(source + "/Style00"));

    // Once what was put there is gone, the clean-up takes the run's work folder away too.
    for (const char* mine : {"PaTemp04.sty", "paTemp01.STY.bak", "Style30", "Style00", "Elsewhere", "source"})
        fs::remove_all(work + "/" + mine);
    CleanUpTempFiles();
    EXPECT_FALSE(fs::exists(work)) << work;
}

// A quit after PA-80 work leaves nothing of it in the temporary folder: a set imported as a
// source before any Korg destination puts its copies into the run's own Korg work folder (not
// into the user's data folder, which no quit clears), the PA-80 destination works in the same
// folder, and File > Quit removes the folder with all the program put into it.
TEST_F(Pa80Road, QuittingRemovesTheWorkFolderOfASourceImportAndOfTheSet) {
    Start();
    Choose(3, ConfigKeyOf(33));
    ASSERT_EQ(DestinationModel, 33);
    ASSERT_TRUE(KorgWorkFolderPath.empty());
    const std::string set = Home().Path() + "/SRC01.STY";
    fs::copy_file(AppPath + "/initkorg/initpa01.STY", set);
    ASSERT_TRUE(ImportPa80StyleFile(set));
    const std::string work = KorgWorkFolderPath;
    ASSERT_FALSE(work.empty());
    EXPECT_NE(work.rfind(UserDataFolder(), 0), 0u) << work << " is the user's data folder";
    EXPECT_EQ(Pa80SourceFolder(), work + "/source");
    ASSERT_TRUE(fs::is_directory(work + "/source/Style00"));

    Choose(3, ConfigKeyOf(13));
    ASSERT_EQ(DestinationModel, 13);
    EXPECT_EQ(KorgWorkFolderPath, work);
    ASSERT_TRUE(fs::exists(work + "/PaTemp01.sty"));
    ASSERT_TRUE(fs::is_directory(work + "/Style00"));

    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // Yes, quit
    Choose(0, "quit");
    EXPECT_EQ(EndCalls(), 1);
    EXPECT_FALSE(fs::exists(work)) << work;
    EXPECT_FALSE(fs::exists(UserDataFolder() + "/korg"));
    EXPECT_TRUE(fs::exists(set));
}

}  // namespace
}  // namespace qv::testing
