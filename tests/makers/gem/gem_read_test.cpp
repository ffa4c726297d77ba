// The WK2/3 block walk and the bank directory on small images built in code: the links
// between blocks and sections, damaged chains and directories, and what a missing bank file
// leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "makers/gem/gem.h"
#include "makers/gem/gem_test_support.h"
#include "state/technics_state.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace gemtest;

// A WK2/3 image: the head, then blocks placed at the offsets given, each a head, one note
// record and the end record, followed by the link bytes given.
struct Wk2Image {
    Bytes bytes = Bytes(256, 0);
    Wk2Image(std::uint8_t firstSection, std::uint8_t firstBlock) {
        bytes[0] = 3;
        bytes[1] = 8;
        bytes[2] = 1;
        bytes[3] = 3;
        bytes[196] = firstSection;
        bytes[200] = 60;
        bytes[205] = firstBlock;
    }
    // A link holds only a block number, never an offset, so the walk has to work out for itself
    // where the next block lies. The tests place blocks at multiples of 256: a block at 256 has
    // its link at 296, and the next one is expected at 512. The image grows to a full 256 bytes
    // for each block, with zeros after the link.
    void Block(std::size_t at, std::initializer_list<std::uint8_t> link) {
        if (bytes.size() < at + 256) bytes.resize(at + 256, 0);
        bytes[at + 8] = 96;
        bytes[at + 10] = 1;
        // Four records of six bytes each. In the second, byte 3 is the track (2) and byte 4 the
        // key (60). The 0x90 that opens the last record marks the end of the block and is not a
        // note-on.
        const std::uint8_t records[] = {0xA0, 0, 0, 0, 0, 0, 0x10, 0, 24, 2, 60, 100, 0xA0, 0, 0, 0, 0, 0, 0x90, 0, 0, 0, 0, 0};
        std::copy(std::begin(records), std::end(records), bytes.begin() + static_cast<std::ptrdiff_t>(at + 16));
        std::size_t q = at + 16 + sizeof(records);
        // The link must touch the end record. A plain number names the next block of the same
        // section. 0xFF closes the section, after which comes either the next section's head or a
        // second 0xFF that ends the walk.
        for (std::uint8_t b : link) bytes[q++] = b;
    }
    void Scan() {
        // The walk takes its image from these globals, and so does a later ReadWk2BlockEvents.
        // FileSize is taken here so that a test may first shorten or lengthen the bytes.
        WorkBuffer = bytes;
        FileSize = static_cast<std::int32_t>(bytes.size());
        ScanWk2Blocks();
    }
};

TEST(GemRead, Wk2BlockLinks) {
    ResetWorld();
    {
        SCOPED_TRACE("the next block of the same section");
        Wk2Image image(0, 0);
        image.Block(256, {1});
        image.Block(512, {0xFF, 0xFF});
        image.Scan();
        EXPECT_EQ(GemBlockOffset[0], 256);
        EXPECT_EQ(GemBlockOffset[1], 512);
        // Block head plus the four records, end record included; the link byte behind them is not
        // counted.
        EXPECT_EQ(GemBlockSize[0], 16 + 24);
        EXPECT_EQ(SourceTempo, 120) << "the tempo of a source file";
    }
    {
        SCOPED_TRACE("a section's end, the next section's nine-byte head, its first block");
        Wk2Image image(0, 0);
        image.Block(256, {0xFF, 2, 0, 0, 31, 60, 0, 0, 0, 0, 3});
        image.Block(512, {0xFF, 0xFF});
        image.Scan();
        EXPECT_EQ(GemBlockOffset[0], 256);
        // A slot is section * 12 + block, so section 2, block 3 gives 2 * 12 + 3 = 27.
        EXPECT_EQ(GemBlockOffset[27], 512) << "section 2, block 3: the major block of intro 3";
        EXPECT_EQ(GetWk2BlockOffset(6, 0), 512);
    }
    {
        SCOPED_TRACE("sections without blocks are passed over");
        Wk2Image image(0, 0xFF);
        // Each section takes ten bytes here, nine of head and one for its first block. Section 1
        // starts at 206 and its 0xFF at 215 says it has no block; section 2 starts at 216 and
        // names block 4 at 225, hence slot 2 * 12 + 4 = 28.
        image.bytes[206] = 1;
        image.bytes[215] = 0xFF;
        image.bytes[216] = 2;
        image.bytes[225] = 4;
        image.Block(256, {0xFF, 0xFF});
        image.Scan();
        EXPECT_EQ(GemBlockOffset[28], 256);
    }
}

