// Roads on which the style in memory could be replaced while it holds work that is not
// saved, taken as a user takes them in the assembled program: a track cleared in the style
// editor, then File > Load, the converter's load of the destination's own file or the style
// panel's model box; leaving the song-to-style window. And what the screen says around
// saving and loading: the "Saved" line of the save roads and no question right after a
// save, the folder of a converted style's first save, the window's title, the Yamaha layout
// read, and the Kawai save's notes left out.
#include "support/ui/assembled_program.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../songtostyle/sts_test_support.h"
#include "common/fake_platform.h"
#include "common/message_box.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "common/ui/status_caption.h"
#include "state/korg_state.h"
#include "makers/korg/pa80_exchange.h"
#include "platform/windows1252.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/background.h"
#include "frame/ui/module_bar.h"
#include "importexport/ui/f_importexport.h"
#include "makers/gem/ui/f_wkfileselect.h"
#include "playback/ui/f_playstyle.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

// Answers of a Yes/No/Cancel box, by button position.
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kCancel = 2;

class UnsavedWorkRoad : public AssembledProgramWithoutPauses {
protected:

    void StartSff() {
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        ASSERT_EQ(DestinationModel, 33);
    }
    void LoadByMenu(const std::string& path) {
        AnswerFileDialog(path);
        Choose(0, "lod_kn");
    }
    template <typename W>
    W& OpenModule(int button) {
        ClickAsUser(Window().ModulesBar->btModuleSelect[static_cast<std::size_t>(button)]);
        QMdiSubWindow* frame = Window().ModuleWindow(button);
        auto* window = frame != nullptr ? qobject_cast<W*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("the module bar opened no such window");
        return *window;
    }
    // Clears the first pattern that holds notes in the style editor, with the Delete key and
    // a Yes, and leaves the editor. The style in memory then differs from the file.
    void ClearATrackInTheEditor() {
        auto& editor = OpenModule<F_StyleEditor>(2);
        const StyleNotes before = NotesInMemory();
        int label = -1;
        for (std::size_t i = 0; i < editor.LbPattern.size() && label < 0; ++i)
            if (editor.LbPattern[i] != nullptr && editor.Model().LabelHasData(static_cast<int>(i))) label = static_cast<int>(i);
        ASSERT_GE(label, 0);
        QTest::mouseClick(editor.LbPattern[static_cast<std::size_t>(label)], Qt::LeftButton);
        Fake().dialogs.messageAnswers.push_back({kYes, false});
        QTest::keyClick(&editor, Qt::Key_Delete);
        Settle();
        ClickAsUser(editor.btExit);
        ASSERT_LT(NotesInMemory().size(), before.size()) << "the editor cleared nothing";
    }
    std::string WriteSong(const std::string& name, const std::vector<sts_testing::SmfNote>& notes) {
        const std::string path = Home().Path() + "/" + name;
        const auto bytes = sts_testing::SmfImage(notes, name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    F_SongtoStyleConverter& OpenSongToStyleWithSong(const std::vector<sts_testing::SmfNote>& notes) {
        auto& window = OpenModule<F_SongtoStyleConverter>(1);
        AnswerFileDialog(WriteSong("SONG.MID", notes));
        ClickAsUser(window.btLoad);
        if (!StsSongLoaded) throw std::runtime_error("the song was not loaded");
        return window;
    }
    bool SongToStyleOpen() { return Window().ModuleWindow(1) != nullptr; }
    // Whether File > Quit names changes that are not saved (No keeps the program running).
    bool QuitNamesUnsavedWork() {
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({kNo, false});
        Choose(0, "quit");
        EXPECT_EQ(EndCalls(), 0);
        return Fake().dialogs.messages.size() == 1 &&
               Fake().dialogs.messages[0].text.find(MessageTexts[207]) != std::string::npos;
    }
    // A message text as the box shows it: "|" breaks the line.
    static std::string AsShown(std::string text) {
        for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at))
            text.replace(at, 1, "\r\n");
        return text;
    }
    static std::string Shown() {
        std::string all;
        for (const MessageBoxView& m : Fake().dialogs.messages) all += m.text + "\n";
        return all;
    }
};

