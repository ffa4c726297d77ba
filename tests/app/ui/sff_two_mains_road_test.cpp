// A four-main Yamaha style folded into two mains in the converter for a two-main instrument,
// saved, and loaded back as a user does it in the assembled program: the file holds two mains
// and is read as two, without a question about four, and the loaded style counts as saved.
// The converter shows the parts of the device chosen, and a loaded style stays saved until
// it is changed.
#include "support/ui/assembled_program.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/message_box.h"
#include "common/strings.h"
#include "converter/ui/f_stylecontrol.h"
#include "converter/ui/f_styleconverter.h"
#include "editor/ui/f_styleeditor.h"
#include "frame/ui/module_bar.h"
#include "makers/yamaha/ui/f_4varassign.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"
#include "state/edit_track_table.h"
#include "model/track_ops.h"
#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kYes = 0;
constexpr int kNo = 1;

class SffTwoMainsRoad : public AssembledProgram {
protected:
    // Runs the action with the save's part assignment dialog taken as it is offered.
    static void WithAssignmentTakenAsOffered(const std::function<void()>& action) {
        QTimer assign;
        QObject::connect(&assign, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<F_4VarAssign*>(QApplication::activeModalWidget())) dialog->btExit->click();
        });
        assign.start(20);
        action();
        assign.stop();
    }
    static std::string Shown() {
        std::string all;
        for (const MessageBoxView& m : Fake().dialogs.messages) all += m.text + "\n";
        return all;
    }
    static void ChooseDevice(const char* device) {
        F_StyleControl* panel = StylePanel();
        ASSERT_NE(panel, nullptr);
        const int at = panel->CmbModel->findText(QString::fromLatin1(device));
        ASSERT_GE(at, 0) << device;
        panel->CmbModel->setCurrentIndex(at);
        Q_EMIT panel->CmbModel->activated(at);
        Settle();
    }
    static int ShownParts(const F_StyleConverter& converter) {
        int shown = 0;
        for (auto* label : converter.DstPart)
            if (label != nullptr && reinterpret_cast<QWidget*>(label)->isVisible()) ++shown;
        return shown;
    }
    // The caption of a destination part (a label of the converter's own kind).
    static std::string PartCaption(const F_StyleConverter& converter, int row) {
        return reinterpret_cast<QLabel*>(converter.DstPart[static_cast<std::size_t>(row)])->text().toStdString();
    }
    // Per part of the layout, the keys and times of its notes on each channel.
    static std::vector<std::vector<std::array<int, 3>>> PartNotes() {
        std::vector<std::vector<std::array<int, 3>>> parts(DestinationPartCount);
        for (int part = 0; part < DestinationPartCount; ++part)
            for (int slot = 0; slot < 16; ++slot) {
                const TrackHeader& h = StyleHeaders(part, slot);
                for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                    if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && !IsEndMarker(e))
                        parts[static_cast<std::size_t>(part)].push_back({slot, e.Time, e.Data1});
                }
            }
        return parts;
    }
    static bool Asked(int message) {
        for (const MessageBoxView& m : Fake().dialogs.messages)
            if (m.text.find(MessageTexts[message].substr(0, 30)) != std::string::npos) return true;
        return false;
    }
};

