// The unpacker's jobs on sets it made itself, its command line and its result files, and
// one run of the real program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "unpacker/pa80_set_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::MakePa80Set;
using testing::ReadBytes;
using testing::WriteBytes;

// Runs unpacker jobs on made sets in a temporary folder and compares what they leave there: the
// set file, the style folders and a single result file. A test writes a set, makes the bank's
// folders and calls Run with the set name, bank, style and job. Job 1 unpacks from the set into
// folders and job 2 packs a folder back or removes a style. The jobs share only files, so each run
// sees what the earlier ones left. The last part checks argument reading and names directly and
// starts the built program as a separate process.
class VintrelJobs : public ::testing::Test {
protected:
    testing::TempFolder dir_;
    std::string Path(const std::string& name) const { return dir_.File(name); }
    // The folder carries both bank and style, so bank 2, style 3 and Info.dat give
    // Style23/Info.dat inside the temporary folder.
    std::string StyleFile(int bank, int style, const std::string& name) const {
        return Path(Pa80StyleFolderName(bank, style) + "/" + name);
    }
    // Runs the program in the folder and returns the name of the one result file it left.
    std::string Run(const std::vector<std::string>& args, int* exitCode = nullptr) {
        const int code = RunVintrel(dir_.Path(), args);
        if (exitCode) *exitCode = code;
        std::string found;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            const std::string name = entry.path().filename().string();
            // A result name is Okay.txt or Err, one character and .txt, which makes 3 + 1 + 4 = 8
            // characters. Other files in the folder, such as the sets, are passed over.
            if (name == "Okay.txt" || (name.rfind("Err", 0) == 0 && name.size() == 8)) {
                EXPECT_TRUE(found.empty()) << "two result files: " << found << ", " << name;
                // The result file holds its own name as its content, without a line end.
                EXPECT_EQ(ReadBytes(entry.path().string()), std::vector<std::uint8_t>(name.begin(), name.end()));
                found = name;
            }
        }
        // Removing the file lets the next Run in the same test see only its own result. It waits
        // until the directory walk is over, and with no result file the returned name is empty.
        if (!found.empty()) fs::remove(Path(found));
        return found;
    }
    // The second name has 19 characters, one more than an entry keeps, so it comes back as "Bossa
    // Nova 18 char". Entry data is made from a seed one above the style number: 1 for style 0 and
    // 4 for style 3.
    std::vector<testing::Pa80FixtureEntry> StylesZeroAndThree() {
        return {{kSetEntryStyle, 0, "Swing"},
                {kSetEntryPerformance, 0, "Swing"},
                {kSetEntryStyle, 3, "Bossa Nova 18 chars"},
                {kSetEntryPerformance, 3, "Bossa Nova 18 chars"}};
    }
    // The entries of a set file as (type, number, name).
    std::vector<std::tuple<int, int, std::string>> Entries(const std::string& file) {
        const auto bytes = ReadBytes(file);
        StyleSet* set = ParseStyleSet(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // A set that fails to parse is reported here and yields an empty list, because the loop
        // below tests the pointer before using it.
        EXPECT_NE(set, nullptr) << file;
        std::vector<std::tuple<int, int, std::string>> out;
        char name[20];
        std::int32_t type = 0, code = 0, number = 0;
        for (int i = 0; set && GetEntryInfo(set, i, name, &type, &code, &number); ++i)
            out.emplace_back(type, number, std::string(name));
        FreeStyleSet(set);
        return out;
    }
};

