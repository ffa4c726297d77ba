// The SFF writer: exact bytes of small styles, and round trips through the SFF reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "common/file_io.h"
#include "convert/finishing.h"
#include "convert/maker_module.h"
#include "convert/format_detection.h"
#include "makers/yamaha/sff_write.h"
#include "midifile/smf_reader.h"
#include "sff_test_style.h"
#include "sff_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using sfftest::Bytes;
using sfftest::ReadAll;
using sfftest::YamahaFolder;
using sfftest::NoteSpec;
using sfftest::PutNotes;

// Cuts the file out of SaveBuffer, where n is the size WriteSffFile returned; the result is a
// copy, so a later write does not change it.
Bytes Image(std::int32_t n) { return Bytes(SaveBuffer.begin(), SaveBuffer.begin() + n); }

// Gives the offset of the first match at or after from, or npos. Loops over repeated tags pass at
// + 4, so the tag just found is not found again.
std::size_t Find(const Bytes& image, const std::string& text, std::size_t from = 0) {
    const Bytes needle(text.begin(), text.end());
    auto it = std::search(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(), needle.begin(), needle.end());
    return it == image.end() ? std::string::npos : static_cast<std::size_t>(it - image.begin());
}

// Chunk lengths in a MIDI file are big-endian: 00 00 00 1B reads as 27. Indexing is not checked,
// so at + 3 must lie inside the image.
std::uint32_t U32At(const Bytes& image, std::size_t at) {
    return (std::uint32_t{image[at]} << 24) | (std::uint32_t{image[at + 1]} << 16) | (std::uint32_t{image[at + 2]} << 8) |
           image[at + 3];
}

// The marker names of the file in their order.
std::vector<std::string> Markers(const Bytes& image) {
    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> meta;
    MidifileFailure failure;
    EXPECT_GT(ParseMidifile(image, events, meta, false, failure), 0) << failure.what;
    std::vector<std::string> names;
    // A stored meta event keeps its FF, type and length byte before the text, so type 0x06 sits at
    // index 1 and the name starts at 3. The "fn:" texts (0x01) and the style name (0x03) drop out.
    for (const MidiMetaEvent& m : meta)
        if (m.Text.size() >= 3 && static_cast<std::uint8_t>(m.Text[1]) == 0x06) names.push_back(m.Text.substr(3));
    return names;
}

// SetUp runs before each test, so a test starts from an empty two-variation style for a PSR-9000
// and need not undo what an earlier one set.
class SffWriterTest : public ::testing::Test {
protected:
    void SetUp() override { sfftest::ResetSffWriterWorld(); }
};

