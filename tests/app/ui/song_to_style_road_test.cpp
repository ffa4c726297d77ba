// Song-to-style on a short song, as a user meets it in the assembled program: the parts the
// window proposes lie in the bars that hold the song, the status line counts those bars, a
// song without a tempo shows 120 whatever song came before, and parts whose configuration
// takes none of the song's tracks are named.
#include "support/ui/assembled_program.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <string>

#include "common/fake_platform.h"
#include "common/ui/status_caption.h"
#include "frame/ui/module_bar.h"
#include "songtostyle/songtostyle.h"
#include "songtostyle/ui/f_songtostyleconverter.h"
#include "state/playback_state.h"
#include "state/program_state.h"
#include "playback/mci_control.h"
#include "../../songtostyle/sts_test_support.h"

namespace qv::testing {
namespace {

using namespace sts_testing;

class ShortSongRoad : public AssembledProgram {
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
    void LoadSong(const Bytes& bytes, const std::string& name) {
        const std::string song = Home().Path() + "/" + name;
        std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        AnswerFileDialog(song);
        QTest::mouseClick(Converter().btLoad, Qt::LeftButton);
        Settle();
    }
    std::string Status() { return FullStatusCaption(Converter().StatusInfo).toStdString(); }
};

TEST_F(ShortSongRoad, ATwoBarSongGetsItsPartsInsideItsBarsAndTheStandardTempo) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Technics KN5000");
    Start();
    // A song at 97 a minute first, then a two-bar song without a tempo event.
    Bytes slow = SmfImage(KnownChordSong(4), "Slow");
    const Bytes tempo120{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    auto at = std::search(slow.begin(), slow.end(), tempo120.begin(), tempo120.end());
    ASSERT_NE(at, slow.end());
    at[3] = 0x09, at[4] = 0x70, at[5] = 0x3D;
    LoadSong(slow, "SLOW.MID");
    EXPECT_EQ(Converter().CtlSrcTempo->text().toStdString(), "97");

    Bytes two = SmfImage(KnownChordSong(2), "Two");
    at = std::search(two.begin(), two.end(), tempo120.begin(), tempo120.end());
    ASSERT_NE(at, two.end());
    two.erase(at - 1, at + 6);   // the delta time and the tempo event
    const std::uint32_t length = (std::uint32_t{two[18]} << 24 | std::uint32_t{two[19]} << 16 | std::uint32_t{two[20]} << 8 | two[21]) - 7;
    for (int i = 0; i < 4; ++i) two[static_cast<std::size_t>(18 + i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    LoadSong(two, "TWO.MID");
    F_SongtoStyleConverter& window = Converter();
    EXPECT_EQ(window.CtlSrcTempo->text().toStdString(), "120");
    for (int k = 0; k < std::min<int>(DestinationPartCount, 16); ++k) {
        if (window.Start[static_cast<std::size_t>(k)] == nullptr || !window.Start[static_cast<std::size_t>(k)]->isVisible()) continue;
        const int start = window.Start[static_cast<std::size_t>(k)]->text().toInt();
        const int bars = window.PartLen[static_cast<std::size_t>(k)]->text().toInt();
        EXPECT_GE(start, 1) << "row " << k;
        EXPECT_LE(start + bars - 1, 2) << "row " << k << " reaches past the song's two bars";
    }
    EXPECT_NE(Status().find("of 2 bars"), std::string::npos) << Status();
}

TEST_F(ShortSongRoad, PartsWhoseConfigurationTakesNoTrackAreNamedOnTheStatusLine) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Technics KN5000");
    Start();
    std::vector<SmfNote> line;
    for (int n = 0; n < 32; ++n) line.push_back({n * 96, 0, static_cast<std::uint8_t>(72 + (n * 5) % 12), 90});
    LoadSong(SmfImage(line, "Line"), "LINE.MID");
    EXPECT_NE(Status().find("No song track fits the configuration of "), std::string::npos) << Status();
    EXPECT_NE(Status().find("(Chord)"), std::string::npos) << Status();
}

// A part played in the window mutes, for its play, the tracks its song does not feed. Closing
// the window lets every track sound again in the plays that follow: the play-style window's
// track boxes and the style's plays do not keep those mutes.
TEST_F(ShortSongRoad, ClosingTheWindowUnmutesTheTracksAPartPlayedMuted) {
    Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Technics KN5000");
    Start();
    Platform sequencerOnly;
    sequencerOnly.sequencer = &Fake().sequencer;
    InstallPlatform(sequencerOnly);
    PlaybackWait = [](double) {};
    LoadSong(SmfImage(KnownChordSong(4), "Chords"), "CHORDS.MID");
    F_SongtoStyleConverter& converter = Converter();
    ClickAsUser(converter.btStylePart[0]);
    ASSERT_TRUE(std::any_of(PlayTrackMutes.begin(), PlayTrackMutes.begin() + 16, [](std::int16_t m) { return m != 0; }))
        << "the part's play mutes no track";
    ClickAsUser(converter.btStop);
    ClickAsUser(converter.btExit);
    ASSERT_EQ(Window().ModuleWindow(1), nullptr) << "the window is closed";
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(PlayTrackMutes[k], 0) << "track " << k;
}

}  // namespace
}  // namespace qv::testing
