/*
 * Checks the byte-table copies, the table texts and the small text helpers, mostly by running
 * lists of cases and naming the failing one through a trace. The copy tests build their own
 * numbered table, so a wrong offset shows up as a wrong value. The table text tests work on the
 * global ComposerParaTable instead and must reset the frame state and size the table before they
 * use it. The caption test borrows one record of the global ProgramTexts and puts it back at its
 * end.
 */
#include "common/text_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "frame/frame_state.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The largest signed 64-bit value: as a start with a count of 1, the sum start + count would
// overflow, so a range check has to manage without that sum.
constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

// A table of 3 slots with offsets 0 to 7, each byte (slot * 16 + offset).
ByteTable2D NumberedTable() {
    ByteTable2D table;
    table.Resize(3, 8);
    for (int slot = 0; slot < 3; ++slot)
        for (long offset = 0; offset < 8; ++offset) table.At(slot, offset) = static_cast<std::uint8_t>(slot * 16 + offset);
    return table;
}

std::vector<std::uint8_t> SlotBytes(const ByteTable2D& table, int slot) {
    std::vector<std::uint8_t> bytes;
    for (long offset = 0; offset < table.Offsets(); ++offset) bytes.push_back(table.At(slot, offset));
    return bytes;
}

TEST(ParaTableCopies, CopyWhatFitsAndRefuseTheRestWhole) {
    struct Case {
        const char* name;
        std::int64_t sourcePos;
        std::uint8_t slot;
        std::int64_t start, count;
        bool ok;
        Bytes slot1After;
    };
    // These values lie above the table's highest one, 2 * 16 + 7 = 39, so a copied byte cannot be
    // mistaken for an old one.
    const Bytes source = {0xA0, 0xA1, 0xA2, 0xA3};
    // Slot 1 of the numbered table: 1 * 16 + 0 up to 1 * 16 + 7.
    const Bytes untouched = {16, 17, 18, 19, 20, 21, 22, 23};
    const Case cases[] = {
        {"into the middle", 1, 1, 2, 3, true, {16, 17, 0xA1, 0xA2, 0xA3, 21, 22, 23}},
        {"to the last offset", 0, 1, 4, 4, true, {16, 17, 18, 19, 0xA0, 0xA1, 0xA2, 0xA3}},
        {"past the last offset", 0, 1, 5, 4, false, untouched},
        {"past the source", 2, 1, 0, 3, false, untouched},
        {"negative offset", 0, 1, -1, 2, false, untouched},
        {"negative source position", -1, 1, 0, 2, false, untouched},
        {"slot outside", 0, 3, 0, 2, false, untouched},
        {"huge count", 0, 1, 0, kHuge, false, untouched},
        {"huge offset", 0, 1, kHuge, 1, false, untouched},
        {"nothing", 0, 1, 0, 0, true, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteTable2D table = NumberedTable();
        EXPECT_EQ(CopyBytesToParaTable(source, c.sourcePos, table, c.slot, c.start, c.count), c.ok);
        // A refused copy leaves the slot as it was, even where part of it would fit: 4 bytes from
        // offset 5 have room for 3, and none is written.
        EXPECT_EQ(SlotBytes(table, 1), c.slot1After);
        // The neighbouring slots show whether a copy ran over the end or the start of its own
        // slot.
        EXPECT_EQ(SlotBytes(table, 0), SlotBytes(NumberedTable(), 0));
        EXPECT_EQ(SlotBytes(table, 2), SlotBytes(NumberedTable(), 2));
    }
}

TEST(ParaTableCopies, CopyOutWithinTheDestinationOnly) {
    struct Case { const char* name; std::uint8_t slot; std::int64_t start, destPos, count; bool ok; Bytes after; };
    const Bytes blank = {0, 0, 0, 0};
    const Case cases[] = {
        {"whole destination", 2, 4, 0, 4, true, {36, 37, 38, 39}},
        {"destination end exact", 0, 0, 2, 2, true, {0, 0, 0, 1}},
        {"past the destination", 0, 0, 3, 2, false, blank},
        {"past the table", 0, 7, 0, 2, false, blank},
        {"slot outside", 200, 0, 0, 1, false, blank},
        {"negative destination", 0, 0, -1, 1, false, blank},
        {"huge position", 0, 0, kHuge, 1, false, blank},
    };
    const ByteTable2D table = NumberedTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes destination = blank;
        // Slot 2 from offset 4 gives 2 * 16 + 4 = 36 up to 39. The destination keeps its 4 bytes:
        // 2 bytes at position 3 would need a fifth, so the copy is refused rather than the vector
        // grown.
        EXPECT_EQ(CopyParaTableToBytes(table, c.slot, c.start, destination, c.destPos, c.count), c.ok);
        EXPECT_EQ(destination, c.after);
    }
}

