#include "convert/parameter_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "naming_test_state.h"

namespace qv {
namespace {

class ParameterTextsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetNamingState(); }
};

TEST_F(ParameterTextsTest, ValueTextsPerKind) {
    struct Row {
        const char* kind;
        const char* text;
        double minimum, maximum;
        double expected;
    };
    const Row rows[] = {
        {"Semitone", "C", 0, 127, 0},     {"Semitone", "c#4", 0, 127, 1},  {"Semitone", "a#", 0, 127, 10},
        {"Semitone", "Db", 0, 127, 2},    {"Semitone", "H", 0, 127, 0},    {"Semitone", "X", 0, 127, 0},
        {"Semitone", "B", 0, 127, 11},    {"Semitone", "", 0, 127, 0},     {"SEMITONE", "g#", 0, 127, 8},
        {"NoteNr", "C3", 0, 127, 60},     {"NoteNr", "C#3", 0, 127, 61},   {"NoteNr", "C-2", 0, 127, 0},
        {"NoteNr", "G8", 0, 127, 127},    {"NoteNr", "A", 0, 127, 9},      {"NoteNr", "D#-1", 0, 127, 15},
        {"NoteNr", "E", 0, 127, 4},       {"NoteNr", "130", 0, 127, 127},  {"NoteNr", "-5", 0, 127, 0},
        {"NoteNr", "64", 10, 20, 64},     {"NoteNr", "b9", 0, 127, 127},   {"NoteNr", "c#-2", 0, 127, 1},
        {"NoteNr", "C 3", 0, 127, 60},    {"notenr", "F#1", 0, 127, 42},
        {"Numeric", "abc", 30, 250, -1},  {"Numeric", "300", 30, 250, 250}, {"Numeric", "12", 0, 127, 12},
        {"Numeric", "5", 30, 250, 30},    {"Numeric", " 7 ", 0, 127, 7},   {"Numeric", "", 0, 127, -1},
        {"Numeric", "2.5", 0, 127, 2.5},  {"Numeric", "-3", -10, 10, -3},  {"Numeric", "1e2", 0, 127, 100},
        {"Numeric", "12a", 0, 127, -1},   {"Numeric", "+", 0, 127, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " \"" + row.text + "\"");
        const std::optional<double> value = ParseValueText(row.kind, row.text, row.minimum, row.maximum);
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, row.expected);
    }
}

TEST_F(ParameterTextsTest, ValueTextDefaultsAndUnknownKinds) {
    EXPECT_EQ(ParseValueText("Numeric", "200"), std::optional<double>(127));
    EXPECT_EQ(ParseValueText("Numeric", "-1"), std::optional<double>(0));
    EXPECT_FALSE(ParseValueText("Velocity", "12").has_value());
    EXPECT_FALSE(ParseValueText("", "12").has_value());
}

TEST_F(ParameterTextsTest, DrumNamesPackOneNotePerByte) {
    struct Row {
        const char* text;
        std::int64_t expected;
    };
    const Row rows[] = {
        {"Kick+Snare", 36 + 38 * 256},
        {"hhcl+hhop+ride+crash", 42 + 46 * 256 + 51 * 65536 + 49LL * 16777216},
        {"kick + snare", 0},        // blanks are part of the names
        {"+kick", 36 * 256},
        {"kick+", 36},              // a trailing "+" ends the list
        {"kick++snare", 36 + 38 * 65536},
        {"", 0},
        {"unknown", 0},
        {"HIQ", 27},
        {"surdoop", 87},
        {"conmthi+bonmt+conop+conhi", 62 + 62 * 256 + 63 * 65536 + 63LL * 16777216},
        {"casta+jingle+shaker+triop+kick", 85 + 83 * 256 + 82 * 65536 + 81LL * 16777216},   // fifth ignored
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        EXPECT_EQ(ParseDrumNames(row.text), row.expected);
    }
}

TEST_F(ParameterTextsTest, DrumNameTableGivesEveryNote) {
    const char* names[] = {"hiq",      "slap",      "scratch",   "sticks",    "sqclick",   "metroclick",
                           "kick",     "rim",       "snare",     "brushswish", "claps",    "brushslap",
                           "snare2",   "brushswirl", "tomlo",    "hhcl",      "tommidlo",  "hhft",
                           "tommid",   "hhop",      "tommidhi",  "tomhi",     "crash",     "ride",
                           "china",    "ridecup",   "tamb",      "splash",    "cowbell",   "crash2",
                           "vibra",    "ride2",     "bonhi",     "bonlo",     "conmthi",   "bonmt",
                           "conop",    "conhi",     "conlo",     "timbalehi", "timbalelo", "agogohi",
                           "agogolo",  "cabasa",    "maracas",   "whistlehi", "whistlelo", "guirosh",
                           "guirolg",  "claves",    "woodblhi",  "woodbllo",  "cuicahi",   "cuicaop",
                           "trimute",  "triop",     "shaker",    "jingle",    "casta",     "surdomute",
                           "surdoop"};
    const int notes[] = {27, 28, 29, 31, 32, 33, 36, 37, 38, 38, 39, 39, 40, 40, 41, 42, 43, 44, 45, 46, 47,
                         48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 62, 63, 63, 64, 65, 66, 67,
                         68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 85, 86, 87};
    static_assert(std::size(names) == 61 && std::size(notes) == 61);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ParseDrumNames(names[i]), notes[i]);
    }
}

TEST_F(ParameterTextsTest, ExtendedSffModels) {
    struct Row {
        const char* name;
        bool expected;
    };
    const Row rows[] = {
        {"Tyros 2", true},   {"tyros", true},     {"PSR-2000", true}, {"PSR-9000Pro", true},
        {"PSR-1000", true},  {"PSR-2100", true},  {"PSR-730", false}, {"PSR-8000", false},
        {"", false},         {"PSR-S910", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsExtendedSffModel(row.name), row.expected);
    }
}

}  // namespace
}  // namespace qv
