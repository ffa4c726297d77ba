/*
 * Pins what the record helpers set, keep and store. The init and reset tests load a record with
 * odd values first, so that a field left alone can be told from one that is written. The image
 * tests compare whole records with bytes written out by hand, low byte first, then read them back
 * and convert again, so a writer and reader that share the same mistake still fail. Each test
 * works on its own local records, so the order of the tests does not matter.
 */
#include "model/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(TrackHeaderDefaults, InitKeepsPlaceAndSparesAndSetsTheRest) {
    TrackHeader h;
    // 0xEE differs from every value the init is expected to write, so a spare byte that still
    // holds it afterwards was not touched.
    std::vector<std::uint8_t> zeros(kTrackHeaderBytes, 0xEE);
    ASSERT_TRUE(TrackHeaderFromBytes(zeros, h));   // every field 0xEE...
    // These two say where the track's events lie in the shared list. An init that reset them would
    // cut the header off from its events, so they must come through unchanged.
    h.FirstEvent = 500;
    h.EventCount = 7;
    InitTrackHeader(h);
    EXPECT_EQ(h.FirstEvent, 500);
    EXPECT_EQ(h.EventCount, 7);
    EXPECT_EQ(h.TrackType, 4);
    EXPECT_EQ(h.SongChannel, 0);
    EXPECT_EQ(h.LengthTicks, 768);
    EXPECT_EQ(h.LengthBars, 1);
    EXPECT_EQ(h.ModelParam, 6);
    // The braces widen the 16-bit and smaller fields to the type of Sound, because an initializer
    // list needs a single element type. Unlike a cast, they refuse to compile if a field ever
    // becomes too wide.
    for (std::int32_t v : {h.Sound, std::int32_t{h.Volume}, std::int32_t{h.Expression}, std::int32_t{h.Pan},
                           std::int32_t{h.Resonance}, std::int32_t{h.Brightness}, std::int32_t{h.Chorus},
                           std::int32_t{h.Reverb}, std::int32_t{h.BankSelectMsb}, std::int32_t{h.BankSelectLsb},
                           std::int32_t{h.ModelParam1}, std::int32_t{h.ModelParam2}, std::int32_t{h.ModelParam3}})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(h.Spare1[0], 0xEE);
    EXPECT_EQ(h.Spare2[1], 0xEE);
    EXPECT_EQ(h.Spare3, 0xEE);
    EXPECT_EQ(h.Spare4[0], 0xEE);
}

TEST(RecordImages, TrackHeaderExactBytesAndRoundTrip) {
    TrackHeader h;
    // Four different bytes show the byte order: 0x01020304 must come out as 04 03 02 01.
    h.FirstEvent = 0x01020304;
    h.EventCount = 5;
    h.TrackType = 3;
    h.SongChannel = 9;
    h.Spare1[0] = 0xAA;
    h.Spare1[1] = 0xBB;
    h.Sound = -1;
    h.Volume = 100;
    // Negative values are stored in two's complement, so -2 in 16 bits becomes FE FF.
    h.Expression = -2;
    h.Pan = 64;
    h.Resonance = 0x1234;
    h.Brightness = -1;
    h.Chorus = 0;
    h.Reverb = 40;
    h.Spare2[0] = 1;
    h.Spare2[1] = 2;
    h.LengthTicks = 768;
    h.LengthBars = 2;
    h.ModelParam = 6;
    h.Spare3 = 7;
    h.BankSelectMsb = 0;
    h.BankSelectLsb = 8;
    h.ModelParam1 = -1;
    h.ModelParam2 = 0x0102;
    h.ModelParam3 = -32768;
    h.Spare4[0] = 0xCC;
    h.Spare4[1] = 0xDD;
    const std::array<std::uint8_t, 52> expected = {
        0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00,   // first event, event count
        0x03, 0x09, 0xAA, 0xBB,                           // type, song channel, spare
        0xFF, 0xFF, 0xFF, 0xFF,                           // sound
        0x64, 0x00, 0xFE, 0xFF, 0x40, 0x00, 0x34, 0x12,   // volume, expression, pan, resonance
        0xFF, 0xFF, 0x00, 0x00, 0x28, 0x00, 0x01, 0x02,   // brightness, chorus, reverb, spare
        0x00, 0x03, 0x00, 0x00, 0x02, 0x00, 0x06, 0x07,   // length ticks, bars, model param, spare
        0x00, 0x00, 0x08, 0x00, 0xFF, 0xFF, 0x02, 0x01,   // bank MSB, LSB, model params 1, 2
        0x00, 0x80, 0xCC, 0xDD};                          // model param 3, spare
    EXPECT_EQ(TrackHeaderToBytes(h), expected);
    TrackHeader back;
    ASSERT_TRUE(TrackHeaderFromBytes(expected, back));
    EXPECT_EQ(TrackHeaderToBytes(back), expected);
    EXPECT_EQ(back.ModelParam3, -32768);
    EXPECT_EQ(back.Spare4[1], 0xDD);
    // One byte short of the 52 is refused, and the target must then still hold its default Sound
    // of -1 rather than part of the image.
    TrackHeader untouched;
    EXPECT_FALSE(TrackHeaderFromBytes(std::span<const std::uint8_t>(expected).first(51), untouched));
    EXPECT_EQ(untouched.Sound, -1);
}