TEST_F(SffWriterTest, WritesASmallStyleByteForByte) {
    // The name comes out as "Test Style": the underscore turns into a blank and the letters after
    // the first of a word go lower case.
    StyleName = "TEST_STYLE";
    PutNotes(0, 10, {{0, 60, 100, 96}});
    TrackHeader& h = StyleHeaders(0, 10);
    h.Sound = 33;
    h.BankSelectMsb = 0;
    h.BankSelectLsb = 0;
    h.Volume = 100;
    CasmRecord& r = *CasmRecordAt(0, 10);
    r.ChannelName = "Bas";
    r.DestChannel = 10;
    r.CtabByte18 = 7;
    r.KeyMute = 0x0ABC;
    r.ChordMuteHigh = 0x07FF;
    // The Ctab chunk has three bytes for this field, so the top byte 0x12 is dropped and FF FF FF
    // is written.
    r.ChordMuteLow = static_cast<std::int32_t>(0x12FFFFFF);
    r.SourceRoot = 5;
    r.SourceChord = 15;
    r.NTR = 1;
    // 130 is 0x80 + 2. The Ctab byte comes out as 3, which loses the 2, so the value itself
    // travels in a Cntt chunk.
    r.NTT = 130;
    r.HighKey = 4;
    r.NoteLowLimit = 28;
    r.NoteHighLimit = 54;
    r.RTR = 2;
    r.CtabByte34 = 9;

    const std::int32_t n = WriteSffFile();
    // Delta times hold seven bits a byte, with the top bit set while more bytes follow: 81 40 is 1
    // * 128 + 64 = 192 and 84 3D is 4 * 128 + 61 = 573. With the three ticks between, 192 + 3 +
    // 573 = 768 fills the setup bar. The "fn:Main A" text counts 10 bytes because a zero byte
    // closes it.
    Bytes track = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                   0x00, 0xFF, 0x06, 0x04, 'S',  'F',  'F',  '1',  0x00, 0xFF, 0x03, 0x0A, 'T',  'e',  's',
                   't',  ' ',  'S',  't',  'y',  'l',  'e',  0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7,
                   0x00, 0xFF, 0x06, 0x04, 'S',  'I',  'n',  't',
                   // setup bar: the program change at 192, the volume three ticks later (4/4)
                   0x81, 0x40, 0xBA, 0x00, 0x00, 0x00, 0xBA, 0x20, 0x00, 0x00, 0xCA, 0x21, 0x03, 0xBA, 0x07, 100,
                   // 573 ticks to the end of the bar, then Main A
                   0x84, 0x3D, 0xFF, 0x06, 0x06, 'M', 'a', 'i', 'n', ' ', 'A', 0x00, 0xFF, 0x01, 0x0A, 'f', 'n',
                   ':', 'M', 'a', 'i', 'n', ' ', 'A', 0x00,
                   // the note (its sound and volume are those of the setup bar)
                   0x00, 0x9A, 60, 100, 0x60, 0x8A, 60, 0x40,
                   // 672 ticks to the end of the part, then the end of the track
                   0x85, 0x20, 0xFF, 0x2F, 0x00};
    Bytes expected = sfftest::MidiHead();
    sfftest::Append(expected, sfftest::Chunk("MTrk", track));
    Bytes ctab = {'C', 't', 'a', 'b', 0, 0, 0, 27, 10, 'B', 'a', 's', ' ', ' ', ' ', ' ', ' ', 10, 7, 0x0A, 0xBC,
                  0x07, 0xFF, 0xFF, 0xFF, 0xFF, 5, 15, 1, 3, 4, 28, 54, 2, 9};
    Bytes sdec = sfftest::Chunk("Sdec", Bytes{'M', 'a', 'i', 'n', ' ', 'A'});
    sfftest::Append(sdec, ctab);
    // The Ctab chunk says bass (3) for the table with the bass flag; the Cntt chunk keeps it.
    sfftest::Append(sdec, sfftest::Cntt(10, 130));
    sfftest::Append(expected, sfftest::Chunk("CASM", sfftest::Chunk("CSEG", sdec)));
    const Bytes image = Image(n);
    EXPECT_EQ(image, expected);
    for (std::size_t i = 0; i < std::min(image.size(), expected.size()); ++i) {
        if (image[i] != expected[i]) {
            ADD_FAILURE() << "first difference at " << i << ": " << int(image[i]) << " vs " << int(expected[i]);
            break;
        }
    }
    // The track length is the CASM offset minus 22.
    EXPECT_EQ(U32At(expected, 18), Find(expected, "CASM") - 22);
}

// The sections are written by variation letter, with the fills, intro and ending of A ahead of
// Main B, and not by part number, where Main B is part 1.
TEST_F(SffWriterTest, TwoVariationSectionsFollowTheFileOrder) {
    for (int part = 0; part < 10; ++part) PutNotes(part, 9, {{0, 36 + part, 100, 48}});
    const std::int32_t n = WriteSffFile();
    EXPECT_EQ(Markers(Image(n)),
              (std::vector<std::string>{"SFF1", "SInt", "Main A", "Fill In AA", "Fill In AB", "Intro A", "Ending A",
                                        "Main B", "Fill In BA", "Fill In BB", "Intro B", "Ending B"}));
}

TEST_F(SffWriterTest, FourVariationsWriteTheBreakFillWithoutItsSuffix) {
    ShapeEmptySffStyle(true);
    for (int part = 0; part < 15; ++part) PutNotes(part, 9, {{0, 36 + part, 100, 48}});
    const Bytes image = Image(WriteSffFile());
    const auto markers = Markers(image);
    // Fifteen sections plus the SFF1 and SInt markers make 17, so index 8 is the seventh section.
    ASSERT_EQ(markers.size(), 17u);
    EXPECT_EQ(markers[8], "Fill In BA");
    // The search covers the whole file, so the suffix must also stay out of the "fn:" texts and
    // the Sdec lists.
    EXPECT_EQ(Find(image, "(Brk)"), std::string::npos);
}

TEST_F(SffWriterTest, DeleteIdenticalLeavesOutAPartEqualToAnEarlierOne) {
    // -1 switches the option on and 0 switches it off.
    DeleteIdentical = -1;
    PutNotes(0, 10, {{0, 40, 100, 96}});
    PutNotes(1, 10, {{0, 40, 90, 96}});   // velocities are not compared
    PutNotes(2, 10, {{0, 43, 100, 96}});
    const Bytes image = Image(WriteSffFile());
    // Main B has the notes of Main A apart from the velocity and goes; Intro A differs in key, 43
    // against 40, and stays.
    EXPECT_EQ(Markers(image), (std::vector<std::string>{"SFF1", "SInt", "Main A", "Intro A"}));
    const std::size_t sdec = Find(image, "Sdec");
    ASSERT_NE(sdec, std::string::npos);
    EXPECT_EQ(Find(image, "Main B"), std::string::npos);
}