TEST_F(VintrelJobs, UnpackAllWritesEveryStyleAndEmptyRecordsForTheRest) {
    const auto set = MakePa80Set(0, StylesZeroAndThree());
    WriteBytes(Path("PaTemp01.sty"), set);
    testing::MakePa80StyleFolders(dir_.Path(), 0);
    int exitCode = 0;
    // The arguments are set file, bank, style and job; style 99 with job 1 unpacks the whole bank.
    // Exit code 1 goes with a result file having been written, errors included, so the outcome is
    // in the file's name.
    EXPECT_EQ(Run({"PaTemp01.sty", "0", "99", "1"}, &exitCode), "Okay.txt");
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(ReadBytes(Path("PaTemp01.sty")), set);  // never rewritten for 99

    // Every one of the bank's 16 folders gets an Info.dat, but only a style held in the set gets
    // performance and element files.
    for (int s = 0; s < 16; ++s) {
        const auto info = ReadBytes(StyleFile(0, s, "Info.dat"));
        ASSERT_EQ(info.size(), kPa80StyleInfoSize) << s;
        const bool held = s == 0 || s == 3;
        EXPECT_EQ(fs::exists(StyleFile(0, s, "Perf.dat")), held) << s;
        EXPECT_EQ(fs::exists(StyleFile(0, s, "SE9CV1.mid")), held) << s;
        if (!held) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data())), "No Data") << s;
            // Bytes 20 to 23 are the tempo, set to all ones in a record that stands for no style.
            EXPECT_EQ(std::vector<std::uint8_t>(info.begin() + 20, info.begin() + 24),
                      std::vector<std::uint8_t>(4, 0xFF)) << s;
        }
    }
    // Style 3 (seed 4): name cut to 18 and padded, tempo, a 32-bit track value, the images.
    const auto info = ReadBytes(StyleFile(0, 3, "Info.dat"));
    EXPECT_EQ(std::string(info.begin(), info.begin() + 18), "Bossa Nova 18 char");
    EXPECT_EQ(info[18], 0);
    EXPECT_EQ(info[20], 84);
    // Element 2, track 5 of the 32-bit values: 40 + 352 + 32 + 20 = 444. The expected 4002005
    // holds the seed in the millions, the element in the thousands and the track in the units, so
    // a value from a wrong place shows where it came from.
    const std::size_t at = 40 + 176 * 2 + 32 + 4 * 5;
    EXPECT_EQ(info[at] | (info[at + 1] << 8) | (info[at + 2] << 16) | (info[at + 3] << 24), 4 * 1000000 + 2005);
    EXPECT_EQ(ReadBytes(StyleFile(0, 3, "Perf.dat")), testing::Pa80Performance(4));
    for (int e = 0; e < kPa80Elements; ++e)
        for (int v = 0; v < 6; ++v) {
            const std::string name = "SE" + std::to_string(e) + "CV" + std::to_string(v) + ".mid";
            if (v < Pa80VariationCount(e))
                EXPECT_EQ(ReadBytes(StyleFile(0, 3, name)), testing::Pa80ElementImage(4, e, v)) << name;
            else
                EXPECT_FALSE(fs::exists(StyleFile(0, 3, name))) << name;
        }
}

