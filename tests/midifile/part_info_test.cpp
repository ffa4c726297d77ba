/*
 * Checks the texts and track heads that the part info writers put into a MIDI image, byte for
 * byte. The tests set the global model, style and table state, call a writer with a position and
 * an image, then compare the bytes up to that position with events built by Meta and Concat. The
 * writers advance the position themselves, so a test that writes a second time from the start sets
 * it back to 0 first. Time passes between calls through the remainder argument or through the gap
 * written at the end of a marker group.
 */
#include "midifile/part_info.h"

#include <gtest/gtest.h>

#include "common/text_helpers.h"
#include "convert/part_names.h"
#include "convert/track_names.h"
#include "midifile_test_support.h"

namespace qv {
namespace {

using namespace testing_midifile;

class PartInfoTest : public ::testing::Test {
protected:
    // The tests change globals, so their state must be reset before each one; image and position
    // start fresh with each fixture object.
    void SetUp() override { ResetAll(); }

    // Only the bytes before position count. After position is set back to 0, older bytes may still
    // lie behind it in the image.
    Bytes Written() const { return Bytes(image.begin(), image.begin() + position); }

    MidiImage image = MidiImage(1025, 0);
    std::int32_t position = 0;
};

// Each byte becomes value / 64 and value % 64, both raised by 64 so that the characters stay
// within 64 to 127. 100 gives 1 and 36, hence 65 and 100; 255 gives 3 and 63, hence 67 and 127.
TEST_F(PartInfoTest, ParameterTextsTakeTwoCharactersPerByte) {
    const std::uint8_t kawai[4] = {6, 0, 1, 100};
    EXPECT_EQ(EncodeParameterText(kawai, 4), std::string({64, 70, 64, 64, 64, 65, 65, 100}));
    const std::uint8_t extremes[2] = {255, 63};
    EXPECT_EQ(EncodeParameterText(extremes, 2), std::string({67, 127, 64, 127}));
}

// Bits 0, 8 and 19 stand for maj, min and 7th, and all three together shorten to All; bits 1 and 9
// alone yield no text. For keys, bit n is the nth semitone above C, so 5 (bits 0 and 2) reads C, D
// and 4095 (all twelve bits) reads All.
TEST_F(PartInfoTest, ChordAndKeyTextsListWhatTheMutesLetThrough) {
    struct ChordCase { std::int32_t mute; const char* text; };
    const ChordCase chords[] = {
        {(1 << 0) | (1 << 8), "Chords: maj, min"},
        {(1 << 0) | (1 << 8) | (1 << 19), "Chords: All"},
        {1 << 19, "Chords: 7th"},
        {(1 << 1) | (1 << 9), ""},
        {0, ""},
    };
    for (const ChordCase& c : chords) {
        SCOPED_TRACE(c.mute);
        EXPECT_EQ(ChordsText(c.mute), c.text);
    }
    struct KeyCase { std::int16_t mute; const char* text; };
    const KeyCase keys[] = {{4095, "Keys: All"}, {5, "Keys: C, D"}, {0, ""}, {(1 << 11) | (1 << 1), "Keys: C#, B"}};
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.mute);
        EXPECT_EQ(KeysText(c.mute), c.text);
    }
    EXPECT_EQ(BarsText(1), "1 Bar");
    EXPECT_EQ(BarsText(0), "0 Bars");
    EXPECT_EQ(BarsText(4), "4 Bars");
}

// The group starts with a control change carrying part index 3 and no delta before it, because the
// gap that ends one group serves as the delta of the next. The gap 1536 is 12 * 128 + 0, written
// as 8C 00.
TEST_F(PartInfoTest, AMarkerGroupHoldsTheIndexNameAndLengthThenTheGap) {
    DestinationModel = 6;
    DestinationPartCount = 10;
    StyleHeaders(3, 0).LengthBars = 2;
    WritePartInfoMarker(3, position, image, 1536, 9);
    const std::string name = GetPartName(6, 3);
    // An empty name would make the expected bytes prove little about where the name comes from.
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(Hex(Written()), Hex(Concat({{0xBE, 0x1F, 0x03, 0x00}, Meta(0x01, name), {0x00}, Meta(0x01, "2 Bars"),
                                          {0x8C, 0x00}})));
}