TEST_F(SffWriterTest, PartsWithEqualChannelRulesShareOneCseg) {
    PutNotes(0, 10, {{0, 40, 100, 96}});
    PutNotes(1, 10, {{0, 41, 100, 96}});
    PutNotes(2, 11, {{0, 60, 100, 96}});
    CasmRecordAt(2, 11)->KeyMute = 7;   // differs from nothing: Intro A uses channel 11 only
    CasmRecordAt(1, 11)->KeyMute = 7;   // Main B does not use channel 11: not compared
    CasmRecordAt(0, 11)->KeyMute = 5;   // Main A differs from Intro A on channel 11
    const Bytes image = Image(WriteSffFile());
    std::vector<std::string> sdecs;
    for (std::size_t at = Find(image, "Sdec"); at != std::string::npos; at = Find(image, "Sdec", at + 4)) {
        const std::uint32_t length = U32At(image, at + 4);
        sdecs.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at + 8),
                           image.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    }
    // Main A and Main B play on channel 10 with equal rules and share a block, their names joined
    // by a comma. Intro A stands alone because its channel 11 mute is 7 where the record of Main A
    // has 5.
    EXPECT_EQ(sdecs, (std::vector<std::string>{"Main A,Main B", "Intro A"}));
}

TEST_F(SffWriterTest, FoldedStylesWriteTheAssignedPartsUnderTwoVariationNames) {
    ShapeEmptySffStyle(true);
    // A four-variation style on a two-variation device makes the writer fold fifteen parts into
    // ten section names.
    DeviceHas4Variations = false;
    for (int part = 0; part < 15; ++part) PutNotes(part, 9, {{0, 30 + part, 100, 48}});
    const Bytes image = Image(WriteSffFile());
    EXPECT_EQ(Markers(image), (std::vector<std::string>{"SFF1", "SInt", "Main A", "Main B", "Intro A", "Intro B",
                                                        "Fill In AA", "Fill In AB", "Fill In BA", "Fill In BB",
                                                        "Ending A", "Ending B"}));
    // Read back: the two-variation parts carry the notes of the assigned parts.
    sfftest::LoadImage(image);
    SourceModel = DestinationModel = kSffModel;
    ASSERT_EQ(LoadSffFromFileBuffer("FOLDED.STY"), kTrue);
    EXPECT_FALSE(DestHas4Variations);
    // Entry r is the four-variation part that ends up in two-variation part r: part 0 must play
    // key 30 + 1 = 31, the note of Main B, and part 1 key 33, that of Main D.
    const int assigned[10] = {1, 3, 5, 6, 7, 9, 11, 8, 13, 14};
    for (int part = 0; part < 10; ++part) {
        SCOPED_TRACE(part);
        const auto notes = sfftest::StyleTrackNotes(part, 9);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0][1], 30 + assigned[part]);
    }
}

TEST_F(SffWriterTest, SaveAllAlwaysFillsEmptyMainsFromTheirNeighbours) {
    ShapeEmptySffStyle(true);
    SaveAllAlways = -1;
    PutNotes(1, 10, {{0, 41, 100, 96}});   // Main B
    PutNotes(3, 10, {{0, 43, 100, 96}});   // Main D
    // The returned size is not needed: filling changes the style buffer itself, so the result is
    // read from the style tracks.
    WriteSffFile();
    ASSERT_EQ(sfftest::StyleTrackNotes(0, 10).size(), 1u);
    EXPECT_EQ(sfftest::StyleTrackNotes(0, 10)[0][1], 41);
    EXPECT_EQ(sfftest::StyleTrackNotes(2, 10)[0][1], 41);
    EXPECT_EQ(sfftest::StyleTrackNotes(3, 10)[0][1], 43);
}

TEST_F(SffWriterTest, SaveAllAlwaysCopiesTheSecondMainOntoTheFourth) {
    ShapeEmptySffStyle(true);
    SaveAllAlways = -1;
    PutNotes(0, 10, {{0, 40, 100, 96}});   // Main A
    PutNotes(1, 10, {{0, 41, 100, 96}});   // Main B; Main C and Main D empty
    WriteSffFile();
    // With Main A present, Main C takes key 40 from it although Main B is the nearer neighbour.
    EXPECT_EQ(sfftest::StyleTrackNotes(2, 10)[0][1], 40) << "Main C from Main A";
    EXPECT_EQ(sfftest::StyleTrackNotes(3, 10)[0][1], 41) << "Main D from Main B";
}

