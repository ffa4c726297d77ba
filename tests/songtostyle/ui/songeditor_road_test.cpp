// The song editor as a user reaches it in the assembled program: a General MIDI song
// loaded in the song-to-style converter, the Edit Song button, an edit, and the parts and
// the saved style that follow it.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "songtostyle/ui/f_songeditor.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/program_state.h"
#include "../sts_test_support.h"

namespace qv::testing {
namespace {

using namespace sts_testing;

// Drives the assembled program through its widgets and judges the result by the program's shared
// state: the song buffer, the track slots of the parts and the style buffer. LoadSong has to come
// first, since it starts the program and leaves a four-track song loaded. WithEditor then runs a
// test's steps inside the modal editor and returns once it is closed. Each test records the state
// before the editor opens and compares it afterwards.
class SongEditorRoad : public AssembledProgram {
protected:
    F_SongtoStyleConverter& LoadSong() {
        // Stored before Start, so that the program comes up with this destination model already
        // chosen.
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[1], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(1);
        auto* window = frame != nullptr ? qobject_cast<F_SongtoStyleConverter*>(frame->widget()) : nullptr;
        // A throw, because the fatal ASSERT macros return without a value and cannot be used in a
        // function that returns a reference.
        if (window == nullptr) throw std::runtime_error("no song-to-style window");
        EXPECT_FALSE(window->btEditSong->isEnabled()) << "nothing to edit without a song";
        const std::string path = Home().Path() + "/EDIT.MID";
        // Channels 0, 1, 2 and 9 carry notes, which gives the four song tracks the tests count on.
        // Programs are set for the first three; the drums on channel 9 get none.
        const auto bytes = SmfImage(KnownChordSong(), "Edit Song", 4, 2, {{0, 0}, {1, 33}, {2, 89}});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the converter reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        AnswerFileDialog(path);
        QTest::mouseClick(window->btLoad, Qt::LeftButton);
        Settle();
        EXPECT_TRUE(StsSongLoaded);
        return *window;
    }
    // Opens the editor with the button, runs the steps on it, then leaves it with Exit.
    static bool WithEditor(F_SongtoStyleConverter& window, const std::function<void(F_SongEditor&)>& steps) {
        bool ran = false;
        // Armed before the click, because the click does not come back while the modal editor is
        // open; the shot fires inside that wait. If some other modal window came up instead, it is
        // closed so that the test can go on.
        QTimer::singleShot(20, [&] {
            auto* editor = qobject_cast<F_SongEditor*>(QApplication::activeModalWidget());
            if (editor == nullptr) {
                ADD_FAILURE() << "the song editor did not open";
                if (QWidget* other = QApplication::activeModalWidget()) other->close();
                return;
            }
            // Tells that the editor was reached, not that the steps passed: a failed ASSERT in the
            // steps leaves only their own function, and Exit is still clicked.
            ran = true;
            steps(*editor);
            QTest::mouseClick(editor->btExit, Qt::LeftButton);
        });
        QTest::mouseClick(window.btEditSong, Qt::LeftButton);
        Settle();
        return ran;
    }
    static void Choose(QComboBox* box, int position) {
        ASSERT_LT(position, box->count());
        box->setCurrentIndex(position);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is sent by
        // hand.
        emit box->activated(position);
    }
    static int MainNotes() {
        int notes = 0;
        const int main = MainParts[1];
        // Slots without a header yield an empty list and add nothing to the count.
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot)
            for (const MidiEvent& e : TrackEvents(StyleData, main, slot))
                if ((e.Status & 0xF0) == 0x90) ++notes;
        return notes;
    }
};

TEST_F(SongEditorRoad, EmptyingTheDrumTrackShowsInTheLanesThePartsAndTheSavedStyle) {
    F_SongtoStyleConverter& window = LoadSong();
    ASSERT_TRUE(window.btEditSong->isEnabled());
    const int main = MainParts[1];
    ASSERT_EQ(window.LabelTrackType[0]->text(), QStringLiteral("DRM"));
    // Without drums in the main part at the start, the later drop in its notes would prove
    // nothing.
    ASSERT_EQ(StsTrackSlots[static_cast<std::size_t>(main)][0], 0) << "the drums feed the main part";

    const std::string before = Home().Path() + "/before.sty";
    AnswerFileDialog(before);
    QTest::mouseClick(window.btSave, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(before));
    const int notesBefore = MainNotes();

    const bool ran = WithEditor(window, [](F_SongEditor& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Song Editor"));
        EXPECT_EQ(editor.LbMode->text(), QStringLiteral("Mode"));
        EXPECT_FALSE(editor.btExecute->isEnabled());
        Choose(editor.CmbMode, 2);
        EXPECT_EQ(editor.LbValue->text(), QStringLiteral("Event Type"));
        ASSERT_EQ(editor.CmbTrack->count(), 5) << "four tracks and every track";
        EXPECT_TRUE(editor.CmbTrack->itemText(0).startsWith("0 - "));
        Choose(editor.CmbTrack, 0);
        Choose(editor.CmbValue, 0);
        ASSERT_TRUE(editor.btExecute->isEnabled());
        // The question first: No leaves the song as it is.
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});
        QTest::mouseClick(editor.btExecute, Qt::LeftButton);
        EXPECT_EQ(GetNrOfActiveGmTracks(), 4);
        // Answer 1 was No; 0 accepts. It is queued before the click because the question is asked
        // during it.
        Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});
        QTest::mouseClick(editor.btExecute, Qt::LeftButton);
        EXPECT_EQ(GetNrOfActiveGmTracks(), 3);
        EXPECT_EQ(editor.CmbTrack->count(), 4) << "the lists show the tracks left";
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(F_SongEditor::Open(), nullptr);
    // The lanes close up, and the main part was assigned again without drums.
    EXPECT_EQ(window.LabelTrackType[0]->text(), QStringLiteral("BAS"));
    EXPECT_FALSE(window.LabelTrackType[3]->isVisible());
    // Three tracks are left, numbered 0 to 2, so a slot still holding 3 would point past them.
    for (int k = 0; k < PartStyleTrackCount(main); ++k)
        EXPECT_LT(StsTrackSlots[static_cast<std::size_t>(main)][static_cast<std::size_t>(k)], 3) << k;

    const std::string after = Home().Path() + "/after.sty";
    AnswerFileDialog(after);
    QTest::mouseClick(window.btSave, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(after));
    EXPECT_LT(MainNotes(), notesBefore) << "the drum notes are gone from the style";
    // Keeps an entirely emptied main part from passing as a mere loss of drums.
    EXPECT_GT(MainNotes(), 0);
    EXPECT_LT(std::filesystem::file_size(after), std::filesystem::file_size(before));
}