// A track cleared in the style editor, then a road that puts another style into memory:
// each asks first, Cancel keeps the edit, No loads, Yes saves the edit first.
TEST_F(UnsavedWorkRoad, ALoadOverAnEditedStyleAsksFirst) {
    const std::string first = CopyOfStyle("8Beat.T160.STY");
    const std::string other = CopyOfStyle("KoolShuffle.STY");
    if (first.empty() || other.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    LoadByMenu(first);
    ClearATrackInTheEditor();
    const StyleNotes edited = NotesInMemory();
    const std::string question = MessageTexts[kReplaceStyleQuestion];
    ASSERT_FALSE(question.empty());

    struct Road {
        const char* name;
        std::function<void()> take;
    };
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    const std::vector<Road> roads = {
        {"File > Load", [&] { LoadByMenu(other); }},
        {"the converter's load of a Yamaha file",
         [&] {
             auto& converter = OpenModule<F_StyleConverter>(0);
             AnswerPopupMenu(QStringLiteral("2 Variations"));
             AnswerFileDialog(other);
             ClickAsUser(converter.btSourceFormat[5]);
             ClickAsUser(converter.btExit);
         }},
        {"the style panel's model box",
         [&] {
             const int at = panel->CmbModel->findText(QStringLiteral("PSR-8000"));
             ASSERT_GE(at, 0);
             panel->CmbModel->setCurrentIndex(at);
             Q_EMIT panel->CmbModel->activated(at);
             Settle();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({kCancel, false});
        road.take();
        Fake().dialogs.fileAnswers.clear();
        ASSERT_FALSE(Fake().dialogs.messages.empty()) << "replaced without a question";
        EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(question));
        EXPECT_EQ(NotesInMemory(), edited) << "Cancel did not keep the edited style";
    }
    EXPECT_EQ(SffDeviceModel, "PSR-9000") << "Cancel left the model box on the device not taken";

    // No: the other file is loaded, the edit is dropped and nothing is saved.
    Fake().dialogs.messageAnswers.push_back({kNo, false});
    const std::size_t requests = Fake().dialogs.fileRequests.size();
    LoadByMenu(other);
    EXPECT_NE(NotesInMemory(), edited);
    ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 1);
    EXPECT_FALSE(Fake().dialogs.fileRequests.back().save);
    EXPECT_FALSE(QuitNamesUnsavedWork());

    // Yes: the edit is saved first, then the load goes on; the saved file holds the edit.
    LoadByMenu(first);
    ClearATrackInTheEditor();
    const StyleNotes again = NotesInMemory();
    const std::string saved = Home().Path() + "/EDITED.STY";
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    AnswerFileDialog(saved);
    LoadByMenu(other);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_NE(NotesInMemory(), again);
    LoadByMenu(saved);
    EXPECT_EQ(NotesInMemory(), again);
}

// Leaving the song-to-style window with a song loaded, over a style with unsaved edits:
// Cancel stays in the window, No leaves it and keeps the style, Yes takes the song's style.
TEST_F(UnsavedWorkRoad, LeavingSongToStyleReplacesTheStyleOnlyWhenAsked) {
    const std::string first = CopyOfStyle("8Beat.T160.STY");
    if (first.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    LoadByMenu(first);
    ClearATrackInTheEditor();
    const StyleNotes edited = NotesInMemory();
    const std::int16_t tempo = DestinationTempo;

    auto* window = &OpenSongToStyleWithSong(sts_testing::KnownChordSong(8));
    ASSERT_NE(DestinationTempo, tempo) << "the song's tempo is the style's: pick another song";
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kCancel, false});
    ClickAsUser(window->btExit);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << "left without a question";
    const std::string asked = Fake().dialogs.messages[0].text;
    EXPECT_NE(asked.find(AsShown(MessageTexts[9])), std::string::npos) << asked;   // names the unsaved changes
    EXPECT_NE(asked.find(AsShown(MessageTexts[8])), std::string::npos) << asked;
    EXPECT_EQ(Fake().dialogs.messages[0].defaultButton, kNo) << "Return would drop the unsaved work";
    EXPECT_TRUE(SongToStyleOpen());
    EXPECT_EQ(NotesInMemory(), edited);

    Fake().dialogs.messageAnswers.push_back({kNo, false});
    ClickAsUser(window->btExit);
    EXPECT_FALSE(SongToStyleOpen());
    EXPECT_EQ(NotesInMemory(), edited) << "No replaced the style in memory";
    EXPECT_EQ(DestinationTempo, tempo) << "the style kept the song's tempo";
    EXPECT_TRUE(QuitNamesUnsavedWork()) << "the edit counts as saved";

    // Opened again with nothing done there, and left with Yes: the song's style is taken.
    window = &OpenModule<F_SongtoStyleConverter>(1);
    ASSERT_TRUE(StsSongLoaded);
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    ClickAsUser(window->btExit);
    EXPECT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
    EXPECT_FALSE(SongToStyleOpen());
    EXPECT_NE(NotesInMemory(), edited);
    EXPECT_FALSE(NotesInMemory().empty());
    // The song's style is not saved: the program says so before it is replaced.
    EXPECT_TRUE(QuitNamesUnsavedWork());

    // The window's own style in memory is taken again without a question.
    window = &OpenModule<F_SongtoStyleConverter>(1);
    Fake().dialogs.messages.clear();
    ClickAsUser(window->btExit);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
    EXPECT_FALSE(SongToStyleOpen());
}