TEST_F(SffWriterTest, FirstBarSystemExclusiveMessagesGoIntoTheSetupBar) {
    PutNotes(0, 10, {{0, 40, 100, 96}});
    const std::string early = "\xF0\x43\x10\x4C\x00\x00\x7E\x00\xF7";
    const std::string late = "\xF0\x43\x10\x4C\x02\x01\x00\x01\xF7";
    // A 4/4 bar spans ticks 0 to 767 here: 96 lies in the first bar and 768 is the first tick
    // behind it.
    MidiMetaEvents = {{0, "\xFF\x06\x04SFF1"}, {96, early}, {768, late}, {767, "\xFF\x01\x01x"}};
    const Bytes image = Image(WriteSffFile());
    const std::size_t sint = Find(image, "SInt");
    const std::size_t mainA = Find(image, "Main A");
    const std::size_t at = Find(image, early.substr(1));
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(at > sint && at < mainA) << "inside the setup bar";
    EXPECT_EQ(image[at - 1], 0xF0);
    EXPECT_EQ(Find(image, late.substr(1)), std::string::npos) << "a message past the first bar is not copied";
}

TEST_F(SffWriterTest, ChannelRulesThatDifferOnlyInTheTableOrTheNameKeepTheirOwnBlock) {
    PutNotes(0, 10, {{0, 40, 100, 96}});
    PutNotes(1, 10, {{0, 41, 100, 96}});
    PutNotes(2, 10, {{0, 42, 100, 96}});
    // The other fields stay equal, so a comparison that skipped the table or the name would merge
    // these parts into one block.
    CasmRecordAt(1, 10)->NTT = 2;            // Main B: another table
    CasmRecordAt(2, 10)->ChannelName = "Other";   // Intro A: another name
    const Bytes image = Image(WriteSffFile());
    std::vector<std::string> sdecs;
    for (std::size_t at = Find(image, "Sdec"); at != std::string::npos; at = Find(image, "Sdec", at + 4))
        sdecs.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at + 8),
                           image.begin() + static_cast<std::ptrdiff_t>(at + 8 + U32At(image, at + 4)));
    EXPECT_EQ(sdecs, (std::vector<std::string>{"Main A", "Intro A", "Main B"}));
    // The name field is eight characters wide, so "Other" gets three blanks.
    EXPECT_NE(Find(image, "Other   "), std::string::npos);
}

TEST_F(SffWriterTest, ASoundThatDiffersOnlyInItsBankLsbGetsItsProgramChange) {
    PutNotes(0, 10, {{0, 40, 100, 96}});
    PutNotes(1, 10, {{0, 41, 100, 96}});
    for (int part : {0, 1}) {
        StyleHeaders(part, 10).Sound = 5;
        StyleHeaders(part, 10).BankSelectMsb = 0;
        StyleHeaders(part, 10).BankSelectLsb = part == 0 ? 112 : 113;
    }
    const Bytes image = Image(WriteSffFile());
    const std::size_t mainB = Find(image, "Main B");
    ASSERT_NE(mainB, std::string::npos);
    // Bank LSB 113 and program 5 on channel 10, with a delta time of zero between them. The search
    // starts at Main B so that the setup events before it cannot match.
    const Bytes change = {0xBA, 0x20, 113, 0x00, 0xCA, 5};
    EXPECT_NE(std::search(image.begin() + static_cast<std::ptrdiff_t>(mainB), image.end(), change.begin(), change.end()),
              image.end());
}

