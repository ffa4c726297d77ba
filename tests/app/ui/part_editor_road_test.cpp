// The part editor as a user reaches it in the assembled program: a General MIDI song loaded
// into the song-to-style converter, a part's Details button, a style track given another
// song track and a transposition, the editor left with Exit, the style saved in the
// destination's format and read back with File > Load, where the change is found.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "playback/mci_control.h"
#include "songtostyle/part_editor_model.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "songtostyle/ui/f_parteditor.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/program_state.h"
#include "state/song_to_style_state.h"
#include "../../songtostyle/sts_test_support.h"

namespace qv::testing {
namespace {

using namespace sts_testing;

// Runs the steps on the part editor once the next command has opened it.
void WhenEditorOpens(std::function<void(F_StSPartEditor&)> steps, bool& ran, int triesLeft = 500) {
    QTimer::singleShot(10, [steps, &ran, triesLeft] {
        auto* editor = qobject_cast<F_StSPartEditor*>(QApplication::activeModalWidget());
        if (editor == nullptr) {
            if (triesLeft > 0) WhenEditorOpens(steps, ran, triesLeft - 1);
            else ADD_FAILURE() << "the part editor did not open";
            return;
        }
        ran = true;
        steps(*editor);
        if (editor->isVisible()) editor->btExit->click();
    });
}

// Clicks the entry with this tag in the popup menu that opens next.
void AnswerPopup(const QString& tag, int triesLeft = 500) {
    QTimer::singleShot(10, [tag, triesLeft] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (triesLeft > 0) AnswerPopup(tag, triesLeft - 1);
            else ADD_FAILURE() << "no popup opened";
            return;
        }
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator() && a->isEnabled() && a->data().toString() == tag) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        ADD_FAILURE() << "no entry " << tag.toStdString() << " to choose";
        menu->close();
    });
}

// The notes of each track of a style part, as pitch classes in time order.
std::map<int, std::vector<int>> PitchClasses(int part) {
    std::map<int, std::vector<int>> out;
    for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot)
        for (const MidiEvent& e : TrackEvents(StyleData, part, slot))
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && (e.Status & 0x0F) != 9) out[slot].push_back(e.Data1 % 12);
    for (auto& [slot, keys] : out) std::sort(keys.begin(), keys.end());
    return out;
}

class PartEditorRoad : public AssembledProgram {
protected:
    F_SongtoStyleConverter& Converter() {
        QMdiSubWindow* frame = Window().ModuleWindow(1);
        if (frame == nullptr) {
            QTest::mouseClick(Window().ModulesBar->btModuleSelect[1], Qt::LeftButton);
            Settle();
            frame = Window().ModuleWindow(1);
        }
        auto* window = frame != nullptr ? qobject_cast<F_SongtoStyleConverter*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no song-to-style window");
        return *window;
    }
    F_SongtoStyleConverter& OpenConverterWithSong() {
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        F_SongtoStyleConverter* window = &Converter();
        const std::string song = Home().Path() + "/EDIT.MID";
        const auto bytes = SmfImage(KnownChordSong(), "Edit Song", 4, 2, {{0, 0}, {1, 33}, {2, 89}});
        std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        AnswerFileDialog(song);
        Click(window->btLoad);
        return *window;
    }
    void Click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // Saves the style with the window's button and reads it back with File > Load, which
    // serves the main page: the window is closed for it (closing converts nothing).
    std::map<int, std::vector<int>> SaveAndLoadBack(const std::string& name, int part) {
        const std::string style = Home().Path() + "/" + name;
        AnswerFileDialog(style);
        Click(Converter().btSave);
        EXPECT_TRUE(std::filesystem::exists(style));
        Window().ModuleWindow(1)->close();
        Settle();
        StyleName = "stale";
        AnswerFileDialog(style);
        Choose(0, "lod_kn");
        return PitchClasses(part);
    }
};

