// A KN set with its song in the running program: a KN3000 set read by the converter's Load
// into a KN2000 destination chosen from the Config menu converts its song; the sequencer
// files written from the image load back with File > Load and give the same song and files.
#include <QApplication>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "frame/ui/quintaverde_main.h"
#include "makers/technics/kn_seq_support.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_test_support.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {
namespace {

using namespace technicstest;

class KnSongInTheProgram : public AssembledProgram {
protected:
    static void AnswerPopupMenu(const QString& caption) {
        QTimer::singleShot(0, [caption] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions())
                if (action->isVisible() && action->text().contains(caption)) menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    // The first n bytes of track t's stream as the song holds it now.
    static Bytes Stream(int t, std::size_t n) {
        Bytes stream;
        GatherKnTrackBlocks(t, SequenceDataBuffer, SongHeaderMemory, stream);
        stream.resize(n, 0);
        return stream;
    }
    static int Messages(const std::string& words) {
        int n = 0;
        for (const MessageBoxView& box : Fake().dialogs.messages) n += box.text.find(words) != std::string::npos;
        return n;
    }
};

TEST_F(KnSongInTheProgram, AKn3000SongConvertsForAKn2000AndLoadsBackFromItsFiles) {
    Start();
    Choose(3, "select_kn2000");
    ASSERT_EQ(DestinationModel, kKn2000);

    // The KN3000 set: a composer file and the song of two tracks.
    KnFile set(kKn3000);
    set.Track(0, 1, {0x90, 0, 48, 100, 0, 1}).Name(0, "Song Style");
    WriteFile(Home().File("03SONG.CMP"), set.Image());
    KnSong song;
    song.Track(0, 0, Join({Note(0, 60, 100), {0x81}, {0xC1, 10, 0, 0, 2, 5}, {0xD2, 3, 17, 70}}));
    song.Track(1, 1, Join({{0x80, 0, 100, 1}, Note(5, 48, 90), {0x81, 0x81}, Note(0, 50, 90)}));
    song.Byte(768 + 2 + 32 * 4, 150);   // the song panel's fifth part: a sound above the presets
    WriteFile(Home().File("03SONG.SQF"), song.HeaderFile(kKn3000));
    WriteFile(Home().File("03SONG.SEQ"), song.Data());

    QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
    Settle();
    auto* converter = qobject_cast<F_StyleConverter*>(Window().ModuleWindow(0)->widget());
    ASSERT_NE(converter, nullptr);
    AnswerPopupMenu("KN3000");
    AnswerFileDialog(Home().File("03SONG.CMP"));
    Fake().dialogs.messages.clear();
    QTest::mouseClick(converter->btSourceFormat[0], Qt::LeftButton);
    Settle();
    ASSERT_EQ(SourceModel, kKn3000);
    EXPECT_EQ(Messages("Sequence Data Error"), 0);
    EXPECT_EQ(Messages("Sequencer File"), 0);

    // The song in the KN2000 form: 5-byte sound changes, 3-byte pitch bends, the tempo halved.
    const Bytes first = Join({Note(0, 60, 100), {0x81}, {0xC5, 10, 0, 32, 2}, {0xD2, 3, 70}, {0x82}});
    const Bytes second = Join({{0x80, 0, 114, 0}, Note(5, 48, 90), {0x81, 0x81}, Note(0, 50, 90), {0x82}});
    EXPECT_EQ(Stream(0, first.size()), first);
    EXPECT_EQ(Stream(1, second.size()), second);
    EXPECT_EQ(SongHeaderMemory[30], 0b11);
    // The song's panel in the KN2000 layout: part entries of 12 bytes from 288.
    EXPECT_EQ(SongHeaderMemory[288 + 2 + 12 * 4], 150);

    // Written as a KN2000 set by the sequencer writers, and File > Load reads it back.
    WriteFile(Home().File("02BACK.CMP"), KnFile(kKn2000).Image());
    CurrentFileName = Home().File("02BACK.SQF");
    ASSERT_TRUE(SaveSequencerHeaders(".SQF"));
    CurrentFileName = Home().File("02BACK.SEQ");
    ASSERT_TRUE(SaveSequenceData(".SEQ"));
    const Bytes sqf = ReadFile(Home().File("02BACK.SQF"));
    const Bytes seq = ReadFile(Home().File("02BACK.SEQ"));
    EXPECT_EQ(sqf.size(), 1024u);

    Window().ModuleWindow(0)->close();
    Settle();
    AnswerFileDialog(Home().File("02BACK.CMP"));
    Fake().dialogs.messages.clear();
    Choose(0, "lod_kn");
    ASSERT_EQ(FileModel, kKn2000);
    EXPECT_EQ(Messages("Sequence"), 0);
    EXPECT_EQ(Stream(0, first.size()), first);
    EXPECT_EQ(Stream(1, second.size()), second);
    EXPECT_EQ(SongHeaderMemory[288 + 2 + 12 * 4], 150);
    CurrentFileName = Home().File("02BACK.SQF");
    ASSERT_TRUE(SaveSequencerHeaders(".SQF"));
    CurrentFileName = Home().File("02BACK.SEQ");
    ASSERT_TRUE(SaveSequenceData(".SEQ"));
    EXPECT_EQ(ReadFile(Home().File("02BACK.SQF")), sqf);
    EXPECT_EQ(ReadFile(Home().File("02BACK.SEQ")), seq);
    EXPECT_EQ(EndCalls(), 0);
}

}  // namespace
}  // namespace qv::testing