TEST_F(SffWriterTest, LongPausesAndNotesKeepTheirTicks) {
    // 20000 is above 16383, the largest two-byte delta time, so it needs three bytes: 81 9C 20 is
    // 16384 + 28 * 128 + 32.
    PutNotes(0, 10, {{0, 40, 100, 20000}});
    // PutNotes sets the length to 768, so the longer one has to follow it.
    StyleHeaders(0, 10).LengthTicks = 40000;
    PutNotes(1, 10, {{0, 42, 100, 96}});
    const Bytes image = Image(WriteSffFile());
    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> meta;
    MidifileFailure failure;
    ASSERT_GT(ParseMidifile(image, events, meta, false, failure), 0);
    std::int32_t mainA = -1, mainB = -1;
    for (const MidiMetaEvent& m : meta) {
        if (m.Text == std::string("\xFF\x06\x06Main A", 9)) mainA = m.Time;
        if (m.Text == std::string("\xFF\x06\x06Main B", 9)) mainB = m.Time;
    }
    ASSERT_GE(mainA, 0);
    EXPECT_EQ(mainB - mainA, 40000);
    bool found = false;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xF0) == 0x90 && e.Data1 == 40) {
            EXPECT_EQ(NoteLength(e), 20000);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(SffWriterTest, AnEmptyStyleHasTheFixedEventsAndAnEmptyCasm) {
    StyleName = "";
    const Bytes image = Image(WriteSffFile());
    // The explicit size of 4 is needed because the text begins with a zero byte. It is a zero
    // delta time followed by a name event of length 0.
    EXPECT_NE(Find(image, std::string("\x00\xFF\x03\x00", 4)), std::string::npos);
    const std::size_t casm = Find(image, "CASM");
    ASSERT_NE(casm, std::string::npos);
    EXPECT_EQ(U32At(image, casm + 4), 0u);
    // The file ends with the eight bytes of the CASM head: no blocks and no trailer follow.
    EXPECT_EQ(image.size(), casm + 8);
    EXPECT_EQ(image[casm - 3], 0xFF);
    EXPECT_EQ(image[casm - 2], 0x2F);
}

TEST_F(SffWriterTest, TyrosWritesCnttChunksAndEveryDeviceKeepsTheTrailer) {
    // The chunks behind the CASM chunk of the file read last are the user's (one-touch
    // settings, a music database): every device gets them back.
    struct Case {
        const char* device;
        std::string trailer;
        bool cntt;
    };
    const Case cases[] = {
        {"TYROS", "OTS trailer", true},        {"TYROS", "MHhd trailer", true},
        {"PSR-8000", "MHhd trailer", false},   {"PSR-8000", "OTS trailer", false},
        {"PSR-9000PRO", "OTS trailer", false}, {"PSR-9000", "OTS trailer", false},
        {"PSR-9000", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.trailer);
        // SetUp ran once for the whole test, so this reset keeps the cases apart. It must come
        // before the device is set, as it puts the PSR-9000 back.
        sfftest::ResetSffWriterWorld();
        SffDeviceModel = c.device;
        SffTrailer = c.trailer;
        PutNotes(0, 10, {{0, 40, 100, 96}});
        CasmRecordAt(0, 10)->NTT = 3;
        const Bytes image = Image(WriteSffFile());
        const std::size_t ctab = Find(image, "Ctab");
        ASSERT_NE(ctab, std::string::npos);
        // Eight bytes of chunk head and 21 of the body (channel, name, destination, byte 18,
        // mutes, root, chord and NTR) come before the NTT byte: 8 + 21 = 29.
        EXPECT_EQ(image[ctab + 29], 3);
        const std::size_t cntt = Find(image, "Cntt");
        EXPECT_EQ(cntt != std::string::npos, c.cntt);
        if (c.cntt && cntt != std::string::npos) {
            EXPECT_EQ(image[cntt + 8], 10);
            // NTT 3 is written as 129, or 0x80 + 1, in the Cntt chunk while the Ctab byte stays 3.
            // The PSR-9000 rows get no such chunk for 3, though the byte-for-byte test shows one
            // for 130.
            EXPECT_EQ(image[cntt + 9], 129);
        }
        const bool endsWithTrailer = image.size() >= c.trailer.size() &&
                                     std::equal(c.trailer.begin(), c.trailer.end(), image.end() - static_cast<std::ptrdiff_t>(c.trailer.size()));
        EXPECT_TRUE(endsWithTrailer);
        // An empty trailer matches the end of any file, so the size check is what proves that
        // nothing else follows the CASM chunk.
        EXPECT_EQ(image.size(), Find(image, "CASM") + 8 + U32At(image, Find(image, "CASM") + 4) + c.trailer.size());
    }
}

TEST_F(SffWriterTest, UnsetBanksAreWrittenAsDataBytes) {
    PutNotes(0, 10, {{0, 40, 100, 96}});
    // A -1 cut down to a byte would be FF, which a MIDI reader takes for a status and not for
    // data, so the events behind it would be misread.
    StyleHeaders(0, 10).Sound = 5;   // bank MSB and LSB stay -1
    const Bytes image = Image(WriteSffFile());
    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> meta;
    MidifileFailure failure;
    ASSERT_GT(ParseMidifile(image, events, meta, false, failure), 0) << failure.what;
    bool program = false;
    for (const MidiEvent& e : events)
        if ((e.Status & 0xF0) == 0xC0) {
            program = true;
            EXPECT_EQ(e.Data1, 5);
            EXPECT_EQ(e.Data2, 0);
        }
    EXPECT_TRUE(program);
}

TEST_F(SffWriterTest, SetupEventsFollowTheBeatSpacingAndTheRhythmDonorRule) {
    DestinationTimeSignature = {4, 3, 4};
    PutNotes(3, 9, {{0, 36, 100, 48}});
    StyleHeaders(3, 9).Sound = 255;
    CasmRecordAt(3, 9)->DestChannel = 9;
    for (int c = 10; c < 13; ++c) {
        PutNotes(0, c, {{0, 40, 100, 48}});
        StyleHeaders(0, c).Volume = 90;
    }
    std::array<TrackHeader, 16> setup{};
    std::array<bool, 16> flags{};
    flags.fill(true);
    EventList list;
    // Called directly, without writing a file. Besides filling list it changes the style headers,
    // which the last checks look at.
    const std::int32_t n = BuildSffSetupEvents(list, setup, flags);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 3; ++i) {
        // The volume changes start at 192 and stand three ticks apart: 192, 195 and 198, on
        // channels 10 to 12 with status BA to BC.
        EXPECT_EQ(list[static_cast<std::size_t>(i)].Time, 192 + 3 * i);
        EXPECT_EQ(list[static_cast<std::size_t>(i)].Status, 0xB0 + 10 + i);
    }
    // The rhythm donor's sound 255 became the standard kit; part 0 had no sound to give.
    EXPECT_EQ(StyleHeaders(3, 9).Sound, 0);
    EXPECT_EQ(StyleHeaders(3, 9).BankSelectMsb, 127);
}

