// The PA-80/60 as a user takes it in the assembled program: chosen as the destination from
// the Config menu, a real Yamaha style converted into a slot of the empty set, saved with
// the converter's button through the unpacker program, loaded back with File > Load; the
// saved set imported as a source into the Yamaha destination.
#include "support/ui/assembled_program.h"

#include <QApplication>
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

#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/strings.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "makers/korg/korg.h"
#include "makers/korg/pa80_exchange.h"
#include "model/buffers.h"
#include "model/content_tests.h"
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

    static std::string ConfigKeyOf(int model) {
        for (const qv::MenuItem& item : QuintaverdeMain.Config) {
            std::string key = item.Tag;
            NormaliseCommandKey(key);
            if (ConfigModelForKey(key) == model && item.Visible && item.Enabled) return item.Tag;
        }
        return {};
    }

    void ClickAsUser(QWidget* control) {
        QWidget* top = control->window();
        const QPoint at = control->mapTo(top, control->rect().center());
        QWidget* hit = top->childAt(at);
        EXPECT_EQ(hit, control) << "covered by " << (hit != nullptr ? hit->metaObject()->className() : "nothing");
        QTest::mouseClick(hit != nullptr ? hit : control, Qt::LeftButton, {}, hit != nullptr ? hit->mapFrom(top, at) : QPoint());
        Settle();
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

}  // namespace
}  // namespace qv::testing
