/*
 * Checks the decision rules of the converter without any window: part structure per model,
 * captions and colours, assignment lines, option rows, load choices, popup lists and the questions
 * asked before saving. Much of the input and output is global state, such as SourceModel,
 * DestinationModel, PartAssignment and the part role tables, so a test first sets these globals,
 * then calls the rule and reads its result or the changed globals. The fixture resets that state
 * before each test. Part numbers count from 0, the role tables are filled from index 1, and 99
 * marks an entry without a part.
 */
#include "converter/converter_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/fake_platform.h"
#include "convert/convert_state.h"
#include "converter/converter.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "frame/model_table.h"
#include "makers/korg/korg.h"
#include "makers/yamaha/yamaha.h"
#include "model/buffers.h"

namespace qv {
namespace {

class ConverterRulesTest : public ::testing::Test {
protected:
    // The model names and tables are set up after the resets, so each test starts from the same
    // filled tables, whatever test ran before it.
    void SetUp() override {
        ResetFrameState();
        ResetConvertState();
        ResetConverterState();
        ResetKorgState();
        ResetModelState();
        ResetFakePlatform();
        InitModelNames();
        InitModelTables();
        // Both layout flags are changed by tests below and steer the part structure and the popup
        // lists, so they start from a fixed value here.
        SourceHas4Variations = false;
        DestHas4Variations = false;
    }
};

// The relation depends on direction: 17 to 15 counts as the same company but 15 to 17 does not,
// and likewise 24 to 26 against 26 to 24. Equal numbers are no shortcut either, as 14 to 14 is
// false and 28 to 28 is true. Callers must keep source and destination in order.
TEST_F(ConverterRulesTest, SameCompanyFollowsTheModelNames) {
    struct Case { int s, d; bool same; };
    const Case cases[] = {
        {14, 14, false}, {15, 17, false}, {17, 15, true},  {13, 13, false}, {16, 16, false},
        {22, 22, false}, {24, 26, true},  {23, 26, false}, {26, 24, false}, {31, 32, true},
        {34, 33, true},  {2, 5, true},    {6, 10, true},   {11, 12, true},  {11, 13, false},
        {27, 23, false}, {28, 28, true},  {39, 5, false},  {20, 21, true},  {20, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + " -> " + std::to_string(c.d));
        EXPECT_EQ(SameCompany(static_cast<std::uint8_t>(c.s), static_cast<std::uint8_t>(c.d)), c.same);
    }
}

TEST_F(ConverterRulesTest, InitSourceParasSetsEachModelsStructure) {
    struct Case {
        int model, sourceModel;
        bool sff4, freestyleNew;
        int parts;
        std::uint8_t firstFill, firstEnding, chordGroups, tracks;
        std::array<std::uint8_t, 3> types;
        const char* marker;
    };
    // Models 30 and 33 appear twice because a flag picks their structure: model 30 has 6 parts in
    // the new format and 12 otherwise, model 33 has 15 parts with four variations and 10 without.
    const Case cases[] = {
        {0, 0, false, false, 8, 5, 7, 3, 5, {0, 3, 4}, "*K.8"},
        {4, 4, false, false, 10, 6, 8, 3, 5, {0, 3, 4}, "*K15"},
        {9, 9, false, false, 12, 6, 10, 3, 8, {0, 3, 4}, "*G1.0"},
        {12, 12, false, false, 10, 8, 6, 6, 6, {0, 1, 3}, "*i30"},
        {13, 13, false, false, 10, 6, 8, 6, 8, {0, 1, 3}, "*p80"},
        {16, 16, false, false, 16, 8, 12, 3, 5, {0, 3, 4}, "*WK2"},
        {20, 20, false, false, 8, 2, 6, 8, 8, {0, 1, 3}, "*Peg"},
        {21, 21, false, false, 8, 2, 6, 6, 8, {0, 1, 3}, "*Pg+"},
        {25, 25, false, false, 14, 7, 11, 3, 8, {0, 2, 3}, "*X1"},
        {27, 27, false, false, 14, 7, 11, 3, 8, {0, 1, 3}, "*XD"},
        {30, 30, false, true, 6, 2, 5, 3, 5, {0, 3, 4}, "*FSt"},
        {30, 30, false, false, 12, 4, 10, 3, 5, {0, 3, 4}, "*FSt"},
        {33, 33, true, false, 15, 7, 12, 3, 8, {0, 1, 3}, "*SFF"},
        {33, 33, false, false, 10, 4, 8, 3, 8, {0, 1, 3}, "*SFF"},
        {38, 38, false, false, 12, 6, 10, 2, 8, {0, 1, 3}, "*CP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker + std::string(" model ") + std::to_string(c.model));
        // The source model and both format flags are inputs of InitSourceParas besides its
        // argument, so they have to be set before the call.
        SourceModel = static_cast<std::uint8_t>(c.sourceModel);
        SourceHas4Variations = c.sff4;
        FreestyleNewFormat = c.freestyleNew;
        InitSourceParas(static_cast<std::uint8_t>(c.model));
        EXPECT_EQ(SourcePartCount, c.parts);
        // Index 1 holds the first part of a role. For model 0 the first fill is part 5 and the
        // first ending part 7, which is the last of its 8 parts.
        EXPECT_EQ(SourceFillParts[1], c.firstFill);
        EXPECT_EQ(SourceEndingParts[1], c.firstEnding);
        EXPECT_EQ(ImpChordGroups, c.chordGroups);
        EXPECT_EQ(ImpTracksPerChord, c.tracks);
        EXPECT_EQ(SourceTrackTypes[0], c.types[0]);
        EXPECT_EQ(SourceTrackTypes[1], c.types[1]);
        EXPECT_EQ(SourceTrackTypes[2], c.types[2]);
        // Entry 9 of the track types is 4 for every model in the table, so it is checked against a
        // constant and not kept in the rows.
        EXPECT_EQ(SourceTrackTypes[9], 4);
        EXPECT_EQ(FileNameMarker, c.marker);
    }
}

TEST_F(ConverterRulesTest, ModelsWithoutStructureKeepTheLastButClearTheRoles) {
    SourceModel = 6;
    InitSourceParas(6);
    ASSERT_EQ(SourcePartCount, 12);
    // The call for model 28 finds no structure of its own. Part count 12, marker and chord groups
    // stay as model 6 left them, while the main and ending roles go back to 99. Code that reads
    // the part count after such a call therefore sees the former model's value.
    InitSourceParas(28);
    EXPECT_EQ(SourcePartCount, 12);
    EXPECT_EQ(FileNameMarker, "*E86");
    EXPECT_EQ(SourceMainParts[1], 99);
    EXPECT_EQ(SourceEndingParts[2], 99);
    EXPECT_EQ(ImpChordGroups, 3);
}

// The same caption can have another colour on each side: "Minor" is an intro only as a
// destination, and "Var En2" is an ending only as a source. The table holds pointers, so the
// colours are read when the check runs.
TEST_F(ConverterRulesTest, CaptionColoursFollowTheirSide) {
    struct Case { const char* caption; std::uint32_t* src; std::uint32_t* dst; };
    const Case cases[] = {
        {"Ending 1", &PartColorEnding, &PartColorEnding},
        {"Minor", &PartColorOther, &PartColorIntro},
        {"Intro 2", &PartColorIntro, &PartColorIntro},
        {"Main A", &PartColorOther, &PartColorOther},
        {"Break", &PartColorBreak, &PartColorBreak},
        {"Fill In AA", &PartColorFill, &PartColorFill},
        {"Var En2", &PartColorEnding, &PartColorOther},
        {"Variation 1", &PartColorOther, &PartColorOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(SourcePartColour(c.caption), *c.src);
        EXPECT_EQ(DestinationPartColour(c.caption), *c.dst);
    }
}

TEST_F(ConverterRulesTest, TempoTextsAreLimited) {
    // Numbers outside 30 to 300 are moved to the nearer limit, and text without a number gives 30.
    // "1234" gives 123 and not 300, so the fourth digit is dropped before the limit applies;
    // "120.7" loses its fraction without rounding.
    const std::pair<const char*, int> cases[] = {{"25", 30},  {"450", 300}, {"1234", 123}, {"abc", 30},
                                                 {"120.7", 120}, {"", 30},   {"300", 300},  {"-50", 30}};
    for (const auto& [text, tempo] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseTempoText(text), tempo);
    }
}

TEST_F(ConverterRulesTest, MarkedNamesAreExactlyTheLimitLongAndMarkedOnce) {
    // Twelve letters and a marker of three make 15, so one more character is needed to reach the
    // fixed length of 16.
    const std::string marked = MarkedStyleName("Country Rock", "*K5", 16);
    EXPECT_EQ(marked.size(), 16U);
    EXPECT_NE(marked.find("*K5"), std::string::npos);
    EXPECT_EQ(marked.substr(0, 12), "Country Rock");
    // Marking a name that already has the marker must return it unchanged, or repeated saves would
    // eat into the name.
    EXPECT_EQ(MarkedStyleName(marked, "*K5", 16), marked);
    // The marker has priority over the name: with a limit of 8 and a marker of 4, only 4
    // characters are left for a name of 23.
    const std::string tight = MarkedStyleName("Very Long Style Name 12", "*E86", 8);
    EXPECT_EQ(tight.size(), 8U);
    EXPECT_NE(tight.find("*E86"), std::string::npos);
}

TEST_F(ConverterRulesTest, SlotLabelsAndBarTips) {
    EXPECT_EQ(KorgSlotLabel(12, 0), "01");
    EXPECT_EQ(KorgSlotLabel(11, 4), "05");
    EXPECT_EQ(KorgSlotLabel(13, 0), "U1-01");
    // Model 13 splits its slots into banks of 16, both counted from 1: index 17 is 16 + 1, so bank
    // U2 and slot 02. Models 11 and 12 only show the index plus one.
    EXPECT_EQ(KorgSlotLabel(13, 17), "U2-02");
    EXPECT_EQ(KorgSlotLabel(13, 18), "U2-03");
    EXPECT_EQ(PartBarsTip(1), "1 Bar ");
    EXPECT_EQ(PartBarsTip(4), "4 Bars ");
}

TEST_F(ConverterRulesTest, LineGeometryStepsTheMiddleSegments) {
    LineFrames f;
    f.srcLeft = 3030;
    f.srcTop = 570;
    f.srcPartWidth = 2850;
    // The line area runs from 250 right of the source part to 50 left of the destination: 6130 to
    // 7540 here. A fifth of this width, 282, is the distance to the first middle segment.
    f.dstLeft = 3030 + 2850 + 250 + 1410 + 50;   // dX - sX = 1410, q = 282
    f.dstTop = 570;
    for (int r = 0; r < 16; ++r) f.srcPartTop[r] = f.dstPartTop[r] = 840 + 360 * r;
    std::array<std::uint8_t, 33> assignment{};
    for (int r = 0; r < 10; ++r) assignment[r] = static_cast<std::uint8_t>(r);
    const auto lines = ComputeAssignmentLines(f, assignment.data(), 10, 10, true);
    ASSERT_EQ(lines.size(), 10U);
    const int sX = 3030 + 2850 + 250;
    // Each row moves its middle segment 76 further right, so the vertical pieces of neighbouring
    // rows do not lie on each other. Row 0 is at 6130 + 282 + 15 = 6427, row 1 at 6503.
    const int offsets[] = {15, 91, 167, 243};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(lines[r].mid.x1, sX + 282 + offsets[r]);
        EXPECT_EQ(lines[r].src.x1, sX);
        EXPECT_EQ(lines[r].dst.x2, f.dstLeft - 50);
        // A line leaves the source part 50 below its top and enters the destination part 200 below
        // its top: for row 0 at 570 + 840 + 50 = 1460 and 570 + 840 + 200 = 1610.
        EXPECT_EQ(lines[r].src.y1, 570 + 840 + 360 * r + 50);
        EXPECT_EQ(lines[r].dst.y1, 570 + 840 + 360 * r + 200);
        EXPECT_EQ(lines[r].arrowDown.x1, f.dstLeft - 110);
    }
}

TEST_F(ConverterRulesTest, LineHitsFindTheSourceAndTheFirstHitWins) {
    LineFrames f;
    f.srcLeft = 0;
    f.srcPartWidth = 1000;
    f.dstLeft = 3000;
    for (int r = 0; r < 16; ++r) f.srcPartTop[r] = f.dstPartTop[r] = 840 + 360 * r;
    std::array<std::uint8_t, 33> assignment{};
    // Rows left at 99 have no source part. Rows 0 and 1 share part 2, as one source part may feed
    // several destination parts.
    assignment.fill(99);
    assignment[0] = 2;
    assignment[1] = 2;
    assignment[2] = 5;
    // A hit answers with the source part and not with the row, so row 2 gives 5. The last argument
    // of HitAssignmentLine is the part already held, with -1 for none, and -1 is also the answer
    // for a miss.
    const auto lines = ComputeAssignmentLines(f, assignment.data(), 10, 3, true);
    // On the source segment of row 2 (fed by part 5).
    EXPECT_EQ(HitAssignmentLine(lines, assignment.data(), lines[2].src.x1 + 10, lines[2].src.y1, -1), 5);
    // Already holding part 2: a press on row 2's line keeps part 2.
    EXPECT_EQ(HitAssignmentLine(lines, assignment.data(), lines[2].src.x1 + 10, lines[2].src.y1, 2), 2);
    // Far from every line.
    EXPECT_EQ(HitAssignmentLine(lines, assignment.data(), 10, 10, -1), -1);
    // On the destination segment of row 1.
    EXPECT_EQ(HitAssignmentLine(lines, assignment.data(), lines[1].dst.x2 - 5, lines[1].dst.y1 + 10, -1), 2);
}

TEST_F(ConverterRulesTest, OptionRowsPerModelPair) {
    struct Case { int box, s, d; const char* key; };
    // The same box carries different options depending on the pair: box 3 is RolIntEnd for 6 to 3,
    // SeparateTracks for 3 to 7 and nothing for 6 to 2. An empty key in a row means that the box
    // must stay hidden.
    const Case cases[] = {
        {2, 6, 3, "RolandBassUp"}, {3, 6, 3, "RolIntEnd"}, {3, 6, 2, ""},
        {2, 3, 7, "LowBassRoland"}, {3, 3, 7, "SeparateTracks"}, {3, 3, 33, "UseXGVoices"},
        {5, 3, 33, "EasyStyle"}, {6, 3, 33, "Get7thFromMajor"}, {3, 3, 12, "KorgVarMajOnly"},
        {5, 3, 12, "IntroEnding7j7"}, {6, 3, 12, "Prefer7"}, {7, 3, 12, "NoMaMi7"},
        {3, 3, 13, "KorgVarMajOnly"}, {5, 3, 13, ""}, {7, 3, 13, ""}, {5, 3, 25, "AllowDoubleFill"},
        {5, 3, 21, "SolAdv"}, {6, 3, 20, "InFiEndAdvOnOff"}, {3, 3, 18, "WKOrientalKit"}, {8, 3, 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box) + ": " + std::to_string(c.s) + " -> " + std::to_string(c.d));
        const ConvertOptionRow row = OptionRowFor(c.box, static_cast<std::uint8_t>(c.s), static_cast<std::uint8_t>(c.d));
        EXPECT_EQ(row.shown, c.key[0] != '\0');
        EXPECT_EQ(row.key, c.key);
    }
    // The row points at the global option itself, so a change through flag reaches the setting.
    // Keys are found here in all lower and in all upper case.
    EXPECT_EQ(OptionRowForKey("markfilename").flag, &MarkFileName);
    EXPECT_TRUE(OptionRowForKey("IMMEDIATECONVERT").shown);
    // This row is shown but has no option behind it, so users of a row must test flag for null
    // before they read or write through it.
    EXPECT_EQ(OptionRowForKey("IMMEDIATECONVERT").flag, nullptr);
    EXPECT_FALSE(OptionRowForKey("").shown);
}

TEST_F(ConverterRulesTest, AbsentStoredOptionsKeepTheirDefault) {
    EXPECT_TRUE(StoredOptionValue("", true));
    EXPECT_FALSE(StoredOptionValue("", false));
    EXPECT_TRUE(StoredOptionValue("true", false));
    EXPECT_FALSE(StoredOptionValue("FALSE", true));
    // A text that is neither true nor false does not switch off an option whose default is on.
    EXPECT_TRUE(StoredOptionValue("maybe", true));
}

TEST_F(ConverterRulesTest, LoadEntryPerModelPair) {
    struct Case { int s, d; LoadEntry entry; bool withName; const char* pattern; };
    // Native and Import depend on the pair, not on the source alone: 24 goes natively to 26 but is
    // imported into 23. Model 5 into itself is refused, and 28 and 35 have no entry at all. The
    // pattern is empty unless the source needs a file mask, such as ".ALL" for 14.
    const Case cases[] = {
        {2, 5, LoadEntry::Native, true, ""},   {5, 5, LoadEntry::Refused, false, ""},
        {3, 6, LoadEntry::Import, false, ""},  {6, 9, LoadEntry::Native, true, ""},
        {6, 3, LoadEntry::Import, true, ""},   {11, 12, LoadEntry::Native, false, ""},
        {13, 12, LoadEntry::Import, false, ""}, {14, 5, LoadEntry::Import, true, ".ALL"},
        {16, 5, LoadEntry::Import, true, ".U0*"}, {18, 5, LoadEntry::Import, true, ".@**"},
        {17, 15, LoadEntry::Native, true, ""}, {20, 22, LoadEntry::Import, true, ""},
        {20, 21, LoadEntry::Native, true, ""}, {27, 23, LoadEntry::Native, true, ""},
        {24, 23, LoadEntry::Import, true, ""}, {24, 26, LoadEntry::Native, true, ""},
        {33, 5, LoadEntry::Import, true, ""},  {37, 38, LoadEntry::Native, true, ""},
        {37, 5, LoadEntry::Import, true, ".AL2"},  {38, 33, LoadEntry::Import, true, ".E51"},
        {28, 5, LoadEntry::None, false, ""},
        {35, 5, LoadEntry::None, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + " -> " + std::to_string(c.d));
        const LoadChoice choice =
            ChooseLoadEntry(static_cast<std::uint8_t>(c.s), static_cast<std::uint8_t>(c.d), false, false, "");
        EXPECT_EQ(choice.entry, c.entry);
        EXPECT_EQ(choice.statusWithName, c.withName);
        EXPECT_EQ(choice.pattern, c.pattern);
    }
    // For model 12 into itself the last argument decides which user bank flag is set, and it works
    // crosswise: "i40/50" sets setI30UserBank and "i30" sets setI40UserBank.
    const LoadChoice i40 = ChooseLoadEntry(12, 12, false, false, "i40/50");
    EXPECT_EQ(i40.entry, LoadEntry::Native);
    EXPECT_TRUE(i40.setI30UserBank);
    const LoadChoice i30 = ChooseLoadEntry(12, 12, false, false, "i30");
    EXPECT_TRUE(i30.setI40UserBank);
    EXPECT_EQ(ChooseLoadEntry(33, 33, true, false, "").entry, LoadEntry::Native);
    // A Yamaha style of either layout goes into the Yamaha destination: the style's own
    // layout (the same as the destination's) is no longer refused.
    EXPECT_EQ(ChooseLoadEntry(33, 33, true, true, "").entry, LoadEntry::Native);
    EXPECT_EQ(ChooseLoadEntry(33, 33, false, false, "").entry, LoadEntry::Native);
    EXPECT_FALSE(ChooseLoadEntry(37, 38, false, false, "").copyTimeSignature);
    // A Kawai import keeps the time signature it read from the file.
    EXPECT_FALSE(ChooseLoadEntry(37, 5, false, false, "").copyTimeSignature);
    EXPECT_FALSE(ChooseLoadEntry(38, 33, false, false, "").copyTimeSignature);
}

TEST_F(ConverterRulesTest, EmptySourcePartsFallBackWithinTheirRole) {
    // Destination: mains 0-3, intros 4-5, fills 6-7, endings 8-9 (a KN5000 layout).
    DestinationPartCount = 10;
    PartRoleCounts = {4, 2, 2, 2};
    MainParts.fill(99);
    IntroParts.fill(99);
    FillParts.fill(99);
    EndingParts.fill(99);
    for (int k = 0; k < 4; ++k) MainParts[k + 1] = static_cast<std::uint8_t>(k);
    IntroParts[1] = 4; IntroParts[2] = 5;
    FillParts[1] = 6; FillParts[2] = 7;
    EndingParts[1] = 8; EndingParts[2] = 9;
    SourceModel = 6;
    InitSourceParas(6);   // Roland: mains 2-5, intros 0-1, fills 6-9, endings 10-11
    // Destination part p takes source part p + 2, so main D in part 3 holds source part 5 and the
    // second ending in part 9 holds part 11. These are the two parts declared empty below.
    for (int p = 0; p < 10; ++p) PartAssignment[p] = static_cast<std::uint8_t>(p + 2 > 11 ? 11 : p + 2);
    PartAssignment[8] = 10;
    PartAssignment[9] = 11;
    // Parts 5 (main D), 11 (ending 2) are empty.
    const auto hasData = [](std::uint8_t part) { return part != 5 && part != 11; };
    // The result tells whether an assignment was changed. A replacement comes from the same role
    // and must have data, so a second call finds nothing left to do and returns false.
    EXPECT_TRUE(ReassignEmptyParts(hasData));
    EXPECT_EQ(PartAssignment[3], 4);    // main D falls back to main C
    EXPECT_EQ(PartAssignment[9], 10);   // ending 2 falls back to ending 1
    EXPECT_EQ(PartAssignment[0], 2);
    EXPECT_FALSE(ReassignEmptyParts(hasData));
}

TEST_F(ConverterRulesTest, SourceFormatPopupLists) {
    DestinationModel = 11;
    SourceModel = 5;
    auto korg = SourceFormatChoices(2, 0);
    ASSERT_EQ(korg.size(), 4U);
    EXPECT_EQ(korg[0].caption, "i1-i5/ ix300");
    EXPECT_FALSE(korg[0].visible);
    EXPECT_EQ(korg[1].caption, "i30, i40/50");
    // The last row of a list is its exit, with code -1 in place of a model code, which is why the
    // sizes below are one more than the number of formats.
    EXPECT_EQ(korg[3].code, -1);

    DestinationModel = 12;
    KorgDeviceName = "i30";
    korg = SourceFormatChoices(2, 0);
    // The second caption follows the Korg device: with an i30 as the destination the row offers
    // only the i40/50, where destination 11 gets "i30, i40/50".
    EXPECT_EQ(korg[1].caption, "i40/50");
    for (const FormatChoice& c : korg) EXPECT_TRUE(c.visible) << c.caption;

    // The Yamaha destination offers both layouts, its own among them, whichever it has.
    DestinationModel = 33;
    for (bool four : {true, false}) {
        DestHas4Variations = four;
        const auto yamaha = SourceFormatChoices(5, 0);
        ASSERT_EQ(yamaha.size(), 3U);
        for (const FormatChoice& c : yamaha) EXPECT_TRUE(c.visible) << c.caption << " four " << four;
    }

    DestinationModel = 5;
    EXPECT_EQ(SourceFormatChoices(0, 0).size(), 7U);   // six Technics models and the exit
    EXPECT_EQ(SourceFormatChoices(1, 0).size(), 6U);
    EXPECT_EQ(SourceFormatChoices(3, 0).size(), 6U);
    EXPECT_EQ(SourceFormatChoices(4, 0).size(), 4U);
    EXPECT_EQ(SourceFormatChoices(6, 0).size(), 7U);
    EXPECT_EQ(SourceFormatChoices(7, 0).size(), 3U);
    EXPECT_EQ(SourceFormatChoices(6, 0)[0].caption, "WS2/WS400");
    EXPECT_EQ(DirectFormatCode(0, 1), 29);
    EXPECT_EQ(DirectFormatCode(2, 1), 31);
    // -1 means that this entry has no single code. It opens a list of its own instead, which is
    // read below with SourceFormatChoices(1, 1).
    EXPECT_EQ(DirectFormatCode(1, 1), -1);
    SourceModel = 30;
    FreestyleNewFormat = true;
    const auto freestyle = SourceFormatChoices(1, 1);
    ASSERT_EQ(freestyle.size(), 3U);
    // The tick follows FreestyleNewFormat and not the model alone, since both layouts belong to
    // source model 30.
    EXPECT_TRUE(freestyle[1].checked);
    EXPECT_FALSE(freestyle[0].checked);
}

TEST_F(ConverterRulesTest, SaveQuestionsNameTheSourceAndTheSlot) {
    // The question is put together from numbered texts: 80, the source name, 78 and then 79. The
    // test fills in its own texts so that the whole sentence can be compared.
    MessageTexts[80] = "Save the User Style from ";
    MessageTexts[78] = " now";
    MessageTexts[79] = "? (i30-i50 Style)";
    MessageTexts[162] = "Slot ";
    MessageTexts[163] = "Go on?";
    EXPECT_EQ(SaveQuestionAfterLoad(6, 9), "Save the User Style from Roland E-96/86/66 RA-95 now? (i30-i50 Style)");
    KorgDeviceName = "i40";
    KorgI40UserBank = true;
    EXPECT_EQ(SaveQuestionAfterLoad(12, 12),
              "Save the User Style Bank from Korg i40-i50 now? (i40 User Style Bank)");
    bool slots = false;
    SelectedStyleIndex = 17;
    const std::string q = SaveQuestionAfterConvert(6, 13, slots);
    EXPECT_TRUE(slots);
    // Index 17 appears as U2-02, the same label that KorgSlotLabel(13, 17) gives.
    EXPECT_NE(q.find("Slot U2-02. Go on?"), std::string::npos);
    // slots is still true from the call before, so this also shows that the function clears the
    // flag itself when the destination has no slot choice.
    SaveQuestionAfterConvert(11, 12, slots);
    EXPECT_FALSE(slots);
}

TEST_F(ConverterRulesTest, DefaultVolumesWithinElevenTo127) {
    struct Case { const char* text; int value; };   // value 0: refused
    // Halves are rounded to the even neighbour, so 11.5 and 12.5 both give 12. The limit applies
    // after rounding: 127.5 becomes 128 and is refused. Values out of range are refused and not
    // moved to the limit, unlike the tempo.
    const Case cases[] = {{"100", 100}, {"200", 0}, {"10", 0}, {"abc", 0}, {"11.5", 12}, {"127.5", 0},
                          {"12.5", 12}, {"32868", 100}, {"99999999999999", 0}, {" 90", 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<int> v = ParseDefaultVolume(c.text);
        // 0 can stand for a refusal because the lowest accepted volume is 11.
        EXPECT_EQ(v.value_or(0), c.value);
    }
}

// A destination with fewer main variations than the source: the source mains with notes
// that no destination part takes are named; a main without notes, or one assigned, is not.
TEST_F(ConverterRulesTest, MainsLeftOutAreTheSourceMainsWithNotesNoDestinationPartTakes) {
    SourceMainParts.fill(99);
    for (std::uint8_t k = 0; k < 4; ++k) SourceMainParts[k + 1u] = k;
    SourcePartRoleCounts = {4, 3, 5, 3};
    SourcePartCount = 15;
    DestinationPartCount = 8;
    struct Case {
        int destinationMains;
        std::vector<std::uint8_t> assignment;   // destination part -> source part
        std::vector<std::uint8_t> withNotes;
        std::vector<std::uint8_t> left;
    };
    const Case cases[] = {
        {2, {0, 1, 4, 5, 7, 8, 12, 13}, {0, 1, 2, 3}, {2, 3}},   // four mains folded into two
        {2, {0, 1, 4, 5, 7, 8, 12, 13}, {0, 1, 3}, {3}},         // Main C holds nothing
        {2, {0, 3, 4, 5, 7, 8, 12, 2}, {0, 1, 2, 3}, {1}},       // assigned by hand
        {4, {0, 1, 4, 5, 7, 8, 12, 13}, {0, 1, 2, 3}, {}},       // as many mains: nothing folded
    };
    for (const Case& c : cases) {
        PartRoleCounts[0] = static_cast<std::uint8_t>(c.destinationMains);
        // Entries past the eight destination parts get 99 too, so nothing from the previous case
        // can count as taken.
        PartAssignment.fill(99);
        for (std::size_t p = 0; p < c.assignment.size(); ++p) PartAssignment[p] = c.assignment[p];
        const auto withNotes = c.withNotes;
        const auto left = MainsLeftOut([&withNotes](std::uint8_t part) {
            return std::find(withNotes.begin(), withNotes.end(), part) != withNotes.end();
        });
        EXPECT_EQ(left, c.left) << "mains " << c.destinationMains;
    }
    // A main holding the music of a part that is taken (Main D a copy of Main B) loses nothing.
    PartRoleCounts[0] = 2;
    PartAssignment.fill(99);
    for (std::uint8_t p = 0; p < 8; ++p) PartAssignment[p] = std::array<std::uint8_t, 8>{0, 1, 4, 5, 7, 8, 12, 13}[p];
    // The second function tells whether two parts hold the same music, with the left out part
    // first and the taken part second. Part 3 equals part 1, which is assigned, so only part 2 is
    // reported.
    EXPECT_EQ(MainsLeftOut([](std::uint8_t) { return true; }, [](std::uint8_t a, std::uint8_t b) { return a == 3 && b == 1; }),
              std::vector<std::uint8_t>{2});
    const std::string question = MainsLeftOutQuestion({"Main C", "Main D"}, 2);
    EXPECT_NE(question.find("2 main variations"), std::string::npos) << question;
    EXPECT_NE(question.find("Main C and Main D are not converted"), std::string::npos) << question;
}

}  // namespace
}  // namespace qv
