/*
 * Checks how AssignParts fills PartAssignment, the table that gives for a destination part the
 * source part that feeds it. Source and Destination write the role lists and counts into globals,
 * AssignParts works from them and the two model numbers, and Fed reads the result back through a
 * destination role list. Source parts are numbered so that an expected value shows its role at
 * once, such as 12 for the third intro. Globals set for one case stay for the next, so whatever a
 * case depends on must be set before its AssignParts call.
 */
#include "convert/part_assignment.h"

#include <gtest/gtest.h>

#include "engine_test_state.h"

namespace qv {
namespace {

// Source parts: mains 0-5 (A-F), intros 10-13, fills 20-25, endings 30-33.
constexpr std::uint8_t A = 0, B = 1, C = 2, D = 3, E = 4, F = 5;
// Expected in PartAssignment where a rule leaves a destination part without a source. The role
// lists hold the same value in entries that name no part.
constexpr std::uint8_t kNone = kUnusedPart;

class PartAssignmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that the settings below hold whatever it does to them. Tests of
        // a model rule change the models afterwards.
        testing::ResetEngineState();
        // A neutral pair: no maker rule names either model.
        SourceModel = 22;        // Wersi Open Art System
        DestinationModel = 33;   // Yamaha Style File Format
        DestinationPartCount = 33;
        // 77 is neither a source part that the fixture hands out nor kNone, so an entry that still
        // holds it was not written by AssignParts.
        PartAssignment.fill(77);
    }
    // The bases 0, 10, 20 and 30 keep the roles apart for up to ten parts each: Source(2, 3, 1, 1)
    // lists the intros 10, 11 and 12, and a fed value of 30 can only be the first ending.
    void Source(int mains, int intros, int fills, int endings) {
        Roles(SourceMainParts, mains, 0);
        Roles(SourceIntroParts, intros, 10);
        Roles(SourceFillParts, fills, 20);
        Roles(SourceEndingParts, endings, 30);
        SourcePartRoleCounts = {Count(mains), Count(intros), Count(fills), Count(endings)};
    }
    // Destination parts: mains from 0, then intros, fills and endings in turn.
    void Destination(int mains, int intros, int fills, int endings) {
        Roles(MainParts, mains, 0);
        // Each role starts where the one before it ends: Destination(2, 1, 5, 1) gives mains 0 and
        // 1, intro 2, fills 3 to 7 and ending 8. The sum of the four counts is therefore the first
        // part that no list names.
        Roles(IntroParts, intros, Count(mains));
        Roles(FillParts, fills, Count(mains + intros));
        Roles(EndingParts, endings, Count(mains + intros + fills));
        PartRoleCounts = {Count(mains), Count(intros), Count(fills), Count(endings)};
    }
    static std::uint8_t Count(int n) { return static_cast<std::uint8_t>(n); }
    // Role lists count from 1, so entry 0 stays kUnusedPart, as do the entries after the last
    // part: count 3 and first 10 put 10, 11 and 12 into entries 1 to 3. The count must stay below
    // the size of the list.
    static void Roles(PartRoleList& list, int count, int first) {
        list.fill(kUnusedPart);
        for (int n = 1; n <= count; ++n) list[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(first + n - 1);
    }
    // What the destination parts of a role list receive, entries 1 to count.
    static std::vector<std::uint8_t> Fed(const PartRoleList& list, int count) {
        std::vector<std::uint8_t> fed;
        // Two lookups in a row: the list entry names a destination part, and PartAssignment at
        // that part names its source. The entries read must therefore be parts of the table, which
        // holds after Destination with the same count.
        for (int n = 1; n <= count; ++n) fed.push_back(PartAssignment[list[static_cast<std::size_t>(n)]]);
        return fed;
    }
};

// More destination mains than source mains repeat the source in blocks (two into six gives A three
// times, then B three times), while four into six plays all four and then B and D again. Fewer
// take a selection that ends with the last source main, as B and D for four into two.
TEST_F(PartAssignmentTest, MainPatternsFollowTheCountsOfBothSides) {
    struct Case { int sourceMains; int destMains; std::vector<std::uint8_t> fed; };
    const Case cases[] = {
        {2, 2, {A, B}},
        {2, 4, {A, A, B, B}},
        {2, 6, {A, A, A, B, B, B}},
        {4, 2, {B, D}},
        {4, 4, {A, B, C, D}},
        {6, 4, {A, C, E, F}},
        {1, 3, {A, A, A}},
        {6, 6, {A, B, C, D, E, F}},
        {4, 6, {A, B, C, D, B, D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sourceMains << " -> " << c.destMains);
        // One part in each other role on both sides, so that only the number of mains differs
        // between cases.
        Source(c.sourceMains, 1, 1, 1);
        Destination(c.destMains, 1, 1, 1);
        AssignParts();
        EXPECT_EQ(Fed(MainParts, c.destMains), c.fed);
    }
}

// The second case has four source mains against two destination mains, which the fitting rules
// would turn into B and D. Getting the identity there shows that the layouts are not compared for
// an arrangement source.
TEST_F(PartAssignmentTest, SameModelOrArrangementSourceGivesTheIdentityUpToThePartCount) {
    struct Case { const char* what; std::uint8_t source; int sourceMains; };
    const Case cases[] = {
        {"same model, same layout", 33, 2},
        {"arrangement source, any layout", 32, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case has already written entries 0 to 4, so without a new fill the second
        // could pass on its results.
        PartAssignment.fill(77);
        SourceModel = c.source;
        // Two mains, one intro, one fill and one ending make five parts, so the identity ends with
        // entry 4 and the entries from 5 on keep their start value.
        DestinationPartCount = 5;
        Source(c.sourceMains, 1, 1, 1);
        Destination(2, 1, 1, 1);
        AssignParts();
        for (std::size_t p = 0; p < PartAssignment.size(); ++p)
            EXPECT_EQ(PartAssignment[p], p < 5 ? p : 77u) << "entry " << p;
    }
}

TEST_F(PartAssignmentTest, SameModelOfAnotherLayoutIsFittedByTheRules) {
    // A Yamaha style of four mains into a Yamaha destination of two, and back.
    SourceModel = 33;
    // The part count is kept equal to the sum of the destination's roles: 2 + 2 + 4 + 2 here, and
    // 4 + 3 + 5 + 3 for the way back.
    DestinationPartCount = 10;
    Source(4, 3, 5, 3);
    Destination(2, 2, 4, 2);
    AssignParts();
    EXPECT_EQ(Fed(MainParts, 2), (std::vector<std::uint8_t>{B, D}));
    EXPECT_EQ(Fed(IntroParts, 2), (std::vector<std::uint8_t>{10, 12}));
    EXPECT_EQ(Fed(EndingParts, 2), (std::vector<std::uint8_t>{30, 32}));

    DestinationPartCount = 15;
    Source(2, 2, 4, 2);
    Destination(4, 3, 5, 3);
    AssignParts();
    EXPECT_EQ(Fed(MainParts, 4), (std::vector<std::uint8_t>{A, A, B, B}));
    EXPECT_EQ(Fed(EndingParts, 3), (std::vector<std::uint8_t>{30, 31, 31}));
    // The highest source part here is 31, the second ending. The limit of 40 lets the source parts
    // through and catches kNone.
    for (std::size_t p = 0; p < 15; ++p) EXPECT_LT(PartAssignment[p], 40) << "every part fed, entry " << p;
}

// The layout uses parts 0 to 4. The entries from 5 to 31 get the first source main instead of
// staying unwritten, and entry 32 lies past the range that the rules fill.
TEST_F(PartAssignmentTest, PartsNoListNamesAreFedByTheFirstSourceMainAndEntry32Stays) {
    Source(2, 1, 1, 1);
    Destination(2, 1, 1, 1);
    AssignParts();
    for (std::size_t p = 5; p < 32; ++p) EXPECT_EQ(PartAssignment[p], A) << "entry " << p;
    EXPECT_EQ(PartAssignment[32], 77);
}

TEST_F(PartAssignmentTest, IntrosOfAShorterSource) {
    struct Case { const char* what; int sourceIntros; int destIntros; std::vector<std::uint8_t> fed; };
    const Case cases[] = {
        {"one into three: the middle stays unfed", 1, 3, {10, kNone, 10}},
        {"one into four: the second stays unfed", 1, 4, {10, kNone, 10, 10}},
        {"one into two", 1, 2, {10, 10}},
        {"two into two", 2, 2, {10, 11}},
        {"four into two: the last two", 4, 2, {12, 13}},
        {"four into three: the last three", 4, 3, {11, 12, 13}},
        {"three into one: the third", 3, 1, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The endings get the same counts as the intros, so one table of cases serves both roles.
        Source(1, c.sourceIntros, 1, c.sourceIntros);
        Destination(1, c.destIntros, 1, c.destIntros);
        AssignParts();
        EXPECT_EQ(Fed(IntroParts, c.destIntros), c.fed);
        // The endings follow the same rules, without the middle entry's special step.
        std::vector<std::uint8_t> endings = c.fed;
        // Source endings are numbered 20 above the intros, so the expected intros {11, 12, 13}
        // become the endings {31, 32, 33}. An unfed entry has no number to move and stays kNone.
        for (auto& part : endings)
            if (part != kNone) part = static_cast<std::uint8_t>(part + 20);
        // For one into three the loop above has made {30, kNone, 30}; the whole list is replaced
        // by {30, 30, 30}, because the gap belongs to the intros alone.
        if (c.sourceIntros == 1 && c.destIntros >= 3) endings.assign(static_cast<std::size_t>(c.destIntros), 30);
        EXPECT_EQ(Fed(EndingParts, c.destIntros), endings);
    }
}

// One exchange is made for the source and one for the destination. When both apply, {10, 11}
// becomes {11, 10} and then {10, 11} again, so the result looks like no exchange at all.
TEST_F(PartAssignmentTest, KorgSourcesAndDestinationsExchangeTheirFirstTwoIntrosAndEndings) {
    struct Case { const char* what; std::uint8_t source; std::uint8_t destination; bool exchanged; };
    const Case cases[] = {
        {"Korg source, Yamaha destination", 12, 33, true},
        {"Yamaha source, Korg destination", 33, 12, true},
        {"two Korg models: both exchanges", 11, 13, false},
        {"no Korg", 22, 33, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceModel = c.source;
        DestinationModel = c.destination;
        Source(2, 2, 2, 2);
        Destination(2, 2, 2, 2);
        AssignParts();
        const std::vector<std::uint8_t> intros = c.exchanged ? std::vector<std::uint8_t>{11, 10}
                                                             : std::vector<std::uint8_t>{10, 11};
        const std::vector<std::uint8_t> endings = c.exchanged ? std::vector<std::uint8_t>{31, 30}
                                                              : std::vector<std::uint8_t>{30, 31};
        EXPECT_EQ(Fed(IntroParts, 2), intros);
        EXPECT_EQ(Fed(EndingParts, 2), endings);
    }
}

// The first destination intro takes the last one the source has, 10 for one intro up to 13 for
// four, and the second stays kNone even when the source could fill it.
TEST_F(PartAssignmentTest, PegasusDestinationKeepsItsSecondIntroAndEndingUnfed) {
    struct Case { int sourceIntros; std::uint8_t first; };
    const Case cases[] = {{1, 10}, {2, 11}, {3, 12}, {4, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceIntros);
        DestinationModel = 21;
        Source(2, c.sourceIntros, 2, c.sourceIntros);
        Destination(2, 2, 2, 2);
        AssignParts();
        EXPECT_EQ(Fed(IntroParts, 2), (std::vector<std::uint8_t>{c.first, kNone}));
        EXPECT_EQ(Fed(EndingParts, 2), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.first + 20), kNone}));
    }
}

TEST_F(PartAssignmentTest, RolandSourceIntoLaterTechnicsUsesTheSecondIntroWithTheOption) {
    struct Case { std::uint8_t destination; std::int16_t option; std::uint8_t intro; std::uint8_t ending; };
    const Case cases[] = {
        {3, kTrue, 11, 31},  {5, kTrue, 11, 31},   // KN3000, KN5000 with the option
        {3, kFalse, 10, 30}, {5, kFalse, 10, 30},  // without it
        {1, kTrue, 11, 31},                        // KN1000: the rule for the early models
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.destination} << " option " << c.option);
        SourceModel = 8;
        DestinationModel = c.destination;
        RolIntEnd = c.option;
        Source(2, 2, 2, 2);
        // A single destination intro and ending force a choice between the two that the source
        // offers, which makes the effect of RolIntEnd visible.
        Destination(4, 1, 4, 1);
        AssignParts();
        EXPECT_EQ(Fed(IntroParts, 1), std::vector<std::uint8_t>{c.intro});
        EXPECT_EQ(Fed(EndingParts, 1), std::vector<std::uint8_t>{c.ending});
    }
}

