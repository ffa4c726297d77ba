#include "convert/name_cleaning.h"

#include <gtest/gtest.h>

#include <string>

#include "naming_test_state.h"

namespace qv {
namespace {

class NameCleaningTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetNamingState(); }
};

TEST_F(NameCleaningTest, ShortenNameSqueezesFromTheFrontAndKeepsTheNumber) {
    struct Row {
        const char* name;
        int scan, maximum;
        const char* expected;
    };
    const Row rows[] = {
        {"", 0, 8, ""},
        {"ABC", 3, 8, "ABC"},
        {"ABC__", 5, 4, "ABC_"},               // significant end 3: nothing removed
        {"A-B C.D 7", 9, 5, "ABCD7"},
        {"STYLE 123", 9, 6, "STYL23"},         // last two digits written at 5 and 6
        {"ABCDEFGHIJ", 10, 8, "ABCDEFGH"},
        {"ROCK 1A", 7, 4, "ROCK"},             // ends in a letter: no number
        {"MY STYLE 12", 11, 8, "MYSTYL12"},
        {"MY STYLE 12", 200, 8, "MYSTYL12"},   // scan length lowered to the name's length
        {"Style_01", 8, 5, "Styl1"},           // "01" is the number 1: one digit written
        {"-ABCDE", 6, 5, "ABCDE"},             // position 1 may be removed in the walk
        {"AB#CD%EF", 8, 6, "ABCDEF"},
        {"A!B$C&D", 7, 4, "A!B$"},             // "!", "$" and "&" are never removed
        {"BIG BAND 9  ", 12, 20, "BIG BAND 9  "},
        {"SLOW ROCK 2", 4, 6, "SLOW R"},       // only the first 4 take part: short enough
        {"ABCDEFGH", 1, 3, "ABC"},             // a scan of one position examines nothing
        {"ABCDEFGH", 0, 3, "ABC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.name + "\" scan " + std::to_string(row.scan) + " max " +
                     std::to_string(row.maximum));
        EXPECT_EQ(ShortenName(row.name, static_cast<std::uint8_t>(row.scan), static_cast<std::uint8_t>(row.maximum)),
                  row.expected);
    }
}

TEST_F(NameCleaningTest, ShortenNameStopsBeforeTheScanEnd) {
    // Nothing before the last scanned position is removable: the name is cut.
    EXPECT_EQ(ShortenName("ABCDEFG-", 8, 4), "ABCD");
    // Only the blank can go; the number then overwrites the last kept place.
    EXPECT_EQ(ShortenName("ABCDE 7", 7, 3), "AB7");
}

TEST_F(NameCleaningTest, CleanNameReplacesWhatTheKeyboardRefuses) {
    struct Row {
        const char* name;
        int destination;
        bool longNames;
        const char* expected;
    };
    const Row rows[] = {
        {"", 5, false, ""},
        {"My Style-2.sty", 5, false, "MY_STYLE_2_STY"},
        {"My Style-2.sty", 33, true, "My Style-2.sty"},
        {"My Style-2.sty", 13, true, "My Style-2_sty"},
        {"My Style-2.sty", 11, true, "My Style-2_sty"},
        {"A#B", 23, false, "A_B"},
        {"A#B", 27, false, "A_B"},
        {"A#B", 25, true, "A_B"},
        {"A#B", 22, false, "A#B"},
        {"A#B", 28, true, "A#B"},
        {"AB  ", 5, false, "AB  "},
        {"A B \x01", 5, false, "A_B \x01"},          // a control character after a blank keeps it
        {"a*b/c>d<e`f", 5, false, "A_B_C_D_E_F"},
        {"a*b/c>d<e`f", 33, true, "a_b_c_d_e_f"},
        {"R&B+'x'", 5, false, "R_B__X_"},
        {"R&B+'x'", 33, true, "R&B+'x'"},
        {"caf\xE9 \xFF", 5, false, "CAF\xC9_\x9F"},  // Windows-1252 letters upper-cased
        {"Tempo 120!", 33, true, "Tempo 120!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.name + "\" destination " + std::to_string(row.destination) +
                     (row.longNames ? " long" : ""));
        DestinationModel = static_cast<std::uint8_t>(row.destination);
        std::string name = row.name;
        EXPECT_EQ(CleanNameForModel(name, row.longNames), row.expected);
        EXPECT_EQ(name, row.expected);   // cleaned in place as well
    }
}

TEST_F(NameCleaningTest, CleanNameLooksForKorgInTheDestinationName) {
    DestinationModel = 13;
    ModelNames[13] = "Other keyboard";
    std::string name = "a.b";
    EXPECT_EQ(CleanNameForModel(name, true), "a.b");
    DestinationModel = 200;   // no model name at all
    name = "a.b c";
    EXPECT_EQ(CleanNameForModel(name, true), "a.b c");
    EXPECT_EQ(CleanNameForModel(name), "A_B_C");
}

}  // namespace
}  // namespace qv
