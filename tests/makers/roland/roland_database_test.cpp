// The style database of the G-1000 and VA disks: records, index files and their checksums,
// the backup, the lookup of a loaded style and the save that updates it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/format_detection.h"
#include "makers/roland/roland.h"
#include "roland_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using rolandtest::Bytes;
using rolandtest::PutTrack;

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t SumFrom(const Bytes& bytes, std::size_t from) {
    std::uint32_t sum = 0;
    for (std::size_t i = from; i < bytes.size(); ++i) sum += bytes[i];
    return sum;
}

std::uint32_t U32BE(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

int U16BE(const Bytes& bytes, std::size_t at) { return bytes[at] << 8 | bytes[at + 1]; }

// A disk: DISK/stldatab.dat with `records` records, the four index files with one entry per
// record, and DISK/STYLE.
class RolandDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        rolandtest::SetUpDestination(kRolandG1000Model);
        std::filesystem::create_directory(folder_.File("STYLE"));
        Bytes records(57, 0);
        records[0] = 'H';
        records[7] = 10;
        for (int r = 0; r < 10; ++r) {
            const std::string record = MakeRolandDatabaseRecord("STY" + std::to_string(r) + ".STH", "Style" + std::to_string(r),
                                                                "Country", "Genre" + std::to_string(r % 3));
            records.insert(records.end(), record.begin(), record.end());
        }
        WriteBytes(folder_.File("stldatab.dat"), records);
        for (const char* name : {"stlnames.ndx", "stlflnam.ndx", "stlcount.ndx", "stlgenre.ndx"}) {
            Bytes index(57, 0);
            index[7] = 10;
            for (int r = 0; r < 10; ++r) {
                Bytes entry(32, 0);
                entry[0] = 'K';
                entry[10] = 0x5A;   // bytes the program carries over
                entry[31] = static_cast<std::uint8_t>(r);
                index.insert(index.end(), entry.begin(), entry.end());
            }
            WriteBytes(folder_.File(name), index);
        }
    }
    Bytes Read(const std::string& name) { return rolandtest::ReadFile(folder_.File(name)); }
    testing::TempFolder folder_;
};

TEST(RolandDatabaseRecord, FieldsAndChecksum) {
    const std::string empty = MakeRolandDatabaseRecord("", "", "", "");
    ASSERT_EQ(empty.size(), 108u);
    EXPECT_EQ(U32BE(Bytes(empty.begin(), empty.end()), 104), 2944u);   // 92 blanks, 12 zero bytes
    const std::string r = MakeRolandDatabaseRecord("LONGNAME.STH", "ABCDEFGHIJ", "Germany", "Pop");
    EXPECT_EQ(r.substr(0, 8), "ABCDEFGH");
    EXPECT_EQ(r.substr(25, 8), "Germany ");
    EXPECT_EQ(r.substr(50, 8), "Pop     ");
    EXPECT_EQ(r.substr(88, 12), "LONGNAME.STH");
    EXPECT_EQ(r.substr(100, 4), "    ");
}

TEST_F(RolandDatabase, NewFileAddsARecordAndAnEntryToEachIndex) {
    const Bytes before = Read("stldatab.dat");
    UpdateRolandStyleDatabase(folder_.Path(), "AB.STH", "NewStyle", "Italy", "Rock&&Pop");
    const Bytes records = Read("stldatab.dat");
    EXPECT_EQ(U16BE(records, 6), 11);
    ASSERT_EQ(records.size(), 57u + 11 * 108);
    const std::string record(records.begin() + 57 + 1080, records.begin() + 57 + 1188);
    EXPECT_EQ(record, MakeRolandDatabaseRecord("AB.STH", "NewStyle", "Italy", "Rock&Pop"));
    // The backup holds the record file as it was before the update.
    EXPECT_EQ(Read("stldatab.bak"), before);
    const std::vector<std::pair<const char*, std::string>> keys = {
        {"stlnames.ndx", "NEWSTYLE"}, {"stlflnam.ndx", std::string("AB.STH\0\0", 8)}, {"stlcount.ndx", "ITALY   "},
        {"stlgenre.ndx", "ROCK&POP"}};
    for (const auto& [name, key] : keys) {
        const Bytes index = Read(name);
        ASSERT_EQ(index.size(), 57u + 11 * 32) << name;
        EXPECT_EQ(U16BE(index, 6), 11) << name;
        EXPECT_EQ(std::string(index.begin() + 57 + 320, index.begin() + 57 + 328), key) << name;
        EXPECT_EQ(U16BE(index, 57 + 320 + 30), 10) << name;
        EXPECT_EQ(U32BE(index, 8), SumFrom(index, 57)) << name;
    }
    // The same file saved again: record 10 is rewritten, the counts stay, its entries get the new keys.
    UpdateRolandStyleDatabase(folder_.Path(), "ab.sth", "Other", "Italy", "Jazz");
    const Bytes again = Read("stldatab.dat");
    EXPECT_EQ(U16BE(again, 6), 11);
    EXPECT_EQ(again.size(), records.size());
    EXPECT_EQ(std::string(again.begin() + 57 + 1080, again.begin() + 57 + 1088), "Other   ");
    EXPECT_EQ(Read("stldatab.bak"), records);
    const Bytes names = Read("stlnames.ndx");
    EXPECT_EQ(U16BE(names, 6), 11);
    EXPECT_EQ(std::string(names.begin() + 57 + 320, names.begin() + 57 + 328), "OTHER   ");
    EXPECT_EQ(U32BE(names, 8), SumFrom(names, 57));
    // An existing file replaces its record; the bytes the program does not own stay.
    UpdateRolandStyleDatabase(folder_.Path(), "STY3.STH", "Three", "X", "Y");
    const Bytes genres = Read("stlgenre.ndx");
    EXPECT_EQ(genres[57 + 3 * 32], 'Y');
    EXPECT_EQ(genres[57 + 3 * 32 + 10], 0x5A);
    EXPECT_EQ(U16BE(Read("stldatab.dat"), 6), 11);
}