TEST(RecordImages, MidiEventExactBytesAndRoundTrip) {
    MidiEvent e{};
    e.Time = 0x00012345;
    // A length is held in two words, the high one counting units of 16384: 20000 = 1 * 16384 +
    // 3616. The image stores the low word first, 3616 as 20 0E, then 01 00.
    SetNoteLength(e, 20000);
    e.Status = 0x93;
    e.Data1 = 60;
    e.Data2 = 100;
    e.Spare = 0x5A;
    const std::array<std::uint8_t, 12> expected = {0x45, 0x23, 0x01, 0x00, 0x20, 0x0E,
                                                   0x01, 0x00, 0x93, 0x3C, 0x64, 0x5A};
    EXPECT_EQ(MidiEventToBytes(e), expected);
    MidiEvent back{};
    ASSERT_TRUE(MidiEventFromBytes(expected, back));
    EXPECT_EQ(MidiEventToBytes(back), expected);
    EXPECT_EQ(NoteLength(back), 20000);
    EXPECT_EQ(back.LengthHigh, 1);
    EXPECT_EQ(back.LengthLow, 3616);
    EXPECT_FALSE(MidiEventFromBytes(std::span<const std::uint8_t>(expected).first(11), back));
    // A marker: time 0x7FFFFFFF and status 0xF1.
    const auto marker = MidiEventToBytes(MidiEvent{kEndMarkerTime, 0, 0, kEndMarkerStatus, 0, 0, 0});
    // Byte 3 is the top byte of the time and byte 0 its lowest; the status follows the four time
    // bytes and the two length words, at offset 8.
    EXPECT_EQ(marker[3], 0x7F);
    EXPECT_EQ(marker[0], 0xFF);
    EXPECT_EQ(marker[8], 0xF1);
}

TEST(ParameterStateRecord, ResetSetsEveryFieldNotSet) {
    ParameterState s;
    s.Value1 = 5;
    s.Value2 = 6;
    s.Value3 = 7;
    s.Value4 = 8;
    // The 16-bit fields are numbered on from the four wide values, so 5 is the first and 21 the
    // last. Storing each field's own number shows which one a named accessor reads: Volume() is
    // field 6, Modulation() 13 and Expression() 17.
    for (int f = 5; f <= 21; ++f) s.Field16(f) = static_cast<std::int16_t>(f);
    EXPECT_EQ(s.Volume(), 6);
    EXPECT_EQ(s.Modulation(), 13);
    EXPECT_EQ(s.Expression(), 17);
    ResetParameterState(s);
    EXPECT_EQ(s.Value1, -1);
    EXPECT_EQ(s.Value2, -1);
    EXPECT_EQ(s.Value3, -1);
    EXPECT_EQ(s.Value4, -1);
    for (int f = 5; f <= 21; ++f) EXPECT_EQ(s.Field16(f), -1) << f;
}

