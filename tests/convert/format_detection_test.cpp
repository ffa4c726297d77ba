/*
 * Checks DetectFileFormat against byte images built in memory, comparing the model number it
 * returns and the three flags it leaves behind. Detection also reads the globals SourceModel and
 * CurrentFileName, so a test sets both before it calls. Short signatures are patched into filler
 * by FileImage, while StyleFile assembles MIDI files with proper track chunks for the marker
 * search. Tables of rows go through CheckRows, which sets the source model per row and spoils the
 * flags first. One fixture names a folder that does not exist, the one derived from it makes a
 * real folder, and the last test reads style files from disk.
 */
#include "convert/format_detection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

#include "naming_test_state.h"

namespace qv {
namespace {

// FileBuffer holds a file followed by this many zero bytes.
constexpr std::size_t kFilePadding = 17;

// The bytes are a std::string because signatures may hold zeros; such a literal needs its length
// given, as in std::string("H\0K", 3), or it would end at the first zero.
struct Patch {
    std::size_t at;
    std::string bytes;
};

// A file of the given size filled with 'x' (a byte no test looks for), with the patches
// written over it, as FileBuffer holds it.
std::vector<std::uint8_t> FileImage(std::size_t size, std::vector<Patch> patches) {
    // The patches go in before the padding is added, so at() throws for a patch that leaves the
    // file itself: three bytes at 38 of a 40-byte file fail instead of spilling into the padding.
    std::vector<std::uint8_t> image(size, 'x');
    for (const Patch& patch : patches)
        for (std::size_t i = 0; i < patch.bytes.size(); ++i) image.at(patch.at + i) = static_cast<std::uint8_t>(patch.bytes[i]);
    // FileImage(40, ...) thus returns 57 bytes, with zeros at offsets 40 to 56.
    image.resize(size + kFilePadding, 0);
    return image;
}

std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// The flag a row expects to be set; the other two must then be clear, and None expects all three
// clear.
enum class Flag { None, Mka, Mkb, KorgM };

class FormatDetectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetNamingState();
        // An INFO.@@P file beside the current file changes the answer to 15 (see
        // WxInfoFolderTest), so the name points where none can be found.
        CurrentFileName = "/no-such-folder-for-detection/STYLE.STY";
    }
};

struct Row {
    const char* what;
    int sourceModel;
    std::vector<std::uint8_t> image;
    // The model number; 50 is the answer where no format is recognised.
    int expected;
    Flag flag = Flag::None;
};

// Uses EXPECT checks, so a failing row does not stop the ones after it, and the trace names the
// row. SourceModel and the flags keep the last row's values afterwards.
void CheckRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + ", source model " + std::to_string(row.sourceModel));
        SourceModel = static_cast<std::uint8_t>(row.sourceModel);
        // A flag left over from the previous detection must not survive this one.
        KnMkaFile = KnMkbFile = true;
        KorgMFile = kTrue;
        EXPECT_EQ(DetectFileFormat(row.image), row.expected);
        EXPECT_EQ(KnMkaFile, row.flag == Flag::Mka);
        EXPECT_EQ(KnMkbFile, row.flag == Flag::Mkb);
        EXPECT_EQ(KorgMFile != kFalse, row.flag == Flag::KorgM);
    }
}