TEST_F(RolandDatabase, FileNameKeysOfTheNameIndex) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ABCD.STH", "ABCD.STH"}, {"ABCDEFGH.STH", "ABCDEFGH"}, {"AB.STH", std::string("AB.STH\0\0", 8)}};
    int r = 10;
    for (const auto& [file, key] : cases) {
        UpdateRolandStyleDatabase(folder_.Path(), file, "S", "C", "G");
        const Bytes index = Read("stlflnam.ndx");
        EXPECT_EQ(std::string(index.begin() + 57 + 32 * r, index.begin() + 57 + 32 * r + 8), key) << file;
        ++r;
    }
}

TEST_F(RolandDatabase, BrokenFilesAreNotReadBeyondTheirEnd) {
    // A count that claims more records than the file holds, an index shorter than its header,
    // a missing index: the update reads and writes only what is there.
    Bytes records = Read("stldatab.dat");
    records[6] = 0x7F;
    WriteBytes(folder_.File("stldatab.dat"), records);
    WriteBytes(folder_.File("stlcount.ndx"), Bytes(20, 0));
    std::filesystem::remove(folder_.File("stlgenre.ndx"));
    UpdateRolandStyleDatabase(folder_.Path(), "NEW.STH", "S", "C", "G");
    const Bytes after = Read("stldatab.dat");
    EXPECT_EQ(U16BE(after, 6), 11);
    EXPECT_EQ(after.size(), 57u + 11 * 108);
    EXPECT_EQ(Read("stlcount.ndx").size(), 20u);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("stlgenre.ndx")));
    EXPECT_EQ(U16BE(Read("stlnames.ndx"), 6), 11);
    // No database at all: a message and nothing written.
    testing::TempFolder empty;
    Fake().dialogs.messages.clear();
    UpdateRolandStyleDatabase(empty.Path(), "NEW.STH", "S", "C", "G");
    ASSERT_FALSE(Fake().dialogs.messages.empty());
    EXPECT_NE(Fake().dialogs.messages.back().text.find("Style database not found!"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(empty.Path()));
}

TEST_F(RolandDatabase, LoadLooksUpCountryAndGenre) {
    PutTrack(2, 2, {{0, 0x90, 60, 90, 10}}, 480);
    std::vector<std::uint8_t> header = RolandKeptHeader();
    const std::string name = "STY4    ";
    std::copy(name.begin(), name.end(), header.begin() + 2);
    StoreRolandKeptHeader(header);
    const Bytes image = rolandtest::SaveImage();
    WriteBytes(folder_.File("STYLE/STY4.STH"), image);
    WriteBytes(folder_.File("ELSEWHERE.STH"), image);
    SourceModel = kRolandG1000Model;
    TemplateLoad = 0;
    ASSERT_EQ(LoadRolandStyleFile(folder_.File("STYLE/STY4.STH")), kTrue);
    EXPECT_EQ(StyleSlotCountries[0], "Country");
    EXPECT_EQ(StyleSlotGenres[0], "Genre1");
    EXPECT_EQ(SourceModel, kRolandG1000Model);
    // Outside a STYLE folder there is no lookup.
    ASSERT_EQ(LoadRolandStyleFile(folder_.File("ELSEWHERE.STH")), kTrue);
    EXPECT_EQ(StyleSlotCountries[0], "");
    // A name without a record: "undefine".
    const std::string other = "NOREC   ";
    header = RolandKeptHeader();
    std::copy(other.begin(), other.end(), header.begin() + 2);
    StoreRolandKeptHeader(header);
    WriteBytes(folder_.File("STYLE/NOREC.STH"), rolandtest::SaveImage());
    ASSERT_EQ(LoadRolandStyleFile(folder_.File("STYLE/NOREC.STH")), kTrue);
    EXPECT_EQ(StyleSlotGenres[0], "undefine");
}

