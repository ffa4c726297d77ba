// A user's conversion into the KN5000 in the running program: the KN5000 chosen from the
// Config menu, a real Yamaha style loaded with the converter's Yamaha button, "Convert >"
// clicked, and the converted parts played from the buttons beside the destination parts;
// then the converted style saved as a KN set with the converter's Save button and loaded
// back with File > Load.
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "convert/maker_module.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "convert/convert_state.h"
#include "playback/mci_control.h"
#include "state/program_state.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

class KnConvertRoad : public AssembledProgram {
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
};

// The note-ons of a part's major chord group in the style in memory: track, time, key.
// A KN composer file keeps note times on a grid of two ticks, so `grid` rounds them down.
using PartNotes = std::multiset<std::tuple<int, std::int32_t, int>>;
PartNotes NotesOf(std::uint8_t part, std::int32_t grid = 1) {
    PartNotes notes;
    for (int track = 0; track < TracksPerChord; ++track) {
        if (!StyleHeaders.Contains(part, track)) continue;
        const TrackHeader& h = StyleHeaders(part, track);
        for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
            if (at >= StyleEvents.size()) break;
            const MidiEvent& e = StyleEvents[at];
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) notes.insert({track, e.Time - e.Time % grid, e.Data1});
        }
    }
    return notes;
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST_F(KnConvertRoad, AYamahaStyleConvertedIntoTheKn5000PlaysItsParts) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    ASSERT_EQ(DestinationModel, 33);
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, kKn5000);
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};

    Click(Window().ModulesBar->btModuleSelect[0]);
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
    ASSERT_NE(converter, nullptr);
    for (int p = 0; p < DestinationPartCount; ++p)
        ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p))) << "template part " << p;

    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*style);
    Click(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    ASSERT_EQ(SourceModel, 33);
    Fake().dialogs.messages.clear();
    Click(converter->btConvert);
    for (const MessageBoxView& box : Fake().dialogs.messages)
        EXPECT_EQ(box.text.find("not available"), std::string::npos) << box.text;

    // Every main of the KN5000 holds the converted notes, its drum track a KN kit and its
    // composer the time signature of the style (4/4: code 7).
    for (std::uint8_t p : {0, 1, 2, 3}) {
        EXPECT_TRUE(StylePartHasData(p)) << "part " << int{p};
        EXPECT_GE(StyleHeaders(p, 0).Sound, 112 + 128) << "part " << int{p};
        EXPECT_EQ(ComposerParaTable.At(p, kKnRowTimeSignature), 7) << "part " << int{p};
    }

    // The first destination part plays from its button and stops again.
    QPushButton* play = converter->btPlay[16];
    ASSERT_TRUE(play->isVisible());
    Click(play);
    EXPECT_TRUE(IsPlaying);
    EXPECT_EQ(play->text(), F_StyleConverter::PlayingPlayGlyph());
    const auto& commands = Fake().sequencer.commands;
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("play ", 0) == 0; }))
        << "the sequencer was not told to play";
    Click(play);
    EXPECT_FALSE(IsPlaying);
    EXPECT_EQ(EndCalls(), 0);
}

TEST_F(KnConvertRoad, AConvertedYamahaStyleSavedAsAKnSetLoadsBackWithItsNotes) {
    const auto style = TestData("yamaha/8Beat.T160.STY");
    if (!style) GTEST_SKIP() << "no shared test data";
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
    Start();
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, kKn5000);

    Click(Window().ModulesBar->btModuleSelect[0]);
    QMdiSubWindow* frame = Window().ModuleWindow(0);
    ASSERT_NE(frame, nullptr);
    auto* converter = qobject_cast<F_StyleConverter*>(frame->widget());
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("2 Variations");
    AnswerFileDialog(*style);
    Click(converter->btSourceFormat[5]);
    ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
    Click(converter->btConvert);
    std::map<int, PartNotes> converted;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (StylePartHasData(static_cast<std::uint8_t>(p))) converted[p] = NotesOf(static_cast<std::uint8_t>(p), 2);
    ASSERT_GE(converted.size(), 4u);

    // The Save button asks for a name; the set takes the first free set number in the folder.
    const std::string folder = Home().Path() + "/kn set";
    std::filesystem::create_directories(folder);
    Fake().dialogs.messages.clear();
    AnswerFileDialog(folder + "/Road.cmp");
    Click(converter->btSave);
    for (const MessageBoxView& box : Fake().dialogs.messages)
        EXPECT_EQ(box.text.find("Error"), std::string::npos) << box.text;
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"01ROAD__.CMP", "01ROAD__.LSW", "01ROAD__.PMT", "01ROAD__.TM"}));
    EXPECT_EQ(CurrentFileName, folder + "/01ROAD__.CMP");

    // File > Load reads the set back into the KN5000: the same parts with the same notes.
    // Another model and back start from the empty template.
    Choose(3, "select_kn3000");
    Choose(3, "select_kn5000");
    ASSERT_EQ(DestinationModel, kKn5000);
    for (int p = 0; p < DestinationPartCount; ++p) ASSERT_FALSE(StylePartHasData(static_cast<std::uint8_t>(p)));
    Fake().dialogs.messages.clear();
    AnswerFileDialog(folder + "/01ROAD__.CMP");
    Choose(0, "lod_kn");
    for (const MessageBoxView& box : Fake().dialogs.messages) ADD_FAILURE() << box.text;
    EXPECT_EQ(StyleSlotNames[0].substr(0, 4), "ROAD");
    std::map<int, PartNotes> loaded;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (StylePartHasData(static_cast<std::uint8_t>(p))) loaded[p] = NotesOf(static_cast<std::uint8_t>(p));
    EXPECT_EQ(loaded.size(), converted.size());
    for (const auto& [part, notes] : converted) {
        EXPECT_EQ(loaded[part].size(), notes.size()) << "part " << part;
        EXPECT_EQ(loaded[part], notes) << "part " << part;
    }
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
