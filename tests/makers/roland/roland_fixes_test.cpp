// The Roland steps after a conversion (expression, bass programs, variation and selector
// numbers, E-600/500/300 part pairs), the track copies that keep the kept header in step,
// the E-600/500/300 fitting of a load and the track sorting.
#include <gtest/gtest.h>

#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "makers/roland/roland.h"
#include "model/content_tests.h"
#include "roland_test_support.h"
#include "common/fake_platform.h"
#include "state/converter_state.h"

namespace qv {
namespace {

using rolandtest::Bytes;
using rolandtest::Ev;
using rolandtest::PutTrack;
using rolandtest::TrackEvents;

class RolandFixes : public ::testing::Test {
protected:
    void SetUp() override { rolandtest::SetUpDestination(kRolandG1000Model); }
};

TEST_F(RolandFixes, FirstExpressionGetsTheTracksFinalValue) {
    struct Case {
        const char* what;
        std::vector<Ev> events;
        int expected;   // data2 of the first controller 11; -1: no such controller
    };
    const std::vector<Case> cases = {
        {"expression then program 27", {{0, 0xB0, 11, 100}, {10, 0xC0, 27, 0}, {20, 0x90, 60, 90, 10}}, 75},
        {"program 27 then expression", {{0, 0xC0, 27, 0}, {0, 0xB0, 11, 100}, {20, 0x90, 60, 90, 10}}, 100},
        {"program 61 after it", {{0, 0xB0, 11, 40}, {0, 0xC0, 61, 0}, {20, 0x90, 60, 90, 10}}, 127},
        {"the last of several", {{0, 0xB0, 11, 40}, {5, 0xB0, 11, 90}, {20, 0x90, 60, 90, 10}}, 90},
        // A track that states its sound again before each note keeps three quarters of its level,
        // not a level that dwindles with every program change.
        {"program 27 before every note",
         {{0, 0xB0, 11, 100}, {0, 0xC0, 27, 0}, {0, 0x90, 60, 90, 10}, {96, 0xC0, 27, 0}, {96, 0x90, 62, 90, 10},
          {192, 0xC0, 27, 0}, {192, 0x90, 64, 90, 10}},
         75},
    };
    for (const Case& c : cases) {
        PutTrack(2, 2, c.events);
        EXPECT_FALSE(SetRolandTrackExpression(2, 2));
        for (const Ev& e : TrackEvents(StyleData, 2, 2))
            if (e.status == 0xB0 && e.data1 == 11) {
                EXPECT_EQ(e.data2, c.expected) << c.what;
                break;
            }
    }
    PutTrack(2, 3, {{0, 0xC0, 61, 0}, {20, 0x90, 60, 90, 10}});
    SetRolandTrackExpression(2, 3);
    EXPECT_EQ(TrackEvents(StyleData, 2, 3), (std::vector<Ev>{{0, 0xC0, 61, 0}, {20, 0x90, 60, 90, 10}}));
}

// A main part loops: its track's first expression is the level the walk ends with, the level
// the next round starts from. An intro, a fill or an ending plays once: a track that fades
// starts at the level in force at its first note, not at its faded one.
TEST_F(RolandFixes, APartThatPlaysOnceStartsAtTheLevelOfItsFirstNote) {
    // The parts as a template load names them.
    SetRolandPartLayout(kRolandG1000Model);
    ASSERT_EQ(MainParts[1], 2);
    ASSERT_EQ(IntroParts[1], 0);
    ASSERT_EQ(FillParts[1], 6);
    ASSERT_EQ(EndingParts[1], 10);
    const std::vector<Ev> fade = {{0, 0xB0, 11, 50}, {0, 0x90, 60, 90, 700}, {384, 0xB0, 11, 30}, {768, 0xB0, 11, 12}};
    struct Case {
        const char* what;
        std::uint8_t part;
        std::vector<Ev> events;
        int expected;   // data2 of the first controller 11
    };
    const std::vector<Case> cases = {
        {"an ending that fades", 10, fade, 50},
        {"an intro that fades", 0, fade, 50},
        {"a fill that fades", 7, fade, 50},
        {"a main part that fades", 2, fade, 12},
        // A program 27 lowers each new expression once: the walk of a main part ends at 60.
        {"a main part, program 27 after each expression", 3,
         {{0, 0xB0, 11, 100}, {0, 0xC0, 27, 0}, {0, 0x90, 60, 90, 10}, {384, 0xB0, 11, 80}, {384, 0xC0, 27, 0},
          {384, 0x90, 62, 90, 10}},
         60},
        {"an ending lowers the level at its first note for a program 27", 11,
         {{0, 0xB0, 11, 100}, {0, 0xC0, 27, 0}, {0, 0x90, 60, 90, 10}, {384, 0xB0, 11, 80}, {384, 0xC0, 27, 0},
          {384, 0x90, 62, 90, 10}},
         75},
        {"an ending raises the level at its first note for a program 61", 10,
         {{0, 0xB0, 11, 40}, {0, 0xC0, 61, 0}, {0, 0x90, 60, 90, 10}, {384, 0xB0, 11, 20}}, 127},
        {"an ending whose first expression follows its first note keeps it", 10,
         {{0, 0x90, 60, 90, 10}, {384, 0xB0, 11, 70}, {768, 0xB0, 11, 20}}, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutTrack(c.part, 3, c.events);
        SetRolandTrackExpression(c.part, 3);
        std::vector<Ev> expected = c.events;
        for (Ev& e : expected)
            if (e.status == 0xB0 && e.data1 == 11) {
                e.data2 = static_cast<std::uint8_t>(c.expected);
                break;
            }
        EXPECT_EQ(TrackEvents(StyleData, c.part, 3), expected);
    }
}

TEST_F(RolandFixes, BassProgramsThatPlayHighAreReplacedOnce) {
    const std::vector<std::pair<int, int>> table = {{32, 24}, {33, 26}, {34, 26}, {35, 90}, {36, 28},
                                                    {37, 27}, {38, 87}, {39, 90}, {31, 31}, {40, 40}};
    for (const auto& [bass, replacement] : table) EXPECT_EQ(GetRolandBassReplacement(static_cast<std::uint8_t>(bass)), replacement);
    PutTrack(2, 4, {{0, 0xC0, 33, 0}, {0, 0x90, 48, 90, 10}, {10, 0x90, 64, 90, 10}, {20, 0x90, 65, 90, 10},
                    {30, 0xC0, 38, 0}, {40, 0x90, 40, 90, 10}});
    EXPECT_TRUE(FixRolandBassPrograms(2, 4));
    const std::vector<Ev> events = TrackEvents(StyleData, 2, 4);
    EXPECT_EQ(events[0].data1, 26);
    EXPECT_EQ(events[4].data1, 38);   // judged by its own notes: none is high
    PutTrack(2, 5, {{0, 0xC0, 33, 0}, {0, 0x90, 48, 90, 10}});
    EXPECT_FALSE(FixRolandBassPrograms(2, 5));
}

TEST_F(RolandFixes, ProgramBanksOfTheDestination) {
    struct Case {
        std::uint8_t model;
        std::uint8_t slot;
        std::uint8_t program;
        std::uint8_t variation;
        int selector;
        int expectedVariation;
    };
    const std::vector<Case> cases = {
        {9, 2, 5, 8, 3, 8},   {9, 0, 51, 0, 2, 0},  {9, 0, 0, 0, 3, 0},  {10, 3, 5, 0, 4, 0},
        {10, 8, 51, 0, 2, 0}, {8, 0, 51, 0, 2, 0},  {6, 2, 5, 0, 0, 0},  {7, 2, 57, 5, 64, 0},
        {7, 2, 3, 0, 0, 8},   {7, 2, 24, 24, 0, 31}, {7, 0, 8, 0, 64, 0}, {7, 0, 9, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DestinationModel = c.model;
        PutTrack(2, c.slot, {{0, 0xC0, c.program, c.variation, 7}, {0, 0x90, 60, 90, 10}});
        AdjustRolandProgramBanks(2, c.slot);
        const Ev program = TrackEvents(StyleData, 2, c.slot)[0];
        EXPECT_EQ(program.length, c.selector) << int(c.model) << " " << int(c.program);
        EXPECT_EQ(program.data2, c.expectedVariation) << int(c.model) << " " << int(c.program);
        EXPECT_EQ(StyleHeaders(2, c.slot).BankSelectLsb, c.selector);
        // A track without a program change: the save writes its header's sound as the
        // track's program change, so the header takes the same numbers.
        PutTrack(2, c.slot, {{0, 0x90, 60, 90, 10}});
        TrackHeader& h = StyleHeaders(2, c.slot);
        h.Sound = c.program, h.BankSelectMsb = c.variation, h.BankSelectLsb = 7;
        AdjustRolandProgramBanks(2, c.slot);
        EXPECT_EQ(h.Sound, c.program) << "no program change, " << int(c.model) << " " << int(c.program);
        EXPECT_EQ(h.BankSelectMsb, c.expectedVariation) << "no program change, " << int(c.model) << " " << int(c.program);
        EXPECT_EQ(h.BankSelectLsb, c.selector) << "no program change, " << int(c.model) << " " << int(c.program);
    }
    // A style from a MIDI file keeps its own selectors; 0 is replaced.
    DestinationModel = 9;
    SourceModel = 28;
    PutTrack(2, 2, {{0, 0xC0, 5, 0, 2}, {5, 0xC0, 6, 0, 0}});
    AdjustRolandProgramBanks(2, 2);
    EXPECT_EQ(TrackEvents(StyleData, 2, 2)[0].length, 2);
    EXPECT_EQ(TrackEvents(StyleData, 2, 2)[1].length, 3);
}

// A track's header names one sound: program and bank of the program change the track plays
// its first note with (the last one up to that note's tick, one behind the note in that tick
// too), after the destination's numbers were given. The editor looks the sound up by the
// header; a save writes the track and the load gives the header back the same.
TEST_F(RolandFixes, TheHeaderNamesTheSoundTheFirstNotePlays) {
    struct Case {
        const char* what;
        std::vector<Ev> events;
        std::size_t played;   // index of the program change the first note plays
    };
    const Ev note{96, 0x90, 60, 90, 96};
    const std::vector<Case> cases = {
        {"program 52 bank 32, then program 0 bank 0 before the note", {{0, 0xC0, 52, 32}, {0, 0xC0, 0, 0}, note}, 1},
        {"the second one a tick later", {{0, 0xC0, 52, 32}, {48, 0xC0, 0, 0}, note}, 1},
        {"one behind the note in the note's tick", {{0, 0xC0, 52, 32}, note, {96, 0xC0, 0, 0}, {192, 0xC0, 24, 24}}, 2},
        {"one after the note's tick does not count", {{0, 0xC0, 0, 0}, note, {100, 0xC0, 52, 32}}, 0},
        {"the note before any program change: the first one", {{0, 0x90, 60, 90, 96}, {96, 0xC0, 52, 32}, {192, 0xC0, 0, 0}}, 1},
    };
    for (const std::uint8_t model : {kRolandE500Model, kRolandG800Model}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", model " + std::to_string(model));
            rolandtest::SetUpDestination(model);
            PutTrack(2, 2, c.events);
            // The copy into the style leaves the header with the sound of the last program
            // change before the first note and its bank.
            TrackHeader& h = StyleHeaders(2, 2);
            h.Sound = 0, h.BankSelectMsb = 0, h.BankSelectLsb = 0;
            AdjustRolandProgramBanks(2, 2);
            const Ev played = TrackEvents(StyleData, 2, 2)[c.played];
            ASSERT_EQ(played.status, 0xC0);
            EXPECT_EQ(h.Sound % 128, played.data1);
            EXPECT_EQ(h.BankSelectMsb, played.data2);
            EXPECT_EQ(h.BankSelectLsb, played.length);
            const std::int32_t shown = GetRolandEditorSound(2, 2);
            EXPECT_EQ(shown, FindRolandSoundIndex(played.data1 + 128 * played.data2 + 32768 * played.length));
            // Saved and loaded back, the header and the sound shown are the same.
            PutTrack(2, 0, {{0, 0xC0, 0, 0}, {0, 0x90, 36, 90, 2}});
            ASSERT_TRUE(rolandtest::LoadImage(rolandtest::SaveImage(), model));
            EXPECT_EQ(StyleHeaders(2, 2).Sound % 128, played.data1);
            EXPECT_EQ(StyleHeaders(2, 2).BankSelectMsb, played.data2);
            EXPECT_EQ(StyleHeaders(2, 2).BankSelectLsb, played.length);
            EXPECT_EQ(GetRolandEditorSound(2, 2), shown);
        }
    }
    // The case of the E-600 in numbers: program 0 of variation 0 and selector 0, a listed sound.
    rolandtest::SetUpDestination(kRolandE500Model);
    PutTrack(2, 2, cases[0].events);
    AdjustRolandProgramBanks(2, 2);
    EXPECT_EQ(StyleHeaders(2, 2).Sound, 0);
    EXPECT_EQ(StyleHeaders(2, 2).BankSelectMsb, 0);
    EXPECT_EQ(StyleHeaders(2, 2).BankSelectLsb, 0);
    EXPECT_GE(GetRolandEditorSound(2, 2), 0);
}

// A Roland file starts every track with a program change: a converted track that sets no sound
// at tick 0 before its first note gets the one its file will start with (its header's sound)
// at its front, so that it plays before the save the sound it plays after the load.
TEST_F(RolandFixes, ATrackWithoutASoundAtItsStartGetsTheProgramChangeItsFileStartsWith) {
    const Ev first{0, 0x90, 60, 90, 96};
    struct Case {
        const char* what;
        std::vector<Ev> events;
        int sound, variation, selector;   // the header's
        bool put;
        Ev program;                       // the program change at the front when put
    };
    const std::vector<Case> cases = {
        {"no program change", {first}, 33, 1, 3, true, {0, 0xC0, 33, 1, 3}},
        {"a program change only behind the notes of tick 0", {first, {0, 0xC0, 5, 0, 3}}, 33, 0, 3, true, {0, 0xC0, 33, 0, 3}},
        {"a program change after tick 0, before the first note", {{96, 0xC0, 5, 0, 3}, {192, 0x90, 60, 90, 96}}, 5, 0, 3,
         true, {0, 0xC0, 5, 0, 3}},
        {"a header without a sound: program 0", {first}, -1, 8, 3, true, {0, 0xC0, 0, 0, 0}},
        {"a program change at tick 0", {{0, 0xC0, 5, 0, 3}, first}, 33, 0, 3, false, {}},
        {"no note", {{0, 0xB0, 7, 100}}, 33, 0, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutTrack(2, 3, c.events);
        TrackHeader& h = StyleHeaders(2, 3);
        h.Sound = c.sound, h.BankSelectMsb = static_cast<std::int16_t>(c.variation), h.BankSelectLsb = static_cast<std::int16_t>(c.selector);
        EXPECT_EQ(PutRolandStartProgram(2, 3), c.put);
        std::vector<Ev> expected = c.events;
        if (c.put) expected.insert(expected.begin(), c.program);
        EXPECT_EQ(TrackEvents(StyleData, 2, 3), expected);
    }
    // Saved and loaded, the track starts with that sound, where the header's sound alone
    // started it before.
    for (const std::uint8_t model : {kRolandE86Model, kRolandE500Model, kRolandVaModel}) {
        SCOPED_TRACE(int(model));
        rolandtest::SetUpDestination(model);
        PutTrack(2, 0, {{0, 0x90, 36, 90, 2}});
        PutTrack(2, 3, {first, {0, 0xC0, 5, 0, 0}});
        StyleHeaders(2, 0).Sound = 0, StyleHeaders(2, 0).BankSelectMsb = 0, StyleHeaders(2, 0).BankSelectLsb = 0;
        StyleHeaders(2, 3).Sound = 48, StyleHeaders(2, 3).BankSelectMsb = 0, StyleHeaders(2, 3).BankSelectLsb = 0;
        for (const std::uint8_t slot : {0, 3}) {
            PutRolandStartProgram(2, slot);
            AdjustRolandProgramBanks(2, slot);
        }
        const auto start = [](const std::vector<Ev>& events) {
            std::vector<Ev> programs;
            for (const Ev& e : events) {
                if ((e.status & 0xF0) == 0x90) break;
                if ((e.status & 0xF0) == 0xC0) programs.push_back(e);
            }
            return programs;
        };
        const std::vector<Ev> drums = start(TrackEvents(StyleData, 2, 0));
        const std::vector<Ev> chords = start(TrackEvents(StyleData, 2, 3));
        ASSERT_EQ(drums.size(), 1u);
        ASSERT_EQ(chords.size(), 1u);
        EXPECT_EQ(chords[0].data1, 48);
        ASSERT_TRUE(rolandtest::LoadImage(rolandtest::SaveImage(), model));
        EXPECT_EQ(start(TrackEvents(StyleData, 2, 0)), drums);
        EXPECT_EQ(start(TrackEvents(StyleData, 2, 3)), chords);
    }
}

// A track without a bank select (variation and selector not set) is named by the sound the
// keyboard plays for its program: the capital tone, variation 0 of the first selector; a
// drum track by its kit. Never "not in the list".
TEST_F(RolandFixes, ATrackWithoutABankSelectIsNamedByItsCapitalTone) {
    for (const std::uint8_t model : {kRolandE86Model, kRolandG1000Model}) {
        rolandtest::SetUpDestination(model);
        SCOPED_TRACE(int(model));
        PutTrack(2, 2, {{0, 0x90, 60, 90, 96}});
        PutTrack(2, 0, {{0, 0x99, 36, 90, 2}});
        for (const int program : {0, 5, 127}) {
            TrackHeader& h = StyleHeaders(2, 2);
            h.Sound = static_cast<std::int16_t>(program);
            h.BankSelectMsb = -1;
            h.BankSelectLsb = -1;
            const std::int32_t unset = GetRolandEditorSound(2, 2);
            h.BankSelectMsb = 0;
            h.BankSelectLsb = 1;
            EXPECT_GE(unset, 0) << program;
            EXPECT_EQ(unset, GetRolandEditorSound(2, 2)) << program;
        }
        TrackHeader& kit = StyleHeaders(2, 0);
        kit.Sound = 0;
        kit.BankSelectMsb = -1;
        kit.BankSelectLsb = -1;
        const std::int32_t unsetKit = GetRolandEditorSound(2, 0);
        EXPECT_GE(unsetKit, 0);
        EXPECT_EQ(unsetKit, FindRolandSoundIndex(32640 + 32768));
    }
}

TEST(RolandFixesFit, SoundsTheKeyboardLacksBecomeTheOnesItsLoadGivesBack) {
    // An E-96 has no variation 104 of program 5 and no drum kit 88: the conversion gives the
    // track the sound the keyboard's load would fit it to (the drum notes mapped from kit 88
    // as that load maps them), so the saved style loads back as it was.
    rolandtest::SetUpDestination(kRolandE86Model);
    ASSERT_LT(FindRolandSoundIndex(128 * 104 + 5), 0);
    ASSERT_LT(FindRolandSoundIndex(32640 + 88), 0);
    PutTrack(2, 2, {{0, 0xC0, 5, 104, 0}, {0, 0x90, 60, 90, 96}});
    PutTrack(2, 0, {{0, 0xC0, 88, 0, 0}, {0, 0x90, 36, 90, 2}, {384, 0x90, 40, 90, 2}});
    AdjustRolandProgramBanks(2, 2);
    AdjustRolandProgramBanks(2, 0);
    const std::vector<Ev> sound = TrackEvents(StyleData, 2, 2);
    EXPECT_EQ(sound[0].data1, 5);
    EXPECT_EQ(sound[0].data2, 0);
    const std::vector<Ev> drums = TrackEvents(StyleData, 2, 0);
    EXPECT_LT(drums[0].data1, 88);
    EXPECT_GE(FindRolandSoundIndex(32640 + drums[0].data1), 0);
    for (const std::size_t i : {1u, 2u}) {
        std::uint8_t key = i == 1 ? 36 : 40;
        EXPECT_EQ(drums[i].data1, MapRolandDrumNote(88, 0, key)) << i;
    }
    ASSERT_TRUE(rolandtest::LoadImage(rolandtest::SaveImage(), kRolandE86Model));
    const auto kept = [](const std::vector<Ev>& events) {
        std::vector<Ev> out;
        for (const Ev& e : events)
            if (e.status == 0xC0 || e.status == 0x90) out.push_back(e);
        return out;
    };
    EXPECT_EQ(kept(TrackEvents(StyleData, 2, 2)), kept(sound));
    EXPECT_EQ(kept(TrackEvents(StyleData, 2, 0)), kept(drums));

    // The same sounds in the headers of tracks without a program change.
    rolandtest::SetUpDestination(kRolandE86Model);
    PutTrack(2, 2, {{0, 0x90, 60, 90, 96}});
    PutTrack(2, 0, {{0, 0x90, 36, 90, 2}, {384, 0x90, 40, 90, 2}});
    StyleHeaders(2, 2).Sound = 5, StyleHeaders(2, 2).BankSelectMsb = 104;
    StyleHeaders(2, 0).Sound = 88, StyleHeaders(2, 0).BankSelectMsb = 0;
    AdjustRolandProgramBanks(2, 2);
    AdjustRolandProgramBanks(2, 0);
    EXPECT_EQ(StyleHeaders(2, 2).Sound, 5);
    EXPECT_EQ(StyleHeaders(2, 2).BankSelectMsb, 0);
    EXPECT_EQ(StyleHeaders(2, 0).Sound, drums[0].data1);
    EXPECT_EQ(kept(TrackEvents(StyleData, 2, 0)), std::vector<Ev>(drums.begin() + 1, drums.end()));
    const std::vector<Ev> headerDrums = TrackEvents(StyleData, 2, 0);
    ASSERT_TRUE(rolandtest::LoadImage(rolandtest::SaveImage(), kRolandE86Model));
    EXPECT_EQ(StyleHeaders(2, 2).Sound, 5);
    EXPECT_EQ(StyleHeaders(2, 2).BankSelectMsb, 0);
    EXPECT_EQ(StyleHeaders(2, 0).Sound, drums[0].data1);
    EXPECT_EQ(kept(TrackEvents(StyleData, 2, 0)), (std::vector<Ev>{drums[0], drums[1], drums[2]}));
}

TEST_F(RolandFixes, TrackCopiesKeepTheKeptHeaderInStep) {
    PutTrack(2, 2, {{0, 0x90, 60, 90, 10}}, 960);
    PutTrack(2, 3, {{0, 0x90, 62, 90, 10}}, 480);
    std::vector<std::uint8_t> header = RolandKeptHeader();
    PutU16LE(header, 2362 + 2 * RolandTableIndex(1, 0, 2, 0), 77);
    PutU32LE(header, 58 + 4 * RolandTableIndex(1, 0, 2, 0), 5000);
    StoreRolandKeptHeader(header);
    // Swap: events and the three entries change places.
    CopyRolandTrack(2, 2, 2, 3, false, true);
    header = RolandKeptHeader();
    EXPECT_EQ(GetRolandTrackLength(header, 1, 0, 3, 0), 960);
    EXPECT_EQ(GetRolandTrackLength(header, 1, 0, 2, 0), 480);
    EXPECT_EQ(GetRolandTrackSize(header, 1, 0, 3, 0), 77);
    EXPECT_EQ(GetRolandTrackPointer(header, 1, 0, 3, 0), 5000);
    EXPECT_EQ(TrackEvents(StyleData, 2, 3)[0].data1, 60);
    // Copy onto another part's track.
    CopyRolandTrack(2, 3, 5, 11);
    EXPECT_EQ(GetRolandTrackLength(RolandKeptHeader(), 2, 1, 3, 1), 960);
    EXPECT_EQ(TrackEvents(StyleData, 5, 11)[0].data1, 60);
    // A clear onto itself keeps length and size and empties events and pointer.
    CopyRolandTrack(2, 3, 2, 3, true);
    header = RolandKeptHeader();
    EXPECT_TRUE(TrackIsEmpty(StyleData, 2, 3));
    EXPECT_EQ(GetRolandTrackPointer(header, 1, 0, 3, 0), -1);
    EXPECT_EQ(GetRolandTrackLength(header, 1, 0, 3, 0), 960);
    EXPECT_EQ(GetRolandTrackSize(header, 1, 0, 3, 0), 77);
    // The measure word goes with CopyRolandPartMeasure.
    header = RolandKeptHeader();
    PutU16LE(header, 24 + 4 * 1, 0x0306);
    StoreRolandKeptHeader(header);
    CopyRolandPartMeasure(2, 11);
    EXPECT_EQ(GetRolandPartMeasure(RolandKeptHeader(), 5, 1), 0x0306);
}

TEST_F(RolandFixes, E500PairsShareTheirTracks) {
    rolandtest::SetUpDestination(kRolandE500Model);
    for (std::uint8_t t = 0; t < 8; ++t) PutTrack(3, t, {{0, 0x90, static_cast<std::uint8_t>(50 + t), 90, 10}});
    PutTrack(2, 2, {{0, 0x90, 40, 90, 10}});
    SeparateTracks = kTrue;
    CopyRolandPart(3, 2, true);
    // Drums and bass from the Advanced part, tracks 2 and 3 kept, 4 to 7 emptied.
    EXPECT_EQ(TrackEvents(StyleData, 2, 0)[0].data1, 50);
    EXPECT_EQ(TrackEvents(StyleData, 2, 1)[0].data1, 51);
    EXPECT_EQ(TrackEvents(StyleData, 2, 2)[0].data1, 40);
    EXPECT_TRUE(TrackIsEmpty(StyleData, 2, 3));
    for (std::uint8_t t = 4; t < 8; ++t) EXPECT_TRUE(TrackIsEmpty(StyleData, 2, t));
    SeparateTracks = kFalse;
    CopyRolandPart(3, 2, true);
    EXPECT_EQ(TrackEvents(StyleData, 2, 3)[0].data1, 53);
    EXPECT_TRUE(TrackIsEmpty(StyleData, 2, 4));
    CopyRolandPart(1, 0, true);   // not a main part: everything copied
    EXPECT_TRUE(TrackIsEmpty(StyleData, 0, 7));
}

// The module's track step folds the bass (the second track of every chord group) into its
// lowest octave when the low-bass option is on, and leaves every other track alone.
TEST_F(RolandFixes, LowBassOptionFoldsOnlyTheBassTracks) {
    RegisterRolandModule();
    FinishContext context;
    context.destinationModel = kRolandG1000Model;
    context.sourceModel = 33;
    struct Case {
        std::uint8_t slot;
        bool option;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        {1, true, {24, 28, 35, 32}},  {9, true, {24, 28, 35, 32}},  {17, true, {24, 28, 35, 32}},
        {1, false, {48, 40, 23, 20}}, {0, true, {48, 40, 23, 20}},  {2, true, {48, 40, 23, 20}},
        {8, true, {48, 40, 23, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + (c.option ? " on" : " off"));
        LowBassRoland = c.option ? kTrue : kFalse;
        PutTrack(2, c.slot, {{0, 0x90, 48, 90, 10}, {20, 0x90, 40, 90, 10}, {40, 0x90, 23, 90, 10}, {60, 0x90, 20, 90, 10}});
        ASSERT_TRUE(MakerFor(kRolandG1000Model).FinishStyleTrack(context, 2, c.slot));
        std::vector<int> keys;
        for (const Ev& e : TrackEvents(StyleData, 2, c.slot))
            if (e.status == 0x90) keys.push_back(e.data1);
        EXPECT_EQ(keys, c.keys);
    }
    LowBassRoland = kFalse;
    ResetMakerRegistry();
}

TEST_F(RolandFixes, G800StyleFitsTheE500) {
    // Written for the G-800, loaded into the E-600/500/300: Original Advanced hands its drums
    // and bass to Original Basic, gaps among tracks 2 to 7 close, Basic keeps 0-3, Advanced 0-5.
    rolandtest::SetUpDestination(kRolandG800Model);
    PutTrack(3, 0, {{0, 0x90, 36, 90, 10}});
    PutTrack(3, 1, {{0, 0x90, 37, 90, 10}});
    PutTrack(3, 4, {{0, 0x90, 64, 90, 10}});
    PutTrack(3, 7, {{0, 0x90, 67, 90, 10}});
    for (std::uint8_t t = 0; t < 8; ++t) PutTrack(2, t, {{0, 0x90, static_cast<std::uint8_t>(70 + t), 90, 10}});
    const Bytes image = rolandtest::SaveImage();
    rolandtest::SetUpDestination(kRolandE500Model);
    ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
    const auto note = [](int part, int slot) {
        for (const Ev& e : TrackEvents(StyleData, part, slot))
            if (e.status == 0x90) return static_cast<int>(e.data1);
        return -1;
    };
    EXPECT_EQ(note(2, 0), 36);
    EXPECT_EQ(note(2, 1), 37);
    EXPECT_EQ(note(2, 3), 73);
    EXPECT_EQ(note(2, 4), -1);
    EXPECT_EQ(note(3, 2), 64);
    EXPECT_EQ(note(3, 3), 67);
    EXPECT_EQ(note(3, 6), -1);
}

// The E-600/500/300 numbers its drum kits apart from its sounds: a drum track of another
// model's file that selects program 25 plays kit 25 there, and its header names the kit in
// every part that holds the track, the Basic parts too, which the fitting gives the drums of
// their Advanced parts.
TEST_F(RolandFixes, AnotherModelsDrumProgramLoadsAsTheE500Kit) {
    rolandtest::SetUpDestination(kRolandG800Model);
    const std::vector<Ev> drums = {{0, 0xC0, 25, 0, 2}, {0, 0x90, 36, 90, 2}, {96, 0x90, 38, 90, 2}};
    for (const std::uint8_t part : {1, 3, 11}) PutTrack(part, 0, drums);   // Intro, Original and Ending Advanced
    const Bytes image = rolandtest::SaveImage();
    rolandtest::SetUpDestination(kRolandE500Model);
    ASSERT_TRUE(rolandtest::LoadImage(image, kRolandG800Model));
    for (const std::uint8_t part : {0, 1, 2, 3, 10, 11}) {
        SCOPED_TRACE("part " + std::to_string(part));
        ASSERT_FALSE(TrackEvents(StyleData, part, 0).empty());
        EXPECT_EQ(StyleHeaders(part, 0).Sound, 32640 + 25);
    }
}

TEST_F(RolandFixes, SortingGivesTheMostUsedSoundsFixedTracks) {
    rolandtest::SetUpDestination(kRolandG800Model);
    DestinationPartCount = 12;
    ChordGroups = 3;
    const auto put = [](std::uint8_t part, std::uint8_t slot, int program) {
        PutTrack(part, slot, {{0, 0xC0, static_cast<std::uint8_t>(program), 0, 1}, {0, 0x90, 60, 90, 10}});
        StyleHeaders(part, slot).Sound = program;
        StyleHeaders(part, slot).BankSelectMsb = 0;
        StyleHeaders(part, slot).BankSelectLsb = 1;
    };
    // Strings (48) in main parts on track 5 and 6, piano (0) on track 2 once.
    put(2, 5, 48);
    put(3, 6, 48);
    put(4, 4, 48);
    put(5, 2, 0);
    put(0, 3, 24);   // a guitar only in the intro
    SortRolandTracks(true, kRolandG800Model);
    EXPECT_EQ(StyleHeaders(2, 2).Sound, 48);
    EXPECT_EQ(StyleHeaders(3, 2).Sound, 48);
    EXPECT_EQ(StyleHeaders(4, 2).Sound, 48);
    EXPECT_EQ(StyleHeaders(5, 3).Sound, 0);
    EXPECT_EQ(StyleHeaders(0, 4).Sound, 24);
    // Asked for, and answered No: nothing moves.
    Fake().dialogs.messageAnswers.push_back({1});   // No
    put(2, 6, 5);
    SortRolandTracks(false, kRolandG800Model);
    EXPECT_EQ(StyleHeaders(2, 6).Sound, 5);
}

}  // namespace
}  // namespace qv
