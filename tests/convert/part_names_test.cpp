/*
 * Checks the texts that the name lookups return for a model number and a part number counted from
 * 0: long, abbreviated and short names, codes, and the names of a destination's parts and of the
 * slots in a bank. Most tests walk a table of rows and compare exact strings; an empty string
 * means that the model has no such name. The lookups also depend on globals such as CurrentPage,
 * ModelNames, SmallScreen, the variation flags and CurrentBank. The fixture resets these before
 * each test, and a test sets the ones its rows need before it asks for a name.
 */
#include "convert/part_names.h"

#include <gtest/gtest.h>

#include <string>

#include "naming_test_state.h"

namespace qv {
namespace {

class PartNamesTest : public ::testing::Test {
protected:
    // The tests change the naming globals and do not put them back, so this reset is what keeps
    // one test from altering the names seen by the next.
    void SetUp() override { testing::ResetNamingState(); }
};

// The number of names a lookup gives before the first empty one.
template <typename Lookup>
int CountNames(Lookup lookup) {
    // Counting stops at the first empty name, so a name after a gap would not be counted. The
    // limit of 256 is needed because the part is passed as a byte: a lookup that names every part
    // would otherwise wrap round to part 0 and never end.
    int count = 0;
    while (count < 256 && !lookup(static_cast<std::uint8_t>(count)).empty()) ++count;
    return count;
}

// The four counts of a model can differ, since each form has its own texts: model 28 has 30 long
// names but no short names or codes, and model 29 has 12 short names and no codes. Numbers without
// a model, such as 50 and 255, must give empty names and not fail.
TEST_F(PartNamesTest, EveryModelHasTheRightNumberOfNamesInEachForm) {
    struct Row {
        int model;
        int longNames, abbreviated, shortNames, codes;
    };
    // Freestyle in its twelve-part format, Yamaha SFF with two variations, normal screen.
    const Row rows[] = {
        {0, 8, 8, 8, 8},       {1, 10, 10, 10, 10},   {2, 20, 20, 20, 20},   {3, 30, 30, 30, 30},
        {4, 30, 30, 30, 30},   {5, 30, 30, 30, 30},   {6, 12, 12, 12, 12},   {10, 12, 12, 12, 12},
        {11, 10, 10, 10, 10},  {12, 10, 10, 10, 10},  {13, 10, 10, 10, 10},  {14, 6, 6, 6, 6},
        {15, 6, 6, 6, 6},      {16, 16, 16, 16, 16},  {19, 16, 16, 16, 16},  {20, 8, 8, 8, 8},
        {21, 8, 8, 8, 8},      {22, 10, 10, 10, 10},  {23, 9, 9, 9, 9},      {24, 11, 11, 11, 11},
        {25, 14, 14, 14, 14},  {26, 15, 15, 15, 15},  {27, 14, 14, 14, 14},  {28, 30, 30, 0, 0},
        {29, 12, 12, 12, 0},   {30, 12, 12, 12, 0},   {31, 8, 8, 8, 0},      {32, 16, 16, 16, 0},
        {33, 10, 10, 10, 10},  {34, 0, 0, 0, 0},      {35, 0, 0, 0, 0},      {36, 0, 0, 0, 0},
        {37, 14, 14, 14, 14},  {38, 12, 12, 12, 12},  {40, 0, 0, 0, 0},      {50, 0, 0, 0, 0},
        {255, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model));
        const auto model = static_cast<std::uint8_t>(row.model);
        EXPECT_EQ(CountNames([&](std::uint8_t p) { return GetPartName(model, p); }), row.longNames);
        EXPECT_EQ(CountNames([&](std::uint8_t p) { return GetPartName(model, p, true); }), row.abbreviated);
        EXPECT_EQ(CountNames([&](std::uint8_t p) { return GetPartNameShort(model, p); }), row.shortNames);
        EXPECT_EQ(CountNames([&](std::uint8_t p) { return GetPartNameCode(model, p); }), row.codes);
    }
}

// The rows pick first and last parts and the places where a bank changes. In model 2 a bank has
// ten parts, six of them memories, and the memory numbers run on: part 9 is the ending of bank A,
// part 10 is Memory 7 of bank B and part 15 is Memory 12.
TEST_F(PartNamesTest, LongAndAbbreviatedNamesKeepTheirExactTexts) {
    struct Row {
        int model, part;
        bool abbreviated;
        const char* expected;
    };
    const Row rows[] = {
        {0, 0, false, "Composer 1"},       {0, 7, true, "Comp.8"},
        {1, 6, false, "Comp. 7 (?Intro)"}, {1, 7, false, "Comp. 8 (?Fill1)"},
        {1, 8, false, "Comp. 9 (?Fill2)"}, {1, 9, false, "Comp. 10 (?Ending)"},
        {1, 9, true, "Comp.10"},
        {2, 0, false, "Bank A  Memory 1"}, {2, 9, false, "Bank A  Ending"},
        {2, 10, false, "Bank B  Memory 7"}, {2, 15, false, "Bank B  Memory 12"},
        {2, 18, false, "Bank B  Fill 2"},  {2, 7, true, "F1 A"},
        {2, 10, true, "M B7"},             {2, 15, true, "M B12"},
        {2, 19, true, "EN B"},
        {3, 0, false, "Bank A  Variation 1"}, {4, 14, false, "Bank B  Intro 1"},
        {5, 29, false, "Bank C  Ending 2"},   {5, 16, true, "B Fi1"},
        {5, 29, true, "C En2"},
        {7, 1, false, "Intro Advanced"},   {7, 1, true, "Intro Adv"},
        {6, 6, false, "Fill to Original Basic"}, {9, 8, true, "Fi>Vari. Basic"},
        {10, 11, false, "Ending Advanced"},
        {11, 6, false, "Ending 1"},        {12, 9, false, "Fill 2"},
        {13, 6, false, "Fill 1"},          {13, 9, false, "Ending 2"},
        {14, 5, false, "7th"},             {15, 1, false, "Basic Variation"},
        {16, 15, false, "Ending 4"},       {18, 4, false, "Intro 1"},
        {20, 1, false, "Main Variation"},  {20, 1, true, "Main Var."},
        {21, 1, true, "Main Var."},        {21, 4, false, "Intro"},
        {21, 5, false, "Intro"},           {21, 6, false, "Ending"},
        {21, 7, false, "Ending"},          {22, 3, false, "Main 4"},
        {23, 0, false, "Common/Arr. A"},   {23, 0, true, "Common/Arr. A"},
        {23, 8, false, "Ending"},          {24, 3, false, "Arrangement D"},
        {24, 10, false, "Ending 2"},       {25, 10, false, "Break"},
        {26, 11, false, "To End"},         {26, 14, false, "Ending 3"},
        {27, 13, false, "Ending 3"},
        {28, 0, false, "Variation 1"},     {28, 19, false, "Ending 2"},
        {28, 26, false, "Fill 1"},
        {29, 7, false, "Fill 1 + Arr2"},   {29, 9, false, "Fill 2 +Arr2"},
        {30, 1, true, "Intro Advanced"},   {31, 5, false, "(Fill 1)"},
        {32, 15, false, "Part Block 16"},  {33, 2, false, "Intro A"},
        {33, 5, false, "Fill In AB"},      {37, 12, false, "Fill 6"},
        {37, 13, false, "Ending"},         {38, 11, false, "Ending 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model) + " part " + std::to_string(row.part) +
                     (row.abbreviated ? " abbreviated" : ""));
        // The page matters even here: model 23 gives "Common/Arr. A" as its abbreviated first name
        // because the reset leaves a page other than 4.
        EXPECT_EQ(GetPartName(static_cast<std::uint8_t>(row.model), static_cast<std::uint8_t>(row.part),
                              row.abbreviated),
                  row.expected);
    }
}

// Covers all 30 parts of models 3 to 5 by building the expected text from bank and role, where the
// exact-text test only samples them.
TEST_F(PartNamesTest, BankedTechnicsNamesFollowTheBankLetterAndRole) {
    const char* roles[] = {"Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1",
                           "Intro 2",     "Fill 1",      "Fill 2",      "Ending 1",    "Ending 2"};
    // One list serves two forms: the abbreviated name puts a space after the bank letter and the
    // code does not.
    const char* codes[] = {"Vr1", "Vr2", "Vr3", "Vr4", "In1", "In2", "Fi1", "Fi2", "En1", "En2"};
    for (std::uint8_t model = 3; model <= 5; ++model)
        for (int bank = 0; bank < 3; ++bank)
            for (int role = 0; role < 10; ++role) {
                // Ten roles to a bank: part 27 is bank 2 and role 7, which gives "Bank C  Fill 2",
                // "C Fi2" and "CFi2".
                const auto part = static_cast<std::uint8_t>(10 * bank + role);
                const std::string letter(1, static_cast<char>('A' + bank));
                SCOPED_TRACE("model " + std::to_string(model) + " part " + std::to_string(part));
                EXPECT_EQ(GetPartName(model, part), "Bank " + letter + "  " + roles[role]);
                EXPECT_EQ(GetPartName(model, part, true), letter + " " + codes[role]);
                EXPECT_EQ(GetPartNameCode(model, part), letter + codes[role]);
            }
}

// Model 39 has no table of names; the text is StyleName and the part number counted from 1. Part
// 255 must give 256, so the addition may not be done in a byte, where it would wrap to 0.
TEST_F(PartNamesTest, SongToStyleNamesThePartAfterTheStyle) {
    StyleName = "Pop";
    CurrentPage = 4;
    EXPECT_EQ(GetPartName(39, 0), "Pop 1");
    EXPECT_EQ(GetPartName(39, 0, true), "Pop 1");
    EXPECT_EQ(GetPartName(39, 255), "Pop 256");
}

// The shorter text needs both page 4 and the abbreviated form; with either one missing the usual
// name comes back. It touches only the arrangements: part 4 of model 24 stays "Intro 1" on page 4.
TEST_F(PartNamesTest, StyleEditorShortensSoltonAndKetronArrangements) {
    struct Row {
        int model, part, page;
        bool abbreviated;
        const char* expected;
    };
    const Row rows[] = {
        {23, 0, 4, true, "Arr. A /Com."}, {23, 0, 1, true, "Common/Arr. A"},
        {23, 0, 4, false, "Common/Arr. A"}, {23, 3, 4, true, "Arrange D"},
        {24, 0, 4, true, "Arrange A"},    {24, 4, 4, true, "Intro 1"},
        {25, 1, 4, true, "Arrange B"},    {26, 2, 4, true, "Arrange C"},
        {27, 0, 4, true, "Arrange A"},    {27, 0, 2, true, "Arrangement A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model) + " part " + std::to_string(row.part) + " page " +
                     std::to_string(row.page));
        // The page is a global and keeps the last row's value, so it is set for each row before
        // the lookup.
        CurrentPage = static_cast<std::uint8_t>(row.page);
        EXPECT_EQ(GetPartName(static_cast<std::uint8_t>(row.model), static_cast<std::uint8_t>(row.part),
                              row.abbreviated),
                  row.expected);
    }
}

TEST_F(PartNamesTest, OverridesFollowTheModelNameNotTheNumber) {
    // Page 4 is what makes model 24 shorten its arrangements. On another page "Arrangement A"
    // would come back under either model name and the check would prove nothing.
    CurrentPage = 4;
    // With the usual names in place these two lookups give "Arrange A" and "Main Var."; once the
    // entries are renamed, the same numbers give the unshortened texts.
    ModelNames[24] = "Other 24";
    ModelNames[21] = "Other 21";
    EXPECT_EQ(GetPartName(24, 0, true), "Arrangement A");
    EXPECT_EQ(GetPartName(21, 1, true), "Main Variation");
}

TEST_F(PartNamesTest, SmallScreenAbbreviatesOnlyTheRolandNames) {
    SmallScreen = kTrue;
    // The abbreviated form comes back although the call does not ask for it. Models 5 and 30 have
    // abbreviated forms or tables too, but keep their long names on a small screen.
    EXPECT_EQ(GetPartName(7, 1), "Intro Adv");
    EXPECT_EQ(GetPartName(5, 0), "Bank A  Variation 1");
    EXPECT_EQ(GetPartName(30, 1), "Intro Advanced");   // Freestyle's twelve-part format
}

// The same part number means different things in the two formats: part 2 is "Original Basic" among
// twelve parts and "Fill to Original" among six. Neither format has codes.
TEST_F(PartNamesTest, FreestyleFormatChoosesItsTables) {
    EXPECT_EQ(GetPartName(30, 2), "Original Basic");
    EXPECT_EQ(GetPartNameShort(30, 2), "Orig.Bsc");
    EXPECT_EQ(GetPartNameCode(30, 2), "");
    FreestyleNewFormat = true;
    EXPECT_EQ(GetPartName(30, 2), "Fill to Original");
    EXPECT_EQ(GetPartName(30, 5, true), "Ending");
    // The new format ends with part 5, so part 6 is empty here although the twelve-part format
    // names it.
    EXPECT_EQ(GetPartName(30, 6), "");
    EXPECT_EQ(GetPartNameShort(30, 2), "FilltoOri");
    EXPECT_EQ(GetPartNameShort(30, 3), "FilltoVari");
    EXPECT_EQ(GetPartNameCode(30, 2), "");
}

// In these rows the names and the codes follow different flags. The long and short names use the
// four-main table when the source has four variations, or when the destination is model 33 and has
// four. The code follows the destination's flag alone, so with destination 5 part 2 can be "Main
// C" with the code "InA", or "Intro A" with "MaC".
TEST_F(PartNamesTest, SffVariationCountChoosesTheTables) {
    struct Row {
        bool sourceHas4, destHas4;
        int destination, part;
        const char* longName;
        const char* shortName;
        const char* code;
    };
    const Row rows[] = {
        {false, false, 33, 2, "Intro A", "Intro A", "InA"},
        {true, false, 5, 2, "Main C", "Main C", "InA"},
        {false, true, 5, 2, "Intro A", "Intro A", "MaC"},
        {false, true, 33, 2, "Main C", "Main C", "MaC"},
        {true, true, 33, 11, "Fill In BA (Brk)", "Fill BA", "FBA"},
        {false, false, 33, 11, "", "", ""},
        {true, true, 33, 14, "Ending C", "End. C", "EnC"},
        {false, false, 33, 4, "Fill In AA", "FillInAA", "FAA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("source4 " + std::to_string(row.sourceHas4) + " dest4 " + std::to_string(row.destHas4) +
                     " destination " + std::to_string(row.destination) + " part " + std::to_string(row.part));
        // All three globals decide the table and keep their values from row to row, so each row
        // sets them all.
        SourceHas4Variations = row.sourceHas4;
        DestHas4Variations = row.destHas4;
        DestinationModel = static_cast<std::uint8_t>(row.destination);
        const auto part = static_cast<std::uint8_t>(row.part);
        EXPECT_EQ(GetPartName(33, part), row.longName);
        EXPECT_EQ(GetPartNameShort(33, part), row.shortName);
        EXPECT_EQ(GetPartNameCode(33, part), row.code);
    }
}

// The destination's style is named by its own layout: a four-main source beside a two-main
// Yamaha destination leaves the destination's parts their two-main names (Intro A, not Main C).
TEST_F(PartNamesTest, TheDestinationsPartsFollowItsOwnVariationCount) {
    // The ten names of the two-main layout end with part 9, "Ending B", so part 10 is empty there,
    // while part 14 exists only with four mains.
    struct Row { bool sourceHas4, destHas4; int part; const char* name; };
    const Row rows[] = {
        {true, false, 2, "Intro A"},
        {true, false, 9, "Ending B"},
        {true, false, 10, ""},
        {false, true, 2, "Main C"},
        {true, true, 14, "Ending C"},
    };
    DestinationModel = 33;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        SourceHas4Variations = row.sourceHas4;
        DestHas4Variations = row.destHas4;
        EXPECT_EQ(GetDestinationPartName(33, static_cast<std::uint8_t>(row.part)), row.name);
    }
    // Other models keep the names of the shared rule.
    DestinationModel = 6;
    // Both variation flags are still true from the last row above; they have no bearing on model
    // 6, and the two lookups must agree.
    EXPECT_EQ(GetDestinationPartName(6, 0), GetPartName(6, 0));
}