TEST(ParaTableText, ReadsBlanksWhereTheTableEnds) {
    ResetFrameState();
    // Slots 0 and 1 with offsets 0 to 5, which makes slot 2 the first one outside.
    ComposerParaTable.Resize(2, 6);
    const std::string name = "STYLE!";
    for (long i = 0; i < 6; ++i) ComposerParaTable.At(1, i) = static_cast<std::uint8_t>(name[static_cast<std::size_t>(i)]);
    ComposerParaTable.At(1, 5) = 0xE9;   // a single-byte code above 127 comes back unchanged
    EXPECT_EQ(ReadParaTableText(1, 0, 6), "STYLE\xE9");
    EXPECT_EQ(ReadParaTableText(1, 3, 6), "LE\xE9   ");
    // Offsets -2 and -1 lie before the table and read as blanks, then S and T follow from offsets
    // 0 and 1.
    EXPECT_EQ(ReadParaTableText(1, -2, 4), "  ST");
    EXPECT_EQ(ReadParaTableText(2, 0, 3), "   ");
    EXPECT_EQ(ReadParaTableText(1, kHuge, 3), "   ");
    EXPECT_EQ(ReadParaTableText(1, -kHuge, 2), "  ");
    EXPECT_EQ(ReadParaTableText(1, 0, 0), "");
    EXPECT_EQ(ReadParaTableText(1, 0, -5), "");
}

TEST(ParaTableText, WritesPaddedTextsInsideTheTableOnly) {
    ResetFrameState();
    ComposerParaTable.Resize(2, 6);
    EXPECT_EQ(WriteParaTableText("ABCDEFGH", 1, 0, 3), 3);            // first n characters only
    // The length 6 is needed because the text holds zero bytes: built from the literal alone it
    // would end after "ABC".
    EXPECT_EQ(ReadParaTableText(1, 0, 6), std::string("ABC\0\0\0", 6));
    EXPECT_EQ(WriteParaTableText("XY", 1, 2, 4), 4);                   // padded with blanks
    EXPECT_EQ(ReadParaTableText(1, 0, 6), "ABXY  ");
    EXPECT_EQ(WriteParaTableText("Q", 1, 5), 1);                        // n omitted: the whole text
    EXPECT_EQ(ReadParaTableText(1, 0, 6), "ABXY Q");
    // Whatever would reach outside the table writes nothing at all.
    EXPECT_EQ(WriteParaTableText("LONG", 1, 4), 0);
    // Each refused write returns 0 for no characters written; a successful one above returns the
    // count including the padding.
    EXPECT_EQ(WriteParaTableText("A", 2, 0), 0);
    EXPECT_EQ(WriteParaTableText("A", 1, -1), 0);
    EXPECT_EQ(WriteParaTableText("A", 1, kHuge), 0);
    EXPECT_EQ(WriteParaTableText("A", 1, 0, kHuge), 0);
    EXPECT_EQ(WriteParaTableText("A", 1, 0, -1), 0);
    EXPECT_EQ(ReadParaTableText(1, 0, 6), "ABXY Q");
    // Slot 0 was never written, so it reads as zero bytes; blanks stand only for places outside
    // the table.
    EXPECT_EQ(ReadParaTableText(0, 0, 6), std::string(6, '\0'));
}