TEST_F(FormatDetectionTest, MagicBytesOfEachFormat) {
    const std::string wersi2 = "\x05\x06\x07\x08\x09\x0A";
    // The source model is part of the input: 02 00 00 00 at the start gives 20 for source 20 but
    // 50 for source 0, and 0B 00 'x' 00 at offset 16 gives 31 for source 31 but 32 for source 0.
    // Image sizes follow the furthest patch: the nine bytes at 535 end at 543, hence 600.
    CheckRows({
        {"Kawai Z 1000", 0, FileImage(600, {{535, "333DDDUUU"}}), 37},
        {"Kawai CP", 0, FileImage(40, {{0, "NCP"}}), 38},
        {"KN800", 5, FileImage(40, {{0, std::string("K\0" "8", 3)}}), 0},
        {"zero long, source 0", 0, FileImage(40, {{0, std::string("\0\0\0\x80", 4)}}), 0},
        {"RB3", 5, FileImage(40, {{0, "RB3"}}), 0},
        {"KN1000 E", 0, FileImage(40, {{0, std::string("E\0K", 3)}}), 1},
        {"KN1000 K75", 0, FileImage(40, {{0, "K75"}}), 1},
        {"KN2000 F", 0, FileImage(40, {{0, std::string("F\0K", 3)}}), 2},
        {"KN2000 GA", 0, FileImage(40, {{0, std::string("G\0A", 3)}}), 2},
        {"KN2000 MKA", 0, FileImage(40, {{0, "MKA"}}), 2, Flag::Mka},
        {"KN2000 MKB", 0, FileImage(40, {{0, "MKB"}}), 2, Flag::Mkb},
        {"KN3000", 0, FileImage(40, {{0, std::string("G\0K", 3)}}), 3},
        {"KN1500", 0, FileImage(40, {{0, "LKE"}}), 4},
        {"KN5000", 0, FileImage(40, {{0, std::string("H\0K", 3)}}), 5},
        {"KORG9", 0, FileImage(40, {{0, "KORG9"}}), 11},
        {"KORG5", 0, FileImage(40, {{0, "KORG5"}}), 11},
        {"KORGH", 0, FileImage(40, {{0, "KORGH"}}), 11},
        {"KORG<", 0, FileImage(40, {{0, "KORG<"}}), 11},
        {"KORGI", 0, FileImage(40, {{0, "KORGI"}}), 12},
        {"KORF at 23", 0, FileImage(40, {{23, "KORF"}}), 13},
        {"KORGM", 0, FileImage(40, {{0, "KORGM"}}), 12, Flag::KorgM},
        {"KORGM with KORF at 23", 0, FileImage(40, {{0, "KORGM"}, {23, "KORF"}}), 13},
        {"EV 500", 0, FileImage(40, {{0, "EV"}, {10, "500"}}), 7},
        {"EV MSA", 0, FileImage(40, {{0, "EV"}, {10, "MSA"}}), 7},
        {"EV zero word at 18", 0, FileImage(40, {{0, "EV"}, {18, Zeros(2)}}), 7},
        {"EV", 0, FileImage(40, {{0, "EV"}}), 6},
        {"G8", 0, FileImage(40, {{0, "G8"}}), 8},
        {"G-1000", 0, FileImage(200, {{0, std::string("\0\x01", 2)}, {130, "\x80"}}), 9},
        {"WS2 3", 0, FileImage(40, {{0, "\x03\x01\x01"}}), 14},
        {"WS2 4", 0, FileImage(40, {{0, "\x04\x01\x01"}}), 14},
        {"Pegasus2", 0, FileImage(40, {{24, wersi2}}), 21},
        {"Open Art System", 0, FileImage(40, {{4, "\xB0\x09"}}), 22},
        {"Pegasus zero long", 20, FileImage(40, {{0, Zeros(5)}, {5, "\x01"}}), 20},
        {"Pegasus 2 0 0 0", 20, FileImage(40, {{0, std::string("\x02\0\0\0", 4)}}), 20},
        {"2 0 0 0 from another source", 0, FileImage(40, {{0, std::string("\x02\0\0\0", 4)}}), 50},
        {"WK2", 0, FileImage(40, {{0, "\x03\x08\x01\x03"}}), 16},
        {"WK2 top bit", 0, FileImage(40, {{0, "\x83\x08\x01\x03"}}), 16},
        {"WK6 4", 0, FileImage(40, {{0, "\x03\x09"}, {4, "\x04"}}), 18},
        {"WK6 6", 0, FileImage(40, {{0, "\x03\x09"}, {4, "\x06"}}), 18},
        {"WK4", 0, FileImage(40, {{0, "\x03\x06"}, {4, "\x04"}}), 17},
        {"Genesys", 0, FileImage(40, {{0, "\x03\x0C"}, {4, "\x08"}}), 19},
        {"zero start, other source", 5, FileImage(40, {{0, Zeros(6)}}), 29},
        {"Cubase", 0, FileImage(40, {{16, std::string("\x0B\0x\0", 4)}}), 32},
        {"Styletrax", 31, FileImage(40, {{16, std::string("\x0B\0x\0", 4)}}), 31},
        {"b[16] = 10", 31, FileImage(40, {{16, std::string("\x0A\0x\0", 4)}}), 50},
        {"nothing", 0, FileImage(40, {}), 50},
    });
}