TEST_F(VintrelJobs, UnpackPackUnpackKeepsEveryElementVariationAndField) {
    const auto set = MakePa80Set(2, StylesZeroAndThree());
    WriteBytes(Path("PaTemp03.sty"), set);
    testing::MakePa80StyleFolders(dir_.Path(), 2);
    ASSERT_EQ(Run({"PaTemp03.sty", "2", "99", "1"}), "Okay.txt");
    // Kept in memory because these files are deleted further down, before the second unpacking.
    const auto firstInfo = ReadBytes(StyleFile(2, 3, "Info.dat"));
    const auto firstImage = ReadBytes(StyleFile(2, 3, "SE7CV1.mid"));

    // Packed back unchanged, the set is the same file byte for byte.
    ASSERT_EQ(Run({"PaTemp03.sty", "2", "3", "2"}), "Okay.txt");
    // Both styles are packed over entries that already exist, so nothing is appended and the order
    // of entries stays as it was.
    ASSERT_EQ(Run({"PaTemp03.sty", "2", "0", "2"}), "Okay.txt");
    EXPECT_EQ(ReadBytes(Path("PaTemp03.sty")), set);

    // Removed and packed again from its folder, the style comes back whole.
    ASSERT_EQ(Run({"PaTemp03.sty", "2", "51", "2"}), "Okay.txt");
    // With job 2, a style argument of 51 means remove style 3, as 48 + 3. Its style and
    // performance entries both go, leaving two of the four, while the folder stays and supplies
    // the next pack.
    EXPECT_EQ(Entries(Path("PaTemp03.sty")).size(), 2u);
    ASSERT_EQ(Run({"PaTemp03.sty", "2", "3", "2"}), "Okay.txt");
    // The unpacked files must go first; otherwise the comparisons below could pass on files left
    // from the first unpacking.
    for (int e = 0; e < kPa80Elements; ++e)
        for (int v = 0; v < Pa80VariationCount(e); ++v)
            fs::remove(StyleFile(2, 3, "SE" + std::to_string(e) + "CV" + std::to_string(v) + ".mid"));
    fs::remove(StyleFile(2, 3, "Info.dat"));
    fs::remove(StyleFile(2, 3, "Perf.dat"));
    // Now the files can only come from the set, so they prove that the pack stored everything. The
    // set itself is not compared, since entries that were removed and packed again are appended at
    // the end.
    ASSERT_EQ(Run({"PaTemp03.sty", "2", "3", "1"}), "Okay.txt");
    EXPECT_EQ(ReadBytes(StyleFile(2, 3, "Info.dat")), firstInfo);
    EXPECT_EQ(ReadBytes(StyleFile(2, 3, "SE7CV1.mid")), firstImage);
    EXPECT_EQ(ReadBytes(StyleFile(2, 3, "Perf.dat")), testing::Pa80Performance(4));
    for (int e = 0; e < kPa80Elements; ++e)
        for (int v = 0; v < Pa80VariationCount(e); ++v)
            EXPECT_EQ(ReadBytes(StyleFile(2, 3, "SE" + std::to_string(e) + "CV" + std::to_string(v) + ".mid")),
                      testing::Pa80ElementImage(4, e, v));
}

TEST_F(VintrelJobs, PackedFieldsAndImagesReachTheSet) {
    WriteBytes(Path("PaTemp01.sty"), MakePa80Set(0, StylesZeroAndThree()));
    testing::MakePa80StyleFolders(dir_.Path(), 0);
    ASSERT_EQ(Run({"PaTemp01.sty", "0", "0", "1"}), "Okay.txt");
    // Edit the folder as the desktop program does: name, a field, an image.
    auto info = ReadBytes(StyleFile(0, 0, "Info.dat"));
    const std::string name = "Edited";
    // Clears the whole 18-byte name before the new one is copied in, so no characters of a longer
    // old name could remain behind it.
    std::fill(info.begin(), info.begin() + 18, 0);
    std::copy(name.begin(), name.end(), info.begin());
    // Offset 40 + 1584 + 72 + 7 = 1703 is the last track's byte in a field of the last element, so
    // a record cut short in packing would lose it.
    info[40 + 176 * 9 + 72 + 7] = 0x42;
    WriteBytes(StyleFile(0, 0, "Info.dat"), info);
    // Seed 99 is used by no entry of the set, which makes this image distinct from the one it
    // replaces.
    const auto image = testing::Pa80ElementImage(99, 9, 1);
    WriteBytes(StyleFile(0, 0, "SE9CV1.mid"), image);
    ASSERT_EQ(Run({"PaTemp01.sty", "0", "0", "2"}), "Okay.txt");
    EXPECT_EQ(std::get<2>(Entries(Path("PaTemp01.sty"))[0]), "Edited");
    // The name in Info.dat goes to the performance entry of the same number as well as to the
    // style entry.
    EXPECT_EQ(std::get<2>(Entries(Path("PaTemp01.sty"))[1]), "Edited");
    // The folder is emptied of the edited files, so the next unpacking has to bring the edits back
    // from the set.
    fs::remove_all(Path(Pa80StyleFolderName(0, 0)));
    testing::MakePa80StyleFolders(dir_.Path(), 0);
    ASSERT_EQ(Run({"PaTemp01.sty", "0", "0", "1"}), "Okay.txt");
    EXPECT_EQ(ReadBytes(StyleFile(0, 0, "Info.dat")), info);
    EXPECT_EQ(ReadBytes(StyleFile(0, 0, "SE9CV1.mid")), image);
}