// A style in memory without notes (the model's empty style) is replaced by the song's style
// as the window is left, without a question; a song whose parts hold no notes replaces
// nothing, and the user is told.
TEST_F(UnsavedWorkRoad, LeavingSongToStyleNeverLeavesAnEmptyStyleUnsaid) {
    StartSff();
    ASSERT_TRUE(NotesInMemory().empty());
    auto* window = &OpenSongToStyleWithSong(sts_testing::KnownChordSong(8));
    Fake().dialogs.messages.clear();
    ClickAsUser(window->btExit);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
    EXPECT_FALSE(SongToStyleOpen());
    const StyleNotes taken = NotesInMemory();
    ASSERT_FALSE(taken.empty());

    // A long song that plays only in its last bars, after every part's place.
    std::vector<sts_testing::SmfNote> late = sts_testing::KnownChordSong(80);
    std::erase_if(late, [](const sts_testing::SmfNote& n) { return n.time < 74 * 768; });
    window = &OpenSongToStyleWithSong(late);
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    ClickAsUser(window->btExit);
    EXPECT_NE(Shown().find(AsShown(MessageTexts[10])), std::string::npos) << Shown();
    EXPECT_FALSE(SongToStyleOpen());
    EXPECT_EQ(NotesInMemory(), taken) << "replaced by a style without notes";
}

// Every save road names the file it wrote on its window's status line, and the style saved
// counts as saved: no question about unsaved changes follows. The converter's offer to save
// a Yamaha file taken into the Yamaha destination, song-to-style's Save Style (and leaving
// the window then), File > Save and the converter's Save of a PA-80/60 bank.
TEST_F(UnsavedWorkRoad, EverySaveSaysWhereItWroteAndLeavesNothingUnsaved) {
    const std::string style = CopyOfStyle("8Beat.T160.STY");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    const auto statusOf = [](int page) { return TrimBlanks(GetStatusText(StatusLabelPage(page))); };

    // The converter's load of a Yamaha file, and Yes to "Save it now?".
    auto& converter = OpenModule<F_StyleConverter>(0);
    const std::string now = Home().Path() + "/NOW.STY";
    AnswerPopupMenu(QStringLiteral("4 Variations"));
    AnswerFileDialog(style);
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    AnswerFileDialog(now);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(fs::exists(now));
    EXPECT_EQ(statusOf(2), "Saved: " + now);
    ClickAsUser(converter.btExit);
    EXPECT_FALSE(QuitNamesUnsavedWork()) << "after the save offered by the converter";

    // Song-to-style's Save Style, then leaving the window.
    auto& songs = OpenSongToStyleWithSong(sts_testing::KnownChordSong(8));
    const std::string fromSong = Home().Path() + "/SONG.STY";
    AnswerFileDialog(fromSong);
    Fake().dialogs.messages.clear();
    ClickAsUser(songs.btSave);
    EXPECT_EQ(Shown().find(AsShown(MessageTexts[9])), std::string::npos) << "the saved style counts as changed";
    ASSERT_TRUE(fs::exists(fromSong));
    EXPECT_EQ(TrimBlanks(ToWindows1252(FullStatusCaption(songs.StatusInfo))), "Saved: " + fromSong);
    EXPECT_FALSE(QuitNamesUnsavedWork()) << "after Save Style";
    Fake().dialogs.messages.clear();
    ClickAsUser(songs.btExit);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
    EXPECT_FALSE(QuitNamesUnsavedWork()) << "after leaving the window whose style was saved";
}

