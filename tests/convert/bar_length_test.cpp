/*
 * Checks the small conversion helpers that turn a time signature into ticks, fold a note into a
 * range, look a sound number up in a GS list and reset a track's parameter record. The first two
 * are exercised through tables of inputs and expected results. The sound list tests share a
 * fixture that rebuilds the global name list and group starts before each test. The record tests
 * cover a local record as well as the program-wide one, whose resets treat group 9 differently.
 */
#include <gtest/gtest.h>

#include "convert/bar_ticks.h"
#include "convert/gs_sound_search.h"
#include "convert/note_range.h"
#include "convert/track_params.h"
#include "engine_test_state.h"

namespace qv {
namespace {

TEST(GetBarTicks, TicksOfOneBarAt192PerQuarter) {
    struct Case { std::uint8_t numerator; std::uint8_t denominator; std::int16_t ticks; };
    const Case cases[] = {
        {4, 4, 768},  {3, 4, 576},  {6, 8, 576},   {5, 4, 960},  {12, 8, 1152}, {7, 8, 672},
        {3, 16, 144}, {6, 4, 1152}, {42, 1, 32256}, {0, 4, 0},    {4, 5, 612},    // 768 \ 5 = 153
        {255, 255, 765},                                                            // 768 \ 255 = 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.numerator} << "/" << int{c.denominator});
        // The middle field varies with the numerator (for 0 the cast wraps it to 255), yet the
        // expected ticks depend on the outer two alone.
        EXPECT_EQ(GetBarTicks(TimeSignature{c.numerator, static_cast<std::uint8_t>(c.numerator - 1), c.denominator}),
                  c.ticks);
    }
}

// Zero doubles as the failure value, so a caller can't tell it from the valid 0/4 bar above. 86/2
// fails at the same 33024 ticks as 43/1, reached as 384 x 86.
TEST(GetBarTicks, SignaturesWithoutABarLengthFailWithZero) {
    struct Case { std::uint8_t numerator; std::uint8_t denominator; };
    // A denominator of 0 cannot divide; 43/1 is 33024 ticks, 255/2 is 97920: beyond 16 bits.
    const Case cases[] = {{4, 0}, {0, 0}, {43, 1}, {255, 1}, {255, 2}, {86, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.numerator} << "/" << int{c.denominator});
        EXPECT_EQ(GetBarTicks(TimeSignature{c.numerator, 0, c.denominator}), 0);
    }
}

// Raising to the lower bound comes before lowering to the upper one, which is why 60..50 takes 40
// up to 52 and 64, then down to 52 and 40. A step that would leave 0 to 127 isn't taken: in
// 127..127 note 5 stops at 125, and in 0..0 note 127 stops at 7, so a result may lie outside the
// range.
TEST(FoldNoteIntoRange, MovesByOctavesAndLeavesTheResultInTheNote) {
    struct Case { std::uint8_t lower; std::uint8_t upper; std::uint8_t note; std::uint8_t folded; };
    const Case cases[] = {
        {24, 35, 48, 24},   {24, 35, 40, 28},   {24, 35, 20, 32},  {24, 35, 30, 30},
        {60, 50, 40, 40},   // narrower than an octave: up to 64, back down to 40
        {0, 5, 10, 10},     // below 12 a note is never lowered
        {0, 127, 127, 127}, {100, 127, 0, 108}, {0, 0, 127, 7},
        {120, 127, 5, 125}, {127, 127, 5, 125},   // raising never passes 127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.lower} << ".." << int{c.upper} << " note " << int{c.note});
        // A copy, because the function writes the folded note back through its argument as well as
        // returning it; the bounds are compared afterwards to show they stay as passed.
        std::uint8_t note = c.note;
        const std::uint8_t lower = c.lower;
        const std::uint8_t upper = c.upper;
        EXPECT_EQ(FoldNoteIntoRange(lower, upper, note), c.folded);
        EXPECT_EQ(note, c.folded);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }
}

// A GS list in the list's own layout: bank, letter, group and program digits, name. Past
// index 240 the letters count from "B", which is how the drum-kit lines there give kit
// programs 0 to 127.
class SoundListSearch : public ::testing::Test {
protected:
    // The engine reset must come first, since the lines after it fill global tables.
    void SetUp() override {
        testing::ResetEngineState();
        GsSoundNames = {
            "00A11   Piano 1",        // 0: bank 0 program 0
            "08A11   Piano 1w",       // 1: bank 8 program 0
            "00A12   Piano 2",        // 2: bank 0 program 1
            "00B11   Celesta",        // 3: letter B: program 64 before index 241
            "00A8x   Damaged",        // 4: no program digit
            "0",                      // 5: too short
        };
        // Pads indexes 6 to 240, so the next line added lands on 241, the first where letters
        // count from B. The filler reads as bank 99, program 63, which no case looks up.
        GsSoundNames.resize(241, "99A88   Filler");
        GsSoundNames.push_back("01B13   Late");          // 241: bank 1 program 2
        GsSoundNames.push_back("00D11   First kit");     // 242: first drum-kit line
        GsSoundNames.push_back("00B11   Standard");      // 243: kit 0
        GsSoundNames.push_back("00B12   Room");          // 244: kit 1
        GsSoundNames.push_back("00C11   SFX");           // 245: kit 64
        GsGroupStarts.fill(0);
        GsGroupStarts[16] = 242;
        // One past the last line, 246 here, so the kits' group runs from 242 to the list's end.
        GsGroupStarts[17] = static_cast<std::int16_t>(GsSoundNames.size());
    }
};

// A sound number is bank x 128 + program, and kits start at 16384. The digits count from 1: "B13"
// at index 241 is letter 0, group 0, program digit 2, so with bank 1 it is number 130. The same
// letter at index 3 adds 64.
TEST_F(SoundListSearch, FindsTheLineOfASoundOrDrumKitNumber) {
    struct Case { const char* what; std::int32_t number; std::int32_t index; };
    const Case cases[] = {
        {"bank 0 program 0", 0, 0},
        {"bank 8 program 0", 8 * 128, 1},
        {"bank 0 program 1", 1, 2},
        {"letter B", 64, 3},
        {"past 240 the letter B is the first half", 128 + 2, 241},
        {"kit program 0", 16384, 243},
        {"kit program 1", 16385, 244},
        {"kit program 64", 16384 + 64, 245},
        {"a kit the list lacks", 16384 + 5, -1},
        {"a bank the list lacks", 5 * 128, -1},
        {"a program the list lacks", 3, -1},
        {"no sound", -1, -1},
        {"beyond every bank", 200 * 128, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindSoundListEntry(c.number), c.index);
    }
}

TEST_F(SoundListSearch, GroupStartsBeyondTheListAreSafe) {
    GsGroupStarts[16] = 30000;
    GsGroupStarts[17] = 32767;
    EXPECT_EQ(FindSoundListEntry(16384), -1);
    EXPECT_EQ(FindSoundListEntry(1), 2);
    GsGroupStarts[16] = 242;
    GsGroupStarts[17] = 100;   // the count ends the search before the kits
    EXPECT_EQ(FindSoundListEntry(16384), -1);
    GsGroupStarts[16] = -5;
    GsGroupStarts[17] = -1;
    EXPECT_EQ(FindSoundListEntry(0), -1);
}

TEST(TrackParaRecord, ResetGivesTheStartValuesAndKeepsGroupNine) {
    TrackParaRecord record;
    EXPECT_EQ(record.LastVolume(), -1);
    // Each group gets a value that differs from its start value, so a group the reset skipped
    // would show.
    record.Group1.fill(5);
    record.Group2.fill(5);
    record.Group3.fill(5);
    record.Group4.fill(5);
    record.Group5 = 5;
    record.Group6.fill(5);
    record.Group7 = 5;
    record.Group8 = 5;
    record.Group9 = 123456;
    record.Group10 = 5;
    record.Group11.fill(5);
    ResetTrackParaRecord(record);
    for (auto v : record.Group1) EXPECT_EQ(v, -1);
    for (auto v : record.Group2) EXPECT_EQ(v, -1);
    for (auto v : record.Group3) EXPECT_EQ(v, -1);
    for (auto v : record.Group4) EXPECT_EQ(v, 0);
    EXPECT_EQ(record.Group5, -1);
    for (auto v : record.Group6) EXPECT_EQ(v, 0);
    EXPECT_EQ(record.Group7, 2);
    EXPECT_EQ(record.Group8, 0);
    EXPECT_EQ(record.Group9, 123456);
    EXPECT_EQ(record.Group10, -1);
    for (auto v : record.Group11) EXPECT_EQ(v, 0);
    // The copy's running levels are group 3's values 4 to 8.
    record.LastExpression() = 11;
    record.LastVolume() = 7;
    record.LastPan() = 10;
    record.LastChorus() = 93;
    record.LastReverb() = 91;
    EXPECT_EQ(record.Group3[3], 11);
    EXPECT_EQ(record.Group3[4], 7);
    EXPECT_EQ(record.Group3[5], 10);
    EXPECT_EQ(record.Group3[6], 93);
    EXPECT_EQ(record.Group3[7], 91);
}

// Unlike the record reset above, which keeps group 9, this one sets it back to 0 too.
TEST(TrackParaRecord, ConvertStateResetClearsTheProgramWideRecord) {
    testing::ResetEngineState();
    CurrentTrackParas.Group9 = 99;
    CurrentTrackParas.LastVolume() = 100;
    ResetConvertState();
    EXPECT_EQ(CurrentTrackParas.LastVolume(), -1);
    EXPECT_EQ(CurrentTrackParas.Group9, 0);
}

}  // namespace
}  // namespace qv