TEST_F(RolandDatabase, SaveIntoAStyleFolderUpdatesTheDatabaseOnlyWhenWritten) {
    PutTrack(2, 2, {{0, 0x90, 60, 90, 10}}, 480);
    StyleSlotNames[0] = "MYSTYLE";
    StyleSlotCountries[0] = "Spain";
    StyleSlotGenres[0] = "Latin";
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("STYLE/MYSTYLE.STH"), 1});
    std::string extension = ".STH";
    ASSERT_TRUE(SaveRolandStyle(extension));
    EXPECT_EQ(U16BE(Read("stldatab.dat"), 6), 11);
    const Bytes saved = Read("STYLE/MYSTYLE.STH");
    EXPECT_EQ(DetectFileFormat(saved), kRolandG1000Model);
    // A style that does not fit the format: no file, no record.
    std::vector<std::uint8_t> header = RolandKeptHeader();
    PutU16LE(header, 24 + 4 * 1, 0x0201);
    StoreRolandKeptHeader(header);
    std::vector<rolandtest::Ev> notes;
    for (int b = 0; b < 150; ++b) notes.push_back({192 * b, 0x90, 60, 100, 96});
    PutTrack(2, 2, notes, 150 * 120);
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("STYLE/BIG.STH"), 1});
    extension = ".STH";
    EXPECT_FALSE(SaveRolandStyle(extension));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("STYLE/BIG.STH")));
    EXPECT_EQ(U16BE(Read("stldatab.dat"), 6), 11);
    // An .STL name outside a STYLE folder under the G-1000: a G-800 file, no database.
    PutTrack(2, 2, {{0, 0x90, 60, 90, 10}}, 480);
    PutU16LE(header, 24 + 4 * 1, 0x0204);
    StoreRolandKeptHeader(header);
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("OTHER.STL"), 1});
    extension = ".STH";
    ASSERT_TRUE(SaveRolandStyle(extension));
    EXPECT_EQ(extension, ".STL");
    EXPECT_EQ(DetectFileFormat(Read("OTHER.STL")), kRolandG800Model);
    EXPECT_EQ(DestinationModel, kRolandG1000Model);
    EXPECT_EQ(U16BE(Read("stldatab.dat"), 6), 11);
    // A smaller style saved over a larger file: the file is exactly the new image.
    rolandtest::SetUpDestination(kRolandG1000Model);
    Fake().dialogs.fileAnswers.push_back({true, folder_.File("STYLE/MYSTYLE.STH"), 1});
    extension = ".STH";
    ASSERT_TRUE(SaveRolandStyle(extension));
    const Bytes smaller = Read("STYLE/MYSTYLE.STH");
    EXPECT_LT(smaller.size(), saved.size());
    EXPECT_EQ(smaller.size(), 3242u);
}

// The status lines a save shows, one after the other.
class StatusRecorder : public FakeFeedback {
public:
    void StatusChanged(int page, const std::string& caption) override {
        FakeFeedback::StatusChanged(page, caption);
        captions.push_back(caption);
    }
    std::vector<std::string> captions;
};

TEST_F(RolandDatabase, ASaveIntoADiskWithoutDatabaseSaysTheStyleIsSaved) {
    // The file loaded last was another one: the status line of the save names the file saved.
    CurrentFileName = "/elsewhere/8BEAT.T160.STY";
    testing::TempFolder disk;
    std::filesystem::create_directory(disk.File("STYLE"));
    PutTrack(2, 2, {{0, 0x90, 60, 90, 10}}, 480);
    StatusRecorder recorder;
    Platform platform;
    platform.feedback = &recorder;
    InstallPlatform(platform);
    Fake().dialogs.fileAnswers.push_back({true, disk.File("STYLE/MINE.STH"), 1});
    Fake().dialogs.messages.clear();
    std::string extension = ".STH";
    const bool saved = SaveRolandStyle(extension);
    InstallFakePlatform();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::exists(disk.File("STYLE/MINE.STH")));
    const auto named = [&](const std::string& name) {
        return std::any_of(recorder.captions.begin(), recorder.captions.end(),
                           [&](const std::string& c) { return c.find(name) != std::string::npos; });
    };
    EXPECT_TRUE(named("MINE.STH"));
    EXPECT_FALSE(named("8BEAT"));
    // The message keeps its words and says what is missing and that the style is saved.
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    const std::string text = Fake().dialogs.messages.back().text;
    EXPECT_NE(text.find("Style database not found!"), std::string::npos) << text;
    EXPECT_NE(text.find("stldatab.dat"), std::string::npos) << text;
    EXPECT_NE(text.find("saved as MINE.STH"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv
