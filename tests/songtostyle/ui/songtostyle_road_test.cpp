// The song-to-style converter as a user drives it in the assembled program: opened from
// the module bar, a General MIDI song loaded with the window's button, its chords and parts
// found, the project saved and read back, the style saved in the destination's format and
// read back with File > Load.
#include "support/ui/assembled_program.h"

#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "common/ui/status_caption.h"
#include "common/part_names.h"
#include "model/content_tests.h"
#include "common/platform.h"
#include "common/strings.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "playback/mci_control.h"
#include "refmap/ui/f_referencemap.h"
#include "songtostyle/chords.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/sts_parts.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/playback_state.h"
#include "state/program_state.h"
#include "state/refmap_state.h"
#include "state/yamaha_state.h"
#include "../sts_test_support.h"

namespace qv::testing {
namespace {

using namespace sts_testing;

// Runs the steps on the modal dialog that the next command opens, then closes it.
void WhenModal(std::function<void(QWidget*)> steps, int triesLeft = 500) {
    QTimer::singleShot(10, [steps, triesLeft] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            if (triesLeft > 0) WhenModal(steps, triesLeft - 1);
            else ADD_FAILURE() << "no modal dialog opened";
            return;
        }
        steps(dialog);
        if (auto* box = qobject_cast<QDialog*>(dialog)) box->accept();
    });
}