// Song-to-style's Save Style over an edited style: Yes to the question saves the edited style
// first, and the status line names that save as well as the style built from the song.
TEST_F(UnsavedWorkRoad, SaveStyleOverEditedWorkNamesBothSaves) {
    const std::string first = CopyOfStyle("8Beat.T160.STY");
    if (first.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    LoadByMenu(first);
    ClearATrackInTheEditor();

    auto& songs = OpenSongToStyleWithSong(sts_testing::KnownChordSong(8));
    const std::string edited = Home().Path() + "/EDITED.STY";
    const std::string fromSong = Home().Path() + "/SONG.STY";
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    AnswerFileDialog(edited);
    AnswerFileDialog(fromSong);
    ClickAsUser(songs.btSave);
    ASSERT_FALSE(Fake().dialogs.messages.empty()) << "the edited style was replaced without a question";
    EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[kReplaceStyleQuestion]));
    ASSERT_TRUE(fs::exists(edited));
    ASSERT_TRUE(fs::exists(fromSong));
    const std::string status = UpperAscii(TrimBlanks(ToWindows1252(FullStatusCaption(songs.StatusInfo))));
    EXPECT_NE(status.find(UpperAscii("Saved: " + edited)), std::string::npos) << status;
    EXPECT_NE(status.find(UpperAscii("Saved: " + fromSong)), std::string::npos) << status;
}

