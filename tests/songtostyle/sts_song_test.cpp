// A whole run: a General MIDI song read as the converter's song, its tracks typed and
// sorted, its chords found, the parts cut out and converted into the destination's style,
// which is then saved in the destination's format.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/dispatchers.h"
#include "songtostyle/sts_extract.h"
#include "support/temp_folder.h"
#include "sts_test_support.h"

namespace qv {
namespace {

using namespace sts_testing;
namespace fs = std::filesystem;

class SongToStyleRun : public ::testing::Test {
protected:
    void SetUp() override { StartProgram(33); }
    static int StyleNotes(int part) {
        int notes = 0;
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot)
            for (const MidiEvent& e : TrackEvents(StyleData, part, slot))
                if ((e.Status & 0xF0) == 0x90) ++notes;
        return notes;
    }
    bool SaveAs(const std::string& path) {
        Fake().dialogs.fileAnswers.push_back(FileDialogAnswer{true, path, 1});
        SaveStyle();
        std::error_code ec;
        return fs::file_size(path, ec) > 0 && !ec;
    }
    testing::TempFolder folder_;
};

TEST_F(SongToStyleRun, ASongWithKnownChordsBecomesAStyle) {
    // The split gives the channels in another order (chords, bass, pad, drums on 10).
    std::vector<SmfNote> notes = KnownChordSong();
    ASSERT_TRUE(LoadGmSongImage(SmfImage(notes, "Four Chords (demo); by nobody"), folder_.File("FOUR.MID")));
    EXPECT_EQ(SongName, "Four Chords (demo)");
    EXPECT_EQ(SongToStyleWindow.CtlDestStyleName, "Four Chords");
    EXPECT_EQ(StsWindow.mMaxBar, SongHeaders(0).LengthBars);
    EXPECT_GE(StsWindow.mMaxBar, 16);
    EXPECT_EQ(GetNrOfActiveGmTracks(), 4);
    const std::uint8_t types[] = {kStsDrums, kStsBass, kStsChord, kStsPad};
    for (int t = 0; t < 4; ++t) EXPECT_EQ(SongHeaders(t).TrackType, types[t]) << t;
    for (int t = 4; t < 32; ++t) EXPECT_LE(SongHeaders(t).EventCount, 1) << t;
    const std::int16_t chords[] = {7, 200, 455, 327};
    for (int bar = 0; bar < 16; ++bar) EXPECT_EQ(ChordAtTime(bar * 768 + 96), chords[bar % 4]) << bar;
    EXPECT_TRUE(StsSongLoaded);
    EXPECT_FALSE(SongPlayFileName.empty());

    // The first main part (neutral) is in C whatever the chord of its bars; its tracks feed
    // drums, bass and chords.
    const int main = MainParts[1];
    ASSERT_LT(main, 16);
    EXPECT_EQ(StsTrackSlots[main][0], 0);
    EXPECT_EQ(StsTrackSlots[main][1], 1);
    EXPECT_EQ(StsTrackSlots[main][2], 2);
    for (const MidiEvent& e : TrackEvents(ImpData, main, 2))
        if ((e.Status & 0xF0) == 0x90) {
            EXPECT_TRUE(e.Data1 % 12 == 0 || e.Data1 % 12 == 4 || e.Data1 % 12 == 7) << int(e.Data1);
        }
    for (const MidiEvent& e : TrackEvents(ImpData, main, 1))
        if ((e.Status & 0xF0) == 0x90) {
            EXPECT_EQ(e.Data1 % 12, 0) << "the bass plays the root, moved to C";
        }

    ASSERT_TRUE(ConvertSongToStyle());
    EXPECT_EQ(StyleName, "Four Chords");
    EXPECT_GT(StyleNotes(main), 0);
    EXPECT_TRUE(SaveAs(folder_.File("four.sty")));
}

TEST_F(SongToStyleRun, ATypeChangedByHandKeepsThePartsAndResorts) {
    ASSERT_TRUE(LoadGmSongImage(SmfImage(KnownChordSong(8), "Four"), folder_.File("FOUR.MID")));
    SetPartWord(0, kStsStartBar, 3);
    ASSERT_TRUE(ChangeSongTrackType(1, kStsMelody));
    EXPECT_EQ(PartWord(0, kStsStartBar), 3);
    EXPECT_EQ(SongHeaders(3).TrackType, kStsMelody) << "the former bass now follows chord and pad";
    EXPECT_EQ(SongHeaders(1).TrackType, kStsChord);
}

TEST_F(SongToStyleRun, AFailedLoadLeavesNoSong) {
    ASSERT_TRUE(LoadGmSongImage(SmfImage(KnownChordSong(4), "Four"), folder_.File("FOUR.MID")));
    // Not a MIDI file: refused with a message, the song stays.
    const std::vector<std::uint8_t> notMidi(200, 0x41);
    EXPECT_FALSE(LoadGmSongImage(notMidi, folder_.File("X.MID")));
    EXPECT_TRUE(StsSongLoaded);
    EXPECT_EQ(GetNrOfActiveGmTracks(), 4);
    // A MIDI file whose data is broken: the song is gone, and so is the loaded state.
    Bytes broken = SmfImage(KnownChordSong(4), "Four");
    broken.resize(40);
    EXPECT_FALSE(LoadGmSongImage(broken, folder_.File("BROKEN.MID")));
    EXPECT_FALSE(StsSongLoaded);
    EXPECT_TRUE(SongName.empty());
    EXPECT_EQ(GetNrOfActiveGmTracks(), 0);
    EXPECT_FALSE(ConvertSongToStyle());
}

TEST_F(SongToStyleRun, AFailedTrackMoveFailsTheConversion) {
    ASSERT_TRUE(LoadGmSongImage(SmfImage(KnownChordSong(), "Four"), folder_.File("FOUR.MID")));
    ASSERT_TRUE(ConvertSongToStyle());
    // The chord track of the first main part points outside the import buffer.
    const int main = MainParts[1];
    const int chordTrack = StsTrackSlots[main][2];
    ASSERT_GE(chordTrack, 0);
    ImpHeaders(main, chordTrack).FirstEvent = -5;
    EXPECT_FALSE(MoveStsTrackToTemp(static_cast<std::uint8_t>(main), 2));
    EXPECT_FALSE(ConvertSongToStyle());
}

TEST_F(SongToStyleRun, NoCommandRunsWhileTheAnalysisRebuildsTheBuffers) {
    ASSERT_TRUE(LoadGmSongImage(SmfImage(KnownChordSong(4), "Four"), folder_.File("FOUR.MID")));
    const std::int32_t events = GetSongEventEnd();
    StsWindow.busy = true;
    EXPECT_FALSE(LoadGmSongImage(SmfImage({{0, 0, 60, 96}}, "Other"), folder_.File("OTHER.MID")));
    EXPECT_FALSE(ChangeSongTrackType(1, kStsMelody));
    EXPECT_FALSE(AnalyseSong(StsAnalysis::TypeChange));
    EXPECT_FALSE(ConvertSongToStyle());
    EXPECT_EQ(GetSongEventEnd(), events);
    EXPECT_EQ(SongName, "Four");
    StsWindow.busy = false;
    EXPECT_TRUE(ChangeSongTrackType(1, kStsMelody));
}

// Real General MIDI songs (the openttd-openmsx package; skipped where it is not installed).
TEST_F(SongToStyleRun, RealGeneralMidiSongsBecomeStyles) {
    const fs::path folder = "/usr/share/games/openttd/baseset/openmsx";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) GTEST_SKIP() << "openttd-openmsx is not installed";
    std::vector<fs::path> songs;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".mid") songs.push_back(entry.path());
    std::sort(songs.begin(), songs.end());
    ASSERT_FALSE(songs.empty());
    int converted = 0;
    for (std::size_t i = 0; i < songs.size(); i += 6) {
        const std::int32_t size = LoadFileToMemory(songs[i].string());
        ASSERT_GT(size, 0) << songs[i];
        ASSERT_TRUE(LoadGmSongImage(std::span<const std::uint8_t>(FileBuffer.data(), static_cast<std::size_t>(size)), songs[i].string()))
            << songs[i];
        EXPECT_GT(GetNrOfActiveGmTracks(), 0) << songs[i];
        EXPECT_EQ(SongHeaders(0).TrackType, kStsDrums) << songs[i] << ": drums on channel 10 come first";
        ASSERT_TRUE(ConvertSongToStyle()) << songs[i];
        int notes = 0;
        for (int p = 0; p < DestinationPartCount; ++p) notes += StyleNotes(p);
        EXPECT_GT(notes, 0) << songs[i];
        EXPECT_TRUE(SaveAs(folder_.File(songs[i].stem().string() + ".sty"))) << songs[i];
        ++converted;
    }
    EXPECT_GE(converted, 5);
}

}  // namespace
}  // namespace qv
