/*
 * Tests the record parser on bytes held in memory, then the loaders that fill the global text
 * tables, and last the language files in the data folder. The parser tests need no set-up and go
 * through Parse. The loader tests share a fixture that resets the global state first, write their
 * files into a test folder and read the results back from ProgramTexts, MessageTexts, the status
 * line, the fake dialogs and the error log. The last test reads the source tree through
 * QV_TEST_SOURCE_DIR, so it depends on the checkout and not on the fixture.
 */
#include "frame/language_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "frame/frame_state.h"
#include "frame_test_folder.h"

namespace qv {
namespace {

using testing_frame::Record;
using testing_frame::TestFolder;

// Views the string's bytes as unsigned without copying them. Callers pass temporaries such as
// Record(1, longest) and look at the result in later statements, so the parsed records must own
// their text.
RecordFileContents Parse(const std::string& bytes) {
    return ParseRecordFile(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

using Records = std::vector<std::pair<int, std::string>>;

TEST(ParseRecordFileTest, RecordFraming) {
    // The expected list keeps file order and duplicates, so a repeated number gives two entries
    // and the loaders decide which one counts. A malformed or unfinished record is dropped without
    // an error, while a number outside 0 to 255 sets failed. Halves go to the even neighbour: 2.5
    // becomes 2 and 3.5 becomes 4.
    const struct Case {
        const char* what;
        std::string bytes;
        Records expected;
        bool failed;
    } cases[] = {
        {"one record per line", Record(1, "Hello") + Record(2, "World"), {{1, "Hello"}, {2, "World"}}, false},
        {"a shared marker closes the first record and opens nothing", "***/1/Hello***/2/World***", {{1, "Hello"}}, false},
        {"six asterisks: a closing and an opening marker touching", "***/1/Hello******/2/World***",
         {{1, "Hello"}, {2, "World"}}, false},
        {"line breaks after the opening marker, text keeps its own line end", "***\r\n/4/Text\r\n***",
         {{4, "Text\r\n"}}, false},
        {"several CR and LF bytes after the marker", "***\n\r\n\r/5/x***", {{5, "x"}}, false},
        {"a blank inside the number field", "***/ 7/Seven***", {{7, "Seven"}}, false},
        {"an empty number field reads as record 0", "***//Zero***", {{0, "Zero"}}, false},
        {"half numbers round to even", "***/2.5/a***\r\n***/3.5/b***", {{2, "a"}, {4, "b"}}, false},
        {"a blank before the slash makes the record unreadable", "*** /1/Lost***\r\n" + Record(2, "Kept"),
         {{2, "Kept"}}, false},
        {"an empty text", Record(9, ""), {{9, ""}}, false},
        {"blanks before the closing marker belong to the text", Record(3, "  pad  "), {{3, "  pad  "}}, false},
        {"a later record with the same number follows the first", Record(1, "old") + Record(1, "new"),
         {{1, "old"}, {1, "new"}}, false},
        {"bytes between records are skipped", "comment\r\n" + Record(1, "A") + "x*y**z\r\n" + Record(2, "B"),
         {{1, "A"}, {2, "B"}}, false},
        {"a last record without a closing marker is dropped", Record(1, "A") + "***/2/unfinished", {{1, "A"}}, false},
        {"a number field without its second slash ends the reading", Record(1, "A") + "***/2", {{1, "A"}}, false},
        {"a number above 255 stops with an error, earlier records stay", Record(1, "A") + Record(300, "B") + Record(2, "C"),
         {{1, "A"}}, true},
        {"a negative number stops with an error", "***/-1/x***", {}, true},
        {"four asterisks: the last three are the marker", "****/6/six***", {{6, "six"}}, false},
        {"empty file", "", {}, false},
        {"only a marker", "***", {}, false},
        {"a pipe stays in a text", Record(104, "Compress|Cancel"), {{104, "Compress|Cancel"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordFileContents got = Parse(c.bytes);
        EXPECT_EQ(got.records, c.expected);
        EXPECT_EQ(got.failed, c.failed);
        // The description must be filled exactly when the parse failed, so callers may show it
        // without a further check.
        EXPECT_EQ(got.errorDescription.empty(), !c.failed);
    }
}

// The limit is inclusive: a text of exactly kMaxRecordTextLength bytes is read, and one byte more
// stops the reading with an error. The records before the long one are kept, as with a bad number.
TEST(ParseRecordFileTest, TextLengthLimit) {
    const std::string longest(kMaxRecordTextLength, 'a');
    const RecordFileContents ok = Parse(Record(1, longest));
    ASSERT_EQ(ok.records.size(), 1u);
    EXPECT_EQ(ok.records[0].second.size(), kMaxRecordTextLength);
    EXPECT_FALSE(ok.failed);

    const RecordFileContents tooLong = Parse(Record(1, "kept") + Record(2, longest + "a"));
    EXPECT_TRUE(tooLong.failed);
    EXPECT_EQ(tooLong.records, (Records{{1, "kept"}}));
}

TEST(ParseRecordFileTest, BytesAreKeptAsTheyAre) {
    // The explicit length 5 is needed because the text holds a zero byte; without it the string
    // would end after three bytes. The other bytes do not form valid UTF-8, so a conversion on the
    // way would show as a difference.
    const std::string text = std::string("\xE4\xF6\xFC\x00\xFF", 5);
    const RecordFileContents got = Parse(Record(12, text));
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_EQ(got.records[0].second, text);
}

// Gives each loader test fresh global tables, a fake platform and its own folder. The quit command
// only counts here, so a test can go on after a load that would end the program.
class LanguageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetFileIoState();
        ResetLanguageFilesState();
        ResetStatusLineState();
        LanguageFileQuitCommand = [this] { ++quits_; };
        // One entry more than ModelCount, because loading program texts also writes text 23 to
        // ModelNames[ModelCount], an index past the end of a list of ModelCount names.
        ModelNames.assign(ModelCount + 1, std::string());
    }
    TestFolder folder_;
    int quits_ = 0;
};

TEST_F(LanguageFilesTest, ProgramTextsReplaceTheOldLanguage) {
    ProgramTexts[5] = "old five";
    ProgramTexts[200] = "old two hundred";
    // Record 23 stands twice to show that the later one wins, and its first copy comes before
    // record 38. The word "Loading" in the status line is text 38 of this same file, so the line
    // can't be composed before that record has been read.
    const std::string path = folder_.Write("help_Eng/progtext.Eri",
                                           Record(23, "Unknown") + Record(38, "Loading") + Record(5, "five") +
                                               Record(23, "Unknown format"));
    LoadProgramTexts(path);
    EXPECT_EQ(ProgramTexts[5], "five");
    EXPECT_EQ(ProgramTexts[38], "Loading");
    EXPECT_EQ(GetStatusText(1), "  Loading PROGTEXT.ERI ...");   // shown once text 38 is known
    EXPECT_EQ(ProgramTexts[200], "");   // the previous language's texts are gone
    EXPECT_EQ(ProgramTexts[23], "Unknown format");
    EXPECT_EQ(ModelNames[ModelCount], "Unknown format");   // the later record 23 wins in both places
    EXPECT_EQ(TextFilePath, path);
    EXPECT_EQ(quits_, 0);
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(LanguageFilesTest, MessageTextsSetTheTextFilePathAndLeaveModelNamesAlone) {
    // Number 23 is used on purpose: in a program text file it would also set the last model name,
    // and here it must not. Record 0 shows that zero is a usable number.
    const std::string path = folder_.Write("help_Eng/alert.Eri", Record(23, "message") + Record(0, "File '"));
    // The word in the status line comes from the program texts even while message texts are
    // loaded, so it has to be set beforehand.
    ProgramTexts[38] = "Reading";
    LoadMessageTexts(path);
    EXPECT_EQ(GetStatusText(1), "  Reading ALERT.ERI ...");
    EXPECT_EQ(MessageTexts[0], "File '");
    EXPECT_EQ(MessageTexts[23], "message");
    EXPECT_EQ(ModelNames[ModelCount], "");
    EXPECT_EQ(TextFilePath, path);
}

// A file without records is treated like a missing one: the table is emptied, a line is logged and
// the quit command runs. The log line differs between the two loaders.
TEST_F(LanguageFilesTest, MissingOrEmptyFilesAreLoggedAndRunTheQuitCommand) {
    const struct Case {
        const char* what;
        bool program;
        bool create;
        const char* logLine;
    } cases[] = {
        {"missing program texts", true, false, "LoadProgText, Prog-Text konnte nicht geladen werden!"},
        {"empty program texts", true, true, "LoadProgText, Prog-Text konnte nicht geladen werden!"},
        {"missing message texts", false, false, "Load MessageText, MessageBox-Text konnte nicht geladen werden!"},
        {"empty message texts", false, true, "Load MessageText, MessageBox-Text konnte nicht geladen werden!"},
    };
    // The fixture's counter runs on through the table, so the expected value rises by one per
    // case, from 1 to 4.
    int expectedQuits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramTexts[7] = "stale";
        MessageTexts[7] = "stale";
        std::string path = folder_.Root() + "/help_Eng/none.Eri";
        if (c.create) path = folder_.Write("help_Eng/empty.Eri", "");
        if (c.program) LoadProgramTexts(path);
        else LoadMessageTexts(path);
        EXPECT_EQ(quits_, ++expectedQuits);
        EXPECT_EQ((c.program ? ProgramTexts : MessageTexts)[7], "");   // started afresh all the same
        EXPECT_NE(folder_.ErrorLog().find(c.logLine), std::string::npos);
        EXPECT_TRUE(Fake().dialogs.messages.empty());   // no read-failure box for a missing language file
    }
}

TEST_F(LanguageFilesTest, NumberOutOfRangeShowsAPlainBoxAndKeepsEarlierTexts) {
    // 256 is the first number above the range. Reading stops there, so text 1 is stored and text
    // 2, which follows the bad record, stays empty. Unlike a missing file, this shows a message
    // box and does not run the quit command.
    const std::string path = folder_.Write("help_Eng/alert.Eri", Record(1, "one") + Record(256, "bad") + Record(2, "two"));
    LoadMessageTexts(path);
    EXPECT_EQ(MessageTexts[1], "one");
    EXPECT_EQ(MessageTexts[2], "");
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    ASSERT_EQ(Fake().dialogs.messages[0].buttons.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].buttons[0].caption, "OK");
    EXPECT_FALSE(Fake().dialogs.messages[0].text.empty());
    EXPECT_EQ(quits_, 0);
    EXPECT_EQ(folder_.ErrorLog(), "");   // nothing is logged
}

TEST_F(LanguageFilesTest, LanguageFileNamesFollowTheLanguage) {
    AppPath = "/opt/qv";
    // The file suffix starts with the language's letter, so the menu file ends in Eri, Dri or Fri.
    // The French name is written as two literals because the "a" after \xE7 would otherwise be
    // read as another hex digit.
    const struct Case {
        const char* language;
        const char* folder;
        const char* menu;
    } cases[] = {
        {"English", "/opt/qv/help_Eng", "/opt/qv/help_Eng/menu.Eri"},
        {"Deutsch", "/opt/qv/help_Deu", "/opt/qv/help_Deu/menu.Dri"},
        {"Fran\xE7" "ais", "/opt/qv/help_Fra", "/opt/qv/help_Fra/menu.Fri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageName = c.language;
        // LanguageFilePath is given just the file's stem, so the language and its folder must be
        // in the globals before the call.
        HelpFolder = HelpFolderFor(LanguageName);
        EXPECT_EQ(HelpFolder, c.folder);
        EXPECT_EQ(LanguageFilePath("menu"), c.menu);
    }
}

TEST_F(LanguageFilesTest, LanguageFilesAreFoundWithoutRegardToCase) {
    // The function returns the path as it is spelled on disk, whatever case was asked for. No
    // match gives an empty string, and "alert.e" shows that the beginning of a name is not enough.
    const std::string real = folder_.Write("help_eng/alert.eri", Record(1, "x"));
    EXPECT_EQ(FindLanguageFile(real), real);
    EXPECT_EQ(FindLanguageFile(folder_.Root() + "/HELP_ENG/ALERT.ERI"), real);
    EXPECT_EQ(FindLanguageFile(folder_.Root() + "/help_Eng/alert.Eri"), real);
    EXPECT_EQ(FindLanguageFile(folder_.Root() + "/help_Deu/alert.Dri"), "");
    EXPECT_EQ(FindLanguageFile(folder_.Root() + "/Help_eng/alert.e"), "");
    // Only the language folder and the file name are matched loosely, never the folders above.
    EXPECT_EQ(FindLanguageFile(folder_.Root() + "X/help_eng/alert.eri"), "");

    // The same lookup through a loader: HelpFolderFor gives "help_Eng" while the folder on disk is
    // "help_eng", so the load succeeds only if the path is matched without regard to case.
    AppPath = folder_.Root();
    LanguageName = "English";
    HelpFolder = HelpFolderFor(LanguageName);
    LoadMessageTexts(LanguageFilePath("alert"));
    EXPECT_EQ(MessageTexts[1], "x");
    EXPECT_EQ(quits_, 0);
}

// The texts the program ships: each number once in a file, the same numbers in every language,
// and a text for every number the code reads by its literal. Texts are added by several people
// at once; a number taken twice would show one of the two texts where the other was meant.
TEST(ShippedLanguageFiles, EveryNumberHasOneTextInEveryLanguageAndEveryUsedNumberHasOne) {
    const std::filesystem::path data = std::filesystem::path(QV_TEST_SOURCE_DIR) / ".." / "data";
    // Counts how often each number occurs in a file. A file that can't be opened gives an empty
    // map and no error.
    const auto numbers = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::map<int, int> seen;
        for (const auto& record : ParseRecordFile(bytes).records) ++seen[record.first];
        return seen;
    };
    // The numbers the code reads as MessageTexts[N] or ProgramTexts[N].
    std::map<std::string, std::set<int>> used;
    // Finds plain decimal indexes only: MessageTexts[33] is collected, while an index given by a
    // variable or an expression is not. The sources are read as plain text, so a match inside a
    // comment counts as well.
    const std::regex literal(R"((MessageTexts|ProgramTexts)\[(\d+)\])");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(QV_TEST_SOURCE_DIR) / ".." / "src")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(code.begin(), code.end(), literal), end; it != end; ++it)
            used[(*it)[1]].insert(std::stoi((*it)[2]));
    }
    const struct {
        const char* stem;
        const char* texts;
    } files[] = {{"alert", "MessageTexts"}, {"progtext", "ProgramTexts"}};
    for (const auto& file : files) {
        const std::map<int, int> english = numbers(data / "help_eng" / (std::string(file.stem) + ".Eri"));
        const std::map<int, int> german = numbers(data / "help_deu" / (std::string(file.stem) + ".Dri"));
        // With an empty English map the loops over it would pass without checking anything. An
        // empty German map needs no such check, since the comparison below then reports each
        // English number.
        ASSERT_FALSE(english.empty()) << file.stem;
        for (const auto* language : {&english, &german})
            for (const auto& [number, count] : *language)
                EXPECT_EQ(count, 1) << file.stem << (language == &english ? " (English)" : " (German)") << ": text "
                                    << number << " is given " << count << " times";
        // Both directions are compared, because either file may have a text that the other lacks.
        for (const auto& [number, count] : english)
            EXPECT_TRUE(german.count(number)) << file.stem << ": text " << number << " has no German text";
        for (const auto& [number, count] : german)
            EXPECT_TRUE(english.count(number)) << file.stem << ": text " << number << " has no English text";
        // Looking in the English file is enough, since the loops above already require the same
        // numbers in both languages.
        for (const int number : used[file.texts])
            EXPECT_TRUE(english.count(number)) << file.texts << "[" << number << "] is read but no file gives it";
    }
}

}  // namespace
}  // namespace qv