TEST(CasmRecordDefaults, PerTrackNumber) {
    struct Case {
        std::uint8_t t;
        std::uint8_t dest;
        std::uint8_t low;
        std::uint8_t highKey;
        std::int16_t chordMuteHigh;
        const char* name;
    };
    // The expected destinations fit 8 + t mod 8: 16 gives 8, 1 gives 9 and 123 gives 11. Names are
    // exactly eight characters, so "Track 9" gets a trailing space and "Track 123" loses its last
    // digit. Track 10 alone expects the low limit 28 and the high key 3.
    const Case cases[] = {
        {10, 10, 28, 3, 0x03FF, "Track 10"},
        {9, 9, 0, 6, 0x07FF, "Track 9 "},
        {16, 8, 0, 6, 0x07FF, "Track 16"},
        {1, 9, 0, 6, 0x07FF, "Track 1 "},
        {123, 11, 0, 6, 0x03FF, "Track 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.t));
        CasmRecord r;
        // Neither field belongs to the defaults, so both values must survive the init.
        r.Spare3 = 0x33;
        r.HasNotes = 77;
        InitCasmRecord(r, c.t);
        EXPECT_EQ(r.SourceChord, 2);
        EXPECT_EQ(r.SourceChannel, c.t);
        EXPECT_EQ(r.DestChannel, c.dest);
        EXPECT_EQ(r.NoteLowLimit, c.low);
        EXPECT_EQ(r.NoteHighLimit, 127);
        EXPECT_EQ(r.HighKey, c.highKey);
        EXPECT_EQ(r.ChordMuteHigh, c.chordMuteHigh);
        EXPECT_EQ(r.ChordMuteLow, 0x00FFFFFF);
        EXPECT_EQ(r.KeyMute, 0x0FFF);
        EXPECT_EQ(r.RTR, 1);
        EXPECT_EQ(r.PlaysMajor, -1);
        EXPECT_EQ(r.PlaysSeventh, -1);
        EXPECT_EQ(r.CtabByte18, 1);
        EXPECT_EQ(r.Flag, 1);
        EXPECT_EQ(r.ChannelName, c.name);
        EXPECT_EQ(r.Spare3, 0x33);
        EXPECT_EQ(r.HasNotes, 77);
    }
}

TEST(CasmRecordCopy, CopiesChannelDataAndKeepsTheRest) {
    CasmRecord source;
    InitCasmRecord(source, 3);
    // Each value set here differs from the default that the destination gets below, so a field
    // that is not copied shows up.
    source.HighKey = 5;
    source.RTR = 2;
    source.KeyMute = 0x0123;
    source.ChordMuteLow = 0x00ABCDEF;
    source.PlaysMinor = 0;
    source.CtabFound = 9;
    CasmRecord destination;
    InitCasmRecord(destination, 7);
    CopyCasmRecord(source, destination);
    EXPECT_EQ(destination.HighKey, 5);
    EXPECT_EQ(destination.RTR, 2);
    EXPECT_EQ(destination.KeyMute, 0x0123);
    EXPECT_EQ(destination.ChordMuteLow, 0x00ABCDEF);
    EXPECT_EQ(destination.DestChannel, source.DestChannel);
    // The destination keeps its own identity, channel and name, as well as the play flags and
    // CtabFound. PlaysMinor therefore stays at -1 although the source holds 0.
    EXPECT_EQ(destination.SourceChannel, 7);
    EXPECT_EQ(destination.ChannelName, "Track 7 ");
    EXPECT_EQ(destination.PlaysMinor, -1);
    EXPECT_EQ(destination.CtabFound, 0);
}

TEST(CasmRecordImage, FieldsAtTheirOffsetsNameBytesZero) {
    CasmRecord r;
    InitCasmRecord(r, 10);
    r.Spare38[1] = 0x42;
    const auto image = CasmRecordToBytes(r);
    EXPECT_EQ(image[0], 2);
    EXPECT_EQ(image[1], 10);
    EXPECT_EQ(image[2], 10);
    // The name has no place in the image: its four bytes are written as zero.
    for (int i = 4; i < 8; ++i) EXPECT_EQ(image[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(image[9], 28);
    // The masks are stored low byte first: KeyMute 0x0FFF as FF 0F at 24, ChordMuteHigh 0x03FF as
    // FF 03 at 26, and ChordMuteLow 0x00FFFFFF from 28 with its zero top byte at 31.
    EXPECT_EQ(image[24], 0xFF);
    EXPECT_EQ(image[25], 0x0F);
    EXPECT_EQ(image[26], 0xFF);
    EXPECT_EQ(image[27], 0x03);
    EXPECT_EQ(image[28], 0xFF);
    EXPECT_EQ(image[30], 0xFF);
    EXPECT_EQ(image[31], 0x00);
    EXPECT_EQ(image[39], 0x42);
    CasmRecord back;
    // Since the image carries no name, reading must leave the one already in the record instead of
    // clearing it.
    back.ChannelName = "keep";
    ASSERT_TRUE(CasmRecordFromBytes(image, back));
    EXPECT_EQ(CasmRecordToBytes(back), image);
    EXPECT_EQ(back.ChannelName, "keep");
}

}  // namespace
}  // namespace qv