// The gap takes at least two bytes, so 0 is padded to 80 00, which is still a valid quantity. From
// 16384 a third byte is needed: 24576 is 1 * 16384 + 64 * 128, giving 81 C0 00.
TEST_F(PartInfoTest, LongGapsBetweenMarkersKeepTheirLength) {
    struct Case { std::int32_t delta; Bytes tail; };
    const Case cases[] = {
        {0, {0x80, 0x00}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {24576, {0x81, 0xC0, 0x00}},
    };
    DestinationPartCount = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        position = 0;
        WritePartInfoMarker(0, position, image, c.delta, 5);
        const Bytes bytes = Written();
        ASSERT_GE(bytes.size(), c.tail.size());
        EXPECT_EQ(Hex(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(c.tail.size()), bytes.end())), Hex(c.tail));
        std::size_t at = bytes.size() - c.tail.size();
        // Reading the tail back proves that the padded and the longer forms both decode to the gap
        // asked for.
        EXPECT_EQ(ReadVlq(bytes, at), c.delta);
    }
    // The last part's group closes the track.
    position = 0;
    // With the part given as the last one, the gap 768 (6 * 128, so 86 00) becomes the delta of
    // the end-of-track event.
    WritePartInfoMarker(5, position, image, 768, 5);
    const Bytes last = Written();
    EXPECT_EQ(Hex(Bytes(last.end() - 5, last.end())), "86 00 FF 2F 00");
}

// The chunk head appears only when the part equals the first part, here 10. Part 11 adds nothing,
// and the remainder of 50 stays pending for whatever is written next.
TEST_F(PartInfoTest, PlayFilesGetOnlyTheChunkHeadAtTheirFirstPart) {
    std::int32_t remainder = 50;
    WritePartInfoTrack(10, 0, remainder, 5, position, image, 3, 10);
    EXPECT_EQ(Hex(Written()), "4D 54 72 6B 00 00 00 04");
    WritePartInfoTrack(11, 0, remainder, 5, position, image, 3, 10);
    WritePartInfoTrack(11, 0, remainder, 5, position, image, 2, 10);
    EXPECT_EQ(position, 8);
    EXPECT_EQ(remainder, 50);
}

TEST_F(PartInfoTest, TheFirstTrackOfATechnicsExportNamesStyleComposerAndLength) {
    DestinationModel = 5;
    // The style in memory's name as the panel shows it; the converter's source name (empty
    // once the converter was opened) is no part of it.
    StyleSlotNames.assign(1, "  Swing Time ");
    StyleName.clear();
    StyleNameLength = 16;
    ComposerParaTable.Resize(20, 100);
    // The text is padded to the full 16 characters of its field; the expected CN text shows that
    // the padding is trimmed.
    WriteParaTableText("Big Band 1      ", 2, 64, 16);
    StyleHeaders(2, 0).LengthBars = 4;
    StyleHeaders(2, 1).LengthBars = 4;
    std::int32_t remainder = 300;
    WritePartInfoTrack(2, 0, remainder, 5, position, image, 0, 2);
    const std::string trackName = GetTrackName(5, 0) + " " + GetChordTypeName(5, 0);
    // The pending 300 ticks are 2 * 128 + 44, so 82 2C leads the first event. Later texts follow
    // at delta 0, and the remainder is then cleared so that the time is not counted twice.
    const Bytes expected = Concat({{0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x04, 0x82, 0x2C}, Meta(0x03, trackName),
                                   {0x00}, Meta(0x03, "SN: Swing Time"), {0x00}, Meta(0x01, GetPartName(5, 2)),
                                   {0x00}, Meta(0x01, "CN: Big Band 1"), {0x00}, Meta(0x01, "4 Bars")});
    EXPECT_EQ(Hex(Written()), Hex(expected));
    EXPECT_EQ(remainder, 0);

    // Track 1 of the same part: no style and no composer name; a later part opens no chunk.
    position = 0;
    StyleHeaders(3, 1).LengthBars = 1;
    WritePartInfoTrack(3, 1, remainder, 5, position, image, 1, 2);
    const Bytes second = Concat({{0x00}, Meta(0x03, GetTrackName(5, 1) + " " + GetChordTypeName(5, 0)), {0x00},
                                 Meta(0x01, GetPartName(5, 3)), {0x00}, Meta(0x01, "1 Bar")});
    EXPECT_EQ(Hex(Written()), Hex(second));
}