// A four-variation part chosen for two rows is written under both names, and the channel
// rules name both; with "deleteidentical" the second row is left out, but the first keeps
// its rules.
TEST_F(SffWriterTest, APartChosenTwiceKeepsItsChannelRules) {
    ShapeEmptySffStyle(true);
    DeviceHas4Variations = false;
    for (int part = 0; part < 15; ++part) PutNotes(part, 10, {{0, 30 + part, 100, 48}});
    // By default the second main takes part 3, as the folding test above shows; now both mains
    // come from part 1.
    VariationAssignTable[1] = 1;   // Main B also for the second main
    CasmRecordAt(1, 10)->KeyMute = 5;   // Main B has rules of its own: a group of its own
    struct Case {
        std::int16_t deleteIdentical;
        std::string firstSdec;
        int sections;
    };
    // Ten sections are written without the option; with it the second main equals the first and
    // goes, which leaves nine.
    const Case cases[] = {{0, "Main A,Main B", 10}, {-1, "Main A", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleteIdentical);
        DeleteIdentical = c.deleteIdentical;
        const Bytes image = Image(WriteSffFile());
        EXPECT_EQ(Markers(image).size(), static_cast<std::size_t>(c.sections + 2));
        const std::size_t sdec = Find(image, "Sdec");
        ASSERT_NE(sdec, std::string::npos);
        const std::uint32_t length = U32At(image, sdec + 4);
        EXPECT_EQ(std::string(image.begin() + static_cast<std::ptrdiff_t>(sdec + 8),
                              image.begin() + static_cast<std::ptrdiff_t>(sdec + 8 + length)),
                  c.firstSdec);
    }
}

// ---- Round trips through the reader.

class SffRoundTripTest : public SffWriterTest {
protected:
    // WriteSffFile fills SaveBuffer and the first n bytes go to disk, so nothing may write to the
    // buffer between the two calls. The writer can also change the style, so it matters whether a
    // test takes its notes for comparison before or after this.
    std::string Save(const std::string& name) {
        const std::int32_t n = WriteSffFile();
        const std::string path = folder_.File(name);
        EXPECT_EQ(SaveMemoryToFile(path, n), n);
        return path;
    }
    testing::TempFolder folder_;
};