TEST(GemRead, DamagedWk2ChainsEndTheWalk) {
    ResetWorld();
    {
        SCOPED_TRACE("a block that names itself again");
        Wk2Image image(0, 0);
        image.Block(256, {0});
        // The second block is also number 0. Slot 0 has to keep 256, the first offset found, and
        // the walk must stop there instead of following the repeated number on.
        image.Block(512, {0});
        image.Scan();
        EXPECT_EQ(GemBlockOffset[0], 256);
        for (int n = 1; n < 65; ++n) EXPECT_EQ(GemBlockOffset[n], -1) << n;
    }
    {
        SCOPED_TRACE("a section number past the four sections, a block number past twelve");
        Wk2Image image(0, 0);
        image.Block(256, {0xFF, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1});
        image.Scan();
        EXPECT_EQ(GemBlockOffset[0], 256);
        // Blocks count from 0 to 11 within a section. Taken unchecked, block 12 of section 0 would
        // land in slot 12, which belongs to block 0 of section 1.
        Wk2Image other(0, 12);
        other.Block(256, {0xFF, 0xFF});
        other.Scan();
        // Slot 0 still held 256 from the scan before, with no ResetWorld between, so finding -1
        // everywhere also shows that a scan clears the earlier results.
        for (int n = 0; n < 65; ++n) EXPECT_EQ(GemBlockOffset[n], -1) << n;
    }
    {
        SCOPED_TRACE("a block without its end record");
        Wk2Image image(0, 0);
        image.Block(256, {});
        // Keeps the 16-byte block head and 14 bytes of records: two whole records and two bytes of
        // the third, so the data stops before any end record.
        image.bytes.resize(256 + 30);
        image.Scan();
        EXPECT_EQ(GemBlockOffset[0], -1);
        std::int16_t bar = 0;
        // Called with the offset directly, past the directory that already left the block out: the
        // reader has to notice the missing end by itself and answer -1, not a count of events.
        EXPECT_EQ(ReadWk2BlockEvents(256, 2, 0, 0, 768, bar), -1);
    }
}