TEST_F(SffTwoMainsRoad, AFourMainStyleFoldedIntoTwoLoadsBackAsTwoMains) {
    const std::string style = CopyOfStyle("UKPop.S583.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    F_StyleControl* panel = StylePanel();
    ASSERT_NE(panel, nullptr);
    const int at = panel->CmbModel->findText(QStringLiteral("PSR-730"));
    ASSERT_GE(at, 0);
    panel->CmbModel->setCurrentIndex(at);
    Q_EMIT panel->CmbModel->activated(at);
    Settle();
    ASSERT_FALSE(DeviceHas4Variations) << "the PSR-730 plays two mains";

    // The converter's load of the four-main file folded into two, saved when it offers to.
    auto& converter = OpenConverter();
    AnswerPopupMenu(QStringLiteral("2 Variations"));
    AnswerFileDialog(style);
    Fake().dialogs.messageAnswers.push_back({kYes, false});
    const std::string saved = Home().Path() + "/UKPOP2.STY";
    AnswerFileDialog(saved);
    WithAssignmentTakenAsOffered([&] { ClickAsUser(converter.btSourceFormat[5]); });
    ASSERT_TRUE(fs::exists(saved)) << Shown();
    // The style in memory keeps its four main variations: the save folded only the file.
    EXPECT_TRUE(DestHas4Variations);
    EXPECT_EQ(DestinationPartCount, 15);
    const auto fourMains = PartNotes();
    const auto chosen = VariationAssignTable;
    if (QMdiSubWindow* frame = Window().ModuleWindow(0))
        if (auto* open = qobject_cast<F_StyleConverter*>(frame->widget())) ClickAsUser(open->btExit);

    // File > Load of the saved file asks first, naming the file; Cancel keeps the four mains.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({1, false});   // Cancel
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    ASSERT_TRUE(Asked(192)) << Shown();
    EXPECT_FALSE(Asked(159)) << "the question of the module bar is not the load's";
    EXPECT_NE(Shown().find("UKPOP2.STY"), std::string::npos) << Shown();
    EXPECT_TRUE(DestHas4Variations);
    EXPECT_EQ(PartNotes(), fourMains) << "a cancelled load leaves the style in memory whole";

    // OK loads the two mains the file holds: each part the one chosen for it at the save.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({0, false});   // OK
    AnswerFileDialog(saved);
    Choose(0, "lod_kn");
    EXPECT_TRUE(Asked(192)) << Shown();
    EXPECT_FALSE(SffHasFourVariations(MidiMetaEvents)) << "the saved file names a Main C";
    EXPECT_FALSE(DestHas4Variations);
    ASSERT_EQ(DestinationPartCount, 10);
    const auto twoMains = PartNotes();
    for (std::size_t row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(twoMains[row], fourMains[chosen[row]]);
    }

    // The converter opens without asking about four variations and shows the two-main layout.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kNo, false});
    F_StyleConverter& again = OpenConverter();
    EXPECT_FALSE(Asked(159)) << Shown();
    EXPECT_FALSE(DestHas4Variations);
    const auto shownParts = [](const auto& labels) {
        int shown = 0;
        for (auto* label : labels)
            if (label != nullptr && reinterpret_cast<QWidget*>(label)->isVisible()) ++shown;
        return shown;
    };
    EXPECT_EQ(shownParts(again.DstPart), 10) << "the PSR-730 destination shows two mains' ten parts";
    ClickAsUser(again.btExit);

    // The style just loaded holds no change: Quit names no unsaved work.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kNo, false});
    Choose(0, "quit");
    EXPECT_FALSE(Asked(207)) << Shown();
}

// The converter stays open while the style panel's device changes to one with the other
// number of main variations: its destination side shows the parts the new template has.
TEST_F(SffTwoMainsRoad, TheOpenConverterShowsThePartsOfTheDeviceChosen) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    ChooseDevice("PSR-9000");
    F_StyleConverter& converter = OpenConverter();
    ASSERT_EQ(ShownParts(converter), 15);
    ChooseDevice("PSR-730");
    ASSERT_EQ(DestinationPartCount, 10);
    ASSERT_EQ(Window().ModuleWindow(0) != nullptr ? Window().ModuleWindow(0)->widget() : nullptr, &converter);
    EXPECT_EQ(ShownParts(converter), 10) << "the PSR-730 plays two mains";
    EXPECT_EQ(PartCaption(converter, 9), "Ending B");
    ChooseDevice("PSR-9000");
    EXPECT_EQ(ShownParts(converter), 15);
    EXPECT_EQ(PartCaption(converter, 14), "Ending C");
    ClickAsUser(converter.btExit);
}