// Short names and codes have tables of their own and are not cut from the long names. Model 2
// numbers the memories of bank B from 1 again, so part 10 is "Mem B1" here but "Memory 7" in the
// long form, and model 22 pairs "Main 1" with the code "Vr1".
TEST_F(PartNamesTest, ShortNamesAndCodesKeepTheirExactTexts) {
    struct Row {
        int model, part;
        const char* shortName;
        const char* code;
    };
    // Rows with empty texts matter as well: part 20 lies past the end of model 2, models 28 and 39
    // have neither form, and models 29, 31 and 32 have short names without codes.
    const Row rows[] = {
        {0, 7, "Comp.8", "Cmp8"},         {1, 9, "Comp.10", "Cmp10"},
        {2, 0, "Mem A1", "MA1"},          {2, 7, "Fill1 A", "F1A"},
        {2, 10, "Mem B1", "MB1"},         {2, 15, "Mem B6", "MB6"},
        {2, 17, "Fill1 B", "F1 B"},       {2, 18, "Fill2 B", "F2B"},
        {2, 20, "", ""},
        {3, 6, "A Fi1l1", "AFi1"},        {3, 7, "A Fill2", "AFi2"},
        {4, 10, "B VBr.1", "BVr1"},       {5, 12, "B VBr.3", "BVr3"},
        {5, 16, "B Fi1l1", "BFi1"},       {5, 23, "C VCr.4", "CVr4"},
        {5, 29, "C End.2", "CEn2"},
        {6, 8, "FitoVarBsc", "FiVB"},     {10, 9, "FitVarAdv", "FiVA"},
        {8, 11, "End.Adv", "EndA"},
        {11, 6, "End. 1", "End1"},        {12, 8, "Fill 1", "Fil1"},
        {13, 6, "Fill 1", "Fil1"},        {13, 8, "End. 1", "End1"},
        {14, 3, "Major", "Maj"},          {15, 0, "Basic", "Basc"},
        {15, 4, "Fill Var.", "FilV"},     {17, 11, "Fill 4", "Fil4"},
        {20, 1, "Main Var.", "MaVr"},     {21, 7, "End. 2", "End2"},
        {22, 0, "Main 1", "Vr1"},         {22, 9, "End. 2", "En2"},
        {23, 0, "Com/Ar.A", "ArA"},       {23, 8, "Ending", "End"},
        {24, 8, "Fill 3", "Fi3"},         {25, 10, "Break", "Brk"},
        {26, 11, "To End", "ToE"},        {27, 13, "End. 3", "En3"},
        {28, 0, "", ""},
        {29, 7, "Fil1+Arr2", "" },        {29, 11, "End+Arr2", ""},
        {31, 5, "(Fill 1)", ""},          {32, 15, "Part 16", ""},
        {37, 5, "Var 6", "Vr6"},          {37, 6, "Intro", "Int"},
        {38, 5, "Intro 2", "In2"},        {38, 9, "Fill 4", "Fi4"},
        {39, 0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model) + " part " + std::to_string(row.part));
        const auto model = static_cast<std::uint8_t>(row.model);
        const auto part = static_cast<std::uint8_t>(row.part);
        EXPECT_EQ(GetPartNameShort(model, part), row.shortName);
        EXPECT_EQ(GetPartNameCode(model, part), row.code);
    }
}