TEST_F(PartAssignmentTest, FillRulesForKetronDestinations) {
    // A four-fill SFF source into a four-fill Ketron X1: the fourth variation decides.
    SourceModel = 33;
    DestinationModel = 25;
    Source(4, 2, 4, 2);
    Destination(4, 2, 4, 2);
    // With four variations the fourth destination fill asks for the fifth source fill. This source
    // has only four, so the entry stays unfed; with the flag off the third and fourth change
    // places instead.
    SourceHas4Variations = true;
    AssignParts();
    EXPECT_EQ(Fed(FillParts, 4), (std::vector<std::uint8_t>{20, 21, 22, kNone}));
    SourceHas4Variations = false;
    AssignParts();
    EXPECT_EQ(Fed(FillParts, 4), (std::vector<std::uint8_t>{20, 21, 23, 22}));

    // The fifth fill of a Ketron SD1 plays the first source ending.
    SourceModel = 23;
    DestinationModel = 26;
    Source(2, 1, 1, 1);
    // One source fill serves the first four destination fills, and the fifth leaves the fill role
    // altogether: 30 is an ending.
    Destination(2, 1, 5, 1);
    AssignParts();
    EXPECT_EQ(Fed(FillParts, 5), (std::vector<std::uint8_t>{20, 20, 20, 20, 30}));
}