// A four-main style read by the converter on a two-main instrument and reordered for its two
// mains: the source stays the four-main file, the style in memory has the device's ten parts,
// and the converter's destination side and the style editor (its part frames and part list)
// name them by the device's layout, not the source's.
TEST_F(SffTwoMainsRoad, AFourMainSourceOnATwoMainDeviceLeavesTheDestinationItsOwnPartNames) {
    const std::string style = CopyOfStyle("UKPop.S583.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ChooseDevice("PSR-730");
    ASSERT_FALSE(DeviceHas4Variations);

    // The converter's Yamaha button reads the four-main file into the style in memory.
    F_StyleConverter& converter = OpenConverter();
    AnswerPopupMenu(QStringLiteral("4 Variations"));
    AnswerFileDialog(style);
    Fake().dialogs.messageAnswers.push_back({0, false});   // the device plays two mains
    Fake().dialogs.messageAnswers.push_back({kNo, false});  // not saved now
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(SourceHas4Variations);
    ASSERT_TRUE(DestHas4Variations);
    if (QMdiSubWindow* frame = Window().ModuleWindow(0))
        if (auto* open = qobject_cast<F_StyleConverter*>(frame->widget())) ClickAsUser(open->btExit);

    // Opened again, the converter offers to reorder the style for the device's two mains.
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({0, false});
    F_StyleConverter& again = OpenConverter();
    ASSERT_TRUE(Asked(159)) << Shown();
    ASSERT_FALSE(DestHas4Variations);
    ASSERT_TRUE(SourceHas4Variations) << "the source is the four-main file still";
    ASSERT_EQ(DestinationPartCount, 10);
    const std::vector<std::string> twoMains = {"Main A",     "Main B",     "Intro A",    "Intro B",  "Fill In AA",
                                               "Fill In AB", "Fill In BA", "Fill In BB", "Ending A", "Ending B"};
    std::vector<std::string> shown;
    for (int row = 0; row < DestinationPartCount; ++row) shown.push_back(PartCaption(again, row));
    EXPECT_EQ(shown, twoMains) << "the converter's destination side";
    ClickAsUser(again.btExit);

    Window().ModulesBar->btModuleSelect[2]->click();
    Settle();
    ASSERT_NE(Window().ModuleWindow(2), nullptr) << "the editor";
    auto* editor = qobject_cast<F_StyleEditor*>(Window().ModuleWindow(2)->widget());
    ASSERT_NE(editor, nullptr);
    // At the parts level a frame for each part; a frame's title may be cut, its tooltip then
    // gives the name whole.
    editor->OptLevel[0]->click();
    Settle();
    ASSERT_EQ(StyleEditLevel, 1);
    std::vector<std::string> frames;
    for (const PartFrame* frame : editor->FrmStylePart)
        frames.push_back((frame->toolTip().isEmpty() ? frame->title() : frame->toolTip()).toStdString());
    EXPECT_EQ(frames, twoMains) << "the editor's part frames";
    // The question before a part is cleared names it so too.
    ASSERT_GT(editor->FrmStylePart.size(), 2u);
    QTest::mouseClick(editor->FrmStylePart[2], Qt::LeftButton, {}, QPoint(6, 6));
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({kNo, false});
    QTest::keyClick(editor, Qt::Key_Delete);
    Settle();
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << "no part was chosen to clear";
    EXPECT_NE(Fake().dialogs.messages[0].text.find("\r\nIntro A\r\n"), std::string::npos) << Fake().dialogs.messages[0].text;
    std::vector<std::string> list;
    for (const QLabel* label : editor->LbStylePart) list.push_back(label->text().toStdString());
    EXPECT_EQ(list, twoMains) << "the editor's part list";
    ClickAsUser(editor->btExit);
}

// Imported as a source with "2 Variations" chosen, a file of four main variations is read as
// it holds them, and the user is told so, as a load tells it.
TEST_F(SffTwoMainsRoad, AFourMainFileImportedAsTwoIsReadAsFourAndTheUserIsTold) {
    const std::string style = CopyOfStyle("UKPop.S583.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Start();
    Choose(3, ConfigKeyOf(8));
    ASSERT_EQ(DestinationModel, 8);
    Fake().dialogs.messages.clear();
    F_StyleConverter& converter = OpenConverter();
    AnswerPopupMenu(QStringLiteral("2 Variations"));
    AnswerFileDialog(style);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_TRUE(SourceHas4Variations);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << Shown();
    EXPECT_EQ(Fake().dialogs.messages[0].text,
              FilledMessageText(13, {"UKPop.S583.prs", "4", "2"}));
    // Chosen as it is, the file says nothing.
    Fake().dialogs.messages.clear();
    AnswerPopupMenu(QStringLiteral("4 Variations"));
    AnswerFileDialog(style);
    ClickAsUser(converter.btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << Shown();
    ClickAsUser(converter.btExit);
}

// A style only loaded holds nothing to save: neither the memory report, which builds the
// file the way a save does, nor a save whose file dialog was cancelled (the save shortens a
// name like "UKPop.S583" for the file) makes Quit name unsaved work.
TEST_F(SffTwoMainsRoad, AReportOrACancelledSaveLeavesALoadedStyleSaved) {
    const std::string style = CopyOfStyle("UKPop.S583.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    ChooseDevice("PSR-8000");   // four mains, short file names
    ASSERT_TRUE(DeviceHas4Variations);
    ASSERT_EQ(LongFileNames, 0);
    AnswerFileDialog(style);
    Choose(0, "lod_kn");
    ASSERT_EQ(StyleSlotNames.at(0), "UKPop.S583");
    const auto quitNamesUnsavedWork = [this] {
        Fake().dialogs.messages.clear();
        Fake().dialogs.messageAnswers.push_back({kNo, false});
        Choose(0, "quit");
        return Asked(207);
    };
    ASSERT_FALSE(quitNamesUnsavedWork()) << Shown();

    int section = 0;
    while (section < 8 && MenuItem(section, "mem_info") == nullptr) ++section;
    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({0, false});
    Choose(section, "mem_info");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u) << "the memory report";
    EXPECT_FALSE(quitNamesUnsavedWork()) << Shown();

    Fake().dialogs.fileAnswers.push_back(FileDialogAnswer{});   // the save dialog cancelled
    Choose(0, "sav_kn");
    EXPECT_EQ(StyleSlotNames.at(0), "UKPop.S583");
    EXPECT_FALSE(quitNamesUnsavedWork()) << Shown();

    // An edit still counts.
    DestinationTempo = static_cast<std::int16_t>(DestinationTempo + 1);
    EXPECT_TRUE(quitNamesUnsavedWork());
}

// A four-main style on a two-main instrument, open in the style editor with an edit of Main C
// not yet written into its notes; the converter's button asks to reorder the parts, and Main C
// moves with its edit: the notes that end up in another part keep their own velocities.
TEST_F(SffTwoMainsRoad, TheEditorsEditsMoveWithTheirPartsWhenTheStyleIsReordered) {
    const std::string style = CopyOfStyle("UKPop.S583.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ChooseDevice("PSR-730");
    Fake().dialogs.messageAnswers.push_back({0, false});
    AnswerFileDialog(style);
    Choose(0, "lod_kn");
    ASSERT_TRUE(DestHas4Variations);
    const auto velocities = [](int part) {
        std::vector<int> all;
        for (int slot = 0; slot < 16; ++slot) {
            const TrackHeader& h = StyleHeaders(part, slot);
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && !IsEndMarker(e)) all.push_back(e.Data2);
            }
        }
        return all;
    };
    const std::vector<int> mainC = velocities(2), introB = velocities(5);
    ASSERT_FALSE(mainC.empty());
    Window().ModulesBar->btModuleSelect[2]->click();
    Settle();
    ASSERT_NE(Window().ModuleWindow(2), nullptr) << "the editor";
    // Main C's tracks played 10 softer, as the editor's velocity box sets it.
    for (int slot = 0; slot < 16; ++slot)
        if (EditTrackTable.Contains(2, slot)) EditTrackTable(2, slot).VelocityOffset = -10;

    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({0, false});   // reorder for two variations
    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    ASSERT_TRUE(Asked(159)) << Shown();
    ASSERT_NE(Window().ModuleWindow(0), nullptr) << "the converter";
    ASSERT_EQ(Window().ModuleWindow(2), nullptr) << "the editor closes";
    // Main C now lies in part 14, Intro B in part 2.
    std::vector<int> softer = mainC;
    for (int& v : softer) v = std::clamp(v - 10, 1, 127);
    EXPECT_EQ(velocities(14), softer);
    EXPECT_EQ(velocities(2), introB);
    ClickAsUser(qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget())->btExit);
}

// A four-main style loaded for a two-main instrument and reordered by the converter's button
// is saved with the converter still open: the file carries the style's tempo, not the
// number the converter's source box shows while no source is loaded.
TEST_F(SffTwoMainsRoad, ASaveWhileTheConverterIsOpenWritesTheStylesTempo) {
    const std::string style = CopyOfStyle("KoolShuffle.STY");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ChooseDevice("PSR-730");
    Fake().dialogs.messageAnswers.push_back({0, false});   // the warning that the device has two
    AnswerFileDialog(style);
    Choose(0, "lod_kn");
    ASSERT_TRUE(DestHas4Variations);
    ASSERT_EQ(DestinationTempo, 100);

    Fake().dialogs.messages.clear();
    Fake().dialogs.messageAnswers.push_back({0, false});   // reorder for two variations
    Window().ModulesBar->btModuleSelect[0]->click();
    Settle();
    ASSERT_TRUE(Asked(159)) << Shown();
    ASSERT_NE(Window().ModuleWindow(0), nullptr) << "the converter";
    EXPECT_EQ(DestinationTempo, 100);

    const std::string saved = Home().Path() + "/KOOL2.STY";
    AnswerFileDialog(saved);
    WithAssignmentTakenAsOffered([&] { Choose(0, "sav_kn"); });
    ASSERT_TRUE(fs::exists(saved)) << Shown();
    std::ifstream in(saved, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint8_t tempoEvent[3] = {0xFF, 0x51, 0x03};
    const auto at = std::search(file.begin(), file.end(), std::begin(tempoEvent), std::end(tempoEvent));
    ASSERT_LE(at + 6, file.end()) << "no tempo event";
    const int micros = (at[3] << 16) | (at[4] << 8) | at[5];
    EXPECT_EQ(60000000 / micros, 100);
    ClickAsUser(qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget())->btExit);
}

}  // namespace
}  // namespace qv::testing
