// A whole run: a General MIDI song read as the converter's song, its tracks typed and
// sorted, its chords found, the parts cut out and converted into the destination's style,
// which is then saved in the destination's format.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "convert/dispatchers.h"
#include "common/part_names.h"
#include "common/strings.h"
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

// A song image without its tempo and time-signature events (the test songs write both at
// the start of their one track).
Bytes WithoutTempoAndMeter(Bytes file) {
    for (const Bytes& meta : {Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, Bytes{0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8}}) {
        const auto at = std::search(file.begin(), file.end(), meta.begin(), meta.end());
        if (at == file.end()) continue;
        file.erase(at, at + static_cast<std::ptrdiff_t>(meta.size()));
        const std::uint32_t length = (std::uint32_t{file[18]} << 24 | std::uint32_t{file[19]} << 16 | std::uint32_t{file[20]} << 8 | file[21]) -
                                     static_cast<std::uint32_t>(meta.size());
        for (int i = 0; i < 4; ++i) file[static_cast<std::size_t>(18 + i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    return file;
}

// A two-bar song: its length counts one empty bar behind the notes, but the parts lie in
// the bars that hold notes, every part plays, and what the window says counts two bars.
TEST_F(SongToStyleRun, ATwoBarSongKeepsEveryPartInItsTwoBars) {
    for (const std::uint8_t destination : {std::uint8_t{33}, std::uint8_t{5}}) {
        SCOPED_TRACE(int(destination));
        StartProgram(destination);
        ASSERT_TRUE(LoadGmSongImage(SmfImage(KnownChordSong(2), "Two"), folder_.File("TWO.MID")));
        EXPECT_EQ(StsWindow.mMaxBar, 3);
        EXPECT_EQ(StsSongBars(), 2);
        ASSERT_TRUE(ConvertSongToStyle());
        for (int p = 0; p < DestinationPartCount; ++p) {
            EXPECT_LE(PartWord(p, kStsStartBar) + PartByte(p, kStsLengthBars), 2) << "part " << p;
            EXPECT_GT(StyleNotes(p), 0) << "part " << p;
        }
        EXPECT_TRUE(StsPartsWithoutTracks().empty());
        // A part moved behind the notes is named with the two bars the song has.
        SetPartWord(0, kStsStartBar, 2);
        UpdatePart(0, true);
        const std::string question = StsEmptyPartsQuestion({0});
        EXPECT_NE(question.find("the song has 2 bars"), std::string::npos) << question;
        // The part is named as its row in the window names it (a KN part without its bank).
        EXPECT_NE(question.find("|" + TrimBlanks(StsPartName(destination, 0)) + " (bar 3)"), std::string::npos) << question;
        EXPECT_EQ(question.find("Bank A"), std::string::npos) << question;
    }
}

// A song without tempo and time signature plays at 120 in 4/4, whatever was read before.
TEST_F(SongToStyleRun, ASongWithoutTempoTakesTheStandardOne) {
    Bytes slowWaltz = SmfImage(KnownChordSong(4), "Waltz", 3, 2);
    const Bytes tempo120{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    const auto at = std::search(slowWaltz.begin(), slowWaltz.end(), tempo120.begin(), tempo120.end());
    ASSERT_NE(at, slowWaltz.end());
    at[3] = 0x09, at[4] = 0x70, at[5] = 0x3D;   // 618,557 microseconds: 97 a minute
    ASSERT_TRUE(LoadGmSongImage(slowWaltz, folder_.File("WALTZ.MID")));
    EXPECT_EQ(SourceTempo, 97);
    EXPECT_EQ(SongToStyleWindow.CtlSrcTempo, "97");
    const Bytes plain = WithoutTempoAndMeter(SmfImage(KnownChordSong(4), "Plain"));
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(LoadGmSongImage(plain, folder_.File("PLAIN.MID")));
        EXPECT_EQ(SourceTempo, 120) << run;
        EXPECT_EQ(SongToStyleWindow.CtlSrcTempo, "120") << run;
        EXPECT_EQ(DestinationTempo, 120) << run;
        EXPECT_EQ(SourceTimeSignature.Numerator, 4) << run;
        EXPECT_EQ(BarTicks, 768) << run;
        EXPECT_EQ(StsWindow.mMaxBar, 5) << run;
    }
}

// A song of one melody line: the first mains take chord tracks (or pads) only, so they get
// none of its tracks, and the window names them with their configuration.
TEST_F(SongToStyleRun, PartsThatTakeNoSongTrackAreNamed) {
    std::vector<SmfNote> line;
    for (int n = 0; n < 32; ++n) line.push_back({n * 96, 0, static_cast<std::uint8_t>(72 + (n * 5) % 12), 90});
    ASSERT_TRUE(LoadGmSongImage(SmfImage(line, "Line"), folder_.File("LINE.MID")));
    const std::vector<int> unfed = StsPartsWithoutTracks();
    for (const int p : unfed) EXPECT_EQ(PartPreference(p), 2) << p;
    EXPECT_FALSE(unfed.empty());
    for (int p = 0; p < DestinationPartCount; ++p) {
        const bool listed = std::find(unfed.begin(), unfed.end(), p) != unfed.end();
        const auto& slots = StsTrackSlots[static_cast<std::size_t>(p)];
        EXPECT_EQ(listed, std::none_of(slots.begin(), slots.end(), [](std::int16_t t) { return t >= 0; })) << p;
    }
}

// A song of one melody line from bar 1 to 8 and a last drum beat in bar 16. Main A moved
// to bar 1, where Intro A starts too: the intro takes the line, but Main A's configuration
// "Chord" takes no melody lane, and the question before a save says so, names the
// configurations that take it, and the first of them does give Main A notes. Other parts
// left empty are named each with its own cause.
TEST_F(SongToStyleRun, TheSaveQuestionSaysWhyEachEmptyPartIsEmpty) {
    std::vector<SmfNote> notes;
    for (int n = 0; n < 64; ++n) notes.push_back({n * 96, 0, static_cast<std::uint8_t>(72 + (n * 5) % 12), 90});
    notes.push_back({15 * 768, 9, 36, 48});
    ASSERT_TRUE(LoadGmSongImage(SmfImage(notes, "Line"), folder_.File("LINE.MID")));
    ASSERT_EQ(SongHeaders(0).TrackType, kStsDrums);
    ASSERT_EQ(SongHeaders(1).TrackType, kStsMelody);
    const int mainA = MainParts[1];
    const int mainB = MainParts[2];
    const int mainC = MainParts[3];
    const int introA = IntroParts[1];
    const int introB = IntroParts[2];
    const int introC = IntroParts[3];
    const int ending = EndingParts[1];
    const auto place = [](int part, int startBar, int bars) {
        SetPartWord(part, kStsStartBar, static_cast<std::int16_t>(startBar));
        SetPartByte(part, kStsLengthBars, static_cast<std::uint8_t>(bars));
        UpdatePart(part, true);
    };
    place(mainA, 0, 4);                   // the melody plays; "Chord" takes none of it
    place(introA, 0, 4);                  // the same bars: the intro takes the melody
    place(mainB, 0, 4);                   // as Main A: one line names both
    place(introC, 10, 4);                 // bars 11 to 14: nothing plays there
    SetPartByte(introB, kStsStyleTrackCount, 2);
    place(introB, 2, 2);                  // two style tracks: none left for the melody
    place(mainC, 4, 2);                   // fed by its configuration ...
    ASSERT_TRUE(std::any_of(StsTrackSlots[mainC].begin(), StsTrackSlots[mainC].end(), [](std::int16_t t) { return t >= 0; }));
    for (std::int16_t& slot : StsTrackSlots[mainC]) slot = -1;   // ... until the part editor takes it away
    place(ending, 6, 2);
    ASSERT_TRUE(ConvertSongToStyle());
    const std::vector<std::uint8_t> empty = StsEmptyStyleParts();
    const auto named = [&empty](int part) { return std::find(empty.begin(), empty.end(), part) != empty.end(); };
    EXPECT_FALSE(named(introA));
    EXPECT_FALSE(named(ending));

    struct Case {
        int part;
        StsEmptyCause cause;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {mainA, StsEmptyCause::NotTaken,
         {"Main A (bars 1 to 4)", "only MEL lanes play there", "Preference \"Chord\" takes DRM, BAS and CHD lanes",
          "\"Chord + Melody\"", "\"Melody + Pad + Chord\"", "> Details"}},
        {introC, StsEmptyCause::SongSilent, {"(bars 11 to 14)", "no lane of the song has notes there", "the song has 16 bars", "Start box"}},
        {introB, StsEmptyCause::NoRoom, {"(bars 3 to 4)", "its 2 Tracks leave none for the MEL lanes", "Tracks to 3 or more"}},
        {mainC, StsEmptyCause::ChosenByHand, {"Main C (bars 5 to 6)", "Source track choices under > Details give none of the lanes that play there (MEL)", "\"Chord + Pad\""}},
    };
    const std::string question = StsEmptyPartsQuestion(empty);
    EXPECT_EQ(question.rfind("Parts that hold no notes will be saved empty:|", 0), 0u) << question;
    for (const Case& c : cases) {
        SCOPED_TRACE(GetPartName(DestinationModel, static_cast<std::uint8_t>(c.part)));
        EXPECT_TRUE(named(c.part));
        const StsEmptyPartWhy why = StsWhyPartIsEmpty(c.part);
        EXPECT_EQ(why.cause, c.cause);
        const std::string line = StsEmptyPartLine(why);
        if (c.part != mainA) {
            EXPECT_NE(question.find("||" + line + "||"), std::string::npos) << question;
        }
        for (const std::string& words : c.says) EXPECT_NE(line.find(words), std::string::npos) << words << "\n" << line;
    }
    // Main A and Main B, empty for the same reason in the same bars, share one line.
    EXPECT_TRUE(named(mainB));
    const std::string shared = StsEmptyPartLine(StsWhyPartIsEmpty(mainA));
    ASSERT_EQ(shared.rfind("Main A (", 0), 0u);
    EXPECT_NE(question.find("||Main A, Main B (" + shared.substr(8) + "||"), std::string::npos) << question;
    EXPECT_EQ(question.find("||Main B ("), std::string::npos) << question;
    // The configurations named take the melody: the first of them gives Main A notes.
    const StsEmptyPartWhy whyMainA = StsWhyPartIsEmpty(mainA);
    ASSERT_FALSE(whyMainA.configurationsThatFeed.empty());
    EXPECT_EQ(std::count(whyMainA.configurationsThatFeed.begin(), whyMainA.configurationsThatFeed.end(), 2), 0);
    SetPartByte(mainA, kStsPreference, static_cast<std::uint8_t>(whyMainA.configurationsThatFeed.front()));
    CheckPossibleConfigurations(mainA);
    ASSERT_TRUE(ConvertSongToStyle());
    EXPECT_GT(StyleNotes(mainA), 0);

    // Lanes typed as duplicates feed no configuration: the line says so.
    ASSERT_TRUE(ChangeSongTrackType(1, kStsDuplicate));
    const StsEmptyPartWhy duplicates = StsWhyPartIsEmpty(introA);
    EXPECT_EQ(duplicates.cause, StsEmptyCause::NoneTakes);
    EXPECT_TRUE(duplicates.configurationsThatFeed.empty());
    EXPECT_NE(StsEmptyPartLine(duplicates).find("only DUP lanes play there, and no Preference takes them"), std::string::npos)
        << StsEmptyPartLine(duplicates);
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