// The limits are reached exactly: "FitoVarBsc" has ten characters and "Cmp10" has five, so a
// longer text for any model shows up here.
TEST_F(PartNamesTest, ShortNamesFitTenCharactersAndCodesFive) {
    // Both flags are set so that model 33 is measured with its four-main tables, which have more
    // parts than the two-main ones.
    SourceHas4Variations = true;
    DestHas4Variations = true;
    // The loop counts in int, since a byte could never reach 256. Model numbers and parts without
    // a name return an empty string, which meets the limits.
    for (int model = 0; model < 256; ++model)
        for (int part = 0; part < 32; ++part) {
            SCOPED_TRACE("model " + std::to_string(model) + " part " + std::to_string(part));
            EXPECT_LE(GetPartNameShort(static_cast<std::uint8_t>(model), static_cast<std::uint8_t>(part)).size(), 10u);
            EXPECT_LE(GetPartNameCode(static_cast<std::uint8_t>(model), static_cast<std::uint8_t>(part)).size(), 5u);
        }
}

// The part is counted within a bank here, and the bank comes from CurrentBank. For model 2 the
// memory number is 6 * bank + part + 1, so part 0 of bank 1 is Memory 7 and part 5 of bank 2 is
// Memory 18; the other roles carry the bank letter.
TEST_F(PartNamesTest, TechnicsSlotNamesCarryTheBank) {
    struct Row {
        int model, part, bank;
        const char* expected;
    };
    // The last rows mark the range of the lookup: models 0, 6 and 33 have no slot names, and part
    // 10 is past the ten slots of a bank.
    const Row rows[] = {
        {1, 0, 0, "Composer 1"},  {1, 5, 0, "Composer 6"},   {1, 6, 0, "Cp. 7 (Intro)"},
        {1, 7, 0, "Cp. 8 (Fill 1)"}, {1, 8, 0, "Cp. 9 (Fill 2)"}, {1, 9, 0, "Cp. 10 (End)"},
        {2, 0, 0, "Memory 1"},    {2, 5, 0, "Memory 6"},     {2, 6, 0, "Intro (A)"},
        {2, 7, 0, "Fill 1 (A)"},  {2, 8, 0, "Fill 2 (A)"},   {2, 9, 0, "Ending (A)"},
        {2, 0, 1, "Memory 7"},    {2, 9, 1, "Ending (B)"},   {2, 5, 2, "Memory 18"},
        {3, 0, 0, "A Vari 1"},    {4, 3, 0, "A Vari 4"},     {5, 4, 0, "A Intro 1"},
        {5, 5, 0, "A Intro 2"},   {5, 6, 0, "A Fill 1"},     {5, 7, 0, "A Fill 2"},
        {5, 8, 0, "A Ending 1"},  {5, 9, 0, "A Ending 2"},   {3, 9, 2, "C Ending 2"},
        {0, 0, 0, ""},            {1, 10, 0, ""},            {5, 10, 0, ""},
        {6, 0, 0, ""},            {33, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model) + " part " + std::to_string(row.part) + " bank " +
                     std::to_string(row.bank));
        // The bank is not an argument of the lookup, so it has to be set before the call for every
        // row.
        CurrentBank = static_cast<std::uint8_t>(row.bank);
        EXPECT_EQ(GetTechnicsPartName(static_cast<std::uint8_t>(row.model), static_cast<std::uint8_t>(row.part)),
                  row.expected);
    }
}

}  // namespace
}  // namespace qv
