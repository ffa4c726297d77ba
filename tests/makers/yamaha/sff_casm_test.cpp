// The CASM chunk: splitting it into CSEG blocks, the trailer behind it, the channel
// records of a block, and the note rules of the player and the importer.
#include <gtest/gtest.h>

#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "sff_test_support.h"

namespace qv {
namespace {

using sfftest::Bytes;
using sfftest::CtabFields;

// The tests write to global state such as CasmBlocks, SffTrailer, SffDeviceModel, DestinationModel
// and the track tables. The reset before each test keeps one test's settings from deciding the
// result of the next.
class SffCasmTest : public ::testing::Test {
protected:
    void SetUp() override { sfftest::ResetSffReaderWorld(); }
};

// Builds a chunk whose offsets the tests below rely on: the CASM length is at bytes 4 to 7, the
// first CSEG tag at 8 and that block's length at 12 to 15.
Bytes ThreeBlockCasm() {
    CtabFields bass;
    bass.sourceChannel = 10;
    bass.destChannel = 10;
    return sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(bass)}),
                          sfftest::Cseg("Fill In AA", {sfftest::Ctab(bass)}),
                          sfftest::Cseg("Intro A", {sfftest::Ctab(bass)})});
}

// Parsing starts at offset 10, behind filler bytes, so positions must be counted from the given
// start and not from the file's beginning. The trailer is compared byte for byte because later
// sections are carried along undecoded.
TEST_F(SffCasmTest, SplitsBlocksAndKeepsWhatFollowsTheChunk) {
    const Bytes casm = ThreeBlockCasm();
    const Bytes ots = sfftest::Chunk("OTSc", Bytes(20, 7));
    const Bytes mhhd = sfftest::Chunk("MHhd", Bytes(6, 1));
    const Bytes mtrk = sfftest::Chunk("MTrk", Bytes(4, 2));
    struct Case {
        const char* what;
        Bytes behind;
        bool found;
        std::size_t trailerBytes;
    };
    // Expected sizes add an 8-byte head to each chunk's content: FNRc with 9 bytes counts 17, and
    // MDB with 40000 counts 40008. The last case would not fit a signed 16-bit length.
    const Case cases[] = {
        {"nothing behind", {}, false, 0},
        {"one-touch settings and a music database", [&] { Bytes b = ots; sfftest::Append(b, sfftest::Chunk("FNRc", Bytes(9, 3))); return b; }(),
         true, ots.size() + 17},
        {"MHhd, the chunk behind it and whatever follows",
         [&] { Bytes b = mhhd; sfftest::Append(b, mtrk); sfftest::Append(b, Bytes(5, 9)); return b; }(), true,
         mhhd.size() + mtrk.size() + 5},
        {"more than 32767 bytes", [&] { Bytes b = ots; sfftest::Append(b, sfftest::Chunk("MDB ", Bytes(40000, 4))); return b; }(),
         true, ots.size() + 40008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = Bytes(10, 0x55);   // stands for the MIDI data
        sfftest::Append(file, casm);
        sfftest::Append(file, c.behind);
        SffCasmData data;
        ASSERT_TRUE(ParseSffCasm(file, 10, data)) << data.failure;
        ASSERT_EQ(data.blocks.size(), 3u);
        // A stored block begins with the Sdec tag and its length, 8 bytes together, so the section
        // names start at index 8.
        EXPECT_EQ(data.blocks[1].substr(8, 10), "Fill In AA");
        // The stored length is the one written in the chunk, without the 8 bytes of tag and
        // length.
        EXPECT_EQ(data.casmLength, static_cast<std::int32_t>(casm.size() - 8));
        EXPECT_EQ(data.trailerFound, c.found);
        EXPECT_EQ(data.trailer.size(), c.trailerBytes);
        EXPECT_EQ(data.trailer, std::string(c.behind.begin(), c.behind.end())) << "kept as it stands";
    }
}

// Each image breaks one length or the block count. The parser must return false and also leave a
// reason in failure, since the tests print that text.
TEST_F(SffCasmTest, RefusesLengthsThatRunPastTheirChunkOrTheFile) {
    const Bytes good = ThreeBlockCasm();
    struct Case {
        const char* what;
        Bytes image;
    };
    // Overwrites a 4-byte length in a copy of the good chunk, highest byte first: 5000 is 0x1388
    // and becomes 00 00 13 88. Offset 4 hits the CASM length, offset 12 that of the first CSEG.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes b = good;
        for (std::size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        return b;
    };
    // Eighteen blocks, each built whole, so this input tests the number of blocks and not a
    // damaged length.
    std::vector<Bytes> many;
    for (int i = 0; i < 18; ++i) many.push_back(sfftest::Cseg("Main A", {}));
    // In the two cut CSEG cases b[7] sets the low byte of the CASM length to the number of bytes
    // appended, 7 or 4. The outer chunk is then consistent and the refusal must come from the
    // incomplete CSEG head.
    const Case cases[] = {
        {"CASM length past the file", patched(4, 100000)},
        {"CASM length 0xFFFFFFFF", patched(4, 0xFFFFFFFF)},
        {"CSEG length past the CASM chunk", patched(12, 5000)},
        {"CSEG length beyond 16 bits", patched(12, 70000)},
        {"CSEG length with the top bit set", patched(12, 0x80000010)},
        {"eighteen blocks", sfftest::Casm(many)},
        {"CASM head cut", Bytes(good.begin(), good.begin() + 6)},
        {"CASM length cut after 3 bytes", Bytes(good.begin(), good.begin() + 7)},
        {"CSEG length cut after 3 bytes", [&] { Bytes b = sfftest::Casm({}); b[7] = 7; sfftest::Append(b, Bytes{'C', 'S', 'E', 'G', 0, 0, 0}); return b; }()},
        {"CSEG head cut", [&] { Bytes b = sfftest::Casm({}); b[7] = 4; sfftest::Append(b, Bytes{'C', 'S', 'E', 'G'}); return b; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SffCasmData data;
        EXPECT_FALSE(ParseSffCasm(c.image, 0, data));
        EXPECT_FALSE(data.failure.empty());
    }
}

// A missing CASM chunk is not a failure: the parse succeeds with no blocks, and the one-touch
// section found at the start position becomes the trailer.
TEST_F(SffCasmTest, SectionsWithoutACasmChunkAreKeptWithoutBlocks) {
    Bytes file = Bytes(10, 0x55);
    const Bytes ots = sfftest::Chunk("OTSc", Bytes(40, 7));
    sfftest::Append(file, ots);
    SffCasmData data;
    ASSERT_TRUE(ParseSffCasm(file, 10, data)) << data.failure;
    EXPECT_TRUE(data.blocks.empty());
    EXPECT_TRUE(data.trailerFound);
    EXPECT_EQ(data.trailer, std::string(ots.begin(), ots.end()));
}

// The globals may change only after the whole chunk has been accepted. Otherwise a damaged file
// would leave the loaded style with part of its channel rules replaced.
TEST_F(SffCasmTest, ReadSffCasmKeepsTheOldBlocksWhenTheChunkIsRefused) {
    CasmBlocks = {"old"};
    CasmBlockCount = 1;
    SffTrailer = "kept";
    Bytes bad = ThreeBlockCasm();
    // The top byte of the CASM length makes it at least 0x7F000000, far more than the image holds.
    bad[4] = 0x7F;
    sfftest::LoadImage(bad);
    std::int32_t position = 0;
    EXPECT_EQ(ReadSffCasm(position), -1);
    EXPECT_EQ(CasmBlockCount, 1);
    EXPECT_EQ(SffTrailer, "kept");

    sfftest::LoadImage(ThreeBlockCasm());
    EXPECT_EQ(ReadSffCasm(position), 3);
    EXPECT_EQ(CasmBlocks.size(), 3u);
    EXPECT_EQ(SffTrailer, "kept") << "a file that ends with its CASM chunk leaves the trailer";
}

// The fields get values that mostly differ from one another, so a value read from a neighbouring
// offset shows up. Both record layouts must fill the same CasmRecord.
TEST_F(SffCasmTest, CtabAndCtb2FillTheRecordOfTheirChannel) {
    CtabFields f;
    f.sourceChannel = 12;
    f.name = "Pad";
    f.destChannel = 13;
    f.byte18 = 1;
    // 0x0AAA sets bits 1, 3, 5, 7, 9 and 11, so C# plays while C, bit 0, is muted. The two reads
    // at the end of the loop use exactly these two roots.
    f.keyMute = 0x0AAA;
    f.chordMuteHigh = 0x07FF;
    f.chordMuteLow = 0x000100;   // only min
    f.sourceRoot = 7;
    f.sourceChord = 10;
    f.ntr = 1;
    f.ntt = 2;
    f.highKey = 5;
    f.noteLow = 36;
    f.noteHigh = 84;
    f.rtr = 3;
    f.byte34 = 9;
    // This record stands first in the block and its destination is 12, the source channel being
    // looked for. A search that matched the destination, or took the first record, would return 12
    // as DestChannel instead of 13.
    CtabFields other = f;
    other.sourceChannel = 11;
    other.destChannel = 12;
    for (bool ctb2 : {false, true}) {
        SCOPED_TRACE(ctb2 ? "Ctb2" : "Ctab");
        const Bytes record = ctb2 ? sfftest::Ctb2(f) : sfftest::Ctab(f);
        const Bytes otherRecord = ctb2 ? sfftest::Ctb2(other) : sfftest::Ctab(other);
        const std::string block = sfftest::BlockText(sfftest::Cseg("Main A", {otherRecord, record}));
        CasmRecord r;
        InitCasmRecord(r, 12);
        ReadSffChannelCasm(block, 12, 1, r);   // root C# (bit 1 of the key mute)
        EXPECT_EQ(r.SourceChannel, 12);
        // Channel names are held at a fixed width of eight, filled with spaces.
        EXPECT_EQ(r.ChannelName, "Pad     ");
        EXPECT_EQ(r.DestChannel, 13);
        EXPECT_EQ(r.CtabByte18, 1);
        EXPECT_EQ(r.KeyMute, 0x0AAA);
        EXPECT_EQ(r.ChordMuteHigh, 0x07FF);
        EXPECT_EQ(r.ChordMuteLow, 0x000100);
        EXPECT_EQ(r.SourceRoot, 7);
        EXPECT_EQ(r.SourceChord, 10);
        EXPECT_EQ(r.NTR, 1);
        EXPECT_EQ(r.NTT, 2);
        EXPECT_EQ(r.HighKey, 5);
        EXPECT_EQ(r.NoteLowLimit, 36);
        EXPECT_EQ(r.NoteHighLimit, 84);
        EXPECT_EQ(r.RTR, 3);
        // The value 9 arrives from a Ctab record, while a Ctb2 record leaves this field at 0.
        EXPECT_EQ(r.CtabByte34, ctb2 ? 0 : 9);
        EXPECT_NE(r.CtabFound, 0);
        // The chord mute has one bit set, that of the minor chord, so the minor family plays and
        // the major and seventh families stay off.
        EXPECT_EQ(r.PlaysMajor, 0);
        EXPECT_NE(r.PlaysMinor, 0);
        EXPECT_EQ(r.PlaysSeventh, 0);

        // Same block and same chord bits, but another root: a muted key must switch off the chord
        // family even though its chord bit is set.
        CasmRecord muted;
        InitCasmRecord(muted, 12);
        ReadSffChannelCasm(block, 12, 0, muted);   // root C is muted: no chord family
        EXPECT_EQ(muted.PlaysMinor, 0);
    }
}

TEST_F(SffCasmTest, ValuesOutsideTheirRangesAreCheckedWhenRead) {
    CtabFields f;
    f.sourceChannel = 3;
    f.destChannel = 200;
    f.sourceRoot = 250;
    f.noteLow = 200;
    f.noteHigh = 255;
    const std::string block = sfftest::BlockText(sfftest::Cseg("Main A", {sfftest::Ctab(f)}));
    CasmRecord r;
    InitCasmRecord(r, 3);
    ReadSffChannelCasm(block, 3, 0, r);
    EXPECT_EQ(r.DestChannel, 11) << "channel 3 falls back to (3 And 7) Or 8";
    // The replacement for root 250 is left open and just its range is fixed, because later code
    // counts in twelve roots. The note limits are held to MIDI's 127 in the same way.
    EXPECT_LT(r.SourceRoot, 12);
    EXPECT_LE(r.NoteLowLimit, 127);
    EXPECT_LE(r.NoteHighLimit, 127);
}

// The marker text has the same width of eight as a real name, and CtabFound staying 0 lets callers
// tell the two apart without comparing text.
TEST_F(SffCasmTest, ABlockWithoutARecordOfTheChannelMarksIt) {
    CtabFields f;
    f.sourceChannel = 9;
    const std::string block = sfftest::BlockText(sfftest::Cseg("Main A", {sfftest::Ctab(f)}));
    CasmRecord r;
    InitCasmRecord(r, 4);
    ReadSffChannelCasm(block, 4, 0, r);
    EXPECT_EQ(r.ChannelName, "No CASM ");
    EXPECT_EQ(r.CtabFound, 0);
}

// Every damaged block must end the search without reading past the text, and the record must still
// hold a name of eight characters, whether or not a channel record was reached.
TEST_F(SffCasmTest, DamagedBlocksEndTheWalk) {
    CtabFields f;
    f.sourceChannel = 2;
    std::string good = sfftest::BlockText(sfftest::Cseg("Main A", {sfftest::Ctab(f)}));
    struct Case { const char* what; std::string block; };
    std::string hugeSdec = good;
    hugeSdec[4] = '\x7F';
    std::string hugeCtab = good;
    // The index skips the Sdec head (8), the name "Main A" (6) and the Ctab tag (4), which gives
    // 18.
    hugeCtab[8 + 6 + 4] = '\xFF';   // the Ctab length's top byte
    std::string shortCtab = good.substr(0, good.size() - 10);
    const Case cases[] = {
        {"Sdec length past the block", hugeSdec},
        {"Ctab length 0xFF......", hugeCtab},
        {"Ctab cut short", shortCtab},
        {"empty block", std::string()},
        {"three bytes", std::string("Sde")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CasmRecord r;
        InitCasmRecord(r, 2);
        ReadSffChannelCasm(c.block, 2, 0, r);
        EXPECT_EQ(r.ChannelName.size(), 8u);
    }
}

// The part reader reads a block's channels in one walk: every record is the one the
// channel's own walk gives, whatever the chunks (Ctab, Ctb2, a second Ctab of a channel,
// a bad destination, a channel above 15, Cntt).
TEST_F(SffCasmTest, OneWalkOverTheBlockGivesEveryChannelItsOwnRecord) {
    DestinationModel = kSffModel;
    std::vector<sfftest::Bytes> chunks;
    // Channel 10 comes twice, so the later record has to win, and channel 20 has no place among
    // the sixteen results. Channel 2 is absent and must come out marked as missing.
    for (int c : {9, 10, 11, 13, 15, 20, 10}) {
        CtabFields f;
        f.sourceChannel = c;
        // The size is 6 just for the last entry, the second channel 10. Its name "Ch10again" has
        // nine characters and is cut to "Ch10agai", which shows both which record won and the
        // width limit.
        f.name = "Ch" + std::to_string(c) + (chunks.size() == 6 ? "again" : "");
        f.destChannel = c == 13 ? 3 : (c & 7) | 8;   // 3: no accompaniment channel
        // Bit 0 is clear for channel 11, so at root 0, the root used below, that channel is muted
        // while the others play.
        f.keyMute = c == 11 ? 0x0FFE : 0x0FFF;
        f.chordMuteLow = 0x80000 * (c % 2) + 0x101;
        f.ntt = c == 15 ? 3 : 1;
        f.ntr = c % 3;
        chunks.push_back(c == 11 ? sfftest::Ctb2(f) : sfftest::Ctab(f));
    }
    chunks.push_back(sfftest::Cntt(9, 2));
    const std::string block = sfftest::BlockText(sfftest::Cseg("Main A", chunks));
    for (const char* device : {"TYROS", "PSR-9000"}) {
        SCOPED_TRACE(device);
        SffDeviceModel = device;
        for (bool withCntt : {true, false}) {
            // The Cntt chunk was added last, so leaving out the final element gives the same block
            // without it.
            const std::string read = withCntt ? block : sfftest::BlockText(sfftest::Cseg("Main A", {chunks.begin(), chunks.end() - 1}));
            std::vector<CasmRecord> together(16);
            for (std::uint8_t c = 0; c < 16; ++c) InitCasmRecord(together[c], c);
            ReadSffBlockCasm(read, 0, together);
            for (std::uint8_t c = 0; c < 16; ++c) {
                SCOPED_TRACE(static_cast<int>(c));
                CasmRecord alone;
                InitCasmRecord(alone, c);
                ReadSffChannelCasm(read, c, 0, alone);
                EXPECT_EQ(CasmRecordToBytes(together[c]), CasmRecordToBytes(alone));
                EXPECT_EQ(together[c].ChannelName, alone.ChannelName);
            }
            EXPECT_EQ(together[10].ChannelName, "Ch10agai");
            // Channel 15 has table 3 and no Cntt of its own. The mark 129 appears on the TYROS
            // when the block holds no Cntt at all; one for channel 9 is enough to keep the 3.
            EXPECT_EQ(together[15].NTT, withCntt || std::string(device) != "TYROS" ? 3 : 129);
            // Channel 9 carries table 1 in its Ctab, and the Cntt replaces it with 2 on both
            // devices.
            EXPECT_EQ(together[9].NTT, withCntt ? 2 : 1);
            EXPECT_EQ(together[2].ChannelName, "No CASM ");
        }
    }
}

// One Ctab with table 3 is read under four conditions, giving 129, 2, 2 and 3. The record is set
// up anew before each read so that no table number survives from the previous one.
TEST_F(SffCasmTest, TyrosTakesTheBassTableFromCnttOrMarksIt) {
    DestinationModel = kSffModel;
    SffDeviceModel = "TYROS";
    CtabFields f;
    f.sourceChannel = 10;
    f.ntt = 3;
    CasmRecord r;
    InitCasmRecord(r, 10);
    ReadSffChannelCasm(sfftest::BlockText(sfftest::Cseg("Main A", {sfftest::Ctab(f)})), 10, 0, r);
    EXPECT_EQ(r.NTT, 129) << "no Cntt in the block";
    InitCasmRecord(r, 10);
    ReadSffChannelCasm(sfftest::BlockText(sfftest::Cseg("Main A", {sfftest::Ctab(f), sfftest::Cntt(10, 2)})), 10, 0, r);
    EXPECT_EQ(r.NTT, 2);
    SffDeviceModel = "PSR-9000";
    InitCasmRecord(r, 10);
    ReadSffChannelCasm(sfftest::BlockText(sfftest::Cseg("Main A", {sfftest::Ctab(f), sfftest::Cntt(10, 2)})), 10, 0, r);
    EXPECT_EQ(r.NTT, 2) << "the destination keeps the Cntt table on every device";
    DestinationModel = 5;   // an import: other makers read the Ctab table
    InitCasmRecord(r, 10);
    ReadSffChannelCasm(sfftest::BlockText(sfftest::Cseg("Main A", {sfftest::Ctab(f), sfftest::Cntt(10, 2)})), 10, 0, r);
    EXPECT_EQ(r.NTT, 3);
}

// Makes a rule from the fields that decide a note's pitch and leaves the rest as InitCasmRecord
// sets them. The default limits 0 and 127 cover the MIDI range, so folding plays no part unless a
// case asks for it.
CasmRecord Rule(int root, int chord, int ntt, int low = 0, int high = 127) {
    CasmRecord r;
    InitCasmRecord(r, 11);
    r.SourceRoot = static_cast<std::uint8_t>(root);
    r.SourceChord = static_cast<std::uint8_t>(chord);
    r.NTT = static_cast<std::uint8_t>(ntt);
    r.NoteLowLimit = static_cast<std::uint8_t>(low);
    r.NoteHighLimit = static_cast<std::uint8_t>(high);
    return r;
}

// Roots up to F# go down to C and higher ones go up, which keeps the shift within 6 semitones.
// Folding moves by octaves until the note is inside the limits: 30 passes 42 and reaches 54, and
// 100 passes 88 and 76 and reaches 64.
TEST_F(SffCasmTest, NormalizeBringsRecordedNotesToCMajor) {
    struct Case { const char* what; CasmRecord rule; int note; int expected; };
    const Case cases[] = {
        {"Maj7 with melody table: B to C", Rule(0, 2, 1), 71, 72},
        {"Maj7 bypass: B stays", Rule(0, 2, 0), 71, 71},
        {"Maj7 table 4: B stays", Rule(0, 2, 4), 71, 71},
        {"root G raises by 5", Rule(7, 0, 0), 60, 65},
        {"root F# lowers by 6", Rule(6, 0, 0), 60, 54},
        {"min7: Eb up to E", Rule(0, 10, 2), 63, 64},
        {"dim7: A up by 3", Rule(0, 18, 2), 69, 72},
        {"fold below the low limit", Rule(0, 0, 0, 48, 72), 30, 54},
        {"fold above the high limit", Rule(0, 0, 0, 48, 72), 100, 64},
        {"chord type beyond the table", Rule(0, 60, 1), 71, 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t note = static_cast<std::uint8_t>(c.note);
        // The function changes the note in place and also returns it, so both are checked.
        EXPECT_EQ(NormalizeSffNote(note, c.rule), c.expected);
        EXPECT_EQ(note, c.expected);
    }
}

TEST_F(SffCasmTest, NormalizedAndTransposedNotesStayInTheMidiRange) {
    for (int root : {0, 1, 5, 6, 7, 11, 12, 200, 255}) {
        for (int chord : {0, 2, 7, 11, 18, 25, 27, 34, 99}) {
            for (int ntt : {0, 1, 3}) {
                // Limits such as 120 to 127 are narrower than an octave, so some notes have no
                // octave inside them: G# is 116 or 128. With these, and with reversed limits such
                // as 100 to 20, folding must still end.
                for (auto [low, high] : {std::pair{0, 127}, std::pair{120, 127}, std::pair{0, 5}, std::pair{200, 255},
                                         std::pair{100, 20}}) {
                    CasmRecord rule = Rule(root, chord, ntt, low, high);
                    for (int n = 0; n < 128; ++n) {
                        // The note is an unsigned byte, so a result below 0 would wrap, -1 to 255
                        // for example. The single check against 127 therefore covers both ends.
                        std::uint8_t note = static_cast<std::uint8_t>(n);
                        NormalizeSffNote(note, rule);
                        ASSERT_LE(note, 127) << root << " " << chord << " " << n;
                    }
                }
            }
        }
    }
}

// A style part whose slot-0 work track holds one note of every key.
void WorkTrackOfAllKeys(std::uint8_t workPart) {
    EventList list;
    // Event n starts with key n, so the tests can find what became of a key by adding it to the
    // track's FirstEvent. The end marker follows as event 128, which makes 129 events.
    for (int n = 0; n < 128; ++n) SetEvent(list, n, n * 10, 0x90, static_cast<std::uint8_t>(n), 100, 0, 20);
    SetEndMarker(list, 128, 0);
    ASSERT_TRUE(PutTmpTrack(list, 129, workPart, 0, 0));
}

TEST_F(SffCasmTest, PlayPartFollowsChordAndKeyAndStaysInRange) {
    DimCasmTable(2, 24);
    CasmRecord chord = Rule(0, 0, 2);
    chord.DestChannel = 11;
    // Keys up to 6 transpose upward and higher ones downward by the rest of the octave: key 7
    // gives 7 - 12 = -5, so 60 becomes 55.
    chord.HighKey = 6;
    CasmRecord drums = Rule(0, 0, 0);
    drums.DestChannel = 9;
    *CasmRecordAt(1, 3) = chord;
    *CasmRecordAt(1, 4) = drums;
    struct Case { const char* what; int row; int chordType; int key; int note; int expected; };
    // The chord change comes before the key: for E minor 64 first drops to 63 and then rises by 4
    // to 67.
    const Case cases[] = {
        {"E minor: E becomes Eb, then up by 4", 3, 1, 4, 64, 67},
        {"major, key 0: unchanged", 3, 0, 0, 64, 64},
        {"seventh: C above 48 lowered by 2", 3, 2, 0, 60, 58},
        {"key above the high key: down by 5", 3, 0, 7, 60, 55},
        {"drums follow neither chord nor key", 4, 1, 4, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rules are applied to the work track in place, so every case needs fresh notes. The
        // CASM rows are filled once before the loop, which relies on their surviving this reset.
        ResetModelState();
        WorkTrackOfAllKeys(0);
        ApplyCasmToPlayPart(0, 1, static_cast<std::uint8_t>(c.chordType), static_cast<std::uint8_t>(c.row),
                            static_cast<std::uint8_t>(c.key));
        const TrackHeader& h = TmpHeaders(0, 0);
        EXPECT_EQ(TmpEvents[static_cast<std::size_t>(h.FirstEvent + c.note)].Data1, c.expected);
        for (std::int32_t i = 0; i < 128; ++i) EXPECT_LE(TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)].Data1, 127);
    }
    // Every key and chord on the top notes: nothing leaves the range.
    CasmRecord high = Rule(11, 18, 1, 0, 127);
    high.DestChannel = 12;
    // With the high key at 11 no key of the loop turns downward, so notes rise by up to 11
    // semitones. Key 127 would reach 138 if nothing brought it back.
    high.HighKey = 11;
    *CasmRecordAt(1, 5) = high;
    for (int key = 0; key < 12; ++key) {
        for (int chordType = 0; chordType < 3; ++chordType) {
            ResetModelState();
            WorkTrackOfAllKeys(0);
            ApplyCasmToPlayPart(0, 1, static_cast<std::uint8_t>(chordType), 5, static_cast<std::uint8_t>(key));
            const TrackHeader& h = TmpHeaders(0, 0);
            for (std::int32_t i = 0; i < 128; ++i)
                ASSERT_LE(TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)].Data1, 127);
        }
    }
}

TEST_F(SffCasmTest, AudibleTracksFollowTheirChannelMutes) {
    // Three chord groups of eight tracks give the 24 columns used for both the style headers and
    // the CASM table; slot 5 is track 5 of the first group.
    ChordGroups = 3;
    TracksPerChord = 8;
    StyleHeaders.Dim(29, 24);
    ClearStyleData();
    DimCasmTable(29, 24);
    EventList list;
    SetEvent(list, 0, 0, 0x99, 36, 100, 0, 10);
    SetEndMarker(list, 1, 0);
    // Slot 5 plays the rhythm channel 9 for major chords in every key but D.
    ASSERT_TRUE(PutStyleTrack(list, 2, 0, 0, 5));
    // The reference points into the table itself, so these settings are what IsSffTrackAudible
    // reads. InitCasmRecord has to come first, as it would overwrite them.
    CasmRecord& r = *CasmRecordAt(0, 5);
    InitCasmRecord(r, 5);
    r.DestChannel = 9;
    // 0x0FFB has every key bit set but bit 2, which is D.
    r.KeyMute = 0x0FFB;
    r.ChordMuteLow = 0x000001;
    struct Case { int box; int chordType; int key; bool audible; };
    // The first case is the audible one, and each of the others changes a single value of it, so a
    // wrong result points to one rule: box, key mute, chord mute or key range.
    const Case cases[] = {
        {0, 0, 0, true},    // box 0 stands for channel 9
        {1, 0, 0, false},   // box 1 for channel 8
        {0, 0, 2, false},   // D is muted
        {0, 1, 0, false},   // minor is muted
        {0, 0, 12, false},  // not a key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.box << " " << c.chordType << " " << c.key);
        EXPECT_EQ(IsSffTrackAudible(0, static_cast<std::uint8_t>(c.chordType), static_cast<std::uint8_t>(c.box),
                                    static_cast<std::uint8_t>(c.key)),
                  c.audible);
    }
    // The table has 29 parts, so part 200 must give false without being used as an index.
    EXPECT_FALSE(IsSffTrackAudible(200, 0, 0, 0)) << "a part beyond the table";
}

}  // namespace
}  // namespace qv