TEST_F(VintrelJobs, OneStyleMissingFromTheSetIsAddedAsNewStyle) {
    // The second round has no performance in the set. There is then nothing to copy for the new
    // style, so just a style entry is added and no Perf.dat is written.
    for (const bool withPerformance : {true, false}) {
        auto entries = StylesZeroAndThree();
        if (!withPerformance) entries = {{kSetEntryStyle, 0, "Swing"}};
        WriteBytes(Path("PaTemp02.sty"), MakePa80Set(1, entries));
        // Style15 is bank 1, style 5. Clearing it keeps the first round's Perf.dat from being
        // found in the second, where its absence is checked.
        fs::remove_all(Path("Style15"));
        testing::MakePa80StyleFolders(dir_.Path(), 1);
        // Unpacking can change the set: asking for a single style that is not there adds it first.
        // Unpacking all with 99 leaves the set alone and marks the gaps with empty records
        // instead.
        ASSERT_EQ(Run({"PaTemp02.sty", "1", "5", "1"}), "Okay.txt");
        const auto listed = Entries(Path("PaTemp02.sty"));
        ASSERT_EQ(listed.size(), entries.size() + (withPerformance ? 2 : 1));
        // The new entries follow the existing ones, style before performance. Packing a missing
        // style appends them the other way round.
        EXPECT_EQ(listed[entries.size()], std::make_tuple(kSetEntryStyle, 5, std::string("New Style")));
        if (withPerformance) {
            EXPECT_EQ(listed.back(), std::make_tuple(kSetEntryPerformance, 5, std::string("New Style")));
            EXPECT_EQ(ReadBytes(StyleFile(1, 5, "Perf.dat")), testing::Pa80Performance(1));  // the first one's copy
        } else {
            EXPECT_FALSE(fs::exists(StyleFile(1, 5, "Perf.dat")));
        }
        const auto info = ReadBytes(StyleFile(1, 5, "Info.dat"));
        ASSERT_EQ(info.size(), kPa80StyleInfoSize);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data())), "New Style");
        EXPECT_EQ(ReadBytes(StyleFile(1, 5, "SE0CV0.mid")), EmptyElementMidi());
        EXPECT_FALSE(fs::exists(StyleFile(1, 4, "Info.dat")));  // only the style asked for
        EXPECT_FALSE(fs::exists(StyleFile(1, 0, "Info.dat")));
    }
}

TEST_F(VintrelJobs, RemoveTakesOutTheStyleAndItsPerformance) {
    auto entries = StylesZeroAndThree();
    entries.push_back({kSetEntryStyle, 7, "Waltz"});
    WriteBytes(Path("PaTemp02.sty"), MakePa80Set(1, entries));
    // Five entries lose two, both numbered 3. The rest keep their order, so the waltz moves from
    // index 4 to 2.
    ASSERT_EQ(Run({"PaTemp02.sty", "1", "51", "2"}), "Okay.txt");
    const auto listed = Entries(Path("PaTemp02.sty"));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(std::get<1>(listed[0]), 0);
    EXPECT_EQ(std::get<1>(listed[1]), 0);
    EXPECT_EQ(listed[2], std::make_tuple(kSetEntryStyle, 7, std::string("Waltz")));
    // A style the set does not hold: the set is written as it was.
    const auto before = ReadBytes(Path("PaTemp02.sty"));
    // By the same rule 60 means style 12. Removing a style that is absent counts as success.
    ASSERT_EQ(Run({"PaTemp02.sty", "1", "60", "2"}), "Okay.txt");
    EXPECT_EQ(ReadBytes(Path("PaTemp02.sty")), before);
}