class SongToStyleRoad : public AssembledProgram {
protected:
    F_SongtoStyleConverter& OpenConverter() {
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        EXPECT_EQ(DestinationModel, 33);
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[1], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(1);
        auto* window = frame != nullptr ? qobject_cast<F_SongtoStyleConverter*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no song-to-style window");
        EXPECT_EQ(CurrentPage, 3);
        return *window;
    }
    std::string WriteSong(const std::string& name) {
        const std::string path = Home().Path() + "/" + name;
        const auto bytes = SmfImage(KnownChordSong(), "Road Song", 4, 2, {{0, 0}, {1, 33}, {2, 89}});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void Click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
};

TEST_F(SongToStyleRoad, ASongBecomesAProjectAndAStyleThatLoadsBack) {
    F_SongtoStyleConverter& window = OpenConverter();
    EXPECT_EQ(window.CtlSrcStyleName->text(), QStringLiteral("< No Song in Memory >"));

    AnswerFileDialog(WriteSong("ROAD.MID"));
    Click(window.btLoad);
    ASSERT_TRUE(StsSongLoaded);
    EXPECT_EQ(window.CtlSrcStyleName->text(), QStringLiteral("Road Song"));
    EXPECT_EQ(window.CtlDestStyleName->text(), QStringLiteral("Road Song"));
    // One lane per track, labelled with the type found.
    EXPECT_EQ(window.LabelTrackType[0]->text(), QStringLiteral("DRM"));
    EXPECT_EQ(window.LabelTrackType[1]->text(), QStringLiteral("BAS"));
    EXPECT_EQ(window.LabelTrackType[2]->text(), QStringLiteral("CHD"));
    EXPECT_EQ(window.LabelTrackType[3]->text(), QStringLiteral("PAD"));
    EXPECT_FALSE(window.LabelTrackType[4]->isVisible());
    EXPECT_EQ(ChordAtTime(768 + 96), 200) << "bar 2 is A minor";
    // The part rows show the parts' places.
    const int main = MainParts[1];
    EXPECT_EQ(window.Start[static_cast<std::size_t>(main)]->text().toInt(), PartWord(main, kStsStartBar) + 1);
    EXPECT_TRUE(window.btStylePart[static_cast<std::size_t>(main)]->isVisible());

    // A part moved by typing into its start box is extracted there.
    window.Start[static_cast<std::size_t>(main)]->setFocus();
    window.Start[static_cast<std::size_t>(main)]->selectAll();
    QTest::keyClicks(window.Start[static_cast<std::size_t>(main)], "3");
    QTest::keyClick(window.Start[static_cast<std::size_t>(main)], Qt::Key_Return);
    Settle();
    EXPECT_EQ(PartWord(main, kStsStartBar), 2);

    // The project, saved with the window's button and read back into another song.
    const std::string project = Home().Path() + "/road.sts";
    AnswerFileDialog(project);
    Click(window.btSaveProject);
    ASSERT_TRUE(std::filesystem::exists(project));
    EXPECT_NE(Fake().dialogs.fileRequests.back().fileName.find("Road Song.sts"), std::string::npos);
    SetPartWord(main, kStsStartBar, 7);
    AnswerFileDialog(project);
    Click(window.btLoadProject);
    EXPECT_EQ(PartWord(main, kStsStartBar), 2);
    EXPECT_EQ(window.Start[static_cast<std::size_t>(main)]->text(), QStringLiteral("3"));
    EXPECT_TRUE(StsSongLoaded);

    // A part plays through the sequencer controller.
    Click(window.btStylePart[static_cast<std::size_t>(main)]);
    EXPECT_EQ(StsCurrentPart, main);
    EXPECT_FALSE(PlayFileName.empty());
    Click(window.btStop);
    EXPECT_FALSE(IsPlaying);

    // The style, saved in the destination's format, and read back with File > Load.
    const std::string style = Home().Path() + "/road.sty";
    AnswerFileDialog(style);
    Click(window.btSave);
    ASSERT_TRUE(std::filesystem::exists(style));
    ASSERT_GT(std::filesystem::file_size(style), 100u);
    // File > Load serves the main page: the window is closed first (closing converts nothing).
    EXPECT_FALSE(MenuItem(0, "lod_kn")->isEnabled());
    Window().ModuleWindow(1)->close();
    Settle();
    StyleName = "stale";
    AnswerFileDialog(style);
    Choose(0, "lod_kn");
    EXPECT_EQ(TrimBlanks(StyleName), "Road Song");
    bool notes = false;
    for (int slot = 0; slot <= StyleHeaders.LastSlot() && !notes; ++slot)
        for (const MidiEvent& e : TrackEvents(StyleData, main, slot))
            if ((e.Status & 0xF0) == 0x90) notes = true;
    EXPECT_TRUE(notes) << "the main part holds the song's notes";
}

// A 40-bar song into the four-main Yamaha destination: every part's default place lies
// inside the song, and the style saves with notes in every part, unasked. A song whose
// second half is silent leaves parts without notes: Save Style names them first, Cancel
// writes nothing, OK saves.
TEST_F(SongToStyleRoad, PartsLieInsideAFortyBarSongAndEmptyPartsAreNamedBeforeSaving) {
    F_SongtoStyleConverter& window = OpenConverter();
    const auto write = [this](const std::string& name, const std::vector<SmfNote>& notes) {
        const std::string path = Home().Path() + "/" + name;
        const auto bytes = SmfImage(notes, "Forty Bars", 4, 2, {{0, 0}, {1, 33}, {2, 89}});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    AnswerFileDialog(write("FORTY.MID", KnownChordSong(40)));
    Click(window.btLoad);
    ASSERT_TRUE(StsSongLoaded);
    // The song's length as the window counts it (the bar its end falls in included).
    const int bars = StsWindow.mMaxBar;
    ASSERT_TRUE(bars == 40 || bars == 41) << bars;
    ASSERT_EQ(DestinationPartCount, 15);
    for (int p = 0; p < DestinationPartCount; ++p) {
        SCOPED_TRACE(GetPartName(DestinationModel, static_cast<std::uint8_t>(p)));
        EXPECT_LE(PartWord(p, kStsStartBar) + PartByte(p, kStsLengthBars), bars);
        EXPECT_EQ(window.Start[static_cast<std::size_t>(p)]->text().toInt(), PartWord(p, kStsStartBar) + 1);
    }
    Fake().dialogs.messages.clear();
    const std::string style = Home().Path() + "/forty.sty";
    AnswerFileDialog(style);
    Click(window.btSave);
    ASSERT_TRUE(std::filesystem::exists(style));
    for (int p = 0; p < DestinationPartCount; ++p)
        EXPECT_TRUE(StylePartHasData(static_cast<std::uint8_t>(p))) << GetPartName(DestinationModel, static_cast<std::uint8_t>(p));
    for (const MessageBoxView& m : Fake().dialogs.messages) EXPECT_EQ(m.text.find("saved empty"), std::string::npos) << m.text;

    // Notes in the first 20 bars, one drum beat in bar 40.
    std::vector<SmfNote> half = KnownChordSong(20);
    half.push_back({39 * 768, 9, 36, 48});
    AnswerFileDialog(write("HALF.MID", half));
    Click(window.btLoad);
    ASSERT_EQ(StsWindow.mMaxBar, bars);
    const std::string halfStyle = Home().Path() + "/half.sty";
    Fake().dialogs.messages.clear();
    AnswerFileDialog(halfStyle);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{1, false});   // Cancel
    Click(window.btSave);
    EXPECT_FALSE(std::filesystem::exists(halfStyle)) << "saved although cancelled";
    const std::vector<std::uint8_t> empty = StsEmptyStyleParts();
    ASSERT_FALSE(empty.empty());
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    const std::string question = Fake().dialogs.messages[0].text;
    EXPECT_NE(question.find("saved empty"), std::string::npos) << question;
    for (std::uint8_t p : empty) EXPECT_NE(question.find(TrimBlanks(GetPartName(DestinationModel, p))), std::string::npos) << question;
    // Each part is named with why it is empty: here the song is silent in its bars.
    EXPECT_NE(question.find("no lane of the song has notes there (the song has " + std::to_string(StsSongBars()) + " bars)"),
              std::string::npos)
        << question;
    for (int p = 0; p < DestinationPartCount; ++p) {
        const bool named = std::find(empty.begin(), empty.end(), p) != empty.end();
        EXPECT_EQ(named, !StylePartHasData(static_cast<std::uint8_t>(p))) << p;
    }
    AnswerFileDialog(halfStyle);
    Fake().dialogs.messageAnswers.push_back(MessageBoxAnswer{0, false});   // OK
    Click(window.btSave);
    EXPECT_TRUE(std::filesystem::exists(halfStyle));
}

// An eight-bar General MIDI song with piano, bass and drums on channel 10 into the Yamaha
// destination: the drum lane is named by the drum kit list, the four mains lie side by side
// inside the song and the status line says so, and the saved style plays the drums on the
// rhythm channel.
TEST_F(SongToStyleRoad, AnEightBarSongNamesItsKitAndSharesItsBarsAmongTheMains) {
    F_SongtoStyleConverter& window = OpenConverter();
    const std::string path = Home().Path() + "/KIT.MID";
    const auto bytes = SmfImage(KnownChordSong(8), "Kit Song", 4, 2, {{0, 0}, {1, 33}, {2, 89}, {9, 0}});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    AnswerFileDialog(path);
    Click(window.btLoad);
    ASSERT_TRUE(StsSongLoaded);
    ASSERT_EQ(window.LabelTrackType[0]->text(), QStringLiteral("DRM"));
    // Program 0 on the drum channel is the standard kit, not the piano of the melodic list.
    EXPECT_EQ(window.LabelTrackSound[0]->text(), QStringLiteral("Standard"));
    EXPECT_EQ(window.LabelTrackType[2]->text(), QStringLiteral("CHD"));
    EXPECT_EQ(window.LabelTrackSound[2]->text(), QStringLiteral("Piano 1"));

    // The mains share the eight bars, each in its own stretch; intros open the song and
    // endings close it.
    ASSERT_EQ(StsSongBars(), 8);
    int end = 0;
    for (int i = 1; i <= 4; ++i) {
        const int main = MainParts[static_cast<std::size_t>(i)];
        SCOPED_TRACE(GetPartName(DestinationModel, static_cast<std::uint8_t>(main)));
        EXPECT_GE(PartWord(main, kStsStartBar), end) << "overlaps the main before it";
        end = PartWord(main, kStsStartBar) + PartByte(main, kStsLengthBars);
        EXPECT_LE(end, 8);
        EXPECT_EQ(window.Start[static_cast<std::size_t>(main)]->text().toInt(), PartWord(main, kStsStartBar) + 1);
    }
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(PartWord(IntroParts[static_cast<std::size_t>(i)], kStsStartBar), 0);
        EXPECT_LT(PartByte(IntroParts[static_cast<std::size_t>(i)], kStsLengthBars), 8) << "an intro as long as the song";
        EXPECT_EQ(PartWord(EndingParts[static_cast<std::size_t>(i)], kStsStartBar) + PartByte(EndingParts[static_cast<std::size_t>(i)], kStsLengthBars), 8);
    }
    const std::string status = FullStatusCaption(window.StatusInfo).toStdString();
    EXPECT_NE(status.find("the mains share its 8 bars side by side"), std::string::npos) << status;

