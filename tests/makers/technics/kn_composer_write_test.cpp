// The composer file writer: block chains within the model's limit, the file length and its
// header fields, the bar pointers of the newer models and the records it writes.
#include <gtest/gtest.h>

#include "makers/technics/technics_test_support.h"
#include "model/memory_manager.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace technicstest;

MidiEvent Note(std::int32_t time, std::uint8_t key, std::int16_t length = 96) {
    MidiEvent e;
    e.Time = time;
    e.Status = 0x90;
    e.Data1 = key;
    e.Data2 = 100;
    e.LengthLow = length;
    return e;
}

MidiEvent End() {
    MidiEvent e;
    e.Time = kEndMarkerTime;
    e.Status = kEndMarkerStatus;
    return e;
}

class KnComposerWrite : public ::testing::Test {
protected:
    void Load(std::uint8_t model) {
        ResetWorld();
        ASSERT_TRUE(LoadTemplate(model));
    }
    // The notes (an end marker added) as track t of chord groups 0-2 of a column.
    void Put(int column, int track, EventList events) {
        events.push_back(End());
        for (std::uint8_t g = 0; g < 3; ++g)
            ASSERT_TRUE(PutStyleTrack(events, static_cast<std::int32_t>(events.size()), static_cast<std::uint8_t>(column), g,
                                      static_cast<std::uint8_t>(track)));
    }
    // Writes the composer file as "01TEST__.CMP" and reads it back.
    Bytes Save() {
        CurrentFileName = folder_.File("01TEST__.CMP");
        EXPECT_TRUE(SaveComposer(".CMP"));
        return ReadFile(folder_.File("01TEST__.CMP"));
    }
    std::uint8_t* Block(std::int32_t n, int size = 256) { return &ComposerNoteData[static_cast<std::size_t>(n * size)]; }
    qv::testing::TempFolder folder_;
};

TEST_F(KnComposerWrite, UncompressedEveryTrackHasItsHomeBlock) {
    struct Case {
        std::uint8_t model;
        std::int16_t blocks;
    };
    for (const Case& c : {Case{kKn1000, 50}, Case{kKn2000, 100}, Case{kKn3000, 150}, Case{kKn5000, 150}}) {
        SCOPED_TRACE(int(c.model));
        Load(c.model);
        EXPECT_EQ(BuildKnComposerBlocks(), c.blocks);
        const KnWriterModel m = KnWriterModelOf(c.model);
        // The home block of composer 0's drum track is block 0; the blocks up to the limit are free.
        EXPECT_EQ(Block(0, m.blockBytes)[0], 128);
        EXPECT_EQ(Block(c.blocks, m.blockBytes)[0], 0);
        EXPECT_EQ(Block(m.limit - 1, m.blockBytes)[m.blockBytes - 1], 135);
    }
}

TEST_F(KnComposerWrite, ATwoBlockTrackLinksItsHomeBlockToTheFirstFreeBlock) {
    Load(kKn3000);
    EventList notes;
    for (int i = 0; i < 50; ++i) notes.push_back(Note(i * 12, static_cast<std::uint8_t>(40 + i % 20)));
    Put(2, 1, notes);
    ASSERT_EQ(BuildKnComposerBlocks(), 151);
    // Composer 2 (file position 2), track 1: home block 11.
    EXPECT_EQ(ComposerParaTable.At(2, 4), 11);
    const std::uint8_t* home = Block(11);
    EXPECT_EQ((std::vector<int>{home[0], home[1], home[2], home[3], home[4], home[5]}), (std::vector<int>{128, 255, 255, 150, 0, 135}));
    const std::uint8_t* next = Block(150);
    EXPECT_EQ((std::vector<int>{next[0], next[1], next[2], next[3], next[4], next[5], next[255]}),
              (std::vector<int>{128, 11, 0, 255, 255, 135, 135}));
}

TEST_F(KnComposerWrite, BarPointersMarkTheStartOfEachBar) {
    Load(kKn3000);
    ComposerParaTable.At(1, kKnRowBars) = 1;   // two bars of 4/4
    EventList notes;
    for (int q = 0; q < 8; ++q) notes.push_back(Note(q * 192, 36));
    Put(1, 0, notes);
    ASSERT_GE(BuildKnComposerBlocks(), 150);
    const auto pointer = [](int m) {
        const std::size_t at = 160 + 160 * 1 + 32 * 0 + 4 * static_cast<std::size_t>(m);
        return std::vector<int>{KnComposerTrailer[at], KnComposerTrailer[at + 1], KnComposerTrailer[at + 2], KnComposerTrailer[at + 3]};
    };
    EXPECT_EQ(pointer(0), (std::vector<int>{5, 0, 6, 0}));
    EXPECT_EQ(pointer(1), (std::vector<int>{5, 0, 6 + 4 * 7, 0}));
    EXPECT_EQ(pointer(2), (std::vector<int>{5, 0, 6 + 8 * 7, 0}));
    EXPECT_EQ(Block(5)[6 + 8 * 7], 131);
    for (int m = 3; m < 8; ++m) EXPECT_EQ(pointer(m), (std::vector<int>{5, 0, 6, 0})) << m;
}