TEST_F(FormatDetectionTest, EarlierRowsWin) {
    // These images fit more than one check, and the expected number tells which one comes first.
    // "H\0K" alone gives 5, yet with the text at 535 the answer is 37. A KPAT file that matches
    // none of its sub-tests ends at 50 and does not go on to the bytes at 16, which would give 31.
    CheckRows({
        {"six zero bytes, source 0", 0, FileImage(40, {{0, Zeros(6)}}), 0},
        {"Kawai Z text in a KN5000 file", 0, FileImage(600, {{0, std::string("H\0K", 3)}, {535, "333DDDUUU"}}), 37},
        {"Pegasus2 bytes in a Korg file", 0, FileImage(40, {{0, "KORGI"}, {24, "\x05\x06\x07\x08\x09\x0A"}}), 12},
        {"Styletrax bytes in a KPAT file", 31, FileImage(40, {{0, "KPAT"}, {16, std::string("\x0B\0x\0", 4)}}), 50},
        {"Styletrax bytes in a MIDI file", 31, FileImage(40, {{0, "MThd"}, {16, std::string("\x0B\0x\0", 4)}}), 28},
    });
}

TEST_F(FormatDetectionTest, SoltonAndKetronPatternFiles) {
    // After "KPAT", bytes at fixed offsets tell the models apart; the X1 and SD1 rows differ in a
    // single byte, E0 or E1 at offset 263.
    CheckRows({
        {"X1", 0, FileImage(300, {{0, "KPAT"}, {261, std::string("\xFF\0\xE0", 3)}}), 25},
        {"SD1", 0, FileImage(300, {{0, "KPAT"}, {261, std::string("\xFF\0\xE1", 3)}}), 26},
        {"XD9", 0, FileImage(300, {{0, "KPAT"}, {293, std::string("\0\xFF\xE0", 3)}}), 27},
        {"MS 3/4/5", 0, FileImage(300, {{0, "KPAT"}, {79, std::string("\xF0\0", 2)}}), 23},
        {"MS 40", 0, FileImage(300, {{0, "KPAT"}, {102, "\xFF\xC0"}}), 24},
        {"MS 40, zero byte", 0, FileImage(300, {{0, "KPAT"}, {102, std::string("\0\xC0", 2)}}), 24},
        {"none of them", 0, FileImage(300, {{0, "KPAT"}}), 50},
        // The X1 and SD1 bytes lie past a short file's image: no sub-test matches.
        {"short pattern file", 0, FileImage(8, {{0, "KPAT"}}), 50},
        // Offset 263 is the last byte of a 247-byte file's image (its padding).
        {"zero padding read as SD1", 0, FileImage(247, {{0, "KPAT"}}), 26},
    });
}

TEST_F(FormatDetectionTest, MidiFilesGoBySourceModel) {
    // For source 33 the text "SFF" must start at an offset from 15 to 248; the rows at 14 and 249
    // pin both ends. The filler holds no track chunk, so nothing but this fixed window can find
    // the text here. Without it the answer is 50, not the 28 that source 0 gets.
    CheckRows({
        {"300-byte MIDI file", 0, FileImage(300, {{0, "MThd"}}), 28},
        {"MIDI file for Freestyle", 30, FileImage(300, {{0, "MThd"}}), 30},
        {"SFF at 15", 33, FileImage(300, {{0, "MThd"}, {15, "SFF"}}), 33},
        {"SFF at 248", 33, FileImage(300, {{0, "MThd"}, {248, "SFF"}}), 33},
        {"SFF at 249", 33, FileImage(300, {{0, "MThd"}, {249, "SFF"}}), 50},
        {"SFF at 14", 33, FileImage(300, {{0, "MThd"}, {14, "SFF"}}), 50},
        {"no SFF", 33, FileImage(300, {{0, "MThd"}}), 50},
        {"SFF in a file of 20 bytes", 33, FileImage(20, {{0, "MThd"}, {16, "SFF"}}), 33},
    });
}

