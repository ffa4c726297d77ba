/*
 * Moves bytes and text between buffers and the slots of a parameter table, shapes names for
 * display, and picks and fills program texts. The copy and write functions check the whole range
 * before the first byte moves, so a refused call leaves its target unchanged. Reading text is
 * lenient instead and puts blanks where the table has no byte. The text functions work on
 * ComposerParaTable, while the two copies take their table from the caller.
 */
#include "common/text_helpers.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qv {

namespace {

// Whether offsets start to start + count - 1 of the slot all lie in the table.
bool TableHolds(const ByteTable2D& table, std::uint8_t slot, std::int64_t start, std::int64_t count) {
    // Testing count first keeps the subtraction from going negative; start + count could overflow
    // for large arguments.
    return slot < table.Slots() && start >= 0 && count >= 0 && count <= table.Offsets() &&
           start <= table.Offsets() - count;
}

// Whether elements pos to pos + count - 1 all exist.
bool BufferHolds(std::size_t size, std::int64_t pos, std::int64_t count) {
    const auto n = static_cast<std::int64_t>(size);
    return pos >= 0 && count >= 0 && count <= n && pos <= n - count;
}

std::size_t At(std::int64_t pos) { return static_cast<std::size_t>(pos); }

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

bool CopyBytesToParaTable(std::span<const std::uint8_t> source, std::int64_t sourcePos, ByteTable2D& table,
                          std::uint8_t slot, std::int64_t start, std::int64_t count) {
    if (!BufferHolds(source.size(), sourcePos, count) || !TableHolds(table, slot, start, count)) return false;
    for (std::int64_t i = 0; i < count; ++i) table.At(slot, static_cast<long>(start + i)) = source[At(sourcePos + i)];
    return true;
}

bool CopyParaTableToBytes(const ByteTable2D& table, std::uint8_t slot, std::int64_t start,
                          std::span<std::uint8_t> destination, std::int64_t destPos, std::int64_t count) {
    if (!BufferHolds(destination.size(), destPos, count) || !TableHolds(table, slot, start, count)) return false;
    for (std::int64_t i = 0; i < count; ++i) destination[At(destPos + i)] = table.At(slot, static_cast<long>(start + i));
    return true;
}

// The result has n characters for every n above 0, whatever part of the range lies outside the
// table.
std::string ReadParaTableText(std::uint8_t slot, std::int64_t start, std::int64_t n) {
    if (n <= 0) return {};
    std::string text(At(n), ' ');
    // Outside this window no position can lie in the table; inside it start + i cannot overflow.
    if (start >= ComposerParaTable.Offsets() || start < -n) return text;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t offset = start + i;
        if (ComposerParaTable.Contains(slot, static_cast<long>(offset)))
            text[At(i)] = static_cast<char>(ComposerParaTable.At(slot, static_cast<long>(offset)));
    }
    return text;
}

// Writes exactly n bytes or none: a longer text is cut, a shorter one filled up with blanks (32).
// The result is the number of bytes written, 0 when the range does not fit.
std::int64_t WriteParaTableText(std::string_view text, std::uint8_t slot, std::int64_t start, std::int64_t n) {
    if (n <= 0 || !TableHolds(ComposerParaTable, slot, start, n)) return 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const auto code = i < static_cast<std::int64_t>(text.size()) ? static_cast<std::uint8_t>(text[At(i)])
                                                                      : std::uint8_t{32};
        ComposerParaTable.At(slot, static_cast<long>(start + i)) = code;
    }
    return n;
}

std::int64_t WriteParaTableText(std::string_view text, std::uint8_t slot, std::int64_t start) {
    return WriteParaTableText(text, slot, start, static_cast<std::int64_t>(text.size()));
}

// Also trims the caller's text in place, even when width is 0 or less. An empty text gives an
// empty result, but one of blanks only gives a field of width blanks.
std::string CenterText(std::string& text, int width) {
    if (text.empty()) return {};
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
    } else {
        text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
    if (width <= 0) return {};
    const auto field = static_cast<std::size_t>(width);
    if (text.size() > field) return text.substr(0, field);
    std::string centred(field, ' ');
    // An odd blank goes to the right: "ABBA" in a field of 7 gets one blank before it and two
    // after.
    centred.replace((field - text.size()) / 2, text.size(), text);
    return centred;
}

// Turns names in capitals into mixed case: "ROCK_BALLAD" becomes "Rock Ballad" and "R&B" stays. A
// capital is kept when it is the first one, follows a blank, or is the first after a separator.
std::string ProperCaseName(std::string_view text) {
    std::string work(text);
    for (char& c : work)
        if (c == '_') c = ' ';
    bool noCapitalYet = true;
    bool afterSeparator = false;
    char previous = '\0';   // none at the start: not a blank
    for (char& c : work) {
        const char original = c;
        if (IsCapital(c)) {
            if (previous != ' ' && !noCapitalYet && !afterSeparator) c = static_cast<char>(c - 'A' + 'a');
            noCapitalYet = false;
            afterSeparator = false;
        } else if (IsSmall(c)) {
            // One small letter means the name already has its own case, so the text goes back
            // untouched, underscores included.
            return std::string(text);
        } else if (c == '/' || c == '_' || c == '*' || c == '&') {
            afterSeparator = true;
        }
        previous = original;
    }
    return work;
}

// Gives the index of the first empty element, or the last index when none is empty: {"a", "b", ""}
// gives 2, {"a", "b"} gives 1. An empty list gives -1.
std::int16_t CountElements(std::span<const std::string> list) {
    if (list.empty()) return -1;
    constexpr std::size_t kLargest = 32767;
    std::size_t index = 0;
    while (index + 1 < list.size() && index < kLargest && !list[index].empty()) ++index;
    return static_cast<std::int16_t>(index);
}

void Wait(std::int16_t count) {
    constexpr int kLongest = 1638;   // count x 20 stays a 16-bit number
    if (count <= 0) return;
    const int steps = count > kLongest ? kLongest : count;
    std::this_thread::sleep_for(std::chrono::milliseconds(steps * 20));
}

// Fields count from 0 and are separated by "|": in "a|b||d" field 1 is "b", while the empty field
// 2 gives the fallback, as a missing field or record does.
std::string ProgramTextField(int number, int index, std::string_view fallback) {
    if (number < 0 || static_cast<std::size_t>(number) >= ProgramTexts.size() || index < 0) return std::string(fallback);
    const std::string& record = ProgramTexts[static_cast<std::size_t>(number)];
    std::size_t start = 0;
    for (int k = 0; k < index; ++k) {
        const std::size_t bar = record.find('|', start);
        if (bar == std::string::npos) return std::string(fallback);
        start = bar + 1;
    }
    const std::size_t end = std::min(record.find('|', start), record.size());
    return end > start ? record.substr(start, end - start) : std::string(fallback);
}

std::string FillPlaceHolders(const std::string& text, const std::vector<std::string>& values) {
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%1" stands for values[0]. For "%0" the difference is -1, which becomes a huge unsigned
        // number and fails the range test, so the characters stay as written; so does a "%" at the
        // end.
        const std::size_t k = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : values.size();
        if (text[i] == '%' && k < values.size()) {
            // Inserted values are not searched again, so a "%1" inside a value stays literal.
            filled += values[k];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

std::string FilledProgramTextField(int number, int index, std::string_view fallback, const std::vector<std::string>& values) {
    return FillPlaceHolders(ProgramTextField(number, index, fallback), values);
}

}  // namespace qv