TEST_F(SffRoundTripTest, PartsChannelsRulesAndNotesComeBack) {
    StyleName = "Round Trip";
    DestinationTempo = 96;
    struct Track {
        int part, slot;
        std::vector<NoteSpec> notes;
    };
    const std::vector<Track> tracks = {
        {0, 8, {{0, 36, 100, 24}, {192, 38, 90, 24}}},
        {0, 10, {{0, 40, 100, 180}, {384, 43, 80, 96}}},
        {0, 11, {{0, 60, 70, 700}}},
        {1, 10, {{96, 45, 100, 96}}},
        {1, 12, {{0, 64, 100, 96}, {0, 67, 100, 96}}},
        {4, 15, {{48, 72, 120, 24}}},
        {9, 0, {{0, 55, 100, 768}}},
    };
    for (const Track& t : tracks) PutNotes(t.part, t.slot, t.notes);
    StyleHeaders(0, 10).Sound = 33;
    StyleHeaders(0, 10).BankSelectMsb = 0;
    StyleHeaders(0, 10).BankSelectLsb = 0;
    StyleHeaders(1, 10).Sound = 34;
    StyleHeaders(1, 10).BankSelectMsb = 0;
    StyleHeaders(1, 10).BankSelectLsb = 0;
    CasmRecord& rule = *CasmRecordAt(0, 11);
    rule.ChannelName = "Chord1";
    rule.DestChannel = 11;
    rule.KeyMute = 0x0F0F;
    rule.ChordMuteHigh = 0x0123;
    rule.ChordMuteLow = 0x00ABCDEF;
    rule.SourceRoot = 2;
    rule.SourceChord = 19;
    rule.NTR = 1;
    rule.NTT = 2;
    rule.HighKey = 5;
    rule.NoteLowLimit = 30;
    rule.NoteHighLimit = 100;
    rule.RTR = 3;
    rule.CtabByte18 = 1;
    rule.CtabByte34 = 4;
    std::map<std::pair<int, int>, std::vector<std::array<int, 4>>> expected;
    // Taken before the save, from the style as it was put; these tracks have no overlapping notes
    // for the writer to repair.
    for (const Track& t : tracks) expected[{t.part, t.slot}] = sfftest::StyleTrackNotes(t.part, t.slot);
    // rule refers to the record that the load fills again, so without this copy the checks below
    // would compare the loaded record with itself.
    const CasmRecord kept = rule;

    const std::string path = Save("ROUND.STY");
    ASSERT_EQ(LoadYamahaStyleFile(path), kTrue);
    // Drops trailing blanks. For a name of blanks alone find_last_not_of gives npos, and npos + 1
    // wraps to 0, an empty text.
    EXPECT_EQ(StyleName.substr(0, StyleName.find_last_not_of(' ') + 1), "Round Trip");
    EXPECT_EQ(DestinationTempo, 96);
    for (int part = 0; part < 10; ++part) {
        for (int slot = 0; slot < 16; ++slot) {
            SCOPED_TRACE(std::to_string(part) + "/" + std::to_string(slot));
            const auto it = expected.find({part, slot});
            // A track that was not put must come back without notes, so notes that land on a wrong
            // part or channel fail too.
            const std::vector<std::array<int, 4>> none;
            EXPECT_EQ(sfftest::StyleTrackNotes(part, slot), it == expected.end() ? none : it->second);
        }
    }
    EXPECT_EQ(StyleHeaders(0, 10).Sound, 33);
    EXPECT_EQ(StyleHeaders(1, 10).Sound, 34);
    const CasmRecord& back = *CasmRecordAt(0, 11);
    EXPECT_EQ(back.ChannelName.substr(0, 6), "Chord1");
    EXPECT_EQ(back.DestChannel, kept.DestChannel);
    EXPECT_EQ(back.KeyMute, kept.KeyMute);
    EXPECT_EQ(back.ChordMuteHigh, kept.ChordMuteHigh);
    // Three bytes are stored, so the top byte is masked out on both sides.
    EXPECT_EQ(back.ChordMuteLow & 0xFFFFFF, kept.ChordMuteLow & 0xFFFFFF);
    EXPECT_EQ(back.SourceRoot, kept.SourceRoot);
    EXPECT_EQ(back.SourceChord, kept.SourceChord);
    EXPECT_EQ(back.NTR, kept.NTR);
    EXPECT_EQ(back.NTT, kept.NTT);
    EXPECT_EQ(back.HighKey, kept.HighKey);
    EXPECT_EQ(back.NoteLowLimit, kept.NoteLowLimit);
    EXPECT_EQ(back.NoteHighLimit, kept.NoteHighLimit);
    EXPECT_EQ(back.RTR, kept.RTR);
    EXPECT_EQ(back.CtabByte18, kept.CtabByte18);
    EXPECT_EQ(back.CtabByte34, kept.CtabByte34);
    EXPECT_GT(CasmBlockCount, 0);
}

// ---- Real styles: load, save, load again.

using PartNotes = std::map<std::pair<int, int>, std::vector<std::array<int, 4>>>;
// A track that has events but no notes gets an entry with an empty list, so comparing two maps
// also compares which tracks are in use.
PartNotes AllNotes() {
    PartNotes notes;
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int slot = 0; slot < 16; ++slot)
            if (sfftest::HasData(part, slot)) notes[{part, slot}] = sfftest::StyleTrackNotes(part, slot);
    return notes;
}