// A PA-80/60 bank saved with the converter's Save or with File > Save counts as saved, also
// once another slot of it is chosen in the style panel; a slot changed and left for another
// keeps the bank changed, also when the first slot is chosen again.
TEST_F(UnsavedWorkRoad, APa80BankSavedStaysSavedWhateverSlotIsShown) {
    const std::string style = CopyOfStyle("8Beat.T160.STY");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Pa80UnpackerPath = QV_VINTREL_PATH;
    Start();
    Choose(3, "select_pa80");
    ASSERT_EQ(DestinationModel, 13);
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    auto& converter = OpenModule<F_StyleConverter>(0);
    AnswerPopupMenu(QStringLiteral("2 Variations"));
    AnswerFileDialog(style);
    ClickAsUser(converter.btSourceFormat[5]);
    ClickAsUser(converter.btConvert);
    ASSERT_TRUE(QuitNamesUnsavedWork()) << "the converted style counts as saved";
    AnswerFileDialog(Home().Path() + "/ROAD.STY");
    ClickAsUser(converter.btSave);
    ASSERT_TRUE(fs::exists(Home().Path() + "/ROAD.SET/STYLE/USER01.STY"));
    EXPECT_FALSE(QuitNamesUnsavedWork()) << "after the converter's Save";
    ClickAsUser(converter.btExit);
    ChooseBankSlot(1);
    EXPECT_FALSE(QuitNamesUnsavedWork()) << "another slot of the saved bank";
    ChooseBankSlot(0);
    EXPECT_FALSE(QuitNamesUnsavedWork()) << "the first slot again";

    // A name typed into slot 1: a change of the bank, kept while other slots are shown.
    panel->FileName->setFocus();
    panel->FileName->selectAll();
    QTest::keyClicks(panel->FileName, QStringLiteral("RENAMED"));
    QTest::keyClick(panel->FileName, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(QuitNamesUnsavedWork()) << "a name typed is a change";
    ChooseBankSlot(1);
    EXPECT_TRUE(QuitNamesUnsavedWork()) << "the bank's change was forgotten";
    ChooseBankSlot(0);
    EXPECT_TRUE(QuitNamesUnsavedWork()) << "the bank's change was forgotten";
    AnswerFileDialog(Home().Path() + "/AGAIN.STY");
    Choose(0, "sav_kn");
    ASSERT_TRUE(fs::exists(Home().Path() + "/AGAIN.SET/STYLE/USER01.STY"));
    EXPECT_FALSE(QuitNamesUnsavedWork()) << "after File > Save";

    // Notes put into the empty slot 2, which is then left for the empty slot 3: the style in
    // memory reads as slot 2 did before, and the bank still holds the change.
    ChooseBankSlot(1);
    ASSERT_FALSE(QuitNamesUnsavedWork());
    EventList track(1);
    track[0].Status = 0x90;
    track[0].Data1 = 60;
    track[0].Data2 = 100;
    track[0].LengthLow = 96;
    SetEndMarker(track, 1, 2);
    ASSERT_TRUE(PutStyleTrack(track, 2, 0, 0, 2));
    KorgSlotModified = true;
    ASSERT_TRUE(QuitNamesUnsavedWork());
    ChooseBankSlot(2);
    EXPECT_TRUE(QuitNamesUnsavedWork()) << "the notes put into slot 2 count as saved";
    Pa80UnpackerPath.clear();
}

// The converter's load of a file of the destination's own maker (a four-main Yamaha file,
// read as the "2 Variations" the user picked) says how the file was read, in the box that
// offers to save it; the first save of it proposes the user's folder for the model, not the
// folder of the file read.
TEST_F(UnsavedWorkRoad, TheConvertersLoadOfAYamahaFileSaysHowItWasReadAndSavesIntoTheUsersFolder) {
    const std::string style = CopyOfStyle("8Beat.T160.STY");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    ASSERT_TRUE(DestHas4Variations);
    auto& converter = OpenModule<F_StyleConverter>(0);
    AnswerPopupMenu(QStringLiteral("2 Variations"));
    AnswerFileDialog(style);
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    const std::size_t requests = Fake().dialogs.fileRequests.size();
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
    const std::string told = Fake().dialogs.messages[0].text;
    EXPECT_EQ(told.rfind(AsShown(FilledMessageText(13, {GetFileName(style), "4", "2"})), 0), 0u) << told;
    EXPECT_NE(told.find(AsShown(MessageTexts[79])), std::string::npos) << told;
    ASSERT_EQ(Fake().dialogs.fileRequests.size(), requests + 2);   // the load's, the save's
    const FileDialogRequest& save = Fake().dialogs.fileRequests.back();
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.initialFolder, UserSaveFolder(33)) << "not the folder of the file read";

    // A file of the layout chosen is read without a note.
    const std::string two = CopyOfStyle("KoolShuffle.STY");
    AnswerPopupMenu(QStringLiteral("4 Variations"));
    AnswerFileDialog(two);
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kNo, false});   // the question over the style not saved
    Fake().dialogs.messageAnswers.push_back({kNo, false});   // no save
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_EQ(Fake().dialogs.messages.back().text.find(GetFileName(CurrentFileName)), std::string::npos)
        << Fake().dialogs.messages.back().text;
}

// The window's title follows the Yamaha instrument chosen in the style panel, as the mode
// line does.
TEST_F(UnsavedWorkRoad, TheTitleFollowsTheYamahaModelBox) {
    StartSff();
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    for (const QString& device : {QStringLiteral("PSR-8000"), QStringLiteral("PSR-9000")}) {
        const int at = panel->CmbModel->findText(device);
        ASSERT_GE(at, 0) << device.toStdString();
        panel->CmbModel->setCurrentIndex(at);
        Q_EMIT panel->CmbModel->activated(at);
        Settle();
        EXPECT_TRUE(Window().BackgroundPage->LbMode->text().endsWith(QStringLiteral("Yamaha ") + device));
        EXPECT_TRUE(Window().windowTitle().endsWith(QStringLiteral("Yamaha ") + device)) << Window().windowTitle().toStdString();
    }
}

