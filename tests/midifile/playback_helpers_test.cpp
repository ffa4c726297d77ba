/*
 * Checks two helpers of style playback: one turns a part's stored code into a time signature and a
 * bar length, the other decides which track boxes and chord group buttons are on for a part. Both
 * take much of their input from global settings, tables and buffers, so a test sets these first,
 * calls the helper and then compares the globals or the PlayStyleControls it filled. The fixture
 * resets that shared state before each test. ShapeStyle has to run before PutStyle, because it
 * gives the style table its size and empties the style data.
 */
#include "midifile/playback_helpers.h"

#include <gtest/gtest.h>

#include "midifile_test_support.h"

namespace qv {
namespace {

using namespace testing_midifile;

class PlaybackHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
};

TEST_F(PlaybackHelpersTest, TechnicsCodesSetTheTimeSignatureAndEveryModelItsBarLength) {
    // The bar length follows from 768 ticks per whole note: 768 * numerator / denominator, so 6/8
    // gives 768 * 6 / 8 = 576 and 16/8 gives 1536. A case that keeps its signature still gets a
    // bar length and a beat count, both worked out from the numerator and denominator in before.
    struct Case { const char* what; std::uint8_t model; int code; TimeSignature before; int numerator; int denominator; int barTicks; };
    const Case cases[] = {
        {"KN5000 4/4", 5, 7, {3, 2, 4}, 4, 4, 768},
        {"KN5000 1/2", 5, 0, {3, 2, 4}, 1, 2, 384},
        {"KN5000 4/2", 5, 3, {3, 2, 4}, 4, 2, 1536},
        {"KN5000 1/4", 5, 4, {3, 2, 4}, 1, 4, 192},
        {"KN5000 8/4", 5, 11, {3, 2, 4}, 8, 4, 1536},
        {"KN5000 2/8", 5, 12, {3, 2, 4}, 2, 8, 192},
        {"KN5000 4/8", 5, 13, {3, 2, 4}, 4, 8, 384},
        {"KN5000 6/8", 5, 14, {3, 2, 4}, 6, 8, 576},
        {"KN5000 16/8", 5, 19, {3, 2, 4}, 16, 8, 1536},
        {"KN1000 code 20 keeps", 1, 20, {3, 9, 4}, 3, 4, 576},
        {"KN5000 code 25 keeps", 5, 25, {5, 0, 8}, 5, 8, 480},
        {"KN800 keeps", 0, 7, {3, 0, 4}, 3, 4, 576},
        {"Roland keeps", 6, 7, {6, 0, 8}, 6, 8, 576},
    };
    ComposerParaTable.Resize(10, 80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComposerParaTable.At(2, 12) = static_cast<std::uint8_t>(c.code);
        DestinationTimeSignature = c.before;
        // No case expects a bar length of 1, so a helper that left it alone would fail. A wrong
        // beat count in before, such as 9 for 3/4, does the same for BeatCount.
        BarTicks = 1;
        SetPartTimeSignature(c.model, 2);
        EXPECT_EQ(DestinationTimeSignature.Numerator, c.numerator);
        EXPECT_EQ(DestinationTimeSignature.BeatCount, c.numerator - 1);
        EXPECT_EQ(DestinationTimeSignature.Denominator, c.denominator);
        EXPECT_EQ(BarTicks, c.barTicks);
    }
}

TEST_F(PlaybackHelpersTest, ARecordWithoutABarLengthLeavesTheBarLength) {
    BarTicks = 768;
    // Without a numerator nothing is derived: BeatCount stays 0 and does not become -1. The
    // denominator of 0 below is the other half of the rule, since it cannot be divided by.
    DestinationTimeSignature = {0, 0, 4};
    SetPartTimeSignature(6, 0);
    EXPECT_EQ(BarTicks, 768);
    EXPECT_EQ(DestinationTimeSignature.BeatCount, 0);
    DestinationTimeSignature = {4, 0, 0};
    SetPartTimeSignature(6, 0);
    EXPECT_EQ(BarTicks, 768);
    // A Technics part outside the composer table keeps the record that stands.
    DestinationTimeSignature = {3, 0, 4};
    SetPartTimeSignature(5, 40);
    EXPECT_EQ(BarTicks, 576);
}

// A destination style of 8 tracks per chord group, as the SFF-like models have.
void ShapeStyle(int tracksPerChord, int chordGroups) {
    TracksPerChord = static_cast<std::uint8_t>(tracksPerChord);
    ChordGroups = static_cast<std::uint8_t>(chordGroups);
    // Dim takes the highest indices, not the counts: 8 tracks in 3 chord groups need slots 0 to
    // 23.
    StyleHeaders.Dim(96, tracksPerChord * chordGroups - 1);
    ClearStyleData();
}

TEST_F(PlaybackHelpersTest, OnePartEnablesTheTracksThatHoldEvents) {
    DestinationModel = 6;
    ShapeStyle(8, 3);
    PlayChordType = 1;
    for (const int t : {0, 2, 5}) PutStyle(3, 1, static_cast<std::uint8_t>(t), {NoteOn(0, 0x90, 60, 96)}, 1);
    PutStyle(3, 0, 1, {NoteOn(0, 0x90, 60, 96)}, 1);   // another chord group: does not count
    PlayStyleControls controls;
    // The boxes start on, so a box that is off afterwards was cleared by the helper, and in the
    // second half a box still on from index 5 was left alone.
    controls.ctlTrack.fill(true);
    UpdatePlayStyleTrackChecks(3, controls);
    const std::array<bool, 8> expected = {true, false, true, false, false, true, false, false};
    EXPECT_EQ(controls.ctlTrack, expected);

    // With fewer tracks per group the boxes from the count on are not touched.
    ShapeStyle(5, 3);
    PutStyle(3, 1, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
    controls.ctlTrack.fill(true);
    UpdatePlayStyleTrackChecks(3, controls);
    const std::array<bool, 8> fewer = {true, false, false, false, false, true, true, true};
    EXPECT_EQ(controls.ctlTrack, fewer);
}

TEST_F(PlaybackHelpersTest, AllPartsEnableATrackThatAnyPartOfTheBankHolds) {
    DestinationModel = 6;
    ShapeStyle(8, 1);
    DestinationPartCount = 10;
    // With 10 parts per bank, part 7 of bank 1 is style part 1 * 10 + 7 = 17. The part -1 passed
    // below asks for all parts of this bank.
    StyleConverterWindow.mToConvertBank = 1;
    PutStyle(17, 0, 4, {NoteOn(0, 0x90, 60, 96)}, 1);   // bank 1, part 7
    PutStyle(2, 0, 6, {NoteOn(0, 0x90, 60, 96)}, 1);    // bank 0: not looked at
    PlayStyleControls controls;
    controls.ctlTrack[1] = true;   // stays: no part decides against it
    UpdatePlayStyleTrackChecks(-1, controls);
    const std::array<bool, 8> expected = {false, true, false, false, true, false, false, false};
    EXPECT_EQ(controls.ctlTrack, expected);
}

TEST_F(PlaybackHelpersTest, TheSourceSideLooksAtTheImportBufferOfTheChosenBank) {
    PlayBank = 0;
    CurrentPage = 2;
    ImpTracksPerChord = 4;
    ImpChordGroups = 2;
    // The import table is laid out by bank too: with 5 source parts per bank, part 2 of bank 1 is
    // row 1 * 5 + 2 = 7, the row filled below. A lookup that ignored the bank would find row 2
    // empty.
    SourcePartCount = 5;
    SourceModel = 6;
    StyleConverterWindow.mFromConvertBank = 1;
    ImpHeaders.Dim(10, 29);
    ClearImpData();
    const EventList list = WithMarker({NoteOn(0, 0x90, 60, 96)});
    ASSERT_TRUE(PutImpTrack(list, 2, 7, 0, 3));   // bank 1, part 2, track 3
    PlayStyleControls controls;
    UpdatePlayStyleTrackChecks(2, controls);
    const std::array<bool, 8> expected = {false, false, false, true, false, false, false, false};
    EXPECT_EQ(controls.ctlTrack, expected);
    // Chord groups: the smaller of the import's groups and 3, all enabled for this model.
    const std::array<bool, 8> groups = {true, true, false, false, false, false, false, false};
    EXPECT_EQ(controls.ctlHarm, groups);
}

TEST_F(PlaybackHelpersTest, ChordGroupButtonsFollowTheModelAndItsData) {
    struct Case { const char* what; std::uint8_t model; std::int16_t playPart; std::array<bool, 8> harm; };
    const Case cases[] = {
        {"Kawai, all parts", 37, -1, {false, false, false, false, false, false, false, false}},
        {"Technics, one part", 5, 3, {true, true, true, false, false, false, false, false}},
        {"Korg, one part with data in the minor group only", 11, 3, {false, true, false, false, false, false, false, false}},
        {"Korg, all parts", 11, -1, {true, true, true, false, false, false, false, false}},
    };
    // One style serves the four cases, so differences in the buttons come from the model and the
    // part alone.
    ShapeStyle(5, 3);
    PutStyle(3, 1, 2, {NoteOn(0, 0x90, 60, 96)}, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        PlayPart = c.playPart;
        PlayStyleControls controls;
        UpdatePlayStyleTrackChecks(c.playPart, controls);
        EXPECT_EQ(controls.ctlHarm, c.harm);
    }
}

TEST_F(PlaybackHelpersTest, SffTracksAreEnabledWhenTheirChannelDataLetsThemSound) {
    DestinationModel = 33;
    ShapeStyle(8, 1);
    CasmTable.assign(2, std::vector<CasmRecord>(16));
    for (int t = 0; t < 3; ++t) {
        PutStyle(1, 0, static_cast<std::uint8_t>(t), {NoteOn(0, 0x90, 60, 96)}, 1);
        // A set bit lets the channel sound, in spite of the field's name: 4095 is the low twelve
        // bits, one for each key of the octave.
        CasmTable[1][static_cast<std::size_t>(t)].KeyMute = 4095;
        CasmTable[1][static_cast<std::size_t>(t)].ChordMuteLow = 1 << 8;   // minor only
    }
    CasmTable[1][1].KeyMute = 1 << 3;   // sounds only in D#
    // The boxes stand for destination channels 9, 8, 10, ... (track 0 and 1 the rhythms).
    CasmTable[1][0].DestChannel = 9;
    CasmTable[1][1].DestChannel = 8;
    CasmTable[1][2].DestChannel = 10;
    PlayChordType = 1;
    // Key 0 is not in track 1's mask, which has bit 3 alone, so box 1 stays off although the track
    // holds events.
    PlayKey = 0;
    PlayStyleControls controls;
    UpdatePlayStyleTrackChecks(1, controls);
    const std::array<bool, 8> expected = {true, false, true, false, false, false, false, false};
    EXPECT_EQ(controls.ctlTrack, expected);
    // The controls are used again as they are: chord type 0 is in none of the masks, so this call
    // has to switch boxes 0 and 2 off.
    PlayChordType = 0;
    UpdatePlayStyleTrackChecks(1, controls);
    EXPECT_EQ(controls.ctlTrack, (std::array<bool, 8>{}));
}

}  // namespace
}  // namespace qv