// The models can change the pattern for equal counts: two into four alternates as 20, 21, 20, 21
// for destination 33 but doubles as 20, 20, 21, 21 for destination 8.
TEST_F(PartAssignmentTest, FillPatternsFollowTheCountsOfBothSides) {
    // Source fills are parts 20 to 25.
    struct Case {
        const char* what;
        std::uint8_t source, destination;
        int sourceFills, destFills;
        std::vector<std::uint8_t> fed;
    };
    const Case cases[] = {
        {"two into four: each source fill twice", 22, 33, 2, 4, {20, 21, 20, 21}},
        {"four into three: the third takes the fourth", 22, 33, 4, 3, {20, 21, 23}},
        {"four into two: the second and the fourth", 22, 33, 4, 2, {21, 23}},
        {"an SFF source without a fifth fill keeps its first", 33, 22, 4, 2, {20, 23}},
        {"six into four", 22, 33, 6, 4, {20, 22, 24, 25}},
        {"three into six", 22, 33, 3, 6, {20, 21, 22, 20, 21, 22}},
        {"two into a Roland's four", 22, 8, 2, 4, {20, 20, 21, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceModel = c.source;
        DestinationModel = c.destination;
        Source(2, 1, c.sourceFills, 1);
        Destination(2, 1, c.destFills, 1);
        AssignParts();
        EXPECT_EQ(Fed(FillParts, c.destFills), c.fed);
    }
}

TEST_F(PartAssignmentTest, PegasusSourcesFeedEveryIntroFromTheirFirst) {
    // Three intros into three: the Wersi Pegasus models (20 and 21) give each destination
    // intro their first; the models beside them give them in turn.
    struct Case {
        std::uint8_t source;
        std::vector<std::uint8_t> intros;
        std::vector<std::uint8_t> endings;
    };
    const Case cases[] = {
        {19, {10, 11, 12}, {30, 31, 32}},
        {20, {10, 10, 10}, {30, 30, 30}},
        {21, {10, 10, 10}, {30, 30, 30}},
        {22, {10, 11, 12}, {30, 31, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.source));
        SourceModel = c.source;
        // Three into three needs no fitting, so a result other than 10, 11, 12 comes from the rule
        // for the source model.
        Source(2, 3, 2, 3);
        Destination(2, 3, 2, 3);
        AssignParts();
        EXPECT_EQ(Fed(IntroParts, 3), c.intros);
        EXPECT_EQ(Fed(EndingParts, 3), c.endings);
    }
}

// The cases stand in pairs on either side of a range's end, so a bound moved by one model number
// fails here.
TEST_F(PartAssignmentTest, ModelRulesHoldUpToTheEdgesOfTheirRanges) {
    struct Case {
        const char* what;
        std::uint8_t source, destination;
        std::uint8_t intro;       // what the first destination intro receives
        std::uint8_t fourthFill;  // what the fourth destination fill receives
    };
    const Case cases[] = {
        // One intro from four: the Generalmusic WK2 to Genesys (16 to 19) give their fourth.
        {"WX2 source (15)", 15, 33, 10, 23},
        {"WK2 source (16)", 16, 33, 13, 23},
        {"Genesys source (19)", 19, 33, 13, 23},
        {"Pegasus source (20)", 20, 33, 10, 23},
        // An SFF source of four variations: the fourth fill of a Ketron (25 to 27) is
        // the fifth.
        {"SFF into Solton MS 40 (24)", 33, 24, 10, 23},
        {"SFF into Ketron X1 (25)", 33, 25, 10, 24},
        {"SFF into Ketron XD9 (27)", 33, 27, 10, 24},
        {"SFF into model 28", 33, 28, 10, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceModel = c.source;
        DestinationModel = c.destination;
        SourceHas4Variations = true;
        // Four intros and five fills make the special choices possible: 13 is the fourth intro and
        // 24 the fifth fill. Without the rules the results are 10 and 23.
        Source(4, 4, 5, 1);
        Destination(4, 1, 4, 1);
        AssignParts();
        EXPECT_EQ(Fed(IntroParts, 1), std::vector<std::uint8_t>{c.intro});
        EXPECT_EQ(Fed(FillParts, 4)[3], c.fourthFill);
    }

    // The second source intro and ending for the KN800 to KN2000 (0 to 2) and the Kawai
    // Z 1000 (37) from a listed source such as the Solton MS 40 (24).
    struct Second {
        std::uint8_t destination;
        std::uint8_t intro;
    };
    // Models 2 and 37 lie inside the rule and 3 and 38 just past it, where the first intro, 10, is
    // used.
    const Second seconds[] = {{2, 11}, {3, 10}, {37, 11}, {38, 10}};
    for (const Second& c : seconds) {
        SCOPED_TRACE(static_cast<int>(c.destination));
        SourceModel = 24;
        DestinationModel = c.destination;
        Source(2, 2, 2, 2);
        Destination(2, 1, 2, 1);
        AssignParts();
        EXPECT_EQ(Fed(IntroParts, 1), std::vector<std::uint8_t>{c.intro});
        EXPECT_EQ(Fed(EndingParts, 1), std::vector<std::uint8_t>{static_cast<std::uint8_t>(c.intro + 20)});
    }
}

TEST_F(PartAssignmentTest, RoleEntriesThatNameNoPartOfTheTableAreSkipped) {
    // Lists with gaps (99) and damaged entries beyond the table (33 to 98, 100 and up)
    // where every rule writes through them: nothing may land outside the table, and the
    // entries that the damaged lists would name keep the start value.
    const std::uint8_t badEntries[] = {kNone, 33, 40, 98, 100, 200, 255};
    for (std::uint8_t bad : badEntries) {
        SCOPED_TRACE(static_cast<int>(bad));
        // These destinations have rules of their own, tested above, that pick particular list
        // entries, so the bad values are reached by more than the general fitting.
        for (std::uint8_t destination : {std::uint8_t{21}, std::uint8_t{26}, std::uint8_t{3}, std::uint8_t{12}}) {
            SourceModel = 8;
            DestinationModel = destination;
            RolIntEnd = kTrue;
            Source(4, 4, 6, 4);
            PartAssignment.fill(77);
            for (PartRoleList* list : {&MainParts, &IntroParts, &FillParts, &EndingParts}) list->fill(bad);
            // Destination is not called here, since it would write good lists. The counts are set
            // by hand so that the rules still go through the damaged entries.
            PartRoleCounts = {4, 2, 4, 2};
            AssignParts();
            // With no usable list entry, parts 0 to 31 count as parts that no list names and get
            // the first source main.
            for (std::size_t p = 0; p < 32; ++p) ASSERT_EQ(PartAssignment[p], A) << "entry " << p;
            EXPECT_EQ(PartAssignment[32], 77);
        }
    }
}

}  // namespace
}  // namespace qv