// The Kawai Z 1000 file has no minor chord group for mains and fills: a conversion leaves it
// out, and a style given one all the same (a track copied there) is told before the file is
// written how many notes that leaves out, with the name the file takes, in one box; No writes
// nothing.
TEST_F(UnsavedWorkRoad, TheKawaiSaveTellsWhatTheFileLeavesOutBeforeWriting) {
    const std::string style = CopyOfStyle("8Beat.T160.STY");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, "select_z1000");
    ASSERT_EQ(DestinationModel, 37);
    auto& converter = OpenModule<F_StyleConverter>(0);
    AnswerPopupMenu(QStringLiteral("4 Variations"));
    AnswerFileDialog(style);
    ClickAsUser(converter.btSourceFormat[5]);
    ClickAsUser(converter.btConvert);   // a question on mains left out converts by default
    ASSERT_TRUE(Fake().dialogs.messageAnswers.empty());
    ClickAsUser(converter.btExit);
    ASSERT_TRUE(CopyStyleTrack(0, 0, 0, 0, 1, 0));

    const std::string typed = Home().Path() + "/LongStyleName.AL2";
    const std::string shortName = Home().Path() + "/LONGSTYL.AL2";
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kNo, false});
    AnswerFileDialog(typed);
    Choose(0, "sav_kn");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
    const std::string told = Fake().dialogs.messages[0].text;
    EXPECT_NE(told.find("notes of the minor chord group"), std::string::npos) << told;
    EXPECT_NE(told.find(AsShown(FilledMessageText(12, {ModelNames[37], GetFileName(shortName)}))), std::string::npos) << told;
    EXPECT_FALSE(fs::exists(shortName)) << "written before the user said Yes";
    EXPECT_FALSE(fs::exists(typed));

    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    AnswerFileDialog(typed);
    Choose(0, "sav_kn");
    // The question, and after the write only the box of the parts "auto_vari" made different.
    ASSERT_GE(Fake().dialogs.messages.size(), 1u) << Shown();
    EXPECT_NE(Fake().dialogs.messages[0].text.find("notes of the minor chord group"), std::string::npos) << Shown();
    for (std::size_t i = 1; i < Fake().dialogs.messages.size(); ++i)
        EXPECT_NE(Fake().dialogs.messages[i].text.find("Automatic Variations"), std::string::npos) << Shown();
    EXPECT_LE(Fake().dialogs.messages.size(), 2u) << Shown();
    EXPECT_TRUE(fs::exists(shortName));
}

// The question before a load replaces a changed style is the language's own.
TEST_F(UnsavedWorkRoad, TheLoadQuestionSpeaksTheLanguageChosen) {
    const std::string first = CopyOfStyle("8Beat.T160.STY");
    if (first.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    const std::string english = MessageTexts[kReplaceStyleQuestion];
    ChooseLanguage("Deutsch");
    ASSERT_EQ(LanguageName, "Deutsch");
    LoadByMenu(first);
    ClearATrackInTheEditor();
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kCancel, false});
    LoadByMenu(first);
    Fake().dialogs.fileAnswers.clear();
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, AsShown(MessageTexts[kReplaceStyleQuestion]));
    EXPECT_EQ(Fake().dialogs.messages[0].text.rfind("Der Style im Speicher", 0), 0u) << Fake().dialogs.messages[0].text;
    EXPECT_NE(MessageTexts[kReplaceStyleQuestion], english);
}