TEST_F(VintrelJobs, PackAppendsMissingEntriesPerformanceFirstAndFillsTheLaterTwin) {
    WriteBytes(Path("PaTemp01.sty"), MakePa80Set(0, StylesZeroAndThree()));
    testing::MakePa80StyleFolders(dir_.Path(), 0);
    // Only style 3 is unpacked, so the Style07 folder stays empty and can be replaced by the
    // rename that follows.
    ASSERT_EQ(Run({"PaTemp01.sty", "0", "3", "1"}), "Okay.txt");
    // Style 3's folder packed as style 7 into a set without style 7.
    fs::rename(Path("Style03"), Path("Style07"));
    // The style number comes from the command line and its folder name, not from the files, so
    // style 3's data is stored as number 7 in both entries.
    ASSERT_EQ(Run({"PaTemp01.sty", "0", "7", "2"}), "Okay.txt");
    auto listed = Entries(Path("PaTemp01.sty"));
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[4], std::make_tuple(kSetEntryPerformance, 7, std::string("Bossa Nova 18 char")));
    EXPECT_EQ(listed[5], std::make_tuple(kSetEntryStyle, 7, std::string("Bossa Nova 18 char")));

    // Two style entries numbered 7: the later one takes the pack.
    WriteBytes(Path("PaTemp01.sty"), MakePa80Set(0, {{kSetEntryStyle, 7, "First"}, {kSetEntryStyle, 7, "Second"},
                                                     {kSetEntryPerformance, 7, "Second"}}));
    ASSERT_EQ(Run({"PaTemp01.sty", "0", "7", "2"}), "Okay.txt");
    listed = Entries(Path("PaTemp01.sty"));
    // Both kinds numbered 7 were found, so nothing was appended; only the later style entry was
    // replaced.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(std::get<2>(listed[0]), "First");
    EXPECT_EQ(std::get<2>(listed[1]), "Bossa Nova 18 char");
}

TEST_F(VintrelJobs, PackWithFolderFilesMissingOrWrongLeavesTheSetUntouched) {
    const auto set = MakePa80Set(0, StylesZeroAndThree());
    struct Case {
        std::string what;
        // Runs after the style has been unpacked intact, so each failure comes from this one
        // change to the folder.
        std::function<void()> damage;
        std::string result;
    };
    // An Info.dat of 1799 or 1801 bytes is refused alike, as only exactly 1800 will do. Names in
    // other letter case are still found, folder included. In the last case a directory stands
    // where the temporary file for the new set would go, so the set cannot be replaced.
    const std::vector<Case> cases = {
        {"an element file missing", [&] { fs::remove(StyleFile(0, 3, "SE9CV1.mid")); }, "Err8.txt"},
        {"perf.dat missing", [&] { fs::remove(StyleFile(0, 3, "Perf.dat")); }, "Err4.txt"},
        {"info.dat missing", [&] { fs::remove(StyleFile(0, 3, "Info.dat")); }, "Err6.txt"},
        {"info.dat short", [&] { fs::resize_file(StyleFile(0, 3, "Info.dat"), 1799); }, "Err7.txt"},
        {"info.dat long", [&] { fs::resize_file(StyleFile(0, 3, "Info.dat"), 1801); }, "Err7.txt"},
        {"names in other letter case", [&] {
             // The files are renamed before their folder, because StyleFile builds its paths with
             // the folder's usual spelling.
             fs::rename(StyleFile(0, 3, "Info.dat"), StyleFile(0, 3, "INFO.DAT"));
             fs::rename(StyleFile(0, 3, "SE0CV0.mid"), StyleFile(0, 3, "se0cv0.MID"));
             fs::rename(Path("Style03"), Path("STYLE03"));
         }, "Okay.txt"},
        {"the set cannot be replaced", [&] { fs::create_directory(Path("PaTemp01.sty.tmp~")); }, "ErrD.txt"},
    };
    for (const auto& c : cases) {
        // Both spellings of the folder and the blocking directory are cleared, as any of them
        // could be left from an earlier case and decide the next result.
        fs::remove_all(Path("Style03"));
        fs::remove_all(Path("STYLE03"));
        fs::remove_all(Path("PaTemp01.sty.tmp~"));
        WriteBytes(Path("PaTemp01.sty"), set);
        testing::MakePa80StyleFolders(dir_.Path(), 0);
        ASSERT_EQ(Run({"PaTemp01.sty", "0", "3", "1"}), "Okay.txt") << c.what;
        c.damage();
        EXPECT_EQ(Run({"PaTemp01.sty", "0", "3", "2"}), c.result) << c.what;
        // This holds for the Okay.txt case too: the folder was not edited in content, so packing
        // it gives the same bytes.
        EXPECT_EQ(ReadBytes(Path("PaTemp01.sty")), set) << c.what;
    }
}