// The four model parameters are the bytes 6, 0, 1 and 100 of the encoding test, so the same eight
// characters follow AccMode. Part name and length are switched off to leave just the track name
// and parameter texts.
TEST_F(PartInfoTest, KawaiTracksCarryTheirParametersAsText) {
    DestinationModel = 38;
    ExpAddPartName = kFalse;
    ExpAddPartLength = kFalse;
    TrackHeader& h = StyleHeaders(0, 1);
    h.ModelParam = 6;
    h.ModelParam1 = 0;
    h.ModelParam2 = 1;
    h.ModelParam3 = 100;
    std::int32_t remainder = 0;
    WritePartInfoTrack(0, 1, remainder, 38, position, image, 0, 1);
    const Bytes expected =
        Concat({{0x00}, Meta(0x03, GetTrackName(38, 1) + " " + GetChordTypeName(38, 0)), {0x00},
                Meta(0x01, "Track Parameters"), {0x00}, Meta(0x01, "Do not change!"), {0x00},
                Meta(0x01, std::string("AccMode ") + std::string({64, 70, 64, 64, 64, 65, 65, 100}))});
    EXPECT_EQ(Hex(Written()), Hex(expected));
    // Exported as it sounds, the parameters stay out.
    position = 0;
    ExpSaveAsSounding = kTrue;
    WritePartInfoTrack(0, 1, remainder, 38, position, image, 0, 1);
    // Saving as sounding also changes the chord type name, which is now looked up for model 6
    // instead of 38.
    EXPECT_EQ(Hex(Written()), Hex(Concat({{0x00}, Meta(0x03, GetTrackName(38, 1) + " " + GetChordTypeName(6, 0))})));
}

TEST_F(PartInfoTest, SffTracksStoredAsTheyAreCarryTheirCasmRecord) {
    DestinationModel = 33;
    DestinationPartCount = 4;
    ExpAddPartName = kFalse;
    ExpAddPartLength = kFalse;
    CasmTable.assign(4, std::vector<CasmRecord>(16));
    CasmRecord& record = CasmTable[1][2];
    InitCasmRecord(record, 2);
    record.DestChannel = 10;
    record.KeyMute = 5;
    record.ChordMuteLow = (1 << 0) | (1 << 8) | (1 << 19);
    // The track holds events only in part 1: its name comes from part 1's record.
    PutStyle(1, 0, 2, {NoteOn(0, 0x92, 60, 96)}, 2);
    std::int32_t remainder = 0;
    WritePartInfoTrack(1, 2, remainder, 33, position, image, 0, 0);
    const auto casm = CasmRecordToBytes(record);
    const std::string encoded = EncodeParameterText(casm.data(), casm.size());
    // 80 characters mean a record of 40 bytes, two characters each; the loop below relies on this
    // to cut four pieces of 20.
    ASSERT_EQ(encoded.size(), 80u);
    Bytes expected = Concat({{0x00}, Meta(0x03, "(" + GetTrackName(33, 2) + ") "), {0x00},
                             Meta(0x01, "CASM Parameters"), {0x00}, Meta(0x01, "Do not change!")});
    for (int i = 0; i < 4; ++i) {
        const std::string text = "CASM" + std::to_string(i) + " " + encoded.substr(static_cast<std::size_t>(20 * i), 20);
        // The label CASM, its digit and the space take 6 characters, and the piece takes 20.
        ASSERT_EQ(text.size(), 26u);
        expected = Concat({expected, {0x00}, Meta(0x01, text)});
    }
    expected = Concat({expected, {0x00}, Meta(0x01, "Chords: All"), {0x00}, Meta(0x01, "Keys: C, D")});
    EXPECT_EQ(Hex(Written()), Hex(expected));

    // Part 0 does not hold the track: its name is taken from part 1's record.
    CasmTable[0][2].DestChannel = 8;
    position = 0;
    WritePartInfoTrack(0, 2, remainder, 33, position, image, 0, 0);
    const Bytes head = Concat({{0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x04, 0x00}, Meta(0x03, "(" + GetTrackName(33, 2) + ") ")});
    const Bytes written = Written();
    ASSERT_GE(written.size(), head.size());
    // Only the chunk head and the track name are compared; the texts after them are not pinned
    // down here.
    EXPECT_EQ(Hex(Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(head.size()))), Hex(head));
}

// The label is written after the pending delta (192 is 1 * 128 + 64, so 81 40), but unlike the
// track info writer it leaves the remainder unchanged, so the caller still has to deal with it.
TEST_F(PartInfoTest, PlayAllLabelsNameThePartAndItsBars) {
    std::int32_t remainder = 192;
    WritePartStartText(1, remainder, position, image, 6, 4);
    EXPECT_EQ(Hex(Written()), Hex(Concat({{0x81, 0x40}, Meta(0x01, GetPartNameShort(6, 1) + " 4 Bars")})));
    EXPECT_EQ(remainder, 192);

    position = 0;
    ComposerParaTable.Resize(20, 100);
    // For model 5 the label takes the trimmed name from row 3 of the table in place of the short
    // part name.
    WriteParaTableText(" Rumba          ", 3, 64, 16);
    remainder = 0;
    WritePartStartText(3, remainder, position, image, 5, 1);
    EXPECT_EQ(Hex(Written()), Hex(Concat({{0x00}, Meta(0x01, "Rumba 1 Bar")})));
}

}  // namespace
}  // namespace qv