// In German the style editor, the WK file selector, the save's status and Qt's own dialog
// buttons leave no English caption behind; back in English, without a restart, the editor is
// English again.
TEST_F(UnsavedWorkRoad, TheEditorTheWkSelectorAndTheSaveStatusSpeakGerman) {
    const std::string style = CopyOfStyle("8Beat.T160.STY");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    ChooseLanguage("Deutsch");
    ASSERT_EQ(LanguageName, "Deutsch");
    LoadByMenu(style);

    const auto captions = [](QWidget& window) {
        std::vector<std::string> texts;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (auto* box = qobject_cast<QGroupBox*>(w)) texts.push_back(box->title().trimmed().toStdString());
            else if (auto* label = qobject_cast<QLabel*>(w)) texts.push_back(label->text().trimmed().toStdString());
            else if (auto* button = qobject_cast<QAbstractButton*>(w)) texts.push_back(button->text().trimmed().toStdString());
            else if (auto* tabs = qobject_cast<QTabWidget*>(w))
                for (int t = 0; t < tabs->count(); ++t) texts.push_back(tabs->tabText(t).toStdString());
        }
        return texts;
    };
    const std::vector<std::string> english = {"Level", "Tracks", "Track Parameters", "Velocity", "Octave", "Edit", "Key",
                                              "Sound", "Play", "Shift", "Hi Limit", "Lo Limit", "Part Select", "Style Parts",
                                              "Link tracks of same type", "WK Files", "Folder...", "New Block", "Cancel", "Okay"};
    const auto noEnglish = [&](QWidget& window, const char* name) {
        for (const std::string& text : captions(window))
            EXPECT_EQ(std::find(english.begin(), english.end(), text), english.end()) << name << " shows \"" << text << "\"";
    };

    // At track level the editor shows its parameter box, the part list and the key box.
    {
        auto& editor = OpenModule<F_StyleEditor>(2);
        ClickAsUser(editor.OptLevel[1]);
        Settle();
        EXPECT_EQ(editor.FrmLevel->title(), QStringLiteral("Ebene"));
        EXPECT_EQ(editor.FrmTrackParas->title(), QStringLiteral("Spur-Parameter"));
        EXPECT_EQ(editor.ParaTab->tabText(1), QStringLiteral("Klang"));
        noEnglish(editor, "the style editor at track level");
        // Each German caption is read whole in its place, the edit mark inside its box.
        EXPECT_TRUE(editor.FrmPartSelect->rect().contains(editor.LbEdit->geometry()));
        EXPECT_GE(editor.LbEdit->width(), editor.LbEdit->fontMetrics().horizontalAdvance(editor.LbEdit->text()));
        for (QLabel* label : editor.findChildren<QLabel*>()) {
            if (!label->property("captionField").isValid() || !label->isVisibleTo(&editor)) continue;
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
        }
        ClickAsUser(editor.OptLevel[0]);
        Settle();
        noEnglish(editor, "the style editor at part level");
        // Back to English while the editor is open.
        ChooseLanguage("English");
        Settle();
        EXPECT_EQ(editor.FrmLevel->title(), QStringLiteral("Level"));
        EXPECT_EQ(editor.OptLevel[1]->text(), QStringLiteral("Tracks"));
        EXPECT_EQ(editor.ParaTab->tabText(1), QStringLiteral("Sound"));
        ChooseLanguage("Deutsch");
        Settle();
        EXPECT_EQ(editor.FrmLevel->title(), QStringLiteral("Ebene"));
        ClickAsUser(editor.btExit);
    }

    {
        F_WKFileSelect selector(Home().Path(), true, 0, nullptr);
        noEnglish(selector, "the WK file selector");
        EXPECT_EQ(selector.btFolder->text(), QStringLiteral("Ordner..."));
        EXPECT_TRUE(selector.LbWKInfo->text().contains(selector.btFolder->text())) << selector.LbWKInfo->text().toStdString();
    }

    // The save names its file after the language's word.
    const std::string saved = Home().Path() + "/GERMAN.STY";
    AnswerFileDialog(saved);
    Choose(0, "sav_kn");
    Fake().dialogs.fileAnswers.clear();
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(TrimBlanks(GetStatusText(StatusLabelPage(CurrentPage))), "Gespeichert: " + saved);

    // Qt's own dialogs (their buttons) come in German from Qt's translations.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    ChooseLanguage("English");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// In German Play Style and Import/Export show German captions, at their first opening, when