    // Saved and loaded back: the drum kit plays on the rhythm channel, once.
    const std::string style = Home().Path() + "/kit.sty";
    AnswerFileDialog(style);
    Click(window.btSave);
    ASSERT_TRUE(std::filesystem::exists(style));
    Window().ModuleWindow(1)->close();
    Settle();
    AnswerFileDialog(style);
    Choose(0, "lod_kn");
    const int main = MainParts[1];
    int drumTracks = 0;
    for (int slot = 0; slot < 16; ++slot) {
        if (!StyleHeaders.Contains(main, slot) || StyleHeaders(main, slot).BankSelectMsb != 127) continue;
        if (TrackEvents(StyleData, main, slot).size() < 2) continue;
        ++drumTracks;
        ASSERT_NE(CasmRecordAt(main, slot), nullptr);
        EXPECT_EQ(CasmRecordAt(main, slot)->DestChannel, 9) << "slot " << slot << " plays as the rhythm channel";
    }
    EXPECT_EQ(drumTracks, 1);
}

TEST_F(SongToStyleRoad, TheFileMenuLoadsASongAndClosingConvertsNothing) {
    F_SongtoStyleConverter& window = OpenConverter();
    AnswerFileDialog(WriteSong("MENU.MID"));
    Choose(0, "lod_gm_song");
    ASSERT_TRUE(StsSongLoaded);
    EXPECT_EQ(window.CtlSrcStyleName->text(), QStringLiteral("Road Song"));
    // Closing the window (not Exit) leaves the style in memory as it was.
    const std::string before = StyleName;
    Window().ModuleWindow(1)->close();
    Settle();
    EXPECT_EQ(Window().ModuleWindow(1), nullptr);
    EXPECT_EQ(StyleName, before);
    EXPECT_NE(CurrentPage, 3);
}