// A Yamaha style's MIDI part as a keyboard writes it: the header, then a first track whose
// set-up of system-exclusive messages and controllers may run long before the "SFF1" or
// "SFF2" marker. The events after the set-up are the caller's.
using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// `declared` is kept apart from the body's size so that a test can write a length that is too
// short or too long. It is stored in four bytes, highest first: 5000 becomes 00 00 13 88.
Bytes Chunk(std::string_view id, const Bytes& body, std::size_t declared) {
    const auto n = static_cast<std::uint32_t>(declared);
    return Cat({Text(id),
                {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                 static_cast<std::uint8_t>(n)},
                body});
}

Bytes Marker(std::string_view text) {
    // Delta time 0, meta event 06, the length, the text: "SFF2" gives 00 FF 06 04 53 46 46 32. The
    // length takes a single byte, which holds for texts of up to 127 characters.
    return Cat({{0x00, 0xFF, 0x06, static_cast<std::uint8_t>(text.size())}, Text(text)});
}

Bytes EndOfTrack() { return {0x00, 0xFF, 0x2F, 0x00}; }

// Per part of the set-up: an XG parameter message (with the escape form for every fourth),
// a controller under running status, a stray real-time byte and a meta text event.
Bytes LongSetUp(int parts) {
    // A track name and a tempo of 07 A1 20, which is 500000 microseconds per quarter note; 16
    // bytes together.
    Bytes out = Cat({{0x00, 0xFF, 0x03, 0x05}, Text("Style"), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}});
    for (int i = 0; i < parts; ++i) {
        const auto ch = static_cast<std::uint8_t>(i & 15);
        // The length byte counts what follows it, closing F7 included: 8 bytes after F0, 4 after
        // the escape form. A reader that miscounts loses its place before it reaches the marker.
        const Bytes sysex = i % 4 == 3 ? Bytes{0x00, 0xF7, 0x04, 0x43, 0x10, 0x4C, 0xF7}
                                       : Bytes{0x00, 0xF0, 0x08, 0x43, 0x10, 0x4C, 0x08, ch, 0x07, 0x00, 0xF7};
        // The second controller (0A 40) has no status byte and relies on the B0 + ch before it. A
        // part takes 26 bytes, or 22 with the escape form.
        out = Cat({out, sysex, {0x00, static_cast<std::uint8_t>(0xB0 + ch), 0x07, 0x64, 0x00, 0x0A, 0x40, 0x00, 0xF8},
                   {0x00, 0xFF, 0x01, 0x02}, Text("ok")});
    }
    return out;
}

// Without `declared` the first track states its true length; a second track is written, and
// counted in the header, if it is not empty.
Bytes StyleFile(const Bytes& firstTrack, std::optional<std::size_t> declared = std::nullopt,
                const Bytes& secondTrack = {}) {
    Bytes out = Cat({Text("MThd"), {0, 0, 0, 6, 0, 0, 0, static_cast<std::uint8_t>(secondTrack.empty() ? 1 : 2), 0x07, 0x80},
                     Chunk("MTrk", firstTrack, declared.value_or(firstTrack.size()))});
    if (!secondTrack.empty()) out = Cat({out, Chunk("MTrk", secondTrack, secondTrack.size())});
    out.resize(out.size() + kFilePadding, 0);
    return out;
}

std::size_t Find(const Bytes& image, std::string_view text) {
    // Gives the offset of the first match, or image.size() where the text does not occur.
    return static_cast<std::size_t>(std::search(image.begin(), image.end(), text.begin(), text.end()) - image.begin());
}