// opened again and after a switch while they are open; back in English the style editor's
// part boxes read "Length" again, its delete button keeps clear of its mark, and its title
// names the style loaded.
TEST_F(UnsavedWorkRoad, PlayStyleImportExportAndTheEditorFollowTheLanguage) {
    const std::string style = CopyOfStyle("8Beat.T160.STY");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    StartSff();
    LoadByMenu(style);
    const std::vector<std::string> english = {"Style Part", "Harm.Pattern", "Track", "Control", "All Parts",
                                              "Memory A", "Advanced", "Exit", "Major", "Minor", "7th", "< Import",
                                              "in Memory >", "Import from Sequencer", "Export to Sequencer", "Mode",
                                              "Export Options", "Import Options", "Style Parts", "Track Groups", "Okay",
                                              "Play Style", "Import Export Module"};
    const auto noEnglish = [&](QWidget& window, const char* name) {
        QList<QWidget*> all = window.findChildren<QWidget*>();
        all.push_back(&window);
        for (QWidget* w : all) {
            QString text = w == &window ? w->windowTitle() : QString();
            if (auto* box = qobject_cast<QGroupBox*>(w)) text = box->title();
            else if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
            const std::string t = text.trimmed().toStdString();
            EXPECT_EQ(std::find(english.begin(), english.end(), t), english.end()) << name << " shows \"" << t << "\"";
        }
    };
    // Opened in English, switched to German while open, closed and opened again.
    {
        auto& play = OpenModule<F_Playstyle>(5);
        EXPECT_EQ(play.ctlExit->text(), QStringLiteral("Exit"));
        ChooseLanguage("Deutsch");
        Settle();
        noEnglish(play, "Play Style after the switch");
        EXPECT_EQ(play.ctlExit->text(), QStringLiteral("Ende"));
        ClickAsUser(play.ctlExit);
        Settle();
    }
    {
        auto& play = OpenModule<F_Playstyle>(5);
        noEnglish(play, "Play Style opened in German");
        ClickAsUser(play.ctlExit);
        Settle();
    }
    {
        auto& impexp = OpenModule<F_ImportExport>(4);
        noEnglish(impexp, "Import/Export opened in German");
        EXPECT_EQ(impexp.OptImpExpMode[0]->text(), QStringLiteral("Import vom Sequenzer"));
        ChooseLanguage("English");
        Settle();
        EXPECT_EQ(impexp.OptImpExpMode[0]->text(), QStringLiteral("Import from Sequencer"));
        ChooseLanguage("Deutsch");
        Settle();
        noEnglish(impexp, "Import/Export after switching back to German");
        ClickAsUser(impexp.btOkay);
        Settle();
    }
    {
        auto& editor = OpenModule<F_StyleEditor>(2);
        // The radio button takes a click on its mark or caption, at its left end.
        QTest::mouseClick(editor.OptLevel[0], Qt::LeftButton, {}, QPoint(8, editor.OptLevel[0]->height() / 2));
        Settle();
        ASSERT_EQ(StyleEditLevel, 1);
        EXPECT_FALSE(editor.windowTitle().contains(QStringLiteral("<  >"))) << editor.windowTitle().toStdString();
        EXPECT_FALSE(editor.windowTitle().contains(QStringLiteral("< >"))) << editor.windowTitle().toStdString();
        const auto clear = [&] {
            const QRect mark = editor.Action[2]->geometry();
            const QRect button = editor.btDelete->geometry();
            EXPECT_LE(mark.left() + editor.Action[2]->sizeHint().width(), button.left())
                << editor.btDelete->text().toStdString() << " overlaps its mark";
            EXPECT_FALSE(mark.intersects(button)) << editor.btDelete->text().toStdString() << " overlaps its mark";
        };
        clear();
        ChooseLanguage("English");
        Settle();
        ASSERT_FALSE(editor.LbPartLen.empty());
        for (QLabel* length : editor.LbPartLen) {
            if (length != nullptr) {
                EXPECT_EQ(length->text(), QStringLiteral("Length"));
            }
        }
        clear();
        ClickAsUser(editor.btExit);
    }
}

}  // namespace
}  // namespace qv::testing