// An import gives a track the sound of the file head before its first note unless a program
// change of the track names its sound first; a controller ahead of the note (volume, effects)
// names no sound.
TEST(GemRead, Wk2ImportGivesTheFirstNoteTheTracksSound) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> before;   // records of track 2 ahead of the note at tick 0
        std::vector<std::pair<std::uint8_t, std::uint8_t>> expected;   // status, data1 of each event
    };
    const Case cases[] = {
        {"no record before the note", {}, {{0xC0, 27}, {0x90, 60}}},
        {"a controller before the note", {0, 0, 0xB0, 2, 7, 90}, {{0xB0, 7}, {0xC0, 27}, {0x90, 60}}},
        {"a program change before the note", {0, 0, 0xC0, 2, 25, 0}, {{0xC0, 25}, {0x90, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        DestinationModel = 33;
        ImpHeaders.Dim(0, 9);
        // The sound has to be in track 2's header before the events are read, since the reader
        // takes it from there when no program change comes first.
        ImpHeaders(0, 2).Sound = 27;
        Wk2Image image(0, 0);
        image.Block(256, {0xFF, 0xFF});
        // 256 + 16 + 6 lies behind the block's first record and right before the note. The
        // insertion pushes the note, end record and link back together, so the block stays well
        // formed.
        image.bytes.insert(image.bytes.begin() + 256 + 16 + 6, c.before.begin(), c.before.end());
        image.Scan();
        std::int16_t bar = 0;
        const std::int32_t n = ReadWk2BlockEvents(256, 2, 0, 0, 768, bar);
        ASSERT_EQ(n, static_cast<std::int32_t>(c.expected.size()));
        for (std::int32_t i = 0; i < n; ++i) {
            const MidiEvent& e = GemTrackEvents[static_cast<std::size_t>(i)];
            EXPECT_EQ(e.Time, 0) << i;
            EXPECT_EQ(std::make_pair(e.Status, e.Data1), c.expected[static_cast<std::size_t>(i)]) << i;
        }
    }
}

// Builds a directory of 30 leading bytes, one 40-byte entry per block and a closing 0xA0 0x01. An
// entry holds its number as three hexadecimal digits at 8 to 10 and its size at 18 and 19, high
// byte first: size 300 is stored as 1, 44. No offset is stored.
Bytes BankHeader(std::initializer_list<std::pair<int, int>> entries) {
    Bytes header(30, 0);
    for (const auto& [number, size] : entries) {
        Bytes entry(40, ' ');
        const char* hex = "0123456789ABCDEF";
        entry[8] = static_cast<std::uint8_t>(hex[(number >> 8) & 15]);
        entry[9] = static_cast<std::uint8_t>(hex[(number >> 4) & 15]);
        entry[10] = static_cast<std::uint8_t>(hex[number & 15]);
        entry[18] = static_cast<std::uint8_t>(size >> 8);
        entry[19] = static_cast<std::uint8_t>(size);
        header.insert(header.end(), entry.begin(), entry.end());
    }
    header.push_back(0xA0);
    header.push_back(0x01);
    return header;
}

TEST(GemRead, BankDirectory) {
    ResetWorld();
    // Offsets are the running sum of the sizes before a block: 0, then 2000, then 2000 + 100 =
    // 2100. The three sizes add up to exactly the 2400 bytes of the bank, which is still accepted.
    EXPECT_TRUE(ReadGemBankHeader(BankHeader({{0, 2000}, {4, 100}, {5, 300}}), 2400));
    EXPECT_EQ(GemBlockOffset[0], 0);
    EXPECT_EQ(GemBlockOffset[4], 2000);
    EXPECT_EQ(GemBlockOffset[5], 2100);
    EXPECT_EQ(GemBlockOffset[1], -1);
    EXPECT_EQ(GemBlockSize[5], 300);
    EXPECT_EQ(GetWkBlockOffset(0, 0), 2100);
    struct Bad {
        const char* why;
        Bytes header;
        std::int32_t bank;
    };
    // Each header breaks one rule only. The first ends at 2300 in a bank of 2200; the doubled
    // blocks would fit with 200 bytes; 0x41 is 65; and the 40000 bytes lie within a bank of 50000,
    // so only the size limit can refuse them.
    for (const Bad& bad : {Bad{"a block past the bank", BankHeader({{0, 2000}, {5, 300}}), 2200},
                           Bad{"a block named twice", BankHeader({{0, 100}, {0, 100}}), 2200},
                           Bad{"a number past 64", BankHeader({{0x41, 10}}), 2200},
                           Bad{"a size past 32767", BankHeader({{0, 40000}}), 50000}}) {
        EXPECT_FALSE(ReadGemBankHeader(bad.header, bad.bank)) << bad.why;
    }
    // The block numbers of the parts: intro 1 seventh is 13, fill 2 major 20.
    GemBlockOffset.fill(-1);
    // Different marks in the two slots show which one a lookup read, while the other slots hold
    // -1.
    GemBlockOffset[13] = 1;
    GemBlockOffset[20] = 2;
    EXPECT_EQ(GetWkBlockOffset(4, 2), 1);
    EXPECT_EQ(GetWkBlockOffset(9, 0), 2);
}

TEST(GemRead, MissingBankFilesCreateNothing) {
    ResetWorld();
    testing::TempFolder folder;
    const std::string bank = folder.File("PSTYLES.002/BANK.003");
    DestinationModel = kGemWk4Model;
    SourceModel = kGemWk4Model;
    PrepareGemDestination();
    EXPECT_FALSE(LoadGemStyleFile(bank));
    EXPECT_FALSE(LoadGemStyleFile(bank + "/BANK.BNK"));
    // Now the folder exists but is empty, so an open that creates its file could succeed here; the
    // checks below make sure that a failed load leaves no empty bank or header behind.
    std::filesystem::create_directories(bank);
    EXPECT_FALSE(LoadGemStyleFile(bank));
    EXPECT_FALSE(std::filesystem::exists(bank + "/BANK.BNK"));
    EXPECT_FALSE(std::filesystem::exists(bank + "/HEADER.HDR"));
}

}  // namespace
}  // namespace qv