// A converted style is what a save and a load give back: what the load would change, the
// finishing of the conversion changes already (and logs the notes it leaves out).
TEST_F(SffRoundTripTest, AConvertedStyleComesBackAsTheConversionLeftIt) {
    StyleName = "Converted";
    MidiEvent modelParam{};
    modelParam.Status = 0xB8;
    modelParam.Data1 = 94;
    modelParam.Data2 = 30;
    // The finishing sorts a lone track of a part onto the first rhythm channel: the tracks
    // start there. Key 55 struck again 4 ticks after a 4-tick note (the repeat is left out and
    // the first note holds the key to the repeat's end); a 3-tick note that ends on an odd
    // tick (a style is saved at 192 ticks a quarter and read back tick for tick: it stays 3
    // ticks long); a controller 94 at the first tick.
    PutNotes(0, 8, {{0, 55, 84, 4}, {4, 55, 111, 570}, {96, 60, 90, 3}, {192, 62, 90, 48}}, {modelParam});
    PutNotes(1, 8, {{0, 64, 100, 96}});
    RegisterYamahaModule();
    FinishContext context;
    context.destinationModel = kSffModel;
    context.sourceModel = 6;
    std::string why;
    ASSERT_TRUE(RunFinishingSteps(context, why)) << why;
    ResetMakerRegistry();

    // The repeat ran from 4 to 4 + 570 = 574, so the first note, which starts at 0, now lasts 574
    // ticks and keeps its velocity 84.
    const std::vector<std::array<int, 4>> settled = {{0, 55, 84, 574}, {96, 60, 90, 3}, {192, 62, 90, 48}};
    EXPECT_EQ(sfftest::StyleTrackNotes(0, 8), settled);
    EXPECT_EQ(StyleHeaders(0, 8).ModelParam1, 30);
    // Three notes and the end marker make 4; the track went in with four notes, the controller and
    // the marker, which is 6.
    EXPECT_EQ(StyleHeaders(0, 8).EventCount, 4) << "the controller went into the header";
    const auto notes0 = sfftest::StyleTrackNotes(0, 8);
    const auto notes1 = sfftest::StyleTrackNotes(1, 8);

    const std::string path = Save("CONV.STY");
    ASSERT_EQ(LoadYamahaStyleFile(path), kTrue);
    EXPECT_EQ(sfftest::StyleTrackNotes(0, 8), notes0);
    EXPECT_EQ(sfftest::StyleTrackNotes(1, 8), notes1);
    EXPECT_EQ(StyleHeaders(0, 8).ModelParam1, 30);
    EXPECT_EQ(StyleHeaders(0, 8).EventCount, 4);
}

TEST_F(SffRoundTripTest, RealStylesKeepTheirPartsAndNotes) {
    if (!std::filesystem::is_directory(YamahaFolder())) GTEST_SKIP() << "no test data at " << YamahaFolder();
    int styles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(YamahaFolder())) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        sfftest::ResetSffWriterWorld();
        SffDeviceModel = "TYROS";
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bytes head(1024, 0);
        // head keeps its 1024 bytes, with zeros behind a shorter file, and the min keeps the copy
        // inside the bytes read.
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 1024), head.begin());
        if (DetectFileFormat(head) != kSffModel) continue;
        if (LoadYamahaStyleFile(path) != kTrue) continue;
        ++styles;
        // A style may hold no note at all (an empty one a style editor saved); one whose file
        // plays notes must keep some.
        const bool filePlays = std::any_of(ParsedTrackEvents.begin(), ParsedTrackEvents.end(),
                                           [](const MidiEvent& e) { return (e.Status & 0xF0) == 0x90 && !IsEndMarker(e); });
        // Without this a four-variation style could be folded into two-variation names, and its
        // parts would not match the first load.
        DeviceHas4Variations = DestHas4Variations;
        const bool four = DestHas4Variations;
        // The writer repairs note overlaps in the style it writes: compare with that style.
        const std::string copy = Save("COPY" + std::to_string(styles) + ".STY");
        const PartNotes first = AllNotes();
        ASSERT_EQ(first.empty(), !filePlays);
        ASSERT_EQ(LoadYamahaStyleFile(copy), kTrue);
        EXPECT_EQ(DestHas4Variations, four);
        const PartNotes second = AllNotes();
        // Equal sizes, plus finding each entry of first in second, mean that both hold the same
        // tracks with none added.
        ASSERT_EQ(second.size(), first.size());
        for (const auto& [at, notes] : first) {
            SCOPED_TRACE(std::to_string(at.first) + "/" + std::to_string(at.second));
            const auto it = second.find(at);
            ASSERT_NE(it, second.end());
            ASSERT_EQ(it->second.size(), notes.size());
            for (std::size_t i = 0; i < notes.size(); ++i) {
                EXPECT_EQ(it->second[i][0], notes[i][0]);
                EXPECT_EQ(it->second[i][1], notes[i][1]);
                EXPECT_EQ(it->second[i][2], notes[i][2]);
                // A style is saved at 192 ticks a quarter and read back tick for tick.
                EXPECT_EQ(it->second[i][3], notes[i][3]);
            }
        }
    }
    // A folder with no loadable style fails here and does not pass with nothing compared.
    EXPECT_GT(styles, 0);
}

}  // namespace
}  // namespace qv
