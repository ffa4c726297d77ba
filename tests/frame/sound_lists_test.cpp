/*
 * Tests the readers of the system folder's sound lists in three steps: small texts passed to the
 * Parse functions, files loaded from disk or missing, and the real lists in the data folder. The
 * results land in global tables, which the fixture resets before and after each test. It also
 * sends the error log to a fresh folder, so a test can read back exactly what was logged. Because
 * some readers overwrite tables in place, several tests fill a table first and then check what is
 * kept. The real lists are looked up through FindSound, which repeats the sound search's way of
 * reading a line.
 */
#include "frame/sound_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "frame/frame_state.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// The path starts from the test source folder fixed at build time, so the tests do not depend on
// the current folder.
std::string SystemFile(const std::string& name) { return std::string(QV_TEST_SOURCE_DIR) + "/../data/system/" + name; }

// A file that cannot be opened gives an empty vector and no error, so callers have to check the
// size.
std::vector<std::uint8_t> ReadSystemFile(const std::string& name) {
    std::ifstream in(SystemFile(name), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A GS list line: bank, letter and the program's position in its half.
std::string GsLine(int bank, char letter, int program, const std::string& name) {
    // Example: program 127 is 63 in its half, and 63 / 8 and 63 % 8 are both 7, which become the
    // digits 88; with bank 8 and letter B the line starts "08B88". The letter is not derived: the
    // caller passes A for programs below 64 and B from there on.
    const int inHalf = program % 64;
    std::string line = (bank < 10 ? "0" : "") + std::to_string(bank) + letter;
    line += static_cast<char>('1' + inHalf / 8);
    line += static_cast<char>('1' + inHalf % 8);
    return line + "-- " + name;
}

// The lookup of a GS sound number in the list as the sound search does it: lines from index
// 241 on read "B" as the first half; from the first drum-kit line on, the bank is 128.
int FindSound(int sound) {
    // A sound number is bank * 128 + program, so 16384 = 128 * 128 is where bank 128, the drum
    // kits, begins. Their search starts at the first drum line, since the melodic lines before it
    // cannot match.
    const int start = sound >= 16384 ? GsGroupStarts[16] : 0;
    for (int i = start; i < GsGroupStarts[17] && i < static_cast<int>(GsSoundNames.size()); ++i) {
        const std::string& line = GsSoundNames[static_cast<std::size_t>(i)];
        // Characters 2 to 4 are read below, so a shorter line is passed over.
        if (line.size() < 5) continue;
        const int d = i > 240 ? 1 : 0;
        // Letter and digits give the program: past index 240, "C88" is (67 - 65 - 1) * 64 + 7 * 8
        // + 7 = 127. A "D" line there comes out at 128 or more and so never matches a program.
        const int program = (line[2] - 65 - d) * 64 + (line[3] - '1') * 8 + (line[4] - '1');
        // std::stoi throws when the line does not start with a number, so this lookup is meant for
        // well-formed lists.
        const int bank = i < GsGroupStarts[16] ? std::stoi(line.substr(0, 2)) : 128;
        // Sound 511 splits into bank 511 / 128 = 3 and program 511 & 127 = 127. The first matching
        // line wins.
        if (bank == sound / 128 && program == (sound & 127)) return i;
    }
    return -1;
}

// Points the error log at a fresh folder for one test.
class SoundListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFileIoState();
        ResetSoundListState();
        ResetFakePlatform();
        ResetStatusLineState();
        // mkdtemp writes the final name into its argument, so this has to be a writable array and
        // not a literal.
        char pattern[] = "/tmp/qv-soundlists-XXXXXX";
        // A failed ASSERT in SetUp keeps the test body from running, so no test works without its
        // own folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Kept as an optional, because a variable that was not set has to be unset again later and
        // not set to an empty text.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldXdg_ = old;
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    // The environment belongs to the whole process; left as it is, later tests would send their
    // log to a folder that no longer exists.
    void TearDown() override {
        if (oldXdg_) setenv("XDG_DATA_HOME", oldXdg_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal cannot break the
        // teardown.
        fs::remove_all(root_, ec);
        ResetSoundListState();
    }
    // A log that was never written reads as an empty text, which the tests take as nothing logged.
    std::string LogText() const {
        std::ifstream in(ErrorLogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The stream closes at the end of its statement, so the bytes are on disk when the path is
    // returned.
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        const std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string root_;
    std::optional<std::string> oldXdg_;
};

TEST_F(SoundListsTest, GsGroupsOpenInOrderAndTheFirstDrumLineEndsThem) {
    std::string file;
    for (int group = 0; group < 16; ++group) {
        const char letter = group < 8 ? 'A' : 'B';
        // The first program of a group opens it, and the line after it, program group * 8 + 7,
        // stays in the same group. With two lines each, group 9 starts at index 18.
        file += GsLine(0, letter, group * 8, "first") + "\r\n";
        file += GsLine(8, letter, group * 8 + 7, "last") + "\r\n";
    }
    file += "00D11-- Drum Sets\r\n";
    // "00B11" would open group 8 among the melodic lines; behind the drum line it must not move a
    // start.
    file += GsLine(0, 'B', 0, "Standard") + "\r\n";
    file += GsLine(0, 'C', 127, "CM-64") + "\r\n";   // a later letter never opens a group
    ParseGsSoundNames(Bytes(file));
    for (int group = 0; group < 16; ++group) EXPECT_EQ(GsGroupStarts[group], 2 * group) << group;
    EXPECT_EQ(GsGroupStarts[16], 32);
    // 32 melodic lines, the drum heading and two more lines make 35, the end of the list. The
    // table itself has 263 entries however few lines are read.
    EXPECT_EQ(GsGroupStarts[17], 35);
    EXPECT_EQ(GsSoundNames.size(), 263u);
    EXPECT_EQ(GsSoundNames[0], "00A11-- first");
    EXPECT_EQ(GsSoundNames[31], "08B88-- last");   // B, 8, 8: program 127
    EXPECT_EQ(GsSoundNames[34], "00C88-- CM-64");
}

TEST_F(SoundListsTest, GsShortLinesAreSkippedAndAnUnendedLastLineIsNotRead) {
    // The empty line and "X" are too short to count. "00A22" looks complete but has no line end,
    // so it is left out.
    const std::string file = "00A11-- One\r\n\r\nX\r\n00A12-- Two\r\n00A21-- Three\r\n00A22-- Four";
    ParseGsSoundNames(Bytes(file));
    EXPECT_EQ(GsSoundNames[0], "00A11-- One");
    EXPECT_EQ(GsSoundNames[1], "00A12-- Two");   // the skipped lines do not count
    EXPECT_EQ(GsSoundNames[2], "00A21-- Three");
    EXPECT_EQ(GsSoundNames[3], "");
    EXPECT_EQ(GsGroupStarts[0], 0);
    // "00A21" is program 8, the start of group 1, and sits at index 2 because the skipped lines
    // take no entry.
    EXPECT_EQ(GsGroupStarts[1], 2);
    EXPECT_EQ(GsGroupStarts[2], 3);   // the count, after two groups
}

TEST_F(SoundListsTest, GsListsBeyondTheTableStayInside) {
    // The row with an empty line stands for generated lines that jump back and forth between the
    // first two groups; the others repeat one malformed line.
    const struct { const char* what; std::string line; } cases[] = {
        {"groups out of order", ""},
        {"letters below A and no digits", "  !\r\n"},
        {"letters far beyond D", "99z99 odd\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file;
        // 400 lines are more than the 263 entries, so the reader has to stop storing at the end of
        // the table.
        for (int i = 0; i < 400; ++i)
            file += c.line.empty() ? GsLine(0, 'A', (i % 2) * 8, "flip") + "\r\n" : c.line;
        ParseGsSoundNames(Bytes(file));
        ASSERT_EQ(GsSoundNames.size(), 263u);
        // A filled last entry shows that the table is used up to its end and not cut short.
        EXPECT_FALSE(GsSoundNames[262].empty());
    }
}

TEST_F(SoundListsTest, GsDrumNamesKeepEmptyLinesAndGrow) {
    ParseGsDrumNames(Bytes("000 035 Kick\r\n\r\n000 038 Snare\r\n000 040 unended"));
    // Few lines still give 121 entries; the second half of this test shows that a longer list
    // makes the table grow. Unlike the GS sound list, an empty line here keeps its own entry.
    ASSERT_EQ(GsDrumNames.size(), 121u);
    EXPECT_EQ(GsDrumNames[0], "000 035 Kick");
    EXPECT_EQ(GsDrumNames[1], "");
    EXPECT_EQ(GsDrumNames[2], "000 038 Snare");
    EXPECT_EQ(GsDrumNames[3], "");

    std::string many;
    for (int i = 0; i < 200; ++i) many += "000 " + std::to_string(i) + " Drum\r\n";
    ParseGsDrumNames(Bytes(many));
    ASSERT_GT(GsDrumNames.size(), 200u);
    EXPECT_EQ(GsDrumNames[199], "000 199 Drum");
    // An empty entry follows the last name even after growing, so a reader can stop at the first
    // empty name once the list itself has no gaps.
    EXPECT_EQ(GsDrumNames[200], "");
}

TEST_F(SoundListsTest, OasRecordsAreElevenBytesAndABlank) {
    ParseOasSoundNames(Bytes("001 002 003 Name one\r\n12\r\n004 005 006\r\n7"));
    // Four lines of 11 bytes and a blank make 48 characters, whatever the length of the lines.
    // Record n can therefore be found at n * 12.
    ASSERT_EQ(OasSoundNames.size(), 48u);
    EXPECT_EQ(OasSoundNames.substr(0, 12), "001 002 003 ");
    // A short line lends its line end and the start of the next line.
    EXPECT_EQ(OasSoundNames.substr(12, 12), std::string("12\r\n004 005") + " ");
    EXPECT_EQ(OasSoundNames.substr(24, 12), "004 005 006 ");
    // The last line takes the zero bytes behind the file.
    EXPECT_EQ(OasSoundNames.substr(36, 12), std::string("7") + std::string(10, '\0') + " ");
    const std::string first = OasSoundNames;
    ParseOasSoundNames(Bytes("001 002 003 Name one\r\n12\r\n004 005 006\r\n7"));
    EXPECT_EQ(OasSoundNames, first);   // rebuilt, not appended
}

TEST_F(SoundListsTest, Sd1CellsByFieldAndLine) {
    // Set in advance to show that a shorter file does not clear the rest of the table.
    Sd1LiveSounds[5][5] = "kept";
    ParseSd1LiveSounds(Bytes("C1 036;16;kick\r\nD1 038;;snare+claps\r\n"));
    EXPECT_EQ(Sd1LiveSound(0, 0), "C1 036");
    // The field comes first and the line second, so (1, 0) is the second field of the first line.
    EXPECT_EQ(Sd1LiveSound(1, 0), "16");
    EXPECT_EQ(Sd1LiveSound(2, 0), "kick");
    EXPECT_EQ(Sd1LiveSound(1, 1), "");
    EXPECT_EQ(Sd1LiveSound(2, 1), "snare+claps");
    EXPECT_EQ(Sd1LiveSound(5, 5), "kept");   // cells the file does not reach keep their content
    EXPECT_EQ(Sd1LiveSound(52, 0), "");
    EXPECT_EQ(Sd1LiveSound(0, 83), "");
    EXPECT_EQ(Sd1LiveSound(-1, 0), "");

    // A CR without its LF swallows the next byte; fields and lines past the table are dropped.
    std::string wide(60, ';');
    std::string tall;
    for (int i = 0; i < 100; ++i) tall += "L" + std::to_string(i) + "\r\n";
    // The line of 60 semicolons has 61 fields, more than the 52 of the table, but still counts as
    // one line.
    ParseSd1LiveSounds(Bytes("a\rXb;c\r\n" + wide + "\r\n" + tall));
    EXPECT_EQ(Sd1LiveSound(0, 0), "a");
    EXPECT_EQ(Sd1LiveSound(0, 1), "b");
    EXPECT_EQ(Sd1LiveSound(1, 1), "c");
    EXPECT_EQ(Sd1LiveSound(0, 82), "L79");   // lines 0 to 2 before it
}

TEST_F(SoundListsTest, Ws2SectionsFillTheirTables) {
    const std::string file = "***WkToGsPrgs***\r\n1;1;0;0\r\n255;0;0;0\r\n\r\n"
                             "***Wx2ToGsPrgs***\r\n5;6;7x;8\r\n"
                             "***ReplaceKawaiGm2Gs***\r\n0;1;8\r\n255;0;0\r\n"
                             "***GsToKn3000Prgs***\r\n1;0;12;16;\r\n";
    ParseWs2SoundTables(Bytes(file));
    // The values are stored one after the other without regard to lines, so the second row starts
    // at index 4. Only the beginning is compared, which leaves the tables free to be longer.
    EXPECT_EQ(std::vector<std::uint8_t>(WkToGsPrgs.begin(), WkToGsPrgs.begin() + 8),
              (std::vector<std::uint8_t>{1, 1, 0, 0, 255, 0, 0, 0}));
    // "7x" is not a number: the section ends after the numbers before it.
    EXPECT_EQ(std::vector<std::uint8_t>(Wx2ToGsPrgs.begin(), Wx2ToGsPrgs.begin() + 3),
              (std::vector<std::uint8_t>{5, 6, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(ReplaceKawaiGm2Gs.begin(), ReplaceKawaiGm2Gs.begin() + 6),
              (std::vector<std::uint8_t>{0, 1, 8, 255, 0, 0}));
    // The last semicolon has no number behind it, and the value after 16 is 0.
    EXPECT_EQ(std::vector<std::uint8_t>(GsToKn3000Prgs.begin(), GsToKn3000Prgs.begin() + 5),
              (std::vector<std::uint8_t>{1, 0, 12, 16, 0}));
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(Ws2SoundNames, std::string(1280, ' '));   // a short file gives no names
}

TEST_F(SoundListsTest, Ws2MissingSectionIsLoggedAndTheNextOneStillRead) {
    // Filled with nines, so that entries the short section does not reach can be told from those
    // it writes.
    GsToKn3000Prgs.assign(21, 9);
    ParseWs2SoundTables(Bytes("***WkToGsPrgs***\r\n1\r\n***GsToKn3000Prgs***\r\n3;4\r\n"));
    const std::string log = LogText();
    // A section that was found must not appear in the log; the two missing ones each leave their
    // own line.
    EXPECT_EQ(log.find("LoadWkToGsPrgs"), std::string::npos);
    EXPECT_NE(log.find("LoadWx2ToGsPrgs, Section not found!"), std::string::npos);
    EXPECT_NE(log.find("LoadKawaiGm2ToGs, Section not found!"), std::string::npos);
    EXPECT_EQ(log.find("LoadGsToKn3000Prgs"), std::string::npos);
    ASSERT_EQ(GsToKn3000Prgs.size(), 21u);
    EXPECT_EQ(GsToKn3000Prgs[0], 3);
    EXPECT_EQ(GsToKn3000Prgs[1], 4);
    EXPECT_EQ(GsToKn3000Prgs[2], 9);   // overwritten from the start; the rest keeps its value
    EXPECT_TRUE(ReplaceKawaiGm2Gs.empty());
}

TEST_F(SoundListsTest, Ws2ValueOutOfRangeStopsOnlyItsSection) {
    ParseWs2SoundTables(Bytes("***WkToGsPrgs***\r\n7;2.5;3.5;300;9\r\n***GsToKn3000Prgs***\r\n4\r\n"));
    // Values round half to even; 300 ends the section with a message, the next is still read.
    ASSERT_GE(WkToGsPrgs.size(), 5u);
    // 2.5 becomes 2 and 3.5 becomes 4. 300 does not fit a byte, so neither it nor the 9 behind it
    // is stored.
    EXPECT_EQ(std::vector<std::uint8_t>(WkToGsPrgs.begin(), WkToGsPrgs.begin() + 5),
              (std::vector<std::uint8_t>{7, 2, 4, 0, 0}));
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, "Overflow");
    ASSERT_FALSE(GsToKn3000Prgs.empty());
    EXPECT_EQ(GsToKn3000Prgs[0], 4);
}

TEST_F(SoundListsTest, Ws2NamesNeedTheFileToReachTheirEnd) {
    // 1263 and 1264 lie on both sides of the limit from which the names are read; 1279 is one byte
    // short of the full 1280, and 2000 goes past it.
    const struct { std::size_t size; bool names; } cases[] = {{1263, false}, {1264, true}, {1279, true}, {2000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The file holds no section header at all, and the names are still read: the two parts do
        // not depend on each other.
        const std::string file(c.size, 'N');
        ParseWs2SoundTables(Bytes(file));
        ASSERT_EQ(Ws2SoundNames.size(), 1280u);
        if (!c.names) {
            EXPECT_EQ(Ws2SoundNames, std::string(1280, ' '));
            continue;
        }
        const std::size_t inFile = std::min<std::size_t>(c.size, 1280);
        EXPECT_EQ(Ws2SoundNames.substr(0, inFile), std::string(inFile, 'N'));
        // Bytes the file does not have become zeros, not blanks: a file of 1264 bytes leaves 16 of
        // them at the end. For 1280 bytes and more this compares two empty texts.
        EXPECT_EQ(Ws2SoundNames.substr(inFile), std::string(1280 - inFile, '\0'));
    }
}

TEST_F(SoundListsTest, MissingRequiredListsAreLoggedAndQuit) {
    int quits = 0;
    // Replaces the quit with a counter, so that the loaders return and the tables can be checked.
    QuitOnMissingList = [&quits] { ++quits; };
    // The tables get contents first; otherwise it could not be seen that a failed load leaves them
    // alone.
    ParseGsSoundNames(Bytes("00A11-- Piano\r\n"));
    ParseGsDrumNames(Bytes("000 035 Kick\r\n"));
    const std::string missing = root_ + "/nothing/";
    LoadGsSoundNames(missing + "gs_name.snd");
    EXPECT_FALSE(LoadGsDrumNames(missing + "gsdrums.txt"));
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(GsSoundNames[0], "00A11-- Piano");   // the tables keep their contents
    EXPECT_EQ(GsDrumNames[0], "000 035 Kick");
    const std::string log = LogText();
    EXPECT_NE(log.find("LoadGSSounds, Datei " + missing + "gs_name.sndkonnte nicht geladen werden!"), std::string::npos);
    EXPECT_NE(log.find("Load Rom Sounds, Datei " + missing + "gsdrums.txt konnte nicht geladen werden!"),
              std::string::npos);

    // The optional lists: nothing logged, nothing quit, contents kept.
    OasSoundNames = "kept";
    Sd1LiveSounds[0][0] = "kept";
    LoadOasSoundNames(missing + "wersioas.snd");
    LoadSd1LiveSounds(missing + "sd1_live.txt");
    LoadWs2SoundTables(missing + "ws2sound.snd");
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(OasSoundNames, "kept");
    EXPECT_EQ(Sd1LiveSounds[0][0], "kept");
    // The missing ws2 file does leave a line in the log, but the quit count above stays at 2.
    EXPECT_NE(LogText().find("LoadWs2Sounds, File konnte nicht geladen werden!"), std::string::npos);
    EXPECT_EQ(LogText().find("wersioas"), std::string::npos);
}

TEST_F(SoundListsTest, LoadersReadFromDiskAndRememberThePath) {
    const std::string path = WriteFile("gsdrums.txt", "000 035 Kick\r\n");
    EXPECT_TRUE(LoadGsDrumNames(path));
    EXPECT_EQ(GsDrumNames[0], "000 035 Kick");
    EXPECT_EQ(TextFilePath, path);
    // The status line shows the file name in capitals, though the file was written in lower case.
    EXPECT_NE(GetStatusText(1).find("GSDRUMS.TXT ..."), std::string::npos);   // the loading text
    const std::string empty = WriteFile("gs_name.snd", "");
    int quits = 0;
    QuitOnMissingList = [&quits] { ++quits; };
    LoadGsSoundNames(empty);   // an empty list counts as missing
    EXPECT_EQ(quits, 1);
    // A failed load does not replace the remembered path: it still names the drum list read
    // before.
    EXPECT_EQ(TextFilePath, path);
}

// ---- the files of the system folder

TEST_F(SoundListsTest, RealGsListHasEveryGroupEveryGmProgramAndTheKits) {
    LoadGsSoundNames(SystemFile("gs_name.snd"));
    // Stops here if the list has another length, as the indexes below would then run into the
    // wrong lines.
    ASSERT_EQ(GsGroupStarts[17], 252);
    // FindSound reads letters differently from index 241 on, a fixed number. The list's drum part
    // has to begin exactly there, or the two would no longer agree.
    EXPECT_EQ(GsGroupStarts[16], 241);   // the lookup reads the letters of later lines shifted
    EXPECT_EQ(GsSoundNames[241].substr(2, 1), "D");
    for (int group = 0; group < 16; ++group) {
        SCOPED_TRACE(group);
        EXPECT_LT(GsGroupStarts[group], GsGroupStarts[group + 1]);
        // The line that starts a group holds its first program, bank 0.
        EXPECT_EQ(FindSound(group * 8), GsGroupStarts[group]);
    }
    for (int i = 0; i < GsGroupStarts[17]; ++i) {
        const std::string& line = GsSoundNames[static_cast<std::size_t>(i)];
        SCOPED_TRACE(line);
        ASSERT_GT(line.size(), 9u);
        EXPECT_EQ(line.find(' '), 7u);   // the name starts after the first blank, at character 9
        EXPECT_NE(line[8], ' ');
    }
    std::set<std::string> gmNames;
    for (int program = 0; program < 128; ++program) {
        SCOPED_TRACE(program);
        const int at = FindSound(program);
        ASSERT_GE(at, 0);
        gmNames.insert(GsSoundNames[static_cast<std::size_t>(at)].substr(8));
    }
    // 128 different names mean that no two programs were found under the same name, as a wrongly
    // read letter or digit could cause.
    EXPECT_EQ(gmNames.size(), 128u);
    const struct { int sound; const char* name; } named[] = {
        {0, "Piano 1"},          {8 * 128 + 0, "Piano 1w"},    {16 * 128 + 4, "E.Piano 1w"},
        {19, "Church Org.1"},    {127, "Gun Shot"},            {3 * 128 + 127, "Explosion"},
        {16384 + 0, "Standard"}, {16384 + 25, "TR-808"},       {16384 + 48, "Orchestra"},
        {16384 + 127, "CM-64/CM-32L"},
    };
    for (const auto& n : named) {
        SCOPED_TRACE(n.sound);
        const int at = FindSound(n.sound);
        ASSERT_GE(at, 0);
        EXPECT_EQ(GsSoundNames[static_cast<std::size_t>(at)].substr(8), n.name);
    }
    // Index 241 is the "D" line, which matches no sound, so the first kit is the line behind it.
    EXPECT_EQ(FindSound(16384), 242);   // the standard kit, also the fallback for unknown kits
    // A kit or bank that is not in the list gives -1, and the search does not fall back by itself.
    EXPECT_EQ(FindSound(16384 + 1), -1);
    EXPECT_EQ(FindSound(60 * 128), -1);
}

TEST_F(SoundListsTest, RealDrumNamesCoverTheStandardKit) {
    ASSERT_TRUE(LoadGsDrumNames(SystemFile("gsdrums.txt")));
    std::set<int> standardNotes;
    // Counts up to the first empty name, which is the end of the list here; that holds as long as
    // the file has no empty lines between names.
    std::size_t used = 0;
    while (used < GsDrumNames.size() && !GsDrumNames[used].empty()) ++used;
    ASSERT_GT(used, 120u);
    for (std::size_t i = 0; i < used; ++i) {
        const std::string& line = GsDrumNames[i];
        SCOPED_TRACE(line);
        ASSERT_GT(line.size(), 8u);
        // Kit and note are three digits each with a blank behind them, so the columns start at 0,
        // 4 and 8.
        EXPECT_EQ(line[3], ' ');
        EXPECT_EQ(line[7], ' ');
        const int kit = std::stoi(line.substr(0, 3));
        const int note = std::stoi(line.substr(4, 3));
        EXPECT_TRUE(kit >= 0 && kit <= 127 && note >= 0 && note <= 127);
        if (kit == 0) standardNotes.insert(note);
    }
    // The standard kit needs a name for each note from 27 to 87; gaps are reported by note number.
    for (int note = 27; note <= 87; ++note) EXPECT_TRUE(standardNotes.count(note)) << note;
}

TEST_F(SoundListsTest, RealOasSd1AndWs2FilesHaveTheirShape) {
    LoadOasSoundNames(SystemFile("wersioas.snd"));
    // 740 records of 12 characters. The loop below indexes by this size, so a mismatch ends the
    // test.
    ASSERT_EQ(OasSoundNames.size(), 740u * 12);
    for (std::size_t record = 0; record < 740; ++record) {
        const std::string r = OasSoundNames.substr(record * 12, 12);
        SCOPED_TRACE(r);
        EXPECT_EQ(r[3], ' ');
        EXPECT_EQ(r[7], ' ');
        EXPECT_EQ(r[11], ' ');
        // The third number of the record, at characters 8 to 10.
        const int msb = std::stoi(r.substr(8, 3));
        // The drum kits: XG kits 554-573 and the Wersi kits 731-739.
        EXPECT_EQ(msb >= 125, (record >= 554 && record <= 573) || record >= 731);
    }

    LoadSd1LiveSounds(SystemFile("sd1_live.txt"));
    for (int line = 0; line <= 80; ++line) {
        const std::string& label = Sd1LiveSound(0, line);
        ASSERT_GE(label.size(), 3u);
        EXPECT_EQ(std::stoi(label.substr(label.size() - 3)), 24 + line);
        EXPECT_EQ(Sd1LiveSound(1, line), "0");
    }
    EXPECT_EQ(Sd1LiveSound(2, 36 - 24), "kick");
    EXPECT_EQ(Sd1LiveSound(51, 82), "");

    const std::vector<std::uint8_t> ws2 = ReadSystemFile("ws2sound.snd");
    ASSERT_GT(ws2.size(), 1280u);
    LoadWs2SoundTables(SystemFile("ws2sound.snd"));
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(Ws2SoundNames.substr(3, 7), "Snd 001");
    // The 1280 characters hold 128 names of ten. The last one starts at 1270, and the 7 characters
    // from 1273 on reach exactly to the end.
    EXPECT_EQ(Ws2SoundNames.substr(10 * 127 + 3, 7), "Snd 128");
    // The row width differs from table to table and is needed for the walk below, which looks at
    // the first value of each row alone; a 255 in another column does not end a table.
    const struct { const char* name; const std::vector<std::uint8_t>* table; std::size_t row; } tables[] = {
        {"WkToGsPrgs", &WkToGsPrgs, 4},
        {"Wx2ToGsPrgs", &Wx2ToGsPrgs, 4},
        {"ReplaceKawaiGm2Gs", &ReplaceKawaiGm2Gs, 3},
        {"GsToKn3000Prgs", &GsToKn3000Prgs, 4},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        std::size_t rows = 0;
        std::size_t at = 0;
        while (at + t.row <= t.table->size() && (*t.table)[at] != 255) at += t.row, ++rows;
        // Fails when a table runs out before its closing 255, which would leave a search through
        // it without an end mark.
        ASSERT_LT(at, t.table->size());
        EXPECT_EQ((*t.table)[at], 255);
        EXPECT_GT(rows, 100u);
    }
    // Every GS program of bank 0 has a KN3000 row, so no sound goes without one.
    for (int program = 0; program < 128; ++program) {
        bool found = false;
        // The program is counted from 1 in the first column and the bank stands in the second, so
        // program 0 of bank 0 needs a row that begins 1;0.
        for (std::size_t at = 0; at + 4 <= GsToKn3000Prgs.size() && GsToKn3000Prgs[at] != 255; at += 4)
            found = found || (GsToKn3000Prgs[at] == program + 1 && GsToKn3000Prgs[at + 1] == 0);
        EXPECT_TRUE(found) << program;
    }
}

}  // namespace
}  // namespace qv