// The file length and the header fields that tell it, compressed and not.
TEST_F(KnComposerWrite, TheFileLengthFollowsTheBlocksInUse) {
    Load(kKn5000);
    Compressed = kTrue;
    // Six different tracks beside the one filler that every empty track shares: 7 blocks.
    for (int i = 0; i < 6; ++i) Put(i, 1, {Note(0, static_cast<std::uint8_t>(50 + i))});
    const Bytes file = Save();
    ASSERT_EQ(file.size(), 7168u);
    EXPECT_EQ((std::vector<int>{file[42], file[43], file[46], file[47]}), (std::vector<int>{8, 0, 192, 1}));

    Load(kKn1000);
    Compressed = kTrue;
    for (int i = 0; i < 9; ++i) Put(i, 1, {Note(0, static_cast<std::uint8_t>(50 + i))});
    const Bytes older = Save();
    ASSERT_EQ(older.size(), 2048u);
    // The note area holds 992 bytes: block 10 is cut after 32 of its 96 bytes.
    EXPECT_EQ(older[1056 + 9 * 96], 128);
    EXPECT_EQ(older[1056 + 10 * 96], 0);

    Load(kKn2000);
    const Bytes uncompressed = Save();
    // 100 home blocks: 2048 + 25600 bytes; the header counts them less 12.
    ASSERT_EQ(uncompressed.size(), 27648u);
    EXPECT_EQ((std::vector<int>{uncompressed[42], uncompressed[43], uncompressed[46], uncompressed[47]}),
              (std::vector<int>{88, 0, 192, 6}));
    // The empty pattern behind the records.
    const std::size_t at = 96 + 20 * 96;
    EXPECT_EQ(Bytes(uncompressed.begin() + static_cast<std::ptrdiff_t>(at), uncompressed.begin() + static_cast<std::ptrdiff_t>(at + 32)),
              (Bytes{128, 255, 255, 255, 255, 135, 129, 129, 129, 129, 129, 129, 129, 129, 131, 0, 0, 0, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 135}));
}

TEST_F(KnComposerWrite, OverTheLimitTheUserChoosesCompressionOrNoFile) {
    Load(kKn1000);
    MessageTexts[20] = "Blocks: ";
    MessageTexts[21] = "|Compress?";
    MessageTexts[104] = "Compress|Cancel";
    // Every track of every composer different, 31 bars long and four blocks: 200 blocks of 181.
    for (int c = 0; c < 10; ++c) {
        ComposerParaTable.At(c, kKnRowBars) = 30;
        for (int t = 0; t < 5; ++t) {
            EventList many;
            for (int i = 0; i < 30; ++i) many.push_back(Note(i * 20, static_cast<std::uint8_t>(20 + c * 5 + t)));
            Put(c, t, many);
        }
    }
    Fake().dialogs.messageAnswers.push_back({1});
    EXPECT_EQ(BuildKnComposerBlocks(), -1);
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text.rfind("Blocks: ", 0), 0u);
    EXPECT_EQ(Compressed, kFalse);
}

// A record that holds 32 blanks in a row is written as a copy of composer 0 named "(Clear)";
// the names are centred in the model's name width.
TEST_F(KnComposerWrite, RecordsAreWrittenForTheModel) {
    Load(kKn3000);
    for (int r = 30; r < 62; ++r) ComposerParaTable.At(3, r) = ' ';
    WriteComposerColumnName(0, "Swing", 16);
    const Bytes file = Save();
    const auto name = [&file](int p) { return std::string(file.begin() + 96 + 96 * p + 64, file.begin() + 96 + 96 * p + 80); };
    EXPECT_EQ(name(0), "    Swing       ");
    EXPECT_EQ(name(3), "   (Clear)      ");
    EXPECT_EQ(file[96 + 96 * 3 + 12], ComposerParaTable.At(0, 12));
    // KN3000 pans every accompaniment track to 0.
    EXPECT_EQ(file[96 + 96 * 0 + 24 + 8 + 2], 0);

    // A KN1000 record: block numbers as bytes, the name at 40, the levels back on its scale.
    Load(kKn1000);
    ComposerParaTable.At(0, 32 + 4) = 99;
    WriteComposerColumnName(0, "Rock", 16);
    const Bytes older = Save();
    const std::uint8_t* rec = &older[80];
    EXPECT_EQ((std::vector<int>{rec[0], rec[1], rec[2], rec[3], rec[4], rec[5]}), (std::vector<int>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ((std::vector<int>{rec[12], rec[13], rec[14], rec[15]}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(std::string(rec + 40, rec + 47), "Rock   ");
    EXPECT_EQ(rec[16 + 4], 79);
    EXPECT_EQ(rec[48], 0);
}

TEST(KnComposerOrder, FilePositionsMapToSlots) {
    EXPECT_EQ(MapKnComposerToSlot(6, kKn2000), 10);
    EXPECT_EQ(MapKnComposerToSlot(12, kKn2000), 6);
    EXPECT_EQ(MapKnComposerToSlot(4, kKn3000), 10);
    EXPECT_EQ(MapKnComposerToSlot(12, kKn5000), 4);
    EXPECT_EQ(MapKnComposerToSlot(29, kKn5000), 29);
    EXPECT_EQ(MapKnComposerToSlot(7, kKn1000), 7);
}

}  // namespace
}  // namespace qv
