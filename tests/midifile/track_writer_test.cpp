/*
 * Checks the bytes that tracks of the work buffer become in a MIDI file. Most tests store events
 * with PutWorkTrack, let Write run the writer on a new image, and compare the result as hex with a
 * stream worked out by hand. Kinds 0 and 1 stand for exports and 2 and 3 for playing; channel 16
 * leaves events on their own channels, and a lower number moves them to that one. The destination
 * model, the Kawai device name and the export options are globals that the writer reads, so they
 * must be set before the call.
 */
#include "midifile/track_writer.h"

#include <gtest/gtest.h>

#include "midifile_test_support.h"

#include "midifile/smf_reader.h"

namespace qv {
namespace {

using namespace testing_midifile;

// Writes work slot 0 of part 0 and returns the bytes written.
Bytes Write(std::uint8_t kind, std::uint8_t channel, std::int32_t length, std::uint8_t part = 0,
            std::int16_t lastPart = 0, std::int32_t* remainder = nullptr, int track = 0) {
    // The image starts larger than the short tracks need, so its size says nothing about the
    // length written; only position does, and the copy returned stops there.
    MidiImage image(1025, 0);
    std::int32_t position = 0;
    // A value no track leaves over, so a test can see whether the writer set the remainder or left
    // it alone.
    std::int32_t rest = -99;
    const std::int32_t result = WriteMidiTrackEvents(image, 0, length, position, rest, kind, channel, part, lastPart, 0, track);
    EXPECT_EQ(result, position);
    if (remainder != nullptr) *remainder = rest;
    return Bytes(image.begin(), image.begin() + position);
}

class TrackWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
};

TEST_F(TrackWriterTest, DeltaTimesTakeTheirFixedFormsAndReadBackAsQuantities) {
    struct Case { std::int32_t delta; Bytes bytes; };
    // The forms are not always the shortest. 16300 is 127 x 128 + 44 and would fit in FF 2C, but
    // from 16256 to 16383 a leading 80 is added, which counts as zero and leaves the value
    // unchanged. A negative delta is written as 0.
    const Case cases[] = {
        {0, {0x00}},
        {100, {0x64}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {200, {0x81, 0x48}},
        {16255, {0xFE, 0x7F}},
        {16256, {0x80, 0xFF, 0x00}},
        {16300, {0x80, 0xFF, 0x2C}},
        {16384, {0x81, 0x80, 0x00}},
        {2064511, {0xFE, 0x80, 0x7F}},
        {2064512, {0xFE, 0x81, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {-5, {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        MidiImage image;
        std::int32_t position = 0;
        WriteDeltaTime(image, position, c.delta);
        const Bytes written(image.begin(), image.begin() + position);
        EXPECT_EQ(Hex(written), Hex(c.bytes));
        std::size_t at = 0;
        EXPECT_EQ(ReadVlq(written, at), std::max(c.delta, 0));
        // The reader must also use up all the bytes, or what is left would be taken for the next
        // event.
        EXPECT_EQ(at, written.size());
    }
}

TEST_F(TrackWriterTest, ATrackOfOnlyItsMarkerEndsAfterThePartLength) {
    PutWorkTrack(0, {});
    // The end marker waits for the part length: 768 = 6 x 128, written as 86 00.
    EXPECT_EQ(Hex(Write(0, 16, 768)), "86 00 FF 2F 00");
}

TEST_F(TrackWriterTest, NotesKeepTheirVelocityAndNoteOffsCarry64) {
    PutWorkTrack(0, {Ev(0, 0x92, 60, 100), Ev(96, 0x82, 60, 0), Ev(96, 0x92, 62, 0)});
    // The stored note-off velocity of 0 becomes 64 (40 hex), while the note-on with velocity 0
    // stays a note-on. The end comes 768 - 96 = 672 ticks later, 5 x 128 + 32, or 85 20.
    EXPECT_EQ(Hex(Write(0, 16, 768)), "00 92 3C 64 60 82 3C 40 00 92 3E 00 85 20 FF 2F 00");
    // On a channel of the caller's: every channel message moves there.
    EXPECT_EQ(Hex(Write(0, 5, 768)), "00 95 3C 64 60 85 3C 40 00 95 3E 00 85 20 FF 2F 00");
}

TEST_F(TrackWriterTest, ChannelMessagesAreWrittenWithTheirStatusEachTime) {
    PutWorkTrack(0, {Ev(0, 0xB2, 7, 100), Ev(0, 0xB2, 10, 64), Ev(10, 0xE2, 0, 64), Ev(10, 0xD2, 50, 9),
                     Ev(20, 0xA1, 60, 30)});
    // The second B2 is written out although it repeats the status before it. D2 carries one data
    // byte, so the stored 9 is left out. The last event is already at the length of 20, which
    // gives the end a delta of 0.
    EXPECT_EQ(Hex(Write(0, 16, 20)), "00 B2 07 64 00 B2 0A 40 0A E2 00 40 00 D2 32 0A A1 3C 1E 00 FF 2F 00");
}

TEST_F(TrackWriterTest, ProgramChangesCarryTheirBankSelectsByDestination) {
    struct Case { const char* what; std::uint8_t model; std::uint8_t channel; std::string kawai; Bytes bytes; };
    const Case cases[] = {
        {"KN5000", 5, 16, "", {0x00, 0xB3, 0x00, 0x08, 0x00, 0xB3, 0x20, 0x02, 0x00, 0xC3, 0x05}},
        {"Wersi: the LSB takes the MSB's place", 20, 16, "", {0x00, 0xB3, 0x20, 0x02, 0x00, 0xC3, 0x05}},
        {"Wersi family 21", 21, 16, "", {0x00, 0xB3, 0x20, 0x02, 0x00, 0xC3, 0x05}},
        {"Solton: no LSB", 24, 16, "", {0x00, 0xB3, 0x00, 0x08, 0x00, 0xC3, 0x05}},
        {"Kawai Z 1000: no LSB", 37, 16, "", {0x00, 0xB3, 0x00, 0x08, 0x00, 0xC3, 0x05}},
        {"Kawai CP without 205", 38, 16, "CP170/150/130", {0x00, 0xB3, 0x00, 0x08, 0x00, 0xC3, 0x05}},
        {"Kawai CP205", 38, 16, "CP205", {0x00, 0xB3, 0x00, 0x08, 0x00, 0xB3, 0x20, 0x02, 0x00, 0xC3, 0x05}},
        {"on channel 10", 5, 9, "", {0x00, 0xB9, 0x00, 0x08, 0x00, 0xB9, 0x20, 0x02, 0x00, 0xC9, 0x05}},
    };
    // Program 5 with bank MSB 8 and LSB 2. The three numbers differ, so the bytes show which one
    // was used for which controller.
    PutWorkTrack(0, {Ev(0, 0xC3, 5, 8, 2)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationModel = c.model;
        KawaiDeviceName = c.kawai;
        // Played alone on a channel of the caller's, the track also resets controller 3.
        const Bytes end = c.channel < 16 ? Bytes{0x00, 0xB0, 0x03, 0x00, 0x00, 0xFF, 0x2F, 0x00}
                                         : Bytes{0x00, 0xFF, 0x2F, 0x00};
        // A length of 0 leaves no gap before the end. The reset of controller 3 goes out as B0, on
        // the first channel, even when the track plays on channel 9.
        EXPECT_EQ(Hex(Write(2, c.channel, 0)), Hex(Concat({c.bytes, end})));
    }
}

TEST_F(TrackWriterTest, ExportedProgramChangesNameTheirSoundAndGmExportsDropTheLsb) {
    PutWorkTrack(0, {Ev(0, 0xC3, 5, 8, 2)});
    const Bytes unknown = Concat({{0x00}, Meta(0x01, "Unknown")});
    // The name text stands between the bank selects and the program change, and each message has
    // its own delta of 0.
    EXPECT_EQ(Hex(Write(0, 16, 0)),
              Hex(Concat({{0x00, 0xB3, 0x00, 0x08, 0x00, 0xB3, 0x20, 0x02}, unknown, {0x00, 0xC3, 0x05},
                          {0x00, 0xFF, 0x2F, 0x00}})));
    ImportExportWindow.SaveAsGmEnabled = true;
    ExpSaveAsGm = kTrue;
    ExpAddSoundName = kFalse;
    // This export drops controller 32 for GM and the text because sound names are switched off.
    EXPECT_EQ(Hex(Write(1, 16, 0)), "00 B3 00 08 00 C3 05 00 FF 2F 00");
    // Playing ignores the export's GM choice.
    EXPECT_EQ(Hex(Write(2, 16, 0)), "00 B3 00 08 00 B3 20 02 00 C3 05 00 FF 2F 00");
}

TEST_F(TrackWriterTest, AnNrpnEventBecomesThreeControllers) {
    // The last two arguments fill the length bytes, and they set this event apart from ordinary
    // key pressure, which has the same status. The first two data bytes go to controllers 99 and
    // 98, and the 64 goes to controller 6.
    PutWorkTrack(0, {Ev(0, 0xA1, 1, 8, 1, 64)});
    EXPECT_EQ(Hex(Write(2, 16, 0)), "00 B1 63 01 00 B1 62 08 00 B1 06 40 00 FF 2F 00");
    EXPECT_EQ(Hex(Write(2, 4, 0)), "00 B4 63 01 00 B4 62 08 00 B4 06 40 00 B0 03 00 00 FF 2F 00");
}

TEST_F(TrackWriterTest, SkippedEventsLeaveNoBytesAndDoNotMoveTheDeltaBase) {
    PutWorkTrack(0, {Ev(10, 0x90, 60, 90), Ev(20, 0xF8), Ev(30, 0xFE, 61, 90), Ev(35, 0xF0), Ev(38, 0x45),
                     Ev(40, 0x80, 60)});
    // Four events between the notes are skipped. The note-off at 40 therefore counts from the
    // note-on at 10, giving 30 (1E), and not from the skipped event at 38.
    EXPECT_EQ(Hex(Write(0, 16, 50)), "0A 90 3C 5A 1E 80 3C 40 0A FF 2F 00");
}

TEST_F(TrackWriterTest, AnEventEarlierThanTheOneBeforeGetsDeltaZero) {
    PutWorkTrack(0, {Ev(100, 0x90, 60, 90), Ev(50, 0x80, 60), Ev(60, 0x90, 62, 90)});
    // The note-off at 50 follows an event at 100 and gets 0, but the base still moves back to 50,
    // so the note at 60 gets a delta of 10.
    EXPECT_EQ(Hex(Write(0, 16, 60)), "64 90 3C 5A 00 80 3C 40 0A 90 3E 5A 00 FF 2F 00");
}

TEST_F(TrackWriterTest, TracksOfAllPartFilesStayOpenUntilTheLastPart) {
    PutWorkTrack(0, {Ev(0, 0x90, 60, 90), Ev(100, 0x80, 60)});
    struct Case { const char* what; std::uint8_t kind; std::uint8_t channel; std::uint8_t part; Bytes end; std::int32_t remainder; };
    // Before the last part the track is left without an end, and the ticks from its last event to
    // the part's end, 768 - 100 = 668, are handed back in the remainder. In the last part the same
    // 668 is written as 85 1C, before the controller 3 reset if there is one, and the remainder is
    // not touched.
    const Case cases[] = {
        {"export, not the last part", 1, 16, 0, {}, 668},
        {"export, the last part", 1, 16, 3, {0x85, 0x1C, 0xFF, 0x2F, 0x00}, -99},
        {"play all, not the last part", 3, 2, 1, {}, 668},
        {"play all, the last part on a channel", 3, 2, 3, {0x85, 0x1C, 0xB0, 0x03, 0x00, 0x00, 0xFF, 0x2F, 0x00}, -99},
        {"play all, the last part on own channels", 3, 16, 3, {0x85, 0x1C, 0xFF, 0x2F, 0x00}, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t remainder = 0;
        const Bytes bytes = Write(c.kind, c.channel, 768, c.part, 3, &remainder);
        const std::uint8_t status = c.channel < 16 ? static_cast<std::uint8_t>(0x90 + c.channel) : 0x90;
        const Bytes events = {0x00, status, 0x3C, 0x5A, 0x64, static_cast<std::uint8_t>(status - 0x10), 0x3C, 0x40};
        EXPECT_EQ(Hex(bytes), Hex(Concat({events, c.end})));
        EXPECT_EQ(remainder, c.remainder);
    }
}

TEST_F(TrackWriterTest, TheImageGrowsAheadOfLongTracks) {
    EventList events;
    for (int i = 0; i < 3000; ++i) {
        events.push_back(Ev(i * 10, 0x90, 60, 90));
        events.push_back(Ev(i * 10 + 5, 0x80, 60));
    }
    PutWorkTrack(0, events);
    MidiImage image(1025, 0);
    std::int32_t position = 0;
    std::int32_t remainder = 0;
    WriteMidiTrackEvents(image, 0, 30000, position, remainder, 0, 16, 0, 0, 0);
    // The deltas of 0 and 5 take one byte each, so an event takes 4 bytes. The last is at 29995,
    // and the end follows with a delta of 5: 6000 x 4 + 4 = 24004.
    EXPECT_EQ(position, 6000 * 4 + 4);   // every event 4 bytes, the end 4
    EXPECT_GE(image.size(), static_cast<std::size_t>(position));
    // Growth comes in whole steps, so what was added to the starting 1025 bytes must divide
    // evenly.
    EXPECT_EQ((image.size() - 1025) % kImageGrowStep, 0u);
    const Bytes body(image.begin(), image.begin() + position);
    const auto decoded = DecodeTrack(body);
    ASSERT_EQ(decoded.size(), 6001u);
    EXPECT_EQ(decoded[5999].time, 29995);
    EXPECT_EQ(decoded[6000].time, 30000);
}

TEST_F(TrackWriterTest, SoundNameTextsNameUnknownSounds) {
    MidiImage image;
    std::int32_t position = 0;
    // An empty name is replaced by "Unknown". The result is the new position: 1 delta byte, 3 for
    // FF, type and length, and 7 letters make 11.
    EXPECT_EQ(WriteSoundNameText("", position, image), 11);
    EXPECT_EQ(Hex(Bytes(image.begin(), image.begin() + position)), Hex(Concat({{0x00}, Meta(0x01, "Unknown")})));
    position = 0;
    WriteSoundNameText("Piano", position, image);
    EXPECT_EQ(Hex(Bytes(image.begin(), image.begin() + position)), Hex(Concat({{0x00}, Meta(0x01, "Piano")})));
}

TEST_F(TrackWriterTest, TextsLongerThan255BytesAreCut) {
    MidiImage image;
    std::int32_t position = 0;
    WriteTextEvent(image, position, 0x01, std::string(300, 'x'));
    // Only 255 of the 300 letters are kept, since the length takes a single byte. No delta time is
    // written here, so the length sits at index 2.
    EXPECT_EQ(position, 3 + 255);
    EXPECT_EQ(image[2], 255);
}

TEST_F(TrackWriterTest, StoredMessagesAreWrittenAsTheyWereRead) {
    MidiMetaEvents.clear();
    MidiMetaEvents.push_back({0, "\xFF\x03\x01X"});
    MidiMetaEvents.push_back({0, std::string("\xF0\x05\x7E\x7F\x09\x01\xF7", 7)});
    // The fifth argument is a zero-based index into the stored messages: 1 picks the second one,
    // which is copied out unchanged. Index 7 does not exist, so that event leaves no bytes and
    // does not move the delta base, and the note at 10 still gets 0A.
    PutWorkTrack(0, {Ev(0, 0xF5, 0, 0, 1), Ev(5, 0xF5, 0, 0, 7), Ev(10, 0x90, 60, 90)});
    EXPECT_EQ(Hex(Write(0, 16, 10)), "00 F0 05 7E 7F 09 01 F7 0A 90 3C 5A 00 FF 2F 00");
    MidiMetaEvents.clear();
}

}  // namespace
}  // namespace qv