TEST_F(SongEditorRoad, LeavingWithoutAnEditChangesNothing) {
    F_SongtoStyleConverter& window = LoadSong();
    // A copy from the buffer's start through the last event of track 3, end marker included, as
    // EventCount counts it.
    const EventList song(SongEvents.begin(), SongEvents.begin() + SongHeaders(3).FirstEvent + SongHeaders(3).EventCount);
    const std::string playFile = SongPlayFileName;
    ASSERT_FALSE(playFile.empty());
    // Removed first, so that finding it again after the editor closes can only mean it was
    // rewritten.
    std::filesystem::remove(playFile);
    const bool ran = WithEditor(window, [](F_SongEditor& editor) {
        // Mode 1 merges one track into another; picking 1 for both leaves Execute disabled.
        Choose(editor.CmbMode, 1);
        Choose(editor.CmbTrack, 1);
        Choose(editor.CmbValue, 1);
        EXPECT_FALSE(editor.btExecute->isEnabled()) << "a track cannot merge into itself";
    });
    ASSERT_TRUE(ran);
    for (std::size_t i = 0; i < song.size(); ++i) ASSERT_EQ(SongEvents[i].Time, song[i].Time) << i;
    EXPECT_FALSE(std::filesystem::exists(playFile)) << "the song file is not written again";
    EXPECT_EQ(GetNrOfActiveGmTracks(), 4);
}

}  // namespace
}  // namespace qv::testing