TEST(CenterText, CentresTheTrimmedText) {
    struct Case { const char* name; std::string text; int width; std::string result; std::string trimmed; };
    const Case cases[] = {
        {"two in five", "AB", 5, " AB  ", "AB"},
        {"five in ten", "HELLO", 10, "  HELLO   ", "HELLO"},
        {"even remainder", "AB", 6, "  AB  ", "AB"},
        {"trimmed first", "  AB ", 5, " AB  ", "AB"},
        {"exact width", "ABCDE", 5, "ABCDE", "ABCDE"},
        {"longer than the width", "ABCDEFGHIJKL", 8, "ABCDEFGH", "ABCDEFGHIJKL"},
        {"empty", "", 6, "", ""},
        {"only blanks", "   ", 4, "    ", ""},
        {"zero width", "AB", 0, "", "AB"},
        {"negative width", "AB", -3, "", "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // An odd blank goes to the right: HELLO in 10 leaves 5, split into 2 before and 3 after.
        // An empty text stays empty at any width, while a text of blanks alone is filled to the
        // width.
        EXPECT_EQ(CenterText(text, c.width), c.result);
        // The call also trims its argument in place but does not cut it to the width, hence the
        // working copy of each case.
        EXPECT_EQ(text, c.trimmed);
    }
}

TEST(ProperCaseName, CapitalisesWordStartsOnly) {
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"GRAND PIANO", "Grand Piano"},
        {"STRINGS/PAD", "Strings/Pad"},
        {"ROCK&ROLL", "Rock&Roll"},
        {"JAZZ*BAND", "Jazz*Band"},
        {"BIG_BAND_SWING", "Big Band Swing"},
        {"Grand PIANO", "Grand PIANO"},           // any lower-case letter: back unchanged
        {"BIG_BAND x", "BIG_BAND x"},             // ... its underscores included
        {"POP 8BEAT", "Pop 8beat"},               // a digit does not start a word
        {"8BEAT POP", "8Beat Pop"},               // ... unless it holds the first capital
        {"A/-B", "A/-B"},                         // signs after a separator keep it
        {"AB-CD", "Ab-cd"},                       // other signs are no separators
        {"\xC9TUDE", "\xC9Tude"},                 // only A to Z count as letters
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProperCaseName(c.text), c.result);
    }
}

TEST(CountElements, FindsTheFirstEmptyEntry) {
    const std::vector<std::string> full = {"a", "b", "c", "d", "e", "f", "g", "h"};
    // With no empty entry the result is the last index, not the size: 8 entries give 7. By the
    // same rule an empty list gives -1.
    EXPECT_EQ(CountElements(full), 7);
    const std::vector<std::string> closed = {"a", "b", "c", "", "e"};
    EXPECT_EQ(CountElements(closed), 3);
    const std::vector<std::string> lastEmpty = {"a", "b", ""};
    EXPECT_EQ(CountElements(lastEmpty), 2);
    const std::vector<std::string> firstEmpty = {"", "b"};
    EXPECT_EQ(CountElements(firstEmpty), 0);
    EXPECT_EQ(CountElements(std::vector<std::string>{}), -1);
    // The two entries without an initialiser are empty strings, so the first empty one has index
    // 2.
    std::array<std::string, 4> fixed = {"x", "y"};
    EXPECT_EQ(CountElements(fixed), 2);
}

TEST(Wait, PausesTwentyMillisecondsPerCount) {
    using Clock = std::chrono::steady_clock;
    const auto before = Clock::now();
    Wait(5);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before);
    // Only a lower bound is checked, 5 * 20 = 100, since a busy machine may wake the thread later.
    EXPECT_GE(elapsed.count(), 100);
    const auto again = Clock::now();
    Wait(0);
    Wait(-4);
    // Zero and negative counts must return at once; the 50 leaves slack for scheduling.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - again).count(), 50);
}

// A record holds the captions of a window, parted by "|": a field the record lacks, or leaves
// empty, is the English one; blanks inside a field are kept.
TEST(ProgramTextField, TakesTheFieldOrTheEnglishFallback) {
    // The record is shared by the whole program. The checks below do not stop the test when they
    // fail, so the line that restores it is reached.
    const std::string kept = ProgramTexts[250];
    ProgramTexts[250] = "Ebene| Part-Auswahl||Spur";
    const struct { int number; int index; const char* expected; } cases[] = {
        {250, 0, "Ebene"}, {250, 1, " Part-Auswahl"}, {250, 2, "English"}, {250, 3, "Spur"},
        {250, 4, "English"}, {250, -1, "English"}, {-1, 0, "English"}, {256, 0, "English"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramTextField(c.number, c.index, "English"), c.expected) << c.number << "/" << c.index;
    ProgramTexts[250] = "";
    EXPECT_EQ(ProgramTextField(250, 0, "English"), "English");
    ProgramTexts[250] = kept;
}

}  // namespace
}  // namespace qv
