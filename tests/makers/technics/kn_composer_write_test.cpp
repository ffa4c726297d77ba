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
    MidiEvent e{};
    e.Time = time;
    e.Status = 0x90;
    e.Data1 = key;
    e.Data2 = 100;
    e.LengthLow = length;
    return e;
}

MidiEvent End() {
    MidiEvent e{};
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
        // A free block: not in use, no links, the fence behind the links and at its end.
        const int links = c.model == kKn1000 ? 2 : 4;
        const std::uint8_t* free = Block(c.blocks, m.blockBytes);
        EXPECT_EQ(std::vector<int>(free, free + links + 2), [links] {
            std::vector<int> v{0};
            v.insert(v.end(), static_cast<std::size_t>(links), 255);
            v.push_back(135);
            return v;
        }());
        EXPECT_EQ(free[m.blockBytes - 1], 135);
    }
}

// A composer keeps up to 31 bars; a longer one is written as one bar.
// A composer holds 31 bars: a longer one keeps its first half, halved until it fits, and
// the notes behind go (once they all piled up on its last step of one bar).
TEST_F(KnComposerWrite, ComposerLengthsAboveThirtyOneBarsKeepTheirFirstHalf) {
    struct Case {
        std::uint8_t row;
        std::uint8_t written;
    };
    for (const Case& c : {Case{0, 0}, Case{30, 30}, Case{31, 15}, Case{62, 30}, Case{200, 24}}) {
        SCOPED_TRACE(int(c.row));
        Load(kKn3000);
        MessageTexts[kKnTextComposerBars] = "At most %1 bars:";
        MessageTexts[kKnTextComposerBarsCut] = "%1 %2/%3 -%4";
        WriteComposerColumnName(1, "Long", 16);
        ComposerParaTable.At(1, kKnRowBars) = c.row;
        // One note in every bar (4/4) on track 2.
        EventList notes;
        for (int bar = 0; bar <= c.row; ++bar) notes.push_back(Note(bar * 768, static_cast<std::uint8_t>(40 + bar % 40)));
        Put(1, 2, notes);
        ASSERT_GE(BuildKnComposerBlocks(), 150);
        EXPECT_EQ(ComposerParaTable.At(1, kKnRowBars), c.written);
        // The empty track of the composer counts the steps of its bars (4/4: 4 a bar).
        const std::vector<std::uint8_t>& drums = KnTrackStrings[1];
        EXPECT_EQ(std::count(drums.begin(), drums.end(), std::uint8_t{129}), 4 * (c.written + 1));
        // The style keeps the notes of the bars kept, each at its own time.
        const std::vector<Ev> kept = TrackEvents(1, 2);
        ASSERT_EQ(kept.size(), c.written + 1u);
        EXPECT_EQ(kept.back().time, c.written * 768);
        EXPECT_EQ(TrackEvents(1, 5 + 2).size(), c.written + 1u);
        const bool cut = c.written != c.row;
        if (cut) {
            EXPECT_EQ(StyleHeaders(1, 2).LengthTicks, (c.written + 1) * 768);
        }
        // The save tells what it cut, and only once.
        const auto told = [] {
            std::vector<std::string> texts;
            for (const auto& m : Fake().dialogs.messages)
                if (m.text.rfind("At most", 0) == 0) texts.push_back(m.text);
            return texts;
        };
        Fake().dialogs.messages.clear();
        Save();
        ASSERT_EQ(told().size(), cut ? 1u : 0u);
        if (cut) {
            EXPECT_EQ(told()[0], "At most 31 bars:\r\nLong " + std::to_string(c.written + 1) + "/" +
                                     std::to_string(c.row + 1) + " -" + std::to_string(3 * (c.row - c.written)));
        }
        Fake().dialogs.messages.clear();
        Save();
        EXPECT_TRUE(told().empty());
    }
}

