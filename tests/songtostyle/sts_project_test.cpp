// Projects: the file written from a loaded song reads back into the same song, names,
// tempi and parts; files that are short, cut or hostile are refused and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "songtostyle/sts_extract.h"
#include "songtostyle/sts_project.h"
#include "support/temp_folder.h"
#include "sts_test_support.h"

namespace qv {
namespace {

using namespace sts_testing;

// The tests save a loaded song as a project, change bytes of the file or load another song in
// between, and compare what is read back with a snapshot from CurrentStsProject. SetUp loads a
// song with known chords, so a project can be saved at once. WriteFile and ReadFile carry raw
// bytes between disk and test, which lets a case spoil a single field. ProjectOfEvents builds an
// image by hand for ReadStsImage, which fills a StsProject instead of the loaded song.
class StsProjects : public ::testing::Test {
protected:
    void SetUp() override {
        StartProgram(33);
        const Bytes song = SmfImage(KnownChordSong(), "Known Chords; demo", 4, 2, {{0, 0}, {1, 33}, {2, 89}});
        // A fatal failure in SetUp keeps the test body from running without a song. The message
        // list is tested for emptiness first because back() on an empty list is undefined.
        ASSERT_TRUE(LoadGmSongImage(song, folder_.File("KNOWN.MID")))
            << (Fake().dialogs.messages.empty() ? std::string() : Fake().dialogs.messages.back().text);
    }
    static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        // Binary mode keeps line-end bytes untranslated, and the stream closes when the function
        // returns, so the whole file is on disk before a load opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators skip no white space, so the vector has the file's exact size; a
        // file that can't be opened gives an empty vector.
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    testing::TempFolder folder_;
};

TEST_F(StsProjects, AProjectReadsBackAsItWasWritten) {
    // These edits differ from what the analysis sets up, one of them negative, so the comparison
    // of parts below also covers changes made by hand.
    SetPartWord(2, kStsStartBar, 5);
    SetTrackWord(2, 1, kStsTrackOctave, -1);
    SongToStyleWindow.CtlDestStyleName = "Known";
    SongToStyleWindow.CtlSrcTempo = "96";
    const std::string path = folder_.File("known.sts");
    ASSERT_TRUE(SaveStsProject(path));
    // Taken before the other song replaces the buffers; the comparisons below need this copy.
    const StsProject saved = CurrentStsProject();
    const std::vector<std::uint8_t> image = ReadFile(path);
    // The file is a fixed part followed by 12 bytes per event, with nothing behind the last one.
    EXPECT_EQ(image.size(), kStsEventOffset + 12 * static_cast<std::size_t>(GetSongEventEnd()));
    // The file has records for 16 parts even if the destination has fewer; those left over carry
    // 255 in byte 548 of their 576.
    for (int p = DestinationPartCount; p < 16; ++p) EXPECT_EQ(image[kStsPartOffset + 576 * p + 548], 255) << p;

    // Another song in between; the project brings the first one back.
    ASSERT_TRUE(LoadGmSongImage(SmfImage({{0, 0, 60, 96}}, "Other"), folder_.File("OTHER.MID")));
    ASSERT_TRUE(LoadStsProject(path));
    const StsProject read = CurrentStsProject();
    EXPECT_EQ(read.songName, "Known Chords");
    EXPECT_EQ(SongName, "Known Chords");
    EXPECT_EQ(read.styleName, "Known");
    EXPECT_EQ(DestinationTempo, 96);
    EXPECT_EQ(read.events.size(), saved.events.size());
    // Stops at the shorter list, so a wrong event count is reported above without reading past the
    // end here.
    for (std::size_t i = 0; i < read.events.size() && i < saved.events.size(); ++i)
        ASSERT_TRUE(MidiEventToBytes(read.events[i]) == MidiEventToBytes(saved.events[i])) << i;
    for (std::size_t t = 0; t < 48; ++t)
        EXPECT_TRUE(TrackHeaderToBytes(read.headers[t]) == TrackHeaderToBytes(saved.headers[t])) << t;
    for (std::size_t p = 0; p < 16; ++p) EXPECT_TRUE(read.parts[p] == saved.parts[p]) << p;
    EXPECT_TRUE(StsSongLoaded);
    // The assignments come from the file and the parts are extracted again.
    EXPECT_EQ(StsTrackSlots[0][0], 0);
    // A track without notes still counts 1 for its end marker, so more than 1 means that notes
    // were extracted.
    EXPECT_GT(ImpHeaders(0, 0).EventCount, 1);
    // Writing it again gives the same file.
    ASSERT_TRUE(SaveStsProject(folder_.File("again.sts")));
    // Comparing whole images also covers the fields not checked one by one above.
    EXPECT_EQ(ReadFile(folder_.File("again.sts")), image);
}

TEST_F(StsProjects, RefusedFilesLeaveTheSongAsItWas) {
    const std::string good = folder_.File("good.sts");
    ASSERT_TRUE(SaveStsProject(good));
    const std::vector<std::uint8_t> image = ReadFile(good);
    const StsProject before = CurrentStsProject();
    // Gives the file position of a byte in a 52-byte track header: header(1, 4) is where the event
    // count of track 1 begins.
    auto header = [](int track, int field) { return kStsHeaderOffset + 52 * static_cast<std::size_t>(track) + static_cast<std::size_t>(field); };
    auto part = [](int p, int field) { return kStsPartOffset + 576 * static_cast<std::size_t>(p) + static_cast<std::size_t>(field); };
    auto get32 = [](const std::vector<std::uint8_t>& b, std::size_t at) {
        // The file is little-endian. The top byte is widened to unsigned before its shift, because
        // 0x80 or more shifted by 24 does not fit a signed int.
        return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
        for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // Most cases break one rule at its edge. Style tracks run from -1 to 8, so 9 and -2 (bytes FE
    // FF) are the nearest wrong values. A slot takes 32 bytes with its style track at 24, so the
    // 17th slot's lies at 32 * 16 + 24 = 536. Setting the high byte of a number to 0x80 makes it
    // negative. The byte 4 from the end is the status of the last event, where 0x90 turns the end
    // marker into a note-on.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"shorter than the fixed part", [](auto& b) { b.resize(kStsEventOffset - 1); }},
        {"cut inside an event", [](auto& b) { b.resize(b.size() - 5); }},
        {"cut by a whole event", [](auto& b) { b.resize(b.size() - 12); }},
        {"event count beyond the file", [&](auto& b) { b[header(0, 4)] = 0xFF, b[header(0, 5)] = 0xFF; }},
        {"negative first event", [&](auto& b) { b[header(3, 3)] = 0x80; }},
        {"zero denominator", [](auto& b) { b[65] = 0; }},
        {"denominator 3", [](auto& b) { b[65] = 3; }},
        {"channel 16", [&](auto& b) { b[header(1, 9)] = 16; }},
        {"negative song length", [&](auto& b) { b[header(0, 37)] = 0x80; }},
        {"style track 9", [&](auto& b) { b[part(0, 24)] = 9; }},
        {"style track -2", [&](auto& b) { b[part(1, 32 * 3 + 24)] = 0xFE, b[part(1, 32 * 3 + 25)] = 0xFF; }},
        {"part type 2", [&](auto& b) { b[part(2, 549)] = 2; }},
        {"configuration 9", [&](auto& b) { b[part(2, 558)] = 9; }},
        {"style-track count 200", [&](auto& b) { b[part(4, 559)] = 200; }},
        {"negative start bar", [&](auto& b) { b[part(0, 1)] = 0x80; }},
        {"end marker missing", [](auto& b) { b[b.size() - 4] = 0x90; }},
        {"song length -1 bar", [&](auto& b) { b[header(0, 36)] = 0xFF, b[header(0, 37)] = 0xFF; }},
        {"style track 9 in the 17th track slot", [&](auto& b) { b[part(0, 32 * 16 + 24)] = 9; }},
        // Track 1 holds no event at all; track 0 takes its events, end marker included,
        // so that the blocks still follow each other and cover the section.
        {"song track of 0 events", [&](auto& b) {
             // Both counts are read before the first write, which overwrites one of them. With
             // counts of 10 and 6, track 0 gets 16 events and track 1 starts at 16 with none, just
             // where track 2 starts, so the count of 0 is the sole fault left.
             const std::int32_t first = get32(b, header(0, 4)), second = get32(b, header(1, 4));
             put32(b, header(0, 4), first + second);
             put32(b, header(1, 0), first + second);
             put32(b, header(1, 4), 0);
         }},
        {"an end marker behind the last track", [](auto& b) {
             // Copied out first, because a vector can't insert a range of its own elements. The
             // file then still ends with an end marker, but no track header covers it.
             const std::vector<std::uint8_t> last(b.end() - 12, b.end());
             b.insert(b.end(), last.begin(), last.end());
         }},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so its refusal can't come from an earlier case's damage.
        std::vector<std::uint8_t> bad = image;
        c.spoil(bad);
        const std::string path = folder_.File("bad.sts");
        WriteFile(path, bad);
        EXPECT_FALSE(LoadStsProject(path)) << c.what;
        // The loaded song is not restored between cases, so a load that changed it before refusing
        // would show here and in the cases after it.
        const StsProject after = CurrentStsProject();
        EXPECT_EQ(after.songName, before.songName) << c.what;
        EXPECT_EQ(after.events.size(), before.events.size()) << c.what;
        EXPECT_TRUE(after.parts == before.parts) << c.what;
        EXPECT_TRUE(StsSongLoaded) << c.what;
    }
    // Each refusal said why.
    EXPECT_GE(Fake().dialogs.messages.size(), std::size(cases) - 1);
}

// A song of no bars is a song all the same: only a negative length is refused.
TEST_F(StsProjects, ASongOfNoBarsIsRead) {
    const std::string path = folder_.File("nobars.sts");
    ASSERT_TRUE(SaveStsProject(path));
    std::vector<std::uint8_t> image = ReadFile(path);
    // Bytes 36 and 37 of the first header hold the song's length in bars as one 16-bit number;
    // both must be cleared to make it 0.
    image[kStsHeaderOffset + 36] = 0;
    image[kStsHeaderOffset + 37] = 0;
    StsProject project;
    std::string why;
    EXPECT_TRUE(ReadStsImage(image, project, why)) << why;
    EXPECT_EQ(project.headers[0].LengthBars, 0);
    WriteFile(path, image);
    // Reading the image checks the format alone; this load also takes the song into the program,
    // which has to cope with a length of 0.
    EXPECT_TRUE(LoadStsProject(path));
    EXPECT_EQ(SongHeaders(0).LengthBars, 0);
}

// A project image of n events in 48 song tracks of one end marker each, the last track
// holding every other event.
std::vector<std::uint8_t> ProjectOfEvents(std::size_t n) {
    // n must be at least 48, one event per track. The zeros left in the part records are values
    // the reader accepts.
    std::vector<std::uint8_t> image(kStsEventOffset + n * kMidiEventBytes, 0);
    // The time signature has to be filled in, since a denominator of 0 is refused.
    image[64] = 4;
    image[65] = 4;
    MidiEvent end{};
    end.Time = kEndMarkerTime;
    end.Status = kEndMarkerStatus;
    const auto marker = MidiEventToBytes(end);
    for (std::size_t t = 0; t < 48; ++t) {
        TrackHeader h;
        h.FirstEvent = static_cast<std::int32_t>(t);
        // With n = 100 the last track starts at event 47 and holds 53 events, so its end marker
        // belongs at 99.
        h.EventCount = t < 47 ? 1 : static_cast<std::int32_t>(n - 47);
        const auto bytes = TrackHeaderToBytes(h);
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(kStsHeaderOffset + t * kTrackHeaderBytes));
        const std::size_t at = t < 47 ? t : n - 1;
        std::copy(marker.begin(), marker.end(), image.begin() + static_cast<std::ptrdiff_t>(kStsEventOffset + at * kMidiEventBytes));
    }
    return image;
}

TEST(StsProjectImage, TheSongBufferTakesExactlyTheMostEventsAndNotOneMore) {
    StsProject project;
    std::string why;
    EXPECT_TRUE(ReadStsImage(ProjectOfEvents(48), project, why)) << why;
    EXPECT_TRUE(ReadStsImage(ProjectOfEvents(kStsMaxEvents), project, why)) << why;
    EXPECT_EQ(project.events.size(), kStsMaxEvents);
    // Cleared so that the text searched for below can come from the last call alone.
    why.clear();
    EXPECT_FALSE(ReadStsImage(ProjectOfEvents(kStsMaxEvents + 1), project, why));
    // Makes sure the image was refused for its number of events and not for some other rule.
    EXPECT_NE(why.find("more events"), std::string::npos) << why;
}

}  // namespace
}  // namespace qv