TEST_F(VintrelJobs, BadSetsAndCommandLinesGiveTheirResultFiles) {
    WriteBytes(Path("PaTemp01.sty"), MakePa80Set(0, StylesZeroAndThree()));
    // At 900 bytes the file reaches past the 804-byte header and table, so it is not refused
    // merely for being too short to hold them.
    WriteBytes(Path("garbage.sty"), std::vector<std::uint8_t>(900, 0x41));
    auto truncated = MakePa80Set(0, StylesZeroAndThree());
    truncated.resize(truncated.size() / 2);
    WriteBytes(Path("truncated.sty"), truncated);
    fs::create_directory(Path("folder.sty"));
    testing::MakePa80StyleFolders(dir_.Path(), 0);
    struct Case {
        std::vector<std::string> args;
        std::string result;
    };
    // Err1 is a set that cannot be read, a directory included, and Err3 one that does not parse.
    // ErrF covers the command line: a missing argument, a job other than 1 or 2, bank 3, style 16,
    // 99 with job 2 and a name of 256 characters. Numbers are cut to a byte before they are
    // checked, which is why bank 256 passes as 0.
    const std::vector<Case> cases = {
        {{"missing.sty", "0", "99", "1"}, "Err1.txt"},
        {{"folder.sty", "0", "99", "1"}, "Err1.txt"},
        {{"garbage.sty", "0", "99", "1"}, "Err3.txt"},
        {{"truncated.sty", "0", "3", "2"}, "Err3.txt"},
        {{"missing.sty", "0", "3", "2"}, "Err1.txt"},
        {{"PaTemp01.sty", "0", "99"}, "ErrF.txt"},
        {{"PaTemp01.sty", "0", "99", "3"}, "ErrF.txt"},
        {{"PaTemp01.sty", "3", "99", "1"}, "ErrF.txt"},
        {{"PaTemp01.sty", "0", "16", "1"}, "ErrF.txt"},
        {{"PaTemp01.sty", "0", "99", "2"}, "ErrF.txt"},
        {{std::string(256, 'x'), "0", "99", "1"}, "ErrF.txt"},
        {{"PaTemp01.sty", "0", "abc", "1.5"}, "Okay.txt"},  // style 0, job 1
        {{"PaTemp01.sty", "256", "99", "1"}, "Okay.txt"},   // bank 0
        {{"PaTemp01.sty", "1", "99", "1"}, "Err4.txt"},     // bank 1 has no folders here
    };
    for (const auto& c : cases) {
        int exitCode = 0;
        std::string joined;
        // Cutting each argument to 20 characters keeps the 256-character name from filling the
        // failure message.
        for (const auto& a : c.args) joined += a.substr(0, 20) + " ";
        EXPECT_EQ(Run(c.args, &exitCode), c.result) << joined;
        EXPECT_EQ(exitCode, 1) << joined;
    }
    // A style added to a set that cannot be rewritten.
    fs::create_directory(Path("PaTemp01.sty.tmp~"));
    // Style 9 is not in the set, so unpacking it must add it and write the set, which the
    // directory in the temporary file's place prevents. The same obstacle gives ErrD when packing.
    EXPECT_EQ(Run({"PaTemp01.sty", "0", "9", "1"}), "ErrA.txt");
    // The result file cannot be created: exit code 8 and no file.
    fs::create_directory(Path("Err1.txt"));
    int exitCode = 0;
    // RunVintrel is called directly because Run would take the directory named Err1.txt for a
    // result file and try to read it.
    EXPECT_EQ(RunVintrel(dir_.Path(), {"missing.sty", "0", "99", "1"}), 8);
    EXPECT_EQ(RunVintrel(dir_.Path() + "/no such folder", {"missing.sty", "0", "99", "1"}), 8);
    (void)exitCode;
}