// A set that takes exactly the block limit is written as it is; one block more asks.
TEST_F(KnComposerWrite, ExactlyTheBlockLimitIsWrittenWithoutAQuestion) {
    const auto notes = [](int count, int key) {
        EventList many;
        for (int i = 0; i < count; ++i) many.push_back(Note(i * 20, static_cast<std::uint8_t>(key + i % 3)));
        return many;
    };
    // Blocks that an accompaniment track of n notes takes beyond its home block.
    const auto extra = [&](int n) {
        Load(kKn1000);
        ComposerParaTable.At(0, kKnRowBars) = 30;
        Put(0, 1, notes(n, 40));
        return BuildKnComposerBlocks() - 50;
    };
    int four = 0;
    for (int n = 30; n <= 60 && four == 0; ++n)
        if (extra(n) == 4) four = n;
    ASSERT_GT(four, 0);
    ASSERT_EQ(extra(30), 3);
    for (const int last : {30, four}) {
        SCOPED_TRACE(last);
        Load(kKn1000);
        // 32 accompaniment tracks of four extra blocks and one more: 50 + 128 + 3 = 181 (the
        // limit), or 182.
        for (int k = 0; k < 33; ++k) {
            const int c = k / 4;
            ComposerParaTable.At(c, kKnRowBars) = 30;
            Put(c, 1 + k % 4, notes(k == 32 ? last : four, 20 + k));
        }
        MessageTexts[20] = "Blocks: ";
        MessageTexts[21] = "|Compress?";
        MessageTexts[104] = "Compress|Cancel";
        Fake().dialogs.messageAnswers.push_back({1});   // no file
        const std::int16_t blocks = BuildKnComposerBlocks();
        if (last == 30) {
            EXPECT_EQ(blocks, 181);
            EXPECT_TRUE(Fake().dialogs.messages.empty());
        } else {
            EXPECT_EQ(blocks, -1);
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            EXPECT_EQ(Fake().dialogs.messages[0].text.rfind("Blocks: 182", 0), 0u);
        }
    }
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

// A set the user lets compress at the question is laid out again from empty blocks: the free
// blocks the file holds carry nothing of the layout that did not fit, and a second save of the
// unchanged style writes the same file.
TEST_F(KnComposerWrite, ASetCompressedAtTheQuestionIsTheSetASecondSaveWrites) {
    Load(kKn1000);
    MessageTexts[20] = "Blocks: ";
    MessageTexts[21] = "|Compress?";
    MessageTexts[104] = "Compress|Cancel";
    // Every track of every composer alike, 31 bars and four blocks: 200 blocks uncompressed,
    // four once the tracks share them.
    EventList many;
    for (int i = 0; i < 30; ++i) many.push_back(Note(i * 20, static_cast<std::uint8_t>(40 + i % 5)));
    for (int c = 0; c < 10; ++c) {
        ComposerParaTable.At(c, kKnRowBars) = 30;
        for (int t = 0; t < 5; ++t) Put(c, t, many);
    }
    Fake().dialogs.messageAnswers.push_back({0});   // compress
    const Bytes first = Save();
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    ASSERT_NE(Compressed, kFalse);
    const KnWriterModel m = KnWriterModelOf(kKn1000);
    // The note area of the file: the blocks in use, then free blocks.
    ASSERT_EQ(first.size(), 2048u);
    std::size_t used = 0;
    while (1056 + (used + 1) * m.blockBytes <= first.size() && first[1056 + used * m.blockBytes] == 128) ++used;
    ASSERT_LT(used, 10u);
    for (std::size_t at = 1056 + used * m.blockBytes; at + m.blockBytes <= first.size(); at += m.blockBytes) {
        SCOPED_TRACE("block at " + std::to_string(at));
        EXPECT_EQ(first[at], 0);
        EXPECT_TRUE(std::all_of(first.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                first.begin() + static_cast<std::ptrdiff_t>(at + m.blockBytes - 1),
                                [](std::uint8_t b) { return b == 0; }))
            << "a free block holds track bytes";
    }
    const Bytes second = Save();
    EXPECT_EQ(std::count_if(Fake().dialogs.messages.begin(), Fake().dialogs.messages.end(),
                            [](const MessageBoxView& box) { return box.text.rfind("Blocks: ", 0) == 0; }),
              1)
        << "the compressed set fits: no question at the second save";
    EXPECT_EQ(first, second);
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

// A sound byte of 128 and above is a memory sound: its bank byte is not read, and the record
// holds the sound with bank byte 0; other sounds keep their bank.
TEST_F(KnComposerWrite, MemorySoundsAreWrittenWithoutTheirBankByte) {
    struct Case {
        std::uint8_t sound;
        std::uint8_t bank;
        std::uint8_t writtenBank;
    };
    for (const Case& c : {Case{130, 5, 0}, Case{128, 1, 0}, Case{10, 1, 1}}) {
        SCOPED_TRACE(int(c.sound));
        Load(kKn3000);
        ComposerParaTable.At(0, 24 + 8 * 2) = c.sound;
        ComposerParaTable.At(0, 25 + 8 * 2) = c.bank;
        const Bytes file = Save();
        const std::size_t at = 96 + 24 + 8 * 2;
        EXPECT_EQ(file[at], c.sound);
        EXPECT_EQ(file[at + 1], c.writtenBank);
    }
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