TEST_F(PartEditorRoad, ASourceTrackAndATranspositionChangedInTheEditorReachTheSavedStyle) {
    F_SongtoStyleConverter& window = OpenConverterWithSong();
    ASSERT_TRUE(StsSongLoaded);
    const int main = MainParts[1];
    ASSERT_GE(main, 0);
    ASSERT_LT(main, kStsStylePartCount);
    ASSERT_TRUE(window.btDetails[static_cast<std::size_t>(main)]->isEnabled());
    // The song's tracks after sorting: drums, bass, chord, pad. ACC2 (row 3) starts without one.
    ASSERT_EQ(SongHeaders(3).TrackType, kStsPad);
    ASSERT_EQ(StsTrackSlots[static_cast<std::size_t>(main)][3], -1);
    window.Picevents->selectedPart = -1;

    bool ran = false;
    WhenEditorOpens(
        [&](F_StSPartEditor& editor) {
            EXPECT_EQ(StsCurrentPart, main);
            EXPECT_TRUE(SongToStylePlay.mPartEditVisible);
            EXPECT_EQ(editor.LbTrackSound[3]->text(), QStringLiteral(" - - "));
            EXPECT_TRUE(editor.LbTrackName[3]->isVisible());
            EXPECT_FALSE(editor.ctlKeyWindowLo[3]->isVisible()) << "no source, no key window";
            // A Playback part keeps the song's notes as they are, moved by its transpositions.
            editor.CmbPartType->setCurrentIndex(1);
            emit editor.CmbPartType->activated(1);
            EXPECT_EQ(PartByte(main, kStsPartType), 1);
            EXPECT_EQ(window.CmbType[static_cast<std::size_t>(main)]->currentIndex(), 1);
            EXPECT_FALSE(editor.CtlPartTransHarm[0]->isVisible());
            // ACC2 takes the pad (song track 4 in the popup).
            AnswerPopup("4");
            editor.LbTrackSound[3]->onClick();
            EXPECT_EQ(StsTrackSlots[static_cast<std::size_t>(main)][3], 3);
            EXPECT_EQ(TrackWord(main, 3, kStsTrackStyleTrack), 3);
            EXPECT_TRUE(editor.LbTrackSound[3]->text().startsWith(QStringLiteral("4-PAD ")));
            EXPECT_TRUE(editor.ctlKeyWindowLo[3]->isVisible()) << "the pad's key window shows at once";
            EXPECT_TRUE(editor.ctlEarlierNotes[3]->isVisible());
            EXPECT_EQ(window.Picevents->selectedPart, main) << "the song view shows the part";
            // The key window typed into the row is stored and written back.
            editor.ctlKeyWindowHi[3]->setText("50");
            emit editor.ctlKeyWindowHi[3]->editingFinished();
            EXPECT_EQ(TrackByte(main, 3, kStsTrackKeyHigh), 55);
            EXPECT_EQ(editor.ctlKeyWindowHi[3]->text(), QStringLiteral("55"));
            editor.ctlKeyWindowHi[3]->setText("72");
            emit editor.ctlKeyWindowHi[3]->editingFinished();
            EXPECT_EQ(TrackByte(main, 3, kStsTrackKeyHigh), 72);
        },
        ran);
    Click(window.btDetails[static_cast<std::size_t>(main)]);
    Settle();
    ASSERT_TRUE(ran);
    EXPECT_FALSE(SongToStylePlay.mPartEditVisible);
    EXPECT_EQ(window.CmbType[static_cast<std::size_t>(main)]->currentIndex(), 1);

    // The style as it stands before the transposition.
    const auto before = SaveAndLoadBack("before.sty", main);
    EXPECT_EQ(TrimBlanks(StyleName), "Edit Song");
    // ACC2 holds the pad: its triads C, Am, F and G, one a bar.
    const std::vector<int> padChords{0, 0, 0, 2, 4, 4, 5, 7, 7, 9, 9, 11};
    bool padSaved = false;
    for (const auto& [slot, keys] : before) padSaved = padSaved || keys == padChords;
    EXPECT_TRUE(padSaved) << "the source chosen in the editor reached the saved style";

    // The song and its parts wait in the converter; play and stop the part from the editor,
    // and transpose ACC2 by +2.
    F_SongtoStyleConverter& again = Converter();
    EXPECT_TRUE(StsSongLoaded);
    EXPECT_EQ(StsTrackSlots[static_cast<std::size_t>(main)][3], 3);
    ran = false;
    WhenEditorOpens(
        [&](F_StSPartEditor& editor) {
            EXPECT_EQ(editor.LbTrackSound[3]->text().left(6), QStringLiteral("4-PAD "));
            editor.btPlay->click();
            EXPECT_TRUE(StsWindow.mPartPlay);
            EXPECT_FALSE(PlayFileName.empty());
            EXPECT_EQ(StsCurrentPart, main);
            const bool playing = IsPlaying;   // false where the test machine has no synthesiser
            AnswerPopup("+2");
            editor.CtlTrackTransHarm[3]->onClick();
            EXPECT_EQ(TrackWord(main, 3, kStsTrackTranspose), 2);
            EXPECT_EQ(editor.CtlTrackTransHarm[3]->text(), QStringLiteral("2"));
            EXPECT_EQ(TrackWord(main, 2, kStsTrackTranspose), 0) << "other tracks keep theirs";
            EXPECT_EQ(IsPlaying, playing) << "a playing part plays on with the new data";
            EXPECT_EQ(StsCurrentPart, main);
            editor.btStop->click();
            EXPECT_FALSE(IsPlaying);
        },
        ran);
    Click(again.btDetails[static_cast<std::size_t>(main)]);
    Settle();
    ASSERT_TRUE(ran);

    const auto after = SaveAndLoadBack("after.sty", main);
    EXPECT_EQ(TrimBlanks(StyleName), "Edit Song");
    // The other tracks are as they were; the pad's notes stand two semitones higher (the
    // destination may give the track another place among the part's tracks).
    std::vector<std::vector<int>> raisedPad;
    for (const auto& [slot, keys] : before) {
        bool kept = false;
        for (const auto& [slotAfter, keysAfter] : after) kept = kept || keysAfter == keys;
        if (kept) continue;
        std::vector<int> raised;
        for (int k : keys) raised.push_back((k + 2) % 12);
        std::sort(raised.begin(), raised.end());
        raisedPad.push_back(raised);
    }
    ASSERT_EQ(raisedPad.size(), 1u) << "exactly one track changed";
    bool found = false;
    for (const auto& [slot, keys] : after) found = found || keys == raisedPad[0];
    EXPECT_TRUE(found) << "the changed track holds the pad's notes two semitones up";
    EXPECT_EQ(before.size(), after.size());
}

}  // namespace
}  // namespace qv::testing