TEST(VintrelCommandLine, NumbersAreReadLikeAtolAndKeptToAByte) {
    // Reading stops at the first character that is no digit, after leading spaces and a sign, and
    // text without a number gives 0. Only the low byte is kept: 300 - 256 = 44, and -1 becomes
    // 255.
    const std::vector<std::pair<std::string, int>> cases = {
        {"2", 2}, {"99x", 99}, {"abc", 0}, {"-1", 255}, {"300", 44}, {"  7", 7}, {"+3", 3}, {"1.5", 1}, {"", 0},
        {"-0", 0}, {"51", 51}};
    for (const auto& [text, value] : cases) EXPECT_EQ(VintrelArgumentByte(text), value) << text;
}

TEST(VintrelCommandLine, ResultFileNamesAndStyleFolders) {
    // The result number is written as one hexadecimal digit, so 10 becomes A and 15 becomes F, and
    // the name always has eight characters.
    const std::vector<std::pair<int, std::string>> names = {
        {0, "Okay.txt"}, {1, "Err1.txt"}, {9, "Err9.txt"}, {10, "ErrA.txt"}, {14, "ErrE.txt"}, {15, "ErrF.txt"}};
    for (const auto& [result, name] : names) EXPECT_EQ(VintrelResultFileName(result), name);
    // The bank digit is followed by the style as one hexadecimal digit: bank 2, style 15 gives 2F.
    EXPECT_EQ(Pa80StyleFolderName(2, 15), "Style2F");
    EXPECT_EQ(Pa80StyleFolderName(1, 9), "Style19");
    EXPECT_EQ(Pa80StyleFolderName(0, 10), "Style0A");
}

// Runs the built program in folder and returns its exit status.
int RunProgram(const std::string& folder, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The folder is changed in the child only, so the test process keeps its own. The child
        // leaves through _exit, which skips the exit handlers and output buffers it inherited from
        // the test process.
        if (chdir(folder.c_str()) != 0) _exit(120);
        std::vector<char*> argv;
        std::string program = QV_VINTREL_PATH;
        argv.push_back(program.data());
        // execv wants pointers to writable characters and a null pointer at the end. The copies
        // supply the first, and they must not be resized once their pointers are in argv.
        std::vector<std::string> copies = args;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv failed. The codes 120 and 121 differ from the 1, 2 and 8 expected
        // of the unpacker, so a failed start is not mistaken for its answer.
        _exit(121);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and is reported as -1, which matches no
    // expected code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VintrelProgram, RunsOneJobInItsCurrentFolder) {
    testing::TempFolder dir;
    WriteBytes(dir.File("PaTemp01.sty"), MakePa80Set(0, {{kSetEntryStyle, 4, "Polka"}}));
    testing::MakePa80StyleFolders(dir.Path(), 0);
    // Style 99 here unpacks a bank holding one style, number 4, whose Info.dat is then looked for
    // in Style04.
    EXPECT_EQ(RunProgram(dir.Path(), {"PaTemp01.sty", "0", "99", "1"}), 1);
    EXPECT_EQ(ReadBytes(dir.File("Okay.txt")), std::vector<std::uint8_t>({'O', 'k', 'a', 'y', '.', 't', 'x', 't'}));
    EXPECT_EQ(ReadBytes(dir.File("Style04/Info.dat")).size(), kPa80StyleInfoSize);
    // Started without arguments it leaves nothing behind.
    fs::remove(dir.File("Okay.txt"));
    // Exit code 2 stands for a start without arguments, the one case here in which the program
    // runs but writes no result file.
    EXPECT_EQ(RunProgram(dir.Path(), {}), 2);
    EXPECT_FALSE(fs::exists(dir.File("Okay.txt")));
    EXPECT_EQ(RunProgram(dir.Path(), {"missing.sty", "0", "99", "1"}), 1);
    EXPECT_TRUE(fs::exists(dir.File("Err1.txt")));
}

}  // namespace
}  // namespace qv