TEST_F(FormatDetectionTest, TheSffMarkerIsFoundBehindALongSetUp) {
    // 28 parts make 716 bytes. With 22 bytes of file and track headers and the 4 bytes that lead
    // the marker, "SFF2" lands at offset 742, while the fixed window ends at 248.
    const Bytes setUp = LongSetUp(28);
    const Bytes afterSetUp = Cat({setUp, Marker("SFF2"), Marker("SInt"), EndOfTrack()});
    const Bytes style = StyleFile(afterSetUp);
    ASSERT_GT(Find(style, "SFF2"), 700u) << "the marker lies far beyond the fixed window";
    // Bytes "SFF" that belong to no meta event: a note-on of key 0x53 and velocity 0x46,
    // then a delta time of 0x46.
    const Bytes inNotes = Cat({setUp, {0x00, 0x90, 0x53, 0x46, 0x46, 0x80, 0x53, 0x00}, EndOfTrack()});
    // The marker still lies within the track's declared length here, so the search has to stop at
    // the end-of-track event and not merely at the length.
    const Bytes endsFirst = Cat({setUp, EndOfTrack(), Marker("SFF2")});
    // C2 is a program change with one data byte, and 31 repeats it under running status. Reading
    // two data bytes for it would put the reader out of step just before the marker.
    const Bytes behindRunningStatus =
        Cat({setUp, {0x00, 0xB2, 0x07, 0x64, 0x00, 0x0A, 0x40, 0x00, 0xC2, 0x30, 0x00, 0x31}, Marker("SFF2"), EndOfTrack()});
    // The last row cuts the image at offset 740, between the marker's FF and its type byte, and
    // leaves no padding behind it.
    CheckRows({
        {"SFF2 behind a long set-up", 33, style, 33},
        {"the same file for another source", 0, style, 28},
        {"SFF2 right behind messages under running status", 33, StyleFile(behindRunningStatus), 33},
        {"SFF in a marker of the second track only", 33,
         StyleFile(Cat({setUp, EndOfTrack()}), std::nullopt, Cat({Marker("SFF2"), EndOfTrack()})), 50},
        {"SFF in the note data of the first track", 33, StyleFile(inNotes), 50},
        {"SFF after the end of the first track", 33, StyleFile(endsFirst), 50},
        {"SFF beyond the first track's declared length", 33, StyleFile(afterSetUp, setUp.size()), 50},
        {"first track longer than it declares is read to the image's end", 33,
         StyleFile(afterSetUp, afterSetUp.size() + 5000), 33},
        {"set-up cut by the end of the file", 33,
         Bytes(style.begin(), style.begin() + static_cast<std::ptrdiff_t>(Find(style, "SFF2") - 2)), 50},
    });
    // Guards the note data row above: had the bytes been missing from the image, that row would
    // give 50 for the wrong reason.
    EXPECT_NE(Find(StyleFile(inNotes), "SFF"), StyleFile(inNotes).size()) << "the bytes are there";
}

TEST_F(FormatDetectionTest, FlagsLastUntilTheNextDetection) {
    // Here the flags come from real detections in sequence, not from CheckRows: MKB sets one,
    // KORGM must clear it and set its own, and an unknown file clears them all.
    SourceModel = 0;
    EXPECT_EQ(DetectFileFormat(FileImage(40, {{0, "MKB"}})), 2);
    EXPECT_TRUE(KnMkbFile);
    EXPECT_FALSE(KnMkaFile);
    EXPECT_EQ(DetectFileFormat(FileImage(40, {{0, "KORGM"}})), 12);
    EXPECT_FALSE(KnMkbFile);
    EXPECT_EQ(KorgMFile, kTrue);
    EXPECT_EQ(DetectFileFormat(FileImage(40, {})), 50);
    EXPECT_FALSE(KnMkaFile || KnMkbFile || KorgMFile != kFalse);
}