TEST_F(SongToStyleRoad, ExitConvertsIntoTheStyleInMemory) {
    F_SongtoStyleConverter& window = OpenConverter();
    AnswerFileDialog(WriteSong("EXIT.MID"));
    Click(window.btLoad);
    ASSERT_TRUE(StsSongLoaded);
    Click(window.btExit);
    Settle();
    EXPECT_EQ(Window().ModuleWindow(1), nullptr);
    EXPECT_EQ(TrimBlanks(StyleName), "Road Song");
}

TEST_F(SongToStyleRoad, TheMapWindowsBoxAndTheUseRefMapBoxFollowEachOther) {
    F_SongtoStyleConverter& window = OpenConverter();
    ReferenceMapWindow.mCurrentMapName = "POPMAP";
    window.InitSongToStyleConverter();
    EXPECT_EQ(window.ctlRefMap->toolTip(), QStringLiteral("Map: POPMAP"));
    const bool before = window.ctlRefMap->isChecked();
    EXPECT_EQ(before, ApplyRefForSongToStyle != 0);
    bool ran = false;
    WhenModal([&](QWidget* dialog) {
        auto* maps = qobject_cast<F_ReferenceMap*>(dialog);
        ASSERT_NE(maps, nullptr);
        ran = true;
        maps->RefTab->setCurrentIndex(2);
        QCoreApplication::processEvents();
        // Box 1 of the map window drives the converter's box; box 0 leaves it alone.
        ASSERT_TRUE(maps->ctlApplyMap[1]->isEnabled());
        maps->ctlApplyMap[1]->click();
        EXPECT_EQ(window.ctlRefMap->isChecked(), !before);
        EXPECT_EQ(ApplyRefForSongToStyle != 0, !before);
        const bool boxZero = maps->ctlApplyMap[0]->isChecked();
        maps->ctlApplyMap[0]->click();
        EXPECT_NE(maps->ctlApplyMap[0]->isChecked(), boxZero);
        EXPECT_EQ(window.ctlRefMap->isChecked(), !before);
        // And back: the converter's box drives box 1.
        window.ctlRefMap->click();
        EXPECT_EQ(maps->ctlApplyMap[1]->isChecked(), before);
        EXPECT_EQ(ApplyRefForSongToStyle != 0, before);
        EXPECT_EQ(Host().settings->Get("Quintaverde 2000", "Options", "ApplyRefForSongToStyle").value_or(""), before ? "True" : "False");
    });
    Choose(2, "make_reference");
    Settle();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace qv::testing