TEST_F(FormatDetectionTest, AnyImageIsSafe) {
    // Images without the padding and of every small size; reads past the end fail quietly.
    for (int source : {0, 20, 30, 31, 33}) {
        SourceModel = static_cast<std::uint8_t>(source);
        for (std::size_t size = 0; size <= 300; ++size) {
            SCOPED_TRACE("size " + std::to_string(size) + " source " + std::to_string(source));
            std::vector<std::uint8_t> image(size, 0xFF);
            const std::uint8_t model = DetectFileFormat(image);
            // A result is either a model number up to 39 or ModelCount.
            EXPECT_TRUE(model <= 39 || model == ModelCount);
        }
    }
    SourceModel = 5;
    // Source 5 gives 50 for an empty image, although a file that really starts with six zero bytes
    // gives 29.
    EXPECT_EQ(DetectFileFormat({}), 50);
    SourceModel = 0;
    EXPECT_EQ(DetectFileFormat({}), 0);   // an empty image reads its first long as 0
}

class WxInfoFolderTest : public FormatDetectionTest {
protected:
    void SetUp() override {
        // Must run first: it sets CurrentFileName to the folder that does not exist, which the
        // last line here replaces.
        FormatDetectionTest::SetUp();
        // The test's name is part of the path, so tests of this fixture running side by side do
        // not delete each other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("qv_detect_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // STYLE.STY itself is never created; detection gets its bytes from the image and needs the
        // name for the folder.
        CurrentFileName = (folder_ / "STYLE.STY").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before detection looks for it.
    void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
    std::filesystem::path folder_;
};

TEST_F(WxInfoFolderTest, InfoFileInTheFolderMakesAWx2Style) {
    Touch("info.@@p");   // matched without regard to case
    // The last three images give 5, 28 and 50 without the info file; with it they become 15, while
    // the first two checks still come before it.
    CheckRows({
        {"KN800 still first", 0, FileImage(40, {{0, std::string("K\0" "8", 3)}}), 0},
        {"RB3 still first", 0, FileImage(40, {{0, "RB3"}}), 0},
        {"KN5000 file", 0, FileImage(40, {{0, std::string("H\0K", 3)}}), 15},
        {"MIDI file", 0, FileImage(40, {{0, "MThd"}}), 15},
        {"nothing", 0, FileImage(40, {}), 15},
    });
}

TEST_F(WxInfoFolderTest, OnlyAnOrdinaryFileCounts) {
    // Neither a directory of the right name nor a file with a longer name may count, so the KN5000
    // image keeps its 5.
    std::filesystem::create_directory(folder_ / "INFO.@@P");
    Touch("INFO.@@P.bak");
    CheckRows({{"KN5000 file", 0, FileImage(40, {{0, std::string("H\0K", 3)}}), 5}});
}

// Real files that keyboards and their users wrote.
TEST(FormatDetectionFilesTest, YamahaStylesAreToldByTheirBytes) {
    const std::filesystem::path folder = std::filesystem::path(QV_TESTDATA_DIR) / "yamaha";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no test data at " << folder;
    struct File {
        const char* name;
        // Whether source 33 must recognise the file; for false, the test asks merely that the
        // answers are not 33 and 28.
        bool yamaha;
    };
    const File files[] = {
        {"AcousticRock.S080.prs", true}, {"8Beat.T160.STY", true},      {"SmoothOperator.STY", true},
        {"00Azawad_life.S837.STY", true}, {"Five-Four.S725.prs", true}, {"_BALAD2.STY", false},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        // A plain TEST has no fixture to reset the state, so it is done for each file.
        testing::ResetNamingState();
        const std::filesystem::path path = folder / file.name;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // Stream buffer iterators take every byte as it is; istream_iterator would skip bytes that
        // look like white space. The extra parentheses keep this from being parsed as a function
        // declaration.
        std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Has to come before the padding, after which the image could no longer be empty.
        ASSERT_FALSE(image.empty());
        image.resize(image.size() + kFilePadding, 0);
        CurrentFileName = path.string();
        SourceModel = 33;
        const std::uint8_t asSff = DetectFileFormat(image);
        SourceModel = 0;
        const std::uint8_t asAnySource = DetectFileFormat(image);
        if (file.yamaha) {
            EXPECT_EQ(asSff, 33);
            EXPECT_EQ(asAnySource, 28);   // a Standard MIDI File underneath
        } else {
            EXPECT_NE(asSff, 33);
            EXPECT_NE(asAnySource, 28);
        }
    }
}

}  // namespace
}  // namespace qv
